/*
 * Keeps the saved game state of every hero and works out what that state means in play.
 * TZetgPlayer holds one TZetgPlayerItem per database hero, keyed by ID. Reset and LoadFromStream
 * make sure each database hero ends up with a record. Each record stores only its overrides and
 * progress: the name, title, sprite, face, commands and class fall back to the database hero or
 * its class, and stats are built from level curves, modifiers and equipment. The loading_ flag
 * makes Clear skip database defaults while a save is being read; afterwards LoadFromStream clamps
 * what was read. Most methods read shared globals (item, condition, party, troop and world lists)
 * and test them for null first.
 */
#include "world/ZGD_Player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "data/AssertionFailure.h"
#include "data/ErrorMessage.h"
#include "data/GameRandom.h"
#include "data/HelperUtils.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_Battle.h"
#include "data/ZD_Item.h"
#include "data/ZD_Job.h"
#include "data/ZD_Player.h"
#include "data/ZD_Skill.h"
#include "data/ZD_Status.h"
#include "data/ZD_System.h"
#include "data/ZD_Vocabulary.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_System.h"
#include "world/ZGD_World.h"

namespace kestrel {

// The one hero collection. LiveHero reads it; while it is null, every lookup through LiveHero
// raises.
TZetgPlayer* ZetgPlayer = nullptr;

namespace {

// The default that DefineField gives to level, experience, HP, SP, the first two modifiers and the
// skill count, in place of the 0 the other numeric fields use.
constexpr int32_t kAlwaysWritten = std::numeric_limits<int32_t>::max();
// The upper bound for any level, used both when the database sets a start or final level and when
// a save is read.
constexpr int32_t kMaxStatLevel = 99;

// Callers add two int32 values as int64 and narrow only after clamping, so the sum cannot wrap.
// For example, 2,000,000,000 + 500,000,000 is 2,500,000,000 in 64 bits, and that is clamped to the
// high bound before the cast.
int32_t Clamp64(int64_t value, int64_t low, int64_t high) {
  return static_cast<int32_t>(std::clamp(value, low, high));
}

// Both counts read as 0 while their database list is absent, so loops bounded by them do nothing.
int32_t ItemListCount() { return ZetItem ? ZetItem->Count() : 0; }
int32_t ConditionCount() { return ZetStatus ? ZetStatus->Count() : 0; }

// The item record of an ID, or null for 0 and IDs the item list does not hold.
const TZetItemItem* FindItem(int32_t id) {
  if (id <= 0 || ZetItem == nullptr) return nullptr;
  return ZetItem->Find(id);
}

// Whether an armour item gives its flagged conditions to its wearer.
bool GivesStates(const TZetItemItem& item) { return item.IsArmor() && item.ArmorStatusMode == 1; }

}  // namespace

// Returns a reference instead of a pointer: an unknown ID, or no collection at all, raises
// kMissingHero, so callers need no null check.
TZetgPlayerItem& LiveHero(int32_t id) {
  TZetgPlayerItem* hero = ZetgPlayer ? ZetgPlayer->Find(id) : nullptr;
  if (hero == nullptr) RaiseStr(strings::kMissingHero);
  return *hero;
}

// --- TZetgPlayer

void TZetgPlayer::Reset() {
  // The database count is read before Clear. Each hero is added first and cleared second, because
  // Clear reads the database record through Record() and the constructor does not.
  const int32_t heroes = ZetPlayer ? ZetPlayer->Count() : 0;
  Clear();
  for (int32_t i = 0; i < heroes; ++i) {
    const int32_t id = ZetPlayer->ItemByIndex(i)->ID;
    GetOrAdd(id)->Clear();
  }
}

namespace {

// Reads past a record it does not keep.
class TSkippedRecord : public TCatalogBaseItem {
 public:
  // Accepts every field and stores none, so reading it moves the stream past one record's data.
  void DefineField(int, TCatalogVarData&, bool) override {}
};

}  // namespace

void TZetgPlayer::LoadFromStream(TStream& stream) {
  Clear();
  try {
    // Any exception from here on reaches the catch below.
    const int32_t count = ReadPackedCount(stream, stream.Remaining() / 2);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t id = ReadPackedInt(stream);
      // Only heroes the database knows; a hero met twice loads into the same record.
      if (ZetPlayer != nullptr && ZetPlayer->Find(id) != nullptr) {
        GetOrAdd(id)->LoadFromStream(stream);
      } else {
        TSkippedRecord skipped;
        skipped.LoadFromStream(stream);
      }
    }
  } catch (...) {
    // A failed load leaves an empty collection rather than a partly filled one, then passes the
    // error on.
    Clear();
    throw;
  }
  // Heroes absent from the save get a record built from database defaults. Clear runs here with
  // loading_ unset, so it reads the database record.
  const int32_t heroes = ZetPlayer ? ZetPlayer->Count() : 0;
  for (int32_t i = 0; i < heroes; ++i) {
    const int32_t id = ZetPlayer->ItemByIndex(i)->ID;
    if (Find(id) == nullptr) GetOrAdd(id)->Clear();
  }
}

// Like LiveHero, this raises for an index with no hero instead of returning null.
TZetgPlayerItem& TZetgPlayer::ItemAt(int index) const {
  TZetgPlayerItem* hero = ItemByIndex(index);
  if (hero == nullptr) RaiseStr(strings::kMissingHero);
  return *hero;
}

TZetgPlayerItem& TZetgPlayer::FindById(int32_t id) const {
  TZetgPlayerItem* hero = Find(id);
  if (hero == nullptr) RaiseStr(strings::kMissingHero);
  return *hero;
}

// --- Lifecycle

TZetgPlayerItem::TZetgPlayerItem(int32_t id) : TZetgUnitItem(id) {
  // The record is cleared by whoever adds the hero: a new hero's database
  // record is only read once the catalog holds it.
  NameValue = kDatabaseText;
  // kDatabaseText is the marker GetName and GetTitle test for; while either field holds it, the
  // database text shows.
  TitleValue = kDatabaseText;
  // -1 fills every command slot; BattleCommand only reads these once CustomCommands is set.
  Commands.fill(-1);
}

// Copies the lengths of the skill and condition lists into the count fields that DefineField
// stores.
void TZetgPlayerItem::SyncCounts() {
  SkillCountField = SkillCount();
  StateCount = static_cast<int32_t>(States.size());
}

// Called for each numeric field tag, both when reading and when writing. The second argument of
// each Define call is that field's default. Tags 61 and 80 move the equipment and command arrays
// as raw blocks of their full byte size.
void TZetgPlayerItem::DefineField(int id, TCatalogVarData& data, bool reading) {
  // When writing, the counts are refreshed first, so stored counts match the lists stored after
  // them.
  if (!reading) SyncCounts();
  switch (id) {
    case 1: data.DefineString(&NameValue, false); break;
    case 2: data.DefineString(&TitleValue, false); break;
    case 11: data.DefineString(&SpriteFile, true); break;
    case 12: data.DefineInteger(&SpriteIndexValue, 0); break;
    case 13: data.DefineInteger(&SpriteTransparencyValue, 0); break;
    case 21: data.DefineString(&FaceFile, true); break;
    case 22: data.DefineInteger(&FaceIndexValue, 0); break;
    case 31: data.DefineInteger(&LevelValue, kAlwaysWritten); break;
    case 32: data.DefineInteger(&ExpValue, kAlwaysWritten); break;
    case 33: data.DefineInteger(&Mods[0], kAlwaysWritten); break;
    case 34: data.DefineInteger(&Mods[1], kAlwaysWritten); break;
    case 41: data.DefineInteger(&Mods[2], 0); break;
    case 42: data.DefineInteger(&Mods[3], 0); break;
    case 43: data.DefineInteger(&Mods[4], 0); break;
    case 44: data.DefineInteger(&Mods[5], 0); break;
    case 51: data.DefineInteger(&SkillCountField, kAlwaysWritten); break;
    case 52: data.DefineVector(&Skills); break;
    case 61: data.DefineBlock(Equipment.data(), static_cast<int32_t>(sizeof(Equipment))); break;
    case 71: data.DefineInteger(&Hp, kAlwaysWritten); break;
    case 72: data.DefineInteger(&Sp, kAlwaysWritten); break;
    case 80: data.DefineBlock(Commands.data(), static_cast<int32_t>(sizeof(Commands))); break;
    case 81: data.DefineInteger(&StateCount, 0); break;
    case 82: data.DefineVector(&States); break;
    case 83: data.DefineByte(&CustomCommands, 0); break;
    case 90: data.DefineInteger(&ClassOverride, -1); break;
    case 91: data.DefineInteger(&Row, 0); break;
    case 92: data.DefineBoolean(&TwoWeapons, false); break;
    case 93: data.DefineBoolean(&FixedEquipment, false); break;
    case 94: data.DefineBoolean(&AutoBattle, false); break;
    case 95: data.DefineBoolean(&MightyGuard, false); break;
    case 96: data.DefineInteger(&BattlePoseSet, 0); break;
    default: break;
  }
}

