/*
 * Runs event scripts as a stack of frames, each holding a script, a program counter and per-indent
 * branch slots, and runs each line through a table of handlers indexed by command code. Execute is
 * one step: PassWaits clears pending waits first, window-dependent commands are held back while a
 * message window is visible, and then Pc moves past the line and its handler runs.
 * TZetgScripter::Update starts frames from ready common events and requested map events, then
 * steps until something stops it; TZetgRegularScripter runs one script in a loop. TBusy and the
 * stack's HoldDepth keep frames popped during a step alive until that step returns. Frames and
 * interpreter state round-trip through catalog fields, and the derived fields are rebuilt on load.
 */
#include "world/ZGD_Scripter.h"

#include <algorithm>
#include <array>

#include "data/AssertionFailure.h"
#include "data/ErrorMessage.h"
#include "data/StartupGlobals.h"
#include "data/ZD_CmnEvent.h"
#include "data/ZD_Map.h"
#include "graphics/MultiInput.h"
#include "world/ZGD_BattleScripter.h"
#include "world/ZGD_CmnEvent.h"
#include "world/ZGD_Event.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_ScripterCommands.h"
#include "world/ZGD_ScripterMap.h"
#include "world/ZGD_ScripterShop.h"
#include "world/ZGD_System.h"

namespace kestrel {

// Null until the save data creates it; EndScriptsOfLeftMap checks for null before using it.
TZetgScripter* ZetgScripter = nullptr;

namespace {

constexpr char kUnit[] = "ZGD_Scripter";
// Size of the handler table, so valid codes run from 0 to 32767; RegisterEventCommand and
// EventCommandHandler both test this range through ValidCode.
constexpr int32_t kCodeLimit = 32768;
// The most lines ShowPooledLines puts on one page; a single-line window takes 1.
constexpr int32_t kMaxMessageLines = 4;

// Input buttons.
constexpr uint32_t kBtnDown = 0x1, kBtnLeft = 0x2, kBtnRight = 0x4, kBtnUp = 0x8;
// The ten digit keys are consecutive bits upward from kBtnDigit0, which PollKeys reaches by
// shifting.
constexpr uint32_t kBtnDecision = 0x10, kBtnCancel = 0x20, kBtnShift = 0x100, kBtnDigit0 = 0x400;
constexpr uint32_t kBtnPlus = 0x100000, kBtnMinus = 0x200000, kBtnMultiply = 0x400000, kBtnDivide = 0x800000,
                   kBtnDecimal = 0x1000000;

// Every command code of the interpreter, code 0 first.
const std::vector<int32_t> kKnownCodes = {
    0,     10110, 10120, 10130, 10140, 20140, 10150, 10210, 10220, 10230, 10310, 10320, 10330, 10410, 10420,
    10430, 10440, 10450, 10460, 10470, 10480, 10490, 10500, 10610, 10620, 10630, 10640, 10650, 10660, 10670,
    10680, 10690, 10710, 20710, 20711, 20712, 10720, 20720, 20721, 10730, 20730, 20731, 10740, 10810, 10820,
    10830, 10840, 10850, 10860, 10870, 10910, 10920, 11010, 11020, 11030, 11040, 11050, 11060, 11070, 11110,
    11120, 11130, 11210, 11310, 11320, 11330, 11340, 11350, 11410, 11510, 11520, 11530, 11540, 11550, 11560,
    11610, 11710, 11720, 11740, 11750, 11810, 11820, 11830, 11840, 11910, 11930, 11950, 11960, 12010, 22010,
    12110, 12120, 12210, 22210, 12220, 12310, 12320, 12330, 12410, 12420, 12510, 13110, 13120, 13130, 13150,
    13210, 13260, 13310, 23310, 13410, 1005,  1006,  1007,  1008,  1009};

// Placeholder for a known code that has no registered handler. IsEventCommandBuilt tells it apart
// by address, and running such a line throws with the code in the message.
[[noreturn]] void NotSupportedYet(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  throw Exception("Event command " + std::to_string(line.Code) + " is not supported yet");
}

// Code 0 goes through the virtual EndFrame, so the map interpreter pops the frame while a parallel
// interpreter restarts its bottom frame.
void CmdEndOfList(TZetgBaseScripter& scripter, TZetgScriptData&, const TZetEventScriptLine&) { scripter.EndFrame(); }

struct TCommandTable {
  // One entry per possible code; a code that is neither in kKnownCodes nor registered stays null,
  // and Dispatch skips it.
  std::vector<TZetgCommandHandler> handlers = std::vector<TZetgCommandHandler>(kCodeLimit, nullptr);
  TCommandTable() {
    // The placeholder is filled in first so the Register calls that follow overwrite it; reversing
    // the order would leave every command unsupported.
    for (int32_t code : kKnownCodes) handlers[static_cast<size_t>(code)] = &NotSupportedYet;
    handlers[0] = &CmdEndOfList;
    RegisterControlFlowCommands(handlers);
    RegisterMessageCommands(handlers);
    RegisterPartyCommands(handlers);
    RegisterMapCommands(handlers);
    RegisterBattleCommands(handlers);
    RegisterSystemCommands(handlers);
    RegisterShopCommands(handlers);
  }
};

TCommandTable& Table() {
  // Built on the first call of any table function, so the defaults are in place before any
  // registration overwrites them.
  static TCommandTable table;
  return table;
}

bool ValidCode(int32_t code) { return code >= 0 && code < kCodeLimit; }

TZetgScriptHost& Host() {
  // With no host in the world, calls go to a default-constructed host, so callers need no null
  // check.
  static TZetgScriptHost none;
  return ZetgWorld.ScriptHost != nullptr ? *ZetgWorld.ScriptHost : none;
}

TZetgMessagePort* Port() { return ZetgWorld.MessagePort; }

// False when there is no message port, so waits on the window pass in that case.
bool WindowVisible() { return Port() != nullptr && Port()->Visible(); }

// Empties the face name and reloads it; does nothing before the system object exists.
void ClearFace() {
  if (ZetgSystem == nullptr) return;
  ZetgSystem->FaceName.clear();
  ZetgSystem->LoadFace();
}

}  // namespace

// --- Page refreshes

void RefreshPagesAfterCommand() {
  // Without a map there are no events to refresh, so the call does nothing.
  if (ZetgMap != nullptr) ZetgMap->Events().RefreshChangedPages();
}

// --- The command table

void RegisterEventCommand(int32_t code, TZetgCommandHandler handler) {
  // Registration throws for an out-of-range code, while EventCommandHandler just returns null for
  // one.
  if (!ValidCode(code)) throw Exception("Event command " + std::to_string(code) + " cannot be registered");
  Table().handlers[static_cast<size_t>(code)] = handler;
}

TZetgCommandHandler EventCommandHandler(int32_t code) {
  return ValidCode(code) ? Table().handlers[static_cast<size_t>(code)] : nullptr;
}

bool IsEventCommandCode(int32_t code) {
  // A linear search of the list: a code in range but absent from it is not a command, even if a
  // handler was registered for it.
  return std::find(kKnownCodes.begin(), kKnownCodes.end(), code) != kKnownCodes.end();
}

bool IsEventCommandBuilt(int32_t code) {
  const TZetgCommandHandler handler = EventCommandHandler(code);
  // False both for a code without a table entry and for one still on the placeholder.
  return handler != nullptr && handler != &NotSupportedYet;
}

const std::vector<int32_t>& EventCommandCodes() { return kKnownCodes; }

// --- TZetgScriptData

TZetgScriptData::TZetgScriptData(int32_t id) : TCatalogItem(id), BranchSlots(std::make_shared<TZetBranchSlots>()) {}

// Chunk ids of a frame's record: the script is stored as a byte vector with its length, and the
// branch slots with their count.
void TZetgScriptData::DefineField(int id, TCatalogVarData& data, bool) {
  switch (id) {
    case 1: data.DefineInteger(&scriptSize_, 0); break;
    case 2: data.DefineVector(&scriptBytes_); break;
    case 11: data.DefineInteger(&Pc, 0); break;
    case 12: data.DefineInteger(&EventId, 0); break;
    case 13: data.DefineBoolean(&ActionKeyStarted, false); break;
    case 21: data.DefineInteger(&slotCount_, 0); break;
    case 22: data.DefineVector(BranchSlots.get()); break;
    default: break;
  }
}

void TZetgScriptData::Clear() {
  Script = TZetEventScriptList();
  Pc = 0;
  EventId = 0;
  ActionKeyStarted = false;
  BranchSlots->clear();
  scriptSize_ = 0;
  scriptBytes_.clear();
  slotCount_ = 0;
}

void TZetgScriptData::LoadFromStream(TStream& stream) {
  TCatalogItem::LoadFromStream(stream);
  // The stored length counts only up to the bytes actually read, and a negative one counts as 0. A
  // size of 100 with 80 bytes read decodes 80 bytes.
  const size_t length = std::min(static_cast<size_t>(std::max<int32_t>(scriptSize_, 0)), scriptBytes_.size());
  Script.DecodeBytes(scriptBytes_.data(), length);
  // The raw bytes are only a transfer buffer; freeing them keeps a loaded frame from holding its
  // script twice.
  scriptBytes_.clear();
  scriptBytes_.shrink_to_fit();
  // A damaged save's counter before the first line starts the script over; one
  // past the last line ends the frame at its next step.
  Pc = std::clamp(Pc, 0, Script.Count());
  // The stored count and block may disagree in a damaged save: the bytes decide.
  slotCount_ = static_cast<int32_t>(BranchSlots->size());
}

void TZetgScriptData::SaveToStream(TStream& stream) const {
  TMemoryStream bytes;
  Script.Encode(bytes);
  // The mutable buffer and counters are filled here so the fields written by the base call hold
  // current values; afterwards they are emptied again.
  scriptBytes_ = std::move(bytes.Data());
  scriptSize_ = static_cast<int32_t>(scriptBytes_.size());
  slotCount_ = static_cast<int32_t>(BranchSlots->size());
  TCatalogItem::SaveToStream(stream);
  scriptBytes_.clear();
  scriptBytes_.shrink_to_fit();
}

void TZetgScriptData::EnsureBranchSlots(int32_t n) {
  // n is a slot count, indent plus one, so valid indents run from 0 to kMaxIndent; the message
  // reports the indent.
  if (n < 1 || n > kMaxIndent + 1)
    throw Exception("Event script line with an invalid indent (" + std::to_string(n - 1) + ")");
  // Only grows: existing answers stay, and new slots start at 0.
  if (static_cast<int32_t>(BranchSlots->size()) < n) BranchSlots->resize(static_cast<size_t>(n), 0);
}

uint8_t& TZetgScriptData::Slot(int32_t indent) {
  EnsureBranchSlots(indent + 1);
  return (*BranchSlots)[static_cast<size_t>(indent)];
}

// --- TZetgScriptDataList

TZetgScriptData& TZetgScriptDataList::Frames(int index) const {
  // index is 0-based while a frame's ID is 1-based, so Frames(ID - 1) finds a frame by its ID.
  if (index < 0 || index >= Count()) RaiseStr(strings::kMissingEvent);
  return *frames_[static_cast<size_t>(index)];
}

TZetgScriptData& TZetgScriptDataList::Push() {
  // The ID is computed before the push, so on a stack of 2 frames the new one gets ID 3, its
  // 1-based position.
  frames_.push_back(std::make_unique<TZetgScriptData>(Count() + 1));
  return *frames_.back();
}

void TZetgScriptDataList::Retire(std::unique_ptr<TZetgScriptData> frame) {
  // Outside a step the frame is destroyed when this returns. Inside a step it is parked, so the
  // references Execute and the running handler hold stay valid.
  if (HoldDepth > 0) retired_.push_back(std::move(frame));
}

void TZetgScriptDataList::Pop() {
  if (frames_.empty()) return;
  std::unique_ptr<TZetgScriptData> top = std::move(frames_.back());
  frames_.pop_back();
  Retire(std::move(top));
}

void TZetgScriptDataList::Clear() {
  // Frames are moved out first so each one goes through Retire like a popped frame.
  std::vector<std::unique_ptr<TZetgScriptData>> old;
  old.swap(frames_);
  for (auto& frame : old) Retire(std::move(frame));
}

void TZetgScriptDataList::LoadFromStream(TStream& stream) {
  Clear();
  try {
    const int32_t count = ReadPackedCount(stream, stream.Remaining());
    for (int32_t i = 0; i < count; ++i) {
      // The stored number is ignored and Push renumbers 1, 2, 3... in read order, whatever the
      // save held.
      ReadPackedInt(stream);  // the frame's ID is its position
      Push().LoadFromStream(stream);
    }
  } catch (...) {
    // A failure part way through leaves no half-read stack; the exception still reaches the
    // caller.
    Clear();
    throw;
  }
}

void TZetgScriptDataList::SaveToStream(TStream& stream) const {
  WritePackedInt(stream, Count());
  for (int i = 0; i < Count(); ++i) {
    // Written 1-based so the saved IDs match the ones Push assigns when the list is read back.
    WritePackedInt(stream, i + 1);
    frames_[static_cast<size_t>(i)]->SaveToStream(stream);
  }
}

// --- TZetgBaseScripter: state and stream

TZetgBaseScripter::TZetgBaseScripter() { TZetgBaseScripter::Clear(); }

TZetgBaseScripter::~TZetgBaseScripter() = default;

// Chunk ids of the interpreter's record; KeyTimeCounter and InnAnswer have no chunk.
void TZetgBaseScripter::DefineField(int id, TCatalogVarData& data, bool) {
  switch (id) {
    case 1: data.DefineObject(&Stack); break;
    case 4: data.DefineBoolean(&MessageShown, false); break;
    case 11: data.DefineBoolean(&EscapeEndsEvent, false); break;
    case 13: data.DefineBoolean(&MoveWait, false); break;
    case 21: data.DefineBoolean(&KeyWait, false); break;
    case 22: data.DefineByte(&keyVariableByte_, 0); break;
    case 23: data.DefineBoolean(&KeyDirections, false); break;
    case 24: data.DefineBoolean(&KeyDecision, false); break;
    case 25: data.DefineBoolean(&KeyCancel, false); break;
    case 26: data.DefineBoolean(&KeyDigits, false); break;
    case 27: data.DefineBoolean(&KeyOperators, false); break;
    case 28: data.DefineBoolean(&KeyShift, false); break;
    // The whole key variable when it does not fit the byte of chunk 22.
    case 29: data.DefineInteger(&keyVariableWide_, 0); break;
    case 31: data.DefineInteger(&WaitCounter, 0); break;
    case 32: data.DefineInteger(&TimeVariable, 0); break;
    case 35: data.DefineBoolean(&KeyDown, false); break;
    case 36: data.DefineBoolean(&KeyLeft, false); break;
    case 37: data.DefineBoolean(&KeyRight, false); break;
    case 38: data.DefineBoolean(&KeyUp, false); break;
    case 41: data.DefineBoolean(&KeyTiming, false); break;
    case 42: data.DefineBoolean(&AnyKeyWait, false); break;
    default: break;
  }
}

// Also used by the constructor and StartScript; Stack.Clear retires frames rather than freeing
// them while a step runs.
void TZetgBaseScripter::Clear() {
  Stack.Clear();
  MessageShown = EscapeEndsEvent = MoveWait = KeyWait = false;
  KeyVariable = 0;
  KeyDirections = KeyDecision = KeyCancel = KeyDigits = KeyOperators = KeyShift = false;
  KeyDown = KeyLeft = KeyRight = KeyUp = false;
  WaitCounter = 0;
  TimeVariable = 0;
  KeyTiming = AnyKeyWait = false;
  KeyTimeCounter = 0;
  InnAnswer = {};
  keyVariableByte_ = 0;
  keyVariableWide_ = 0;
}

void TZetgBaseScripter::LoadFromStream(TStream& stream) {
  TCatalogBaseItem::LoadFromStream(stream);
  KeyVariable = keyVariableByte_;
  // The wide value counts only when its low byte agrees with the byte chunk. Saving 300 stores
  // byte 44 and wide 300; the low byte of 300 is 44, so 300 comes back. A wide value whose low
  // byte disagrees is ignored.
  if (keyVariableWide_ != 0 && static_cast<uint8_t>(keyVariableWide_) == keyVariableByte_)
    KeyVariable = keyVariableWide_;
  // A negative wait read from a save becomes no wait.
  WaitCounter = std::max(WaitCounter, 0);
}

void TZetgBaseScripter::SaveToStream(TStream& stream) const {
  keyVariableByte_ = static_cast<uint8_t>(KeyVariable);
  // Values 0 to 255 fit the byte and save wide as 0; any other value, negatives included, is saved
  // whole. For example, -1 stores byte 255 and wide -1.
  keyVariableWide_ = (KeyVariable >= 0 && KeyVariable <= 255) ? 0 : KeyVariable;
  TCatalogBaseItem::SaveToStream(stream);
}

// --- TZetgBaseScripter: operations

TZetgCharacter* TZetgBaseScripter::GetCharacter(int32_t id, const TZetgScriptData& frame) const {
  // Ids 10001 to 10005 are looked up as the header lists; any other id is found among the live map
  // events.
  switch (id) {
    case 10001:
      if (ZetgWorld.Party != nullptr) return ZetgWorld.Party->Character();
      break;
    case 10002:
    case 10003:
    case 10004:
      // 10002 to 10004 select vehicle slots 0 to 2; an empty slot breaks out to the missing-event
      // error.
      if (TZetgVehicleLink* vehicle = ZetgWorld.Vehicles[static_cast<size_t>(id - 10002)]) return vehicle->Character();
      break;
    // The frame's own event id replaces the id, and the lookup proceeds as for any other event.
    case 10005: id = frame.EventId; [[fallthrough]];
    default:
      if (TZetgEvent* events = LiveEvents()) return &events->Find(id);
      break;
  }
  // Reached when the party, the vehicle or the event list is absent.
  RaiseStr(strings::kMissingEvent);
}

int32_t TZetgBaseScripter::PollKeys(bool newlyPressed) const {
  if (MainInput == nullptr) return 0;
  // Pressed holds the keys that went down this frame and Held every key that is down; the key-wait
  // paths pass true.
  const uint32_t bits = newlyPressed ? MainInput->Pressed : MainInput->Held;
  int32_t code = 0;
  if (KeyDirections) {
    if (newlyPressed) {
      // Only one direction counts per poll; the checks run from the highest code down.
      if (bits & kBtnUp)
        code = 4;
      else if (bits & kBtnRight)
        code = 3;
      else if (bits & kBtnLeft)
        code = 2;
      else if (bits & kBtnDown)
        code = 1;
    } else if (MainInput->Direction != 0) {
      // Integer division of the input's direction value: 6 gives 3 and 8 gives 4.
      code = MainInput->Direction / 2;
    }
  }
  // Each later group overwrites an earlier match, so when keys of several enabled groups are down,
  // the group checked last wins.
  if (KeyDecision && (bits & kBtnDecision)) code = 5;
  if (KeyCancel && (bits & kBtnCancel)) code = 6;
  if (KeyDigits) {
    // Counting down finds the highest digit first: with digits 2 and 5 down, the code is 15.
    for (int digit = 9; digit >= 0; --digit) {
      if (bits & (kBtnDigit0 << digit)) {
        code = 10 + digit;
        break;
      }
    }
  }
  if (KeyOperators) {
    if (bits & kBtnDecimal)
      code = 24;
    else if (bits & kBtnDivide)
      code = 23;
    else if (bits & kBtnMultiply)
      code = 22;
    else if (bits & kBtnMinus)
      code = 21;
    else if (bits & kBtnPlus)
      code = 20;
  }
  if (KeyShift && (bits & kBtnShift)) code = 7;
  // These single-direction flags apply in both polling modes and override every group above.
  if (KeyDown && (bits & kBtnDown)) code = 1;
  if (KeyLeft && (bits & kBtnLeft)) code = 2;
  if (KeyRight && (bits & kBtnRight)) code = 3;
  if (KeyUp && (bits & kBtnUp)) code = 4;
  return code;
}

void TZetgBaseScripter::StartScript(int32_t eventId, const TZetEventScriptList& script) {
  // Clear drops any earlier frames and waits, so the script becomes the only frame, with ID 1.
  Clear();
  TZetgScriptData& frame = Stack.Push();
  frame.Script = script;
  frame.EventId = eventId;
}

TZetgScriptData& TZetgBaseScripter::PushCall(const TZetEventScriptList& script, int32_t eventId) {
  // The test runs before the push: with kMaxCallDepth frames one more is allowed, so the stack can
  // reach kMaxCallDepth + 1 frames.
  if (Stack.Count() > kMaxCallDepth) RaiseStr(strings::kEventStackOverflow);
  TZetgScriptData& frame = Stack.Push();
  frame.Script = script;
  frame.EventId = eventId;
  return frame;
}

void TZetgBaseScripter::SkipToSibling(TZetgScriptData& frame, const TZetEventScriptLine& line) {
  // Never past the end line, nor past the lines of a list that lacks one.
  const int count = frame.Script.Count();
  // Clamping keeps the At call below in range when a jump has moved Pc out of range.
  frame.Pc = std::clamp(frame.Pc, 0, count);
  while (frame.Pc < count) {
    const TZetEventScriptLine& next = frame.Script.At(frame.Pc);
    // Stops at the first line with the same indent or at the end line. For a line of indent 1
    // followed by lines of indent 2, 2 and 1, Pc moves to the third of them.
    if (next.Indent == line.Indent || next.Code == 0) break;
    ++frame.Pc;
  }
}

void TZetgBaseScripter::ForEachTargetActor(const TZetEventScriptLine& line,
                                           void (*action)(TZetgPlayerItem& hero, const TZetEventScriptLine& line),
                                           bool refreshPages) {
  // p0 picks the target, as the header lists; for a variable target, p1 is the variable's id.
  const int32_t kind = line.Param(0);
  const int32_t members = ZetgPartyInfo != nullptr ? ZetgPartyInfo->MemberCount() : 0;
  // An empty party gives no one to act on, and the refresh and game-over check are skipped as
  // well.
  if (members == 0 && kind == 0) return;
  // Only the whole party takes more than one pass: a hero named directly or
  // through a variable is one hero.
  const int32_t passes = kind == 0 ? std::max(0, members - 1) + 1 : 1;
  for (int32_t i = 0; i < passes; ++i) {
    TZetgPlayerItem* hero = nullptr;
    if (kind == 0) {
      hero = ZetgPartyInfo->Member(i);
    } else {
      if (ZetgPlayer == nullptr) RaiseStr(strings::kMissingHero);
      // With no system object, a variable target reads as hero id 0.
      const int32_t id = kind == 1 ? line.Param(1) : (ZetgSystem ? ZetgSystem->GetVariable(line.Param(1)) : 0);
      hero = &ZetgPlayer->FindById(id);
    }
    // A party slot that returns null is skipped, and the remaining heroes are still handled.
    if (hero != nullptr) action(*hero, line);
  }
  if (refreshPages) RefreshPagesAfterCommand();
  // The game-over check runs only while SceneId is 0.
  if (ZetgSystem != nullptr && ZetgSystem->SceneId == 0) Host().GameOverCheck();
}

void TZetgBaseScripter::ExpectInnAnswer(TZetgScriptData& frame, int32_t slot) {
  // PassWaits settles the inn only once this slot reads 0.
  frame.Slot(slot) = 255;
  // The frame is kept by ID, not by reference, so PassWaits can tell when the frame has since been
  // popped.
  InnAnswer = {frame.ID, slot};
}

void TZetgBaseScripter::Dispatch(TZetgScriptData& frame, const TZetEventScriptLine& line) {
  // Codes outside the table range, or with no entry, are skipped.
  if (const TZetgCommandHandler handler = EventCommandHandler(line.Code)) handler(*this, frame, line);
}

void TZetgBaseScripter::EndFrame() {
  // Only the bottom frame of a map event restores its event; frames called above it, and frames
  // with no event, just pop.
  if (Stack.Count() == 1 && TopFrame().EventId != 0) {
    // The event may be gone since (a transfer made by another interpreter): nothing to turn back then.
    TZetgEvent* events = LiveEvents();
    if (TZetgEventItem* event = events ? events->FindOrNull(TopFrame().EventId) : nullptr) {
      event->TurnToMoveDirection();
      event->Locked = false;
    }
    ClearFace();
  }
  // While a step runs, Pop retires the frame rather than freeing it, so the caller's references
  // stay valid.
  Stack.Pop();
  // The waits belonged to the popped frame and must not hold up the frame beneath; EscapeEndsEvent
  // keeps its value.
  MessageShown = MoveWait = KeyWait = AnyKeyWait = KeyTiming = false;
  KeyTimeCounter = 0;
  WaitCounter = 0;
}

void TZetgBaseScripter::EndFramesOfLeftMap() {
  int first = 0;
  while (first < Stack.Count() && Stack.Frames(first).EventId == 0) ++first;
  // first is the lowest frame tied to a map event; frames below it keep running.
  if (first == Stack.Count()) return;
  // As at the end of an event's script, the face it set goes with it.
  if (first == 0) ClearFace();
  while (Stack.Count() > first) Stack.Pop();
  // The remaining frames have IDs 1 to first, so a higher FrameId points into the removed frames.
  // With first at 2, an answer expected in frame 3 is dropped.
  if (InnAnswer.FrameId > first) InnAnswer = {};
  // The waits were the top frame's; a battle's escape option was one of its lines.
  MessageShown = EscapeEndsEvent = MoveWait = KeyWait = AnyKeyWait = KeyTiming = false;
  KeyTimeCounter = 0;
  WaitCounter = 0;
}

void TZetgBaseScripter::DetachFramesFromMap() {
  // With every EventId at 0, a later EndFramesOfLeftMap ends nothing here, and EndFrame touches no
  // event on the new map.
  for (int i = 0; i < Stack.Count(); ++i) Stack.Frames(i).EventId = 0;
}

void EndScriptsOfLeftMap() {
  // A busy interpreter is the one whose command moves the party: it detaches
  // its own frames and goes on (the teleport and vehicle-location commands).
  const auto end = [](TZetgBaseScripter* scripter) {
    // Busy means the interpreter is inside a step.
    if (scripter != nullptr && !scripter->Busy()) scripter->EndFramesOfLeftMap();
  };
  end(ZetgScripter);
  end(ZetgBattleScripter);
  if (ZetgCommonEvent != nullptr)
    for (int i = 0; i < ZetgCommonEvent->Count(); ++i) end(&ZetgCommonEvent->ItemAt(i).Scripter());
}

void TZetgBaseScripter::ShowPooledLines(TZetgMessagePort& window, bool singleLine) {
  if (ZetgSystem != nullptr) ZetgSystem->ScriptMessage = false;
  if (singleLine)
    window.OpenSingleLine();
  else
    window.Open();
  const int32_t maxLines = singleLine ? 1 : kMaxMessageLines;
  bool added = false;
  // Empty lines break pages. A leading empty line is dropped; one after text ends the page and is
  // used up. A pool of "A", "", "B" shows A and leaves B pooled.
  while (window.PooledLines() > 0 && window.LineCount() < maxLines) {
    const std::string text = window.PopPooledLine();
    if (text.empty()) {
      if (window.LineCount() > 0) break;
      continue;
    }
    window.AddLine(text);
    added = true;
  }
  // If the pool held only blank lines, the window opened with nothing to show, so it closes again.
  if (added)
    MessageShown = true;
  else
    window.Close();
}

bool TZetgBaseScripter::PassWaits() {
  TZetgMessagePort* window = Port();
  // The inn is settled once its window has closed; clearing the pending flag first makes sure this
  // happens once.
  if (window != nullptr && window->InnPending()) {
    if (window->Visible()) return false;
    window->ClearInnPending();
    // Only an answer the window actually gave settles the inn; a slot that
    // still reads "unanswered" (the window was closed some other way) does not.
    const TZetgSlotRef ref = InnAnswer;
    InnAnswer = {};
    // The frame may have been popped meanwhile, or the slot never created; in either case nothing
    // is charged.
    if (ref.FrameId >= 1 && ref.FrameId <= Stack.Count()) {
      TZetgScriptData& frame = Stack.Frames(ref.FrameId - 1);
      if (ref.Slot >= 0 && ref.Slot < frame.BranchSlotCount() && (*frame.BranchSlots)[static_cast<size_t>(ref.Slot)] == 0) {
        if (ZetgPartyInfo != nullptr) ZetgPartyInfo->SubGold(window->InnPrice());
        Host().InnRest();
      }
    }
  }
  if (MoveWait) {
    if (ZetgMap != nullptr) {
      const int count = ZetgMap->CharacterCount();
      for (int i = 0; i < count; ++i) {
        const TZetgCharacter* c = ZetgMap->CharacterAt(i);
        // Any character still on an unfinished forced route holds the wait.
        if (c != nullptr && c->RouteForced && !c->RouteDone) return false;
      }
    }
    MoveWait = false;
  }
  if (KeyWait) {
    if (WindowVisible()) return false;
    // The polled code decides, not the variable read back: a wait on
    // variable 0 (which reads 0 whatever is written) would never end.
    const int32_t code = PollKeys(true);
    // The variable is written on every frame of the wait, 0 included, and pages are refreshed at
    // once.
    if (ZetgSystem != nullptr) ZetgSystem->SetVariable(KeyVariable, code);
    RefreshPagesAfterCommand();
    // A refresh that turned this parallel page away cleared its interpreter:
    // it stops here, as after a command line that does so, and the new page
    // starts from its first line on the next frame.
    if (Stack.Count() == 0) return false;
    // A poll that finds no enabled key down keeps the wait for the next frame.
    if (code == 0) return false;
    KeyWait = false;
    if (KeyTiming && ZetgSystem != nullptr) {
      // KeyTimeCounter grows once per driver step while timing; a counter of 45 stores 7.
      ZetgSystem->SetVariable(TimeVariable, KeyTimeCounter / 6);
      RefreshPagesAfterCommand();
      if (Stack.Count() == 0) return false;
    }
  }
  if (AnyKeyWait) {
    if (WindowVisible()) return false;
    const int32_t code = PollKeys(true);
    // The decision button ends this wait even when KeyDecision is off.
    const bool decision = MainInput != nullptr && (MainInput->Pressed & kBtnDecision) != 0;
    if (!decision && code == 0) return false;
    AnyKeyWait = false;
  }
  return true;
}

bool TZetgBaseScripter::Execute() {
  TBusy busy(*this);
  // The flag lasts one step: the host's last battle result is checked once, and result 1 ends the
  // frame without running a line.
  if (EscapeEndsEvent) {
    EscapeEndsEvent = false;
    if (Host().LastBattleResult() == 1) {
      EndFrame();
      return false;
    }
  }
  // A wait that is not over stops the driver for this frame and leaves Pc where it is.
  if (!PassWaits()) return false;
  AssertCheck(Stack.Count() > 0, kUnit, 3291, kWorldAssertionMessage);
  TZetgScriptData& frame = TopFrame();
  AssertCheck(frame.Pc >= 0, kUnit, 3293, kWorldAssertionMessage);
  // A script without its end line ends where its lines end.
  if (frame.Pc >= frame.Script.Count()) {
    EndFrame();
    // Returning true lets the driver take its next step, on the frame below if there is one.
    return true;
  }
  const TZetEventScriptLine& line = frame.Script.At(frame.Pc);
  switch (line.Code) {
    case 10110:
    case 10120:
    case 10130:
    case 10140:
    case 10150:
      // These codes wait while the window is visible, unless it is closing with a positive close
      // step and is kept open; the codes below wait whenever it is visible.
      if (WindowVisible() && !(Port()->CloseStep() > 0 && Port()->KeptOpen())) return false;
      break;
    case 10710:
    case 10720:
    case 10740:
    case 10810:
    case 10830:
    case 11010:
    case 11020:
    case 11110:
    case 11120:
    case 11130:
    case 11560:
    case 11910:
    case 11950:
    case 12420:
    case 12510:
      if (WindowVisible()) return false;
      break;
    default: break;
  }
  // Pc moves first: a handler that jumps overwrites it, and one that does not has already
  // advanced.
  ++frame.Pc;
  Dispatch(frame, line);
  return true;
}

// --- The map driver

void TZetgScripter::LoadFromStream(TStream& stream) {
  Clear();
  // If the stamp and the save counter differ, the interpreter stays cleared.
  if (ZetgWorld.Party != nullptr && CurrentMap != nullptr && ZetgWorld.Party->MapStamp() == CurrentMap->SaveCount)
    TZetgBaseScripter::LoadFromStream(stream);
}

void TZetgScripter::Update() {
  // Does nothing from inside its own step, or while Host().BattleRunning() is false.
  if (Busy() || !Host().BattleRunning()) return;
  for (int step = 0; step < kMaxStepsPerFrame; ++step) {
    // Each count of the wait takes one frame and ends that frame's stepping.
    if (WaitCounter > 0) {
      --WaitCounter;
      return;
    }
    // In test play, the abort key closes the window, cancels the party's route and ends the top
    // frame, then stops for this frame.
    if (TestPlayMode && Host().AbortKeyHeld()) {
      if (Stack.Count() > 0) {
        if (Port() != nullptr) Port()->Close();
        Host().CancelPartyRoute();
        EndFrame();
      }
      return;
    }
    if (TZetgMessagePort* window = Port(); window != nullptr && window->PooledLines() > 0) {
      // Pooled lines are shown once the window is hidden or at close step 1; showing them uses up
      // the frame.
      if (window->Visible() && window->CloseStep() != 1) return;
      ShowPooledLines(*window, false);
      return;
    }
    if (Stack.Count() == 0) {
      if (ZetgCommonEvent != nullptr) {
        for (int i = 0; i < ZetgCommonEvent->Count(); ++i) {
          if (!ZetgCommonEvent->ItemAt(i).IsAutoStartReady()) continue;
          TZetgScriptData& frame = Stack.Push();
          // A common-event frame keeps EventId 0, so EndFrame restores no event for it and
          // EndFramesOfLeftMap leaves it alone.
          frame.Script = TZetCommonEvent::GetByIndex(i)->Script;
          ClearFace();
          break;
        }
      }
      if (TZetgEvent* events = LiveEvents()) {
        for (int i = 0; i < events->Count(); ++i) {
          TZetgEventItem& event = *events->At(i);
          if (!event.StartRequested) continue;
          event.StartRequested = false;
          // The request is cleared before the checks, so an inactive event or one without a page
          // loses it, and the search moves on.
          if (!event.Active || event.Page() == nullptr) continue;
          TZetgScriptData& frame = Stack.Push();
          frame.Script = event.Page()->Script;
          frame.EventId = event.ID;
          frame.ActionKeyStarted = event.StartedByKey;
          ClearFace();
          break;
        }
      }
      if (Stack.Count() == 0) return;
    }
    // A visible window at close step 0 holds the interpreter; at other close steps it goes on.
    if (WindowVisible() && Port()->CloseStep() == 0) return;
    if (ZetgWorld.Party != nullptr && ZetgWorld.Party->ChangingVehicle()) return;
    // Counted once per step, and PassWaits divides this count when it stores the key time.
    if (KeyTiming) ++KeyTimeCounter;
    if (!Execute()) return;
    // A scene change made by the command just run ends this frame's stepping.
    if (ZetgSystem != nullptr && ZetgSystem->SceneId != 0) return;
  }
}

// --- The parallel driver

void TZetgRegularScripter::EndFrame() {
  if (Stack.Count() == 0) return;
  // A lone frame is the looping script: its Pc goes back to 0 and nothing is popped, and none of
  // the waits are reset.
  if (Stack.Count() < 2)
    Stack.Frames(0).Pc = 0;
  else
    TZetgBaseScripter::EndFrame();
}

void TZetgRegularScripter::Update() {
  if (Busy()) return;
  for (int step = 0; step < kMaxStepsPerFrame; ++step) {
    if (Stack.Count() == 0) return;
    if (WaitCounter > 0) {
      --WaitCounter;
      return;
    }
    // A message the parallel script showed holds it until the window closes.
    if (MessageShown && WindowVisible()) return;
    MessageShown = false;
    if (KeyTiming) ++KeyTimeCounter;
    if (!Execute() || Stack.Count() == 0) return;
    if (const int32_t id = TopFrame().EventId; id != 0) {
      TZetgEvent* events = LiveEvents();
      const TZetgEventItem* event = events ? events->FindOrNull(id) : nullptr;
      // The owning map event was removed or deactivated by the last step, so stepping stops.
      if (event == nullptr || !event->Active) return;
    }
    if (ZetgSystem != nullptr && ZetgSystem->SceneId != 0) return;
    // The script has just wrapped to its first line, so it makes at most one pass per frame.
    if (Stack.Count() == 1 && Stack.Frames(0).Pc == 0) return;
  }
}

}  // namespace kestrel
