// Condition records of the database: death, poison, confusion and the like.
#pragma once

#include <cstdint>
#include <string>

#include "data/Catalog.h"

namespace kestrel {

// One condition: how it shows, how it takes hold per resistance rank, how long
// it lasts, what it forbids and what it does each turn or step. ID 1 is death.
class TZetStatusItem : public TCatalogItem {
 public:
  explicit TZetStatusItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Sets the table defaults, and the death defaults when the ID is 1.
  void Clear() override;
  // Loads the record; the death condition then has its messages 3 and 4 emptied.
  void LoadFromStream(TStream& stream) override;

  uint8_t LastsAfterBattle = 0;     // chunk 2: 0 ends with the battle, 1 lasts
  int32_t Color = 6;                // chunk 3: text colour swatch of the name
  int32_t Priority = 50;            // chunk 4
  uint8_t Restriction = 0;          // chunk 5: 0 none, 1 cannot act, 2/3 attacks enemies/allies at random
  int32_t RankRates[5] = {100, 80, 60, 30, 0};  // chunks 11..15: infliction percent for ranks A..E
  int32_t MinTurns = 0;             // chunk 21: battle turns it lasts at least
  int32_t WearOffChance = 0;        // chunk 22: percent each later turn; 0 = never by itself
  int32_t DamageReleaseChance = 0;  // chunk 23: percent that a hit releases it
  int32_t ParamEffect = 0;          // chunk 30: 0 halves, 1 doubles, other values nothing
  bool AffectsAttack = false;       // chunk 31
  bool AffectsDefense = false;      // chunk 32
  bool AffectsSpirit = false;       // chunk 33
  bool AffectsAgility = false;      // chunk 34
  int32_t HitRate = 100;            // chunk 35: percent
  bool AttacksMiss = false;         // chunk 36: every normal attack on the holder misses
  bool ReflectsSkills = false;      // chunk 37
  bool EquipmentLocked = false;     // chunk 38
  int32_t PoseRow = 6;              // chunk 39: battle pose row while it is the top condition
  bool SealsPhysical = false;       // chunk 41
  int32_t PhysicalSealLimit = 0;    // chunk 42
  bool SealsMagical = false;        // chunk 43
  int32_t MagicalSealLimit = 0;     // chunk 44
  int32_t HpEffect = 0;             // chunk 45: 0 loses HP, 1 gains HP
  int32_t SpEffect = 0;             // chunk 46: 0 loses SP, 1 gains SP
  std::string Messages[5];          // chunks 51..55
  int32_t BattleHpPercent = 0;      // chunk 61: per battle turn, percent of maximum HP
  int32_t BattleHpPoints = 0;       // chunk 62
  int32_t MapHpSteps = 0;           // chunk 63: steps between changes; 0 = never
  int32_t MapHpPoints = 0;          // chunk 64
  int32_t BattleSpPercent = 0;      // chunk 65: per battle turn, percent of maximum SP
  int32_t BattleSpPoints = 0;       // chunk 66
  int32_t MapSpSteps = 0;           // chunk 67: steps between changes; 0 = never
  int32_t MapSpPoints = 0;          // chunk 68
};

// The list of all conditions, one global owned by the database.
class TZetStatus : public TCatalogOf<TZetStatusItem> {
 public:
  // The condition with this ID from the global list; raises the missing-condition message.
  static TZetStatusItem* GetByID(int32_t id);
};

extern TZetStatus* ZetStatus;

}  // namespace kestrel
