// Class records: defaults, the byte form, accessors out of range, rank
// trimming, damaged files and the lookup by ID.
#include <gtest/gtest.h>

#include <vector>

#include "data/ErrorMessage.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_Job.h"
#include "fixtures/ChunkBuilder.h"
#include "fixtures/RecordFixtures.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::ChunkBuilder;
using testing::CurveBytes;
using testing::ExpectEveryTruncationFails;
using testing::ExpectFields;
using testing::Int32Bytes;
using testing::ListBytes;
using testing::LoadBytes;
using testing::SaveBytes;
using testing::ScopedGlobal;

// Seven slots of -1, one per battle command; a saved record with no commands writes all seven, the
// seventh included.
const std::vector<int32_t> kNoCommands = {-1, -1, -1, -1, -1, -1, -1};

// A small class in the order the record writes its chunks.
Bytes SmallClassBytes() {
  // Chunk IDs rise from 1 to 80 so that the byte-exact round trip can compare this buffer with
  // SaveBytes. Block 80 holds seven int32 values with only slot 0 set (to 5).
  return ChunkBuilder()
      .String(1, "Mage")
      .String(2, "note")
      .Block(23, {0x01})
      .Block(31, CurveBytes({{1, 50, 120}, {4, 1, 9}}))
      .Integer(42, 450)
      .Integer(62, 3)
      .Block(63, ListBytes({{1, ChunkBuilder().Integer(1, 4).Integer(2, 6).End()}}))
      .Integer(71, 1)
      .Block(72, {0x04})
      .Integer(73, 3)
      .Block(74, {0x02, 0x02, 0x00})
      .Block(80, Int32Bytes({5, -1, -1, -1, -1, -1, -1}))
      .End();
}

// A lone 0x00 byte is a record with no chunks, so every field must come from the defaults.
TEST(ZD_Job, RecordWithoutChunksHasTheDefaults) {
  TZetJobItem job(2);
  LoadBytes(job, {0x00});
  EXPECT_TRUE(job.Name.empty());
  EXPECT_TRUE(job.Reserved2.empty());
  ExpectFields({
      {"two weapons", job.TwoWeapons, 0},
      {"equipment locked", job.EquipmentLocked, 0},
      {"auto battle", job.AutoBattle, 0},
      {"mighty guard", job.MightyGuard, 0},
      {"exp base", job.ExpBase, 300},
      {"exp increase", job.ExpIncrease, 300},
      {"exp correction", job.ExpCorrection, 0},
      {"animation set", job.BattleAnimationSet, 1},
      {"learning", job.Learning.Count(), 0},
      {"Param(1, 50)", job.Param(1, 50), 0},
      {"Param(2, 50)", job.Param(2, 50), 1},
      {"Param(0, 99)", job.Param(0, 99), 1},
      {"command 0", job.BattleCommand(0), -1},
      {"command 5", job.BattleCommand(5), -1},
  });
  // All seven command slots are cleared, the unread seventh included.
  const Bytes cleared = ChunkBuilder()
                            .Block(31, CurveBytes())
                            .Block(63, {0x00})
                            .Block(72, {})
                            .Block(74, {})
                            .Block(80, Int32Bytes(kNoCommands))
                            .End();
  // Integer fields left at their defaults are not written (no chunk 1, 42 or 62 here), but the
  // curve, the learning list, both rank blocks and the command block always are.
  EXPECT_EQ(SaveBytes(job), cleared);
}

