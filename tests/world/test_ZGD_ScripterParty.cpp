#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <climits>
#include <string>
#include <vector>

#include "data/ErrorMessage.h"
#include "data/GameRandom.h"
#include "data/ZD_Item.h"
#include "data/ZD_Job.h"
#include "data/ZD_Map.h"
#include "fixtures/TileFixtures.h"
#include "graphics/MultiInput.h"
#include "platform/HeadlessDisplay.h"
#include "world/HeroFixtures.h"
#include "world/ScripterFixtures.h"
#include "world/ZGD_BattleScripter.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_Player.h"

namespace kestrel::testing {
namespace {

constexpr int32_t kProbe = 30101;  // records p0 and the page of event 1
std::vector<int32_t> gProbe;

void Probe(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  gProbe.push_back(line.Param(0));
  if (TZetgEvent* events = LiveEvents(); events != nullptr && events->FindOrNull(1) != nullptr)
    gProbe.push_back(events->Find(1).PageId());
}

// Draws answer with a fixed fraction of their range.
int32_t LowestDraw(int32_t, void*) { return 0; }
int32_t HighestDraw(int32_t n, void*) { return n - 1; }

// A variable line: target range (p0..p2), operation, operand kind and values.
L Var(int32_t first, int32_t last, int32_t op, int32_t kind, int32_t a, int32_t b = 0) {
  return {10220, 0, {first == last ? 0 : 1, first, last, op, kind, a, b}};
}

class ScripterPartyTest : public ::testing::Test {
 protected:
  ScripterPartyTest() {
    RegisterEventCommand(kProbe, &Probe);
    gProbe.clear();
  }
  ~ScripterPartyTest() override { SetRandomSource(nullptr, nullptr); }
  TZetgSystem& sys() { return world.system; }
  ScripterWorld world;
};

TEST_F(ScripterPartyTest, EveryCommandOfTheGroupIsBuilt) {
  for (int32_t code : {10110, 10120, 10130, 10140, 20140, 10150, 10210, 10220, 10230, 10310, 10320, 10330, 10410,
                       10420, 10430, 10440, 10450, 10460, 10470, 10480, 10490, 10500}) {
    EXPECT_TRUE(IsEventCommandCode(code)) << code;
    EXPECT_TRUE(IsEventCommandBuilt(code)) << code;
  }
}

TEST_F(ScripterPartyTest, VariableOperationsRunIn64BitsAndClamp) {
  struct Case {
    int32_t start, op, operand, expected;
  };
  const Case cases[] = {
      {9999998, 1, 5, 9999999},          // add clamps at the top
      {-9999998, 2, 5, -9999999},        // subtract clamps at the bottom
      {5000000, 3, 5000000, 9999999},    // no 32-bit wrap
      {-5000000, 3, 5000000, -9999999},  //
      {77, 4, 0, 77},                    // divide by 0 divides by 1
      {77, 5, 0, 0},                     // remainder by 0 takes it by 1
      {-7, 4, 2, -3},                    // truncating toward zero
      {-7, 5, 2, -1},                    // the value's sign
      {5, 0, INT32_MAX, 9999999},        // set clamps
      {5, 9, 100, 5},                    // unknown operation keeps the value
  };
  for (const Case& c : cases) {
    sys().SetVariable(1, c.start);
    world.Run(Script({Var(1, 1, c.op, 0, c.operand)}));
    EXPECT_EQ(sys().GetVariable(1), c.expected) << c.start << " op " << c.op << " " << c.operand;
  }
}

TEST_F(ScripterPartyTest, VariableOperandsAndRanges) {
  // A range whose operand variable lies inside it sees the new values.
  for (int32_t id : {3, 4, 5}) sys().SetVariable(id, 10);
  world.Run(Script({Var(3, 5, 1, 1, 4)}));
  EXPECT_EQ(sys().GetVariable(3), 20);
  EXPECT_EQ(sys().GetVariable(4), 20);
  EXPECT_EQ(sys().GetVariable(5), 30);

  // Indirect operand and a target through a variable.
  sys().SetVariable(10, 11);
  sys().SetVariable(11, 42);
  sys().SetVariable(12, 7);
  world.Run(Script({{10220, 0, {2, 12, 0, 0, 2, 10}}}));
  EXPECT_EQ(sys().GetVariable(7), 42);

  // Random bounds in either order; a full 32-bit span does not overflow.
  SetRandomSource(&LowestDraw, nullptr);
  world.Run(Script({Var(1, 1, 0, 3, 10, 3), Var(2, 2, 0, 3, INT32_MIN, INT32_MAX)}));
  EXPECT_EQ(sys().GetVariable(1), 3);
  EXPECT_EQ(sys().GetVariable(2), -9999999);
  SetRandomSource(&HighestDraw, nullptr);
  world.Run(Script({Var(1, 1, 0, 3, 10, 3)}));
  EXPECT_EQ(sys().GetVariable(1), 10);

  // The party as a character: tile, facing as a direction number.
  world.party.walker.SetPosition(1, 4, 6);
  world.party.walker.Facing = TZetgCharacter::kLeft;
  world.Run(Script({Var(1, 1, 0, 6, 10001, 1), Var(2, 2, 0, 6, 10001, 2), Var(3, 3, 0, 6, 10001, 3)}));
  EXPECT_EQ(sys().GetVariable(1), 4);
  EXPECT_EQ(sys().GetVariable(2), 6);
  EXPECT_EQ(sys().GetVariable(3), 4);

  // Gold, party size and unknown selectors.
  world.partyInfo.Gold = 1234;
  world.Run(Script({Var(1, 1, 0, 7, 0), Var(2, 2, 0, 7, 99), Var(3, 3, 0, 42, 1)}));
  EXPECT_EQ(sys().GetVariable(1), 1234);
  EXPECT_EQ(sys().GetVariable(2), 0);
  EXPECT_EQ(sys().GetVariable(3), 0);

  // A reversed range changes nothing; a huge one stops at the arrays' limit.
  world.Run(Script({Var(9, 8, 0, 0, 5)}));
  EXPECT_EQ(sys().GetVariable(8), 0);
  EXPECT_EQ(sys().GetVariable(9), 0);
  world.Run(Script({{10220, 0, {1, INT32_MIN, INT32_MAX, 0, 0, 1}}}));
  EXPECT_EQ(sys().VariableCount, TZetgSystem::kMaxVariableId);
  EXPECT_EQ(sys().GetVariable(TZetgSystem::kMaxVariableId), 1);
}

TEST_F(ScripterPartyTest, SwitchesOverARangeAndThroughAVariable) {
  sys().SetSwitch(2, 1);
  world.Run(Script({{10210, 0, {1, 1, 3, 2}}}));  // toggle 1..3
  EXPECT_EQ(sys().GetSwitch(1), 1);
  EXPECT_EQ(sys().GetSwitch(2), 0);
  EXPECT_EQ(sys().GetSwitch(3), 1);
  sys().SetVariable(1, 3);
  world.Run(Script({{10210, 0, {2, 1, 0, 1}}, {10210, 0, {0, 5, 0, 0}}, {10210, 0, {0, 6, 0, 7}}}));
  EXPECT_EQ(sys().GetSwitch(3), 0);
  EXPECT_EQ(sys().GetSwitch(5), 1);
  EXPECT_EQ(sys().GetSwitch(6), 0);
}

TEST_F(ScripterPartyTest, PagesFollowTheVariableLinesThatChangeThem) {
  world.AddEvent(1, 2, 2, 2);
  TZetEventPageItem& page2 = world.Page(1, 2);
  page2.Condition.Flags |= TZetEventCondition::kVariable;
  page2.Condition.VariableId = 1;
  page2.Condition.VariableValue = 3;
  page2.Condition.Comparison = 1;
  world.EnterMap();
  ASSERT_EQ(world.Live(1).PageId(), 1);
  // Three increments: the page reads 2 when the next line runs.
  world.Run(Script({Var(1, 1, 1, 0, 1), Var(1, 1, 1, 0, 1), Var(1, 1, 1, 0, 1), {kProbe, 0, {7}}}));
  EXPECT_EQ(gProbe, (std::vector<int32_t>{7, 2}));
  // A script of variable lines only.
  sys().SetVariable(1, 0);
  world.Run(Script({Var(1, 1, 0, 0, 0)}));
  EXPECT_EQ(world.Live(1).PageId(), 1);
  world.Run(Script({Var(1, 1, 0, 0, 5), Var(2, 2, 0, 0, 5)}));
  EXPECT_EQ(world.Live(1).PageId(), 2);
}

// --- Pages change as soon as a command changes what their conditions test

constexpr int32_t kDown = 2, kUp = 8;  // facings as the variable command reads them
constexpr int32_t kDecisionKey = 5;     // the key code of Decision
constexpr int32_t kSceneItem = 30102;   // test-only: item p0 added as a shop or the menu adds it, without a refresh
constexpr int32_t kSceneVariable = 30103;  // test-only: variable p0 := p1 as a window writes it, without a refresh

void SceneItem(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  ZetgPartyInfo->AddItem(line.Param(0), 1);
}
void SceneVariable(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  ZetgSystem->SetVariable(line.Param(0), line.Param(1));
}

L SwitchOn(int32_t id) { return {10210, 0, {0, id, 0, 0}}; }
// Variable `id` := the facing of event `event`.
L FacingOf(int32_t event, int32_t id = 1) { return Var(id, id, 0, 6, event, 3); }

// A vehicle of the map as the interpreter reaches it.
class WalkerVehicle : public TZetgVehicleLink {
 public:
  TZetgCharacter* Character() override { return &walker; }
  int32_t MapId() const override { return walker.MapId(); }
  RouteWalker walker{10002};
};

// The field scene's transfer: the party moves, and on another map the live
// map is entered afresh from the map file, as the party's move does it.
class EnteringTransfer : public TZetgFieldTransfer {
 public:
  explicit EnteringTransfer(RouteWalker& party) : party_(party) {}
  void SetTeleport(int32_t mapId, int32_t x, int32_t y, int32_t) override { target_ = {mapId, x, y}; }
  void ExecuteTeleport() override {
    const int32_t before = party_.MapId();
    party_.SetPosition(target_[0], target_[1], target_[2]);
    if (party_.MapId() != before) ZetgMap->EnterPartyMap(true);
  }

