// The system record, its music and sound records and the battle-test party.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "fixtures/ChunkBuilder.h"
#include "data/ErrorMessage.h"
#include "data/ZD_System.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::ChunkBuilder;
using testing::ListBytes;
using testing::LoadBytes;
using testing::SaveBytes;
using testing::WordBytes;

// Chunk 1, with a length of 5, holding the name "(OFF)": the name chunk that cleared music and
// sound streams still write.
const Bytes kOffName = {0x01, 0x05, '(', 'O', 'F', 'F', ')'};

// Takes the first block by value and appends the second to it, so callers can pass temporaries.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The stream of a cleared music or sound: only its name, which is never omitted.
Bytes SilentBytes() { return Concat(kOffName, {0x00}); }

// A small system record in the order the record writes it: a boat sheet, a
// party of three, two menu commands, a battle music, a cursor sound, a
// transition, a one-member test party, the save counter and mirrored battlers.
Bytes SmallSystemBytes(int32_t saveCount) {
  ChunkBuilder b;
  b.String(11, "Boat").Integer(14, 3);
  // Party and menu blocks hold 16-bit words after their count chunks (21 and 26).
  b.Integer(21, 3).Block(22, WordBytes({2, 5, 7}));
  b.Integer(26, 2).Block(27, WordBytes({1, 4}));
  // Chunks 31 to 38 are the eight music slots. Chunk 32 is Musics[1], which the round-trip test
  // reads back.
  for (int id = 31; id <= 38; ++id) {
    if (id == 32)
      b.Block(id, ChunkBuilder().String(1, "Battle1").Integer(2, 1500).Integer(3, 80).End());
    else
      b.Block(id, SilentBytes());
  }
  // Chunks 41 to 52 are the twelve sound slots. Chunk 41 is Sounds[0], and its chunk 5 is its
  // balance.
  for (int id = 41; id <= 52; ++id) {
    if (id == 41)
      b.Block(id, ChunkBuilder().String(1, "Cursor1").Integer(5, 20).End());
    else
      b.Block(id, SilentBytes());
  }
  // Chunks 61 to 66 each hold one transition byte. Chunk 63 is Transitions[2], which holds 7 here.
  for (int id = 61; id <= 66; ++id) b.Block(id, {static_cast<uint8_t>(id == 63 ? 7 : 0)});
  b.Block(82, {0x01});
  // Hero 2 at level 10, with chunk 11 as equipment slot 0 (300) and chunk 15 as slot 4 (9).
  const Bytes member = ChunkBuilder().Integer(1, 2).Integer(2, 10).Integer(11, 300).Integer(15, 9).End();
  b.Block(85, ListBytes({{1, member}}));
  if (saveCount != 0) b.Integer(91, saveCount);  // omitted at its default
  // Chunk 101 holds the mirrored-battlers flag, read back as MirrorBattlers.
  b.Block(101, {0x01});
  return b.End();
}

