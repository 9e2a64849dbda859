/*
 * Runs the test-play editor of switches and variables in three windows: a left list of ten ranges,
 * a right list of the ten IDs of the chosen range, and a sign-and-seven-digit editor for one
 * variable. The scene's Update passes input to whichever window has input enabled, in the order
 * left, right, value editor, and moves input between them on decision and cancel. The current page
 * and row live in the namespace-level globals, so each visit resumes where the last one ended.
 * Leaving records the right cursor and returns to the battle or the field.
 */
#include "scenes/ZS_Debug.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "data/ZD_Switch.h"
#include "data/ZD_Variable.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_System.h"

namespace kestrel {

// These globals are never reset by the scene's Reset, so they carry the last page, row and mode
// across visits.
TZetDebugScene* DebugScene = nullptr;
uint8_t DebugMode = 0;
int32_t DebugSwitchPosition = 0;
int32_t DebugVariablePosition = 0;
int32_t DebugRightIndex = 0;

namespace {

constexpr uint8_t kSceneField = 0;
constexpr uint8_t kSceneBattle = 2;
constexpr int32_t kRows = 10;
constexpr int32_t kValueColumns = 8;

// DebugMode selects which of the two position globals and which count every helper below works on.
bool SwitchMode() { return DebugMode == 0; }
// Returns a reference, so callers can write the page and row straight into the global of the
// current mode.
int32_t& Position() { return SwitchMode() ? DebugSwitchPosition : DebugVariablePosition; }
int32_t SwitchCount() { return ZetSwitch ? ZetSwitch->Count() : 0; }
int32_t VariableCount() { return ZetVariable ? ZetVariable->Count() : 0; }
int32_t Count() { return SwitchMode() ? SwitchCount() : VariableCount(); }
// The last page of a count (0 for a count of 0).
int32_t LastPage(int32_t count) { return (count - 1) / 100; }

template <typename... Args>
std::string Formatted(const char* format, Args... values) {
  // Output longer than the buffer is cut off by snprintf rather than overflowing it.
  char text[320];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// Keeps 64-bit results in int32 range. For example, negating INT32_MIN gives 2147483648, which
// becomes INT32_MAX.
int32_t ClampToInt32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

}  // namespace

// --- Left window

void TZetDebugLeftWindow::Setup() {
  TZetWindow::Setup(0, 32, 96, 176, false);
  SetInputEnabled(true);
  // The cursor row is the position's row within the page: 23 gives row 3.
  SetIndex(Position() % kRows);
  Refresh();
}

void TZetDebugLeftWindow::Refresh() {
  TZetWindow::Refresh();
  const char* format = SwitchMode() ? "I\x01[\x01%.4d-%.4d\x01]" : "V\x01[\x01%.4d-%.4d\x01]";
  // The page number times 100 is the first ID of the page less one. Row i then covers first+10i+1
  // to first+10i+10. For example, page 2, row 3 shows 231-240.
  const int64_t first = int64_t{Position() / kRows} * 100;
  for (int32_t i = 0; i < kRows; ++i) {
    const int64_t low = first + 10 * i + 1;
    DrawText(8, 16 * i + 8, Formatted(format, static_cast<int>(low), static_cast<int>(low + 9)), 0, true);
  }
}

// --- Right window

void TZetDebugRightWindow::Setup() {
  TZetWindow::Setup(96, 32, 224, 176, false);
  SetIndex(DebugRightIndex);
  Refresh();
}

void TZetDebugRightWindow::Refresh() {
  TZetWindow::Refresh();
  const int32_t count = Count();
  for (int32_t i = 0; i < kRows; ++i) {
    // Position is page*10+row, so this equals page*100+row*10+i+1. Position 23 gives IDs 231-240.
    const int64_t id = int64_t{Position()} * 10 + i + 1;
    // Rows past the last existing ID are left blank.
    if (id > count) continue;
    const int32_t y = 16 * i + 8;
    const int32_t shown = static_cast<int32_t>(id);
    if (SwitchMode()) {
      const TZetSwitchItem* record = ZetSwitch->Find(shown);
      DrawText(8, y, Formatted("%.4d:%s", shown, record ? record->Name.c_str() : ""), 0, true);
      DrawText(180, y, ZetgSystem && ZetgSystem->GetSwitch(shown) == 1 ? "[Act.]" : "[Des.]", 0, true);
    } else {
      const TZetVariableItem* record = ZetVariable->Find(shown);
      DrawText(8, y, Formatted("%.4d:%s", shown, record ? record->Name.c_str() : ""), 0, true);
      DrawText(168, y, Formatted("%8d", ZetgSystem ? ZetgSystem->GetVariable(shown) : 0), 0, true);
    }
  }
}

// --- Value window

void TZetDebugValueWindow::Setup() {
  TZetWindow::Setup(120, 104, 110, 32, false);
  ColumnCount = kValueColumns;
  ItemCount = kValueColumns;
  ItemWidth = 6;
  ColumnWidth = 12;
  // Starts on the last digit. Index 0 is the sign, and 1 to 7 are the digits.
  CursorIndex = kValueColumns - 1;
  SetInputEnabled(true);
  Refresh();
}

std::string TZetDebugValueWindow::DigitText() const {
  // Worked in 64 bits, so the most negative value has a magnitude too.
  const int64_t value = Value;
  // The magnitude is padded to at least seven digits. For example, -42 becomes "-0000042".
  return (value < 0 ? "-" : "+") + Formatted("%.7" PRId64, value < 0 ? -value : value);
}

void TZetDebugValueWindow::Update() {
  // 1.
  TZetWindow::Update();
  // 2.
  if (!Visible() || !MainInput) return;
  std::string text = DigitText();
  const uint32_t repeat = MainInput->Repeat;
  const bool down = (repeat & kDownBit) != 0, up = (repeat & kUpBit) != 0;
  if (!down && !up) return;
  // Any repeat of Up or Down plays the cursor sound, whether it edits the sign or a digit.
  PlaySystemSound(&TZetgSystem::CursorSound);
  if (CursorIndex == 0) {
    // 3. The sign; the most negative value turns into the largest.
    Value = ClampToInt32(-int64_t{Value});
    return;
  }
  // 4. A digit wraps by itself, without a carry.
  char& digit = text[static_cast<size_t>(CursorIndex)];
  const int d = digit - '0';
  // Down steps 0 to 9 and Up steps 9 to 0, without touching the neighbour. For example, "+0000129"
  // with Up on the last digit becomes "+0000120", which is 120.
  digit = static_cast<char>('0' + (down ? (d + 9) % 10 : (d + 1) % 10));
  // strtoll accepts the leading "+" or "-", so the whole text parses back into the value.
  Value = ClampToInt32(std::strtoll(text.c_str(), nullptr, 10));
}

void TZetDebugValueWindow::Paint() {
  if (Visible()) {
    const std::string text = DigitText();
    // The cursor cell is cleared before the characters are drawn. The loop then draws one
    // character per 12-pixel column, up to eight.
    RedrawItem(CursorIndex, true);
    TRect rect;
    ContentItemRect(CursorIndex, rect);
    ContentSheet.FillRect(rect, 0);
    for (int32_t i = 0; i < kValueColumns && i < static_cast<int32_t>(text.size()); ++i)
      DrawText(LeftMargin + 12 * i, 8, text.substr(static_cast<size_t>(i), 1), 0, true);
  }
  TZetWindow::Paint();
}

// --- Scene

TZetDebugScene::TZetDebugScene() { Reset(); }

void TZetDebugScene::Reset() {
  TZetScene::Reset();
  CloseForRestart();
}

void TZetDebugScene::CloseForRestart() {
  Started = false;
  LeftWindow.Hide();
  RightWindow.Hide();
  ValueWindow.Hide();
}

void TZetDebugScene::Start() {
  Started = true;
  LeftWindow.Setup();
  RightWindow.Setup();
}

void TZetDebugScene::Leave() {
  // The right window's cursor is saved first, because Reset hides the windows and the next Setup
  // restores the cursor from this global.
  DebugRightIndex = RightWindow.CursorIndex;
  Reset();
  // A troop with monsters means the debug scene was entered from a battle.
  SetSceneId(ZetgMonster && ZetgMonster->Count() > 0 ? kSceneBattle : kSceneField);
  // The map's event pages are refreshed after the edits.
  if (ZetgMap) ZetgMap->Events().RefreshPages();
}

void TZetDebugScene::Update() {
  // 1.
  if (!Started) Start();
  // 2.
  LeftWindow.Update();
  RightWindow.Update();
  ValueWindow.Update();
  if (!MainInput) return;
  const uint32_t repeat = MainInput->Repeat;
  const uint32_t pressed = MainInput->Pressed;
  // 3. The ranges.
  if (LeftWindow.InputEnabled) {
    const int32_t row = LeftWindow.CursorIndex;
    // Follows the left cursor. The page is kept and the row is replaced, e.g. position 23 with the
    // cursor on row 7 becomes 27.
    if (Position() % kRows != row) {
      Position() = Position() / kRows * kRows + row;
      RightWindow.Refresh();
    }
    const auto turned = [this] {
      LeftWindow.Refresh();
      RightWindow.Refresh();
      LeftWindow.SetInputEnabled(true);
    };
    if (repeat & kRightBit) {
      PlaySystemSound(&TZetgSystem::CursorSound);
      // Past the last page of the current mode, Right switches to the other mode's first page. The
      // row is kept.
      if (Position() / kRows < LastPage(Count())) {
        Position() += kRows;
      } else if (SwitchMode()) {
        DebugMode = 1;
        DebugVariablePosition = row;
      } else {
        DebugMode = 0;
        DebugSwitchPosition = row;
      }
      turned();
    }
    if (repeat & kLeftBit) {
      PlaySystemSound(&TZetgSystem::CursorSound);
      // Before the first page, Left switches to the other mode's last page. The row is kept.
      if (Position() / kRows >= 1) {
        Position() -= kRows;
      } else if (SwitchMode()) {
        DebugMode = 1;
        DebugVariablePosition = LastPage(VariableCount()) * kRows + row;
      } else {
        DebugMode = 0;
        DebugSwitchPosition = LastPage(SwitchCount()) * kRows + row;
      }
      turned();
    }
    if (pressed & kDecisionBit) {
      PlaySystemSound(&TZetgSystem::DecisionSound);
      LeftWindow.SetInputEnabled(false);
      RightWindow.SetInputEnabled(true);
    }
    if (pressed & kCancelBit) {
      PlaySystemSound(&TZetgSystem::CancelSound);
      Leave();
    }
    return;
  }
  // 4. The switches or variables of the range.
  if (RightWindow.InputEnabled) {
    const int64_t id = int64_t{Position()} * 10 + RightWindow.CursorIndex + 1;
    // Rows beyond the count ignore the decision key.
    if ((pressed & kDecisionBit) && id <= Count()) {
      PlaySystemSound(&TZetgSystem::DecisionSound);
      const int32_t shown = static_cast<int32_t>(id);
      if (SwitchMode()) {
        // A switch toggles in place with XOR, and the right window keeps input.
        if (ZetgSystem) ZetgSystem->SetSwitch(shown, ZetgSystem->GetSwitch(shown) ^ 1);
        RightWindow.Refresh();
        RightWindow.SetInputEnabled(true);
      } else {
        RightWindow.SetInputEnabled(false);
        // The variable's current value seeds the editor before Setup draws it.
        ValueWindow.Value = ZetgSystem ? ZetgSystem->GetVariable(shown) : 0;
        ValueWindow.Setup();
        ValueWindow.SetInputEnabled(true);
      }
    } else if (pressed & kCancelBit) {
      PlaySystemSound(&TZetgSystem::CancelSound);
      LeftWindow.SetInputEnabled(true);
      RightWindow.SetCursorVisible(false);
    }
    return;
  }
  // 5. The value editor.
  if (ValueWindow.InputEnabled) {
    if (pressed & kDecisionBit) {
      PlaySystemSound(&TZetgSystem::DecisionSound);
      ValueWindow.Hide();
      if (ZetgSystem)
        ZetgSystem->SetVariable(DebugVariablePosition * 10 + RightWindow.CursorIndex + 1, ValueWindow.Value);
      RightWindow.Refresh();
      RightWindow.SetInputEnabled(true);
    } else if (pressed & kCancelBit) {
      PlaySystemSound(&TZetgSystem::CancelSound);
      ValueWindow.Hide();
      RightWindow.SetInputEnabled(true);
    }
  }
}

void TZetDebugScene::Draw() {
  if (!Started || !MainDraw || !MainDraw->Board) return;
  TZetSystemGraphic* graphic = ZetgSystem ? ZetgSystem->SystemGraphic() : nullptr;
  // Without a system graphic, the board is cleared to colour 0.
  MainDraw->Board->FillRect(TRect{0, 0, kBoardWidth, kBoardHeight}, graphic ? graphic->BackColor() : 0);
  LeftWindow.Paint();
  RightWindow.Paint();
  ValueWindow.Paint();
}

}  // namespace kestrel
