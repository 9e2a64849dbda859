// Terrain records of the database: the properties of the tiles a tile set names.
#pragma once

#include <cstdint>
#include <string>

#include "data/Catalog.h"
#include "data/ZD_System.h"

namespace kestrel {

// One terrain: encounter rate, damage, vehicle passability, footstep sound,
// battle background, the chances of the special battle conditions and the
// battler formation.
class TZetGroundItem : public TCatalogItem {
 public:
  explicit TZetGroundItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Sets the table defaults; the footstep sound becomes silent.
  void Clear() override;

  // Bits of SpecialConditions (chunk 40).
  static constexpr int32_t kAllowInitiative = 1;
  static constexpr int32_t kAllowBackAttack = 2;
  static constexpr int32_t kAllowSurround = 4;
  static constexpr int32_t kAllowPincer = 8;

  int32_t Damage = 0;             // chunk 2: HP lost per step (negative: gained)
  int32_t EncounterRate = 100;    // chunk 3: percent
  std::string Backdrop;           // chunk 4: picture of folder "Backdrop"
  bool BoatPass = false;          // chunk 5
  bool ShipPass = false;          // chunk 6
  bool AirshipPass = true;        // chunk 7: the airship may fly over
  bool AirshipLand = true;        // chunk 9
  uint8_t BushDepth = 0;          // chunk 11
  TZetSound Footstep;             // chunk 15: "(OFF)" plays nothing
  bool FootstepOnDamageOnly = false;  // chunk 16
  int32_t BackgroundKind = 0;     // chunk 17: 1 two scrolling layers, else the backdrop picture
  std::string Layer1Picture;      // chunk 21
  bool Layer1LoopX = false;       // chunk 22
  bool Layer1LoopY = false;       // chunk 23
  int32_t Layer1SpeedX = 0;       // chunk 24
  int32_t Layer1SpeedY = 0;       // chunk 25
  bool Layer2Present = false;     // chunk 30
  std::string Layer2Picture;      // chunk 31
  bool Layer2LoopX = false;       // chunk 32
  bool Layer2LoopY = false;       // chunk 33
  int32_t Layer2SpeedX = 0;       // chunk 34
  int32_t Layer2SpeedY = 0;       // chunk 35
  int32_t SpecialConditions = 0;  // chunk 40: kAllow* bits
  int32_t InitiativeChance = 15;  // chunk 41: percent
  int32_t BackAttackChance = 10;  // chunk 42: percent
  int32_t SurroundChance = 10;    // chunk 43: percent
  int32_t PincerChance = 5;       // chunk 44: percent
  int32_t Reserved45 = 0;         // chunk 45: carried through loading only
  int32_t FormationBaseY = 120;   // chunk 46: pixels
  int32_t FormationAngle = 392;   // chunk 47: thousandths of a radian
  int32_t FormationWidth = 16000; // chunk 48: thousandths of a pixel
};

// The list of all terrains, one global owned by the database.
class TZetGround : public TCatalogOf<TZetGroundItem> {
 public:
  // The terrain with this ID from the global list; raises the missing-terrain message.
  static TZetGroundItem* GetByID(int32_t id);
};

extern TZetGround* ZetGround;

}  // namespace kestrel
