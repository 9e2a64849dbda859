/*
 * Binds the chunk IDs of monster records and their action lists to fields and gives them defaults.
 * It also answers resistance queries from counted byte arrays, with separate default ranks for
 * conditions and attributes. Saving works in a fixed order. SaveToStream copies both rank arrays
 * into private mutable members and trims the copies. The base save then calls DefineField with
 * reading false, which hands out those copies instead of the public arrays. Loading fills the
 * public arrays directly, and a save never changes them.
 */
#include "data/ZD_Monster.h"

#include <algorithm>

#include "data/ErrorMessage.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_Status.h"

namespace kestrel {

TZetMonster* ZetMonster = nullptr;

namespace {

// The same default is used by At, Resize and Trim, so a trimmed entry reads back as the value it
// had.
constexpr uint8_t kDefaultStatusRank = 1;
constexpr uint8_t kDefaultAttribRank = 2;

}  // namespace

// --- TZetMonsterActItem

TZetMonsterActItem::TZetMonsterActItem(int32_t id) : TCatalogItem(id) { Clear(); }

// Fields bound with DefineBlock and length 1 are single raw bytes (uint8_t).
void TZetMonsterActItem::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    case 1: data.DefineBlock(&Kind, 1); break;
    case 2: data.DefineBlock(&Basic, 1); break;
    case 3: data.DefineInteger(&SkillId, 1); break;
    case 4: data.DefineInteger(&TransformId, 1); break;
    case 5: data.DefineBlock(&ConditionKind, 1); break;
    case 6: data.DefineInteger(&ConditionA, 0); break;
    case 7: data.DefineInteger(&ConditionB, 0); break;
    case 8: data.DefineInteger(&ConditionSwitch, 1); break;
    case 9: data.DefineBoolean(&SwitchOnAfter, false); break;
    case 10: data.DefineInteger(&SwitchOnId, 1); break;
    case 11: data.DefineBoolean(&SwitchOffAfter, false); break;
    case 12: data.DefineInteger(&SwitchOffId, 1); break;
    case 13: data.DefineInteger(&Rating, 50); break;
    default: break;
  }
}

void TZetMonsterActItem::Clear() {
  Kind = 0;
  Basic = 0;
  SkillId = 1;
  TransformId = 1;
  ConditionKind = 0;
  ConditionA = 0;
  ConditionB = 0;
  ConditionSwitch = 1;
  SwitchOnAfter = false;
  SwitchOnId = 1;
  SwitchOffAfter = false;
  SwitchOffId = 1;
  Rating = 50;
}

// --- TZetMonsterItem

TZetMonsterItem::TZetMonsterItem(int32_t id) : TCatalogItem(id) { Clear(); }

void TZetMonsterItem::DefineField(int id, TCatalogVarData& data, bool reading) {
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    case 2: data.DefineString(&Picture, true); break;
    case 3: data.DefineInteger(&Hue, 0); break;
    case 4: data.DefineInteger(&MaxHp, 10); break;
    case 5: data.DefineInteger(&MaxSp, 10); break;
    case 6: data.DefineInteger(&Attack, 10); break;
    case 7: data.DefineInteger(&Defense, 10); break;
    case 8: data.DefineInteger(&Spirit, 10); break;
    case 9: data.DefineInteger(&Agility, 10); break;
    case 10: data.DefineBoolean(&Translucent, false); break;
    case 11: data.DefineInteger(&Experience, 0); break;
    case 12: data.DefineInteger(&Gold, 0); break;
    case 13: data.DefineInteger(&DropItem, 0); break;
    case 14: data.DefineInteger(&DropChance, 100); break;
    case 21: data.DefineBoolean(&CriticalHits, false); break;
    case 22: data.DefineInteger(&CriticalRate, 30); break;
    case 26: data.DefineBoolean(&MissesOften, false); break;
    case 28: data.DefineBoolean(&Floats, false); break;
    // Saving writes the trimmed copies SaveToStream prepared.
    case 31: data.DefineInteger(reading ? &StatusRanks.Count : &saveStatus_.Count, 0); break;
    case 32: data.DefineVector(reading ? &StatusRanks.Bytes : &saveStatus_.Bytes); break;
    case 33: data.DefineInteger(reading ? &AttribRanks.Count : &saveAttrib_.Count, 0); break;
    case 34: data.DefineVector(reading ? &AttribRanks.Bytes : &saveAttrib_.Bytes); break;
    case 42: data.DefineObject(&Actions); break;
    default: break;
  }
}

void TZetMonsterItem::Clear() {
  Name.clear();
  Picture.clear();
  Hue = 0;
  MaxHp = MaxSp = Attack = Defense = Spirit = Agility = 10;
  Translucent = false;
  Experience = 0;
  Gold = 0;
  DropItem = 0;
  DropChance = 100;
  CriticalHits = false;
  CriticalRate = 30;
  MissesOften = false;
  Floats = false;
  StatusRanks.Clear();
  AttribRanks.Clear();
  Actions.Clear();
  // One action is appended after the clear, so a cleared monster always has a default plain attack
  // to choose.
  Actions.Append();
}

void TZetMonsterItem::SaveToStream(TStream& stream) const {
  // The public arrays are copied before trimming so that StatusRanks and AttribRanks keep their
  // full length in memory after a save.
  saveStatus_ = StatusRanks;
  // The size of the condition table is passed as the limit, or -1 when the table is not loaded.
  // For example, ranks {1,0,1,1} with default 1 are written as {1,0}.
  saveStatus_.Trim(kDefaultStatusRank, ZetStatus ? ZetStatus->Count() : -1);
  saveAttrib_ = AttribRanks;
  // Attributes use default rank 2, so their trailing 2s are dropped and not their 1s.
  saveAttrib_.Trim(kDefaultAttribRank, ZetAttrib ? ZetAttrib->Count() : -1);
  TCatalogItem::SaveToStream(stream);
}

uint8_t TZetMonsterItem::StatusRank(int32_t conditionId) const {
  return StatusRanks.At(conditionId, kDefaultStatusRank);
}

uint8_t TZetMonsterItem::AttribRank(int32_t attributeId) const {
  return AttribRanks.At(attributeId, kDefaultAttribRank);
}

void TZetMonsterItem::SetStatusRankCount(int32_t n) {
  StatusRanks.Resize(n, kDefaultStatusRank);
}

void TZetMonsterItem::SetAttribRankCount(int32_t n) {
  AttribRanks.Resize(n, kDefaultAttribRank);
}

double TZetMonsterItem::CriticalChance() const {
  // Returning 0 for a rate of zero or below also keeps the division from running with a zero
  // divisor.
  if (!CriticalHits || CriticalRate <= 0) return 0.0;
  // A stored rate of 30 gives 100 / 30, about 3.33 percent.
  return 100.0 / CriticalRate;
}

TZetMonsterItem* TZetMonster::GetByID(int32_t monsterId) {
  // The lookup works like the troop lookup: a missing table or an unknown ID both lead to the
  // missing-monster message.
  return RequireRecord(ZetMonster ? ZetMonster->Find(monsterId) : nullptr, strings::kMissingMonster);
}

}  // namespace kestrel