// Puts the hero at its starting state. While a save is being read it only resets what the save
// will overwrite and does not touch the database. Otherwise it also sets the starting level, HP,
// SP, flags, skills and equipment from the database record.
void TZetgPlayerItem::Clear() {
  // 1.
  TZetgUnitItem::Clear();
  // 2.
  NameValue = kDatabaseText;
  TitleValue = kDatabaseText;
  SpriteFile.clear();
  SpriteIndexValue = 0;
  SpriteTransparencyValue = 0;
  FaceFile.clear();
  FaceIndexValue = 0;
  Mods.fill(0);
  Skills.clear();
  SkillCountField = 0;
  Equipment.fill(0);
  Commands.fill(-1);
  CustomCommands = 0;
  BattlePoseSet = 0;
  Row = 0;
  Hand = 0;
  BattleItemIds.clear();
  BattleItemCounts.clear();
  // Cleared here so that a Clear made in the middle of a class change does not leave AddExp
  // treating the next level gain as a class change.
  classChanging_ = false;
  if (loading_) {
    // A save states every field it keeps; the rest takes the record's defaults.
    LevelValue = 1;
    ExpValue = 0;
    TwoWeapons = FixedEquipment = AutoBattle = MightyGuard = false;
    return;
  }
  // From here on the hero's database record must exist.
  const TZetPlayerItem& record = Record();
  // 3.
  LevelValue = std::clamp(record.InitialLevel, 1, kMaxStatLevel);
  ExpValue = std::clamp(ExpForLevel(LevelValue), 0, kMaxExp);
  // 4.
  Hp = std::max(GetMaxHp(), 0);
  Sp = std::max(GetMaxSp(), 0);
  // 5.
  TwoWeapons = record.TwoWeapons;
  FixedEquipment = record.EquipmentLocked;
  AutoBattle = record.AutoBattle;
  MightyGuard = record.MightyGuard;
  // 6.
  const TZetPlayerLearning& learning = record.Learning;
  // This is the hero's own learning list from the record, not Learning(); every entry at or below
  // the start level is learned.
  for (int i = 0; i < learning.Count(); ++i) {
    const auto* entry = learning.ItemAt(i);
    // LearnSkill ignores IDs it already holds, so a skill listed twice is stored once.
    if (entry->Level <= LevelValue) LearnSkill(entry->SkillID);
  }
  // 7. A two-handed weapon leaves the second hand empty; the database's
  // record stays as it is.
  std::array<int32_t, kEquipSlots> initial{};
  // A local copy, so the database's initial equipment stays unchanged.
  for (int slot = 0; slot < kEquipSlots; ++slot) initial[static_cast<size_t>(slot)] = record.InitialEquipment(slot);
  // For example, a two-handed sword in slot 0 with a shield in slot 1 leaves slot 1 at 0 in the
  // copy. When only one hand has an item, nothing changes.
  if (initial[0] != 0 && initial[1] != 0) {
    const TZetItemItem* first = FindItem(initial[0]);
    const TZetItemItem* second = FindItem(initial[1]);
    if ((first && first->IsTwoHanded()) || (second && second->IsTwoHanded())) initial[1] = 0;
  }
  // 8.
  for (int slot = 0; slot < kEquipSlots; ++slot) {
    const int32_t item = initial[static_cast<size_t>(slot)];
    // Items this hero may not use, or that do not fit the slot, are skipped and leave the slot at
    // the 0 set above.
    if (!CanEquip(slot, item)) continue;
    Equipment[static_cast<size_t>(slot)] = static_cast<uint16_t>(item);
    // Only armour in condition-giving mode passes its flagged conditions on as the hero puts it
    // on.
    if (const TZetItemItem* record = FindItem(item); record && GivesStates(*record)) AddItemStates(*record);
  }
}

// After the base class reads the fields, repairs what a damaged or outdated save could hold, so
// the rest of the code can rely on the skill list being sorted and the values being in range.
void TZetgPlayerItem::LoadFromStream(TStream& stream) {
  {
    // TScopedValue restores loading_ when this block ends, also when reading throws.
    const TScopedValue<bool> reading(loading_, true);
    TZetgUnitItem::LoadFromStream(stream);
  }
  // Counts agree with their blocks.
  const auto skills = static_cast<size_t>(std::max(SkillCountField, 0));
  if (Skills.size() > skills) Skills.resize(skills);
  std::sort(Skills.begin(), Skills.end());
  Skills.erase(std::unique(Skills.begin(), Skills.end()), Skills.end());
  Skills.erase(std::remove(Skills.begin(), Skills.end(), uint16_t{0}), Skills.end());
  // The condition list may be no longer than the stored count, and no longer than the database's
  // condition count.
  const auto states = static_cast<size_t>(std::clamp(StateCount, 0, ConditionCount()));
  if (States.size() > states) States.resize(states);
  // Equipment the item list no longer holds is dropped.
  for (uint16_t& item : Equipment) {
    // An ID above the item list's count is treated as an item the list no longer holds.
    if (item > ItemListCount()) item = 0;
  }
  LevelValue = std::clamp(LevelValue, 1, kMaxStatLevel);
  ExpValue = std::clamp(ExpValue, 0, kMaxExp);
  // These are the same bounds AddStatMod keeps: ±9999 for the HP modifier and ±999 for the other
  // five.
  for (size_t k = 0; k < Mods.size(); ++k) Mods[k] = std::clamp(Mods[k], k == 0 ? -9999 : -999, k == 0 ? 9999 : 999);
  // A database changed since the save may have lowered the maxima.
  Hp = std::clamp(Hp, 0, std::max(GetMaxHp(), 0));
  Sp = std::clamp(Sp, 0, std::max(GetMaxSp(), 0));
  // Brings the count fields back in line with lists that may have been cut above.
  SyncCounts();
}

// --- Record and class

const TZetPlayerItem& TZetgPlayerItem::Record() const { return *TZetPlayer::GetByID(ID); }

// Only a class ID of 1 or more selects a class; 0 and negative values mean the hero's own record.
// Curve, Learning and ExpParameters all make the same choice.
const TZetJobItem* TZetgPlayerItem::Job() const {
  return ClassOverride >= 1 ? TZetJob::GetByID(ClassOverride) : nullptr;
}

// Stat index 0 is max HP, 1 is max SP, and 2 to 5 are attack, defense, spirit and agility, as the
// GetMax and GetBase methods use them.
int32_t TZetgPlayerItem::Curve(int stat, int32_t level) const {
  if (const TZetJobItem* job = Job()) return job->Param(stat, level);
  return Record().Param(stat, level);
}

const TZetPlayerLearning& TZetgPlayerItem::Learning() const {
  if (const TZetJobItem* job = Job()) return job->Learning;
  return Record().Learning;
}

void TZetgPlayerItem::ExpParameters(int32_t& base, int32_t& increase, int32_t& correction) const {
  if (const TZetJobItem* job = Job()) {
    base = job->ExpBase;
    increase = job->ExpIncrease;
    correction = job->ExpCorrection;
    return;
  }
  const TZetPlayerItem& record = Record();
  base = record.ExpBase;
  increase = record.ExpIncrease;
  correction = record.ExpCorrection;
}

// --- Name, title, sprite, face

std::string TZetgPlayerItem::GetName() const { return NameValue == kDatabaseText ? Record().Name : NameValue; }

// Setting the database name stores the marker instead, so the hero follows the database name again
// if it changes later.
void TZetgPlayerItem::SetName(const std::string& text) { NameValue = text == Record().Name ? kDatabaseText : text; }

std::string TZetgPlayerItem::GetTitle() const { return TitleValue == kDatabaseText ? Record().Title : TitleValue; }

void TZetgPlayerItem::SetTitle(const std::string& text) {
  TitleValue = text == Record().Title ? kDatabaseText : text;
}

// An empty SpriteFile means no override; the index then comes from the database record too.
std::string TZetgPlayerItem::SpriteName() const { return SpriteFile.empty() ? Record().SpriteName : SpriteFile; }

int32_t TZetgPlayerItem::SpriteIndex() const { return SpriteFile.empty() ? Record().SpriteIndex : SpriteIndexValue; }

int32_t TZetgPlayerItem::SpriteTransparency() const {
  if (!SpriteFile.empty()) return SpriteTransparencyValue;
  // Gives the same 3-or-0 value that SetSprite stores for the override.
  return Record().SpriteTranslucent ? 3 : 0;
}

