// The control-flow commands of the event interpreter.
#include <algorithm>

#include "audio/Cadenza.h"
#include "data/ErrorMessage.h"
#include "data/ZD_CmnEvent.h"
#include "data/ZD_Map.h"
#include "graphics/GlimmerDraw.h"
#include "world/ZGD_Event.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_ScripterCommands.h"
#include "world/ZGD_System.h"

namespace kestrel {

namespace {

// A line code of 0 ends the script. The loop break stops on such a line and leaves Pc pointing at
// it, not past it.
constexpr int32_t kCodeEnd = 0;
// The label, loop start, loop end and comment continuation codes that the jump, loop and comment
// handlers search for. They match the keys these handlers are registered under below.
constexpr int32_t kCodeLabel = 12110;
constexpr int32_t kCodeLoop = 12210;
constexpr int32_t kCodeEndLoop = 22210;
constexpr int32_t kCodeCommentMore = 22410;
// A branch slot holds this after its block has run. An else line at the same indent runs only when
// its slot holds 1, so 255 makes it skip.
constexpr uint8_t kSlotDone = 255;
// This id in a call line stands for the event that owns the running frame.
constexpr int32_t kThisEvent = 10005;

// When the world has no script host, this falls back to one static default-built host. Callers can
// then use the result without a null check.
TZetgScriptHost& Host() {
  static TZetgScriptHost none;
  return ZetgWorld.ScriptHost != nullptr ? *ZetgWorld.ScriptHost : none;
}

int32_t Variable(int32_t id) { return ZetgSystem != nullptr ? ZetgSystem->GetVariable(id) : 0; }

// Mode 0 tests value >= bound; any other mode tests value <= bound. For example, with gold 500 and
// bound 300, mode 0 gives true and mode 1 gives false.
bool AtLeastOrAtMost(int32_t value, int32_t bound, int32_t mode) { return mode == 0 ? value >= bound : value <= bound; }

// Raises the missing-hero message when there is no hero list. p1 picks the hero by ID, p2 picks
// the test and p3 is its operand; for example, test 3 with p3 = 50 holds while that hero's HP is
// 50 or more.
bool HeroCondition(const TZetEventScriptLine& line) {
  if (ZetgPlayer == nullptr) RaiseStr(strings::kMissingHero);
  TZetgPlayerItem& hero = ZetgPlayer->FindById(line.Param(1));
  const int32_t p3 = line.Param(3);
  switch (line.Param(2)) {
    case 0: return ZetgPartyInfo != nullptr && ZetgPartyInfo->IsMember(hero.ID);
    case 1: return hero.GetName() == line.Text;
    case 2: return hero.Level() >= p3;
    case 3: return hero.Hp >= p3;
    case 4: return hero.HasSkill(p3);
    case 5: return hero.IsEquipped(p3);
    case 6: return hero.StateTurns(p3) > 0;
    default: return false;
  }
}

// p0 picks the kind of test, and p1 to p4 are its operands. Any unknown kind is false.
bool Condition(TZetgBaseScripter& scripter, const TZetgScriptData& frame, const TZetEventScriptLine& line) {
  const int32_t p1 = line.Param(1), p2 = line.Param(2);
  switch (line.Param(0)) {
    // With p2 0 the test holds when the switch is on; with any other p2 it holds when the switch
    // is off.
    case 0: return ZetgSystem != nullptr && (ZetgSystem->GetSwitch(p1) != 0) == (p2 == 0);
    // The operand is p3 itself when p2 is 0, and otherwise the variable that p3 names. The
    // operator p4 follows Compare.
    case 1: return Compare(Variable(p1), p2 == 0 ? line.Param(3) : Variable(line.Param(3)), line.Param(4));
    case 2: return ZetgPartyInfo != nullptr && AtLeastOrAtMost(ZetgPartyInfo->Timer1Seconds(), p1, p2);
    case 3: return ZetgPartyInfo != nullptr && AtLeastOrAtMost(ZetgPartyInfo->Gold, p1, p2);
    case 4: return ZetgPartyInfo != nullptr && ZetgPartyInfo->HasItem(p1) == (p2 == 0);
    case 5: return HeroCondition(line);
    case 6: {
      // A facing outside 0..3 can never match, so it is rejected before the character is looked
      // up.
      if (p2 < 0 || p2 > 3) return false;
      return scripter.GetCharacter(p1, frame)->Facing == p2;
    }
    // p1 counts vehicles from 0, while VehicleNumber counts them from 1. So p1 = 0 holds when
    // VehicleNumber() is 1.
    case 7: return ZetgWorld.Party != nullptr && ZetgWorld.Party->VehicleNumber() == p1 + 1;
    case 8: return frame.ActionKeyStarted;
    case 9: return CadenzaIsMusicLooped();
    case 10: return ZetgPartyInfo != nullptr && AtLeastOrAtMost(ZetgPartyInfo->Timer2Seconds(), p1, p2);
    default: return false;
  }
}

// Writes 255 to its indent's slot when the test holds. Otherwise it writes 1 and skips to the next
// line at its own indent, so an else line there runs. The slot array is grown first, so an indent
// with no slot yet can be written.
void CmdConditionalBranch(TZetgBaseScripter& scripter, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  frame.EnsureBranchSlots(line.Indent + 1);
  const bool holds = Condition(scripter, frame, line);
  uint8_t& slot = frame.Slot(line.Indent);
  if (holds) {
    slot = kSlotDone;
  } else {
    slot = 1;
    TZetgBaseScripter::SkipToSibling(frame, line);
  }
}

// Turning the slot from 1 to 255 means that a later else line at the same indent finds 255 and
// skips.
void CmdElseBranch(TZetgBaseScripter&, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  uint8_t& slot = frame.Slot(line.Indent);
  if (slot == 1)
    slot = kSlotDone;
  else
    TZetgBaseScripter::SkipToSibling(frame, line);
}

// Labels and loop starts are markers only. Jumps and loop ends find them by scanning, so running
// them does nothing.
void CmdNothing(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine&) {}

// Looks for the label line whose key equals p0 and resumes just past it. When no such label
// exists, Pc stays where it is and the script goes on after the jump.
void CmdJumpToLabel(TZetgBaseScripter&, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  const int label = frame.Script.FindKeyedLine(kCodeLabel, line.Param(0));
  if (label >= 0) frame.Pc = label + 1;
}

// Searches backward from the line before this one for a loop start at the same indent, then
// resumes just after it. The std::min keeps the search in range if Pc ever exceeds the script's
// length. Without a matching start, execution simply continues.
void CmdEndLoop(TZetgBaseScripter&, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  // This line sits at Pc - 1; the loop start lies before it.
  for (int i = std::min(frame.Pc - 2, frame.Script.Count() - 1); i >= 0; --i) {
    const TZetEventScriptLine& candidate = frame.Script.At(i);
    if (candidate.Code == kCodeLoop && candidate.Indent == line.Indent) {
      frame.Pc = i + 1;
      return;
    }
  }
}

// Whether a loop encloses the line at `at`: a loop start whose indent lies
// below every line from it to that line.
bool InsideLoop(const TZetgScriptData& frame, int at) {
  // A position outside the script lies in no loop.
  if (at < 0 || at >= frame.Script.Count()) return false;
  // reach shrinks to the lowest indent seen so far. For a break at indent 2 below an if at 1
  // inside a loop at 0, reach goes 2, then 1, and the loop start at 0 is below 1, so the answer is
  // true. Once reach is 0, no line can lie below it, and the scan stops.
  int32_t reach = frame.Script.At(at).Indent;
  for (int i = at - 1; i >= 0 && reach > 0; --i) {
    const TZetEventScriptLine& candidate = frame.Script.At(i);
    if (candidate.Code == kCodeLoop && candidate.Indent < reach) return true;
    reach = std::min(reach, candidate.Indent);
  }
  return false;
}

void CmdBreakLoop(TZetgBaseScripter&, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  // A break inside a loop leaves the loop that encloses it: its end is the
  // first loop end whose indent lies below every line passed on the way
  // (ends of loops nested deeper, or standing beside the break's block, are
  // passed over). A break inside no loop goes on after the next loop end,
  // whatever its indent. The scan stops on the end line.
  const bool inLoop = InsideLoop(frame, frame.Pc - 1);  // this line sits at Pc - 1
  const int count = frame.Script.Count();
  int32_t reach = line.Indent;
  // For example, a break at indent 2 inside a loop at indent 0 passes a nested loop end at indent
  // 2 (not below reach 2). It then passes a line at indent 1, which lowers reach to 1, and stops
  // on the loop end at indent 0.
  for (int i = std::max(frame.Pc, 0); i < count; ++i) {
    const TZetEventScriptLine& candidate = frame.Script.At(i);
    if (candidate.Code == kCodeEnd) {
      frame.Pc = i;
      return;
    }
    if (candidate.Code == kCodeEndLoop && (!inLoop || candidate.Indent < reach)) {
      frame.Pc = i + 1;
      return;
    }
    reach = std::min(reach, candidate.Indent);
  }
  // When no end line is found, Pc moves past the last line of the script.
  frame.Pc = count;
}

void CmdEndEvent(TZetgBaseScripter& scripter, TZetgScriptData&, const TZetEventScriptLine&) { scripter.EndFrame(); }

// A frame with event ID 0, as pushed for common events here, has no map event to erase. Otherwise
// the event is only marked inactive, and a missing event list raises the missing-event message.
void CmdEraseEvent(TZetgBaseScripter&, TZetgScriptData& frame, const TZetEventScriptLine&) {
  if (frame.EventId == 0) return;
  TZetgEvent* events = LiveEvents();
  if (events == nullptr) RaiseStr(strings::kMissingEvent);
  events->Find(frame.EventId).Active = false;
}

// Raises the missing-event message when no map is loaded. The page's script is pushed together
// with the event's ID, so "this event" inside the called page resolves to that event.
void PushMapEventPage(TZetgBaseScripter& scripter, int32_t eventId, int32_t pageId) {
  if (CurrentMap == nullptr) RaiseStr(strings::kMissingEvent);
  const TZetEventItem* event = CurrentMap->Events.GetByID(eventId);
  const TZetEventPageItem* page = event->Pages.GetByID(pageId);
  scripter.PushCall(page->Script, eventId);
}

// p0 0 calls common event p1. p0 1 calls page p2 of map event p1, where 10005 means the frame's
// own event. Any other p0 reads both the event and the page from the variables that p1 and p2
// name.
void CmdCallEvent(TZetgBaseScripter& scripter, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  switch (line.Param(0)) {
    case 0: scripter.PushCall(TZetCommonEvent::GetByID(line.Param(1))->Script, 0); break;
    case 1: {
      const int32_t id = line.Param(1) == kThisEvent ? frame.EventId : line.Param(1);
      PushMapEventPage(scripter, id, line.Param(2));
      break;
    }
    default: PushMapEventPage(scripter, Variable(line.Param(1)), Variable(line.Param(2))); break;
  }
}

// Pc already points past this line. The loop steps over the continuation lines that follow, so
// they never run as commands.
void CmdComment(TZetgBaseScripter&, TZetgScriptData& frame, const TZetEventScriptLine&) {
  const int count = frame.Script.Count();
  while (frame.Pc >= 0 && frame.Pc < count && frame.Script.At(frame.Pc).Code == kCodeCommentMore) ++frame.Pc;
}

// Does nothing without a live system. The fade is given the current scene ID, so it must run
// before SceneId is changed to 7.
void CmdGameOver(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine&) {
  if (ZetgSystem == nullptr) return;
  ZetgSystem->PlayMusic(ZetgSystem->GameOverMusic());
  Host().FadeOutScene(ZetgSystem->SceneId, 3.0);
  ZetgSystem->SceneId = 7;
}

// Stops all audio and resets the draw target, then always throws. Nothing after this line in the
// script runs, because the exception unwinds out of the interpreter.
[[noreturn]] void CmdReturnToTitle(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine&) {
  CadenzaStopMusic();
  CadenzaStopSounds();
  if (MainDraw != nullptr) MainDraw->Reset();
  throw EGlimmerDrawReset();
}

// p0 is the common event ID. The call is pushed with event ID 0, so erasing an event inside it
// does nothing.
void CmdCallCommonEvent(TZetgBaseScripter& scripter, TZetgScriptData&, const TZetEventScriptLine& line) {
  scripter.PushCall(TZetCommonEvent::GetByID(line.Param(0))->Script, 0);
}

}  // namespace

bool Compare(int32_t value, int32_t operand, int32_t op) {
  switch (op) {
    case 0: return value == operand;
    case 1: return value >= operand;
    case 2: return value <= operand;
    case 3: return value > operand;
    case 4: return value < operand;
    case 5: return value != operand;
    default: return false;
  }
}

// Each handler is stored at its line code. std::vector::operator[] does not grow the table, so it
// must already hold more than 22210 entries. A branch or loop and its else or end line differ by
// 10000.
void RegisterControlFlowCommands(std::vector<TZetgCommandHandler>& table) {
  table[12010] = &CmdConditionalBranch;
  table[22010] = &CmdElseBranch;
  table[12110] = &CmdNothing;
  table[12120] = &CmdJumpToLabel;
  table[12210] = &CmdNothing;
  table[22210] = &CmdEndLoop;
  table[12220] = &CmdBreakLoop;
  table[12310] = &CmdEndEvent;
  table[12320] = &CmdEraseEvent;
  table[12330] = &CmdCallEvent;
  table[12410] = &CmdComment;
  table[12420] = &CmdGameOver;
  table[12510] = &CmdReturnToTitle;
  table[1005] = &CmdCallCommonEvent;
}

}  // namespace kestrel