 private:
  RouteWalker& party_;
  std::array<int32_t, 3> target_{};
};

// The database's heroes (four, the first two in the party), a weapon (item 6)
// and a class, made before the map world.
struct PageHeroes {
  PageHeroes() {
    heroes.MakeHeroes(4);
    heroes.SetInitialParty({1, 2});
    heroes.Item(6).Kind = TZetItemItem::kWeapon;
    heroes.Job(1).Name = "Knight";
    heroes.NewGame();
  }
  HeroWorld heroes;
};

// The map world of the interpreter with heroes, a boat, the field scene's
// transfer, the keyboard and a game folder for map files. Event 2 faces up on
// page 1 and down on page 2; event 3 stands by.
class PageWorld : public PageHeroes, public ScripterWorld {
 public:
  PageWorld() {
    partyInfo.Members = {1, 2};
    for (uint16_t& terrain : chipSets.Find(1)->Terrain) terrain = 4;
    AddEvent(2, 5, 5, 2);
    Page(2, 1).Direction = 0;
    AddEvent(3, 9, 9);
    ZetgWorld.FieldTransfer = &transfer;
    ZetgWorld.Vehicles[0] = &boat;
    boat.walker.SetPosition(1, 12, 12);
    RegisterEventCommand(kSceneItem, &SceneItem);
    RegisterEventCommand(kSceneVariable, &SceneVariable);
  }

