// Troops: members, terrains, battle event pages with their triggers and scripts.
#include <gtest/gtest.h>

#include <string>

#include "data/ErrorMessage.h"
#include "data/ZD_MonGroup.h"
#include "fixtures/ChunkBuilder.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::ChunkBuilder;
using testing::ListBytes;
using testing::LoadBytes;
using testing::SaveBytes;
using testing::WordBytes;

// Tests the troop record. A record with no chunks falls back to defaults and writes a fixed
// minimal form. A full record loads and saves back to the identical bytes. Terrain checks and
// script reads stay within what was stored. Lookups by ID raise the missing-troop message, and
// every cut-short record raises EReadError. Records are built with ChunkBuilder and ListBytes,
// then passed through LoadBytes and SaveBytes, so each byte comparison depends on the fixtures
// producing chunks in the order the record writes them. The four zero bytes here are the stored
// form of the line a cleared page's script holds: code 0 with no parameters.
const Bytes kEndLine = {0x00, 0x00, 0x00, 0x00};
// A single script line that the byte-exact test reads back with code 10110 and text Hola; followed
// by kEndLine it makes a two-line script.
const Bytes kHolaLine = {0xCE, 0x7E, 0x00, 0x04, 'H', 'o', 'l', 'a', 0x00};

// The stored form of a page with the given trigger bytes and script block.
Bytes PageBytes(const Bytes& trigger, const Bytes& script) {
  // Chunk 11 carries the script's byte length and chunk 12 the script itself, so the two normally
  // agree; the damaged-page test below breaks that agreement on purpose.
  return ChunkBuilder()
      .Block(2, trigger)
      .Integer(11, static_cast<int32_t>(script.size()))
      .Block(12, script)
      .End();
}

// The trigger a fresh page writes: only chunk 1, the flags, as a two-byte zero block, since every
// other trigger chunk equals its default and is left out.
const Bytes kDefaultTrigger = ChunkBuilder().Block(1, {0, 0}).End();

// Comparing a fresh item with one that held members, terrains and a second page before loading
// just the end mark shows that loading resets every field instead of keeping earlier content.
TEST(ZD_MonGroup, Defaults) {
  TZetMonGroupItem fresh;
  TZetMonGroupItem loaded;
  loaded.Members.Append();
  loaded.Terrains.Resize(3, 0);
  loaded.Pages.Append();
  LoadBytes(loaded, {0x00});
  for (const TZetMonGroupItem* t : {&fresh, &loaded}) {
    EXPECT_EQ(t->Name, "");
    EXPECT_EQ(t->Members.Count(), 0);
    EXPECT_EQ(t->AutoArrange, 0);
    EXPECT_EQ(t->Terrains.Length(), 0);
    EXPECT_FALSE(t->RandomAppearance);
    // Even a record with no chunks yields exactly one page, with ID 1, rather than zero pages.
    ASSERT_EQ(t->Pages.Count(), 1);
    const TZetBattleEventPageItem* page = t->Pages.Find(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Trigger.Flags, 0);
    // A cleared page holds one end line, like every other page.
    ASSERT_EQ(page->Script.Count(), 1);
    EXPECT_EQ(page->Script.Line(0).Code, 0);
    EXPECT_EQ(page->Script.Line(0).ParamCount(), 0);
  }
  // Chunks 2 (members, an empty list), 5 (terrains, empty) and 11 (pages) are written even at
  // their defaults; chunks 1, 3, 4 and 6 equal their defaults and are left out.
  EXPECT_EQ(SaveBytes(fresh), ChunkBuilder()
                                  .Block(2, {0})
                                  .Block(5, {})
                                  .Block(11, ListBytes({{1, PageBytes(kDefaultTrigger, kEndLine)}}))
                                  .End());

  TZetBattleEventTrigger trigger;
  LoadBytes(trigger, {0x00});
  // Defaults in chunk order 2 to 23, so index i belongs to chunk i + 2 as the failure message
  // prints; the three range maxima default to 100 and the ID fields to 1.
  const int32_t expected[] = {1, 1, 1, 0, 0, 0, 0, 100, 0, 0, 100, 1, 0, 100, 0, 0, 0, 1, 0, 0, 1, 1};
  const int32_t actual[] = {trigger.SwitchA,      trigger.SwitchB,      trigger.VariableId, trigger.VariableValue,
                            trigger.PartyTurnA,   trigger.PartyTurnB,   trigger.FatigueMin, trigger.FatigueMax,
                            trigger.MonsterIndex, trigger.MonsterHpMin, trigger.MonsterHpMax, trigger.HeroId,
                            trigger.HeroHpMin,    trigger.HeroHpMax,    trigger.MonsterTurnIndex,
                            trigger.MonsterTurnA, trigger.MonsterTurnB, trigger.HeroTurnId, trigger.HeroTurnA,
                            trigger.HeroTurnB,    trigger.CommandHeroId, trigger.CommandId};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(actual[i], expected[i]) << "chunk " << i + 2;
  EXPECT_EQ(trigger.Flags, 0);

  // A lone member with no chunks gets MonsterId 1 and saves as only the end mark, because no field
  // differs from its default.
  TZetMonGroupMonsterItem member;
  LoadBytes(member, {0x00});
  EXPECT_EQ(member.MonsterId, 1);
  EXPECT_EQ(member.X, 0);
  EXPECT_EQ(member.Y, 0);
  EXPECT_FALSE(member.Hidden);
  EXPECT_EQ(SaveBytes(member), Bytes{0});
}