void TZetgPlayerItem::SetSprite(const std::string& file, int32_t index, bool transparent) {
  SpriteFile = file;
  SpriteIndexValue = index;
  SpriteTransparencyValue = transparent ? 3 : 0;
  const TZetPlayerItem& record = Record();
  // A sprite equal to the database one clears the override, as SetName does for the name.
  if (file == record.SpriteName && index == record.SpriteIndex && transparent == record.SpriteTranslucent) {
    SpriteFile.clear();
    SpriteIndexValue = 0;
    SpriteTransparencyValue = 0;
  }
}

std::string TZetgPlayerItem::FaceName() const { return FaceFile.empty() ? Record().FaceName : FaceFile; }

int32_t TZetgPlayerItem::FaceIndex() const { return FaceFile.empty() ? Record().FaceIndex : FaceIndexValue; }

void TZetgPlayerItem::SetFace(const std::string& file, int32_t index) {
  FaceFile = file;
  FaceIndexValue = index;
  const TZetPlayerItem& record = Record();
  // A face equal to the database one clears the override.
  if (file == record.FaceName && index == record.FaceIndex) {
    FaceFile.clear();
    FaceIndexValue = 0;
  }
}

// A stored pose set of 0 means the database record's set.
int32_t TZetgPlayerItem::BattleAnimationSet() const {
  return BattlePoseSet != 0 ? BattlePoseSet : Record().BattleAnimationSet;
}

// --- Levels

int32_t TZetgPlayerItem::ExpForLevel(int64_t level) const {
  // Levels 0 and 1 need no experience.
  if (level < 2) return 0;
  // B, F and C are the base, increase and correction of the class, or of the hero when no class is
  // set.
  int32_t b = 0, f = 0, c = 0;
  ExpParameters(b, f, c);
  // The running value (level - 1)(B + C) + F(1 + ... + k) for k = 1 .. level - 1
  // moves one way, so its largest value is its first or its last.
  const double n = static_cast<double>(level - 1);
  // With B = 10, F = 5, C = 2 and level 4: n = 3, first = 3 × 12 + 5 = 41, and last = 36 + 5 × 3 ×
  // 4 / 2 = 66. Neither passes the cap, so 66 is returned.
  const double first = n * (static_cast<double>(b) + c) + f;
  const double last = n * (static_cast<double>(b) + c) + static_cast<double>(f) * n * static_cast<double>(level) / 2;
  // A requirement above the cap is reported as kUnreachableExp rather than as a number that does
  // not fit in 32 bits.
  if (std::max(first, last) > kMaxExp) return kUnreachableExp;
  // The value is clamped into int32 range before the cast, because converting an out-of-range
  // double to an integer is undefined.
  return static_cast<int32_t>(std::clamp(std::nearbyint(last), -2147483648.0, 2147483647.0));
}

int32_t TZetgPlayerItem::MaxLevel() const {
  // Counts down from the database's final level, clamped to 1..99, and returns the first level
  // whose requirement is within the cap; it returns 1 if none is.
  for (int32_t level = std::clamp(Record().FinalLevel, 1, kMaxStatLevel); level >= 1; --level) {
    if (ExpForLevel(level) <= kMaxExp) return level;
  }
  return 1;
}

void TZetgPlayerItem::PoolLine(const std::string& line) const {
  // Without a message pool, the lines are dropped.
  if (ZetgWorld.Messages != nullptr) ZetgWorld.Messages->Add(line);
}

// Also used by LevelUpBy and by ChangeClass. During a class change, classChanging_ makes it run
// the message and skill step even with no level gained.
void TZetgPlayerItem::AddExp(int32_t amount, bool showMessages) {
  // 1.
  ExpValue = Clamp64(int64_t{ExpValue} + amount, 0, kMaxExp);
  const int32_t oldLevel = LevelValue;
  // 2.
  const int32_t maxLevel = MaxLevel();
  while (LevelValue < maxLevel && ExpForLevel(int64_t{LevelValue} + 1) <= ExpValue) ++LevelValue;
  // 3.
  if (LevelValue > oldLevel || classChanging_) {
    // The level line is added only when messages are asked for; skills below are learned either
    // way.
    if (showMessages) {
      const std::string levelWord = ZetVocabulary ? ZetVocabulary->Level : std::string();
      const std::string levelUp = ZetVocabulary ? ZetVocabulary->LevelUp : std::string();
      PoolLine(GetName() + " " + levelWord + " " + std::to_string(LevelValue) + "\x01" + levelUp);
    }
    // In a class change to a real class, ChangeClass first drops the hero to level 1. Here
    // oldLevel is then 1, so level-1 entries would not count as passed; this flag lets them be
    // learned as well.
    const bool withClass = classChanging_ && ClassOverride >= 1;
    const TZetPlayerLearning& learning = Learning();
    for (int i = 0; i < learning.Count(); ++i) {
      const auto* entry = learning.ItemAt(i);
      // A skill is learned when its level lies in (oldLevel, LevelValue]. For example, going from
      // 3 to 5 learns the entries at levels 4 and 5.
      const bool passed = oldLevel < entry->Level && entry->Level <= LevelValue;
      if (!passed && !(withClass && entry->Level == 1)) continue;
      LearnSkill(entry->SkillID);
      if (showMessages) {
        const std::string learned = ZetVocabulary ? ZetVocabulary->SkillLearned : std::string();
        PoolLine(TZetSkill::GetByID(entry->SkillID)->Name + learned);
      }
    }
    // An empty line follows the level and skill lines when messages are shown.
    if (showMessages) PoolLine("");
  }
  // 4.
  CapHpSp();
}

void TZetgPlayerItem::SubExp(int32_t amount) {
  // Drops levels until the experience meets the current level's requirement. Skills already
  // learned are kept, and HP and SP are then lowered to the new maxima.
  ExpValue = Clamp64(int64_t{ExpValue} - amount, 0, kMaxExp);
  while (LevelValue > 1 && ExpValue < ExpForLevel(LevelValue)) --LevelValue;
  CapHpSp();
}

void TZetgPlayerItem::LevelUpBy(int32_t n, bool showMessages) {
  // Asks for the exact difference to the target level's requirement. For example, at level 3 with
  // 50 experience and ExpForLevel(5) = 200, LevelUpBy(2) adds 150.
  AddExp(Clamp64(int64_t{ExpForLevel(int64_t{LevelValue} + n)} - ExpValue, INT32_MIN, INT32_MAX), showMessages);
}

void TZetgPlayerItem::LevelDownBy(int32_t n) {
  // Subtracts down to the target level's requirement. A target of 1 or below needs 0, so
  // LevelDownBy(LevelValue - 1) removes all experience.
  SubExp(Clamp64(int64_t{ExpValue} - ExpForLevel(int64_t{LevelValue} - n), INT32_MIN, INT32_MAX));
}

// Only lowers the values, and only to the current maxima; it raises nothing.
void TZetgPlayerItem::CapHpSp() {
  Hp = std::min(Hp, GetMaxHp());
  Sp = std::min(Sp, GetMaxSp());
}

// --- Parameters

const TZetItemItem* TZetgPlayerItem::ItemIn(int32_t slot) const {
  // Returns null for a slot outside 0..kEquipSlots-1, for an empty slot and for an unknown item
  // ID.
  if (slot < 0 || slot >= kEquipSlots) return nullptr;
  return FindItem(Equipment[static_cast<size_t>(slot)]);
}

// The pointer to member picks which item stat is summed over all slots. The sum is taken in 64
// bits and clamped to int32.
int32_t TZetgPlayerItem::EquipmentSum(int32_t TZetItemItem::*field) const {
  int64_t sum = 0;
  for (int slot = 0; slot < kEquipSlots; ++slot) {
    if (const TZetItemItem* item = ItemIn(slot)) sum += item->*field;
  }
  return Clamp64(sum, INT32_MIN, INT32_MAX);
}

// Max HP lies in 1..9999 and max SP in 0..999. Neither includes equipment; the base stats below
// add it.
int32_t TZetgPlayerItem::GetMaxHp() const { return Clamp64(int64_t{Curve(0, LevelValue)} + Mods[0], 1, 9999); }

int32_t TZetgPlayerItem::GetMaxSp() const { return Clamp64(int64_t{Curve(1, LevelValue)} + Mods[1], 0, 999); }

int32_t TZetgPlayerItem::GetBaseAtk() const {
  return Clamp64(int64_t{Curve(2, LevelValue)} + Mods[2] + EquipmentSum(&TZetItemItem::Attack), 1, 999);
}

int32_t TZetgPlayerItem::GetBaseDef() const {
  return Clamp64(int64_t{Curve(3, LevelValue)} + Mods[3] + EquipmentSum(&TZetItemItem::Defense), 1, 999);
}

