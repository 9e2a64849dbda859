/*
 * Loads, saves and resets battle-animation sets, which hold 32 poses and 32 weapon sprites each.
 * Each of the three record kinds maps chunk IDs to fields in DefineField. Clear rebuilds a set's
 * lists and names the first twelve poses from the string table. The static lookups on
 * TZetAnimation2 read the global ZetAnimation2 list and raise a message instead of returning null.
 */
#include "data/ZD_BattleMyCharacter.h"

#include <array>
#include <string>

#include "data/ErrorMessage.h"

namespace kestrel {

// Global set list used by the static lookups; it stays null until assigned, and until then every
// lookup raises the missing-animation message.
TZetAnimation2* ZetAnimation2 = nullptr;

namespace {
// String-table id of the default name of pose 0; poses 1..11 follow in order.
constexpr int kFirstPoseNameId = 65170;
}  // namespace

// --- TZetBattleMyCharacterItem

TZetBattleMyCharacterItem::TZetBattleMyCharacterItem(int32_t id) : TCatalogItem(id) { Clear(); }

// Chunk 1 is the name, 2 the sheet, 3 the row, 4 the use-animation switch and 5 the animation ID;
// any other chunk ID is ignored. The integer defaults given here equal the values Clear sets.
void TZetBattleMyCharacterItem::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    case 2: data.DefineString(&Sheet, true); break;
    case 3: data.DefineInteger(&Row, 0); break;
    case 4: data.DefineInteger(&UseAnimation, 0); break;
    case 5: data.DefineInteger(&AnimationId, 1); break;
    default: break;
  }
}

void TZetBattleMyCharacterItem::Clear() {
  Name.clear();
  Sheet.clear();
  Row = 0;
  UseAnimation = 0;
  AnimationId = 1;
}

// This looks up by position, not ID: position 0 is pose 0, whose ID is 1.
TZetBattleMyCharacterItem* TZetBattleMyCharacter::GetByIndex(int index) const {
  return RequireRecord(ItemByIndex(index), strings::kMissingBattlePose);
}

// --- TZetCBAWeaponItem

TZetCBAWeaponItem::TZetCBAWeaponItem(int32_t id) : TCatalogItem(id) { Clear(); }

void TZetCBAWeaponItem::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    case 2: data.DefineString(&Sheet, true); break;
    case 3: data.DefineInteger(&Row, 0); break;
    default: break;
  }
}

void TZetCBAWeaponItem::Clear() {
  Name.clear();
  Sheet.clear();
  Row = 0;
}

TZetCBAWeaponItem* TZetCBAWeapon::GetByIndex(int index) const {
  return RequireRecord(ItemByIndex(index), strings::kMissingWeaponAnimation);
}

// --- TZetAnimation2Item

TZetAnimation2Item::TZetAnimation2Item(int32_t id) : TCatalogItem(id) { Clear(); }

void TZetAnimation2Item::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    case 2: data.DefineInteger(&AttackSpeed, 20); break;
    case 10: data.DefineObject(&Poses); break;
    case 11: data.DefineObject(&Weapons); break;
    default: break;
  }
}

void TZetAnimation2Item::Clear() {
  Name.clear();
  AttackSpeed = 20;
  // Resize comes first because the naming loop below reaches poses 0..11, which needs kPoseCount
  // (32) to be at least kNamedPoses (12).
  Poses.Resize(kPoseCount);
  // The string table never changes while the program runs: look the names up once.
  static const std::array<std::string, kNamedPoses> names = [] {
    std::array<std::string, kNamedPoses> texts;
    // String ids 65170..65181 give the names of poses 0..11; the function-local static runs this
    // lambda only on the first Clear.
    for (int i = 0; i < kNamedPoses; ++i) texts[static_cast<size_t>(i)] = LoadStr(kFirstPoseNameId + i);
    return texts;
  }();
  for (int i = 0; i < kNamedPoses; ++i) Poses.ItemByIndex(i)->Name = names[static_cast<size_t>(i)];
  Weapons.Resize(kWeaponCount);
}

// This is static and reads the global list, not this object, so a null global is reported the same
// way as an absent ID.
TZetAnimation2Item* TZetAnimation2::GetByID(int32_t setId) {
  return RequireRecord(ZetAnimation2 ? ZetAnimation2->Find(setId) : nullptr, strings::kMissingAnimation);
}

TZetAnimation2Item* TZetAnimation2::GetByIndex(int index) {
  // This looks up by position in the global list; position 0 is the first stored set, whatever its
  // ID.
  return RequireRecord(ZetAnimation2 ? ZetAnimation2->ItemByIndex(index) : nullptr, strings::kMissingAnimation);
}

}  // namespace kestrel