// Loading and saving must reproduce SmallClassBytes exactly, so every chunk read is written back
// unchanged and in the same order.
TEST(ZD_Job, SmallRecordLoadsAndSavesByteExact) {
  TZetJobItem job(1);
  LoadBytes(job, SmallClassBytes());
  EXPECT_EQ(job.Name, "Mage");
  EXPECT_EQ(job.Reserved2, "note");
  ExpectFields({
      {"auto battle", job.AutoBattle, 1},
      {"max SP at 50", job.Param(1, 50), 120},
      {"spirit at 1", job.Param(4, 1), 9},
      {"exp increase", job.ExpIncrease, 450},
      {"animation set", job.BattleAnimationSet, 3},
      {"learning level", job.Learning.ItemAt(0)->Level, 4},
      {"learning skill", job.Learning.ItemAt(0)->SkillID, 6},
      {"condition rank 1", job.StatusRank(1), 4},
      {"attribute rank 3", job.AttribRank(3), 0},
      {"command 0", job.BattleCommand(0), 5},
  });
  // The one learning entry sits at index 0; index 1 gives nullptr instead of raising.
  EXPECT_EQ(job.Learning.ItemAt(1), nullptr);
  // Passes only if no chunk is dropped, reordered or re-encoded on save.
  EXPECT_EQ(SaveBytes(job), SmallClassBytes());
}

// Chunk 71 claims 4 status ranks but block 72 holds one byte. Rank reads beyond the stored bytes
// give 2, commands past slot 5 give -1, and Param gives 0 for kind 0, kind 6 and level 100.
TEST(ZD_Job, AccessorsOutOfRangeGiveNeutralValues) {
  TZetJobItem job(1);
  LoadBytes(job, ChunkBuilder().Integer(71, 4).Block(72, {0x01}).Block(80, Int32Bytes({1, 2, 3, 4, 5, 6, 7})).End());
  // A level of 100 is out of range, so this write is dropped and Param(0, 100) still reads 0.
  job.SetParam(0, 100, 9);
  ExpectFields({
      {"Param(0, 0)", job.Param(0, 0), 0},
      {"Param(6, 1)", job.Param(6, 1), 0},
      {"Param(0, 100)", job.Param(0, 100), 0},
      {"BattleCommand(5)", job.BattleCommand(5), 6},
      {"BattleCommand(6), stored 7", job.BattleCommand(6), -1},
      {"StatusRank(0)", job.StatusRank(0), 2},
      {"StatusRank(1)", job.StatusRank(1), 1},
      {"StatusRank(2), count above block", job.StatusRank(2), 2},
      {"AttribRank(1)", job.AttribRank(1), 2},
  });
  // Raising the attribute count adds no stored byte, so index 2 still falls back to 2.
  job.SetAttribRankCount(2);
  EXPECT_EQ(job.AttribRank(2), 2);
}

// With a one-entry attribute database, SaveBytes keeps one attribute rank of the three loaded.
// After the reread, AttribRank(3) gives the fallback 2 instead of the 0 it held. Status ranks are
// not trimmed by this database.
TEST(ZD_Job, SavingTrimsRanksToTheDatabase) {
  TZetAttrib attributes;
  attributes.Resize(1);
  // Swaps the global ZetAttrib for the local list, only for this test's scope.
  ScopedGlobal<TZetAttrib> global(ZetAttrib, &attributes);
  TZetJobItem job(1);
  LoadBytes(job, SmallClassBytes());
  TZetJobItem reread(1);
  LoadBytes(reread, SaveBytes(job));
  EXPECT_EQ(reread.AttribRank(1), 2);  // only the rank of the one existing attribute is kept
  EXPECT_EQ(reread.AttribRank(3), 2);
  EXPECT_EQ(reread.StatusRank(1), 4);
}

// Each shorter prefix of the small record must raise a read error when loaded into a record with
// ID 1.
TEST(ZD_Job, EveryTruncationRaisesAReadError) { ExpectEveryTruncationFails<TZetJobItem>(SmallClassBytes(), 1); }

TEST(ZD_Job, LookupByIdRaisesTheMissingClassMessage) {
  TZetJob jobs;
  jobs.Resize(1);
  ScopedGlobal<TZetJob> global(ZetJob, &jobs);
  // GetByID goes through the global ZetJob, so it must return the same item as Find on the list
  // installed above.
  EXPECT_EQ(TZetJob::GetByID(1), jobs.Find(1));
  try {
    // ID 2 lies beyond the one-item list and must raise Exception, not return null.
    TZetJob::GetByID(2);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Un script d'évènement fait référence à une classe qui n'existe pas.");
  }
}

}  // namespace
}  // namespace kestrel
