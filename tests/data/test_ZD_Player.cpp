// Hero records: defaults, the byte form, accessors out of range, rank trimming,
// damaged files and the lookup by ID.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures/ChunkBuilder.h"
#include "fixtures/RecordFixtures.h"
#include "data/ErrorMessage.h"
#include "data/ZD_Player.h"
#include "data/ZD_Status.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::ChunkBuilder;
using testing::ListBytes;
using testing::LoadBytes;
using testing::SaveBytes;
using testing::CurveBytes;
using testing::ExpectEveryTruncationFails;
using testing::ExpectFields;
using testing::Int32Bytes;
using testing::ScopedGlobal;
using testing::WordBytes;

// Tests hero records. A record with no chunks takes defaults and writes only the blocks that are
// always written. A small record round-trips byte for byte. Out-of-range accessors return neutral
// values and setters ignore such positions. Ranks are read within the smaller of count and block,
// and saving trims default ranks and ranks past the status database. Truncated input raises
// EReadError, wrongly sized blocks keep their defaults, and GetByID raises the missing-hero
// message. The seven -1 values are the battle commands of a cleared hero, which the record writes
// as chunk 80.
const std::vector<int32_t> kNoCommands = {-1, -1, -1, -1, -1, -1, -1};

// What a cleared hero writes: only the always-written blocks and the list.
Bytes ClearedHeroBytes() {
  // Blocks 31 (parameter curves), 51 (five equipment words), 63 (an empty learning list), 72, 74
  // and 80 are written even at their defaults; every other chunk equal to its default is left out.
  return ChunkBuilder()
      .Block(31, CurveBytes())
      .Block(51, WordBytes({0, 0, 0, 0, 0}))
      .Block(63, {0x00})
      .Block(72, {})
      .Block(74, {})
      .Block(80, Int32Bytes(kNoCommands))
      .End();
}

// A small hero in the order the record writes its chunks.
Bytes SmallHeroBytes() {
  // The first learning entry stores only chunk 2, so its level loads as the default 1, which the
  // byte-exact test checks.
  const Bytes learning = ListBytes({{1, ChunkBuilder().Integer(2, 7).End()},
                                    {2, ChunkBuilder().Integer(1, 5).Integer(2, 9).End()}});
  // Chunk 10 stores a critical chance of 0 instead of the default 30, chunk 71 gives two status
  // ranks and chunk 73 one attribute rank, each matched by a block of that many bytes.
  return ChunkBuilder()
      .String(1, "Alex")
      .String(2, "Knight")
      .String(3, "Hero1")
      .Integer(4, 2)
      .Block(5, {0x01})
      .Integer(8, 50)
      .Integer(10, 0)
      .Block(21, {0x01})
      .Block(31, CurveBytes({{0, 1, 48}, {5, 99, 999}}))
      .Integer(41, 25)
      .Block(51, WordBytes({3, 0, 12, 0, 40}))
      .Integer(57, 2)
      .Integer(59, 200)
      .Block(63, learning)
      .Block(66, {0x07})
      .String(67, "memo")
      .Integer(71, 2)
      .Block(72, {0x03, 0x01})
      .Integer(73, 1)
      .Block(74, {0x00})
      .Block(80, Int32Bytes({1, 2, -1, 4, -1, -1, 9}))
      .End();
}

