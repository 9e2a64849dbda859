// Monster records: defaults, the stored form, resistance ranks and lookups.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/ErrorMessage.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_Monster.h"
#include "data/ZD_Status.h"
#include "fixtures/ChunkBuilder.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::ChunkBuilder;
using testing::ListBytes;
using testing::LoadBytes;
using testing::SaveBytes;

// The stored form of a default action: its three fixed blocks.
const Bytes kDefaultAction = ChunkBuilder().Block(1, {0}).Block(2, {0}).Block(5, {0}).End();

// A database global pointed at a local object for the duration of a test.
template <typename T>
class GlobalScope {
 public:
  // Tests monster records: defaults after construction and after loading an empty record, a
  // byte-exact round trip with two actions, trimming of rank arrays on save, rank reads bounded by
  // both count and block, rank-count resizing, the critical-hit chance, lookups by ID and
  // truncated input. GlobalScope points a database global such as ZetStatus or ZetMonster at its
  // own object for one scope. It keeps the earlier pointer and puts it back in its destructor, so
  // code that consults the database sees a size the test controls and later tests see the original
  // global.
  explicit GlobalScope(T*& global) : global_(global), saved_(global) { global = &object_; }
  ~GlobalScope() { global_ = saved_; }
  T& object() { return object_; }

 private:
  T object_;
  T*& global_;
  T* saved_;
};

// A default action has its three ID fields at 1, Rating 50 and everything else 0 or false. The
// same check covers a fresh action and one loaded from kDefaultAction, which stores only chunks 1,
// 2 and 5.
void ExpectDefaultAction(const TZetMonsterActItem& a) {
  EXPECT_EQ(a.Kind, 0);
  EXPECT_EQ(a.Basic, 0);
  EXPECT_EQ(a.SkillId, 1);
  EXPECT_EQ(a.TransformId, 1);
  EXPECT_EQ(a.ConditionKind, 0);
  EXPECT_EQ(a.ConditionA, 0);
  EXPECT_EQ(a.ConditionB, 0);
  EXPECT_EQ(a.ConditionSwitch, 1);
  EXPECT_FALSE(a.SwitchOnAfter);
  EXPECT_EQ(a.SwitchOnId, 1);
  EXPECT_FALSE(a.SwitchOffAfter);
  EXPECT_EQ(a.SwitchOffId, 1);
  EXPECT_EQ(a.Rating, 50);
}

// The loaded record held MaxHp 999, four status ranks and an extra action before loading the end
// mark. Loading must reset all of it, leaving one default action with ID 1.
TEST(ZD_Monster, Defaults) {
  TZetMonsterItem fresh;
  TZetMonsterItem loaded;
  loaded.MaxHp = 999;
  loaded.SetStatusRankCount(4);
  loaded.Actions.Append();
  LoadBytes(loaded, {0x00});
  for (const TZetMonsterItem* m : {&fresh, &loaded}) {
    EXPECT_EQ(m->Name, "");
    EXPECT_EQ(m->Picture, "");
    EXPECT_EQ(m->Hue, 0);
    for (int32_t v : {m->MaxHp, m->MaxSp, m->Attack, m->Defense, m->Spirit, m->Agility}) EXPECT_EQ(v, 10);
    EXPECT_FALSE(m->Translucent);
    EXPECT_EQ(m->Experience, 0);
    EXPECT_EQ(m->Gold, 0);
    EXPECT_EQ(m->DropItem, 0);
    EXPECT_EQ(m->DropChance, 100);
    EXPECT_FALSE(m->CriticalHits);
    EXPECT_EQ(m->CriticalRate, 30);
    EXPECT_FALSE(m->MissesOften);
    EXPECT_FALSE(m->Floats);
    EXPECT_EQ(m->StatusRanks.Length(), 0);
    EXPECT_EQ(m->AttribRanks.Length(), 0);
    // With empty rank arrays, StatusRank falls back to 1 and AttribRank to 2; these are the same
    // values used to fill on resize and to trim on save.
    EXPECT_EQ(m->StatusRank(1), 1);
    EXPECT_EQ(m->AttribRank(1), 2);
    ASSERT_EQ(m->Actions.Count(), 1);
    EXPECT_EQ(m->Actions.ItemAt(0)->ID, 1);
    ExpectDefaultAction(*m->Actions.ItemAt(0));
    EXPECT_EQ(m->Actions.ItemAt(1), nullptr);
  }
  // Blocks and lists are always written; the action's fixed blocks too.
  EXPECT_EQ(SaveBytes(fresh),
            ChunkBuilder().Block(32, {}).Block(34, {}).Block(42, ListBytes({{1, kDefaultAction}})).End());
}

