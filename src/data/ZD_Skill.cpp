/*
 * Describes one skill record as numbered chunks and keeps a global list of such records.
 * DefineField binds each chunk number to a field and gives the same default that Clear assigns, so
 * a record lacking a chunk and a freshly cleared record agree. Before writing, SaveToStream trims
 * the two flag arrays against the current global condition and attribute lists, then hands off to
 * the base writer. GetByID reads the global list, which starts null, and routes the result through
 * RequireRecord.
 */
#include "data/ZD_Skill.h"

#include "data/ErrorMessage.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_Status.h"

namespace kestrel {

TZetSkill* ZetSkill = nullptr;

// Clear runs after the base has stored the ID, so every field starts at its default before any
// load.
TZetSkillItem::TZetSkillItem(int32_t id) : TCatalogItem(id) { TZetSkillItem::Clear(); }

void TZetSkillItem::DefineField(int id, TCatalogVarData& data, bool) {
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    case 2: data.DefineString(&Description, true); break;
    case 3: data.DefineString(&Reserved3, true); break;
    case 4: data.DefineString(&Reserved4, true); break;
    case 7: data.DefineInteger(&FailureKind, 0); break;
    case 8: data.DefineBlock(&Kind, 1); break;
    case 9: data.DefineInteger(&SpCostType, 0); break;
    case 10: data.DefineInteger(&SpCostPercent, 0); break;
    case 11: data.DefineInteger(&SpCost, 0); break;
    case 12: data.DefineBlock(&Scope, 1); break;
    case 13: data.DefineInteger(&SwitchID, 1); break;
    case 14: data.DefineInteger(&BattleAnimation, 1); break;
    case 16: data.DefineObject(&Sound); break;
    case 18: data.DefineBoolean(&SwitchOnMap, true); break;
    case 19: data.DefineBoolean(&SwitchInBattle, false); break;
    case 20: data.DefineInteger(&ReverseStatus, 0); break;
    case 21: data.DefineInteger(&PhysicalRate, 0); break;
    case 22: data.DefineInteger(&MagicalRate, 3); break;
    case 23: data.DefineInteger(&Variance, 4); break;
    case 24: data.DefineInteger(&Power, 0); break;
    case 25: data.DefineInteger(&SuccessRate, 100); break;
    case 31: data.DefineBoolean(&AffectsHp, false); break;
    case 32: data.DefineBoolean(&AffectsSp, false); break;
    case 33: data.DefineBoolean(&AffectsAttack, false); break;
    case 34: data.DefineBoolean(&AffectsDefense, false); break;
    case 35: data.DefineBoolean(&AffectsSpirit, false); break;
    case 36: data.DefineBoolean(&AffectsAgility, false); break;
    case 37: data.DefineBoolean(&Absorbs, false); break;
    case 38: data.DefineBoolean(&IgnoresDefense, false); break;
    case 39: data.DefineByte(&Reserved39, 0); break;
    // Each flag array is stored as a count chunk followed by its bytes chunk: 41/42 for
    // conditions, 43/44 for attributes.
    case 41: data.DefineInteger(&statusFlags_.Count, 0); break;
    case 42: data.DefineVector(&statusFlags_.Bytes); break;
    case 43: data.DefineInteger(&attribFlags_.Count, 0); break;
    case 44: data.DefineVector(&attribFlags_.Bytes); break;
    case 45: data.DefineBoolean(&AttribShift, false); break;
    case 49: data.DefineInteger(&Reserved49, -1); break;
    case 50: data.DefineObject(&CBAData); break;
    default: break;
  }
}

void TZetSkillItem::Clear() {
  Name.clear();
  Description.clear();
  Reserved3.clear();
  Reserved4.clear();
  FailureKind = 0;
  Kind = kNormal;
  SpCostType = SpCostPercent = SpCost = 0;
  Scope = 0;
  SwitchID = 1;
  BattleAnimation = 1;
  Sound.Clear();
  SwitchOnMap = true;
  SwitchInBattle = false;
  ReverseStatus = 0;
  PhysicalRate = 0;
  MagicalRate = 3;
  Variance = 4;
  Power = 0;
  SuccessRate = 100;
  AffectsHp = AffectsSp = AffectsAttack = AffectsDefense = AffectsSpirit = AffectsAgility = false;
  Absorbs = IgnoresDefense = false;
  Reserved39 = 0;
  statusFlags_.Clear();
  attribFlags_.Clear();
  AttribShift = false;
  Reserved49 = -1;
  // Leaves one entry in the per-hero battle data rather than none.
  CBAData.Resize(1);
}

void TZetSkillItem::SaveToStream(TStream& stream) const {
  // Trimming happens here, before the base write, so the written chunks hold the shortened arrays;
  // the members are mutable because this method is const. With no list loaded the limit passed is
  // -1.
  statusFlags_.Trim(0, ZetStatus ? ZetStatus->Count() : -1);
  attribFlags_.Trim(0, ZetAttrib ? ZetAttrib->Count() : -1);
  TCatalogItem::SaveToStream(stream);
}

TZetSkillItem* TZetSkill::GetByID(int32_t id) {
  // A null global list passes null to RequireRecord, the same as an ID that is not found.
  return RequireRecord(ZetSkill ? ZetSkill->Find(id) : nullptr, strings::kMissingSkill);
}

}  // namespace kestrel