int32_t TZetgPlayerItem::GetBaseSpi() const {
  return Clamp64(int64_t{Curve(4, LevelValue)} + Mods[4] + EquipmentSum(&TZetItemItem::Spirit), 1, 999);
}

int32_t TZetgPlayerItem::GetBaseAgi() const {
  return Clamp64(int64_t{Curve(5, LevelValue)} + Mods[5] + EquipmentSum(&TZetItemItem::Agility), 1, 999);
}


// Unlike GetBaseAgi, this adds the battle bonus, and counts a weapon only in the slot named by
// Hand. Slots 2 and up, and armour in any slot, always count. With two weapons and Hand = 1, the
// slot-0 weapon's agility is left out.
int32_t TZetgPlayerItem::GetHandAgi() const {
  int64_t value = int64_t{Curve(5, LevelValue)} + AgiBonus + Mods[5];
  for (int slot = 0; slot < kEquipSlots; ++slot) {
    const TZetItemItem* item = ItemIn(slot);
    if (item == nullptr) continue;
    if (slot >= 2 || item->IsArmor() || (slot == Hand && item->IsWeapon())) value += item->Agility;
  }
  return Clamp64(value, 1, 999);
}

// Counts equipment as GetHandAgi does, then applies conditions that affect attack.
int32_t TZetgPlayerItem::GetHandAtk() const {
  int64_t value = int64_t{Curve(2, LevelValue)} + AtkBonus + Mods[2];
  for (int slot = 0; slot < kEquipSlots; ++slot) {
    const TZetItemItem* item = ItemIn(slot);
    if (item == nullptr) continue;
    if (slot >= 2 || item->IsArmor() || (slot == Hand && item->IsWeapon())) value += item->Attack;
  }
  bool halves = false;
  bool doubles = false;
  // Condition IDs run from 1 to the length of the condition list.
  for (int32_t c = 1; c <= static_cast<int32_t>(States.size()); ++c) {
    if (!HasState(c)) continue;
    const TZetStatusItem* state = TZetStatus::GetByID(c);
    if (!state->AffectsAttack) continue;
    halves = halves || state->ParamEffect == 0;
    doubles = doubles || state->ParamEffect == 1;
  }
  // A halving condition and a doubling one together cancel out, leaving the value unchanged.
  if (halves && !doubles) value /= 2;
  if (doubles && !halves) value *= 2;
  return Clamp64(value, 1, 9999);
}

// The rank rises by 1 at most, however many non-weapon items carry the attribute, and stays within
// 0..4. For example, a base rank of 4 plus a flagged armour is still 4.
int32_t TZetgPlayerItem::GetAttributeRank(int32_t attributeId) const {
  const TZetJobItem* job = Job();
  int32_t rank = job ? job->AttribRank(attributeId) : Record().AttribRank(attributeId);
  for (int slot = 0; slot < kEquipSlots; ++slot) {
    const TZetItemItem* item = ItemIn(slot);
    if (item != nullptr && !item->IsWeapon() && item->AttribFlag(attributeId) != 0) {
      ++rank;
      break;
    }
  }
  return std::clamp(rank, 0, 4);
}

int32_t TZetgPlayerItem::StateRankCount() const {
  const TZetJobItem* job = Job();
  return job ? job->StatusRankCount() : Record().StatusRankCount();
}

int32_t TZetgPlayerItem::GetStateRank(int32_t conditionId) const {
  // Condition IDs outside the class's or hero's rank table get rank 2 without a lookup.
  if (conditionId < 1 || conditionId > StateRankCount()) return 2;
  const TZetJobItem* job = Job();
  return job ? job->StatusRank(conditionId) : Record().StatusRank(conditionId);
}

// Kinds 0 to 5 follow the stat order of Curve. Any other kind changes no modifier, but HP and SP
// are still capped.
void TZetgPlayerItem::AddStatMod(int32_t kind, int32_t amount) {
  if (kind >= 0 && kind <= 5) {
    const int32_t limit = kind == 0 ? 9999 : 999;
    int32_t& mod = Mods[static_cast<size_t>(kind)];
    mod = Clamp64(int64_t{mod} + amount, -limit, limit);
  }
  CapHpSp();
}

// --- Battle properties from equipment

const TZetItemItem* TZetgPlayerItem::HandWeapon() const {
  // Uses slot 1 only when Hand is 1. A shield there, or an empty hand, gives null.
  const TZetItemItem* item = ItemIn(Hand == 1 ? 1 : 0);
  return item != nullptr && item->IsWeapon() ? item : nullptr;
}

// Only the two hand slots are checked, and only for weapons.
bool TZetgPlayerItem::HasWeaponAttribute(int32_t attributeId) const {
  for (int slot = 0; slot < 2; ++slot) {
    const TZetItemItem* item = ItemIn(slot);
    if (item != nullptr && item->IsWeapon() && item->AttribFlag(attributeId) != 0) return true;
  }
  return false;
}

// The highest chance among hand weapons that carry the condition; 0 if none do.
int32_t TZetgPlayerItem::GetWeaponStateChance(int32_t conditionId) const {
  int32_t chance = 0;
  for (int slot = 0; slot < 2; ++slot) {
    const TZetItemItem* item = ItemIn(slot);
    if (item != nullptr && item->IsWeapon() && item->StatusFlag(conditionId) != 0)
      chance = std::max(chance, item->StatusChance);
  }
  return chance;
}

// Only armour in mode 0 protects against a condition. Armour in mode 1 gives its conditions
// instead, through GivesStates. The strongest protection wins.
int32_t TZetgPlayerItem::GetArmorStateProtection(int32_t conditionId) const {
  int32_t protection = 0;
  for (int slot = 0; slot < kEquipSlots; ++slot) {
    const TZetItemItem* item = ItemIn(slot);
    if (item != nullptr && item->IsArmor() && item->ArmorStatusMode == 0 && item->StatusFlag(conditionId) != 0)
      protection = std::max(protection, item->StatusChance);
  }
  return protection;
}

// For example, a database value of 25 gives 100 / 25 = 4.0 percent, plus the hand weapon's bonus.
double TZetgPlayerItem::GetCriticalChance() const {
  const TZetPlayerItem& record = Record();
  // "One in n" with n at 0 or below gives no critical hit at all.
  double chance = record.CriticalHits && record.CriticalChance > 0 ? 100.0 / record.CriticalChance : 0.0;
  if (const TZetItemItem* weapon = HandWeapon()) chance += weapon->CriticalBonus;
  return chance;
}

int32_t TZetgPlayerItem::GetHitRate() const {
  const TZetItemItem* weapon = HandWeapon();
  // No hand weapon, or a weapon whose hit rate is -1, gives 90.
  return weapon == nullptr || weapon->HitRate == -1 ? 90 : weapon->HitRate;
}

namespace {

// Checks all slots, hands included, and stops at the first item that passes the test.
template <typename Test>
bool AnyEquipped(const std::array<uint16_t, TZetgPlayerItem::kEquipSlots>& equipment, Test test) {
  for (uint16_t id : equipment) {
    const TZetItemItem* item = FindItem(id);
    if (item != nullptr && test(*item)) return true;
  }
  return false;
}

}  // namespace

// Any weapon in any slot counts here. Double attack and ignoring evasion below look only at the
// hand weapon.
bool TZetgPlayerItem::HasPreemptive() const {
  return AnyEquipped(Equipment, [](const TZetItemItem& i) { return i.IsWeapon() && i.Preemptive; });
}

bool TZetgPlayerItem::HasDoubleAttack() const {
  const TZetItemItem* weapon = HandWeapon();
  return weapon != nullptr && weapon->DoubleAttack;
}

bool TZetgPlayerItem::AttacksAll() const {
  return AnyEquipped(Equipment, [](const TZetItemItem& i) { return i.IsWeapon() && i.AttackAll; });
}

bool TZetgPlayerItem::IgnoresEvasion() const {
  const TZetItemItem* weapon = HandWeapon();
  return weapon != nullptr && weapon->IgnoreEvasion;
}

bool TZetgPlayerItem::PreventsCritical() const {
  return AnyEquipped(Equipment, [](const TZetItemItem& i) { return i.IsArmor() && i.PreventCritical; });
}

bool TZetgPlayerItem::RaisesEvasion() const {
  return AnyEquipped(Equipment, [](const TZetItemItem& i) { return i.IsArmor() && i.RaiseEvasion; });
}

bool TZetgPlayerItem::HalvesSpCost() const {
  return AnyEquipped(Equipment, [](const TZetItemItem& i) { return i.IsArmor() && i.HalfSpCost; });
}

bool TZetgPlayerItem::NoTerrainDamage() const {
  return AnyEquipped(Equipment, [](const TZetItemItem& i) { return i.IsArmor() && i.NoTerrainDamage; });
}

