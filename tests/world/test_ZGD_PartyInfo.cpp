/*
 * Tests the party record's rules: membership, a sorted inventory, gold, timers, turn matching,
 * party figures and its save chunk. The fixture makes five heroes, sets the database's initial
 * party and starts a new game, so each test begins with members 2 and 1. Tests reach the global
 * party record through party(), and read its inventory as flat pairs, so an expectation such as
 * {3, 2, 7, 1} means item 3 twice, then item 7 once.
 */
#include "world/ZGD_PartyInfo.h"

#include <gtest/gtest.h>

#include "world/HeroFixtures.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::ChunkBuilder;
using testing::HeroWorld;
using testing::LoadBytes;
using testing::SaveBytes;
using testing::WordBytes;

class PartyInfoTest : public ::testing::Test {
 protected:
  // The heroes must exist before NewGame copies the initial party, or the ids in it would name no
  // heroes.
  PartyInfoTest() {
    world.MakeHeroes(5);
    world.SetInitialParty({2, 1, 9});  // 9 is no hero: left out
    world.NewGame();
  }
  TZetgPartyInfo& party() { return *ZetgPartyInfo; }
  std::vector<int32_t> Inventory() {
    std::vector<int32_t> entries;
    for (int i = 0; i < party().InventoryCount(); ++i) {
      entries.push_back(party().ItemIdAt(i));
      entries.push_back(party().ItemCountAt(i));
    }
    return entries;
  }

  HeroWorld world;
};

TEST_F(PartyInfoTest, NewGameTakesTheDatabasesInitialParty) {
  EXPECT_EQ(party().Members, (std::vector<uint16_t>{2, 1}));
  EXPECT_EQ(party().Member(0), &world.Hero(2));
  EXPECT_EQ(party().Member(2), nullptr);
}

// Adding a member who is already there or a fifth does nothing, and removing an absent id does
// nothing. Removing 2 moves the others forward in their order.
TEST_F(PartyInfoTest, MembersJoinUpToFourAndLeaveClosingTheGap) {
  party().AddMember(1);  // already there
  party().AddMember(3);
  party().AddMember(4);
  party().AddMember(5);  // a fifth
  EXPECT_EQ(party().Members, (std::vector<uint16_t>{2, 1, 3, 4}));
  party().RemoveMember(2);
  party().RemoveMember(7);
  EXPECT_EQ(party().Members, (std::vector<uint16_t>{1, 3, 4}));
  EXPECT_TRUE(party().IsMember(4));
  EXPECT_FALSE(party().IsMember(2));
}

// Item 5 is capped at 99 and a further one stays 99, while id 0 and a count of 0 add no entry.
// Removing 0 pieces changes nothing and removing more than are held drops the entry. A position
// past the end reads as id 0.
TEST_F(PartyInfoTest, InventoryStaysSortedOneEntryPerItemAtMost99) {
  party().AddItem(7, 1);
  party().AddItem(3, 2);
  party().AddItem(5, 120);
  party().AddItem(5, 1);
  party().AddItem(0, 4);
  party().AddItem(6, 0);
  EXPECT_EQ(Inventory(), (std::vector<int32_t>{3, 2, 5, 99, 7, 1}));
  party().RemoveItem(3, 0);
  party().RemoveItem(5, 200);
  party().RemoveItem(8, 1);
  EXPECT_EQ(Inventory(), (std::vector<int32_t>{3, 2, 7, 1}));
  EXPECT_EQ(party().ItemCount(7), 1);
  EXPECT_EQ(party().ItemCount(5), 0);
  EXPECT_EQ(party().ItemIdAt(9), 0);
}

// With 3 uses per piece, three uses of two pieces spend one piece and reset the counter. A fourth
// use marks 1 use on the last piece.
TEST_F(PartyInfoTest, ItemUsesWearOutOnePieceAtATime) {
  world.Item(2).Uses = 3;
  party().AddItem(2, 2);
  for (int i = 0; i < 3; ++i) party().ConsumeItemUse(2);
  EXPECT_EQ(party().ItemCount(2), 1);
  EXPECT_EQ(party().ItemUsesAt(0), 0);
  party().ConsumeItemUse(2);
  EXPECT_EQ(party().ItemUsesAt(0), 1);
}

TEST_F(PartyInfoTest, EquippedItemsCountAsHeld) {
  world.Item(2).Kind = TZetItemItem::kArmor;
  world.Hero(1).SetEquipmentRaw(2, 2);
  EXPECT_EQ(party().EquippedCount(2), 1);
  EXPECT_TRUE(party().HasItem(2));
}

// 999990 + 50 stops at 999999, and subtracting more than is held stops at 0.
TEST_F(PartyInfoTest, GoldStaysWithinItsRange) {
  party().AddGold(999990);
  party().AddGold(50);
  EXPECT_EQ(party().Gold, 999999);
  party().SubGold(2000000);
  EXPECT_EQ(party().Gold, 0);
}

