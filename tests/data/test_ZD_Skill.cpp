// Skill records: defaults, the byte form, kinds, flag arrays and their
// trimming, damaged files and the lookup by ID.
#include <gtest/gtest.h>

#include <vector>

#include "data/ErrorMessage.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_Skill.h"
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

// Builds the nested stream of a sound that holds only its name (chunk 1), which is the form chunk
// 16 takes in a skill record whose sound is cleared.
Bytes SoundBytes(const char* name) { return ChunkBuilder().String(1, name).End(); }

// A small skill in the order the record writes its chunks.
Bytes SmallSkillBytes() {
  // The chunk IDs ascend because saving writes them in that order, so the byte-exact round trip
  // below holds only while this order is kept. Chunks 22 and 49 are stored at 0 because 0 differs
  // from their defaults (3 and -1), and so they are written.
  return ChunkBuilder()
      .String(1, "Fire")
      .String(4, "x")
      .Integer(7, 3)
      .Block(8, {0x05})
      .Integer(11, 8)
      .Block(12, {0x01})
      .Integer(14, 12)
      .Block(16, ChunkBuilder().String(1, "Flame").Integer(3, 80).End())
      .Integer(22, 0)
      .Integer(24, 40)
      .Block(31, {0x01})
      .Block(39, {0x02})
      .Integer(41, 3)
      .Block(42, {0x00, 0x00, 0x01})
      .Block(44, {})
      .Integer(49, 0)
      .Block(50, ListBytes({{1, ChunkBuilder().Integer(14, 7).End()}}))
      .End();
}

TEST(ZD_Skill, RecordWithoutChunksHasTheDefaults) {
  // The lone zero byte is a stream that ends at once, so every field keeps the value the
  // constructor gave it.
  TZetSkillItem skill(1);
  LoadBytes(skill, {0x00});
  EXPECT_TRUE(skill.Name.empty());
  EXPECT_EQ(skill.Sound.Name, "(OFF)");
  // Kind 0 counts as normal, and a fresh skill already holds one battle entry, with pose 3.
  ExpectFields({
      {"kind", skill.Kind, 0},
      {"normal", skill.IsNormal(), 1},
      {"scope", skill.Scope, 0},
      {"switch", skill.SwitchID, 1},
      {"battle animation", skill.BattleAnimation, 1},
      {"switch on map", skill.SwitchOnMap, 1},
      {"switch in battle", skill.SwitchInBattle, 0},
      {"physical rate", skill.PhysicalRate, 0},
      {"magical rate", skill.MagicalRate, 3},
      {"variance", skill.Variance, 4},
      {"success rate", skill.SuccessRate, 100},
      {"chunk 49", skill.Reserved49, -1},
      {"sound volume", skill.Sound.Volume, 100},
      {"battle entries", skill.CBAData.Count(), 1},
      {"battle entry pose", skill.CBAData.ItemByIndex(0)->SkillPose, 3},
  });
  // Fields at their defaults are mostly not written. Chunks 8, 12, 16, 42, 44 and 50 are written
  // anyway. Chunk 49 stays out while it is -1, and the single battle entry writes an empty body
  // because pose 3 is its default.
  const Bytes cleared = ChunkBuilder()
                            .Block(8, {0x00})
                            .Block(12, {0x00})
                            .Block(16, SoundBytes("(OFF)"))
                            .Block(42, {})
                            .Block(44, {})
                            .Block(50, ListBytes({{1, {0x00}}}))
                            .End();
  EXPECT_EQ(SaveBytes(skill), cleared);
}

TEST(ZD_Skill, SmallRecordLoadsAndSavesByteExact) {
  TZetSkillItem skill(1);
  // The skill's ID is 1, so the battle entry stored under ID 1 in chunk 50 is found by Find(1).
  LoadBytes(skill, SmallSkillBytes());
  EXPECT_EQ(skill.Name, "Fire");
  EXPECT_EQ(skill.Reserved4, "x");
  EXPECT_EQ(skill.Sound.Name, "Flame");
  // StatusFlag takes the condition's ID: StatusFlag(3) reads the third byte of chunk 42, {0x00,
  // 0x00, 0x01}, which is 1.
  ExpectFields({
      {"failure kind", skill.FailureKind, 3},
      {"kind", skill.Kind, 5},
      {"normal", skill.IsNormal(), 1},
      {"SP cost", skill.SpCost, 8},
      {"scope", skill.Scope, 1},
      {"battle animation", skill.BattleAnimation, 12},
      {"sound volume", skill.Sound.Volume, 80},
      {"magical rate", skill.MagicalRate, 0},
      {"power", skill.Power, 40},
      {"affects HP", skill.AffectsHp, 1},
      {"chunk 39", skill.Reserved39, 2},
      {"condition 3", skill.StatusFlag(3), 1},
      {"chunk 49", skill.Reserved49, 0},
      {"hero 1 pose", skill.CBAData.Find(1)->SkillPose, 7},
  });
  // The two reserved chunks, 4 and 39, are kept as they were loaded and written back unchanged.
  EXPECT_EQ(SaveBytes(skill), SmallSkillBytes());
}

