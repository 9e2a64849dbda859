// The battle scene (scene id 2).
#pragma once

#include <cstdint>
#include <string>

#include "scenes/StandInScene.h"

namespace kestrel {

// The battle scene; a stand-in until its screens are built.
class TZetBattleScene : public TZetStandInScene {
 public:
  TZetBattleScene() : TZetStandInScene("battle") {}

  // Set-up fields, written by whoever starts a battle before switching to it.
  int32_t TroopId = 0;
  int32_t Formation = 0;     // placement variant of the formation formulas
  int32_t Condition = 0;     // 0 normal, 1 initiative, 2 back attack, 3 surround, 4 pincer
  int32_t TerrainId = 0;     // 0 none
  std::string BackdropName;  // picture of folder "Backdrop"
  bool EscapeAllowed = false;
};

// The program's battle scene.
extern TZetBattleScene* BattleScene;

}  // namespace kestrel
