// The message commands of the event interpreter: messages, choices, choice
// cases and number input.
#include "data/ErrorMessage.h"
#include "world/ZGD_ScripterCommands.h"
#include "world/ZGD_System.h"

namespace kestrel {

namespace {

// Message continuation lines; CmdShowMessage appends each one to the window and consumes it, so
// they never run as commands of their own.
constexpr int32_t kCodeMessageMore = 20110;
constexpr int32_t kCodeChoice = 10140;
constexpr int32_t kCodeChoiceCase = 20140;
constexpr int32_t kCodeNumber = 10150;
// When a choice command's cancel value is this, CmdShowMessage takes one case line off its count
// of choices before checking the fit.
constexpr int32_t kCancelBranch = 5;
// A branch slot set to this matches no case value, so once one case has run, every later sibling
// case at that indent is skipped.
constexpr uint8_t kSlotDone = 255;
constexpr int32_t kMaxLines = 4;

// Opens the window for a choice or number input unless it is open and staying.
void OpenUnlessShown(TZetgMessagePort& window) {
  // A visible window whose CloseStep is 0 is open and staying, so it is left as it is; a window
  // still closing is opened again.
  if (window.Visible() && window.CloseStep() == 0) return;
  if (ZetgSystem != nullptr) ZetgSystem->ScriptMessage = true;
  window.Open();
}

TZetgMessagePort& Window() {
  if (ZetgWorld.MessagePort == nullptr) throw Exception("The message window does not exist");
  return *ZetgWorld.MessagePort;
}

void CmdShowChoice(TZetgBaseScripter& scripter, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  TZetgMessagePort& window = Window();
  OpenUnlessShown(window);
  window.SetCancelValue(line.Param(0));
  const int count = frame.Script.Count();
  // Scans from the line after the choice command. Code 0 ends the scan, lines at deeper indents
  // are nested bodies and are passed over, and at the choice's own indent any non-case line or a
  // case above 3 ends the list.
  for (int i = frame.Pc; i >= 0 && i < count; ++i) {
    const TZetEventScriptLine& c = frame.Script.At(i);
    if (c.Code == 0) break;
    if (c.Indent != line.Indent) continue;
    if (c.Code != kCodeChoiceCase || c.Param(0) > 3) break;
    window.AddChoice(c.Text);
  }
  scripter.MessageShown = true;
  // The window writes the chosen branch into BranchSlots[Indent]; CmdChoiceCase reads that same
  // slot, since the case lines share the choice's indent.
  frame.EnsureBranchSlots(line.Indent + 1);
  window.SetResult(frame.BranchSlots, line.Indent);
}

void CmdInputNumber(TZetgBaseScripter& scripter, TZetgScriptData&, const TZetEventScriptLine& line) {
  TZetgMessagePort& window = Window();
  OpenUnlessShown(window);
  window.SetNumberInput(line.Param(1), line.Param(0));
  scripter.MessageShown = true;
}

void CmdShowMessage(TZetgBaseScripter& scripter, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  TZetgMessagePort& window = Window();
  if (ZetgSystem != nullptr) ZetgSystem->ScriptMessage = true;
  window.Open();
  window.AddLine(line.Text);
  const int count = frame.Script.Count();
  // Pc already points past the message line; each following continuation line is appended and
  // consumed.
  while (frame.Pc < count && frame.Script.At(frame.Pc).Code == kCodeMessageMore) {
    window.AddLine(frame.Script.At(frame.Pc).Text);
    ++frame.Pc;
  }
  scripter.MessageShown = true;
  if (frame.Pc >= count) return;
  const TZetEventScriptLine& next = frame.Script.At(frame.Pc);
  if (next.Code == kCodeChoice) {
    // The choices join the message when they fit beside its lines.
    int32_t choices = 0;
    for (int i = frame.Pc + 1; i < count; ++i) {
      const TZetEventScriptLine& c = frame.Script.At(i);
      if (c.Code == 0) break;
      if (c.Indent != next.Indent) continue;
      if (c.Code != kCodeChoiceCase) break;
      ++choices;
    }
    if (next.Param(0) == kCancelBranch) --choices;
    // Example: a 2-line message with 3 choices gives 5 > 4, so the choice runs later as its own
    // command; with 2 choices, 4 <= 4, so it merges and ++Pc keeps it from running twice.
    if (choices + window.LineCount() <= kMaxLines) {
      ++frame.Pc;
      CmdShowChoice(scripter, frame, next);
    }
  } else if (next.Code == kCodeNumber && window.LineCount() < kMaxLines) {
    ++frame.Pc;
    CmdInputNumber(scripter, frame, next);
  }
}

void CmdChoiceCase(TZetgBaseScripter&, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  // The slot holds the branch the window stored; a case whose value differs jumps to its next
  // sibling.
  uint8_t& slot = frame.Slot(line.Indent);
  if (slot != line.Param(0))
    TZetgBaseScripter::SkipToSibling(frame, line);
  else
    slot = kSlotDone;
}

}  // namespace

// Indices are the command codes; the table must already hold more than 20140 entries, as
// operator[] does not check.
void RegisterMessageCommands(std::vector<TZetgCommandHandler>& table) {
  table[10110] = &CmdShowMessage;
  table[10140] = &CmdShowChoice;
  table[20140] = &CmdChoiceCase;
  table[10150] = &CmdInputNumber;
}

}  // namespace kestrel