  test::ScopedGameFolder folder;
  WalkerVehicle boat;
  EnteringTransfer transfer{party.walker};
  platform::HeadlessDisplay display;
  TMultiInput input{&display};
  ScopedGlobal<TMultiInput> inputScope{MainInput, &input};
};

TZetEventCondition Needs(uint8_t flag) {
  TZetEventCondition c;
  c.Flags = flag;
  return c;
}
TZetEventCondition NeedsVariable(int32_t id, int32_t comparison, int32_t value) {
  TZetEventCondition c = Needs(TZetEventCondition::kVariable);
  c.VariableId = id;
  c.Comparison = comparison;
  c.VariableValue = value;
  return c;
}
TZetEventCondition NeedsItem(int32_t id) {
  TZetEventCondition c = Needs(TZetEventCondition::kItem);
  c.ItemId = id;
  return c;
}

class PageRefreshTest : public ScripterPartyTest {
 protected:
  // Event 2 faces up on page 1 and down on page 2, which needs `condition`.
  void FacingEvent(const TZetEventCondition& condition) {
    world.AddEvent(2, 5, 5, 2);
    world.Page(2, 1).Direction = 0;
    world.Page(2, 2).Condition = condition;
  }
};

// Each test makes its own PageWorld (the heroes' database comes first).
using PageWorldTest = ::testing::Test;

TEST_F(PageWorldTest, TheNextLineSeesThePageThatTheChangeChose) {
  // Each command makes page 2 of event 2 hold; the line after it reads the
  // event's facing. The position commands, the teleport and the class
  // change come after an item that a scene added without a refresh (as the
  // shop does): the refresh that ends them brings the page that item chose.
  using C = TZetEventCondition;
  TZetEventCondition switchB = Needs(C::kSwitchB);
  switchB.SwitchB = 4;
  TZetEventCondition timer1 = Needs(C::kTimer1);
  timer1.Timer1Seconds = 10;
  TZetEventCondition timer2 = Needs(C::kTimer2);
  timer2.Timer2Seconds = 10;
  TZetEventCondition hero = Needs(C::kHero);
  hero.HeroId = 4;
  const TZetEventCondition item = NeedsItem(6);
  const TZetEventCondition decision = NeedsVariable(7, 0, kDecisionKey);
  const L sceneItem = {kSceneItem, 0, {6}};
  struct Case {
    const char* what;
    TZetEventCondition condition;
    std::vector<L> lines;
    int keyFrames = 0;  // frames of a key-input wait before Decision is pressed; 0: no wait
  };
  const std::vector<Case> cases = {
      {"switch", Needs(C::kSwitchA), {SwitchOn(1)}},
      {"second switch over a range", switchB, {{10210, 0, {1, 3, 5, 0}}}},
      {"variable", NeedsVariable(3, 3, 4), {Var(3, 3, 0, 0, 5)}},
      {"item in the inventory", item, {{10320, 0, {0, 0, 6, 0, 1}}}},
      {"item only equipped", item, {{10450, 0, {1, 1, 0, 0, 6}}}},
      {"hero joins", hero, {{10330, 0, {0, 0, 4}}}},
      {"timer 1", timer1, {{10230, 0, {0, 0, 5, 0, 0, 0}}}},
      {"timer 2", timer2, {{10230, 0, {0, 0, 5, 0, 0, 1}}}},
      {"key input of the held keys", decision, {{11610, 0, {7, 0, 0, 1, 0}}}},
      {"key input with a wait", decision, {{11610, 0, {7, 1, 0, 1, 0}}}, 1},
      {"the time a key-input wait took", NeedsVariable(8, 1, 1), {{11610, 0, {7, 1, 0, 1, 0, 0, 0, 8, 1}}}, 13},
      {"location into variables", NeedsVariable(5, 1, 1), {{10820, 0, {5, 6, 7}}}},
      {"terrain into a variable", NeedsVariable(3, 0, 4), {{10910, 0, {0, 1, 1, 3}}}},
      {"event ID into a variable", NeedsVariable(3, 0, 3), {{10920, 0, {0, 9, 9, 3}}}},
      {"simulated attack into a variable", NeedsVariable(3, 1, 1), {{10500, 0, {1, 1, 10, 0, 0, 0, 1, 3}}}},
      // A value changed without a refresh (here as a window writes it): the
      // next refresh, after a switch no page tests, still brings its page.
      {"a variable a window wrote, then an unrelated switch", NeedsVariable(3, 3, 1),
       {{kSceneVariable, 0, {3, 2}}, SwitchOn(9)}},
      {"vehicle location from variables", item, {sceneItem, {10850, 0, {0, 1, 11, 12, 13}}}},
      {"vehicle location at fixed coordinates", item, {sceneItem, {10850, 0, {0, 0, 1, 6, 7}}}},
      {"event location", item, {sceneItem, {10860, 0, {3, 0, 8, 8}}}},
      {"event location from variables", item, {sceneItem, {10860, 0, {3, 1, 12, 13}}}},
      {"events swapped", item, {sceneItem, {10870, 0, {3, 2}}}},
      {"teleport on the same map", item, {sceneItem, {10810, 0, {1, 3, 3}}}},
      {"recalled location on the same map", item, {sceneItem, {10830, 0, {11, 12, 13}}}},
      {"class change", item, {sceneItem, {1008, 0, {1, 2, 1, 0, 0, 0, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageWorld fresh;
    fresh.partyInfo.Timers[0].Frames = 30 * 60;
    fresh.partyInfo.Timers[1].Frames = 30 * 60;
    fresh.system.SetVariable(11, 1);  // a recalled location: map 1, (2, 2)
    fresh.system.SetVariable(12, 2);
    fresh.system.SetVariable(13, 2);
    fresh.Page(2, 2).Condition = c.condition;
    fresh.EnterMap();
    ASSERT_EQ(fresh.Live(2).PageId(), 1);
    // Variable 2 takes the facing before. That line refreshes the pages a
    // first time: the later refreshes ask again only the events whose tests
    // changed their answer.
    std::vector<L> lines = {FacingOf(2, 2)};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.push_back(FacingOf(2));
    fresh.input.Held = kDecisionBit;
    fresh.Run(Script(lines));
    if (c.keyFrames > 0) {
      for (int frame = 1; frame < c.keyFrames; ++frame) fresh.scripter.Update();
      ASSERT_TRUE(fresh.scripter.KeyWait);
      fresh.input.Pressed = kDecisionBit;
      fresh.scripter.Update();
    }
    ASSERT_FALSE(fresh.scripter.IsRunning());
    EXPECT_EQ(fresh.Live(2).PageId(), 2);
    EXPECT_EQ(fresh.system.GetVariable(2), kUp);
    EXPECT_EQ(fresh.system.GetVariable(1), kDown);
  }
}

TEST_F(PageWorldTest, TheTimersCountdownChangesThePageAtTheSecond) {
  // Page 2 needs 30 seconds or less on the timer, which shows 31: the
  // countdown's first frame brings page 2; a timer line setting 40 seconds
  // brings page 1 back before the next line reads the facing.
  for (int32_t timer : {0, 1}) {
    SCOPED_TRACE(timer + 1);
    PageWorld fresh;
    TZetEventCondition condition = Needs(timer == 0 ? TZetEventCondition::kTimer1 : TZetEventCondition::kTimer2);
    condition.Timer1Seconds = condition.Timer2Seconds = 30;
    fresh.Page(2, 2).Condition = condition;
    TZetgPartyTimer& t = fresh.partyInfo.Timer(timer);
    t.Frames = 31 * 60;
    t.Running = true;
    fresh.EnterMap();
    fresh.Run(Script({FacingOf(2, 2)}));
    ASSERT_EQ(fresh.Live(2).PageId(), 1);
    fresh.partyInfo.UpdateTimers();
    EXPECT_EQ(fresh.Live(2).PageId(), 2);
    fresh.Run(Script({{10230, 0, {0, 0, 40, 0, 0, timer}}, FacingOf(2)}));
    EXPECT_EQ(fresh.Live(2).PageId(), 1);
    EXPECT_EQ(fresh.system.GetVariable(1), kUp);
  }
}

TEST_F(PageWorldTest, AfterATeleportTheNewMapsEventsFollowTheirOwnConditions) {
  // Map 1's event 2 tests switch 5; map 2's events test switch 7 and
  // variable 9. After the teleport, changes there bring their pages.
  PageWorld fresh;
  fresh.Page(2, 2).Condition = Needs(TZetEventCondition::kSwitchA);
  fresh.Page(2, 2).Condition.SwitchA = 5;
  TZetMap other(2);
  other.TileSetId = 1;
  other.LowerLayer.Resize(20, 15);
  other.UpperLayer.Resize(20, 15);
  for (int32_t id : {1, 4}) {
    TZetEventItem& event = *other.Events.GetOrAdd(id);
    event.X = id;
    event.Pages.Resize(2);
    event.Pages.Find(1)->Direction = 0;
    event.Pages.Find(2)->Condition = id == 1 ? Needs(TZetEventCondition::kSwitchA) : NeedsVariable(9, 1, 3);
    event.Pages.Find(2)->Condition.SwitchA = 7;
  }
  other.SaveToFile(fresh.folder.Path() + TZetBaseMapUnit::MapFileName(2));
  fresh.EnterMap();
  fresh.Run(Script({FacingOf(2, 2), {10810, 0, {2, 3, 3}}, SwitchOn(7), FacingOf(1, 1), Var(9, 9, 0, 0, 3),
                    FacingOf(4, 3)}));
  ASSERT_EQ(fresh.current.ID, 2);
  EXPECT_EQ(fresh.system.GetVariable(2), kUp);
  EXPECT_EQ(fresh.system.GetVariable(1), kDown);
  EXPECT_EQ(fresh.system.GetVariable(3), kDown);
  EXPECT_EQ(fresh.Live(1).PageId(), 2);
  EXPECT_EQ(fresh.Live(4).PageId(), 2);
}

TEST_F(PageWorldTest, ARefreshThatRaisesIsFollowedByAWholeRefresh) {
  // Event 1 (first in the list) lacks page 2: its page 3 needs switch 6,
  // and when that fails the refresh raises the missing-page message before it
  // reaches event 2 (page 2 with switch 5). Until switch 6 is on again every
  // refresh raises, as a whole refresh does; then the pages are those of a
  // whole refresh.
  struct Case {
    const char* what;
    std::function<void(PageWorld&)> raise;  // turns switches 5 and 6 off through a refresh that raises
  };
  const std::vector<Case> cases = {
      {"a switch line", [](PageWorld& w) { w.Run(Script({{10210, 0, {1, 5, 6, 1}}})); }},
      {"the timer's countdown", [](PageWorld& w) {
         w.system.SetSwitch(5, 0);
         w.system.SetSwitch(6, 0);
         w.partyInfo.Timer(0).Frames = 60;
         w.partyInfo.Timer(0).Running = true;
         w.partyInfo.UpdateTimers();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageWorld fresh;
    TZetEventItem& raising = fresh.AddEvent(1, 7, 7, 4);
    raising.Pages.Delete(2);
    raising.Pages.Find(3)->Condition = Needs(TZetEventCondition::kSwitchA);
    raising.Pages.Find(3)->Condition.SwitchA = 6;
    fresh.Page(2, 2).Condition = Needs(TZetEventCondition::kSwitchA);
    fresh.Page(2, 2).Condition.SwitchA = 5;
    fresh.system.SetSwitch(5, 1);
    fresh.system.SetSwitch(6, 1);
    fresh.EnterMap();
    fresh.Run(Script({FacingOf(2, 2)}));
    ASSERT_EQ(fresh.Live(1).PageId(), 3);
    ASSERT_EQ(fresh.Live(2).PageId(), 2);
    EXPECT_THROW(c.raise(fresh), Exception);
    EXPECT_THROW(fresh.Run(Script({SwitchOn(9)})), Exception) << "a refresh without its whole result";
    fresh.Run(Script({SwitchOn(6), FacingOf(2)}));
    EXPECT_EQ(fresh.Live(1).PageId(), 3);
    EXPECT_EQ(fresh.Live(2).PageId(), 1);
    EXPECT_EQ(fresh.system.GetVariable(1), kUp);
  }
}

TEST_F(PageRefreshTest, EveryDriverSeesThePageThatASwitchLineChose) {
  // [switch 1 ON; variable 1 := event 2's facing] in each interpreter.
  FacingEvent(Needs(TZetEventCondition::kSwitchA));
  const TZetEventScriptList script = Script({SwitchOn(1), FacingOf(2)});
  world.AddEvent(3, 9, 9);  // runs the script as its parallel page
  world.Page(3, 1).Trigger = TZetgEventItem::kParallel;
  world.Page(3, 1).Script = script;
  world.AddCommonEvent(1, TZetCommonEventItem::kParallel, script);
  TZetgMonster troop;
  ScopedGlobal<TZetgMonster> troopScope{ZetgMonster, &troop};
  TZetgMonsterItem& monster = *troop.Append();
  monster.Present = 1;
  monster.Hp = 10;
  TZetgBattleScripter battle;
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Case> cases = {
      {"map interpreter", [&] { world.Run(script); }},
      {"parallel event", [&] { world.Live(3).Update(); }},
      {"parallel common event", [&] { world.liveCommon.ItemAt(0).UpdateParallel(); }},
      {"battle interpreter", [&] {
         battle.StartScript(0, script);
         battle.Update();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sys().SetSwitch(1, 0);
    sys().SetVariable(1, 0);
    world.EnterMap();
    ASSERT_EQ(world.Live(2).PageId(), 1);
    c.run();
    EXPECT_EQ(world.Live(2).PageId(), 2);
    EXPECT_EQ(sys().GetVariable(1), kDown);
  }
}

TEST_F(PageRefreshTest, AParallelPageThatTurnsItsOwnPageAwayStopsAtTheLineThatDidIt) {
  // Event 1's parallel page 1 runs `lines`, then adds 1 to variable 5; its
  // page 2 (by `condition`) adds 1 to variable 7; common event 5 adds 1 to
  // variable 6. A key-input wait polls for `waitFrames` frames with no key
  // down, then Decision is pressed: the wait itself refreshes the pages.
  constexpr int32_t kKeyVariable = 14, kTimeVariable = 8;
  const TZetEventCondition switch1 = Needs(TZetEventCondition::kSwitchA);
  struct Case {
    const char* what;
    std::vector<L> lines;
    TZetEventCondition condition;
    int waitFrames = -1;  // frames of waiting before the key; -1: no key input
    int32_t time = 0;     // what the time variable then holds
  };
  const std::vector<Case> cases = {
      {"erase after the switch", {SwitchOn(1), {12320}}, switch1},
      {"call after the switch", {SwitchOn(1), {12330, 0, {0, 5}}}, switch1},
      {"loop of switch and variable lines", {{12110, 0, {1}}, SwitchOn(1), Var(5, 5, 1, 0, 1), {12120, 0, {1}}}, switch1},
      {"the key of a key-input wait",
       {{11610, 0, {kKeyVariable, 1, 0, 1, 0}}},
       NeedsVariable(kKeyVariable, 1, kDecisionKey),
       0},
      {"the key after frames of no key",
       {{11610, 0, {kKeyVariable, 1, 0, 1, 0}}},
       NeedsVariable(kKeyVariable, 1, kDecisionKey),
       3},
      // The wait's first frame and 12 more: 14 steps counted, 2 tenths.
      {"the time a key-input wait took",
       {{11610, 0, {kKeyVariable, 1, 0, 1, 0, 0, 0, kTimeVariable, 1}}},
       NeedsVariable(kTimeVariable, 1, 2),
       12,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScripterWorld fresh;
    platform::HeadlessDisplay display;
    TMultiInput input{&display};
    ScopedGlobal<TMultiInput> inputScope{MainInput, &input};
    fresh.AddCommonEvent(5, TZetCommonEventItem::kCalled, Script({Var(6, 6, 1, 0, 1)}));
    fresh.AddEvent(1, 2, 2, 2);
    fresh.Page(1, 1).Trigger = TZetgEventItem::kParallel;
    std::vector<L> lines = c.lines;
    lines.push_back(Var(5, 5, 1, 0, 1));
    fresh.Page(1, 1).Script = Script(lines);
    fresh.Page(1, 2).Trigger = TZetgEventItem::kParallel;
    fresh.Page(1, 2).Condition = c.condition;
    fresh.Page(1, 2).Script = Script({Var(7, 7, 1, 0, 1)});
    fresh.EnterMap();
    TZetgEventItem& event = fresh.Live(1);
    if (c.waitFrames >= 0) {
      for (int frame = 0; frame <= c.waitFrames; ++frame) {
        event.Update();
        ASSERT_TRUE(event.Scripter().KeyWait) << "frame " << frame;
        ASSERT_EQ(event.PageId(), 1) << "frame " << frame;
      }
      input.Pressed = kDecisionBit;
      EXPECT_NO_THROW(event.Update());
      input.Pressed = 0;
      EXPECT_EQ(event.PageId(), 2);
      EXPECT_EQ(fresh.system.GetVariable(7), 0) << "page 2 starts on the next frame";
      EXPECT_EQ(fresh.system.GetVariable(kKeyVariable), kDecisionKey);
      EXPECT_EQ(fresh.system.GetVariable(kTimeVariable), c.time);
      for (int frame = 0; frame < 2; ++frame) EXPECT_NO_THROW(event.Update());
    } else {
      for (int frame = 0; frame < 3; ++frame) event.Update();
    }
    EXPECT_TRUE(event.Active);
    EXPECT_EQ(event.PageId(), 2);
    EXPECT_EQ(fresh.system.GetVariable(5), 0) << "page 1 ran on after the line that turned it away";
    EXPECT_EQ(fresh.system.GetVariable(6), 0) << "the common event ran";
    EXPECT_EQ(fresh.system.GetVariable(7), 2) << "page 2 ran in the next frames";
  }
}

// A timer set to 0 seconds or less (clamped to 0 frames) and started stops
// at the next countdown instead of running and showing for ever.
TEST_F(ScripterPartyTest, ATimerStartedAtZeroSecondsStopsAtOnce) {
  struct Case {
    int32_t seconds;
    int32_t frames;  // what the set leaves
    int updates;     // countdowns until it stops
  };
  const Case cases[] = {{0, 59, 1}, {-1, 0, 1}, {INT_MIN, 0, 1}, {-9999999, 0, 1}, {1, 119, 60}};
  for (int32_t timer : {0, 1}) {
    for (const Case& c : cases) {
      sys().SetVariable(4, c.seconds);
      world.Run(Script({{10230, 0, {0, 1, 4, 0, 0, timer}}, {10230, 0, {1, 0, 0, 1, 1, timer}}}));
      const TZetgPartyTimer& t = world.partyInfo.Timer(timer);
      EXPECT_EQ(t.Frames, c.frames) << c.seconds;
      ASSERT_TRUE(t.Running && t.Visible) << c.seconds;
      int updates = 0;
      while (t.Running && updates < 1000) {
        world.partyInfo.UpdateTimers();
        ++updates;
      }
      EXPECT_EQ(updates, c.updates) << "timer " << timer << " set to " << c.seconds << " seconds";
      EXPECT_FALSE(t.Visible);
      EXPECT_FALSE(t.InBattle);
    }
  }
}

TEST_F(ScripterPartyTest, MessageOptionsFaceGoldAndItems) {
  // The face is set, then its file is looked up (none exists here).
  EXPECT_THROW(world.Run(Script({{10130, 0, {5, 1, 1}, "Face"}})), Exception);
  world.Run(Script({{10120, 0, {1, 0, 1, 1}}, {10310, 0, {0, 0, 500}},
                    {10310, 0, {1, 0, 200}}, {10320, 0, {0, 0, 3, 0, 4}}, {10320, 0, {1, 0, 3, 0, 1}}}));
  EXPECT_EQ(sys().MessageTransparent, 1);
  EXPECT_EQ(sys().MessagePosition, 0);
  EXPECT_TRUE(sys().MessageAutoPosition);
  EXPECT_TRUE(sys().MoveDuringScripts);
  EXPECT_EQ(sys().FaceName, "Face");
  EXPECT_EQ(sys().FaceIndex, 5);
  EXPECT_EQ(sys().FaceRight, 1);
  EXPECT_TRUE(sys().FaceMirrored);
  EXPECT_EQ(world.partyInfo.Gold, 300);
  EXPECT_EQ(world.partyInfo.ItemCount(3), 3);
}

// Gold stays within 0..999999 whatever amount a script adds or takes,
// negative amounts and the 32-bit extremes included.
TEST_F(ScripterPartyTest, GoldStaysWithinItsRangeForEveryAmount) {
  struct Case {
    int32_t start, op, kind, amount, gold;  // op 0 add, 1 take; kind 0 the value, 1 variable 3
  };
  const Case cases[] = {
      {100, 0, 1, -500, 0},             // a variable of -500 added: not -400
      {100, 1, 0, -5000000, 999999},    // taking a negative amount gives, up to the cap
      {100, 1, 0, INT_MIN, 999999},     // no wrap
      {100, 0, 0, INT_MIN, 0},
      {999999, 0, 0, INT_MAX, 999999},
      {999999, 0, 1, 10000000, 999999},
      {0, 1, 0, INT_MAX, 0},
      {999999, 1, 0, 999999, 0},
      {500, 1, 0, 0, 500},
      {500, 0, 0, -1, 499},
      {0, 0, 0, -1, 0},
      {999999, 1, 0, -1, 999999},
  };
  for (const Case& c : cases) {
    world.partyInfo.Gold = c.start;
    sys().SetVariable(3, c.amount);
    world.Run(Script({{10310, 0, {c.op, c.kind, c.kind == 0 ? c.amount : 3}}}));
    EXPECT_EQ(world.partyInfo.Gold, c.gold) << c.start << (c.op == 0 ? " + " : " - ") << c.amount;
  }
}

TEST_F(ScripterPartyTest, ChoicesJoinAMessageWhenTheyFitAndTwoCasesOfOneIndexRunOnce) {
  // Two message lines, cancel branch 5, three case lines (one the cancel branch): two choices fit.
  world.Run(Script({{10110, 0, {}, "a"},
                    {20110, 0, {}, "b"},
                    {10140, 0, {5}},
                    {20140, 0, {0}, "Yes"},
                    {kProbe, 1, {100}},
                    {20140, 0, {1}, "No"},
                    {kProbe, 1, {101}},
                    {20140, 0, {4}},
                    {kProbe, 1, {104}},
                    {20141},
                    {kProbe, 0, {9}}}));
  EXPECT_EQ(world.window.opens, 1);
  EXPECT_EQ(world.window.lines.size(), 4u);
  EXPECT_EQ(world.window.cancelValue, 5);
  world.window.Answer(1);
  for (int i = 0; i < 5 && world.scripter.IsRunning(); ++i) world.scripter.Update();
  EXPECT_EQ(gProbe, (std::vector<int32_t>{101, 9}));
}

TEST_F(ScripterPartyTest, OnlyTheFirstOfTwoCasesWithTheAnswerRuns) {
  world.Run(Script({{10140, 0, {0}},
                    {20140, 0, {0}, "A"},
                    {kProbe, 1, {100}},
                    {20140, 0, {1}, "B"},
                    {kProbe, 1, {101}},
                    {20140, 0, {2}, "C"},
                    {kProbe, 1, {102}},
                    {20140, 0, {2}, "C again"},
                    {kProbe, 1, {103}},
                    {20141},
                    {kProbe, 0, {9}}}));
  EXPECT_EQ(world.window.choices.size(), 4u);
  world.window.Answer(2);
  for (int i = 0; i < 5 && world.scripter.IsRunning(); ++i) world.scripter.Update();
  EXPECT_EQ(gProbe, (std::vector<int32_t>{102, 9}));
}

// --- Party members

class FakeBattleParty : public TZetgBattleParty {
 public:
  int32_t GetReadyQueueEntry(int32_t slot) const override { return queue[static_cast<size_t>(slot)]; }
  void SetReadyQueueEntry(int32_t slot, int32_t position) override { queue[static_cast<size_t>(slot)] = position; }
  void RelayoutParty() override { ++relayouts; }
  void PartyShrank() override { ++shrinks; }
  void LoadBattleGraphics(TZetgPlayerItem&) override { ++graphics; }
  std::array<int32_t, 4> queue{-1, -1, -1, -1};
  int relayouts = 0, shrinks = 0, graphics = 0;
};

class ScripterHeroTest : public ::testing::Test {
 protected:
  ScripterHeroTest() {
    world.MakeHeroes(4);
    world.SetInitialParty({1, 2, 3});
    world.NewGame();
    ZetgWorld.BattleParty = &battle;
  }
  ~ScripterHeroTest() override {
    ZetgWorld.BattleParty = nullptr;
    SetRandomSource(nullptr, nullptr);
  }
  void Run(const TZetEventScriptList& script) {
    ZetgScripter->StartScript(0, script);
    for (int i = 0; i < 3 && ZetgScripter->IsRunning(); ++i) ZetgScripter->Update();
  }
  std::vector<int32_t> Members() const {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < ZetgPartyInfo->MemberCount(); ++i) ids.push_back(ZetgPartyInfo->MemberId(i));
    return ids;
  }
  HeroWorld world;
  FakeBattleParty battle;
};

TEST_F(ScripterHeroTest, PartyMembersJoinAndLeave) {
  ZetgSystem->SetVariable(5, 4);
  Run(Script({{10330, 0, {1, 0, 2}}, {10330, 0, {0, 1, 5}}}));  // remove hero 2, add the hero in variable 5
  EXPECT_EQ(Members(), (std::vector<int32_t>{1, 3, 4}));
  EXPECT_EQ(battle.shrinks, 0);  // not in battle
  EXPECT_EQ(battle.relayouts, 0);
}

TEST_F(ScripterHeroTest, LeavingInBattleRebuildsTheReadyQueue) {
  ZetgSystem->SceneId = 2;
  battle.queue = {2, 0, 1, -1};  // heroes 3, 1, 2
  Run(Script({{10330, 0, {1, 0, 1}}}));
  EXPECT_EQ(Members(), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(battle.queue, (std::array<int32_t, 4>{1, 0, -1, -1}));  // hero 3 at 1, hero 2 at 0
  EXPECT_EQ(battle.shrinks, 1);
  Run(Script({{10330, 0, {0, 0, 4}}}));
  EXPECT_EQ(battle.relayouts, 1);
  EXPECT_EQ(battle.shrinks, 1);
}

// A hero the database does not hold is looked up before the party changes:
// the missing-hero message, and no member without a hero behind it.
TEST_F(ScripterHeroTest, AddingAHeroThatDoesNotExistRaisesAndLeavesThePartyAsItWas) {
  ZetgSystem->SceneId = 2;
  for (int32_t id : {5, 9, 0, -1, INT_MIN, INT_MAX, 70000}) {
    try {
      Run(Script({{10330, 0, {0, 0, id}}}));
      ADD_FAILURE() << id << ": no error";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), LoadStr(strings::kMissingHero)) << id;
    }
    EXPECT_EQ(Members(), (std::vector<int32_t>{1, 2, 3})) << id;
  }
  EXPECT_EQ(battle.relayouts, 0);
  // The party works on as before.
  Run(Script({{10330, 0, {0, 0, 4}}, {10330, 0, {1, 0, 2}}}));
  EXPECT_EQ(Members(), (std::vector<int32_t>{1, 3, 4}));
}

TEST_F(ScripterHeroTest, SimulatedAttackNeverHeals) {
  TZetgPlayerItem& hero = world.Hero(1);
  hero.AddStatMod(3, 390);  // defence 400
  const int32_t hp = hero.Hp;
  // 10 - 1 * 400 / 400 = 9, stored in variable 3.
  Run(Script({{10500, 0, {1, 1, 10, 1, 0, 0, 1, 3}}}));
  EXPECT_EQ(ZetgSystem->GetVariable(3), 9);
  EXPECT_EQ(hero.Hp, hp - 9);
  // Defence far above the base power: no damage, no healing, even with variance.
  SetRandomSource(&LowestDraw, nullptr);
  Run(Script({{10500, 0, {1, 1, 5, 100, 0, 9, 1, 3}}}));
  EXPECT_EQ(ZetgSystem->GetVariable(3), 0);
  EXPECT_EQ(hero.Hp, hp - 9);
  // Variance: 100 with 5 -> d 50, lowest draw 100 - 25.
  Run(Script({{10500, 0, {1, 1, 100, 0, 0, 5, 1, 3}}}));
  EXPECT_EQ(ZetgSystem->GetVariable(3), 75);
}

// Hostile parameters: the damage and its variance stay within 64 bits on
// the way (damage * variance once overflowed) and the stored damage within 32.
TEST_F(ScripterHeroTest, SimulatedAttackWithExtremeParametersStaysInRange) {
  TZetgPlayerItem& hero = world.Hero(1);
  hero.AddStatMod(3, 989);  // defence 999
  hero.AddStatMod(4, 989);  // spirit 999
  struct Case {
    int32_t power, defenceRate, spiritRate, variance;
    bool highest;  // the variance draw
    int32_t damage;
  };
  const Case cases[] = {
      {INT_MAX, INT_MIN, INT_MIN, 0, false, INT_MAX},         // no variance: bounded to 32 bits
      {INT_MAX, INT_MIN, INT_MIN, 10, false, 1073741824},     // d = 2147483647, less its half
      {INT_MAX, INT_MIN, INT_MIN, 10, true, INT_MAX},
      {INT_MAX, INT_MIN, INT_MIN, INT_MAX, false, 0},         // half of d outweighs any damage
      {INT_MAX, INT_MIN, INT_MIN, INT_MAX, true, 0},
      {INT_MIN, INT_MAX, INT_MAX, INT_MAX, false, 0},         // never below 0 ...
      {INT_MIN, INT_MAX, INT_MAX, INT_MAX, true, 1},          // ... and d is at least 1
      {999999, 0, 0, -1, false, 999999},                      // a negative variance is none
      {10000000, 0, 0, 0, false, 10000000},
  };
  for (const Case& c : cases) {
    SetRandomSource(c.highest ? &HighestDraw : &LowestDraw, nullptr);
    hero.Hp = hero.GetMaxHp();
    Run(Script({{10500, 0, {1, 1, c.power, c.defenceRate, c.spiritRate, c.variance, 1, 3}}}));
    EXPECT_EQ(ZetgSystem->GetVariable(3), c.damage)
        << c.power << " " << c.defenceRate << " " << c.spiritRate << " " << c.variance;
  }
}

TEST_F(ScripterHeroTest, PerHeroCommandsReachTheNamedHeroes) {
  Run(Script({{10460, 0, {0, 0, 1, 0, 30, 0}},     // everyone loses 30 HP
              {10460, 0, {1, 2, 0, 0, 10}},        // hero 2 heals 10
              {10470, 0, {1, 3, 1, 0, 5}},         // hero 3 loses 5 SP
              {10430, 0, {1, 1, 0, 2, 0, 7}},      // hero 1 attack + 7
              {10220, 0, {0, 9, 0, 0, 5, 2, 2}}}));  // variable 9 = hero 2's HP
  EXPECT_EQ(world.Hero(1).Hp, 70);
  EXPECT_EQ(world.Hero(2).Hp, 80);
  EXPECT_EQ(world.Hero(3).Sp, 15);
  EXPECT_EQ(world.Hero(1).GetAtk(), 17);
  EXPECT_EQ(ZetgSystem->GetVariable(9), 80);
  Run(Script({{10490, 0, {0}}}));
  EXPECT_EQ(world.Hero(1).Hp, 100);
  // A hero that does not exist raises the lookup's message.
  EXPECT_THROW(Run(Script({{10460, 0, {1, 99, 0, 0, 1}}})), Exception);
}

TEST_F(ScripterHeroTest, ASecondWeaponGoesToTheFreeHandOfATwoWeaponHero) {
  for (int32_t id : {1, 2, 3}) {
    TZetItemItem& weapon = world.Item(id);
    weapon.Kind = TZetItemItem::kWeapon;
    weapon.TwoHanded = id == 3 ? 1 : 0;
    ZetgPartyInfo->AddItem(id, 2);
  }
  TZetgPlayerItem& hero = world.Hero(1);
  hero.TwoWeapons = true;
  ZetgSystem->SceneId = 2;
  Run(Script({{10450, 0, {1, 1, 0, 0, 1}}, {10450, 0, {1, 1, 0, 0, 2}}}));
  EXPECT_EQ(hero.EquipmentAt(0), 1);
  EXPECT_EQ(hero.EquipmentAt(1), 2);
  EXPECT_EQ(battle.graphics, 2);
  // A two-handed weapon takes the first hand's slot; unequipping 5 empties every slot.
  Run(Script({{10450, 0, {1, 1, 1, 1}}, {10450, 0, {1, 1, 0, 0, 3}}}));
  EXPECT_EQ(hero.EquipmentAt(0), 3);
  Run(Script({{10450, 0, {1, 1, 1, 5}}}));
  EXPECT_EQ(hero.EquipmentAt(0), 0);
  EXPECT_EQ(hero.EquipmentAt(1), 0);
  EXPECT_THROW(Run(Script({{10450, 0, {1, 1, 0, 0, 99}}})), Exception);
}

}  // namespace
}  // namespace kestrel::testing