int32_t TZetgPlayerItem::WeaponSpCost() const {
  const TZetItemItem* weapon = HandWeapon();
  return weapon == nullptr ? 0 : weapon->SpCost;
}

// Any hero counts as an ally of any other hero, whatever its party.
bool TZetgPlayerItem::IsAlly(const TZetgUnitItem& other) const {
  return dynamic_cast<const TZetgPlayerItem*>(&other) != nullptr;
}

// ID 0 is never usable. Medicine skips the usability check. With no party info, nothing is usable.
bool TZetgPlayerItem::CanUseItem(int32_t itemId) const {
  if (itemId == 0) return false;
  const TZetItemItem* item = TZetItem::GetByID(itemId);
  if (item->Kind != TZetItemItem::kMedicine && !IsItemUsable(*item)) return false;
  return ZetgPartyInfo != nullptr && ZetgPartyInfo->CanUseItemNow(itemId);
}

// --- The attacking hand

bool TZetgPlayerItem::HandWeaponHasAttribute(int32_t attributeId) const {
  const TZetItemItem* weapon = HandWeapon();
  return weapon != nullptr && weapon->AttribFlag(attributeId) != 0;
}

int32_t TZetgPlayerItem::HandWeaponStateChance(int32_t conditionId) const {
  const TZetItemItem* weapon = HandWeapon();
  if (weapon == nullptr || weapon->StatusFlag(conditionId) == 0) return 0;
  return std::max(0, weapon->StatusChance);
}