// A timer set to s seconds holds s * 60 + 59 frames, with seconds capped at 5999. At 2 seconds
// (179 frames) it shows 2 for the first 60 updates and stops after 120, when 59 frames are left.
// The 1000 limit ends the loop if it never stops.
TEST_F(PartyInfoTest, TimersCountDownAndStop) {
  party().SetTimer(0, 0);
  EXPECT_EQ(party().Timers[0].Frames, 59);
  party().StartTimer(0, true, false);
  party().UpdateTimers();
  EXPECT_FALSE(party().Timers[0].Running);
  EXPECT_EQ(party().Timer1Seconds(), 0);

  party().SetTimer(1, 6000);
  EXPECT_EQ(party().Timers[1].Frames, 359999);
  EXPECT_EQ(party().Timer2Seconds(), 5999);

  party().SetTimer(1, 2);
  party().StartTimer(1, false, false);
  int frames = 0;
  while (party().Timers[1].Running && frames < 1000) {
    if (frames < 60) {
      EXPECT_EQ(party().Timer2Seconds(), 2) << frames;
    }
    party().UpdateTimers();
    ++frames;
  }
  EXPECT_EQ(frames, 120);
}

// Over turns 0 to 9, (0, 3) matches only turn 3, (2, 1) matches every second turn from 1, and (3,
// 5) matches every third turn from 5.
TEST_F(PartyInfoTest, TurnCountMatching) {
  struct Case {
    int32_t a, b;
    std::vector<int32_t> turns;
  };
  for (const Case& c : {Case{0, 3, {3}}, Case{2, 1, {1, 3, 5, 7, 9}}, Case{3, 5, {5, 8}}}) {
    std::vector<int32_t> matched;
    for (int32_t turn = 0; turn < 10; ++turn) {
      party().TurnCount = turn;
      if (party().TurnMatches(c.a, c.b)) matched.push_back(turn);
    }
    EXPECT_EQ(matched, c.turns) << c.a << " " << c.b;
  }
}

// Once both members are removed, the averages fall back to 1 rather than dividing by zero.
TEST_F(PartyInfoTest, PartyFigures) {
  EXPECT_EQ(party().Fatigue(), 0);
  world.Hero(1).Hp = 50;
  world.Hero(2).Hp = 50;
  EXPECT_EQ(party().Fatigue(), 34);  // 100 - trunc((1 + 1) * 100 / 3)
  EXPECT_EQ(party().AverageLevel(), 1);
  EXPECT_EQ(party().AverageAgility(), 10);
  party().RemoveMember(1);
  party().RemoveMember(2);
  EXPECT_EQ(party().AverageLevel(), 1);
  EXPECT_EQ(party().AverageAgility(), 1);
  EXPECT_EQ(party().Fatigue(), 0);  // an empty party is not tired
}

// Saving the reloaded record gives the same bytes, so every saved field comes back.
TEST_F(PartyInfoTest, SaveChunkRoundTrips) {
  party().AddItem(4, 3);
  party().AddGold(120);
  party().SetTimer(0, 10);
  party().StartTimer(0, true, true);
  party().CountBattle();
  party().IncSteps();
  const Bytes bytes = SaveBytes(party());
  party().Clear();
  LoadBytes(party(), bytes);
  EXPECT_EQ(party().Members, (std::vector<uint16_t>{2, 1}));
  EXPECT_EQ(Inventory(), (std::vector<int32_t>{4, 3}));
  EXPECT_EQ(party().Gold, 120);
  EXPECT_TRUE(party().Timers[0].InBattle);
  EXPECT_EQ(party().Timers[0].Frames, 659);
  EXPECT_EQ(party().Battles, 1);
  EXPECT_EQ(party().Steps, 1);
  EXPECT_EQ(SaveBytes(party()), bytes);
}

// Count fields that disagree with their blocks are checked against the blocks: six listed ids
// leave four members and two inventory entries. Out-of-range gold is capped and a negative timer
// reads as 0.
TEST_F(PartyInfoTest, DamagedCountsAreCheckedAgainstTheirBlocks) {
  const Bytes damaged = ChunkBuilder()
                            .Integer(1, 6)
                            .Block(2, WordBytes({1, 2, 3, 4, 5, 1}))
                            .Integer(11, 9)
                            .Block(12, WordBytes({8, 3, 8, 0}))
                            .Block(13, {50, 7, 60, 4})
                            .Block(14, {1, 0, 2, 0})
                            .Integer(21, 5000000)
                            .Integer(23, -4)
                            .End();
  LoadBytes(party(), damaged);
  EXPECT_EQ(party().MemberCount(), 4);
  EXPECT_EQ(Inventory(), (std::vector<int32_t>{3, 7, 8, 99}));
  EXPECT_EQ(party().Gold, 999999);
  EXPECT_EQ(party().Timers[0].Frames, 0);
  EXPECT_EQ(party().MemberCountField, 4);
  EXPECT_EQ(party().InventoryCountField, 2);
}

}  // namespace
}  // namespace kestrel
