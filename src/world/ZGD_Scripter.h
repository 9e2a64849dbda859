// The event interpreter: the call stack of script frames, the waits, the
// table of command handlers by code, the jump operations of the control-flow
// commands, and the map and parallel drivers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/Catalog.h"
#include "data/ZD_Event.h"
#include "world/ZGD_World.h"

namespace kestrel {

class TZetgBaseScripter;
class TZetgPlayerItem;

// One frame of the call stack: a script (shared with its page, never copied
// line by line), the program counter and the branch slots. Its ID is its
// 1-based position in the stack.
class TZetgScriptData : public TCatalogItem {
 public:
  // Indents from data above this are refused (a branch slot is a byte each).
  static constexpr int32_t kMaxIndent = 1023;

  explicit TZetgScriptData(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Empty script, every number 0, no branch slots.
  void Clear() override;
  // Reads the record, then decodes the script bytes.
  void LoadFromStream(TStream& stream) override;
  // Encodes the script, then writes the record.
  void SaveToStream(TStream& stream) const override;

  // Grows the branch slots to n bytes (new ones 0). Raises for a count from
  // an indent that is negative or above kMaxIndent.
  void EnsureBranchSlots(int32_t n);
  // The slot of an indent (after EnsureBranchSlots(indent + 1)).
  uint8_t& Slot(int32_t indent);
  int32_t BranchSlotCount() const { return static_cast<int32_t>(BranchSlots->size()); }

  TZetEventScriptList Script;
  int32_t Pc = 0;
  int32_t EventId = 0;
  bool ActionKeyStarted = false;
  // Shared so that a message window's answer handle can outlive the frame safely.
  std::shared_ptr<TZetBranchSlots> BranchSlots;

 private:
  mutable int32_t scriptSize_ = 0;
  mutable std::vector<uint8_t> scriptBytes_;
  mutable int32_t slotCount_ = 0;
};

// The call stack: frames by position, the top one last. Frames removed while
// their interpreter runs a command are kept alive until the command returns.
class TZetgScriptDataList : public TCatalogStreamObject {
 public:
  int Count() const { return static_cast<int>(frames_.size()); }
  // The frame at a 0-based position; raises the missing-event message when there is none.
  TZetgScriptData& Frames(int index) const;
  // A new frame on top.
  TZetgScriptData& Push();
  // Removes the top frame (nothing when empty).
  void Pop();
  // Removes every frame.
  void Clear();
  // Frees the frames kept by Pop and Clear while a command ran.
  void ReleaseRetired() { retired_.clear(); }
  // Frames are parked instead of freed while this is above 0.
  int HoldDepth = 0;

  // The list form: packed count, then each frame's packed ID and record.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;

 private:
  void Retire(std::unique_ptr<TZetgScriptData> frame);
  std::vector<std::unique_ptr<TZetgScriptData>> frames_;
  std::vector<std::unique_ptr<TZetgScriptData>> retired_;
};

// A command handler: the interpreter, the top frame and its line; the
// frame's Pc already points past the line.
using TZetgCommandHandler = void (*)(TZetgBaseScripter& scripter, TZetgScriptData& frame,
                                     const TZetEventScriptLine& line);

// Registers the handler of a command code (0..32767), replacing any other.
void RegisterEventCommand(int32_t code, TZetgCommandHandler handler);
// The handler of a code; null for a code the interpreter skips.
TZetgCommandHandler EventCommandHandler(int32_t code);
// Whether a code is one of the interpreter's commands (which may still be
// waiting for its handler: such a code raises "not supported yet").
bool IsEventCommandCode(int32_t code);
// Whether a known code has a real handler (not the "not supported yet" one).
bool IsEventCommandBuilt(int32_t code);
// Every command code of the interpreter, code 0 first.
const std::vector<int32_t>& EventCommandCodes();

// The page refresh of the commands that change switches, variables, timers,
// items, the party or positions (and of key input), run as soon as the
// command made its change so that pages whose conditions changed take effect
// at once, before the next line runs. Only the events whose page conditions
// changed their answer choose again.
void RefreshPagesAfterCommand();

// The party moved to another map: in every interpreter that is not carrying
// out that move itself (the map, battle and common-event interpreters), the
// frames of the old map's events end, each with the frames called from it.
// Called before the new map's events are built.
void EndScriptsOfLeftMap();

// Where the answer of a branching command waits: the frame's ID and the slot.
struct TZetgSlotRef {
  int32_t FrameId = 0;
  int32_t Slot = -1;
};

// The state and the dispatcher shared by every interpreter.
class TZetgBaseScripter : public TCatalogBaseItem {
 public:
  // Frames a call may find on the stack before it pushes (one more can be pushed).
  static constexpr int kMaxCallDepth = 1000;
  // Steps a driver runs at most a frame.
  static constexpr int kMaxStepsPerFrame = 10000;

  TZetgBaseScripter();
  ~TZetgBaseScripter() override;
  TZetgBaseScripter(const TZetgBaseScripter&) = delete;
  TZetgBaseScripter& operator=(const TZetgBaseScripter&) = delete;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Empties the stack and zeroes every field.
  void Clear() override;
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
  // Pops the top frame; the bottom frame of a map event turns it back and unlocks it.
  virtual void EndFrame();