TEST(ZD_System, ClearedRecordHasTheDefaults) {
  TZetSystem system;
  LoadBytes(system, {0x00});
  struct Case {
    const char* what;
    int64_t actual;
    int64_t expected;
  };
  // The values are widened to int64_t, so signed fields and unsigned counts compare in a single
  // table.
  const Case cases[] = {
      {"PartySize", system.PartySize, 1},
      {"PartyMember(0)", system.PartyMember(0), 1},
      {"MenuCommandCount", system.MenuCommandCount, 1},
      {"MenuCommand(0)", system.MenuCommand(0), 0},
      {"chunk 10", system.Reserved10, 2000},
      {"chunk 81", system.Reserved81, 1},
      {"chunk 82", system.Reserved82, 1},
      {"chunk 94", system.Reserved94, 1},
      {"SaveCount", system.SaveCount, 0},
      {"MirrorBattlers", system.MirrorBattlers, 0},
      {"TestParty.Count", system.TestParty.Count(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
  // All eight music slots clear to the same silent values, with tempo and volume 100 and balance
  // 50.
  for (const TZetMusic& music : system.Musics) {
    EXPECT_EQ(music.Name, "(OFF)");
    EXPECT_EQ(music.FadeIn, 0);
    EXPECT_EQ(music.Volume, 100);
    EXPECT_EQ(music.Tempo, 100);
    EXPECT_EQ(music.Balance, 50);
  }
  for (const TZetSound& sound : system.Sounds) {
    EXPECT_EQ(sound.Name, "(OFF)");
    EXPECT_EQ(sound.Volume, 100);
    EXPECT_EQ(sound.Tempo, 100);
    EXPECT_EQ(sound.Balance, 50);
  }
  // Each of the six transitions clears to 0.
  for (uint8_t transition : system.Transitions) EXPECT_EQ(transition, 0);
}

TEST(ZD_System, ClearedRecordWritesOnlyItsAlwaysWrittenChunks) {
  ChunkBuilder b;
  // A system that was never loaded still writes its party of one (member 1), its single menu
  // command 0, every music and sound slot as a silent stream, a zero byte for each transition,
  // chunk 82 and an empty test-party list. Chunks 10, 81 and 94 stay out at their defaults.
  b.Block(22, WordBytes({1})).Block(27, WordBytes({0}));
  for (int id = 31; id <= 38; ++id) b.Block(id, SilentBytes());
  for (int id = 41; id <= 52; ++id) b.Block(id, SilentBytes());
  for (int id = 61; id <= 66; ++id) b.Block(id, {0x00});
  b.Block(82, {0x01}).Block(85, {0x00});
  b.Integer(91, 1);  // the save itself raised the counter
  TZetSystem system;
  // SaveBytes changes the object it saves: the counter goes from 0 to 1 before chunk 91 is
  // written.
  EXPECT_EQ(SaveBytes(system), b.End());
  EXPECT_EQ(system.SaveCount, 1);
}

TEST(ZD_System, SmallRecordLoadsAndSavesByteExact) {
  TZetSystem system;
  // A counter of 41 is loaded so that the save can be checked to write 42.
  LoadBytes(system, SmallSystemBytes(41));

  EXPECT_EQ(system.BoatSpriteName, "Boat");
  EXPECT_EQ(system.BoatSpriteIndex, 3);
  EXPECT_EQ(system.Musics[1].Name, "Battle1");
  EXPECT_EQ(system.Musics[1].FadeIn, 1500);
  EXPECT_EQ(system.Musics[1].Volume, 80);
  EXPECT_EQ(system.Sounds[0].Name, "Cursor1");
  EXPECT_EQ(system.Sounds[0].Balance, 20);
  EXPECT_EQ(system.Transitions[2], 7);
  EXPECT_EQ(system.MirrorBattlers, 1);
  // ASSERT stops the test here, before a null member would be dereferenced.
  ASSERT_NE(system.TestParty.ItemAt(0), nullptr);
  EXPECT_EQ(system.TestParty.ItemAt(0)->Hero, 2);
  EXPECT_EQ(system.TestParty.ItemAt(0)->Level, 10);
  // Equipment slots start at 0: slot 0 comes from chunk 11 and slot 4 from chunk 15.
  EXPECT_EQ(system.TestParty.ItemAt(0)->Equipment(0), 300);
  EXPECT_EQ(system.TestParty.ItemAt(0)->Equipment(4), 9);
  EXPECT_EQ(system.SaveCount, 41);

  // Saving writes the same bytes, with the counter one higher.
  EXPECT_EQ(SaveBytes(system), SmallSystemBytes(42));
  EXPECT_EQ(system.SaveCount, 42);
}

TEST(ZD_System, EverySaveRaisesTheCounterByOne) {
  struct Case {
    int32_t before;
    int32_t after;
  };
  // The case -1 → 0 also checks that a counter that reaches 0 is left out of the bytes, just as
  // the builder leaves it out.
  const Case cases[] = {{0, 1}, {-1, 0}, {INT32_MAX, INT32_MIN}};  // wraps like the 32-bit field
  for (const Case& c : cases) {
    TZetSystem system;
    LoadBytes(system, SmallSystemBytes(c.before));
    EXPECT_EQ(SaveBytes(system), SmallSystemBytes(c.after)) << c.before;
    EXPECT_EQ(system.SaveCount, c.after);
  }
}

TEST(ZD_System, AssignCopiesWithoutRaisingEitherCounter) {
  TZetSystem source;
  LoadBytes(source, SmallSystemBytes(41));
  TZetSystem copy;
  // Assign copies every field, the counter and the test party included, and neither object's
  // counter changes.
  copy.Assign(source);
  EXPECT_EQ(source.SaveCount, 41);
  EXPECT_EQ(copy.SaveCount, 41);
  EXPECT_EQ(copy.PartyMember(2), 7);
  // Musics[1] is compared with Equals, the same field-by-field test that the music streams use.
  EXPECT_TRUE(copy.Musics[1].Equals(source.Musics[1]));
  EXPECT_EQ(copy.TestParty.Count(), 1);
}

// PartyMember and MenuCommand index from 0. They answer 0 for a negative index, for an index at or
// past the count, and for an index past the stored words.
TEST(ZD_System, PositionsOutsideTheBlocksAnswerZero) {
  struct Case {
    const char* what;
    Bytes record;
    std::function<int32_t(const TZetSystem&)> read;
    int32_t expected;
  };
  const Bytes threeMembers = ChunkBuilder().Integer(21, 3).Block(22, WordBytes({2, 5, 7})).End();
  // A damaged file: five members declared, two stored.
  const Bytes shortParty = ChunkBuilder().Integer(21, 5).Block(22, WordBytes({2, 5})).End();
  // A count below the block: entries past the count are not members.
  const Bytes longParty = ChunkBuilder().Integer(21, 1).Block(22, WordBytes({2, 5})).End();
  // Three bytes for two words: the odd third byte is read as the low byte of the second command,
  // so MenuCommand(1) gives 9.
  const Bytes oddBlock = ChunkBuilder().Integer(26, 2).Block(27, {0x04, 0x00, 0x09}).End();
  // A negative count gives no members at all, even index 0.
  const Bytes negativeCount = ChunkBuilder().Integer(21, -4).End();
  const Case cases[] = {
      {"member 2 of 3", threeMembers, [](const TZetSystem& s) { return s.PartyMember(2); }, 7},
      {"member 3 of 3", threeMembers, [](const TZetSystem& s) { return s.PartyMember(3); }, 0},
      {"member -1", threeMembers, [](const TZetSystem& s) { return s.PartyMember(-1); }, 0},
      {"member 1 of a short block", shortParty, [](const TZetSystem& s) { return s.PartyMember(1); }, 5},
      {"member 2 of a short block", shortParty, [](const TZetSystem& s) { return s.PartyMember(2); }, 0},
      {"member past the count", longParty, [](const TZetSystem& s) { return s.PartyMember(1); }, 0},
      {"negative count", negativeCount, [](const TZetSystem& s) { return s.PartyMember(0); }, 0},
      {"command 0", oddBlock, [](const TZetSystem& s) { return s.MenuCommand(0); }, 4},
      {"half-stored command", oddBlock, [](const TZetSystem& s) { return s.MenuCommand(1); }, 9},
      {"command 2 of 2", oddBlock, [](const TZetSystem& s) { return s.MenuCommand(2); }, 0},
  };
  for (const Case& c : cases) {
    TZetSystem system;
    LoadBytes(system, c.record);
    EXPECT_EQ(c.read(system), c.expected) << c.what;
  }
}

// Saving writes as many words as the smaller of the count and the stored vector, and none when the
// count is negative. The count chunk itself is written back unchanged.
TEST(ZD_System, SavedBlocksNeverReachPastWhatIsStored) {
  struct Case {
    int32_t declared;
    std::vector<uint16_t> stored;
    std::vector<uint16_t> written;
  };
  const Case cases[] = {
      {5, {2, 5}, {2, 5}},  // count above the block: only what exists
      {1, {2, 5}, {2}},     // count below the block: the count decides
      {-3, {2, 5}, {}},     // a negative count writes an empty block
  };
  for (const Case& c : cases) {
    TZetSystem system;
    system.PartySize = c.declared;
    system.Party = c.stored;
    TZetSystem reread;
    // The words are checked by loading the saved bytes into a fresh system, not by inspecting the
    // bytes.
    LoadBytes(reread, SaveBytes(system));
    EXPECT_EQ(reread.Party, c.written) << "declared " << c.declared;
    EXPECT_EQ(reread.PartySize, c.declared);
  }
}

TEST(ZD_System, TestPartyEquipmentSlotsAreTheLow16BitsOfTheirChunks) {
  // A slot's chunk may carry the next slot in its high half (shield 4 over
  // weapon 300 here); the item ID is only the low half.
  const Bytes record =
      ChunkBuilder().Integer(11, (4 << 16) | 300).Integer(12, 4).Integer(13, 65535).Integer(15, -1).End();
  TZetTestPlayerItem item;
  LoadBytes(item, record);
  struct Case {
    int slot;
    int32_t expected;
  };
  const Case cases[] = {{-1, 0}, {0, 300}, {1, 4}, {2, 65535}, {3, 0}, {4, 65535}, {5, 0}};
  // Slots -1 and 5 lie outside the five slots and answer 0.
  for (const Case& c : cases) EXPECT_EQ(item.Equipment(c.slot), c.expected) << "slot " << c.slot;
  // Hero and Level default to 1 when their chunks are absent.
  EXPECT_EQ(item.Hero, 1);
  EXPECT_EQ(item.Level, 1);
  // Saving writes the full 32-bit chunk values, so the high half of chunk 11 survives the round
  // trip.
  EXPECT_EQ(SaveBytes(item), record);

  TZetTestPlayer party;
  // ItemAt answers null for any index outside 0 to Count()-1, including every index of an empty
  // party.
  EXPECT_EQ(party.ItemAt(0), nullptr);
  party.Append();
  EXPECT_NE(party.ItemAt(0), nullptr);
  EXPECT_EQ(party.ItemAt(1), nullptr);
  EXPECT_EQ(party.ItemAt(-1), nullptr);
}

TEST(ZD_System, MusicAndSoundStreamsCopiesAndEquality) {
  TZetMusic music;
  EXPECT_EQ(SaveBytes(music), SilentBytes());  // "(OFF)" is still written
  TZetSound sound;
  EXPECT_EQ(SaveBytes(sound), SilentBytes());

  // A sound has no chunk 2: a stray one is skipped by its length.
  LoadBytes(sound, ChunkBuilder().String(1, "Door").Integer(2, 77).Integer(4, 150).End());
  EXPECT_EQ(sound.Name, "Door");
  EXPECT_EQ(sound.Tempo, 150);
  // The stray chunk 2 is not kept: saving writes only the chunks a sound has.
  EXPECT_EQ(SaveBytes(sound), ChunkBuilder().String(1, "Door").Integer(4, 150).End());

  // Chunk 5 is written as 0 here, which differs from its default.
  LoadBytes(music, ChunkBuilder().String(1, "Town").Integer(2, 2000).Integer(5, 0).End());
  TZetMusic copy;
  copy.Assign(music);
  EXPECT_TRUE(copy.Equals(music));
  copy.Balance = 1;
  EXPECT_FALSE(copy.Equals(music));
  // The second Assign restores equality, so the name is the only difference checked next.
  copy.Assign(music);
  copy.Name = "town";  // names compare case-sensitively
  EXPECT_FALSE(copy.Equals(music));

  // A record of another class changes nothing.
  TZetMusic untouched;
  // Assign checks the class of its source: a sound given to a music leaves it equal to a default
  // music, and the reverse also holds.
  untouched.Assign(sound);
  EXPECT_TRUE(untouched.Equals(TZetMusic()));
  TZetSound alsoUntouched;
  alsoUntouched.Assign(music);
  EXPECT_TRUE(alsoUntouched.Equals(TZetSound()));
}

TEST(ZD_System, TruncatedRecordsRaiseAReadError) {
  struct Case {
    const char* what;
    std::function<void(const Bytes&)> load;
    Bytes whole;
  };
  const Case cases[] = {
      {"system", [](const Bytes& b) { TZetSystem r; LoadBytes(r, b); }, SmallSystemBytes(41)},
      {"music", [](const Bytes& b) { TZetMusic r; LoadBytes(r, b); },
       ChunkBuilder().String(1, "Town").Integer(2, 2000).End()},
      {"test party", [](const Bytes& b) { TZetTestPlayer r; LoadBytes(r, b); },
       ListBytes({{1, ChunkBuilder().Integer(11, 300).End()}})},
  };
  for (const Case& c : cases) {
    // Each whole stream must load first, so the throws that follow come only from the cut.
    EXPECT_NO_THROW(c.load(c.whole)) << c.what;
    // Length 0 is included: an empty stream is a read error, unlike the lone zero byte, which is a
    // record with no chunks.
    for (size_t length = 0; length < c.whole.size(); ++length) {
      const Bytes prefix(c.whole.begin(), c.whole.begin() + static_cast<std::ptrdiff_t>(length));
      EXPECT_THROW(c.load(prefix), EReadError) << c.what << " cut at " << length;
    }
  }
}

}  // namespace
}  // namespace kestrel