// The chunks must stay in the order the record writes them, or the final byte comparison fails
// even though every field loads.
TEST(ZD_MonGroup, LoadAndSaveByteExact) {
  const Bytes members = ListBytes({{1, ChunkBuilder().Integer(1, 4).Integer(2, 100).Integer(3, 80).End()},
                                   {2, ChunkBuilder().Integer(1, 5).Integer(2, -8).Block(4, {1}).End()}});
  ChunkBuilder trigger;
  trigger.Block(1, WordBytes({0x0301}));
  // Trigger chunk id gets id * 10. SwitchA (chunk 2) becomes 20, HeroHpMax (chunk 15) becomes 150
  // and CommandId (chunk 23) becomes 230, which the checks below read back.
  for (int id = 2; id <= 23; ++id) trigger.Integer(id, id * 10);
  Bytes script = kHolaLine;
  script.insert(script.end(), kEndLine.begin(), kEndLine.end());
  // Pages 1 and 3 with no page 2: page IDs are kept as stored, so Find(2) later returns null.
  const Bytes pages = ListBytes({{1, PageBytes(trigger.End(), script)}, {3, PageBytes(kDefaultTrigger, kEndLine)}});
  const Bytes bytes = ChunkBuilder()
                          .String(1, "Slime x2")
                          .Block(2, members)
                          .Integer(3, 1)
                          .Integer(4, 3)
                          .Block(5, {1, 0, 1})
                          .Block(6, {1})
                          .Block(11, pages)
                          .End();
  TZetMonGroupItem t;
  LoadBytes(t, bytes);
  EXPECT_EQ(t.Name, "Slime x2");
  ASSERT_EQ(t.Members.Count(), 2);
  EXPECT_EQ(t.Members.ItemAt(0)->MonsterId, 4);
  EXPECT_EQ(t.Members.ItemAt(0)->X, 100);
  EXPECT_EQ(t.Members.ItemAt(0)->Y, 80);
  EXPECT_FALSE(t.Members.ItemAt(0)->Hidden);
  EXPECT_EQ(t.Members.ItemAt(1)->X, -8);
  EXPECT_TRUE(t.Members.ItemAt(1)->Hidden);
  // ItemAt past the last member returns nullptr instead of raising.
  EXPECT_EQ(t.Members.ItemAt(2), nullptr);
  EXPECT_EQ(t.AutoArrange, 1);
  EXPECT_TRUE(t.RandomAppearance);
  ASSERT_EQ(t.Pages.Count(), 2);
  const TZetBattleEventPageItem* page = t.Pages.Find(1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Trigger.Flags, 0x0301);
  EXPECT_EQ(page->Trigger.SwitchA, 20);
  EXPECT_EQ(page->Trigger.HeroHpMax, 150);
  EXPECT_EQ(page->Trigger.CommandId, 230);
  ASSERT_EQ(page->Script.Count(), 2);
  EXPECT_EQ(page->Script.Line(0).Code, 10110);
  EXPECT_EQ(page->Script.Line(0).Text, "Hola");
  EXPECT_EQ(t.Pages.Find(2), nullptr);
  EXPECT_NE(t.Pages.Find(3), nullptr);
  EXPECT_EQ(SaveBytes(t), bytes);
}

