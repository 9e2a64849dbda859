/*
 * Keeps the party's members, its sorted inventory, gold, two countdown timers and its battle, turn
 * and step counters as one save record, plus a face sheet for each member slot. DefineField maps
 * chunk ids to fields, and LoadFromStream reads them and then repairs the result in
 * NormalizeLoaded before reloading faces and the map party's sprite. The inventory is three
 * parallel vectors kept in ascending item id order; IndexOf's binary search and AddItem's
 * insertion both depend on that order. Any change to the members or the item vectors must be
 * followed by SyncCounts so the stored counts match.
 */
#include "world/ZGD_PartyInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "data/AssertionFailure.h"
#include "data/ErrorMessage.h"
#include "data/HelperUtils.h"
#include "data/RuntimeData.h"
#include "data/ZD_Item.h"
#include "data/ZD_Skill.h"
#include "data/ZD_Status.h"
#include "data/ZD_System.h"
#include "graphics/GlimmerDraw.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_System.h"
#include "world/ZGD_Teleport.h"
#include "world/ZGD_World.h"

namespace kestrel {

TZetgPartyInfo* ZetgPartyInfo = nullptr;

namespace {

// Default given to the member and inventory count chunks in place of zero.
constexpr int32_t kAlwaysWritten = std::numeric_limits<int32_t>::max();

// Narrows a 64-bit figure to the int32 range, so 3000000000 becomes 2147483647 instead of
// wrapping.
int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Each face sheet is sized before Clear runs, because Clear can add members, and adding a member
// loads its face into its sheet.
TZetgPartyInfo::TZetgPartyInfo() {
  for (TGlimmerSheet& face : faces_) {
    face.SetSize(kFaceSize, kFaceSize);
    face.Transparent = true;
  }
  Clear();
}

void TZetgPartyInfo::DefineField(int id, TCatalogVarData& data, bool reading) {
  // When writing, the count fields are refreshed first so the saved counts match the vectors
  // written next to them.
  if (!reading) SyncCounts();
  switch (id) {
    case 1: data.DefineInteger(&MemberCountField, kAlwaysWritten); break;
    case 2: data.DefineVector(&Members); break;
    case 11: data.DefineInteger(&InventoryCountField, kAlwaysWritten); break;
    case 12: data.DefineVector(&ItemIds); break;
    case 13: data.DefineVector(&ItemCounts); break;
    case 14: data.DefineVector(&ItemUses); break;
    case 21: data.DefineInteger(&Gold, 0); break;
    // Chunks 23..26 and 27..30 hold the same four fields for timer 0 and timer 1.
    case 23: data.DefineInteger(&Timers[0].Frames, 0); break;
    case 24: data.DefineBoolean(&Timers[0].Running, false); break;
    case 25: data.DefineBoolean(&Timers[0].Visible, false); break;
    case 26: data.DefineBoolean(&Timers[0].InBattle, false); break;
    case 27: data.DefineInteger(&Timers[1].Frames, 0); break;
    case 28: data.DefineBoolean(&Timers[1].Running, false); break;
    case 29: data.DefineBoolean(&Timers[1].Visible, false); break;
    case 30: data.DefineBoolean(&Timers[1].InBattle, false); break;
    case 32: data.DefineInteger(&Battles, 0); break;
    case 33: data.DefineInteger(&Defeats, 0); break;
    case 34: data.DefineInteger(&Escapes, 0); break;
    case 35: data.DefineInteger(&Victories, 0); break;
    case 41: data.DefineInteger(&TurnCount, 0); break;
    case 42: data.DefineInteger(&Steps, 0); break;
    default: break;
  }
}

// Copies the live vector sizes into the two count fields that the record stores.
void TZetgPartyInfo::SyncCounts() {
  MemberCountField = MemberCount();
  InventoryCountField = InventoryCount();
}

void TZetgPartyInfo::Clear() {
  Members.clear();
  ItemIds.clear();
  ItemCounts.clear();
  ItemUses.clear();
  Gold = 0;
  Timers = {};
  Battles = Defeats = Escapes = Victories = 0;
  TurnCount = 0;
  Steps = 0;
  SyncCounts();
  // While a save is read the stored members replace the new-game party.
  if (reading_ || ZetSystem == nullptr) return;
  // Only ids from 1 to the number of heroes are taken; AddMember also skips duplicates and stops
  // at kMaxMembers.
  const int32_t heroes = ZetgPlayer ? ZetgPlayer->Count() : 0;
  for (int32_t position = 0; position < ZetSystem->PartySize; ++position) {
    const int32_t id = ZetSystem->PartyMember(position);
    if (id >= 1 && id <= heroes) AddMember(id);
  }
}

void TZetgPartyInfo::LoadFromStream(TStream& stream) {
  {
    // The scoped value holds reading_ true only for the base read, so a Clear reached during it
    // leaves the party empty for the stored members.
    const TScopedValue<bool> reading(reading_, true);
    TCatalogBaseItem::LoadFromStream(stream);
  }
  NormalizeLoaded();
  // LoadFace returns at once for slots past the member count.
  for (int32_t slot = 0; slot < kMaxMembers; ++slot) LoadFace(slot);
  if (ZetgWorld.Party != nullptr) ZetgWorld.Party->RefreshGraphic();
}

void TZetgPartyInfo::NormalizeLoaded() {
  // The stored member count can only shorten the list; if it names more members than were read,
  // the SyncCounts at the end lowers it instead.
  const auto members = static_cast<size_t>(std::clamp(MemberCountField, 0, kMaxMembers));
  if (Members.size() > members) Members.resize(members);
  // Entries are limited to the shortest of the stored count and the three vectors, e.g. count 5
  // with 5 ids, 4 counts and 5 uses gives 4 entries.
  const size_t entries = std::min({static_cast<size_t>(std::max(InventoryCountField, 0)), ItemIds.size(),
                                   ItemCounts.size(), ItemUses.size()});
  // One entry per item ID in ascending order; quantities 1..99.
  std::map<uint16_t, std::pair<int32_t, uint8_t>> inventory;
  for (size_t i = 0; i < entries; ++i) {
    // An entry with id 0 or quantity 0 is dropped.
    if (ItemIds[i] == 0 || ItemCounts[i] == 0) continue;
    auto& entry = inventory[ItemIds[i]];
    // Duplicate ids are merged: their quantities add up to at most kMaxQuantity, and the uses
    // spent come from the last duplicate read.
    entry.first = std::min(entry.first + ItemCounts[i], kMaxQuantity);
    entry.second = ItemUses[i];
  }
  ItemIds.clear();
  ItemCounts.clear();
  ItemUses.clear();
  for (const auto& [id, entry] : inventory) {
    ItemIds.push_back(id);
    ItemCounts.push_back(static_cast<uint8_t>(entry.first));
    ItemUses.push_back(entry.second);
  }
  Gold = std::clamp(Gold, 0, kMaxGold);
  for (TZetgPartyTimer& timer : Timers) timer.Frames = std::clamp(timer.Frames, 0, kMaxTimerFrames);
  SyncCounts();
}

// --- Members

int32_t TZetgPartyInfo::MemberId(int32_t slot) const {
  // Returns 0 for any slot outside the party.
  if (slot < 0 || slot >= MemberCount()) return 0;
  return Members[static_cast<size_t>(slot)];
}

TZetgPlayerItem* TZetgPartyInfo::Member(int32_t slot) const {
  if (slot < 0 || slot >= MemberCount()) return nullptr;
  return &LiveHero(Members[static_cast<size_t>(slot)]);
}

bool TZetgPartyInfo::IsMember(int32_t heroId) const {
  return std::find(Members.begin(), Members.end(), heroId) != Members.end();
}

void TZetgPartyInfo::AddMember(int32_t heroId) {
  // A full party or a hero already in it leaves the party unchanged.
  if (MemberCount() >= kMaxMembers || IsMember(heroId)) return;
  // A hero that does not exist raises before the party changes: no member
  // without a hero behind it (nor one the 16-bit member list cannot hold).
  if (heroId > 0xFFFF) RaiseStr(strings::kMissingHero);
  LiveHero(heroId);
  Members.push_back(static_cast<uint16_t>(heroId));
  SyncCounts();
  // The new member always lands in the last slot, so only that face is loaded.
  LoadFace(MemberCount() - 1);
}

void TZetgPartyInfo::RemoveMember(int32_t heroId) {
  const auto it = std::find(Members.begin(), Members.end(), heroId);
  if (it == Members.end()) return;
  const auto slot = static_cast<int32_t>(it - Members.begin());
  Members.erase(it);
  SyncCounts();
  // Later members move down one slot, so every face from the removed slot on is reloaded.
  for (int32_t s = slot; s < MemberCount(); ++s) LoadFace(s);
}

void TZetgPartyInfo::LoadFace(int32_t slot) {
  // Does nothing for a slot outside the party or beyond the face sheets.
  if (slot < 0 || slot >= MemberCount() || slot >= kMaxMembers) return;
  TGlimmerSheet& sheet = faces_[static_cast<size_t>(slot)];
  const TZetgPlayerItem* hero = Member(slot);
  const std::string name = hero->FaceName();
  if (name.empty()) {
    // A hero without a face shows none.
    sheet.FillRect(sheet.BoundsRect(), 0);
    return;
  }
  // Faces sit in a grid four wide: index 6 gives column 2, row 1, so origin (2 × kFaceSize,
  // kFaceSize); a negative index counts as 0 and the row is capped at kMaxFaceRow.
  const int32_t index = std::max(hero->FaceIndex(), 0);
  const TPoint origin{(index % 4) * kFaceSize, std::min(index / 4, TZetgSystem::kMaxFaceRow) * kFaceSize};
  sheet.LoadFromFileAt(FindImageFile("FaceSet", name), origin, true);
}

void TZetgPartyInfo::DrawFace(int32_t slot, int32_t x, int32_t y) {
  // Draws nothing while there is no main board.
  if (MainDraw == nullptr || MainDraw->Board == nullptr) return;
  TGlimmerSheet& sheet = FaceSheet(slot);
  MainDraw->Board->Draw(x, y, sheet, sheet.BoundsRect());
}

// --- Inventory

int32_t TZetgPartyInfo::IndexOf(int32_t itemId) const {
  // Binary search over the ascending ids; returns -1 when the item is not held.
  const auto it = std::lower_bound(ItemIds.begin(), ItemIds.end(), itemId,
                                   [](uint16_t id, int32_t value) { return id < value; });
  if (it == ItemIds.end() || *it != itemId) return -1;
  return static_cast<int32_t>(it - ItemIds.begin());
}

int32_t TZetgPartyInfo::ItemIdAt(int32_t index) const {
  // Out-of-range indexes, including IndexOf's -1, read as 0, so ItemCount of an item not held is
  // 0.
  return index >= 0 && index < InventoryCount() ? ItemIds[static_cast<size_t>(index)] : 0;
}

int32_t TZetgPartyInfo::ItemCountAt(int32_t index) const {
  return index >= 0 && index < InventoryCount() ? ItemCounts[static_cast<size_t>(index)] : 0;
}

int32_t TZetgPartyInfo::ItemUsesAt(int32_t index) const {
  return index >= 0 && index < InventoryCount() ? ItemUses[static_cast<size_t>(index)] : 0;
}

int32_t TZetgPartyInfo::ItemCount(int32_t itemId) const { return ItemCountAt(IndexOf(itemId)); }

// Counts the copies worn by the party, one per matching equipment slot; these are not part of
// ItemCount.
int32_t TZetgPartyInfo::EquippedCount(int32_t itemId) const {
  if (itemId == 0) return 0;
  int32_t count = 0;
  for (int32_t slot = 0; slot < MemberCount(); ++slot) {
    const TZetgPlayerItem* hero = Member(slot);
    for (int32_t e = 0; e < TZetgPlayerItem::kEquipSlots; ++e) count += hero->EquipmentAt(e) == itemId ? 1 : 0;
  }
  return count;
}

void TZetgPartyInfo::AddItem(int32_t itemId, int32_t n) {
  // Ids outside 1..0xFFFF and non-positive amounts are ignored.
  if (itemId <= 0 || itemId > 0xFFFF || n <= 0) return;
  const int32_t index = IndexOf(itemId);
  if (index >= 0) {
    uint8_t& quantity = ItemCounts[static_cast<size_t>(index)];
    // Computed in 64 bits so a huge n cannot wrap before the cap; the uses spent are kept.
    quantity = static_cast<uint8_t>(std::min<int64_t>(kMaxQuantity, int64_t{quantity} + n));
    return;
  }
  // upper_bound gives the insertion point that keeps the ids ascending.
  const auto at = std::upper_bound(ItemIds.begin(), ItemIds.end(), itemId,
                                   [](int32_t value, uint16_t id) { return value < id; }) -
                  ItemIds.begin();
  ItemIds.insert(ItemIds.begin() + at, static_cast<uint16_t>(itemId));
  ItemCounts.insert(ItemCounts.begin() + at, static_cast<uint8_t>(std::min(kMaxQuantity, n)));
  ItemUses.insert(ItemUses.begin() + at, uint8_t{0});
  SyncCounts();
}

void TZetgPartyInfo::RemoveItem(int32_t itemId, int32_t n) {
  if (n <= 0) return;
  const int32_t index = IndexOf(itemId);
  if (index < 0) return;
  const auto i = static_cast<size_t>(index);
  // At most 255 are taken at a time; e.g. 3 held and n 5 leaves 0, so the entry is erased.
  const int32_t left = std::max<int32_t>(0, ItemCounts[i] - std::min(n, 255));
  // Removing any quantity resets the uses spent on the item.
  ItemUses[i] = 0;
  if (left > 0) {
    ItemCounts[i] = static_cast<uint8_t>(left);
    return;
  }
  ItemIds.erase(ItemIds.begin() + index);
  ItemCounts.erase(ItemCounts.begin() + index);
  ItemUses.erase(ItemUses.begin() + index);
  SyncCounts();
}

void TZetgPartyInfo::ConsumeItemUse(int32_t itemId) {
  const TZetItemItem* item = TZetItem::GetByID(itemId);
  // Items without a use limit, or used as a skill, are not worn down here.
  if (item->Uses == 0 || item->UsableAsSkill) return;
  const int32_t index = IndexOf(itemId);
  if (index < 0) return;
  uint8_t& spent = ItemUses[static_cast<size_t>(index)];
  // The count saturates at 255; with Uses 3, the third use removes one copy and the copies left
  // start again at 0 spent.
  spent = static_cast<uint8_t>(std::min(spent + 1, 255));
  if (spent >= item->Uses) RemoveItem(itemId, 1);  // also resets the uses spent
}

bool TZetgPartyInfo::CanUseItemNow(int32_t itemId) const {
  if (itemId == 0 || ZetgSystem == nullptr) return false;
  const uint8_t scene = ZetgSystem->SceneId;
  // Items are usable only in scene 2, handled just below with its in-battle switches, and in scene
  // 1, the menu.
  if (scene != 1 && scene != 2) return false;
  const TZetItemItem* item = TZetItem::GetByID(itemId);
  const uint8_t kind = item->Kind;
  if (scene == 2) {
    if (item->UsableAsSkill) return true;
    if (kind == TZetItemItem::kMedicine && !item->MapOnly) return true;
    if (kind == TZetItemItem::kSwitchItem && item->SwitchInBattle) return true;
    if (kind == TZetItemItem::kSkillItem) {
      const TZetSkillItem* skill = TZetSkill::GetByID(item->SkillID);
      return skill->IsNormal() || (skill->Kind == TZetSkillItem::kSwitch && skill->SwitchInBattle);
    }
    return false;
  }
  // The menu.
  if (item->UsableAsSkill) {
    const uint8_t scope = TZetSkill::GetByID(item->SkillID)->Scope;
    // From the menu, an item used as a skill works when that skill's scope is 2..4.
    if (scope >= 2 && scope <= 4) return true;
  }
  if (kind == TZetItemItem::kMedicine || kind == TZetItemItem::kBook || kind == TZetItemItem::kSeed) return true;
  if (kind == TZetItemItem::kSwitchItem && item->SwitchOnMap) return true;
  if (kind != TZetItemItem::kSkillItem) return false;
  const TZetSkillItem* skill = TZetSkill::GetByID(item->SkillID);
  // A result of -1 means no special rule applies; 1 or 0 decides at once.
  if (const int special = SpecialSkillUsableOnMap(*skill); special >= 0) return special == 1;
  // Skills with scope 0 or 1 are not used from the menu.
  if (skill->Scope <= 1) return false;
  bool someone = false;
  // At least one member must be able both to use the item and to act.
  for (int32_t slot = 0; slot < MemberCount() && !someone; ++slot) {
    const TZetgPlayerItem* hero = Member(slot);
    someone = hero->IsItemUsable(*item) && hero->CanAct();
  }
  if (!someone) return false;
  // Beyond that, the skill must change HP or SP or touch at least one condition.
  if (skill->AffectsHp || skill->AffectsSp) return true;
  const int32_t conditions = ZetStatus ? ZetStatus->Count() : 0;
  for (int32_t c = 1; c <= conditions; ++c) {
    if (skill->StatusFlag(c) != 0) return true;
  }
  return false;
}

// --- Gold

// Gold stays within 0..999999 whatever the sign of the amount.
void TZetgPartyInfo::AddGold(int32_t n) {
  // The sum is taken in 64 bits, so 999000 plus 5000 clamps to 999999 instead of overflowing.
  Gold = static_cast<int32_t>(std::clamp<int64_t>(int64_t{Gold} + n, 0, kMaxGold));
}

void TZetgPartyInfo::SubGold(int32_t n) {
  // A negative n adds gold, within the same clamp.
  Gold = static_cast<int32_t>(std::clamp<int64_t>(int64_t{Gold} - n, 0, kMaxGold));
}

// --- Timers

void TZetgPartyInfo::SetTimer(int32_t timer, int32_t seconds) {
  // Adds 59 frames so the shown seconds start at the full value: 10 seconds gives 659 frames, and
  // 659 / 60 is 10; negative seconds clamp to 0.
  Timer(timer).Frames = static_cast<int32_t>(std::clamp<int64_t>(int64_t{seconds} * 60 + 59, 0, kMaxTimerFrames));
}

// Leaves the frame count as it is; SetTimer sets it.
void TZetgPartyInfo::StartTimer(int32_t timer, bool visible, bool inBattle) {
  TZetgPartyTimer& t = Timer(timer);
  t.Running = true;
  t.Visible = visible;
  t.InBattle = inBattle;
}

void TZetgPartyInfo::StopTimer(int32_t timer) {
  TZetgPartyTimer& t = Timer(timer);
  t.Running = false;
  t.Visible = false;
  t.InBattle = false;
}

void TZetgPartyInfo::UpdateTimers() {
  for (int32_t timer = 0; timer < 2; ++timer) {
    TZetgPartyTimer& t = Timers[static_cast<size_t>(timer)];
    if (!t.Running) continue;
    if (t.Frames > 0) {
      --t.Frames;
      // A remainder of 59 marks the step into a new second, e.g. 660 to 659, so event pages are
      // re-evaluated once a second.
      if (t.Frames % 60 == 59 && ZetgMap != nullptr) ZetgMap->Events().RefreshPages();
    }
    // A timer started at 0 frames stops too, or it would run and show forever.
    if (t.Frames / 60 == 0) StopTimer(timer);
  }
}

// --- Counters and figures

bool TZetgPartyInfo::TurnMatches(int32_t a, int32_t b) const {
  // In 64 bits: a record's -1 and -2147483648 must not trap.
  if (a == 0) return TurnCount == b;
  // With a = 3 and b = 2 this matches turns 2, 5, 8 and so on; a = 0 asks for exactly turn b.
  return TurnCount >= b && int64_t{TurnCount} % a == int64_t{b} % a;
}

// The truncated mean agility; it returns 1 for an empty party or a mean of 0, never 0.
int32_t TZetgPartyInfo::AverageAgility() const {
  if (MemberCount() == 0) return 1;
  int64_t sum = 0;
  for (int32_t slot = 0; slot < MemberCount(); ++slot) sum += Member(slot)->GetAgi();
  const int64_t average = sum / MemberCount();
  return average == 0 ? 1 : Saturate(average);
}

// The truncated mean level; like the agility it returns 1 for an empty party or a mean of 0.
int32_t TZetgPartyInfo::AverageLevel() const {
  if (MemberCount() == 0) return 1;
  int64_t sum = 0;
  for (int32_t slot = 0; slot < MemberCount(); ++slot) sum += Member(slot)->Level();
  const int64_t average = sum / MemberCount();
  return average == 0 ? 1 : Saturate(average);
}

int32_t TZetgPartyInfo::Fatigue() const {
  // An empty party is not tired.
  if (MemberCount() == 0) return 0;
  double hp = 0, maxHp = 0, sp = 0, maxSp = 0;
  for (int32_t slot = 0; slot < MemberCount(); ++slot) {
    const TZetgPlayerItem* hero = Member(slot);
    hp += hero->Hp;
    maxHp += hero->GetMaxHp();
    sp += hero->Sp;
    maxSp += hero->GetMaxSp();
  }
  // A party with no SP at all gets a divisor of 1, so its SP share counts as 0.
  if (maxSp == 0) maxSp = 1;
  // HP weighs twice as much as SP: 50 of 100 HP and 10 of 20 SP give (1 + 0.5) × 100 / 3 = 50, so
  // fatigue is 50.
  const double share = (hp / maxHp * 2 + sp / maxSp) * 100 / 3;
  const int32_t fatigue = 100 - static_cast<int32_t>(std::trunc(share));
  AssertCheck(fatigue >= 0 && fatigue <= 100, "ZGD_PartyInfo", 810, kWorldAssertionMessage);
  return fatigue;
}

}  // namespace kestrel
