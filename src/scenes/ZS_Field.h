// The field scene (scene id 0).
#pragma once

#include "scenes/StandInScene.h"

namespace kestrel {

// The field scene; a stand-in until its screens are built.
class TZetFieldScene : public TZetStandInScene {
 public:
  TZetFieldScene() : TZetStandInScene("field") {}

  // Draw the next frame even when the display lags (set while the message
  // window closes; cleared by Draw).
  bool ForceDraw = false;
};

// The program's field scene.
extern TZetFieldScene* FieldScene;

}  // namespace kestrel