TEST(ZD_Player, RecordWithoutChunksHasTheDefaults) {
  // The ID comes from the constructor, not from the record, so the hero built with 4 still reports
  // ID 4 after loading.
  TZetPlayerItem hero(4);
  LoadBytes(hero, {0x00});
  EXPECT_TRUE(hero.Name.empty());
  EXPECT_TRUE(hero.Title.empty());
  EXPECT_TRUE(hero.SpriteName.empty());
  EXPECT_TRUE(hero.FaceName.empty());
  EXPECT_TRUE(hero.Reserved67.empty());
  // Param(index, level) takes a parameter index from 0 to 5 and a level from 1 to 99. A cleared
  // hero reads 1 for most curves and 0 for max SP, equipment 0, commands -1, and 2 for both rank
  // kinds.
  ExpectFields({
      {"ID", hero.ID, 4},
      {"initial level", hero.InitialLevel, 1},
      {"final level", hero.FinalLevel, 99},
      {"critical hits", hero.CriticalHits, 1},
      {"critical chance", hero.CriticalChance, 30},
      {"translucent", hero.SpriteTranslucent, 0},
      {"two weapons", hero.TwoWeapons, 0},
      {"exp base", hero.ExpBase, 300},
      {"exp increase", hero.ExpIncrease, 300},
      {"exp correction", hero.ExpCorrection, 0},
      {"unarmed animation", hero.UnarmedAnimation, 1},
      {"class", hero.ClassID, 0},
      {"battle x", hero.BattleX, 220},
      {"battle y", hero.BattleY, 120},
      {"animation set", hero.BattleAnimationSet, 1},
      {"learning", hero.Learning.Count(), 0},
      {"max HP at 1", hero.Param(0, 1), 1},
      {"max SP at 50", hero.Param(1, 50), 0},
      {"attack at 99", hero.Param(2, 99), 1},
      {"agility at 1", hero.Param(5, 1), 1},
      {"equipment 0", hero.InitialEquipment(0), 0},
      {"equipment 4", hero.InitialEquipment(4), 0},
      {"command 0", hero.BattleCommand(0), -1},
      {"command 5", hero.BattleCommand(5), -1},
      {"condition rank 1", hero.StatusRank(1), 2},
      {"attribute rank 1", hero.AttribRank(1), 2},
  });
  EXPECT_EQ(SaveBytes(hero), ClearedHeroBytes());
}

TEST(ZD_Player, SmallRecordLoadsAndSavesByteExact) {
  TZetPlayerItem hero(1);
  LoadBytes(hero, SmallHeroBytes());
  EXPECT_EQ(hero.Name, "Alex");
  EXPECT_EQ(hero.Title, "Knight");
  EXPECT_EQ(hero.SpriteName, "Hero1");
  EXPECT_EQ(hero.Reserved67, "memo");
  // The curve bytes set max HP at level 1 to 48 and agility at level 99 to 999, leaving max HP at
  // level 2 at the default 1.
  ExpectFields({
      {"sprite index", hero.SpriteIndex, 2},
      {"translucent", hero.SpriteTranslucent, 1},
      {"final level", hero.FinalLevel, 50},
      {"critical chance 0 is kept", hero.CriticalChance, 0},
      {"two weapons", hero.TwoWeapons, 1},
      {"max HP at 1", hero.Param(0, 1), 48},
      {"max HP at 2", hero.Param(0, 2), 1},
      {"agility at 99", hero.Param(5, 99), 999},
      {"exp base", hero.ExpBase, 25},
      {"weapon", hero.InitialEquipment(0), 3},
      {"armour", hero.InitialEquipment(2), 12},
      {"accessory", hero.InitialEquipment(4), 40},
      {"class", hero.ClassID, 2},
      {"battle x", hero.BattleX, 200},
      {"learning count", hero.Learning.Count(), 2},
      {"first skill level", hero.Learning.ItemAt(0)->Level, 1},
      {"first skill", hero.Learning.ItemAt(0)->SkillID, 7},
      {"second skill level", hero.Learning.ItemAt(1)->Level, 5},
      {"chunk 66", hero.Reserved66, 7},
      {"condition rank 1", hero.StatusRank(1), 3},
      {"condition rank 2", hero.StatusRank(2), 1},
      {"attribute rank 1", hero.AttribRank(1), 0},
      {"command 0", hero.BattleCommand(0), 1},
      {"command 3", hero.BattleCommand(3), 4},
  });
  EXPECT_EQ(hero.Learning.ItemAt(2), nullptr);
  EXPECT_EQ(SaveBytes(hero), SmallHeroBytes());
}

