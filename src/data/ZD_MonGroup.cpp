/*
 * Binds the chunk IDs of troop records to their fields and gives each record its default values.
 * Each DefineField switch maps one chunk ID to one field and passes that field's default. Unknown
 * IDs fall through and are ignored. Each Clear sets the same values that DefineField passes as
 * defaults. Battle event pages reuse the shared script fields of the base event page, and troops
 * are looked up through the global ZetMonGroup table.
 */
#include "data/ZD_MonGroup.h"

#include "data/ErrorMessage.h"

namespace kestrel {

// Null until the database assigns it; GetByID checks for null before it calls Find.
TZetMonGroup* ZetMonGroup = nullptr;

// --- TZetMonGroupMonsterItem

TZetMonGroupMonsterItem::TZetMonGroupMonsterItem(int32_t id) : TCatalogItem(id) { Clear(); }

void TZetMonGroupMonsterItem::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    case 1: data.DefineInteger(&MonsterId, 1); break;
    case 2: data.DefineInteger(&X, 0); break;
    case 3: data.DefineInteger(&Y, 0); break;
    case 4: data.DefineBoolean(&Hidden, false); break;
    default: break;
  }
}

void TZetMonGroupMonsterItem::Clear() {
  MonsterId = 1;
  X = 0;
  Y = 0;
  Hidden = false;
}

// --- TZetBattleEventTrigger

void TZetBattleEventTrigger::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    // The 2 here is the byte length of Flags, not a default: the field is read and written as raw
    // bytes, which is why the header requires a little-endian build.
    case 1: data.DefineBlock(&Flags, 2); break;
    case 2: data.DefineInteger(&SwitchA, 1); break;
    case 3: data.DefineInteger(&SwitchB, 1); break;
    case 4: data.DefineInteger(&VariableId, 1); break;
    case 5: data.DefineInteger(&VariableValue, 0); break;
    case 6: data.DefineInteger(&PartyTurnA, 0); break;
    case 7: data.DefineInteger(&PartyTurnB, 0); break;
    case 8: data.DefineInteger(&FatigueMin, 0); break;
    case 9: data.DefineInteger(&FatigueMax, 100); break;
    case 10: data.DefineInteger(&MonsterIndex, 0); break;
    case 11: data.DefineInteger(&MonsterHpMin, 0); break;
    case 12: data.DefineInteger(&MonsterHpMax, 100); break;
    case 13: data.DefineInteger(&HeroId, 1); break;
    case 14: data.DefineInteger(&HeroHpMin, 0); break;
    case 15: data.DefineInteger(&HeroHpMax, 100); break;
    case 16: data.DefineInteger(&MonsterTurnIndex, 0); break;
    case 17: data.DefineInteger(&MonsterTurnA, 0); break;
    case 18: data.DefineInteger(&MonsterTurnB, 0); break;
    case 19: data.DefineInteger(&HeroTurnId, 1); break;
    case 20: data.DefineInteger(&HeroTurnA, 0); break;
    case 21: data.DefineInteger(&HeroTurnB, 0); break;
    case 22: data.DefineInteger(&CommandHeroId, 1); break;
    case 23: data.DefineInteger(&CommandId, 1); break;
    default: break;
  }
}

void TZetBattleEventTrigger::Clear() {
  Flags = 0;
  SwitchA = SwitchB = VariableId = 1;
  VariableValue = 0;
  PartyTurnA = PartyTurnB = 0;
  FatigueMin = 0;
  FatigueMax = 100;
  MonsterIndex = 0;
  MonsterHpMin = 0;
  MonsterHpMax = 100;
  HeroId = 1;
  HeroHpMin = 0;
  HeroHpMax = 100;
  MonsterTurnIndex = MonsterTurnA = MonsterTurnB = 0;
  HeroTurnId = 1;
  HeroTurnA = HeroTurnB = 0;
  CommandHeroId = 1;
  CommandId = 1;
}

// --- TZetBattleEventPageItem

TZetBattleEventPageItem::TZetBattleEventPageItem(int32_t id) : TZetBaseEventPageItem(id) {
  // The qualified call runs this class's Clear, which resets the trigger and then the base page.
  TZetBattleEventPageItem::Clear();
}

void TZetBattleEventPageItem::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  // Chunk 2 is the trigger object; every other ID is passed to the shared script handling together
  // with the chunk numbers 11 and 12.
  if (id == 2)
    data.DefineObject(&Trigger);
  else
    DefineScriptFields(11, 12, id, data);
}

void TZetBattleEventPageItem::Clear() {
  Trigger.Clear();
  // A cleared page holds a script of one end line, like every other page.
  TZetBaseEventPageItem::Clear();
}

// --- TZetMonGroupItem

TZetMonGroupItem::TZetMonGroupItem(int32_t id) : TCatalogItem(id) { Clear(); }

void TZetMonGroupItem::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    case 2: data.DefineObject(&Members); break;
    case 3: data.DefineInteger(&AutoArrange, 0); break;
    // The terrain count and its byte vector are two separate chunks that fill the same
    // TCountedBytes.
    case 4: data.DefineInteger(&Terrains.Count, 0); break;
    case 5: data.DefineVector(&Terrains.Bytes); break;
    case 6: data.DefineBoolean(&RandomAppearance, false); break;
    case 11: data.DefineObject(&Pages); break;
    default: break;
  }
}

void TZetMonGroupItem::Clear() {
  Name.clear();
  Members.Clear();
  AutoArrange = 0;
  Terrains.Clear();
  RandomAppearance = false;
  Pages.Clear();
  // The append after the clear leaves exactly one default page, so a cleared troop is never
  // without a page.
  Pages.Append();
}

// The default of 1 for IDs outside the stored bytes means an unlisted terrain allows encounters.
// For stored bytes {1,0,1}, terrain 2 gives false and terrain 5 gives true.
bool TZetMonGroupItem::TerrainAllowed(int32_t terrainId) const { return Terrains.At(terrainId, 1) != 0; }

TZetMonGroupItem* TZetMonGroup::GetByID(int32_t troopId) {
  // With no table loaded, Find is skipped and RequireRecord receives null. RequireRecord raises
  // the missing-troop message for a null record as well as for an unknown ID.
  return RequireRecord(ZetMonGroup ? ZetMonGroup->Find(troopId) : nullptr, strings::kMissingTroop);
}

}  // namespace kestrel
