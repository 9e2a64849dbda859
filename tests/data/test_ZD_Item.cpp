// Item records: defaults, the byte form, kind helpers, the four counted arrays,
// flag trimming, damaged files and the lookup by ID.
#include <gtest/gtest.h>

#include <vector>

#include "data/ErrorMessage.h"
#include "data/ZD_Item.h"
#include "data/ZD_Status.h"
#include "fixtures/ChunkBuilder.h"
#include "fixtures/RecordFixtures.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::ChunkBuilder;
using testing::ExpectEveryTruncationFails;
using testing::ExpectFields;
using testing::ListBytes;
using testing::LoadBytes;
using testing::SaveBytes;
using testing::ScopedGlobal;

// The per-hero battle list of a cleared item: one entry of ID 1 at its defaults.
Bytes OneDefaultEntry() { return ListBytes({{1, {0x00}}}); }

// A small weapon in the order the record writes its chunks.
Bytes SmallWeaponBytes() {
  // Chunks 61/62, 63/64, 65/66 and 72/73 are count and byte-array pairs. Here the hero array {1,
  // 0, 1} allows heroes 1 and 3, and the condition array {0, 1} sets condition 2. The attribute
  // array 66 is empty, and the class array {0} bars class 1.
  return ChunkBuilder()
      .String(1, "Axe")
      .String(2, "Heavy")
      .Block(3, {0x01})
      .Integer(5, 300)
      .Integer(11, 12)
      .Block(15, {0x01})
      .Integer(17, -1)
      .Block(22, {0x01})
      .Block(31, {0x00})
      .Block(51, {0x00})
      .Integer(61, 3)
      .Block(62, {0x01, 0x00, 0x01})
      .Integer(63, 2)
      .Block(64, {0x00, 0x01})
      .Block(66, {})
      .Integer(67, 25)
      .Block(70, ListBytes({{1, {0x00}}, {2, ChunkBuilder().Integer(4, 3).End()}}))
      .Integer(72, 1)
      .Block(73, {0x00})
      .Integer(76, 2)
      .End();
}

TEST(ZD_Item, RecordWithoutChunksHasTheDefaults) {
  TZetItemItem item(1);
  LoadBytes(item, {0x00});
  EXPECT_TRUE(item.Name.empty());
  EXPECT_TRUE(item.Description.empty());
  ExpectFields({
      {"kind", item.Kind, 0},
      {"price", item.Price, 0},
      {"uses", item.Uses, 1},
      {"hit rate", item.HitRate, 90},
      {"battle animation", item.BattleAnimation, 1},
      {"skill", item.SkillID, 1},
      {"switch", item.SwitchID, 1},
      {"switch on map", item.SwitchOnMap, 1},
      {"switch in battle", item.SwitchInBattle, 0},
      {"chunk 69", item.Reserved69, -1},
      {"battle entries", item.CBAData.Count(), 1},
      {"battle entry ID", item.CBAData.ItemByIndex(0)->ID, 1},
      {"usable by hero 1", item.UsableByHero(1), 1},
      {"usable by class 1", item.UsableByClass(1), 1},
      {"condition flag 1", item.StatusFlag(1), 0},
      {"attribute flag 1", item.AttribFlag(1), 0},
      {"equip slot", item.EquipSlot(), -1},
  });
  // Fixed blocks, heap blocks and the list are always written.
  const Bytes cleared = ChunkBuilder()
                            .Block(3, {0x00})
                            .Block(15, {0x00})
                            .Block(31, {0x00})
                            .Block(51, {0x00})
                            .Block(62, {})
                            .Block(64, {})
                            .Block(66, {})
                            .Block(70, OneDefaultEntry())
                            .Block(73, {})
                            .End();
  // None of the array counts (61, 63, 65, 72) is written while the arrays are empty, though their
  // blocks still are.
  EXPECT_EQ(SaveBytes(item), cleared);
}

TEST(ZD_Item, SmallRecordLoadsAndSavesByteExact) {
  TZetItemItem item(1);
  LoadBytes(item, SmallWeaponBytes());
  EXPECT_EQ(item.Name, "Axe");
  EXPECT_EQ(item.Description, "Heavy");
  ExpectFields({
      {"kind", item.Kind, TZetItemItem::kWeapon},
      {"price", item.Price, 300},
      {"attack", item.Attack, 12},
      {"hit rate", item.HitRate, -1},
      {"double attack", item.DoubleAttack, 1},
      {"two-handed", item.IsTwoHanded(), 1},
      {"hero 1", item.UsableByHero(1), 1},
      {"hero 2", item.UsableByHero(2), 0},
      {"condition 2", item.StatusFlag(2), 1},
      {"condition chance", item.StatusChance, 25},
      {"battle entries", item.CBAData.Count(), 2},
      {"hero 2 weapon sprite", item.CBAData.Find(2)->WeaponSprite, 3},
      {"class position 1", item.UsableByClass(1), 0},
      {"projectile target", item.ProjectileTarget, 2},
  });
  EXPECT_EQ(SaveBytes(item), SmallWeaponBytes());
}