// Steps: the base damage from attack and defense, the attacker's row, the rate from the hand
// weapon's attributes, and then the defender's row. For example, hand attack 200 against defense
// 80 gives 100 - 20 = 80. Condition 0 with Row 0 makes that 100, a physical rate of 150 makes it
// 150, and a target in Row 1 makes it 150 × 75 / 100 = 112.
int32_t TZetgPlayerItem::HandAttackDamage(TZetgUnitItem& target) {
  const int32_t condition = ZetgWorld.Battle ? ZetgWorld.Battle->Condition() : 0;
  // 1.
  int64_t damage = std::max(0, GetHandAtk() / 2 - target.GetDef() / 4);
  // 2. The attacker's row.
  if (((condition == 0 || condition == 1) && Row == 0) || (condition == 2 && Row == 1) || condition == 3)
    damage = damage * 125 / 100;
  // 3. The attributes of the hand's weapon.
  int32_t phys = 0;
  int32_t mag = 0;
  bool hasPhys = false;
  bool hasMag = false;
  // For each kind of attribute, the highest rate is kept. The first rate found is taken as it is,
  // so a kind whose rates are all negative keeps its highest negative rate.
  const int32_t attributes = ZetAttrib ? ZetAttrib->Count() : 0;
  for (int32_t a = 1; a <= attributes; ++a) {
    if (!HandWeaponHasAttribute(a)) continue;
    const TZetAttribItem* attribute = TZetAttrib::GetByID(a);
    const int32_t rate = attribute->Rate(target.EffectiveAttributeRank(a));
    if (attribute->Kind == 0) {
      phys = hasPhys ? std::max(phys, rate) : rate;
      hasPhys = true;
    } else if (attribute->Kind == 1) {
      mag = hasMag ? std::max(mag, rate) : rate;
      hasMag = true;
    }
  }
  // With both kinds and both rates at 0 or above, the rates multiply. When either is negative,
  // only the smaller rate applies.
  if (hasPhys && hasMag) {
    // Rates come from the database: the second product may not fit in 64 bits.
    damage = phys >= 0 && mag >= 0 ? MulSaturated(mag, damage * phys / 100) / 100 : damage * std::min(phys, mag) / 100;
  } else if (hasPhys) {
    damage = damage * phys / 100;
  } else if (hasMag) {
    damage = damage * mag / 100;
  }
  // 4. The defender's row, the same for heroes and monsters (a monster stands in the front row).
  if (((condition == 0 || condition == 1) && target.Row == 1) || (condition == 2 && target.Row == 0) ||
      condition == 3)
    damage = damage * 75 / 100;
  // The result is clamped, so it may be negative when an attribute rate is negative.
  return Clamp64(damage, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

// Slot 0's item comes first, then slot 1's when the hero carries two weapons, and then the
// database's unarmed animation.
int32_t TZetgPlayerItem::WeaponAnimation() const {
  if (const TZetItemItem* first = ItemIn(0)) return first->BattleAnimation;
  if (TwoWeapons) {
    if (const TZetItemItem* second = ItemIn(1)) return second->BattleAnimation;
  }
  return Record().UnarmedAnimation;
}

// Gives 0 unless the hero carries two weapons and both hands hold items.
int32_t TZetgPlayerItem::SecondWeaponAnimation() const {
  const TZetItemItem* second = ItemIn(1);
  return TwoWeapons && ItemIn(0) != nullptr && second != nullptr ? second->BattleAnimation : 0;
}

// --- The automatic action

namespace {

// Both counts are 0 while their lists are absent.
int32_t TroopCount() { return ZetgMonster ? ZetgMonster->Count() : 0; }
int32_t PartySize() { return ZetgPartyInfo ? ZetgPartyInfo->MemberCount() : 0; }

// Whether the unit is the first living member of the troop, in troop order.
bool IsFirstLivingMonster(const TZetgUnitItem& unit) {
  // Fallen monsters before the first living one are passed over. If none is alive, this gives
  // false.
  for (int i = 0; i < TroopCount(); ++i) {
    const TZetgMonsterItem* monster = ZetgMonster->ItemByIndex(i);
    if (monster->IsAlive()) return monster == &unit;
  }
  return false;
}

// A random fraction 0.00..0.99.
double RandomFraction() { return Random(100) / 100.0; }

}  // namespace

// A hero not in the party also gives 0, the same as the first slot.
int32_t TZetgPlayerItem::PartyPosition() const {
  for (int32_t slot = 0; slot < PartySize(); ++slot) {
    if (ZetgPartyInfo->Member(slot) == this) return slot;
  }
  return 0;
}

// Scores a skill on one target as a fraction, 0 meaning useless. Scopes 0 and 1 score the share of
// the target's HP removed, and a kill counts 1.5. SP cost lowers the score, and the first living
// monster gets a bonus. For example, effect 120 on HP 100 counts 1.5. With cost 10 and max SP 40
// this is 1.5 - 0.0625 = 1.4375, and on the first living monster it becomes 2.65625.
double TZetgPlayerItem::SkillScoreOn(int32_t skillId, TZetgUnitItem& target) {
  const TZetSkillItem* skill = TZetSkill::GetByID(skillId);
  // A percentage cost is taken from max SP in integer arithmetic before conversion to double.
  const double cost = skill->SpCostType != 0 ? static_cast<double>(int64_t{GetMaxSp()} * skill->SpCostPercent / 100)
                                             : static_cast<double>(skill->SpCost);
  const int32_t maxSp = GetMaxSp();
  if (skill->Scope <= 1) {
    if (!target.IsAlive() || !skill->AffectsHp) return 0.0;
    const double effect = SkillEffect(skillId, target);
    double v = std::min(effect, static_cast<double>(target.Hp)) / target.Hp;
    if (v == 1.0) v = 1.5;
    if (maxSp > 0) v = std::max(v - cost / maxSp * 0.25, 0.0);
    if (IsFirstLivingMonster(target)) v = v * 1.5 + 0.5;
    return v;
  }
  // Targets on the hero's side: a fallen one scores only for skills that carry the death flag.
  if (target.Hp == 0) return skill->StatusFlag(kDeath) != 0 ? 1.0 + skill->Power / 1000.0 : 0.0;
  if (!skill->AffectsHp) return 0.0;
  const int32_t maxHp = target.GetMaxHp();
  if (maxHp <= 0) return 0.0;
  const double effect = SkillEffect(skillId, target);
  // Scores the healed share of max HP, up to the HP missing. For example, max 200, HP 150 and
  // effect 80 give 50 / 200 = 0.25.
  double v = std::min(effect, static_cast<double>(int64_t{maxHp} - target.Hp)) / maxHp;
  if (maxSp > 0) v = std::max(v - cost / maxSp * 0.125, 0.0);
  return v;
}

// Scope 0 keeps the best single monster and scope 1 the sum over the troop. Scope 2 scores the
// hero itself, scope 3 the best party member and scope 4 the sum over the party.
double TZetgPlayerItem::SkillScore(int32_t skillId) {
  if (!CanUseSkill(skillId)) return 0.0;
  const TZetSkillItem* skill = TZetSkill::GetByID(skillId);
  if (skill->Kind >= 1 && skill->Kind <= 3) return 0.0;  // teleport, escape, switch
  double score = 0.0;
  switch (skill->Scope) {
    case 0:
    case 1:
      for (int i = 0; i < TroopCount(); ++i) {
        const double on = SkillScoreOn(skillId, *ZetgMonster->ItemByIndex(i));
        score = skill->Scope == 0 ? std::max(score, on) : score + on;
      }
      break;
    case 2: score = SkillScoreOn(skillId, *this); break;
    case 3:
    case 4:
      for (int32_t slot = 0; slot < PartySize(); ++slot) {
        TZetgPlayerItem* hero = ZetgPartyInfo->Member(slot);
        if (hero == nullptr) continue;
        const double on = SkillScoreOn(skillId, *hero);
        score = skill->Scope == 3 ? std::max(score, on) : score + on;
      }
      break;
    default: break;
  }
  // A random 0.00..0.99 is added only to a positive score, so skills that score 0 stay at 0.
  if (score > 0.0) score += RandomFraction();
  return score;
}

// Scores like SkillScoreOn on monsters, with no SP term and an extra factor of 1.5. The random
// part is added before the skill scores are compared.
double TZetgPlayerItem::AttackScoreOn(TZetgUnitItem& monster) {
  if (!monster.IsAlive()) return 0.0;
  const double damage = AttackDamage(monster);
  double v = std::min(damage, static_cast<double>(monster.Hp)) / monster.Hp;
  if (v == 1.0) v = 1.5;
  if (IsFirstLivingMonster(monster)) v = v * 1.5 + 0.5;
  if (v > 0.0) v = RandomFraction() + v * 1.5;
  return v;
}

// The best score over the whole troop; 0 when no monster can be hurt.
double TZetgPlayerItem::AttackScore() {
  double best = 0.0;
  for (int i = 0; i < TroopCount(); ++i) best = std::max(best, AttackScoreOn(*ZetgMonster->ItemByIndex(i)));
  return best;
}

// Picks this hero's action for the turn: nothing if it cannot act, a random attack if berserk or
// confused, otherwise the higher of the best skill score and the best attack score.
void TZetgPlayerItem::ChooseAction() {
  Action.Reset();
  // 1.
  if (!CanAct()) return;
  // 2.
  if (IsBerserk()) {
    // With a berserk hero, TargetKind 3 pairs with a troop index; with a confused one, TargetKind
    // 1 pairs with a party slot.
    Action.Kind = TZetgUnitActItem::kBasic;
    Action.TargetKind = 3;
    Action.TargetIndex = Random(TroopCount());
    return;
  }
  // 3.
  if (IsConfused()) {
    Action.Kind = TZetgUnitActItem::kBasic;
    Action.TargetKind = 1;
    Action.TargetIndex = Random(PartySize());
    return;
  }
  // 4.
  std::vector<double> scores;
  double best = 0.0;
  for (int32_t i = 0; i < SkillCount(); ++i) {
    scores.push_back(SkillScore(SkillAt(i)));
    best = std::max(best, scores.back());
  }
  const double attack = AttackScore();
  // A skill wins only with a strictly higher score; ties go to the attack.
  if (attack < best) {
    int32_t skillId = 0;
    for (int32_t i = 0; i < SkillCount(); ++i) {
      // The first skill in list order that reached the best score.
      if (scores[static_cast<size_t>(i)] == best) {
        skillId = SkillAt(i);
        break;
      }
    }
    // 5.
    Action.Kind = TZetgUnitActItem::kSkill;
    Action.SkillId = skillId;
    const TZetSkillItem* skill = TZetSkill::GetByID(skillId);
    // Scores the chosen skill again on each unit, without the random part, and returns the index
    // of the highest. It gives 0 when every score is 0 or every unit is null.
    auto bestOf = [&](int count, auto unitAt) {
      double top = 0.0;
      int32_t index = 0;
      for (int i = 0; i < count; ++i) {
        TZetgUnitItem* unit = unitAt(i);
        if (unit == nullptr) continue;
        const double on = SkillScoreOn(skillId, *unit);
        if (on > top) {
          top = on;
          index = i;
        }
      }
      return index;
    };
    switch (skill->Scope) {
      case 0:
        Action.TargetKind = 3;
        Action.TargetIndex = bestOf(TroopCount(), [](int i) -> TZetgUnitItem* { return ZetgMonster->ItemByIndex(i); });
        break;
      // Scope 1 and scope 4 cover every target, so these need no index.
      case 1: Action.TargetKind = 4; break;
      case 2:
        Action.TargetKind = 1;
        Action.TargetIndex = PartyPosition();
        break;
      case 3:
        Action.TargetKind = 1;
        Action.TargetIndex = bestOf(PartySize(), [](int i) -> TZetgUnitItem* { return ZetgPartyInfo->Member(i); });
        break;
      case 4: Action.TargetKind = 2; break;
      default: break;
    }
    return;
  }
  // 6.
  Action.Kind = TZetgUnitActItem::kBasic;
  Action.BasicKind = 0;
  // A weapon that hits all monsters needs no target index.
  if (AttacksAll()) {
    Action.TargetKind = 4;
    return;
  }
  Action.TargetKind = 3;
  // If every monster scores 0, TargetIndex keeps the value Action.Reset left.
  double top = 0.0;
  for (int i = 0; i < TroopCount(); ++i) {
    const double on = AttackScoreOn(*ZetgMonster->ItemByIndex(i));
    if (on > top) {
      top = on;
      Action.TargetIndex = i;
    }
  }
}

void TZetgPlayerItem::RefreshPose() {
  // Without the battle action view there is nothing to refresh.
  if (ZetgWorld.BattleActions != nullptr) ZetgWorld.BattleActions->RefreshHeroPose(*this);
}

void TZetgPlayerItem::FullRecover() {
  TZetgUnitItem::FullRecover();
  // The pose is only refreshed while a battle scene is showing.
  if (InBattleScene()) RefreshPose();
}

// --- Skills

int32_t TZetgPlayerItem::SkillAt(int32_t index) const {
  // Gives 0 for an index outside the list.
  return index >= 0 && index < SkillCount() ? Skills[static_cast<size_t>(index)] : 0;
}

// The binary search needs a sorted list. LearnSkill inserts in order, and LoadFromStream sorts
// after reading.
bool TZetgPlayerItem::HasSkill(int32_t skillId) const {
  return std::binary_search(Skills.begin(), Skills.end(), skillId,
                            [](int32_t a, int32_t b) { return a < b; });
}

void TZetgPlayerItem::LearnSkill(int32_t skillId) {
  // IDs must be 1..0xFFFF to fit the 16-bit list. Inserting at upper_bound keeps the list sorted,
  // and the HasSkill check keeps it free of duplicates.
  if (skillId <= 0 || skillId > 0xFFFF || HasSkill(skillId)) return;
  Skills.insert(std::upper_bound(Skills.begin(), Skills.end(), static_cast<uint16_t>(skillId)),
                static_cast<uint16_t>(skillId));
  SkillCountField = SkillCount();
}

void TZetgPlayerItem::ForgetSkill(int32_t skillId) {
  // A linear search; it removes the only copy, since the list holds no duplicates.
  const auto it = std::find(Skills.begin(), Skills.end(), skillId);
  if (it == Skills.end()) return;
  Skills.erase(it);
  SkillCountField = SkillCount();
}

// --- Equipment

int32_t TZetgPlayerItem::EquipmentAt(int32_t slot) const {
  // Gives 0 for a slot outside the array.
  return slot >= 0 && slot < kEquipSlots ? Equipment[static_cast<size_t>(slot)] : 0;
}

bool TZetgPlayerItem::IsEquipped(int32_t itemId) const {
  return itemId != 0 && std::find(Equipment.begin(), Equipment.end(), itemId) != Equipment.end();
}

// If the system's usability-by-class setting is non-zero, usability is checked by ClassId() + 1,
// widened so that adding 1 cannot overflow. Otherwise it is checked by hero ID.
bool TZetgPlayerItem::IsItemUsable(const TZetItemItem& item) const {
  if (ZetSystem != nullptr && ZetSystem->UsabilityByClass != 0)
    return item.UsableByClass(static_cast<int32_t>(std::clamp<int64_t>(int64_t{ClassId()} + 1, INT32_MIN, INT32_MAX)));
  return item.UsableByHero(ID);
}

bool TZetgPlayerItem::KindFits(int32_t slot, const TZetItemItem& item) const {
  switch (slot) {
    case 0: return item.Kind == TZetItemItem::kWeapon;
    // Slot 1 takes a weapon when the hero carries two weapons, and a shield otherwise.
    case 1: return TwoWeapons ? item.Kind == TZetItemItem::kWeapon : item.Kind == TZetItemItem::kShield;
    case 2: return item.Kind == TZetItemItem::kArmor;
    case 3: return item.Kind == TZetItemItem::kHelmet;
    case 4: return item.Kind == TZetItemItem::kAccessory;
    default: return false;
  }
}

// Emptying a slot is allowed. An unknown ID, an item the hero cannot use, or a kind that does not
// fit the slot is refused.
bool TZetgPlayerItem::CanEquip(int32_t slot, int32_t itemId) const {
  AssertCheck(slot >= 0 && slot < kEquipSlots, "ZGD_Player", 1880, kWorldAssertionMessage);
  if (itemId == 0) return true;
  const TZetItemItem* item = FindItem(itemId);
  if (item == nullptr) return false;
  return IsItemUsable(*item) && KindFits(slot, *item);
}

void TZetgPlayerItem::AddItemStates(const TZetItemItem& item) {
  // Outside battle, only conditions that last after battle are added.
  for (int32_t c = 1; c <= ConditionCount(); ++c) {
    if (item.StatusFlag(c) == 0) continue;
    if (TZetStatus::GetByID(c)->LastsAfterBattle == 1 || InBattleScene()) AddState(c);
  }
}

// Puts an item into a slot, swapping items with the party inventory and with the item's
// conditions, then makes sure a two-handed weapon has both hands. Slots out of range are ignored,
// and so is equipping the item already there.
void TZetgPlayerItem::Equip(int32_t slot, int32_t itemId) {
  if (slot < 0 || slot >= kEquipSlots) return;
  const auto s = static_cast<size_t>(slot);
  // 1.
  if (CanEquip(slot, itemId) && itemId != Equipment[s]) {
    // 2. A cursed two-handed weapon keeps the other hand empty. Emptying a
    // hand is never refused, so the hand check below always succeeds.
    if (itemId != 0 && (slot == 0 || slot == 1)) {
      const TZetItemItem* other = ItemIn(1 - slot);
      // For example, a cursed two-handed sword in slot 0 blocks a shield for slot 1, and no
      // inventory or condition change happens.
      if (other != nullptr && other->IsTwoHanded() && other->Cursed) return;
    }
    // 3.
    const int32_t oldId = Equipment[s];
    // The old item goes back to the party inventory and the new one is taken from it. Without
    // party info, the slot still changes.
    if (ZetgPartyInfo != nullptr) {
      if (oldId != 0) ZetgPartyInfo->AddItem(oldId, 1);
      if (itemId != 0) ZetgPartyInfo->RemoveItem(itemId, 1);
    }
    Equipment[s] = static_cast<uint16_t>(itemId);
    // 4.
    if (const TZetItemItem* old = FindItem(oldId); old && GivesStates(*old)) {
      for (int32_t c = 1; c <= ConditionCount(); ++c) {
        if (old->StatusFlag(c) != 0) RemoveState(c);
      }
    }
    if (const TZetItemItem* fresh = FindItem(itemId); fresh && GivesStates(*fresh)) AddItemStates(*fresh);
  }
  // 5. The hand check.
  if (slot <= 1) {
    // Runs even when the change above was refused. If both hands hold items and either is
    // two-handed, the other hand is emptied. For example, a two-handed sword put into slot 0 while
    // a shield is in slot 1 sends the shield back through Unequip.
    const TZetItemItem* first = ItemIn(0);
    const TZetItemItem* second = ItemIn(1);
    if (first != nullptr && second != nullptr && (first->IsTwoHanded() || second->IsTwoHanded()))
      Unequip(slot == 0 ? 1 : 0);
  }
}

// Writes the slot directly, with no inventory, condition or usability checks, and clamps the ID to
// 16 bits. A two-handed conflict is settled by zeroing the other hand, and that item does not go
// back to the inventory.
void TZetgPlayerItem::SetEquipmentRaw(int32_t slot, int32_t itemId) {
  AssertCheck(slot >= 0 && slot < kEquipSlots, "ZGD_Player", 1927, kWorldAssertionMessage);
  Equipment[static_cast<size_t>(slot)] = static_cast<uint16_t>(std::clamp(itemId, 0, 0xFFFF));
  const TZetItemItem* first = ItemIn(0);
  const TZetItemItem* second = ItemIn(1);
  if (first != nullptr && second != nullptr && (first->IsTwoHanded() || second->IsTwoHanded())) {
    if (slot == 0) Equipment[1] = 0;
    if (slot == 1) Equipment[0] = 0;
  }
}

int32_t TZetgPlayerItem::EquipCandidateCount(int32_t slot) const {
  // Starts at 1 for the empty choice. Each fitting inventory entry adds 1, whatever its quantity.
  int32_t count = 1;
  for (int32_t n = 0; ZetgPartyInfo != nullptr && n < ZetgPartyInfo->InventoryCount(); ++n) {
    const TZetItemItem* item = FindItem(ZetgPartyInfo->ItemIdAt(n));
    if (item != nullptr && IsItemUsable(*item) && KindFits(slot, *item)) ++count;
  }
  return count;
}

// Gives the ID of the n-th fitting inventory entry, counting from 0, or 0 when fewer fit.
int32_t TZetgPlayerItem::EquipCandidateAt(int32_t slot, int32_t n) const {
  for (int32_t i = 0; ZetgPartyInfo != nullptr && i < ZetgPartyInfo->InventoryCount(); ++i) {
    const TZetItemItem* item = FindItem(ZetgPartyInfo->ItemIdAt(i));
    if (item == nullptr || !IsItemUsable(*item) || !KindFits(slot, *item)) continue;
    if (n-- == 0) return item->ID;
  }
  return 0;
}

void TZetgPlayerItem::ApplyEquipmentStates() {
  // Starts at slot 1, so slot 0 is not read. Unlike AddItemStates, it adds every flagged
  // condition, whether or not that condition lasts after battle.
  for (int slot = 1; slot < kEquipSlots; ++slot) {
    const TZetItemItem* item = ItemIn(slot);
    if (item == nullptr || !GivesStates(*item)) continue;
    for (int32_t c = 1; c <= ConditionCount(); ++c) {
      if (item->StatusFlag(c) != 0) AddState(c);
    }
  }
  RefreshPose();
}

// Tells whether a condition-giving item in slots 1 and up holds this condition. Outside battle,
// only a condition that lasts after battle counts.
bool TZetgPlayerItem::EquipmentKeepsState(int32_t id) const {
  for (int slot = 1; slot < kEquipSlots; ++slot) {
    const TZetItemItem* item = ItemIn(slot);
    if (item == nullptr || !GivesStates(*item) || item->StatusFlag(id) == 0) continue;
    if (InBattleScene() || TZetStatus::GetByID(id)->LastsAfterBattle == 1) return true;
  }
  return false;
}

// --- Battle items

void TZetgPlayerItem::BuildBattleItemList() {
  // Rebuilt from the inventory and then from equipped items usable as skills. Each equipped one
  // counts as 1, added to any inventory count of the same ID.
  BattleItemIds.clear();
  BattleItemCounts.clear();
  for (int32_t i = 0; ZetgPartyInfo != nullptr && i < ZetgPartyInfo->InventoryCount(); ++i)
    AddBattleItem(ZetgPartyInfo->ItemIdAt(i), ZetgPartyInfo->ItemCountAt(i));
  for (int slot = 0; slot < kEquipSlots; ++slot) {
    const TZetItemItem* item = ItemIn(slot);
    if (item != nullptr && item->UsableAsSkill) AddBattleItem(item->ID, 1);
  }
}

// The two vectors are kept parallel and sorted by ID, and a count never passes 99. For example,
// adding 60 and then 50 of one item leaves 99.
void TZetgPlayerItem::AddBattleItem(int32_t itemId, int32_t quantity) {
  if (itemId <= 0 || itemId > 0xFFFF || quantity <= 0) return;
  const auto it = std::lower_bound(BattleItemIds.begin(), BattleItemIds.end(), itemId,
                                   [](uint16_t id, int32_t value) { return id < value; });
  const auto index = it - BattleItemIds.begin();
  if (it != BattleItemIds.end() && *it == itemId) {
    uint8_t& count = BattleItemCounts[static_cast<size_t>(index)];
    count = static_cast<uint8_t>(std::min<int64_t>(99, int64_t{count} + quantity));
    return;
  }
  BattleItemIds.insert(it, static_cast<uint16_t>(itemId));
  BattleItemCounts.insert(BattleItemCounts.begin() + index, static_cast<uint8_t>(std::min(99, quantity)));
}

int32_t TZetgPlayerItem::BattleItemIdAt(int32_t index) const {
  return index >= 0 && index < BattleItemCount() ? BattleItemIds[static_cast<size_t>(index)] : 0;
}

int32_t TZetgPlayerItem::BattleItemCountAt(int32_t index) const {
  return index >= 0 && index < BattleItemCount() ? BattleItemCounts[static_cast<size_t>(index)] : 0;
}

// --- Class change

void TZetgPlayerItem::TakeClassSettings(int32_t classId) {
  // Class 0 restores the hero's own settings from its record; any other ID takes the class's
  // settings, and the class must exist.
  if (classId == 0) {
    const TZetPlayerItem& record = Record();
    TwoWeapons = record.TwoWeapons;
    FixedEquipment = record.EquipmentLocked;
    AutoBattle = record.AutoBattle;
    MightyGuard = record.MightyGuard;
    BattlePoseSet = record.BattleAnimationSet;
    for (int i = 0; i < kCommandSlots; ++i) Commands[static_cast<size_t>(i)] = record.BattleCommand(i);
  } else {
    const TZetJobItem* job = TZetJob::GetByID(classId);
    TwoWeapons = job->TwoWeapons;
    FixedEquipment = job->EquipmentLocked;
    AutoBattle = job->AutoBattle;
    MightyGuard = job->MightyGuard;
    BattlePoseSet = job->BattleAnimationSet;
    for (int i = 0; i < kCommandSlots; ++i) Commands[static_cast<size_t>(i)] = job->BattleCommand(i);
  }
  // From now on, BattleCommand reads the copied commands rather than the record's.
  CustomCommands = 1;
}

// Changes the class and rebuilds the level, skills, modifiers, HP and SP. skillMode 0 keeps the
// old skills, 2 merges them with the new ones, and other modes keep only the new. statMode 0 keeps
// the old stats, 1 keeps half of them and 2 keeps the level-1 stats; other modes keep no
// modifiers.
void TZetgPlayerItem::ChangeClass(int32_t classId, bool stayAtLevel1, int32_t skillMode, int32_t statMode,
                                  bool showMessages) {
  // A class the class list does not hold raises before anything changes.
  if (classId >= 1) TZetJob::GetByID(classId);
  // 1.
  const int32_t oldLevel = LevelValue;
  const std::vector<uint16_t> oldSkills = Skills;
  // Choosing the current class again reapplies settings, levels and modifiers, but keeps equipment
  // and skills and shows no messages.
  const bool real = classId != ClassOverride;
  classChanging_ = real;
  // 2.
  if (real) {
    // Unequip returns the items to the inventory, so the old stats below do not include equipment.
    for (int slot = 0; slot < kEquipSlots; ++slot) Unequip(slot);
    Skills.clear();
  }
  // 3. The hero's own numbers: battle bonuses and conditions are passing
  // effects and do not become modifiers.
  const int32_t oldHp = Hp;
  const int32_t oldSp = Sp;
  // Read before ClassOverride changes, so they use the old class's curves.
  const std::array<int32_t, 6> oldValues = {GetMaxHp(),  GetMaxSp(),  GetBaseAtk(),
                                            GetBaseDef(), GetBaseSpi(), GetBaseAgi()};
  // 4.
  ClassOverride = classId;
  // A negative ID sets the override but takes no settings; Job() then falls back to the hero's own
  // record.
  if (classId >= 0) TakeClassSettings(classId);
  // 5.
  LevelDownBy(LevelValue - 1);
  // 6.
  const bool messages = showMessages && skillMode > 0 && real;
  if (!stayAtLevel1) {
    // In a real change, classChanging_ makes AddExp learn the new class's skills, the level-1 ones
    // included.
    LevelUpBy(oldLevel - 1, messages);
  } else if (skillMode > 0 && real) {
    // 7. The class's level-1 skills (the hero's own list without a class).
    const TZetPlayerLearning& learning = Learning();
    for (int i = 0; i < learning.Count(); ++i) {
      const auto* entry = learning.ItemAt(i);
      if (entry->Level != 1) continue;
      LearnSkill(entry->SkillID);
      if (showMessages) {
        const std::string learned = ZetVocabulary ? ZetVocabulary->SkillLearned : std::string();
        PoolLine(TZetSkill::GetByID(entry->SkillID)->Name + learned);
      }
    }
  }
  // 8.
  if (skillMode == 0) {
    Skills = oldSkills;
  } else if (skillMode == 2) {
    for (uint16_t skill : oldSkills) LearnSkill(skill);
  }
  SkillCountField = SkillCount();
  // 9.
  Mods.fill(0);
  const std::array<int32_t, 6> newValues = {GetMaxHp(),  GetMaxSp(),  GetBaseAtk(),
                                            GetBaseDef(), GetBaseSpi(), GetBaseAgi()};
  for (size_t k = 0; k < Mods.size(); ++k) {
    const int32_t limit = k == 0 ? 9999 : 999;
    int64_t mod = 0;
    if (statMode == 0)
      mod = int64_t{oldValues[k]} - newValues[k];
    else if (statMode == 1)
      mod = int64_t{oldValues[k] / 2} - newValues[k];
    else if (statMode == 2)
      mod = int64_t{Curve(static_cast<int>(k), 1)} - Curve(static_cast<int>(k), LevelValue);
    Mods[k] = Clamp64(mod, -limit, limit);
  }
  // 10. A fallen hero stays fallen.
  Hp = oldHp <= 0 ? 0 : std::clamp(oldHp, 1, GetMaxHp());
  Sp = std::clamp(oldSp, 0, GetMaxSp());
  // The flag is cleared last, because the AddExp run inside LevelUpBy relies on it.
  classChanging_ = false;
}

// --- Battle commands

int32_t TZetgPlayerItem::BattleCommand(int32_t index) const {
  // Only indexes 0..5 are read. Until CustomCommands is set, the database record's commands are
  // used.
  if (index < 0 || index > 5) return -1;
  return CustomCommands != 0 ? Commands[static_cast<size_t>(index)] : Record().BattleCommand(index);
}

void TZetgPlayerItem::SetBattleCommand(int32_t index, int32_t command) {
  // The last slot cannot be written, so writing at i + 1 past the last index does nothing.
  if (index < 0 || index >= kCommandSlots - 1) return;
  Commands[static_cast<size_t>(index)] = command;
}

void TZetgPlayerItem::ChangeBattleCommand(int32_t command, bool add) {
  // 1.
  if (ZetBattle == nullptr || command > ZetBattle->Commands.Count()) return;
  // 2.
  if (CustomCommands == 0) {
    const TZetPlayerItem& record = Record();
    for (int i = 0; i < kCommandSlots; ++i) Commands[static_cast<size_t>(i)] = record.BattleCommand(i);
    CustomCommands = 1;
  }
  if (add) {
    // 3.
    for (int32_t i = 0; i <= 5; ++i) {
      if (BattleCommand(i) == command) return;
      if (BattleCommand(i) < 1) {
        SetBattleCommand(i, command);
        SetBattleCommand(i + 1, 0);
        return;
      }
    }
    return;
  }
  if (command != 0) {
    // 4.
    for (int32_t i = 0; i <= 5; ++i) {
      if (BattleCommand(i) != command) continue;
      for (int32_t j = i; j <= 5; ++j) SetBattleCommand(j, BattleCommand(j + 1));
      return;
    }
    return;
  }
  // 5.
  for (int32_t i = 0; i <= 5; ++i) SetBattleCommand(i, -1);
  SetBattleCommand(0, 0);
}

// --- Step effects

void TZetgPlayerItem::ApplyStepStateEffects() {
  // A condition acts on every step count that is a multiple of its interval. With an interval of
  // 4, it acts on steps 12 and 16 but not 13. An HP effect of 1 heals and 0 hurts, and SP works
  // the same way.
  const int32_t steps = ZetgPartyInfo ? ZetgPartyInfo->Steps : 0;
  bool hurt = false;
  // Both the condition list and the database limit which IDs are checked.
  const int32_t conditions = std::min(ConditionCount(), static_cast<int32_t>(States.size()));
  for (int32_t c = 1; c <= conditions; ++c) {
    if (!HasState(c)) continue;
    const TZetStatusItem* state = TZetStatus::GetByID(c);
    if (state->MapHpSteps > 0 && steps % state->MapHpSteps == 0) {
      if (state->HpEffect == 1) {
        Heal(state->MapHpPoints);
      } else if (state->HpEffect == 0) {
        Damage(state->MapHpPoints, false);
        hurt = true;
      }
    }
    if (state->MapSpSteps > 0 && steps % state->MapSpSteps == 0) {
      if (state->SpEffect == 1) {
        GainSp(state->MapSpPoints);
      } else if (state->SpEffect == 0) {
        LoseSp(state->MapSpPoints);
        hurt = true;
      }
    }
  }
  // Flashes started on the same step are one flash on the screen: one is enough.
  if (hurt && ZetgWorld.ScreenFlash != nullptr) ZetgWorld.ScreenFlash->StartFlash(31, 10, 10, 20, 6, 0);
}

}  // namespace kestrel
