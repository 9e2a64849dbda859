/*
 * Loads, resets, saves and looks up item records. DefineField maps each chunk ID to a field and
 * its default, Clear sets the same defaults, and the constructor runs Clear. Each of the four byte
 * arrays uses two chunks: a count and the bytes. Saving first trims the condition and attribute
 * flag arrays against the global status and attribute lists, then hands over to the base writer.
 * GetByID searches the global ZetItem list.
 */
#include "data/ZD_Item.h"

#include "data/ErrorMessage.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_Status.h"

namespace kestrel {

TZetItem* ZetItem = nullptr;

TZetItemItem::TZetItemItem(int32_t id) : TCatalogItem(id) { TZetItemItem::Clear(); }

// Unlisted chunk IDs register nothing, and the reading flag is unused. Kind, TwoHanded,
// MedicineScope and SkillAnnounce are one-byte blocks to match their uint8_t fields.
void TZetItemItem::DefineField(int id, TCatalogVarData& data, bool) {
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    case 2: data.DefineString(&Description, true); break;
    case 3: data.DefineBlock(&Kind, 1); break;
    case 5: data.DefineInteger(&Price, 0); break;
    case 6: data.DefineInteger(&Uses, 1); break;
    case 11: data.DefineInteger(&Attack, 0); break;
    case 12: data.DefineInteger(&Defense, 0); break;
    case 13: data.DefineInteger(&Spirit, 0); break;
    case 14: data.DefineInteger(&Agility, 0); break;
    case 15: data.DefineBlock(&TwoHanded, 1); break;
    case 16: data.DefineInteger(&SpCost, 0); break;
    case 17: data.DefineInteger(&HitRate, 90); break;
    case 18: data.DefineInteger(&CriticalBonus, 0); break;
    case 20: data.DefineInteger(&BattleAnimation, 1); break;
    case 21: data.DefineBoolean(&Preemptive, false); break;
    case 22: data.DefineBoolean(&DoubleAttack, false); break;
    case 23: data.DefineBoolean(&AttackAll, false); break;
    case 24: data.DefineBoolean(&IgnoreEvasion, false); break;
    case 25: data.DefineBoolean(&PreventCritical, false); break;
    case 26: data.DefineBoolean(&RaiseEvasion, false); break;
    case 27: data.DefineBoolean(&HalfSpCost, false); break;
    case 28: data.DefineBoolean(&NoTerrainDamage, false); break;
    case 29: data.DefineBoolean(&Cursed, false); break;
    case 31: data.DefineBlock(&MedicineScope, 1); break;
    case 32: data.DefineInteger(&HpPercent, 0); break;
    case 33: data.DefineInteger(&HpPoints, 0); break;
    case 34: data.DefineInteger(&SpPercent, 0); break;
    case 35: data.DefineInteger(&SpPoints, 0); break;
    case 37: data.DefineBoolean(&MapOnly, false); break;
    case 38: data.DefineBoolean(&DeadOnly, false); break;
    case 41: data.DefineInteger(&GainMaxHp, 0); break;
    case 42: data.DefineInteger(&GainMaxSp, 0); break;
    case 43: data.DefineInteger(&GainAttack, 0); break;
    case 44: data.DefineInteger(&GainDefense, 0); break;
    case 45: data.DefineInteger(&GainSpirit, 0); break;
    case 46: data.DefineInteger(&GainAgility, 0); break;
    case 51: data.DefineBlock(&SkillAnnounce, 1); break;
    case 53: data.DefineInteger(&SkillID, 1); break;
    case 55: data.DefineInteger(&SwitchID, 1); break;
    case 57: data.DefineBoolean(&SwitchOnMap, true); break;
    case 58: data.DefineBoolean(&SwitchInBattle, false); break;
    // Each array is a pair: the integer count chunk comes before the chunk that holds its bytes.
    case 61: data.DefineInteger(&heroUsable_.Count, 0); break;
    case 62: data.DefineVector(&heroUsable_.Bytes); break;
    case 63: data.DefineInteger(&statusFlags_.Count, 0); break;
    case 64: data.DefineVector(&statusFlags_.Bytes); break;
    case 65: data.DefineInteger(&attribFlags_.Count, 0); break;
    case 66: data.DefineVector(&attribFlags_.Bytes); break;
    case 67: data.DefineInteger(&StatusChance, 0); break;
    case 68: data.DefineInteger(&ArmorStatusMode, 0); break;
    case 69: data.DefineInteger(&Reserved69, -1); break;
    // The per-hero battle list is read and written as a nested object.
    case 70: data.DefineObject(&CBAData); break;
    case 71: data.DefineBoolean(&UsableAsSkill, false); break;
    case 72: data.DefineInteger(&classUsable_.Count, 0); break;
    case 73: data.DefineVector(&classUsable_.Bytes); break;
    case 75: data.DefineInteger(&ProjectilePath, 0); break;
    case 76: data.DefineInteger(&ProjectileTarget, 0); break;
    default: break;
  }
}

void TZetItemItem::Clear() {
  Name.clear();
  Description.clear();
  Kind = kCommon;
  Price = 0;
  Uses = 1;
  Attack = Defense = Spirit = Agility = 0;
  TwoHanded = 0;
  SpCost = 0;
  HitRate = 90;
  CriticalBonus = 0;
  BattleAnimation = 1;
  Preemptive = DoubleAttack = AttackAll = IgnoreEvasion = false;
  PreventCritical = RaiseEvasion = HalfSpCost = NoTerrainDamage = Cursed = false;
  MedicineScope = 0;
  HpPercent = HpPoints = SpPercent = SpPoints = 0;
  MapOnly = DeadOnly = false;
  GainMaxHp = GainMaxSp = GainAttack = GainDefense = GainSpirit = GainAgility = 0;
  SkillAnnounce = 0;
  SkillID = 1;
  SwitchID = 1;
  SwitchOnMap = true;
  SwitchInBattle = false;
  heroUsable_.Clear();
  statusFlags_.Clear();
  attribFlags_.Clear();
  classUsable_.Clear();
  StatusChance = 0;
  ArmorStatusMode = 0;
  Reserved69 = -1;
  // This is not an empty list: Clear leaves exactly one default per-hero entry.
  SetCBADataCount(CBAData, 1);
  UsableAsSkill = false;
  ProjectilePath = 0;
  ProjectileTarget = 0;
}

// The flag arrays are mutable, so this const save can shorten them before the record is written.
// Zero is the fill value because StatusFlag and AttribFlag answer 0 outside the array, so dropping
// trailing zeros changes no answer. For example, flags 1,0,0 become 1 and the two removed
// positions still read 0. When a global list is null, -1 is passed as the limit.
void TZetItemItem::SaveToStream(TStream& stream) const {
  statusFlags_.Trim(0, ZetStatus ? ZetStatus->Count() : -1);
  attribFlags_.Trim(0, ZetAttrib ? ZetAttrib->Count() : -1);
  TCatalogItem::SaveToStream(stream);
}

// A null global list gives RequireRecord a null record, as an unknown ID does.
TZetItemItem* TZetItem::GetByID(int32_t id) {
  return RequireRecord(ZetItem ? ZetItem->Find(id) : nullptr, strings::kMissingItem);
}

}  // namespace kestrel
