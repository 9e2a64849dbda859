// The menu scene (scene id 1).
#pragma once

#include "scenes/StandInScene.h"

namespace kestrel {

// The menu scene; a stand-in until its screens are built.
class TZetMenuScene : public TZetStandInScene {
 public:
  TZetMenuScene() : TZetStandInScene("menu") {}
};

// The program's menu scene.
extern TZetMenuScene* MenuScene;

}  // namespace kestrel
