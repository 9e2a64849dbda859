// The debug scene (scene id 8).
#pragma once

#include "scenes/StandInScene.h"

namespace kestrel {

// The debug scene; a stand-in until its screens are built.
class TZetDebugScene : public TZetStandInScene {
 public:
  TZetDebugScene() : TZetStandInScene("debug") {}
};

// The program's debug scene.
extern TZetDebugScene* DebugScene;

}  // namespace kestrel
