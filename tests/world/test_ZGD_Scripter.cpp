#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

#include "data/ErrorMessage.h"
#include "data/StreamUtils.h"
#include "graphics/GlimmerDraw.h"
#include "fixtures/ChunkBuilder.h"
#include "graphics/MultiInput.h"
#include "platform/HeadlessDisplay.h"
#include "world/HeroFixtures.h"
#include "world/ScripterFixtures.h"
#include "world/SaveData.h"

namespace kestrel::testing {
namespace {

// Test-only commands (codes the interpreter does not know).
constexpr int32_t kTrace = 30001;      // appends p0 to the trace
constexpr int32_t kWaitFrame = 30002;  // waits p0 frames
std::vector<int32_t> gTrace;

void Trace(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) { gTrace.push_back(line.Param(0)); }
void WaitFrames(TZetgBaseScripter& s, TZetgScriptData&, const TZetEventScriptLine& line) { s.WaitCounter = line.Param(0); }

L T(int32_t value, int32_t indent = 0) { return {kTrace, indent, {value}}; }

class ScripterTest : public ::testing::Test {
 protected:
  ScripterTest() {
    RegisterEventCommand(kTrace, &Trace);
    RegisterEventCommand(kWaitFrame, &WaitFrames);
    gTrace.clear();
  }
  ScripterWorld world;
};

TEST_F(ScripterTest, EveryKnownCommandIsBuilt) {
  for (int32_t code : {0, 12010, 22010, 12110, 12120, 12210, 22210, 12220, 12310, 12320, 12330, 12410, 12420, 12510,
                       1005, 10110, 10140, 20140, 10150}) {
    EXPECT_TRUE(IsEventCommandCode(code)) << code;
    EXPECT_TRUE(IsEventCommandBuilt(code)) << code;
  }
  EXPECT_EQ(EventCommandCodes().size(), 115u);  // 114 commands and the end line
  for (int32_t code : EventCommandCodes()) EXPECT_NE(EventCommandHandler(code), nullptr) << code;

  // Every known command has its handler now; none is left to say it is not supported yet.
  for (int32_t code : EventCommandCodes()) EXPECT_TRUE(IsEventCommandBuilt(code)) << code;

  // Codes outside the table (closing lines, continuation lines) are skipped.
  world.Run(Script({{20110}, {22410}, {12345}, {-4}, {99999}, T(1)}));
  EXPECT_EQ(gTrace, std::vector<int32_t>{1});
  EXPECT_FALSE(world.scripter.IsRunning());
}

TEST_F(ScripterTest, BranchesWithAndWithoutElse) {
  world.system.SetSwitch(1, 1);
  struct Case {
    const char* what;
    int32_t wantOn;  // p2: 0 the switch must be on, 1 off
    bool withElse;
    std::vector<int32_t> trace;
  };
  const std::vector<Case> cases = {
      {"true, else skipped", 0, true, {1, 3}},
      {"false, else runs", 1, true, {2, 3}},
      {"true, no else", 0, false, {1, 3}},
      {"false, no else: skips to the closing line", 1, false, {3}},
  };
  for (const Case& c : cases) {
    gTrace.clear();
    if (c.withElse)
      world.Run(Script({{12010, 0, {0, 1, c.wantOn}}, T(1, 1), {22010}, T(2, 1), {22011}, T(3)}));
    else
      world.Run(Script({{12010, 0, {0, 1, c.wantOn}}, T(1, 1), {22011}, T(3)}));
    EXPECT_EQ(gTrace, c.trace) << c.what;
  }
}

TEST_F(ScripterTest, BranchConditionsOnVariablesTimersGoldAndTheActionKey) {
  world.system.SetVariable(1, 10);
  world.system.SetVariable(2, 10);
  world.partyInfo.Gold = 50;
  world.partyInfo.Timers[0].Frames = 30 * 60;
  struct Case {
    std::vector<int32_t> params;
    bool holds;
  };
  const std::vector<Case> cases = {
      {{1, 1, 0, 10, 0}, true},   {{1, 1, 0, 9, 3}, true},    {{1, 1, 0, 10, 3}, false},
      {{1, 1, 1, 2, 5}, false},   {{1, 1, 0, 10, 6}, false},  {{1, 1, 0, 11, 4}, true},
      {{3, 50, 0}, true},         {{3, 51, 0}, false},        {{3, 49, 1}, false},
      {{2, 30, 1}, true},         {{2, 31, 0}, false},        {{8}, false},
      {{11}, false},              {{4, 3, 1}, true},
  };
  for (const Case& c : cases) {
    gTrace.clear();
    world.Run(Script({{12010, 0, c.params}, T(1, 1), {22011}}));
    EXPECT_EQ(!gTrace.empty(), c.holds) << ::testing::PrintToString(c.params);
  }
}

TEST_F(ScripterTest, NestedLoopsWithBreakLeaveOnlyTheEnclosingLoop) {
  world.Run(Script({
      {12210, 0},             // A
      T(1, 1),
      {12210, 1},             // B
      T(2, 2),
      {12010, 2, {0, 2, 1}},  // switch 2 is off: true
      {12220, 3},             // leaves B, from inside a branch
      {22011, 2},
      {12210, 2},             // C, beside the branch inside B
      T(98, 3),
      {12220, 3},
      {22210, 2},
      T(99, 2),
      {22210, 1},
      T(3, 1),
      {12220, 1},             // leaves A
      {22210, 0},
      T(4),
  }));
  EXPECT_EQ(gTrace, (std::vector<int32_t>{1, 2, 3, 4}));

  // A break with no loop end after it stops on the end line.
  gTrace.clear();
  world.Run(Script({{12220, 1}, T(5)}));
  EXPECT_EQ(gTrace, std::vector<int32_t>{});
  EXPECT_FALSE(world.scripter.IsRunning());
}

TEST_F(ScripterTest, ABreakInsideNoLoopGoesOnAfterTheNextLoopEndOfAnyIndent) {
  const L ifSwitch2Off = {12010, 0, {0, 2, 1}};  // true: switch 2 is off
  struct Case {
    const char* what;
    std::vector<L> lines;
    std::vector<int32_t> trace;
  };
  const std::vector<Case> cases = {
      {"before a loop: after that loop's end",
       {{12220, 0}, T(1), {12210, 0}, T(2, 1), {12220, 1}, {22210, 0}, T(3)},
       {3}},
      {"in a branch: after the first loop end, an inner loop's",
       {ifSwitch2Off, {12220, 1}, {22011, 0}, T(1), {12210, 0}, T(2, 1), {12210, 1}, {12220, 2}, {22210, 1},
        T(3, 1), {12220, 1}, {22210, 0}, T(4)},
       {3, 4}},
      {"after a loop that has ended: that loop does not enclose it",
       {{12210, 0}, {12220, 1}, {22210, 0}, T(1), {12220, 0}, T(2), {12210, 0}, T(3, 1), {12220, 1}, {22210, 0},
        T(4)},
       {1, 4}},
      {"inside a loop: past an inner loop's end to its own loop's",
       {{12210, 0}, T(1, 1), {12220, 1}, {12210, 1}, T(9, 2), {22210, 1}, T(8, 1), {22210, 0}, T(2)},
       {1, 2}},
      {"no loop end after it: the event ends", {T(1), {12220, 0}, T(2)}, {1}},
  };
  for (const Case& c : cases) {
    gTrace.clear();
    world.scripter.Clear();
    world.Run(Script(c.lines));
    EXPECT_EQ(gTrace, c.trace) << c.what;
    EXPECT_FALSE(world.scripter.IsRunning()) << c.what;
  }
}

TEST_F(ScripterTest, EndOfLoopReturnsToTheLoopOfItsOwnIndent) {
  // 22210 at indent 1 goes back to the 12210 at indent 1 even with another loop start between them.
  world.system.SetSwitch(1, 0);
  world.Run(Script({
      {12210, 0},
      {12210, 1},
      T(1, 2),
      {12010, 2, {0, 1, 0}},  // switch 1 on: leave both loops
      {12120, 3, {9}},
      {22011, 2},
      {12210, 2},  // a loop start at another indent
      {12220, 3},
      {22210, 2},
      {22210, 1},
      {22210, 0},
      {12110, 0, {9}},
      T(2),
  }));
  // Without switch 1 the loop never ends within the frame's 10000 steps.
  EXPECT_GE(gTrace.size(), 2u);
  EXPECT_TRUE(world.scripter.IsRunning());
  world.system.SetSwitch(1, 1);
  gTrace.clear();
  world.scripter.Update();
  EXPECT_EQ(gTrace, (std::vector<int32_t>{1, 2}));
  EXPECT_FALSE(world.scripter.IsRunning());
}

TEST_F(ScripterTest, JumpsGoToTheFirstOfDuplicateLabels) {
  world.Run(Script({{12120, 0, {5}}, T(1), {12110, 0, {5}}, T(2), {12110, 0, {5}}, T(3), {12120, 0, {77}}, T(4)}));
  EXPECT_EQ(gTrace, (std::vector<int32_t>{2, 3, 4}));
}

TEST_F(ScripterTest, AnEndlessLoopRunsTenThousandStepsAFrame) {
  world.Run(Script({{12110, 0, {1}}, T(0), {12120, 0, {1}}}));
  // 10000 steps: the label, then trace and jump in turn (the jump lands after the label).
  EXPECT_EQ(gTrace.size(), 5000u);
  EXPECT_TRUE(world.scripter.IsRunning());
  gTrace.clear();
  world.scripter.Update();
  EXPECT_EQ(gTrace.size(), 5000u);
}

TEST_F(ScripterTest, CallsNestToTheStackLimitAndTheNextOneOverflows) {
  // Common event 1 calls itself; the 1001st frame is pushed, the 1002nd raises 65294.
  world.AddCommonEvent(1, TZetCommonEventItem::kCalled, Script({{1005, 0, {1}}}));
  world.scripter.StartScript(0, Script({{1005, 0, {1}}}));
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(world.scripter.Execute());
  EXPECT_EQ(world.scripter.Stack.Count(), 1001);
  try {
    world.scripter.Execute();
    ADD_FAILURE() << "no overflow";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), LoadStr(strings::kEventStackOverflow));
  }
  EXPECT_EQ(world.scripter.Stack.Count(), 1001);
  // Frames share the common event's lines: none was copied.
  EXPECT_TRUE(world.scripter.TopFrame().Script.SharesLinesWith(world.commonEvents.Find(1)->Script));

