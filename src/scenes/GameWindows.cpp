/*
 * Draws and drives the game's text windows. A base window composes a frame, a row grid with a
 * cursor and a scrolling content ring on off-screen sheets, and squeezes itself open and shut;
 * gold, message and help windows are built on it. Each frame, Update moves the animation, cursor
 * and scroll, and Paint stretches the composed sheets onto the board. The message window takes
 * lines with variable and hero-name codes, types them piece by piece under inline codes, then
 * offers choices or a number entry and writes the answer back. Party facts come through a
 * swappable view, so windows work before the live state exists.
 */
#include "scenes/GameWindows.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "data/AssertionFailure.h"
#include "data/StartupGlobals.h"
#include "data/ZD_Battle.h"
#include "data/ZD_Player.h"
#include "data/ZD_System.h"
#include "data/ZD_Vocabulary.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "platform/CodePage.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_System.h"
#include "world/ZGD_World.h"

namespace kestrel {

// The one message window and line queue shared by the scenes; both stay null until start-up
// creates them.
TZetMessageWindow* MessageWindow = nullptr;
TZetMessagePool* MessagePool = nullptr;

namespace {

constexpr uint8_t kSceneField = 0;
constexpr uint8_t kSceneBattle = 2;
// Stands for a space half as wide: the typing step moves the pen back 3 pixels for it.
constexpr char kHalfSpace = '\x01';

// The live party's answers: its gold, its leader, the live heroes' names and
// the party's sprite on the screen. Before the live state exists they are the
// new-game answers: no gold, the database's first party member as leader, the
// database's hero names, and the party in the screen centre (its pan of 7
// tiles puts the sprite's bottom edge at 128).
class TLivePartyView : public TZetWindowPartyView {
 public:
  int32_t Gold() override { return ZetgPartyInfo ? ZetgPartyInfo->Gold : 0; }
  int32_t LeaderId() override {
    if (ZetgPartyInfo) return ZetgPartyInfo->MemberId(0);
    return ZetSystem ? ZetSystem->PartyMember(0) : 0;
  }
  std::string HeroName(int32_t heroId) override {
    if (ZetgPlayer) return ZetgPlayer->FindById(heroId).GetName();
    return TZetPlayer::GetByID(heroId)->Name;
  }
  int32_t PartyScreenY() override { return ZetgWorld.Party ? ZetgWorld.Party->ScreenY() : 128; }
};

TLivePartyView liveView;
// An override set through SetWindowPartyView; while it is null, windows ask the live view.
TZetWindowPartyView* partyView = nullptr;

// 255 matches no scene id, so layout that depends on the scene falls back to its default before
// the live system exists.
uint8_t SceneId() { return ZetgSystem ? ZetgSystem->SceneId : 255; }

// Before the input object exists, the input bits read as none.
uint32_t RepeatBits() { return MainInput ? MainInput->Repeat : 0; }
uint32_t PressedBits() { return MainInput ? MainInput->Pressed : 0; }
uint32_t HeldBits() { return MainInput ? MainInput->Held : 0; }

enum class TSystemSound { kCursor, kDecision, kCancel, kBuzzer };

void PlaySystemSound(TSystemSound sound) {
  if (!ZetgSystem) return;
  switch (sound) {
    case TSystemSound::kCursor:
      ZetgSystem->PlaySound(ZetgSystem->CursorSound());
      break;
    case TSystemSound::kDecision:
      ZetgSystem->PlaySound(ZetgSystem->DecisionSound());
      break;
    case TSystemSound::kCancel:
      ZetgSystem->PlaySound(ZetgSystem->CancelSound());
      break;
    case TSystemSound::kBuzzer:
      ZetgSystem->PlaySound(ZetgSystem->BuzzerSound());
      break;
  }
}

// a + b saturated to 32 bits, so far-off positions stay far off.
int32_t Add(int64_t a, int64_t b) {
  // Clamping the 64-bit sum keeps the rectangles of far-off rows in order instead of wrapping them
  // to the opposite sign.
  return static_cast<int32_t>(
      std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A rectangle from its corner and size, saturated to 32 bits.
TRect Box(int32_t left, int32_t top, int64_t width, int64_t height) {
  return TRect{left, top, Add(left, width), Add(top, height)};
}

// A number in the text of a decimal integer (optional sign) that fits 32 bits.
bool ParseInteger(std::string_view text, int32_t& value) {
  // Only digits after one optional sign count, so an empty text or a lone sign fails. The running
  // value may reach 2147483648 so that -2147483648 parses; a positive 2147483648 is then turned
  // away.
  size_t p = 0;
  bool negative = false;
  if (p < text.size() && (text[p] == '-' || text[p] == '+')) negative = text[p++] == '-';
  if (p == text.size()) return false;
  int64_t result = 0;
  for (; p < text.size(); ++p) {
    if (text[p] < '0' || text[p] > '9') return false;
    result = result * 10 + (text[p] - '0');
    if (result > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
  }
  if (negative) result = -result;
  if (result > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(result);
  return true;
}

// Lead bytes follow the platform code page; a lead byte and the byte after it form one character.
bool IsLead(uint8_t byte) { return platform::IsLeadByte(byte); }

}  // namespace

// Windows read the gold, leader, names and the party's screen place through this, so a substituted
// view changes all of them at once.
TZetWindowPartyView& WindowPartyView() { return partyView ? *partyView : liveView; }

void SetWindowPartyView(TZetWindowPartyView* view) { partyView = view; }

bool TZetResultHandle::Store(uint8_t value) const {
  // The slot frame is held weakly: once its owner has dropped it, or when the slot lies outside
  // it, nothing is written and false is returned.
  const std::shared_ptr<TZetBranchSlots> frame = frame_.lock();
  if (!frame || slot_ < 0 || static_cast<size_t>(slot_) >= frame->size()) return false;
  (*frame)[static_cast<size_t>(slot_)] = value;
  return true;
}

// ---------------------------------------------------------------------------
// TZetWindow

TZetWindow::TZetWindow() = default;

TZetWindow::~TZetWindow() = default;

TZetSystemGraphic* TZetWindow::Graphic() { return ZetgSystem ? ZetgSystem->SystemGraphic() : nullptr; }

// Everything is laid out again from scratch, so Setup can reopen a window at another size; the
// column count is the one layout field kept from before.
void TZetWindow::Setup(int32_t x, int32_t y, int32_t width, int32_t height, bool animate) {
  // 1. Place and row style.
  X = x;
  Y = y;
  Width = std::max(0, width);
  Height = std::max(0, height);
  RowHeight = kRowHeight;
  TopMargin = 8;
  CursorHeight = 16;
  // In battle, the database's compact window style gives shorter rows, a smaller top margin and a
  // lower cursor.
  const bool battle = SceneId() == kSceneBattle;
  if (battle && ZetBattle && ZetBattle->WindowStyle == 1) {
    RowHeight = kCompactRowHeight;
    TopMargin = 3;
    CursorHeight = 14;
  }
  // 2. Layout; a window narrower or lower than its margins has no rows.
  ColumnCount = std::max(1, ColumnCount);
  ColumnWidth = Width / ColumnCount;
  // The rows that fit between 8-pixel margins at top and bottom; a window at most 16 pixels high
  // gets none, and ItemCount starts as this number.
  PageRows = std::max(0, (Height - 16) / RowHeight);
  LeftMargin = 8;
  ItemWidth = ColumnWidth - 16;
  ItemCount = PageRows;
  CursorIndex = 0;
  TopRow = 0;
  CursorVisible = false;
  InputEnabled = false;
  BlinkCounter = 0;
  FrameCounter = 0;
  TextTop = 8;
  LinePitch = 16;
  MessageTransparent = ZetgSystem ? ZetgSystem->MessageTransparent : 0;
  // 3. Sheets.
  ComposedSheet.SetSize(Width, Height);
  BackgroundSheet.SetSize(Width, Height);
  // One row taller than the window: the content sheet is a ring of PageRows + 1 rows, and the
  // spare row takes the next row during a scroll.
  ContentSheet.SetSize(Width, Height + RowHeight);
  BackingSheet.SetSize(Width, Height);
  ComposedSheet.Transparent = true;
  BackgroundSheet.Transparent = false;
  // 4. Translucent mode.
  const uint8_t scene = SceneId();
  // Translucent windows draw only the frame on the composed sheet and paint the background on the
  // backing sheet at reduced opacity.
  const bool translucent =
      ZetBattle && ZetBattle->TranslucentWindows && (scene == kSceneField || scene == kSceneBattle);
  // 5.-6. Palette and window picture.
  TZetSystemGraphic* graphic = Graphic();
  if (graphic) {
    ComposedSheet.Palette = graphic->SystemSheet.Palette;
    ComposedSheet.UpdateColorTable();
  }
  ComposedSheet.FillRect(ComposedSheet.BoundsRect(), 0);
  if (graphic) {
    if (translucent)
      graphic->DrawWindowFrame(ComposedSheet, 0, 0, Width, Height);
    else
      graphic->DrawWindow(ComposedSheet, 0, 0, Width, Height);
  }
  // 7. The background copy starts blank, so nothing of an earlier window shows through.
  BackgroundSheet.FillRect(BackgroundSheet.BoundsRect(), 0);
  BackgroundSheet.Draw(0, 0, ComposedSheet, ComposedSheet.BoundsRect());
  // 8. Content.
  ContentSheet.FillRect(ContentSheet.BoundsRect(), 0);
  ContentSheet.Transparent = true;
  // 9. Backing.
  BackingSheet.FillRect(BackingSheet.BoundsRect(), 0);
  BackingSheet.Transparent = false;
  if (translucent) {
    BackingSheet.Opacity = kTranslucentOpacity;
    if (graphic) {
      BackingSheet.Palette = graphic->SystemSheet.Palette;
      BackingSheet.UpdateColorTable();
      graphic->DrawWindowBackground(BackingSheet, 0, 0, Width, Height);
    }
  } else {
    BackingSheet.Opacity = 255;
  }
  // 10. Animation.
  OpenStep = animate ? 1 : kOpenSteps;
  // A close asked for this frame but not yet stepped is cancelled by reopening; a close already
  // under way keeps running.
  if (CloseStep == 1) CloseStep = 0;
}

void TZetWindow::SetupAndRefresh(int32_t x, int32_t y, int32_t width, int32_t height, bool animate) {
  Setup(x, y, width, height, animate);
  Refresh();
}

// The on-screen cell of item `index` relative to TopRow: 4 pixels left of the item text, 8 pixels
// wider and CursorHeight high. Rows above TopRow get negative tops.
void TZetWindow::ItemRect(int32_t index, TRect& rect) const {
  const int32_t columns = std::max(1, ColumnCount);
  const int32_t column = index % columns;
  const int32_t row = index / columns;
  const int32_t left = Add(int64_t{column} * ColumnWidth, int64_t{LeftMargin} - 4);
  const int32_t top = Add((int64_t{row} - TopRow) * RowHeight, TopMargin);
  rect = Box(left, top, int64_t{ItemWidth} + 8, CursorHeight);
}

// The cell of item `index` on the content ring, where its row wraps modulo PageRows + 1. With
// PageRows 4, row 7 sits in slot 2 and row -1 in slot 4; the double modulo keeps negative rows in
// range.
void TZetWindow::ContentItemRect(int32_t index, TRect& rect) const {
  const int32_t columns = std::max(1, ColumnCount);
  const int32_t column = index % columns;
  const int32_t row = index / columns;
  const int32_t left = Add(int64_t{column} * ColumnWidth, int64_t{LeftMargin} - 4);
  const int32_t ringRows = PageRows + 1;
  const int32_t slot = ((row % ringRows) + ringRows) % ringRows;
  const int32_t top = Add(int64_t{slot} * RowHeight, TopMargin);
  rect = Box(left, top, int64_t{ItemWidth} + 8, CursorHeight);
}

void TZetWindow::DrawItem(int32_t, int32_t, int32_t) {}

void TZetWindow::CustomInput() {}

// Rebuilds the page: the background is restored, each item on rows from TopRow onward is drawn
// into its ring cell, then each page cell is composed without a cursor.
void TZetWindow::Refresh() {
  ComposedSheet.Draw(0, 0, BackgroundSheet, BackgroundSheet.BoundsRect());
  ContentSheet.FillRect(ContentSheet.BoundsRect(), 0);
  ContentSheet.Transparent = true;
  const int32_t positions = PageRows * ColumnCount;
  for (int32_t k = 0; k < positions; ++k) {
    const int32_t i = Add(int64_t{TopRow} * ColumnCount, k);
    if (i < ItemCount) {
      TRect rect;
      ContentItemRect(i, rect);
      DrawItem(Add(rect.Left, 4), rect.Top, i);
    }
  }
  for (int32_t k = 0; k < positions; ++k) RedrawItem(Add(int64_t{TopRow} * ColumnCount, k), false);
}

// Composes one cell: the background first, then the cursor when shown, then the item's content
// from its ring cell on top. The cursor blinks with BlinkCounter while input is on and shows a
// fixed frame otherwise.
void TZetWindow::RedrawItem(int32_t index, bool withCursor) {
  TRect rect;
  ItemRect(index, rect);
  ComposedSheet.Draw(rect.Left, rect.Top, BackgroundSheet, rect);
  if (CursorVisible && withCursor) {
    if (TZetSystemGraphic* graphic = Graphic())
      graphic->DrawCursor(ComposedSheet, rect, InputEnabled ? (BlinkCounter / kBlinkFrames) % 2 : 1);
  }
  TRect content;
  ContentItemRect(index, content);
  ComposedSheet.Draw(rect.Left, rect.Top, ContentSheet, content);
}

void TZetWindow::Hide() {
  SetCursorVisible(false);
  OpenStep = 0;
  CloseStep = 0;
  ComposedSheet.FreeImage();
  BackgroundSheet.FreeImage();
  ContentSheet.FreeImage();
  BackingSheet.FreeImage();
}

// Does nothing on a hidden window; otherwise the cursor is taken off and Update steps CloseStep on
// from 1.
void TZetWindow::Close() {
  if (!Visible()) return;
  Refresh();
  SetCursorVisible(false);
  OpenStep = 0;
  CloseStep = 1;
}

// The old cell loses its cursor first. The index is then clamped to 0..ItemCount-1 and the page
// moved just far enough to show its row: with PageRows 4, one column and TopRow 0, index 9 sets
// TopRow to 6.
void TZetWindow::SetIndex(int32_t index) {
  RedrawItem(CursorIndex, false);
  if (ItemCount <= 0) {
    CursorIndex = 0;
    return;
  }
  CursorIndex = std::clamp(index, 0, ItemCount - 1);
  const int32_t row = CursorIndex / ColumnCount;
  if (row < TopRow) {
    SetTopRow(row);
  } else if (row >= int64_t{TopRow} + PageRows) {
    SetTopRow(std::max(0, row - PageRows + 1));
  }
}

void TZetWindow::SetTopRow(int32_t row) {
  TopRow = row;
  Refresh();
}

// Hiding the cursor also turns input off; in both cases the blink restarts and the cursor cell is
// redrawn.
void TZetWindow::SetCursorVisible(bool visible) {
  CursorVisible = visible;
  if (!visible) InputEnabled = false;
  BlinkCounter = 0;
  RedrawItem(CursorIndex, true);
}

void TZetWindow::SetInputEnabled(bool enabled) {
  InputEnabled = enabled;
  if (enabled) CursorVisible = true;
  BlinkCounter = 0;
  RedrawItem(CursorIndex, true);
}

void TZetWindow::DrawText(int32_t x, int32_t y, std::string_view text, int32_t colour, bool immediate) {
  if (TZetSystemGraphic* graphic = Graphic()) graphic->DrawText(ContentSheet, x, y, text, colour);
  // The composed sheet is patched at once only at TopRow 0, where ring cells and page cells line
  // up; otherwise the text shows at the next compose. The patch is 6 pixels a byte plus 1 wide, 13
  // high and 2 pixels down.
  if (immediate && TopRow == 0) {
    const int32_t top = Add(y, 2);
    const TRect box = Box(x, top, 6 * static_cast<int64_t>(text.size()) + 1, 13);
    ComposedSheet.Draw(x, top, ContentSheet, box);
  }
}

// Moves the cursor at most one step per key from the repeat bits. A single column wraps round when
// every item fits on the page and stops at the ends otherwise, and custom input replaces it when
// flagged. With several columns, up and down move a whole row, and down is also allowed from the
// last row while rows lie below the page.
void TZetWindow::MoveCursor() {
  const uint32_t repeat = RepeatBits();
  if (ColumnCount <= 1) {
    if (CustomInputFlag) {
      CustomInput();
    } else {
      if (ItemCount < 1) return;
      if (ItemCount <= PageRows) {
        if (repeat & kDownBit) CursorIndex = (CursorIndex + 1) % ItemCount;
        if (repeat & kUpBit) CursorIndex = (CursorIndex + ItemCount - 1) % ItemCount;
      } else {
        if (repeat & kDownBit) CursorIndex = std::min(ItemCount - 1, CursorIndex + 1);
        if (repeat & kUpBit) CursorIndex = std::max(0, CursorIndex - 1);
      }
    }
  } else {
    const bool rowsBelow = (int64_t{TopRow} + PageRows) * ColumnCount < ItemCount;
    if ((repeat & kDownBit) && (CursorIndex < ItemCount - ColumnCount || rowsBelow))
      CursorIndex = std::min(ItemCount - 1, CursorIndex + ColumnCount);
    if ((repeat & kUpBit) && CursorIndex >= ColumnCount) CursorIndex = std::max(0, CursorIndex - ColumnCount);
    if (repeat & kRightBit) CursorIndex = std::min(ItemCount - 1, CursorIndex + 1);
    if (repeat & kLeftBit) CursorIndex = std::max(0, CursorIndex - 1);
  }
  // Scroll step.
  if (CursorIndex < 0) CursorIndex = 0;
  // A cursor off the page scrolls by one row here; the slide itself runs in Update.
  if (CursorIndex < int64_t{TopRow} * ColumnCount) {
    ScrollUp();
  } else if (CursorIndex >= (int64_t{TopRow} + PageRows) * ColumnCount) {
    ScrollDown();
  }
}

// Draws the row just below the page into the spare ring slot, left blank past the last item. It
// then moves TopRow and sets ScrollOffset so that the picture starts at the old page and slides to
// the new one.
void TZetWindow::ScrollDown() {
  for (int32_t k = 0; k < ColumnCount; ++k) {
    const int32_t i = Add((int64_t{TopRow} + PageRows) * ColumnCount, k);
    TRect rect;
    ContentItemRect(i, rect);
    ContentSheet.FillRect(rect, 0);
    if (i < ItemCount) DrawItem(Add(rect.Left, 4), rect.Top, i);
  }
  ++TopRow;
  ScrollOffset = -RowHeight;
}

// Works like ScrollDown the other way: the row above the page goes into the spare slot, rows
// outside the items stay blank, and the slide starts one row below.
void TZetWindow::ScrollUp() {
  for (int32_t k = 0; k < ColumnCount; ++k) {
    const int32_t i = Add((int64_t{TopRow} - 1) * ColumnCount, k);
    TRect rect;
    ContentItemRect(i, rect);
    ContentSheet.FillRect(rect, 0);
    if (i >= 0 && i < ItemCount) DrawItem(Add(rect.Left, 4), rect.Top, i);
  }
  --TopRow;
  ScrollOffset = RowHeight;
}

// Copies PageRows rows from the ring, starting at TopRow's slot shifted by ScrollOffset and
// wrapping to the ring's top. With PageRows 4 and RowHeight 16 the ring is 80 pixels high; TopRow
// 3 with offset -16 starts at 32, takes 48 pixels, then 16 more from the top.
void TZetWindow::ComposeScrolled() {
  ComposedSheet.Draw(0, 0, BackgroundSheet, BackgroundSheet.BoundsRect());
  const int32_t ringHeight = (PageRows + 1) * RowHeight;
  const int32_t shown = PageRows * RowHeight;
  if (ringHeight <= 0 || shown <= 0) return;
  const int32_t ringRows = PageRows + 1;
  const int32_t slot = ((TopRow % ringRows) + ringRows) % ringRows;
  const int32_t start = (((slot * RowHeight + ScrollOffset) % ringHeight) + ringHeight) % ringHeight;
  // The ring begins TopMargin pixels down the content sheet.
  const int32_t first = std::min(shown, ringHeight - start);
  ComposedSheet.Draw(0, TopMargin, ContentSheet, Box(0, TopMargin + start, Width, first));
  if (first < shown) ComposedSheet.Draw(0, TopMargin + first, ContentSheet, Box(0, TopMargin, Width, shown - first));
}

// Steps the close before the open, so a close started on a half-open window wins. A finished close
// hides the window unless Setup has reopened it in the meantime. The cursor and blink run only
// once the window is ready with a cursor shown, and only while no scroll is sliding.
void TZetWindow::Update() {
  // 1.-3. Animation.
  ++FrameCounter;
  if (CloseStep >= 1 && CloseStep <= kOpenSteps) {
    ++CloseStep;
  } else if (OpenStep >= 1 && OpenStep < kOpenSteps) {
    ++OpenStep;
  }
  if (CloseStep >= kOpenSteps) {
    if (OpenStep == 0) Hide();
    CloseStep = 0;
  }
  // 4. Cursor and scrolling only while ready.
  if (!Ready() || !CursorVisible) return;
  // 5. Cursor.
  if (ScrollOffset == 0) {
    if (InputEnabled) {
      const int32_t old = CursorIndex;
      MoveCursor();
      if (CursorIndex != old) {
        PlaySystemSound(TSystemSound::kCursor);
        RedrawItem(old, false);
        BlinkCounter = 0;
      }
    }
    // The cursor cell is redrawn every kBlinkFrames frames to flip its blink phase.
    if (BlinkCounter % kBlinkFrames == 0) RedrawItem(CursorIndex, true);
    ++BlinkCounter;
  }
  // 6. Scrolling.
  if (ScrollOffset != 0) {
    ScrollOffset =
        ScrollOffset > 0 ? std::max(ScrollOffset - kScrollSpeed, 0) : std::min(ScrollOffset + kScrollSpeed, 0);
    // At the end of the slide the page is composed for good; the cursor cell is redrawn bare until
    // the blink, restarted at 0, shows the cursor again on the next frame.
    if (ScrollOffset == 0) {
      ComposeScrolled();
      BlinkCounter = 0;
      RedrawItem(CursorIndex, false);
    }
  }
}

// The vertical squeeze for the open and close animation, cutting d pixels at top and bottom.
// Closing cuts Height*CloseStep/14, opening cuts Height*(kOpenSteps-OpenStep)/14, and any other
// state cuts half, leaving an empty rectangle. With Height 80 and CloseStep 3, d is 17 and rows
// Y+17 to Y+63 show.
TRect TZetWindow::PaintRect() const {
  int64_t d;  // pixels cut at the top and at the bottom
  if (CloseStep >= 1 && CloseStep <= 7) {
    d = int64_t{Height} * CloseStep / 14;
  } else if (OpenStep >= 1 && OpenStep <= kOpenSteps) {
    d = int64_t{Height} * (kOpenSteps - OpenStep) / 14;
  } else {
    d = Height / 2;
  }
  return TRect{X, Add(Y, d), Add(X, Width), Add(int64_t{Y} + Height, -d)};
}

void TZetWindow::Paint() {
  if (!Visible() || !MainDraw || !MainDraw->Board) return;
  if (ScrollOffset != 0) ComposeScrolled();
  TGlimmerBoard& board = *MainDraw->Board;
  const TRect dest = PaintRect();
  if (dest.Height() > 0) {
    // When the backing and composed sheets are the same size they go in one layered stretch; a
    // transparent message setting leaves the backing out.
    if (MessageTransparent == 0 && BackingSheet.BoundsRect() == ComposedSheet.BoundsRect()) {
      board.StretchDrawLayers(dest, BackingSheet, ComposedSheet, ComposedSheet.BoundsRect());
    } else {
      if (MessageTransparent == 0) board.StretchDraw(dest, BackingSheet, BackingSheet.BoundsRect());
      board.StretchDraw(dest, ComposedSheet, ComposedSheet.BoundsRect());
    }
  }
  // Scroll arrows, unsqueezed, 20 frames on and 20 off.
  TZetSystemGraphic* graphic = Graphic();
  // The up arrow shows while TopRow is past 0, and the down arrow while items lie beyond the page.
  if (!graphic || (FrameCounter / kArrowBlinkFrames) % 2 != 0) return;
  const int32_t arrowX = Add(int64_t{X} + Width / 2, -8);
  if (TopRow > 0) graphic->DrawUpArrow(arrowX, Y);
  if ((int64_t{TopRow} + PageRows) * ColumnCount < ItemCount)
    graphic->DrawDownArrow(arrowX, Add(int64_t{Y} + Height, -8));
}

// ---------------------------------------------------------------------------
// TZetGoldWindow

void TZetGoldWindow::Refresh() {
  // The six-character amount ends where the currency name begins, and the name ends 8 pixels from
  // the right edge. With Width 88 and a one-byte currency, the amount starts at 38 and the
  // currency at 74. Nothing is drawn until the window is ready.
  TZetWindow::Refresh();
  if (!Ready()) return;
  const std::string currency = ZetVocabulary ? ZetVocabulary->Currency : std::string();
  const int64_t length = static_cast<int64_t>(currency.size());
  char amount[32];
  std::snprintf(amount, sizeof amount, "%6d", WindowPartyView().Gold());
  DrawText(Add(int64_t{Width} - 6 * length, -44), 8, amount, 0, true);
  DrawText(Add(int64_t{Width} - 6 * length, -8), 8, currency, 1, true);
}

// Refreshes when readiness changes, because Refresh draws no text before the window is ready.
void TZetGoldWindow::Update() {
  const bool wasReady = Ready();
  TZetWindow::Update();
  if (Ready() != wasReady) Refresh();
}

// ---------------------------------------------------------------------------
// TZetMessageWindow

TZetMessageWindow::TZetMessageWindow() { Position = ZetgSystem ? std::clamp(ZetgSystem->MessagePosition, 0, 2) : 2; }

bool TZetMessageWindow::FaceShown() const { return ZetgSystem && ZetgSystem->FaceVisible(); }

bool TZetMessageWindow::FaceOnLeft() const { return FaceShown() && ZetgSystem->FaceRight == 0; }

// Starts an empty single-column text page: text is indented 14 pixels, and there are no choices,
// no pending answer, no number entry and no inn price check.
void TZetMessageWindow::ResetText(int32_t textSpeed) {
  Lines.clear();
  ColumnCount = 1;
  ColumnWidth = Width;
  ItemCount = 0;
  LeftMargin = 14;
  ItemWidth = Width - 28;
  LineIndex = 0;
  CharIndex = 0;
  TextX = 0;
  TextColour = 0;
  TypeDelay = 0;
  TextSpeed = textSpeed;
  WaitForKey = false;
  CloseWithoutKey = false;
  CancelValue = 0;
  ResultByte.Reset();
  NumberValue = 0;
  NumberDigits = 0;
  NumberVariable = 0;
  InnPending = false;
}

// Outside the field the window is a fixed box at the top with no animation. On the field it keeps
// the stored position, clamped to 0..2.
void TZetMessageWindow::Open() {
  if (SceneId() != kSceneField) {
    Position = 0;
    Setup(0, 0, 320, 80, false);
  } else {
    // A saved position outside 0..2 would put the window off the board.
    Position = ZetgSystem ? std::clamp(ZetgSystem->MessagePosition, 0, 2) : 2;
    if (!ZetgSystem || ZetgSystem->MessageAutoPosition) {
      const int32_t y = WindowPartyView().PartyScreenY();
      // Automatic placement moves the window away from the party. The middle goes to the bottom
      // when the party's sprite is above 120 and to the top otherwise; the top goes to the bottom
      // at 112 or less, and the bottom goes to the top at 152 or more.
      if (Position == 1) {
        Position = y < 120 ? 2 : 0;
      } else if (y <= 112) {
        Position = 2;
      } else if (y >= 152) {
        Position = 0;
      }
    }
    // Only the first Open since Hide animates; later messages reuse the open window at once.
    // Positions 0, 1 and 2 give y 0, 80 and 160.
    Setup(0, Position * 80, 320, 80, !KeptOpen);
    KeptOpen = true;
    // A transparent message setting blanks the window picture so that only the text shows.
    if (MessageTransparent == 1) {
      ComposedSheet.FillRect(ComposedSheet.BoundsRect(), 0);
      BackgroundSheet.FillRect(BackgroundSheet.BoundsRect(), 0);
      ComposedSheet.Transparent = true;
    }
  }
  ResetText(1);
}

// A one-line box at the top with speed 0, which adds no pacing delay between pieces.
void TZetMessageWindow::OpenSingleLine() {
  Position = 0;
  Setup(0, 0, 320, 32, false);
  ResetText(0);
}

// Reads "[n]" at `position` and leaves it past the ']'. Each prefix is parsed again and the last
// one that parses wins, so "[12x]" gives 12. With no '[' it gives -1 without moving, and a missing
// ']' consumes the rest of the text.
int32_t TZetMessageWindow::ReadBracketNumber(std::string_view text, size_t& position) {
  if (position >= text.size() || text[position] != '[') return -1;
  ++position;
  int32_t value = -1;
  const size_t start = position;
  while (position < text.size() && text[position] != ']') {
    ++position;
    int32_t parsed;
    if (ParseInteger(text.substr(start, position - start), parsed)) value = parsed;
  }
  if (position < text.size()) ++position;  // past "]"
  return value;
}

// Lines past kMaxLines are dropped. A first line that begins with the gold code opens the gold
// window at once.
void TZetMessageWindow::AddLine(const std::string& text) {
  if (LineCount() >= kMaxLines) return;
  if (Lines.empty() && text.size() >= 2 && text[0] == '\\' && text[1] == '$') ShowGoldWindow();
  // First pass: variables, "\\" kept whole, "\_" as the half space.
  std::string expanded;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte == '\\' && i + 1 < text.size()) {
      const char code = text[i + 1];
      // \V[n] is replaced by the decimal value of variable n, or by 0 when there is no live
      // system.
      if (code == 'V' || code == 'v') {
        i += 2;
        const int32_t variable = ReadBracketNumber(text, i);
        expanded += std::to_string(ZetgSystem ? ZetgSystem->GetVariable(variable) : 0);
        continue;
      }
      if (code == '\\') {
        // The doubled backslash stays doubled for TypeStep, which prints one backslash for it.
        expanded += "\\\\";
        i += 2;
        continue;
      }
      if (code == '_') {
        expanded += kHalfSpace;
        i += 2;
        continue;
      }
      // Any other code keeps its backslash for the typing step to act on.
      expanded += '\\';
      ++i;
      continue;
    }
    // A lead byte takes its trail byte with it, so a trail byte equal to a backslash is never read
    // as a code.
    const size_t length = IsLead(byte) && i + 1 < text.size() ? 2 : 1;
    expanded.append(text, i, length);
    i += length;
  }
  // Second pass: hero names. A two-byte character is stepped over whole, so
  // a trail byte that equals "\" never starts a code.
  std::string line;
  for (size_t i = 0; i < expanded.size();) {
    const auto byte = static_cast<uint8_t>(expanded[i]);
    if (byte == '\\' && i + 1 < expanded.size() && (expanded[i + 1] == 'N' || expanded[i + 1] == 'n')) {
      i += 2;
      const int32_t hero = ReadBracketNumber(expanded, i);
      TZetWindowPartyView& party = WindowPartyView();
      const int32_t leader = party.LeaderId();
      // \N[0] names the party leader when there is one; any other number names that hero.
      line += party.HeroName(hero == 0 && leader > 0 ? leader : hero);
      continue;
    }
    const size_t length = IsLead(byte) && i + 1 < expanded.size() ? 2 : 1;
    line.append(expanded, i, length);
    i += length;
  }
  Lines.push_back(std::move(line));
}

void TZetMessageWindow::AddChoice(const std::string& text) {
  // The first choice puts the top margin of the choice rows below the lines added so far: after
  // two lines it is 40.
  if (ItemCount == 0) TopMargin = LineCount() * 16 + 8;
  AddLine("  " + text);
  ++ItemCount;
}

void TZetMessageWindow::SetNumberInput(int32_t variable, int32_t digits) {
  NumberVariable = variable;
  // Zero digits means no number entry; the count is capped at kMaxNumberDigits.
  NumberDigits = std::clamp(digits, 0, kMaxNumberDigits);
  NumberValue = 0;
}

// Only on the field, and not over a gold window that is already open and not closing. A close
// asked for in this same frame is undone by hiding the window outright and opening it again
// without animation. It sits at the bottom under a top message and at the top otherwise.
void TZetMessageWindow::ShowGoldWindow() {
  if (SceneId() != kSceneField) return;
  if (GoldWindow.Visible() && GoldWindow.CloseStep == 0) return;
  bool animate = true;
  if (GoldWindow.CloseStep == 1) {
    GoldWindow.Hide();
    animate = false;
  }
  GoldWindow.SetupAndRefresh(232, Position == 0 ? 208 : 0, 88, 32, animate);
}

// Hiding drops the text and the gold window and clears KeptOpen, so the next Open animates again.
void TZetMessageWindow::Hide() {
  Lines.clear();
  GoldWindow.Hide();
  KeptOpen = false;
  TZetWindow::Hide();
}

void TZetMessageWindow::Close() {
  GoldWindow.Close();
  TZetWindow::Close();
  // In battle the window vanishes without the closing squeeze.
  if (SceneId() == kSceneBattle) Hide();
}

void TZetMessageWindow::StoreResult(int32_t value) {
  // A choice or cancel answer needs a result slot to be assigned.
  AssertCheck(ResultByte.Assigned(), "GameWindows", 1286);
  ResultByte.Store(static_cast<uint8_t>(value));
}

// Types one step of the current line. kStop ends the frame's typing; kContinue lets Update type on
// in the same frame, which happens only while `instant` is set. The \> and \< codes switch
// `instant`, and it is read again from Shift at each new line.
TZetMessageWindow::TStep TZetMessageWindow::TypeStep(bool& instant) {
  const std::string& line = Lines[static_cast<size_t>(LineIndex)];
  const auto at = [&line](int32_t i) { return static_cast<uint8_t>(line[static_cast<size_t>(i)]); };
  const int32_t size = static_cast<int32_t>(line.size());
  // 1. Control codes.
  while (CharIndex + 1 < size && at(CharIndex) == '\\') {
    const char code = static_cast<char>(at(CharIndex + 1));
    if (code == 'C' || code == 'c' || code == 'S' || code == 's') {
      size_t position = static_cast<size_t>(CharIndex) + 2;
      const int32_t n = ReadBracketNumber(line, position);
      CharIndex = static_cast<int32_t>(position);
      if (code == 'C' || code == 'c') {
        if (n >= 0 && n < 20) TextColour = n;
      } else {
        TextSpeed = std::clamp(n, 1, kMaxTextSpeed);
      }
      continue;
    }
    if (code == '\\') {
      ++CharIndex;  // the second backslash is printed
      break;
    }
    // \! waits for a key, \$ opens the gold window, \. pauses 15 frames and \| 60 unless typing is
    // instant, and \^ lets the message close by itself; unknown codes are skipped.
    switch (code) {
      case '!':
        WaitForKey = true;
        break;
      case '$':
        ShowGoldWindow();
        break;
      case '.':
        if (!instant) TypeDelay = 15;
        break;
      case '|':
        if (!instant) TypeDelay = 60;
        break;
      case '>':
        instant = true;
        break;
      case '<':
        instant = false;
        break;
      case '^':
        CloseWithoutKey = true;
        break;
      default:
        break;
    }
    if (WaitForKey) BlinkCounter = 0;
    CharIndex += 2;
    // Outside instant mode, each code ends the step with a delay of at least TextSpeed - 1 frames.
    if (!instant) {
      TypeDelay = std::max(TypeDelay, TextSpeed - 1);
      return TStep::kStop;
    }
  }
  // 2.-3. The piece: one or two bytes.
  int32_t length = std::min(2, size - CharIndex);
  if (length == 2) {
    const uint8_t first = at(CharIndex);
    const uint8_t second = at(CharIndex + 1);
    // A two-byte character stays whole even when its trail byte lies in the lead range.
    if (!IsLead(first)) {
      if (IsLead(second)) {
        length = 1;
      } else if (second == '\\' || (second == '$' && first != '$')) {
        length = 1;
      } else if (TextSpeed > 1 && first != '$') {
        length = 1;
      }
    }
  }
  if (length > 0) {
    const std::string_view piece =
        std::string_view(line).substr(static_cast<size_t>(CharIndex), static_cast<size_t>(length));
    // 4. Draw while inside the text area.
    const bool face = FaceShown();
    // Text beyond 226 pixels with a face, or 298 without, is not drawn but still advances; a face
    // on the left moves the text 80 pixels in instead of 8.
    if (TextX <= (face ? 226 : 298)) {
      const int32_t x = TextX + (FaceOnLeft() ? 80 : 8);
      DrawText(x, LineIndex * 16 + 8, piece, TextColour, true);
    }
    // 5. Advance.
    CharIndex += length;
    // Six pixels a byte; "$$" advances one cell only, and each half space gives back 3 pixels.
    TextX += 6 * length;
    if (piece == "$$") TextX -= 6;
    if (piece[0] == kHalfSpace) TextX -= 3;
    if (length == 2 && piece[1] == kHalfSpace) TextX -= 3;
  }
  // 6. End of the line.
  if (CharIndex >= size) {
    CharIndex = 0;
    TextX = 0;
    ++LineIndex;
    // 7. Every line typed.
    if (LineIndex >= LineCount()) {
      BlinkCounter = 0;
      if (ItemCount > 0) {
        if (FaceShown()) {
          ItemWidth = Width - 100;
          LeftMargin = FaceOnLeft() ? 86 : 14;
        }
        SetInputEnabled(true);
      }
      TypeDelay = 1;
      return TStep::kStop;
    }
    instant = TestPlayMode && (HeldBits() & kShiftBit) != 0;
  }
  // 8. Pace.
  if (instant) return TStep::kContinue;
  // Paced steps wait length * TextSpeed / 2 frames: speed 4 with one byte waits 2, and speed 1
  // types a piece each frame.
  if (TextSpeed >= 2) TypeDelay = std::max(TypeDelay, length * TextSpeed / 2);
  return TStep::kStop;
}

// Zero-padded to NumberDigits: 3 digits and value 7 give "007". The value is held to 0..999999999.
std::string TZetMessageWindow::NumberText() const {
  char text[32];
  std::snprintf(text, sizeof text, "%.*d", static_cast<int>(std::clamp(NumberDigits, 0, kMaxNumberDigits)),
                std::clamp(NumberValue, 0, 999999999));
  return text;
}

// Up and down roll the digit under the cursor round 0..9, and the text is read back as the value:
// going down at cursor 0 on "007" gives 907.
void TZetMessageWindow::UpdateNumberInput() {
  std::string text = NumberText();
  if (CursorIndex < 0 || static_cast<size_t>(CursorIndex) >= text.size()) return;
  const int32_t digit = text[static_cast<size_t>(CursorIndex)] - '0';
  const uint32_t repeat = RepeatBits();
  int32_t parsed = NumberValue;
  if (repeat & kDownBit) {
    PlaySystemSound(TSystemSound::kCursor);
    text[static_cast<size_t>(CursorIndex)] = static_cast<char>('0' + (digit + 9) % 10);
    if (ParseInteger(text, parsed)) NumberValue = parsed;
  }
  if (repeat & kUpBit) {
    PlaySystemSound(TSystemSound::kCursor);
    text[static_cast<size_t>(CursorIndex)] = static_cast<char>('0' + (digit + 1) % 10);
    if (ParseInteger(text, parsed)) NumberValue = parsed;
  }
}

// Each frame the animation runs first, and nothing more happens until the window is fully open.
// Typing delays and key waits are checked before typing, which may run several steps in one frame.
void TZetMessageWindow::Update() {
  if (!Visible()) return;
  // 1. Animation and cursor.
  TZetWindow::Update();
  GoldWindow.Update();
  if (OpenStep < kOpenSteps) return;
  // 2.-3. Delays and key waits.
  if (TypeDelay > 0) {
    --TypeDelay;
    return;
  }
  const uint32_t pressed = PressedBits();
  if (WaitForKey) {
    if ((pressed & (kDecisionBit | kCancelBit)) == 0) return;
    WaitForKey = false;
  }
  // 4.-5. Typing.
  bool instant = TestPlayMode && (HeldBits() & kShiftBit) != 0;
  while (LineIndex < LineCount()) {
    if (TypeStep(instant) == TStep::kStop) break;
  }
  const bool allTyped = LineIndex >= LineCount();
  // 6. Number input set-up.
  NumberDigits = std::clamp(NumberDigits, 0, kMaxNumberDigits);
  // Once every line is typed, a number entry becomes a row of single-digit columns 12 pixels apart
  // under the text; this set-up runs once, because input then stays on.
  if (allTyped && !InputEnabled && NumberDigits > 0) {
    ColumnCount = NumberDigits;
    ItemCount = NumberDigits;
    LeftMargin = FaceOnLeft() ? 92 : 20;
    TopMargin = LineCount() * 16 + 8;
    ItemWidth = 6;
    ColumnWidth = 12;
    SetInputEnabled(true);
  }
  // 7. Answers.
  if (InputEnabled) {
    if (NumberDigits > 0) {
      UpdateNumberInput();
      if (pressed & kDecisionBit) {
        PlaySystemSound(TSystemSound::kDecision);
        if (ZetgSystem) ZetgSystem->SetVariable(NumberVariable, NumberValue);
        Close();
      }
    } else {
      if (pressed & kDecisionBit) {
        // While an inn price is pending, the first choice buzzes instead of answering as long as
        // the gold falls short of the price.
        if (InnPending && CursorIndex == 0 && WindowPartyView().Gold() < InnPrice) {
          PlaySystemSound(TSystemSound::kBuzzer);
        } else {
          PlaySystemSound(TSystemSound::kDecision);
          StoreResult(CursorIndex);
          Close();
        }
      }
      // CancelValue 0 turns cancel off; any other value answers CancelValue - 1.
      if ((pressed & kCancelBit) && CancelValue != 0) {
        PlaySystemSound(TSystemSound::kCancel);
        StoreResult(CancelValue - 1);
        Close();
      }
    }
    return;
  }
  // 8. A plain message closes on a key, or by itself after "\^".
  if (allTyped && (CloseWithoutKey || (pressed & (kDecisionBit | kCancelBit)) != 0)) Close();
}

// The digit row is redrawn each frame with the cursor cell; the window, face, continue arrow and
// gold window go on top.
void TZetMessageWindow::Paint() {
  // 1. Number digits.
  if (Visible() && InputEnabled && NumberDigits > 0) {
    const std::string text = NumberText();
    RedrawItem(CursorIndex, true);
    TRect cursorContent;
    ContentItemRect(CursorIndex, cursorContent);
    for (size_t i = 0; i < text.size(); ++i) {
      ContentSheet.FillRect(cursorContent, 0);
      DrawText(Add(LeftMargin, 12 * static_cast<int64_t>(i)), LineIndex * 16 + 8, std::string_view(text).substr(i, 1),
               0, true);
    }
  }
  // 2. The window.
  TZetWindow::Paint();
  // 3. Face and continue arrow.
  if (Ready() && MainDraw && MainDraw->Board) {
    if (FaceShown()) {
      TGlimmerSheet& face = ZetgSystem->FaceSheet;
      MainDraw->Board->Draw(FaceOnLeft() ? X + 16 : X + 256, Y + 16, face, face.BoundsRect());
    }
    const bool waiting = WaitForKey || LineIndex >= LineCount();
    // The continue arrow blinks 20 frames on and 20 off, only while a plain message waits for a
    // key.
    if (!InputEnabled && (BlinkCounter / 20) % 2 == 0 && NumberDigits == 0 && waiting && !CloseWithoutKey) {
      if (TZetSystemGraphic* graphic = Graphic()) graphic->DrawDownArrow(X + Width / 2 - 8, Y + Height - 8);
    }
  }
  // 4. Gold.
  GoldWindow.Paint();
}

// ---------------------------------------------------------------------------
// TZetMessagePool

std::string TZetMessagePool::PopFirst() {
  // An empty pool gives an empty string, the same as an empty line.
  if (lines_.empty()) return std::string();
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

// ---------------------------------------------------------------------------
// TZetHelpWindow

void TZetHelpWindow::SetText(const std::string& text) {
  // Two-byte characters are copied whole, and each single-byte space becomes the half-width space.
  // The window is redrawn only when the result differs from the text shown.
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (IsLead(byte) && i + 1 < text.size()) {
      shown.append(text, i, 2);
      i += 2;
    } else {
      shown += byte == ' ' ? kHalfSpace : static_cast<char>(byte);
      ++i;
    }
  }
  if (shown == text_) return;
  text_ = std::move(shown);
  Refresh();
}

void TZetHelpWindow::Refresh() {
  TZetWindow::Refresh();
  DrawText(8, 8, text_, 0, true);
}

void TZetHelpWindow::Hide() {
  text_.clear();
  TZetWindow::Hide();
}

}  // namespace kestrel
