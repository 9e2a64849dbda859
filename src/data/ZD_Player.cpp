/*
 * Binds the chunk IDs of hero records and their skill-learning lists to fields and gives them
 * defaults. It also offers bounds-checked access to the fixed private arrays. The parameter
 * curves, initial equipment and battle commands are stored as raw blocks whose length is their
 * in-memory size. Unlike monsters, heroes trim their rank arrays in place when saved, since the
 * arrays themselves are mutable.
 */
#include "data/ZD_Player.h"

#include "data/ErrorMessage.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_Status.h"

namespace kestrel {

// Null until the database assigns it; GetByID checks for null before it calls Find.
TZetPlayer* ZetPlayer = nullptr;

// --- TZetPlayerLearningItem

TZetPlayerLearningItem::TZetPlayerLearningItem(int32_t id) : TCatalogItem(id) {
  TZetPlayerLearningItem::Clear();
}

void TZetPlayerLearningItem::DefineField(int id, TCatalogVarData& data, bool) {
  switch (id) {
    case 1: data.DefineInteger(&Level, 1); break;
    case 2: data.DefineInteger(&SkillID, 1); break;
    default: break;
  }
}

void TZetPlayerLearningItem::Clear() {
  Level = 1;
  SkillID = 1;
}

// --- TZetPlayerItem

TZetPlayerItem::TZetPlayerItem(int32_t id) : TCatalogItem(id) { TZetPlayerItem::Clear(); }

void TZetPlayerItem::DefineField(int id, TCatalogVarData& data, bool) {
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    case 2: data.DefineString(&Title, true); break;
    case 3: data.DefineString(&SpriteName, true); break;
    case 4: data.DefineInteger(&SpriteIndex, 0); break;
    case 5: data.DefineBoolean(&SpriteTranslucent, false); break;
    case 7: data.DefineInteger(&InitialLevel, 1); break;
    case 8: data.DefineInteger(&FinalLevel, 99); break;
    case 9: data.DefineBoolean(&CriticalHits, true); break;
    case 10: data.DefineInteger(&CriticalChance, 30); break;
    case 15: data.DefineString(&FaceName, true); break;
    case 16: data.DefineInteger(&FaceIndex, 0); break;
    case 21: data.DefineBoolean(&TwoWeapons, false); break;
    case 22: data.DefineBoolean(&EquipmentLocked, false); break;
    case 23: data.DefineBoolean(&AutoBattle, false); break;
    case 24: data.DefineBoolean(&MightyGuard, false); break;
    // The whole curve table is read and written as one block of sizeof bytes, so its memory layout
    // is its file layout.
    case 31: data.DefineBlock(curves_.Values, sizeof(curves_.Values)); break;
    case 41: data.DefineInteger(&ExpBase, 300); break;
    case 42: data.DefineInteger(&ExpIncrease, 300); break;
    case 43: data.DefineInteger(&ExpCorrection, 0); break;
    // Five uint16_t slots make a block of 10 bytes.
    case 51: data.DefineBlock(equipment_, sizeof(equipment_)); break;
    case 56: data.DefineInteger(&UnarmedAnimation, 1); break;
    case 57: data.DefineInteger(&ClassID, 0); break;
    case 58: data.DefineInteger(&Reserved58, 0); break;
    case 59: data.DefineInteger(&BattleX, 220); break;
    case 60: data.DefineInteger(&BattleY, 120); break;
    case 62: data.DefineInteger(&BattleAnimationSet, 1); break;
    case 63: data.DefineObject(&Learning); break;
    case 64: data.DefineInteger(&Reserved64, 0); break;
    // Chunk 66 is a single byte, unlike the 32-bit integer chunks around it.
    case 66: data.DefineByte(&Reserved66, 0); break;
    case 67: data.DefineString(&Reserved67, true); break;
    case 71: data.DefineInteger(&statusRanks_.Count, 0); break;
    case 72: data.DefineVector(&statusRanks_.Bytes); break;
    case 73: data.DefineInteger(&attribRanks_.Count, 0); break;
    case 74: data.DefineVector(&attribRanks_.Bytes); break;
    // All seven int32_t slots are stored (28 bytes), even though BattleCommand reads only slots 0
    // to 5.
    case 80: data.DefineBlock(commands_, sizeof(commands_)); break;
    default: break;
  }
}

void TZetPlayerItem::Clear() {
  Name.clear();
  Title.clear();
  SpriteName.clear();
  SpriteIndex = 0;
  SpriteTranslucent = false;
  InitialLevel = 1;
  FinalLevel = 99;
  CriticalHits = true;
  CriticalChance = 30;
  FaceName.clear();
  FaceIndex = 0;
  TwoWeapons = EquipmentLocked = AutoBattle = MightyGuard = false;
  curves_.Reset();
  ExpBase = 300;
  ExpIncrease = 300;
  ExpCorrection = 0;
  for (auto& item : equipment_) item = 0;
  UnarmedAnimation = 1;
  ClassID = 0;
  Reserved58 = 0;
  BattleX = 220;
  BattleY = 120;
  BattleAnimationSet = 1;
  // Unlike troop pages and monster actions, no entry is appended, so a cleared hero learns no
  // skills.
  Learning.Clear();
  Reserved64 = 0;
  Reserved66 = 0;
  Reserved67.clear();
  statusRanks_.Clear();
  attribRanks_.Clear();
  // Every slot gets -1, the same value BattleCommand returns for a slot out of range.
  for (auto& command : commands_) command = -1;
}

void TZetPlayerItem::SaveToStream(TStream& stream) const {
  // Trimming works on the stored arrays themselves. For example, condition ranks {2,0,2,2} become
  // {2,0}, and StatusRank(3) still answers 2 through the default.
  statusRanks_.Trim(kDefaultRank, ZetStatus ? ZetStatus->Count() : -1);
  attribRanks_.Trim(kDefaultRank, ZetAttrib ? ZetAttrib->Count() : -1);
  TCatalogItem::SaveToStream(stream);
}

// Bounds checking is left to TParamCurves.
int32_t TZetPlayerItem::Param(int stat, int level) const { return curves_.At(stat, level); }

void TZetPlayerItem::SetParam(int stat, int level, int32_t value) { curves_.Set(stat, level, value); }

int32_t TZetPlayerItem::InitialEquipment(int slot) const {
  if (slot < 0 || slot >= kEquipSlots) return 0;
  return equipment_[slot];
}

void TZetPlayerItem::SetInitialEquipment(int slot, int32_t itemId) {
  if (slot < 0 || slot >= kEquipSlots) return;
  // The cast keeps only the low 16 bits, so an itemId of 70000 is stored as 4464.
  equipment_[slot] = static_cast<uint16_t>(itemId);
}

int32_t TZetPlayerItem::BattleCommand(int slot) const {
  // Slot 6 exists in the array but is rejected here.
  if (slot < 0 || slot > 5) return -1;
  return commands_[slot];
}

TZetPlayerItem* TZetPlayer::GetByID(int32_t id) {
  // A missing table and an unknown ID both reach RequireRecord as null and raise the missing-hero
  // message.
  return RequireRecord(ZetPlayer ? ZetPlayer->Find(id) : nullptr, strings::kMissingHero);
}

}  // namespace kestrel
