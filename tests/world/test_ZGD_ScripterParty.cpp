#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <climits>
#include <string>
#include <vector>

#include "data/ErrorMessage.h"
#include "data/GameRandom.h"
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

L SwitchOn(int32_t id) { return {10210, 0, {0, id, 0, 0}}; }
// Variable `id` := the facing of event `event`.
L FacingOf(int32_t event, int32_t id = 1) { return Var(id, id, 0, 6, event, 3); }

class PageRefreshTest : public ScripterPartyTest {
 protected:
  // Event 2 faces up on page 1 and down on page 2, which needs `condition`.
  void FacingEvent(const TZetEventCondition& condition) {
    world.AddEvent(2, 5, 5, 2);
    world.Page(2, 1).Direction = 0;
    world.Page(2, 2).Condition = condition;
  }
  static TZetEventCondition Needs(uint8_t flag) {
    TZetEventCondition c;
    c.Flags = flag;
    return c;
  }
};

TEST_F(PageRefreshTest, TheNextLineSeesThePageThatTheChangeChose) {
  // Each command makes page 2 of event 2 hold; the line after it reads the event's facing.
  using C = TZetEventCondition;
  TZetEventCondition variable = Needs(C::kVariable);
  variable.VariableId = 3;
  variable.Comparison = 3;  // above 4
  variable.VariableValue = 4;
  TZetEventCondition switchB = Needs(C::kSwitchB);
  switchB.SwitchB = 4;
  TZetEventCondition item = Needs(C::kItem);
  item.ItemId = 6;
  TZetEventCondition timer = Needs(C::kTimer1);
  timer.Timer1Seconds = 10;
  TZetEventCondition onlyIfNoOtherLine = variable;
  onlyIfNoOtherLine.VariableValue = 1;  // variable 3 above 1
  struct Case {
    const char* what;
    TZetEventCondition condition;
    std::vector<L> lines;
  };
  const std::vector<Case> cases = {
      {"switch", Needs(C::kSwitchA), {SwitchOn(1)}},
      {"second switch over a range", switchB, {{10210, 0, {1, 3, 5, 0}}}},
      {"variable", variable, {Var(3, 3, 0, 0, 5)}},
      {"item", item, {{10320, 0, {0, 0, 6, 0, 1}}}},
      {"timer", timer, {{10230, 0, {0, 0, 5, 0, 0, 0}}}},
      // A variable written by a line that refreshes nothing: the next refresh
      // (here a switch no page tests) still brings the page it chose.
      {"event id into a variable, then an unrelated switch", onlyIfNoOtherLine,
       {{10920, 0, {0, 5, 5, 3}}, SwitchOn(9)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScripterWorld fresh;
    fresh.partyInfo.Timers[0].Frames = 30 * 60;
    fresh.AddEvent(2, 5, 5, 2);
    fresh.Page(2, 1).Direction = 0;
    fresh.Page(2, 2).Condition = c.condition;
    fresh.EnterMap();
    ASSERT_EQ(fresh.Live(2).PageId(), 1);
    // Variable 2 takes the facing before. That line refreshes the pages a
    // first time: the later refreshes ask again only the events whose tests
    // changed their answer.
    std::vector<L> lines = {FacingOf(2, 2)};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.push_back(FacingOf(2));
    fresh.Run(Script(lines));
    EXPECT_EQ(fresh.Live(2).PageId(), 2);
    EXPECT_EQ(fresh.system.GetVariable(2), kUp);
    EXPECT_EQ(fresh.system.GetVariable(1), kDown);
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
  // Event 1's parallel page 1 runs `lines`; its page 2 (switch 1) adds 1 to
  // variable 7; common event 5 adds 1 to variable 6.
  struct Case {
    const char* what;
    std::vector<L> lines;
  };
  const std::vector<Case> cases = {
      {"erase after the switch", {SwitchOn(1), {12320}}},
      {"call after the switch", {SwitchOn(1), {12330, 0, {0, 5}}}},
      {"loop of switch and variable lines", {{12110, 0, {1}}, SwitchOn(1), Var(5, 5, 1, 0, 1), {12120, 0, {1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScripterWorld fresh;
    fresh.AddCommonEvent(5, TZetCommonEventItem::kCalled, Script({Var(6, 6, 1, 0, 1)}));
    fresh.AddEvent(1, 2, 2, 2);
    fresh.Page(1, 1).Trigger = TZetgEventItem::kParallel;
    fresh.Page(1, 1).Script = Script(c.lines);
    fresh.Page(1, 2).Trigger = TZetgEventItem::kParallel;
    fresh.Page(1, 2).Condition = Needs(TZetEventCondition::kSwitchA);
    fresh.Page(1, 2).Script = Script({Var(7, 7, 1, 0, 1)});
    fresh.EnterMap();
    TZetgEventItem& event = fresh.Live(1);
    for (int frame = 0; frame < 3; ++frame) event.Update();
    EXPECT_TRUE(event.Active);
    EXPECT_EQ(event.PageId(), 2);
    EXPECT_EQ(fresh.system.GetVariable(5), 0) << "page 1 ran on after its switch line";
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