TEST(ZD_Skill, KindsAndFlagsOutOfRange) {
  struct KindCase {
    uint8_t kind;
    bool normal;
  };
  // Only kinds 1, 2 and 3 are not normal. Kind 255 checks that values past the known kinds also
  // count as normal.
  for (const KindCase& c : {KindCase{0, true}, KindCase{1, false}, KindCase{2, false}, KindCase{3, false},
                            KindCase{4, true}, KindCase{5, true}, KindCase{255, true}}) {
    TZetSkillItem skill(1);
    skill.Kind = c.kind;
    EXPECT_EQ(skill.IsNormal(), c.normal) << int(c.kind);
  }
  TZetSkillItem skill(1);
  // Flags are read by ID starting at 1 and are bounded twice: by the count chunk (41 or 43) and by
  // the bytes actually stored (42 or 44). Here the status count 2 cuts off a third byte that is
  // set, and the attribute count 9 runs past a block of one byte.
  LoadBytes(skill, ChunkBuilder().Integer(41, 2).Block(42, {0x01, 0x01, 0x01}).Integer(43, 9).Block(44, {0x01}).End());
  ExpectFields({
      {"StatusFlag(0)", skill.StatusFlag(0), 0},
      {"StatusFlag(2)", skill.StatusFlag(2), 1},
      {"StatusFlag(3), past the count", skill.StatusFlag(3), 0},
      {"AttribFlag(1)", skill.AttribFlag(1), 1},
      {"AttribFlag(2), past the block", skill.AttribFlag(2), 0},
  });
  // Changing the count keeps the flag that is set and adds none, so flag 2 still answers 0.
  skill.SetAttribFlagCount(2);
  EXPECT_EQ(skill.AttribFlag(2), 0);
  EXPECT_EQ(skill.AttribFlag(1), 1);
}

TEST(ZD_Skill, SavingTrimsFlagsToTheDatabase) {
  TZetStatus conditions;
  conditions.Resize(2);
  TZetAttrib attributes;
  attributes.Resize(5);
  // ScopedGlobal points ZetStatus and ZetAttrib at the local databases for this test only. Saving
  // reads their sizes from these globals.
  ScopedGlobal<TZetStatus> statusGlobal(ZetStatus, &conditions);
  ScopedGlobal<TZetAttrib> attribGlobal(ZetAttrib, &attributes);
  TZetSkillItem skill(1);
  // The loaded arrays are longer than the databases allow: four status flags against two
  // conditions, and three attribute flags.
  LoadBytes(skill, ChunkBuilder().Integer(41, 4).Block(42, {0x01, 0x00, 0x01, 0x00}).Integer(43, 3)
                       .Block(44, {0x00, 0x01, 0x00}).End());
  // The saved status block is cut to the two conditions that exist, giving {0x01, 0x00}. The
  // attribute block is written as two entries, {0x00, 0x01}, with the counts rewritten to match.
  const Bytes expected = ChunkBuilder()
                             .Block(8, {0x00})
                             .Block(12, {0x00})
                             .Block(16, SoundBytes("(OFF)"))
                             .Integer(41, 2)
                             .Block(42, {0x01, 0x00})
                             .Integer(43, 2)
                             .Block(44, {0x00, 0x01})
                             .Block(50, ListBytes({{1, {0x00}}}))
                             .End();
  EXPECT_EQ(SaveBytes(skill), expected);
}

// Every prefix shorter than the whole small record must raise a read error, including the empty
// prefix.
TEST(ZD_Skill, EveryTruncationRaisesAReadError) { ExpectEveryTruncationFails<TZetSkillItem>(SmallSkillBytes(), 1); }

TEST(ZD_Skill, LookupByIdRaisesTheMissingSkillMessage) {
  TZetSkill skills;
  skills.Resize(1);
  ScopedGlobal<TZetSkill> global(ZetSkill, &skills);
  // GetByID gives the very item the global list holds, not a copy.
  EXPECT_EQ(TZetSkill::GetByID(1), skills.Find(1));
  try {
    // ID 0 is not a skill: the lookup throws the exception that carries the missing-skill message,
    // instead of returning null.
    TZetSkill::GetByID(0);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Un script d'évènement fait référence à une compétence qui n'existe pas.");
  }
}

}  // namespace
}  // namespace kestrel
