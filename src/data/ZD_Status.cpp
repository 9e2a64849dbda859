/*
 * Describes condition records as numbered chunks and keeps a global list of them. The record with
 * ID 1 gets its own defaults for lasting after battle, colour, priority and restriction, and both
 * Clear and DefineField test the ID so loaded and cleared records agree. Chunk ranges 11..15 and
 * 51..55 map onto the rank-rate and message arrays by offset. After loading, the death record has
 * two of its messages emptied, and GetByID looks up the global list through RequireRecord.
 */
#include "data/ZD_Status.h"

#include "data/ErrorMessage.h"

namespace kestrel {

TZetStatus* ZetStatus = nullptr;

namespace {
constexpr int32_t kDeathId = 1;
// Default infliction percents for ranks A to E, indexed by rank; both DefineField and Clear read
// this table.
constexpr int32_t kDefaultRankRates[5] = {100, 80, 60, 30, 0};
}  // namespace

// The ID reaches the base before Clear runs, which matters because Clear picks the death defaults
// from it.
TZetStatusItem::TZetStatusItem(int32_t id) : TCatalogItem(id) { TZetStatusItem::Clear(); }

void TZetStatusItem::DefineField(int id, TCatalogVarData& data, bool) {
  const bool death = ID == kDeathId;
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    case 2: data.DefineBlock(&LastsAfterBattle, 1); break;
    case 3: data.DefineInteger(&Color, death ? 5 : 6); break;
    case 4: data.DefineInteger(&Priority, death ? 100 : 50); break;
    case 5: data.DefineBlock(&Restriction, 1); break;
    case 11: case 12: case 13: case 14: case 15:
      // Offsets from chunk 11: chunk 13, for example, binds RankRates[2] with default 60.
      data.DefineInteger(&RankRates[id - 11], kDefaultRankRates[id - 11]);
      break;
    case 21: data.DefineInteger(&MinTurns, 0); break;
    case 22: data.DefineInteger(&WearOffChance, 0); break;
    case 23: data.DefineInteger(&DamageReleaseChance, 0); break;
    case 30: data.DefineInteger(&ParamEffect, 0); break;
    case 31: data.DefineBoolean(&AffectsAttack, false); break;
    case 32: data.DefineBoolean(&AffectsDefense, false); break;
    case 33: data.DefineBoolean(&AffectsSpirit, false); break;
    case 34: data.DefineBoolean(&AffectsAgility, false); break;
    case 35: data.DefineInteger(&HitRate, 100); break;
    case 36: data.DefineBoolean(&AttacksMiss, false); break;
    case 37: data.DefineBoolean(&ReflectsSkills, false); break;
    case 38: data.DefineBoolean(&EquipmentLocked, false); break;
    case 39: data.DefineInteger(&PoseRow, 6); break;
    case 41: data.DefineBoolean(&SealsPhysical, false); break;
    case 42: data.DefineInteger(&PhysicalSealLimit, 0); break;
    case 43: data.DefineBoolean(&SealsMagical, false); break;
    case 44: data.DefineInteger(&MagicalSealLimit, 0); break;
    case 45: data.DefineInteger(&HpEffect, 0); break;
    case 46: data.DefineInteger(&SpEffect, 0); break;
    case 51: case 52: case 53: case 54: case 55:
      // Offsets from chunk 51: chunk 53 binds Messages[2].
      data.DefineString(&Messages[id - 51], true);
      break;
    case 61: data.DefineInteger(&BattleHpPercent, 0); break;
    case 62: data.DefineInteger(&BattleHpPoints, 0); break;
    case 63: data.DefineInteger(&MapHpSteps, 0); break;
    case 64: data.DefineInteger(&MapHpPoints, 0); break;
    case 65: data.DefineInteger(&BattleSpPercent, 0); break;
    case 66: data.DefineInteger(&BattleSpPoints, 0); break;
    case 67: data.DefineInteger(&MapSpSteps, 0); break;
    case 68: data.DefineInteger(&MapSpPoints, 0); break;
    default: break;
  }
}

void TZetStatusItem::Clear() {
  const bool death = ID == kDeathId;
  Name.clear();
  // Chunks 2 and 5 are one-byte blocks here, both 1 for death and 0 otherwise.
  LastsAfterBattle = death ? 1 : 0;
  Color = death ? 5 : 6;
  Priority = death ? 100 : 50;
  Restriction = death ? 1 : 0;
  for (int i = 0; i < 5; ++i) RankRates[i] = kDefaultRankRates[i];
  MinTurns = 0;
  WearOffChance = 0;
  DamageReleaseChance = 0;
  ParamEffect = 0;
  AffectsAttack = AffectsDefense = AffectsSpirit = AffectsAgility = false;
  HitRate = 100;
  AttacksMiss = ReflectsSkills = EquipmentLocked = false;
  PoseRow = 6;
  SealsPhysical = false;
  PhysicalSealLimit = 0;
  SealsMagical = false;
  MagicalSealLimit = 0;
  HpEffect = 0;
  SpEffect = 0;
  for (auto& message : Messages) message.clear();
  BattleHpPercent = BattleHpPoints = MapHpSteps = MapHpPoints = 0;
  BattleSpPercent = BattleSpPoints = MapSpSteps = MapSpPoints = 0;
}

void TZetStatusItem::LoadFromStream(TStream& stream) {
  TCatalogItem::LoadFromStream(stream);
  if (ID == kDeathId) {
    // Runs after the base load, so whatever the file held in chunks 53 and 54 is dropped for
    // death.
    Messages[2].clear();
    Messages[3].clear();
  }
}

TZetStatusItem* TZetStatus::GetByID(int32_t id) {
  // A null global list is treated like a missing ID.
  return RequireRecord(ZetStatus ? ZetStatus->Find(id) : nullptr, strings::kMissingCondition);
}

}  // namespace kestrel