// The setters with a parameter index of 6, level 0 or 100, or an equipment slot of 5 or -1 change
// nothing. The getters give 0 for parameters and equipment, -1 for commands and 2 for ranks.
// BattleCommand(6) gives -1 even though the seventh stored value is 9.
TEST(ZD_Player, AccessorsOutOfRangeGiveNeutralValues) {
  TZetPlayerItem hero(1);
  LoadBytes(hero, SmallHeroBytes());
  hero.SetParam(6, 1, 500);
  hero.SetParam(0, 0, 500);
  hero.SetParam(0, 100, 500);
  hero.SetInitialEquipment(5, 8);
  hero.SetInitialEquipment(-1, 8);
  ExpectFields({
      {"Param(0, 0)", hero.Param(0, 0), 0},
      {"Param(6, 1)", hero.Param(6, 1), 0},
      {"Param(0, 100)", hero.Param(0, 100), 0},
      {"Param(-1, 1)", hero.Param(-1, 1), 0},
      {"InitialEquipment(5)", hero.InitialEquipment(5), 0},
      {"InitialEquipment(-1)", hero.InitialEquipment(-1), 0},
      {"BattleCommand(6), stored 9", hero.BattleCommand(6), -1},
      {"BattleCommand(-1)", hero.BattleCommand(-1), -1},
      {"StatusRank(0)", hero.StatusRank(0), 2},
      {"StatusRank(3)", hero.StatusRank(3), 2},
      {"StatusRank(-5)", hero.StatusRank(-5), 2},
      {"AttribRank(2)", hero.AttribRank(2), 2},
      {"Learning.ItemAt(-1)", hero.Learning.ItemAt(-1) == nullptr, 1},
  });
  // Only in-range stores change anything.
  hero.SetInitialEquipment(1, 8);
  hero.SetParam(3, 10, 77);
  EXPECT_EQ(hero.InitialEquipment(1), 8);
  EXPECT_EQ(hero.Param(3, 10), 77);
}

// Rank id reads byte id - 1 only within the smaller of count and block length, whatever order the
// two chunks come in. For count 5 with block {0, 4}, id 2 reads 4 and id 3 lies past the block, so
// it gives 2. A negative count or a missing block gives 2.
TEST(ZD_Player, RanksAreReadWithinTheSmallerOfCountAndBlock) {
  struct RankCase {
    const char* what;
    Bytes record;
    int32_t id;
    int expected;
  };
  const Bytes countAbove = ChunkBuilder().Integer(71, 5).Block(72, {0x00, 0x04}).End();
  const Bytes countBelow = ChunkBuilder().Integer(71, 1).Block(72, {0x00, 0x04}).End();
  const Bytes blockFirst = ChunkBuilder().Block(72, {0x01, 0x03}).Integer(71, 2).End();
  const Bytes negative = ChunkBuilder().Integer(71, -3).Block(72, {0x00}).End();
  const Bytes noBlock = ChunkBuilder().Integer(71, 4).End();
  const RankCase cases[] = {
      {"count above block, inside", countAbove, 2, 4},
      {"count above block, past block", countAbove, 3, 2},
      {"count below block, inside count", countBelow, 1, 0},
      {"count below block, past count", countBelow, 2, 2},
      {"block before count", blockFirst, 2, 3},
      {"negative count", negative, 1, 2},
      {"count without block", noBlock, 1, 2},
  };
  for (const RankCase& c : cases) {
    TZetPlayerItem hero(1);
    LoadBytes(hero, c.record);
    EXPECT_EQ(hero.StatusRank(c.id), c.expected) << c.what;
  }
}

// The stored byte 4 sits past the loaded count of 1. Growing the count to 3 fills places 2 and 3
// with 2 instead of exposing that byte, and a negative attribute count leaves no ranks.
TEST(ZD_Player, SetRankCountKeepsReadableRanksAndFillsWithC) {
  TZetPlayerItem hero(1);
  LoadBytes(hero, ChunkBuilder().Integer(71, 1).Block(72, {0x00, 0x04}).End());
  hero.SetStatusRankCount(3);
  EXPECT_EQ(hero.StatusRank(1), 0);
  EXPECT_EQ(hero.StatusRank(2), 2);  // the byte past the old count was never a rank
  EXPECT_EQ(hero.StatusRank(3), 2);
  EXPECT_EQ(hero.StatusRank(4), 2);
  hero.SetAttribRankCount(-1);
  EXPECT_EQ(hero.AttribRank(1), 2);
}