// A terrain n reads byte n - 1, and is refused only when that byte lies inside both the count
// (chunk 4) and the block (chunk 5) and is zero. For count 5 with block {0, 0}, terrain 3 reads
// index 2, past the block, so it is allowed. Terrain 0 reads index -1 and is also allowed.
TEST(ZD_MonGroup, TerrainAllowed) {
  struct Case {
    const char* what;
    int32_t count;
    Bytes block;
    int32_t terrain;
    bool allowed;
  };
  const Case cases[] = {
      {"listed", 3, {1, 0, 1}, 1, true},
      {"excluded", 3, {1, 0, 1}, 2, false},
      {"terrain 0", 3, {0, 0, 0}, 0, true},
      {"beyond the array", 3, {0, 0, 0}, 4, true},
      {"count larger than the block", 5, {0, 0}, 3, true},
      {"block larger than the count", 1, {0, 0, 0}, 2, true},
      {"any non-zero byte", 1, {7}, 1, true},
      {"no array", 0, {}, 1, true},
  };
  for (const auto& c : cases) {
    TZetMonGroupItem t;
    LoadBytes(t, ChunkBuilder().Integer(4, c.count).Block(5, c.block).End());
    EXPECT_EQ(t.TerrainAllowed(c.terrain), c.allowed) << c.what;
  }
}

// Chunk 11 claims 40 bytes but chunk 12 holds one line and no end line. The script decoder stops
// at the end of its block, giving one line instead of reading into the chunks that follow.
TEST(ZD_MonGroup, PageScriptNeverReadsPastItsBlock) {
  // A damaged page claims 40 script bytes but stores one line.
  const Bytes page = ChunkBuilder().Block(2, kDefaultTrigger).Integer(11, 40).Block(12, kHolaLine).End();
  TZetBattleEventPage pages;
  TMemoryStream s(ListBytes({{1, page}}));
  pages.LoadFromStream(s);
  ASSERT_EQ(pages.Count(), 1);
  ASSERT_EQ(pages.Find(1)->Script.Count(), 1);
  EXPECT_EQ(pages.Find(1)->Script.Line(0).Text, "Hola");
}

// GetByID reads the global ZetMonGroup, so the test points it at a local list of two and restores
// it afterwards. IDs 0 and 3 fall outside 1 to 2 and raise the message, and a null global raises
// as well.
TEST(ZD_MonGroup, LookupByIdRaisesTheMissingTroopMessage) {
  const std::string missing = "Un script d'évènement fait référence à un groupe de monstres qui n'existe pas.";
  TZetMonGroup troops;
  troops.Resize(2);
  TZetMonGroup* saved = ZetMonGroup;
  ZetMonGroup = &troops;
  EXPECT_EQ(TZetMonGroup::GetByID(2)->ID, 2);
  for (int32_t id : {0, 3}) {
    try {
      TZetMonGroup::GetByID(id);
      ADD_FAILURE() << id;
    } catch (const Exception& e) {
      EXPECT_EQ(e.what(), missing);
    }
  }
  ZetMonGroup = nullptr;
  EXPECT_THROW(TZetMonGroup::GetByID(1), Exception);
  ZetMonGroup = saved;
}

// Each prefix of the saved record, from empty up to one byte short, must raise EReadError; n never
// reaches the full size, so the whole record is not loaded here.
TEST(ZD_MonGroup, TruncatedRecordsRaiseReadError) {
  TZetMonGroupItem t;
  t.Name = "Bats";
  t.Members.Append()->MonsterId = 300;
  t.Terrains.Resize(2, 1);
  // Page 1 exists on any fresh item, so Find(1) is not null. The flags value makes the trigger's
  // flags block differ from the default one.
  t.Pages.Find(1)->Trigger.Flags = 0x200;
  const Bytes bytes = SaveBytes(t);
  for (size_t n = 0; n < bytes.size(); ++n) {
    TZetMonGroupItem broken;
    EXPECT_THROW(LoadBytes(broken, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n))), EReadError)
        << n;
  }
}

}  // namespace
}  // namespace kestrel