TEST(ZD_Item, KindHelpers) {
  struct KindCase {
    uint8_t kind;
    uint8_t twoHandedByte;
    int slot;
    bool weapon;
    bool armor;
    bool twoHanded;
  };
  // Only kinds weapon through accessory get slots 0–4. The two-handed byte counts only for a
  // weapon: a shield or an unknown kind with the byte set is still not two-handed.
  const KindCase cases[] = {
      {TZetItemItem::kCommon, 0, -1, false, false, false},
      {TZetItemItem::kWeapon, 0, 0, true, false, false},
      {TZetItemItem::kWeapon, 1, 0, true, false, true},
      {TZetItemItem::kShield, 1, 1, false, true, false},
      {TZetItemItem::kArmor, 0, 2, false, true, false},
      {TZetItemItem::kHelmet, 0, 3, false, true, false},
      {TZetItemItem::kAccessory, 0, 4, false, true, false},
      {TZetItemItem::kMedicine, 0, -1, false, false, false},
      {TZetItemItem::kSwitchItem, 0, -1, false, false, false},
      {200, 1, -1, false, false, false},
  };
  for (const KindCase& c : cases) {
    TZetItemItem item(1);
    item.Kind = c.kind;
    item.TwoHanded = c.twoHandedByte;
    EXPECT_EQ(item.EquipSlot(), c.slot) << int(c.kind);
    EXPECT_EQ(item.IsWeapon(), c.weapon) << int(c.kind);
    EXPECT_EQ(item.IsArmor(), c.armor) << int(c.kind);
    EXPECT_EQ(item.IsTwoHanded(), c.twoHanded) << int(c.kind);
  }
}

// Outside their arrays, usability answers 1 (usable) while condition and attribute flags answer 0.
// A 1-based position past the stored bytes counts as outside even when the count claims more.
TEST(ZD_Item, ArraysOutOfRangeGiveNeutralValues) {
  TZetItemItem item(1);
  // Five hero bytes, all "not usable"; the class array claims 4 bytes but holds 2.
  LoadBytes(item, ChunkBuilder()
                      .Integer(61, 5)
                      .Block(62, {0, 0, 0, 0, 0})
                      .Integer(65, 1)
                      .Block(66, {0x01, 0x01})
                      .Integer(72, 4)
                      .Block(73, {0x00, 0x00})
                      .End());
  ExpectFields({
      {"UsableByHero(5)", item.UsableByHero(5), 0},
      {"UsableByHero(7)", item.UsableByHero(7), 1},
      {"UsableByHero(0)", item.UsableByHero(0), 1},
      {"UsableByClass(0)", item.UsableByClass(0), 1},
      {"UsableByClass(2)", item.UsableByClass(2), 0},
      {"UsableByClass(3), past the block", item.UsableByClass(3), 1},
      {"AttribFlag(1)", item.AttribFlag(1), 1},
      {"AttribFlag(2), past the count", item.AttribFlag(2), 0},
      {"StatusFlag(0)", item.StatusFlag(0), 0},
      {"StatusFlag(-1)", item.StatusFlag(-1), 0},
  });
  // Raising the counts pads with zero flags and keeps the existing ones, so AttribFlag(1) stays 1.
  item.SetStatusFlagCount(3);
  item.SetAttribFlagCount(3);
  EXPECT_EQ(item.StatusFlag(3), 0);
  EXPECT_EQ(item.AttribFlag(1), 1);
  EXPECT_EQ(item.AttribFlag(2), 0);
}

TEST(ZD_Item, SavingTrimsFlagsButNotUsability) {
  TZetStatus conditions;
  conditions.Resize(10);
  // The global condition list has 10 entries, more than the 4 stored flags, so the trim below is
  // not a cut to that list's size.
  ScopedGlobal<TZetStatus> global(ZetStatus, &conditions);
  TZetItemItem item(1);
  LoadBytes(item, ChunkBuilder()
                      .Integer(61, 2)
                      .Block(62, {0x01, 0x01})
                      .Integer(63, 4)
                      .Block(64, {0x00, 0x01, 0x00, 0x00})
                      .End());
  const Bytes expected = ChunkBuilder()
                             .Block(3, {0x00})
                             .Block(15, {0x00})
                             .Block(31, {0x00})
                             .Block(51, {0x00})
                             .Integer(61, 2)
                             .Block(62, {0x01, 0x01})
                             .Integer(63, 2)
                             .Block(64, {0x00, 0x01})
                             .Block(66, {})
                             .Block(70, OneDefaultEntry())
                             .Block(73, {})
                             .End();
  // The condition array is saved as count 2 with bytes {0, 1}, dropping the two trailing zero
  // flags, while the hero array keeps its count 2.
  EXPECT_EQ(SaveBytes(item), expected);
}

// Each cut of the small weapon record, loaded into an item with ID 1, must raise EReadError.
TEST(ZD_Item, EveryTruncationRaisesAReadError) { ExpectEveryTruncationFails<TZetItemItem>(SmallWeaponBytes(), 1); }

TEST(ZD_Item, LookupByIdRaisesTheMissingItemMessage) {
  TZetItem items;
  // Resize(3) creates IDs 1 to 3, so ID 4 is the first missing one.
  items.Resize(3);
  ScopedGlobal<TZetItem> global(ZetItem, &items);
  EXPECT_EQ(TZetItem::GetByID(3), items.Find(3));
  try {
    TZetItem::GetByID(4);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Un script d'évènement fait référence à un objet qui n'existe pas.");
  }
}

}  // namespace
}  // namespace kestrel
