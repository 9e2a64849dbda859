// The save and load scene (scene id 5).
#pragma once

#include "scenes/StandInScene.h"

namespace kestrel {

// The save and load scene; a stand-in until its screens are built.
class TZetSaveFileScene : public TZetStandInScene {
 public:
  TZetSaveFileScene() : TZetStandInScene("save and load") {}
};

// The program's save and load scene.
extern TZetSaveFileScene* SaveFileScene;

}  // namespace kestrel