// Every action chunk from 1 to 13 is set to a non-default value. Flags are stored as one-byte
// blocks (chunks 1, 2, 5, 9 and 11) and the rest as integers.
TEST(ZD_Monster, LoadAndSaveByteExact) {
  const Bytes attack = ChunkBuilder()
                           .Block(1, {1})
                           .Block(2, {0})
                           .Integer(3, 7)
                           .Integer(4, 2)
                           .Block(5, {4})
                           .Integer(6, 10)
                           .Integer(7, 50)
                           .Integer(8, 3)
                           .Block(9, {1})
                           .Integer(10, 4)
                           .Block(11, {1})
                           .Integer(12, 5)
                           .Integer(13, 80)
                           .End();
  // MaxSp 0 and Defense -1 are written because they differ from the default 10. Status ranks {0,
  // 1, 4} end in a non-default 4, so all three survive the trim, and the single attribute rank 0
  // likewise.
  const Bytes bytes = ChunkBuilder()
                          .String(1, "Slime")
                          .String(2, "slime01")
                          .Integer(3, 180)
                          .Integer(4, 250)
                          .Integer(5, 0)
                          .Integer(6, 12)
                          .Integer(7, -1)
                          .Integer(8, 9)
                          .Integer(9, 300)
                          .Block(10, {1})
                          .Integer(11, 20)
                          .Integer(12, 15)
                          .Integer(13, 3)
                          .Integer(14, 25)
                          .Block(21, {1})
                          .Integer(22, 12)
                          .Block(26, {1})
                          .Block(28, {1})
                          .Integer(31, 3)
                          .Block(32, {0, 1, 4})
                          .Integer(33, 1)
                          .Block(34, {0})
                          .Block(42, ListBytes({{1, attack}, {2, kDefaultAction}}))
                          .End();
  TZetMonsterItem m;
  LoadBytes(m, bytes);
  EXPECT_EQ(m.Name, "Slime");
  EXPECT_EQ(m.Picture, "slime01");
  EXPECT_EQ(m.Hue, 180);
  EXPECT_EQ(m.MaxHp, 250);
  EXPECT_EQ(m.MaxSp, 0);
  EXPECT_EQ(m.Defense, -1);
  EXPECT_EQ(m.Agility, 300);
  EXPECT_TRUE(m.Translucent);
  EXPECT_EQ(m.DropChance, 25);
  EXPECT_TRUE(m.CriticalHits);
  EXPECT_EQ(m.CriticalRate, 12);
  EXPECT_TRUE(m.MissesOften);
  EXPECT_TRUE(m.Floats);
  // Rank id reads byte id - 1: StatusRank(1) is 0, StatusRank(3) is 4, and StatusRank(4) lies past
  // the count of 3, so it gives the default 1.
  EXPECT_EQ(m.StatusRank(1), 0);
  EXPECT_EQ(m.StatusRank(3), 4);
  EXPECT_EQ(m.StatusRank(4), 1);
  EXPECT_EQ(m.AttribRank(1), 0);
  EXPECT_EQ(m.AttribRank(2), 2);
  ASSERT_EQ(m.Actions.Count(), 2);
  const TZetMonsterActItem& a = *m.Actions.ItemAt(0);
  EXPECT_EQ(a.Kind, 1);
  EXPECT_EQ(a.SkillId, 7);
  EXPECT_EQ(a.TransformId, 2);
  EXPECT_EQ(a.ConditionKind, 4);
  EXPECT_EQ(a.ConditionA, 10);
  EXPECT_EQ(a.ConditionB, 50);
  EXPECT_EQ(a.ConditionSwitch, 3);
  EXPECT_TRUE(a.SwitchOnAfter);
  EXPECT_EQ(a.SwitchOnId, 4);
  EXPECT_TRUE(a.SwitchOffAfter);
  EXPECT_EQ(a.SwitchOffId, 5);
  EXPECT_EQ(a.Rating, 80);
  ExpectDefaultAction(*m.Actions.ItemAt(1));
  EXPECT_EQ(SaveBytes(m), bytes);
}

