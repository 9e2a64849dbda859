// The shop scene (scene id 3).
#pragma once

#include "scenes/StandInScene.h"

namespace kestrel {

// The shop scene; a stand-in until its screens are built.
class TZetShopScene : public TZetStandInScene {
 public:
  TZetShopScene() : TZetStandInScene("shop") {}
};

// The program's shop scene.
extern TZetShopScene* ShopScene;

}  // namespace kestrel