  // 12330 kind 0 uses the same rule.
  world.scripter.Clear();
  world.scripter.StartScript(0, Script({{12330, 0, {0, 1}}}));
  EXPECT_NO_THROW(world.scripter.Execute());
  EXPECT_EQ(world.scripter.Stack.Count(), 2);
}

TEST_F(ScripterTest, CallingAPageOfTheOwnEventRunsItAndTheEventIsUnlockedAtTheEnd) {
  TZetEventItem& event = world.AddEvent(3, 4, 4, 2);
  world.Page(3, 1).Script = Script({T(1), {12330, 0, {1, 10005, 2}}, T(3)});
  world.Page(3, 2).Condition.Flags = TZetEventCondition::kSwitchA;
  world.Page(3, 2).Condition.SwitchA = 9;
  world.Page(3, 2).Script = Script({T(2), {12310}, T(99)});
  (void)event;
  world.EnterMap();
  TZetgEventItem& live = world.Live(3);
  live.Start();
  EXPECT_TRUE(live.Locked);
  world.scripter.Update();
  EXPECT_EQ(gTrace, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_FALSE(world.scripter.IsRunning());
  EXPECT_FALSE(live.Locked);
  EXPECT_FALSE(live.StartRequested);
}

TEST_F(ScripterTest, AMessageFollowedByAChoiceShowsBothAndTheAnswerPicksTheCase) {
  const TZetEventScriptList script = Script({
      {10110, 0, {}, "Hello"},
      {20110, 0, {}, "there"},
      {10140, 0, {0}},
      {20140, 0, {0}, "Yes"},
      T(1, 1),
      {20140, 0, {1}, "No"},
      T(2, 1),
      {20141, 0},
      T(3),
  });
  world.Run(script);
  EXPECT_EQ(world.window.lines, (std::vector<std::string>{"Hello", "there", "  Yes", "  No"}));
  EXPECT_EQ(world.window.opens, 1);
  EXPECT_TRUE(world.system.ScriptMessage);
  // The window is up: nothing runs.
  world.scripter.Update();
  EXPECT_TRUE(gTrace.empty());
  world.window.Answer(1);
  world.scripter.Update();
  EXPECT_EQ(gTrace, (std::vector<int32_t>{2, 3}));

  // Five lines do not fit: the choice waits for the message to close and opens its own window.
  gTrace.clear();
  world.window = FakeMessagePort();
  world.Run(Script({{10110, 0, {}, "a"}, {20110, 0, {}, "b"}, {20110, 0, {}, "c"}, {10140, 0, {0}},
                    {20140, 0, {0}, "Yes"}, T(1, 1), {20140, 0, {1}, "No"}, T(2, 1), {20141, 0}}));
  EXPECT_EQ(world.window.lines.size(), 3u);
  world.window.visible = false;
  world.scripter.Update();
  EXPECT_EQ(world.window.choices, (std::vector<std::string>{"Yes", "No"}));
  EXPECT_EQ(world.window.opens, 2);
  world.window.Answer(0);
  world.scripter.Update();
  EXPECT_EQ(gTrace, std::vector<int32_t>{1});
}

TEST_F(ScripterTest, AnAnswerForAFrameThatEndedIsDropped) {
  world.Run(Script({{10140, 0, {0}}, {20140, 0, {0}, "Yes"}, {20140, 0, {1}, "No"}, {20141, 0}}));
  ASSERT_FALSE(world.window.slots.expired());
  world.scripter.Clear();
  EXPECT_TRUE(world.window.slots.expired());
  world.window.Answer(1);  // writes nothing, touches no freed memory
}

TEST_F(ScripterTest, ScansStopAtTheEndOfAMalformedScript) {
  // A false branch with no sibling, a comment at the end, a script without an end line.
  world.Run(Script({{12010, 0, {0, 1, 0}}, T(1, 1)}));
  EXPECT_FALSE(world.scripter.IsRunning());
  TZetEventScriptList noEnd;
  TZetEventScriptLine line;
  line.Code = 12010;
  line.Params = {0, 1, 0};
  noEnd.Add(line);
  line.Code = kTrace;
  line.Indent = 1;
  noEnd.Add(line);
  world.Run(noEnd);
  EXPECT_FALSE(world.scripter.IsRunning());
  noEnd.Line(0).Code = 12410;  // comment followed by nothing
  noEnd.Line(1).Code = 22410;
  world.Run(noEnd);
  EXPECT_FALSE(world.scripter.IsRunning());
  EXPECT_TRUE(gTrace.empty());
}

TEST_F(ScripterTest, ANegativeOrAbsurdIndentIsAnError) {
  for (int32_t indent : {-1, -2147483647, 1 << 20}) {
    world.scripter.Clear();
    EXPECT_THROW(world.Run(Script({{12010, indent, {0, 1, 0}}})), Exception) << indent;
  }
}

TEST_F(ScripterTest, EraseEndAndCommentCommands) {
  world.AddEvent(2, 1, 1);
  world.Page(2, 1).Script = Script({T(1), {12410, 0, {}, "note"}, {22410}, {22410}, T(2), {12320}, T(3), {12310}, T(4)});
  world.EnterMap();
  world.Live(2).Start();
  world.scripter.Update();
  EXPECT_EQ(gTrace, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_FALSE(world.Live(2).Active);
  EXPECT_FALSE(world.scripter.IsRunning());
}

TEST_F(ScripterTest, GameOverAndReturnToTitle) {
  world.database.Musics[7].Name = "Fin";
  world.Run(Script({{12420}, T(1)}));
  EXPECT_EQ(world.system.SceneId, 7);
  EXPECT_TRUE(gTrace.empty());  // the scene changed: the interpreter stopped
  EXPECT_TRUE(world.scripter.IsRunning());

  world.system.SceneId = 0;
  world.scripter.Clear();
  EXPECT_THROW(world.Run(Script({{12510}, T(1)})), EGlimmerDrawReset);
  EXPECT_TRUE(gTrace.empty());
}

TEST_F(ScripterTest, APageChangeThatClearsTheRunningParallelScriptKeepsItsFramesUntilTheCommandReturns) {
  // The parallel page's own command switches its page: the event's
  // interpreter is cleared while it runs that command.
  RegisterEventCommand(30003, [](TZetgBaseScripter&, TZetgScriptData& frame, const TZetEventScriptLine&) {
    ZetgSystem->SetSwitch(1, 1);
    ZetgMap->Events().RefreshPages();
    gTrace.push_back(frame.Pc);  // the frame is still there to read
  });
  world.AddEvent(1, 2, 2, 2);
  world.Page(1, 1).Trigger = TZetgEventItem::kParallel;
  world.Page(1, 1).Script = Script({T(1), {30003}, T(2)});
  world.Page(1, 2).Condition.Flags = TZetEventCondition::kSwitchA;
  world.Page(1, 2).Condition.SwitchA = 1;
  world.EnterMap();
  TZetgEventItem& live = world.Live(1);
  live.Update();  // under the address sanitizer a freed frame would be caught here
  EXPECT_EQ(gTrace, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(live.PageId(), 2);
  EXPECT_FALSE(live.Scripter().IsRunning());
}

TEST_F(ScripterTest, ADriverCalledFromInsideItsOwnCommandDoesNothing) {
  RegisterEventCommand(30004, [](TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine&) {
    ZetgScripter->Update();
  });
  world.Run(Script({{30004}, T(1), T(2)}));
  EXPECT_EQ(gTrace, (std::vector<int32_t>{1, 2}));
}

TEST_F(ScripterTest, TheParallelDriverRestartsItsListAndEndsTheFrameOnAnEmptyStack) {
  TZetgRegularScripter parallel;
  parallel.EndFrame();  // empty: nothing happens
  EXPECT_FALSE(parallel.IsRunning());
  parallel.StartScript(0, Script({T(1)}));
  parallel.Update();
  parallel.Update();
  EXPECT_EQ(gTrace, (std::vector<int32_t>{1, 1}));
  EXPECT_TRUE(parallel.IsRunning());
  // Only the end line: one step a frame.
  parallel.StartScript(0, Script({}));
  parallel.Update();
  EXPECT_EQ(parallel.TopFrame().Pc, 0);
}

TEST_F(ScripterTest, WaitsCountFramesInTheSameDriverCall) {
  world.Run(Script({{kWaitFrame, 0, {2}}, T(1)}));
  EXPECT_TRUE(gTrace.empty());
  world.scripter.Update();
  EXPECT_TRUE(gTrace.empty());
  world.scripter.Update();
  EXPECT_EQ(gTrace, std::vector<int32_t>{1});
}

TEST_F(ScripterTest, AKeyWaitOnVariableZeroEndsOnAKeyAndWideKeyVariablesSurviveASave) {
  platform::HeadlessDisplay display;
  TMultiInput input{&display};
  ScopedGlobal<TMultiInput> inputScope{MainInput, &input};
  world.scripter.StartScript(0, Script({T(1)}));
  world.scripter.KeyWait = true;
  world.scripter.KeyDecision = true;
  world.scripter.KeyVariable = 0;
  world.scripter.Update();
  EXPECT_TRUE(gTrace.empty());
  input.Pressed = 0x10;
  world.scripter.Update();
  EXPECT_EQ(gTrace, std::vector<int32_t>{1});

  for (int32_t variable : {44, 300, 70000, -5}) {
    TZetgBaseScripter saved;
    saved.KeyWait = true;
    saved.KeyVariable = variable;
    const Bytes bytes = SaveBytes(saved);
    TZetgBaseScripter loaded;
    LoadBytes(loaded, bytes);
    EXPECT_EQ(loaded.KeyVariable, variable);
    // The byte of the old form stays the low 8 bits.
    for (const auto& [id, payload] : RecordChunks(bytes)) {
      if (id == 22) {
        EXPECT_EQ(payload, (Bytes{static_cast<uint8_t>(variable)}));
      }
    }
  }
}

TEST_F(ScripterTest, WaitsForRoutesKeysMessagesAndAnEscapedBattle) {
  // Forced routes: the wait holds while a character's forced route is not done.
  world.AddEvent(1, 5, 5);
  world.EnterMap();
  world.Live(1).RouteForced = true;
  world.Run(Script({T(1)}));
  gTrace.clear();
  world.scripter.StartScript(0, Script({T(2)}));
  world.scripter.MoveWait = true;
  world.scripter.Update();
  EXPECT_TRUE(gTrace.empty());
  world.Live(1).RouteDone = true;
  world.scripter.Update();
  EXPECT_EQ(gTrace, std::vector<int32_t>{2});

  // Any key: the decision key or an enabled key ends the wait.
  platform::HeadlessDisplay display;
  TMultiInput input{&display};
  ScopedGlobal<TMultiInput> inputScope{MainInput, &input};
  gTrace.clear();
  world.scripter.StartScript(0, Script({T(3)}));
  world.scripter.AnyKeyWait = true;
  world.scripter.Update();
  EXPECT_TRUE(gTrace.empty());
  input.Pressed = 0x10;
  world.scripter.Update();
  EXPECT_EQ(gTrace, std::vector<int32_t>{3});

  // A message right after a message that is closing but kept open runs at once.
  gTrace.clear();
  world.scripter.StartScript(0, Script({{10110, 0, {}, "next"}, T(4)}));
  world.window.visible = true;
  world.window.closeStep = 2;
  world.window.keptOpen = true;
  world.scripter.Execute();
  EXPECT_EQ(world.window.lines, std::vector<std::string>{"next"});
  world.window.visible = true;
  world.window.closeStep = 2;
  world.window.keptOpen = false;
  world.scripter.StartScript(0, Script({{10110, 0, {}, "later"}}));
  EXPECT_FALSE(world.scripter.Execute());

  // After a battle command whose escape ends the event, an escape ends the frame.
  struct EscapedBattle : RecordingHost {
    uint8_t LastBattleResult() const override { return 1; }
  } escaped;
  world.window.visible = false;
  ZetgWorld.ScriptHost = &escaped;
  world.scripter.StartScript(0, Script({T(5)}));
  world.scripter.EscapeEndsEvent = true;
  EXPECT_FALSE(world.scripter.Execute());
  EXPECT_FALSE(world.scripter.IsRunning());
  EXPECT_FALSE(world.scripter.EscapeEndsEvent);
  ZetgWorld.ScriptHost = &world.host;
  EXPECT_EQ(gTrace, std::vector<int32_t>{});
}

TEST_F(ScripterTest, CharactersByScriptId) {
  world.AddEvent(4, 2, 2);
  world.EnterMap();
  TZetgScriptData& frame = world.scripter.PushCall(Script({}), 4);
  EXPECT_EQ(world.scripter.GetCharacter(10001, frame), &world.party.walker);
  EXPECT_EQ(world.scripter.GetCharacter(10005, frame), &world.Live(4));
  EXPECT_EQ(world.scripter.GetCharacter(4, frame), &world.Live(4));
  for (int32_t missing : {10002, 3, 0}) {
    try {
      world.scripter.GetCharacter(missing, frame);
      ADD_FAILURE() << missing;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), LoadStr(strings::kMissingEvent)) << missing;
    }
  }
}

TEST_F(ScripterTest, TheInnIsPaidOnlyForAnAnswerTheWindowGave) {
  world.partyInfo.Gold = 100;
  for (const int answer : {0, 1, -1}) {
    world.scripter.StartScript(0, Script({T(1)}));
    world.scripter.ExpectInnAnswer(world.scripter.TopFrame(), 0);
    world.window.innPending = true;
    world.window.innPrice = 30;
    world.window.visible = true;
    world.window.slots = world.scripter.TopFrame().BranchSlots;
    world.window.resultSlot = 0;
    world.scripter.Update();
    EXPECT_EQ(world.partyInfo.Gold, 100);
    if (answer >= 0)
      world.window.Answer(static_cast<uint8_t>(answer));
    else
      world.window.visible = false;  // closed without an answer
    world.scripter.Update();
    EXPECT_EQ(world.partyInfo.Gold, answer == 0 ? 70 : 100) << answer;
    EXPECT_EQ(world.host.innRests, answer == 0 ? 1 : 0) << answer;
    world.partyInfo.Gold = 100;
    world.host.innRests = 0;
  }
}

TEST_F(ScripterTest, PooledLinesFillTheWindowPageByPage) {
  world.window.pool = {"one", "two", "", "three"};
  world.scripter.Update();
  EXPECT_EQ(world.window.lines, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(world.scripter.MessageShown);
  world.window.closeStep = 1;
  world.scripter.Update();
  EXPECT_EQ(world.window.lines, std::vector<std::string>{"three"});
}

TEST_F(ScripterTest, SavedInterpreterResumesWithAMatchingMapStampAndStartsEmptyWithAStaleOne) {
  world.Run(Script({T(1), {kWaitFrame, 0, {5}}, {12010, 0, {0, 1, 1}}, T(2, 1), {22011}, T(3)}));
  ASSERT_EQ(gTrace, std::vector<int32_t>{1});
  const Bytes bytes = SaveBytes(world.scripter);

  TZetgScripter loaded;
  LoadBytes(loaded, bytes);
  ASSERT_TRUE(loaded.IsRunning());
  EXPECT_EQ(loaded.TopFrame().Pc, 2);
  EXPECT_EQ(loaded.WaitCounter, 4);
  EXPECT_EQ(SaveBytes(loaded), bytes);
  gTrace.clear();
  for (int i = 0; i < 6; ++i) loaded.Update();
  EXPECT_EQ(gTrace, (std::vector<int32_t>{2, 3}));

  world.party.mapStamp = 6;  // the map was edited after the save
  TZetgScripter stale;
  LoadBytes(stale, bytes);
  EXPECT_FALSE(stale.IsRunning());
  EXPECT_EQ(stale.WaitCounter, 0);
}

// A damaged save's program counter before the first line starts the script
// over (it once failed the interpreter's check at the next frame); one past
// the last line ends the frame, as it always did.
TEST(ScripterSaveTest, AProgramCounterOutsideTheScriptIsClampedWhenASaveLoads) {
  RegisterEventCommand(kTrace, &Trace);
  HeroWorld world;
  world.MakeHeroes(1);
  world.SetInitialParty({1});
  world.NewGame();
  // The map the interpreter's frames were saved on (its stamp matches the party's).
  TZetMap current{0, std::make_unique<TZetChipSetGraphic>(), std::make_unique<TZetCharSetGraphic>()};
  ScopedGlobal<TZetMap> currentScope{CurrentMap, &current};
  struct Case {
    int32_t pc;
    std::vector<int32_t> trace;
  };
  const Case cases[] = {{-1, {1, 2}},         {-5, {1, 2}}, {std::numeric_limits<int32_t>::min(), {1, 2}},
                        {1, {2}},             {2, {}},      {3, {}},
                        {std::numeric_limits<int32_t>::max(), {}}};
  for (const Case& c : cases) {
    ZetgScripter->StartScript(0, Script({T(1), T(2)}));
    ZetgScripter->TopFrame().Pc = c.pc;
    TMemoryStream file;
    world.save.WriteToStream(file);
    world.save.ClearAll();
    file.SetPosition(0);
    world.save.ReadFromStream(file);
    ASSERT_TRUE(ZetgScripter->IsRunning()) << c.pc;
    gTrace.clear();
    for (int i = 0; i < 3 && ZetgScripter->IsRunning(); ++i) ZetgScripter->Update();
    EXPECT_EQ(gTrace, c.trace) << c.pc;
    EXPECT_FALSE(ZetgScripter->IsRunning()) << c.pc;
  }
}

}  // namespace
}  // namespace kestrel::testing