// On save, status ranks lose trailing 1s and attribute ranks trailing 2s; a default value with a
// non-default after it is kept. With a status database, status ranks are first cut to its number
// of conditions, so {0, 0, 0} with 2 conditions saves {0, 0}. The record in memory keeps its full
// arrays.
TEST(ZD_Monster, SaveTrimsTrailingDefaultRanks) {
  struct Case {
    const char* what;
    Bytes status, attrib;  // ranks as set
    int conditions;        // conditions in the database; -1: no database
    Bytes savedStatus, savedAttrib;
  };
  const Case cases[] = {
      {"status 2 1 1, attrib 1 2 2", {2, 1, 1}, {1, 2, 2}, -1, {2}, {1}},
      {"all default", {1, 1}, {2, 2, 2}, -1, {}, {}},
      {"a default inside is kept", {1, 3}, {2, 0}, -1, {1, 3}, {2, 0}},
      {"limited to the database's conditions", {0, 0, 0}, {}, 2, {0, 0}, {}},
  };
  for (const auto& c : cases) {
    // GlobalScope restores ZetStatus at the end of each iteration, including after it is set to
    // nullptr on the next line.
    GlobalScope<TZetStatus> status(ZetStatus);
    if (c.conditions < 0)
      ZetStatus = nullptr;
    else
      status.object().Resize(c.conditions);
    TZetMonsterItem m;
    // Setting Bytes and Count directly, instead of through SetStatusRankCount, leaves the arrays
    // holding exactly the case's bytes.
    m.StatusRanks.Bytes = c.status;
    m.StatusRanks.Count = static_cast<int32_t>(c.status.size());
    m.AttribRanks.Bytes = c.attrib;
    m.AttribRanks.Count = static_cast<int32_t>(c.attrib.size());
    TZetMonsterItem copy;
    LoadBytes(copy, SaveBytes(m));
    EXPECT_EQ(copy.StatusRanks.Bytes, c.savedStatus) << c.what;
    EXPECT_EQ(copy.StatusRanks.Count, static_cast<int32_t>(c.savedStatus.size())) << c.what;
    EXPECT_EQ(copy.AttribRanks.Bytes, c.savedAttrib) << c.what;
    EXPECT_EQ(copy.AttribRanks.Count, static_cast<int32_t>(c.savedAttrib.size())) << c.what;
    EXPECT_EQ(m.StatusRanks.Bytes, c.status) << "saving leaves the record as it was: " << c.what;
  }
}

// A rank is read only when id is at least 1 and no greater than both the count and the block
// length; otherwise the defaults 1 and 2 come back. For count 5 with block {0, 3}, id 3 reads
// index 2, past the block. A negative count means no ranks.
TEST(ZD_Monster, RanksAreReadOnlyInsideCountAndBlock) {
  struct Case {
    const char* what;
    int32_t count;
    Bytes block;
    int32_t id;
    uint8_t status, attrib;
  };
  const Case cases[] = {
      {"inside", 3, {0, 3, 4}, 2, 3, 3},
      {"id 0", 3, {0, 3, 4}, 0, 1, 2},
      {"negative id", 3, {0, 3, 4}, -1, 1, 2},
      {"past the array", 3, {0, 3, 4}, 4, 1, 2},
      {"count larger than the block", 5, {0, 3}, 3, 1, 2},
      {"block larger than the count", 1, {0, 3, 4}, 2, 1, 2},
      {"negative count", -7, {0, 3, 4}, 1, 1, 2},
  };
  for (const auto& c : cases) {
    const Bytes bytes =
        ChunkBuilder().Integer(31, c.count).Block(32, c.block).Integer(33, c.count).Block(34, c.block).End();
    TZetMonsterItem m;
    LoadBytes(m, bytes);
    EXPECT_EQ(m.StatusRank(c.id), c.status) << c.what;
    EXPECT_EQ(m.AttribRank(c.id), c.attrib) << c.what;
  }
}

