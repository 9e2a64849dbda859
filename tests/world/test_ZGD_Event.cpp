#include <gtest/gtest.h>

#include <random>

#include "data/ErrorMessage.h"
#include "data/GameRandom.h"
#include "fixtures/ChunkBuilder.h"
#include "world/HeroFixtures.h"
#include "world/ScripterFixtures.h"

namespace kestrel::testing {
namespace {

constexpr int32_t kMark = 30011;  // test-only command: variable 1 += p0
void Mark(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  ZetgSystem->SetVariable(1, ZetgSystem->GetVariable(1) + line.Param(0));
}
L M(int32_t value, int32_t indent = 0) { return {kMark, indent, {value}}; }

class EventTest : public ::testing::Test {
 protected:
  EventTest() { RegisterEventCommand(kMark, &Mark); }
  int32_t Marks() const { return world.system.GetVariable(1); }
  ScripterWorld world;
};

TEST_F(EventTest, ThePageIsTheLastWhoseConditionsAllHold) {
  world.AddEvent(1, 3, 3, 2);
  TZetEventCondition& c = world.Page(1, 2).Condition;
  world.partyInfo.ItemIds = {6};
  world.partyInfo.ItemCounts = {1};
  world.partyInfo.Timers[0].Frames = 30 * 60;
  world.partyInfo.Timers[1].Frames = 31 * 60 + 59;
  world.system.SetSwitch(5, 1);
  world.system.SetVariable(2, 11);
  struct Case {
    const char* what;
    uint8_t flags;
    void (*set)(TZetEventCondition&);
    int32_t page;
  };
  const std::vector<Case> cases = {
      {"no condition", 0, [](TZetEventCondition&) {}, 2},
      {"switch A on", TZetEventCondition::kSwitchA, [](TZetEventCondition& c) { c.SwitchA = 5; }, 2},
      {"switch A off", TZetEventCondition::kSwitchA, [](TZetEventCondition& c) { c.SwitchA = 6; }, 1},
      {"switch B on", TZetEventCondition::kSwitchB, [](TZetEventCondition& c) { c.SwitchB = 5; }, 2},
      {"switch B off", TZetEventCondition::kSwitchB, [](TZetEventCondition& c) { c.SwitchB = 7; }, 1},
      {"variable 11 > 10", TZetEventCondition::kVariable,
       [](TZetEventCondition& c) { c.VariableId = 2, c.VariableValue = 10, c.Comparison = 3; }, 2},
      {"variable 11 > 11", TZetEventCondition::kVariable,
       [](TZetEventCondition& c) { c.VariableId = 2, c.VariableValue = 11, c.Comparison = 3; }, 1},
      {"variable 11 != 11", TZetEventCondition::kVariable,
       [](TZetEventCondition& c) { c.VariableId = 2, c.VariableValue = 11, c.Comparison = 5; }, 1},
      {"operator 6 fails", TZetEventCondition::kVariable,
       [](TZetEventCondition& c) { c.VariableId = 2, c.VariableValue = 11, c.Comparison = 6; }, 1},
      {"item held", TZetEventCondition::kItem, [](TZetEventCondition& c) { c.ItemId = 6; }, 2},
      {"item not held", TZetEventCondition::kItem, [](TZetEventCondition& c) { c.ItemId = 7; }, 1},
      {"hero in the party", TZetEventCondition::kHero, [](TZetEventCondition& c) { c.HeroId = 4; }, 2},
      {"hero not in the party", TZetEventCondition::kHero, [](TZetEventCondition& c) { c.HeroId = 3; }, 1},
      {"timer 1 at 30 <= 30", TZetEventCondition::kTimer1, [](TZetEventCondition& c) { c.Timer1Seconds = 30; }, 2},
      {"timer 1 at 30 <= 29", TZetEventCondition::kTimer1, [](TZetEventCondition& c) { c.Timer1Seconds = 29; }, 1},
      {"timer 2 at 31 <= 31", TZetEventCondition::kTimer2, [](TZetEventCondition& c) { c.Timer2Seconds = 31; }, 2},
      {"timer 2 at 31 <= 30", TZetEventCondition::kTimer2, [](TZetEventCondition& c) { c.Timer2Seconds = 30; }, 1},
      {"all must hold", TZetEventCondition::kSwitchA | TZetEventCondition::kItem,
       [](TZetEventCondition& c) { c.SwitchA = 5, c.ItemId = 7; }, 1},
  };
  for (const Case& k : cases) {
    c.Clear();
    c.Flags = k.flags;
    k.set(c);
    // A member's equipment would be looked up for the item test: members only for the hero test.
    world.partyInfo.Members = k.flags == TZetEventCondition::kHero ? std::vector<uint16_t>{4} : std::vector<uint16_t>{};
    world.EnterMap();
    EXPECT_EQ(world.Live(1).PageId(), k.page) << k.what;
  }
}

TEST_F(EventTest, APageThatBecomesValidIsTakenAtTheNextRefreshAndNoValidPageMakesTheEventPassable) {
  world.AddEvent(1, 3, 3, 2);
  world.Page(1, 1).Condition.Flags = TZetEventCondition::kSwitchA;
  world.Page(1, 1).Condition.SwitchA = 1;
  world.Page(1, 2).Condition.Flags = TZetEventCondition::kSwitchA;
  world.Page(1, 2).Condition.SwitchA = 5;
  world.Page(1, 2).SpriteIndex = 7;
  world.EnterMap();
  TZetgEventItem& live = world.Live(1);
  EXPECT_EQ(live.PageId(), 0);
  EXPECT_EQ(live.Trigger(), TZetgEventItem::kNoPage);
  EXPECT_TRUE(live.Through);
  world.system.SetSwitch(5, 1);
  world.events->RefreshPages();
  EXPECT_EQ(live.PageId(), 2);
  EXPECT_EQ(live.SpriteIndex, 7);
  EXPECT_FALSE(live.Through);
}

TEST_F(EventTest, RefreshingTheChangedPagesGivesThePagesOfAWholeRefresh) {
  // 40 events of 1 to 4 pages with random conditions over a few switches,
  // variables, items and both timers. The game state changes at random, often
  // several times between two refreshes; after each refresh of the changed
  // pages the events hold the pages a second list of the same events holds
  // after a whole refresh.
  std::mt19937 draw(11);
  auto below = [&draw](int32_t n) { return static_cast<int32_t>(draw() % static_cast<uint32_t>(n)); };
  using C = TZetEventCondition;
  for (int32_t id = 1; id <= 40; ++id) {
    TZetEventItem& event = world.AddEvent(id, id % 20, id / 20, 1 + below(4));
    for (int p = 0; p < event.Pages.Count(); ++p) {
      C& c = event.Pages.ItemByIndex(p)->Condition;
      c.Flags = static_cast<uint8_t>(below(128) & below(128));  // about two tests a page
      c.Flags &= static_cast<uint8_t>(~C::kHero);  // a member's equipment would be looked up for the items
      c.SwitchA = 1 + below(4);
      c.SwitchB = 1 + below(4);
      c.VariableId = 1 + below(3);
      c.Comparison = below(7);
      c.VariableValue = below(5) - 1;
      c.ItemId = 1 + below(3);
      c.Timer1Seconds = below(4);
      c.Timer2Seconds = below(4);
    }
  }
  world.EnterMap();
  TZetgEvent whole;
  for (int32_t id = 1; id <= 40; ++id) whole.GetOrAdd(id);
  std::vector<int32_t> pages(41, 0);
  int pageChanges = 0;
  for (int step = 0; step < 600; ++step) {
    switch (below(5)) {
      case 0: world.system.SetSwitch(1 + below(4), static_cast<uint8_t>(below(2))); break;
      case 1: world.system.SetVariable(1 + below(3), below(6) - 2); break;
      case 2:
        if (below(2) == 0)
          world.partyInfo.AddItem(1 + below(3), 1);
        else
          world.partyInfo.RemoveItem(1 + below(3), 1);
        break;
      default: world.partyInfo.Timers[static_cast<size_t>(below(2))].Frames = below(5) * 60 + below(60); break;
    }
    if (below(3) != 0) continue;
    world.events->RefreshChangedPages();
    whole.RefreshPages();
    for (int32_t id = 1; id <= 40; ++id) {
      ASSERT_EQ(world.Live(id).PageId(), whole.Find(id).PageId()) << "event " << id << " at step " << step;
      pageChanges += world.Live(id).PageId() != pages[static_cast<size_t>(id)] ? 1 : 0;
      pages[static_cast<size_t>(id)] = world.Live(id).PageId();
    }
  }
  EXPECT_GT(pageChanges, 400) << pageChanges;
}

TEST_F(EventTest, TriggersStartTheScriptThroughTheMapInterpreter) {
  // Event 1: action key; 2: event touch below the hero (same tile); 3: event
  // touch on the hero's layer (bumps into the party); 4: autostart; 5: parallel.
  for (int32_t id = 1; id <= 5; ++id) world.AddEvent(id, 5, 5);
  for (int32_t id = 1; id <= 5; ++id) world.Page(id, 1).Script = Script({M(id * 100)});
  world.Page(2, 1).Trigger = TZetgEventItem::kEventTouch;
  world.Current(2).X = 0;
  world.Current(2).Y = 0;  // the party's cell
  world.Page(3, 1).Trigger = TZetgEventItem::kEventTouch;
  world.Page(3, 1).Layer = 1;
  world.Current(3).X = 0;
  world.Current(3).Y = 1;  // below the party
  world.Page(4, 1).Trigger = TZetgEventItem::kAutostart;
  world.Page(5, 1).Trigger = TZetgEventItem::kParallel;
  world.EnterMap();

  // Action key: started by the party, run by the map interpreter, unlocked at the end.
  TZetgEventItem& key = world.Live(1);
  key.Start();
  key.StartedByKey = true;
  EXPECT_TRUE(key.StartRequested && key.Locked);
  world.scripter.Update();
  EXPECT_EQ(Marks(), 100);
  EXPECT_FALSE(key.Locked);

  // Event touch on the same tile.
  EXPECT_TRUE(world.Live(2).CheckTouchOnTile());
  EXPECT_FALSE(world.Live(3).CheckTouchOnTile());  // layer 1 does not touch by tile
  world.scripter.Update();
  EXPECT_EQ(Marks(), 300);

  // Collision: event 3 steps up into the party.
  world.Live(3).MoveDirection = TZetgCharacter::kUp;
  EXPECT_TRUE(world.Live(3).CheckTouchAhead());
  EXPECT_FALSE(world.Live(3).StartedByKey);
  world.scripter.Update();
  EXPECT_EQ(Marks(), 600);

  // Autostart: requested by its own movement update every time it stands.
  world.Live(4).UpdateSelfMovement();
  EXPECT_TRUE(world.Live(4).StartRequested);
  world.scripter.Update();
  EXPECT_EQ(Marks(), 1000);
  // While the map interpreter runs, touches do not start events.
  world.scripter.StartScript(0, Script({{30002}}));
  EXPECT_FALSE(world.Live(2).CheckTouchOnTile());
  world.scripter.Clear();

  // Parallel: runs in its own interpreter from its update, every frame.
  world.Live(5).UpdatedThisFrame = false;
  world.Live(5).Update();
  EXPECT_EQ(Marks(), 1500);
  world.Live(5).UpdatedThisFrame = false;
  world.Live(5).Update();
  EXPECT_EQ(Marks(), 2000);
  EXPECT_FALSE(world.Live(5).StartRequested);
}

TEST_F(EventTest, AnAutostartCommonEventAndARequestedEventStartInTheSameIdleFrame) {
  world.AddCommonEvent(1, TZetCommonEventItem::kAutostart, Script({M(1), {12310}}));
  world.commonEvents.Find(1)->UseSwitch = true;
  world.commonEvents.Find(1)->SwitchId = 2;
  world.system.SetSwitch(2, 1);
  world.AddEvent(1, 5, 5);
  world.Page(1, 1).Script = Script({M(100)});
  world.EnterMap();
  world.Live(1).Start();
  RegisterEventCommand(30015, [](TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine&) {
    ZetgSystem->SetSwitch(2, 0);
  });
  world.commonEvents.Find(1)->Script = Script({M(1), {30015}});
  world.scripter.Update();
  // The event's frame lay on top and ran first; it ended above the common
  // event's frame, so the event was neither turned back nor unlocked.
  EXPECT_EQ(Marks(), 101);
  EXPECT_TRUE(world.Live(1).Locked);
  EXPECT_FALSE(world.scripter.IsRunning());
}

TEST_F(EventTest, StartTurnsTowardThePartyUnlessSpinningAndAnEndLineScriptNeverStarts) {
  world.AddEvent(1, 0, 4);
  world.AddEvent(2, 0, 4);
  world.AddEvent(3, 0, 4);
  world.Page(1, 1).Script = Script({M(1)});
  world.Page(2, 1).Script = Script({M(1)});
  world.Page(2, 1).AnimationType = 5;
  world.EnterMap();
  world.Live(1).Start();
  EXPECT_EQ(world.Live(1).Facing, TZetgCharacter::kUp);
  EXPECT_EQ(world.Live(1).MoveDirection, TZetgCharacter::kDown);  // the move direction stays
  world.Live(2).Start();
  EXPECT_EQ(world.Live(2).Facing, TZetgCharacter::kDown);
  world.Live(3).Start();
  EXPECT_FALSE(world.Live(3).StartRequested);
}

TEST_F(EventTest, ARandomWalkerAtTheHighestFrequencyNeverDrawsFromAnEmptyRange) {
  world.AddEvent(1, 5, 5);
  world.Page(1, 1).MoveKind = 1;
  world.Page(1, 1).Frequency = 8;  // wait limit 0
  world.EnterMap();
  TZetgEventItem& live = world.Live(1);
  EXPECT_EQ(live.WaitLimit, 0);
  for (uint32_t seed = 0; seed < 200; ++seed) {
    RandomSeed(seed);
    live.StepProgress = 0;
    live.UpdateSelfMovement();  // the pause branch would call Random(0)
    EXPECT_GE(live.StopCount, 0);
  }
}

TEST_F(EventTest, FramesOfTheLeftMapEndAtTheMoveWhateverEventsTheNewMapHolds) {
  // Event 1 waits in the map interpreter, then marks. The party moves to
  // another map from outside the interpreter (as the field scene does at the
  // end of a frame); the new map has an event 1 too, or none.
  RegisterEventCommand(30012, [](TZetgBaseScripter& s, TZetgScriptData&, const TZetEventScriptLine&) {
    s.WaitCounter = 3;
  });
  for (const bool sameId : {true, false}) {
    SCOPED_TRACE(sameId ? "the new map has an event 1" : "the new map has no event 1");
    world.current.Events.Clear();
    world.AddEvent(1, 5, 5);
    world.Page(1, 1).Script = Script({{30012}, M(1)});
    world.EnterMap();
    world.Live(1).Start();
    world.scripter.Update();
    ASSERT_TRUE(world.scripter.IsWaiting());
    EndScriptsOfLeftMap();
    world.current.Events.Clear();
    if (sameId) world.AddEvent(1, 9, 9);
    world.EnterMap();
    for (int frame = 0; frame < 5; ++frame) EXPECT_NO_THROW(world.scripter.Update());
    EXPECT_FALSE(world.scripter.IsRunning());
    EXPECT_EQ(Marks(), 0);
    if (sameId) {
      EXPECT_FALSE(world.Live(1).Locked);
    }
  }
}

TEST_F(EventTest, LiveEventsReloadOnlyForTheMapFileTheyWereSavedWith) {
  world.AddEvent(1, 5, 5);
  world.Page(1, 1).Trigger = TZetgEventItem::kParallel;
  world.Page(1, 1).Script = Script({M(1), {30002, 0, {3}}, M(2)});
  RegisterEventCommand(30002, [](TZetgBaseScripter& s, TZetgScriptData&, const TZetEventScriptLine& line) {
    s.WaitCounter = line.Param(0);
  });
  world.EnterMap();
  world.Live(1).Update();
  world.Live(1).SetCell(7, 8);
  const Bytes bytes = SaveBytes(*world.events);

  world.EnterMap();
  LoadBytes(*world.events, bytes);
  EXPECT_EQ(world.Live(1).X(), 7);
  EXPECT_EQ(world.Live(1).Scripter().TopFrame().Pc, 2);
  EXPECT_EQ(SaveBytes(*world.events), bytes);

  world.party.mapStamp = 1;
  world.EnterMap();
  LoadBytes(*world.events, bytes);
  EXPECT_EQ(world.Live(1).X(), 5);
  EXPECT_FALSE(world.Live(1).Scripter().IsRunning());
}

TEST_F(EventTest, ALiveEventValueAtItsDefaultComesBackFromTheSaveNotFromThePage) {
  // The page faces up, is see-through and waits before moving: values that
  // differ from the live event's defaults, which a save leaves out.
  world.AddEvent(1, 5, 5);
  world.Page(1, 1).Direction = TZetgCharacter::kUp;
  world.Page(1, 1).Transparent = 1;
  world.Page(1, 1).Frequency = 5;
  world.EnterMap();
  TZetgEventItem& live = world.Live(1);
  ASSERT_EQ(live.Facing, TZetgCharacter::kUp);
  ASSERT_GT(live.WaitLimit, 0);
  // The game turned it down, made it opaque and let it move at once.
  live.MoveDirection = TZetgCharacter::kDown;
  live.Facing = TZetgCharacter::kDown;
  live.Transparency = 0;
  live.WaitLimit = 0;
  const Bytes bytes = SaveBytes(*world.events);

  world.EnterMap();
  LoadBytes(*world.events, bytes);
  EXPECT_EQ(world.Live(1).PageId(), 1);
  EXPECT_EQ(world.Live(1).Facing, TZetgCharacter::kDown);
  EXPECT_EQ(world.Live(1).MoveDirection, TZetgCharacter::kDown);
  EXPECT_EQ(world.Live(1).Transparency, 0);
  EXPECT_EQ(world.Live(1).WaitLimit, 0);
  EXPECT_EQ(SaveBytes(*world.events), bytes);
}

TEST_F(EventTest, CommonEventsAutostartAndRunInParallel) {
  // Common event 1: autostart with only the end line; 2: parallel on switch 3, with a wait in the middle.
  world.AddCommonEvent(1, TZetCommonEventItem::kAutostart, Script({}));
  RegisterEventCommand(30014, [](TZetgBaseScripter& s, TZetgScriptData&, const TZetEventScriptLine&) {
    s.WaitCounter = 1;
  });
  TZetCommonEventItem& parallel =
      world.AddCommonEvent(2, TZetCommonEventItem::kParallel, Script({M(1), {30014}, M(10)}));
  parallel.UseSwitch = true;
  parallel.SwitchId = 3;
  world.scripter.Update();
  EXPECT_FALSE(world.scripter.IsRunning());  // the end-line-only autostart never starts

  world.liveCommon.UpdateParallel();  // switch off: nothing
  EXPECT_EQ(Marks(), 0);
  world.system.SetSwitch(3, 1);
  world.liveCommon.UpdateParallel();  // M(1), then the wait
  EXPECT_EQ(Marks(), 1);
  world.system.SetSwitch(3, 0);
  world.liveCommon.UpdateParallel();  // off in the middle: the interpreter keeps its place
  EXPECT_EQ(Marks(), 1);
  world.system.SetSwitch(3, 1);
  world.liveCommon.UpdateParallel();  // resumes after the wait, then wraps around and stops
  EXPECT_EQ(Marks(), 11);
  EXPECT_EQ(world.liveCommon.ItemAt(1).Scripter().TopFrame().Pc, 0);

  // An autostart common event with a script starts whenever the interpreter is
  // idle, again and again within the frame's steps, sharing its lines.
  world.AddCommonEvent(3, TZetCommonEventItem::kAutostart, Script({M(100)}));
  const int32_t before = Marks();
  world.scripter.Update();
  EXPECT_EQ(Marks() - before, 100 * 5000);
}

TEST_F(EventTest, CommonEventStatesReloadOnlyForTheDatabaseTheyWereSavedWith) {
  world.AddCommonEvent(1, TZetCommonEventItem::kParallel, Script({M(1), {30002, 0, {5}}, M(2)}));
  RegisterEventCommand(30002, [](TZetgBaseScripter& s, TZetgScriptData&, const TZetEventScriptLine& line) {
    s.WaitCounter = line.Param(0);
  });
  world.liveCommon.UpdateParallel();
  const Bytes bytes = SaveBytes(world.liveCommon);
  world.AddCommonEvent(2, TZetCommonEventItem::kCalled, Script({}));  // the database gained one

  LoadBytes(world.liveCommon, bytes);
  ASSERT_EQ(world.liveCommon.Count(), 2);  // an item for the new one too
  EXPECT_EQ(world.liveCommon.ItemAt(0).Scripter().TopFrame().Pc, 2);

  world.party.dataBaseStamp = 2;
  LoadBytes(world.liveCommon, bytes);
  EXPECT_EQ(world.liveCommon.Count(), 2);
  EXPECT_FALSE(world.liveCommon.ItemAt(0).Scripter().IsRunning());
  EXPECT_THROW(world.liveCommon.ItemAt(2), Exception);
}

// A per-hero command applies to the heroes it names.
std::vector<int32_t> gHeroes;
void CollectHero(TZetgPlayerItem& hero, const TZetEventScriptLine&) { gHeroes.push_back(hero.ID); }

TEST(TargetActorTest, APerHeroCommandNamingAHeroThroughAVariableAppliesOnce) {
  HeroWorld heroes;
  heroes.MakeHeroes(3);
  heroes.SetInitialParty({1, 2, 3});
  heroes.NewGame();
  ZetgSystem->SetVariable(5, 2);
  TZetgBaseScripter scripter;
  struct Case {
    std::vector<int32_t> params;
    std::vector<int32_t> heroes;
  };
  for (const Case& c : std::vector<Case>{{{0}, {1, 2, 3}}, {{1, 3}, {3}}, {{2, 5}, {2}}, {{-1, 5}, {2}}}) {
    gHeroes.clear();
    TZetEventScriptLine line;
    line.Params = c.params;
    scripter.ForEachTargetActor(line, &CollectHero);
    EXPECT_EQ(gHeroes, c.heroes) << ::testing::PrintToString(c.params);
  }
}

}  // namespace
}  // namespace kestrel::testing