// On save, trailing 2s are dropped while a 2 followed by another value stays. With a status
// database, ranks are cut to its number of conditions, so {3, 1, 4} with 2 conditions gives {3,
// 1}; more conditions than ranks adds nothing. Chunk 71 is written only when ranks remain, but
// block 72 always is. The trimmed record is reloaded and saved again to check that the trimmed
// form round-trips.
TEST(ZD_Player, SavingTrimsDefaultRanksAndRanksPastTheDatabase) {
  struct TrimCase {
    const char* what;
    Bytes ranks;
    int conditions;  // conditions in the database; -1: no database
    Bytes written;
  };
  const TrimCase cases[] = {
      {"trailing C ranks dropped", {3, 2, 2}, -1, {3}},
      {"inner C rank kept", {2, 0, 2}, -1, {2, 0}},
      {"all C ranks", {2, 2}, -1, {}},
      {"cut at the number of conditions", {3, 1, 4}, 2, {3, 1}},
      {"more conditions than ranks", {3, 2, 2}, 10, {3}},
  };
  for (const TrimCase& c : cases) {
    TZetStatus conditions;
    conditions.Resize(c.conditions < 0 ? 0 : c.conditions);
    // ScopedGlobal points ZetStatus at the local database, or at nullptr for the no-database
    // cases, and restores it when the iteration ends.
    ScopedGlobal<TZetStatus> global(ZetStatus, c.conditions < 0 ? nullptr : &conditions);
    TZetPlayerItem hero(1);
    LoadBytes(hero, ChunkBuilder().Integer(71, static_cast<int32_t>(c.ranks.size())).Block(72, c.ranks).End());
    TZetPlayerItem reread(1);
    LoadBytes(reread, SaveBytes(hero));
    ChunkBuilder expected;
    expected.Block(31, CurveBytes()).Block(51, WordBytes({0, 0, 0, 0, 0})).Block(63, {0x00});
    if (!c.written.empty()) expected.Integer(71, static_cast<int32_t>(c.written.size()));
    expected.Block(72, c.written).Block(74, {}).Block(80, Int32Bytes(kNoCommands));
    EXPECT_EQ(SaveBytes(reread), expected.End()) << c.what;
  }
}

TEST(ZD_Player, EveryTruncationRaisesAReadError) {
  const Bytes full = SmallHeroBytes();
  // Each prefix of the small hero must raise EReadError. A list whose single entry lost its last
  // byte must raise too, and it is left with no entries.
  ExpectEveryTruncationFails<TZetPlayerItem>(full, 1);
  TZetPlayer list;
  EXPECT_THROW(LoadBytes(list, ListBytes({{1, Bytes(full.begin(), full.end() - 1)}})), EReadError);
  EXPECT_EQ(list.Count(), 0);
}

TEST(ZD_Player, MissizedBlocksKeepTheirDefaults) {
  TZetPlayerItem hero(1);
  // A two-byte curve block and a one-byte command block do not have the sizes the record expects,
  // so they are ignored and their defaults stay. Chunk 7, written after them, still loads
  // InitialLevel 3.
  LoadBytes(hero, ChunkBuilder().Block(31, {0x05, 0x00}).Block(80, {0x01}).Integer(7, 3).End());
  EXPECT_EQ(hero.Param(0, 1), 1);
  EXPECT_EQ(hero.BattleCommand(0), -1);
  EXPECT_EQ(hero.InitialLevel, 3);
}

TEST(ZD_Player, LookupByIdRaisesTheMissingHeroMessage) {
  TZetPlayer heroes;
  heroes.Resize(2);
  {
    ScopedGlobal<TZetPlayer> global(ZetPlayer, &heroes);
    // GetByID returns the same pointer that Find gives on the global list. IDs 0, 3 and -1 raise
    // the message, and with the global set to nullptr any ID raises Exception.
    EXPECT_EQ(TZetPlayer::GetByID(2), heroes.Find(2));
    for (int32_t id : {0, 3, -1}) {
      try {
        TZetPlayer::GetByID(id);
        ADD_FAILURE() << "no exception for " << id;
      } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Un script d'évènement fait référence à un héros qui n'existe pas.");
      }
    }
  }
  ScopedGlobal<TZetPlayer> none(ZetPlayer, nullptr);
  EXPECT_THROW(TZetPlayer::GetByID(1), Exception);
}

}  // namespace
}  // namespace kestrel