// Growing fills the new places with the defaults, 1 for status and 2 for attributes. Shrinking to
// 1 and growing back to 2 refills the second place with 1 rather than bringing back an older
// value, and a negative count empties the array.
TEST(ZD_Monster, SetRankCountFillsWithTheDefaults) {
  TZetMonsterItem m;
  m.SetStatusRankCount(3);
  m.SetAttribRankCount(2);
  EXPECT_EQ(m.StatusRanks.Bytes, (Bytes{1, 1, 1}));
  EXPECT_EQ(m.AttribRanks.Bytes, (Bytes{2, 2}));
  m.StatusRanks.Bytes[0] = 4;
  m.SetStatusRankCount(1);
  m.SetStatusRankCount(2);
  EXPECT_EQ(m.StatusRanks.Bytes, (Bytes{4, 1}));
  m.SetAttribRankCount(-3);
  EXPECT_EQ(m.AttribRanks.Length(), 0);
}

// With CriticalHits on and a positive rate, the chance is 100 / rate: rate 30 gives 3.33 percent
// and rate 1 gives 100. Off, or a rate of 0 or below, gives 0.
TEST(ZD_Monster, CriticalChance) {
  struct Case {
    bool on;
    int32_t rate;
    double percent;
  };
  const Case cases[] = {{false, 30, 0.0}, {true, 30, 100.0 / 30}, {true, 1, 100.0}, {true, 0, 0.0}, {true, -4, 0.0}};
  for (const auto& c : cases) {
    TZetMonsterItem m;
    m.CriticalHits = c.on;
    m.CriticalRate = c.rate;
    EXPECT_DOUBLE_EQ(m.CriticalChance(), c.percent) << c.on << " " << c.rate;
  }
}

// Valid IDs run from 1 to Count. IDs 0, 3 and -1 raise the message. The inner braces end the
// GlobalScope, so ZetMonster is back to its saved value before it is nulled for the last check.
TEST(ZD_Monster, LookupByIdRaisesTheMissingMonsterMessage) {
  const std::string missing = "Un script d'évènement fait référence à un monstre qui n'existe pas.";
  {
    GlobalScope<TZetMonster> monsters(ZetMonster);
    monsters.object().Resize(2);
    EXPECT_EQ(TZetMonster::GetByID(2)->ID, 2);
    for (int32_t id : {0, 3, -1}) {
      try {
        TZetMonster::GetByID(id);
        ADD_FAILURE() << "no exception for " << id;
      } catch (const Exception& e) {
        EXPECT_EQ(e.what(), missing);
      }
    }
  }
  TZetMonster* saved = ZetMonster;
  ZetMonster = nullptr;
  EXPECT_THROW(TZetMonster::GetByID(1), Exception);
  ZetMonster = saved;
}

TEST(ZD_Monster, TruncatedRecordsRaiseReadError) {
  TZetMonsterItem m;
  m.Name = "Bat";
  m.MaxHp = 5000;
  m.SetStatusRankCount(2);
  // The second rank is set to 0, which is not the default, so both ranks are written and the
  // record has more bytes to cut.
  m.StatusRanks.Bytes[1] = 0;
  m.Actions.Append()->Rating = 9;
  const Bytes bytes = SaveBytes(m);
  for (size_t n = 0; n < bytes.size(); ++n) {
    TZetMonsterItem broken;
    EXPECT_THROW(LoadBytes(broken, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n))), EReadError)
        << n;
  }
  // A list that breaks off is left empty.
  TZetMonster list;
  TMemoryStream whole;
  list.Resize(3);
  list.SaveToStream(whole);
  whole.Data().pop_back();
  // SaveToStream leaves the position at the end, so the stream is rewound before it is read back.
  whole.SetPosition(0);
  EXPECT_THROW(list.LoadFromStream(whole), EReadError);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace kestrel
