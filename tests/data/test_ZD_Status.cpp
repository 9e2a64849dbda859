// Condition records: defaults (death has its own), the byte form, the emptied
// death messages, damaged files and the lookup by ID.
#include <gtest/gtest.h>

#include <string>

#include "data/ErrorMessage.h"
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

// A small condition in the order the record writes its chunks.
Bytes SmallConditionBytes() {
  // The chunk IDs ascend in the order the record writes them. Every value differs from the default
  // of a condition with ID 3, so each chunk is written and the bytes survive a round trip.
  return ChunkBuilder()
      .String(1, "Poison")
      .Block(2, {0x01})
      .Integer(4, 100)
      .Block(5, {0x02})
      .Integer(13, 75)
      .Integer(22, 20)
      .Integer(30, 1)
      .Block(33, {0x01})
      .Integer(35, 50)
      .Block(41, {0x01})
      .Integer(42, 5)
      .String(51, "is poisoned")
      .String(53, "still poisoned")
      .String(54, "recovers")
      .Integer(62, 10)
      .Integer(63, 4)
      .Integer(64, 1)
      .End();
}

// The defaults depend on the ID. ID 1, death, gets lasts-after-battle 1, colour 5, priority 100
// and restriction 1. Any other ID gets 0, 6, 50 and 0.
TEST(ZD_Status, RecordWithoutChunksHasTheDefaultsOfItsId) {
  struct DefaultCase {
    int32_t id;
    int lasts, color, priority, restriction;
    Bytes written;
  };
  // Chunks 2 and 5 are always written, even at their defaults. Because those defaults depend on
  // the ID, the bytes of a default record differ between IDs 1 and 2.
  const DefaultCase cases[] = {
      {1, 1, 5, 100, 1, ChunkBuilder().Block(2, {0x01}).Block(5, {0x01}).End()},
      {2, 0, 6, 50, 0, ChunkBuilder().Block(2, {0x00}).Block(5, {0x00}).End()},
  };
  for (const DefaultCase& c : cases) {
    TZetStatusItem condition(c.id);
    LoadBytes(condition, {0x00});
    ExpectFields({
        {"lasts after battle", condition.LastsAfterBattle, c.lasts},
        {"colour", condition.Color, c.color},
        {"priority", condition.Priority, c.priority},
        {"restriction", condition.Restriction, c.restriction},
        {"rate A", condition.RankRates[0], 100},
        {"rate B", condition.RankRates[1], 80},
        {"rate C", condition.RankRates[2], 60},
        {"rate D", condition.RankRates[3], 30},
        {"rate E", condition.RankRates[4], 0},
        {"hit rate", condition.HitRate, 100},
        {"pose row", condition.PoseRow, 6},
        {"param effect", condition.ParamEffect, 0},
        {"map HP steps", condition.MapHpSteps, 0},
    });
    // None of the messages has a default text.
    for (const std::string& message : condition.Messages) EXPECT_TRUE(message.empty());
    EXPECT_EQ(SaveBytes(condition), c.written) << "ID " << c.id;
  }
}

TEST(ZD_Status, SmallRecordLoadsAndSavesByteExact) {
  // ID 3 is used so that the death rule tested next leaves the messages alone.
  TZetStatusItem condition(3);
  LoadBytes(condition, SmallConditionBytes());
  EXPECT_EQ(condition.Name, "Poison");
  EXPECT_EQ(condition.Messages[0], "is poisoned");
  EXPECT_EQ(condition.Messages[2], "still poisoned");
  ExpectFields({
      {"lasts after battle", condition.LastsAfterBattle, 1},
      {"priority", condition.Priority, 100},
      {"restriction", condition.Restriction, 2},
      {"rate C", condition.RankRates[2], 75},
      {"wear-off chance", condition.WearOffChance, 20},
      {"param effect", condition.ParamEffect, 1},
      {"affects spirit", condition.AffectsSpirit, 1},
      {"hit rate", condition.HitRate, 50},
      {"seals physical", condition.SealsPhysical, 1},
      {"physical seal limit", condition.PhysicalSealLimit, 5},
      {"battle HP points", condition.BattleHpPoints, 10},
      {"map HP steps", condition.MapHpSteps, 4},
  });
  // Chunks 2 and 5 hold 1 and 2 here, and the round trip rewrites them exactly.
  EXPECT_EQ(SaveBytes(condition), SmallConditionBytes());
}

TEST(ZD_Status, DeathLosesMessagesThreeAndFourOnLoading) {
  TZetStatusItem death(1);
  // Only ID 1 clears the third and fourth messages (indexes 2 and 3), and it does so while
  // loading; the first message is kept.
  LoadBytes(death, SmallConditionBytes());
  EXPECT_EQ(death.Messages[0], "is poisoned");
  EXPECT_TRUE(death.Messages[2].empty());
  EXPECT_TRUE(death.Messages[3].empty());
  // Through the list too: the item gets its ID before it loads.
  TZetStatus list;
  // ListBytes pairs each item ID with its record bytes. Item 1 is cleared and item 2 is not, which
  // shows the list sets each item's ID before that item reads its chunks.
  LoadBytes(list, ListBytes({{1, SmallConditionBytes()}, {2, SmallConditionBytes()}}));
  EXPECT_TRUE(list.Find(1)->Messages[2].empty());
  EXPECT_EQ(list.Find(2)->Messages[2], "still poisoned");
}

TEST(ZD_Status, EveryTruncationRaisesAReadError) {
  ExpectEveryTruncationFails<TZetStatusItem>(SmallConditionBytes(), 2);
}

TEST(ZD_Status, LookupByIdRaisesTheMissingConditionMessage) {
  TZetStatus conditions;
  // Resize builds items 1 and 2 with the defaults of their own IDs, so their priorities differ
  // (100 and 50).
  conditions.Resize(2);
  ScopedGlobal<TZetStatus> global(ZetStatus, &conditions);
  EXPECT_EQ(TZetStatus::GetByID(1)->Priority, 100);
  EXPECT_EQ(TZetStatus::GetByID(2)->Priority, 50);
  try {
    // ID 3 lies past the two items, so the lookup throws the missing-condition message instead of
    // returning null.
    TZetStatus::GetByID(3);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Un script d'évènement fait référence à un statut qui n'existe pas.");
  }
}

}  // namespace
}  // namespace kestrel