  bool IsRunning() const { return Stack.Count() > 0; }
  bool IsWaiting() const { return WaitCounter > 0; }
  TZetgScriptData& TopFrame() const { return Stack.Frames(Stack.Count() - 1); }
  // The character an event script names: 10001 party, 10002-10004 vehicles,
  // 10005 the frame's event, else a live event (missing: 65281).
  TZetgCharacter* GetCharacter(int32_t id, const TZetgScriptData& frame) const;
  // The key code for the enabled key groups.
  int32_t PollKeys(bool newlyPressed) const;
  // Clear, then a frame running `script` for `eventId`.
  void StartScript(int32_t eventId, const TZetEventScriptList& script);
  // A frame on top for a call; raises 65294 when more than kMaxCallDepth frames are on the stack.
  TZetgScriptData& PushCall(const TZetEventScriptList& script, int32_t eventId);
  // One step; false when the interpreter must stop for this frame.
  bool Execute();
  // Moves frame.Pc to the next line of line's indent; stops on the end line (or past the last line).
  static void SkipToSibling(TZetgScriptData& frame, const TZetEventScriptLine& line);
  // Runs `action` for the heroes a per-hero command names (p0 0 the party,
  // 1 hero p1, other the hero in variable p1 - once), then, for a command that
  // changed what page conditions test, the page refresh, then the field's
  // game-over check.
  void ForEachTargetActor(const TZetEventScriptLine& line,
                          void (*action)(TZetgPlayerItem& hero, const TZetEventScriptLine& line),
                          bool refreshPages = false);
  // The inn's answer will come into this frame's slot: it reads "unanswered" until the window writes it.
  void ExpectInnAnswer(TZetgScriptData& frame, int32_t slot);
  // Runs the command of one line (the table's handler); unknown codes do nothing.
  void Dispatch(TZetgScriptData& frame, const TZetEventScriptLine& line);
  // True while a step of this interpreter runs (a driver called from a handler does nothing).
  bool Busy() const { return busy_ > 0; }
  // The party left the map: the lowest frame of a map event and every frame
  // above it end quietly, with the waits they were in. No event is unlocked
  // (the events are gone); frames below it (a common event's) go on.
  void EndFramesOfLeftMap();
  // Frames of this interpreter's own transfer to another map belong to no
  // event any more: they go on on the new map.
  void DetachFramesFromMap();

  TZetgScriptDataList Stack;
  bool MessageShown = false;
  bool EscapeEndsEvent = false;
  bool MoveWait = false;
  bool KeyWait = false;
  int32_t KeyVariable = 0;
  bool KeyDirections = false, KeyDecision = false, KeyCancel = false;
  bool KeyDigits = false, KeyOperators = false, KeyShift = false;
  bool KeyDown = false, KeyLeft = false, KeyRight = false, KeyUp = false;
  int32_t WaitCounter = 0;
  int32_t TimeVariable = 0;
  bool KeyTiming = false;
  bool AnyKeyWait = false;
  int32_t KeyTimeCounter = 0;  // not saved
  TZetgSlotRef InnAnswer;      // not saved: an inn answer in a save is read as unanswered

 protected:
  // Opens `window` on the lines pooled for it (one line when `singleLine`, else a
  // page that a blank line ends) and marks the message shown; closes it when no
  // line was left. The pool must not be empty.
  void ShowPooledLines(TZetgMessagePort& window, bool singleLine);

  // Counts a running step; frames removed meanwhile are freed when the outermost one ends.
  class TBusy {
   public:
    explicit TBusy(TZetgBaseScripter& s) : s_(s) {
      ++s_.busy_;
      ++s_.Stack.HoldDepth;
    }
    ~TBusy() {
      --s_.busy_;
      if (--s_.Stack.HoldDepth == 0) s_.Stack.ReleaseRetired();
    }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

   private:
    TZetgBaseScripter& s_;
  };
  int busy_ = 0;

 private:
  // The inn settlement, the move, key and any-key waits; false: stop.
  bool PassWaits();
  // The saved forms of KeyVariable: its low byte, and the whole id when it does not fit.
  mutable uint8_t keyVariableByte_ = 0;
  mutable int32_t keyVariableWide_ = 0;
};

// The map interpreter.
class TZetgScripter : public TZetgBaseScripter, public TZetgInterpreterLink {
 public:
  bool IsRunning() const override { return TZetgBaseScripter::IsRunning(); }
  // Clears; reads the record only when the party's map stamp matches the map file's save counter.
  void LoadFromStream(TStream& stream) override;
  // Once a frame from the field scene.
  void Update();
};

// A parallel interpreter: one script in a loop.
class TZetgRegularScripter : public TZetgBaseScripter {
 public:
  // With fewer than two frames the bottom frame restarts; otherwise the base.
  void EndFrame() override;
  // Once a frame from its owner.
  void Update();
};

// The map interpreter, created by the save data (save chunk 113).
extern TZetgScripter* ZetgScripter;

}  // namespace kestrel
