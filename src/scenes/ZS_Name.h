// The name input scene (scene id 4).
#pragma once

#include "scenes/StandInScene.h"

namespace kestrel {

// The name input scene; a stand-in until its screens are built.
class TZetNameScene : public TZetStandInScene {
 public:
  TZetNameScene() : TZetStandInScene("name input") {}
};

// The program's name input scene.
extern TZetNameScene* NameScene;

}  // namespace kestrel
