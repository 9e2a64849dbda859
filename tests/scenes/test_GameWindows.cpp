// The window base, the gold window and the help window on the headless platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenes/GameWindows.h"
#include "scenes/WindowFixtures.h"

namespace kestrel {
namespace {

using test::HeadlessStage;
using test::kCursorSound;

// Key bits that Step writes into MainInput->Repeat; each is its own bit, so a case can combine
// them, as kDown | kRight does in the bounds test.
constexpr uint32_t kDown = 0x1, kLeft = 0x2, kRight = 0x4, kUp = 0x8;

// A list whose items are 10x10 blocks of index 100 + item, so the composed
// sheet shows which item lies where.
class ListWindow : public TZetWindow {
 public:
  // Records the index and paints a 10x10 block of value 100 + index, so item 6 reads back as 106;
  // the scroll test uses these values to tell which item sits on which row.
  void DrawItem(int32_t x, int32_t y, int32_t index) override {
    drawn.push_back(index);
    ContentSheet.FillRect(Rect(x, y, x + 10, y + 10), static_cast<uint8_t>(100 + index));
  }
  // No bounds check: callers pass a column and row inside the composed sheet.
  uint8_t ComposedAt(int x, int y) const { return ComposedSheet.ScanLine(y)[x]; }

  std::vector<int32_t> drawn;
};

// A gold window that records its texts.
class GoldRecorder : public TZetGoldWindow {
 public:
  struct Text {
    int32_t x, y;
    std::string text;
    int32_t colour;
    bool operator==(const Text&) const = default;
  };
  // Records the call, then forwards it to the base so the window still draws; the gold test
  // compares the whole recorded list, colour included.
  void DrawText(int32_t x, int32_t y, std::string_view text, int32_t colour, bool immediate) override {
    texts.push_back({x, y, std::string(text), colour});
    TZetGoldWindow::DrawText(x, y, text, colour, immediate);
  }
  std::vector<Text> texts;
};

class WindowTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so stage_ exists before system_ takes its graphic, and
  // system_ exists before scope_ installs it as ZetgSystem.
  WindowTest() : system_(std::make_unique<test::FixedGraphicPort>(stage_.graphic.get())), scope_(ZetgSystem, &system_) {
    system_.SetAudio(&audio_);
    system_.SceneId = 1;  // the menu: opaque windows, normal rows
    SetWindowPartyView(&party_);
  }
  // Clears the global view so nothing reaches party_ after the fixture is destroyed.
  ~WindowTest() override { SetWindowPartyView(nullptr); }

  // One frame of a window with the given repeat bits.
  void Step(TZetWindow& window, uint32_t repeat = 0) {
    // Repeat is cleared after the update so a key cannot carry into the next frame or case.
    MainInput->Repeat = repeat;
    window.Update();
    MainInput->Repeat = 0;
  }
  // The count grows over the whole fixture, so tests compare it against an earlier reading.
  int CursorSounds() const { return HeadlessStage::SoundCount(audio_, kCursorSound); }

  HeadlessStage stage_;
  test::WindowDataBase db_;
  testing::AudioRecorder audio_;
  TZetgSystem system_;
  testing::ScopedGlobal<TZetgSystem> scope_;
  test::FakePartyView party_;
};

TEST_F(WindowTest, AnimatedOpeningTakesSevenUpdatesAndTheDrawnHeightGrows) {
  ListWindow window;
  window.Setup(0, 40, 320, 80, true);
  int32_t lastHeight = -1;
  for (int update = 0; update <= 7; ++update) {
    SCOPED_TRACE(update);
    EXPECT_EQ(window.OpenStep, update + 1);
    EXPECT_EQ(window.Ready(), update == 7);
    // The squeeze per edge is height * (8 - OpenStep) / 14: at step 1 it is 80 * 7 / 14 = 40, an
    // empty rectangle; at step 8 it is 0 and all 80 rows show.
    const int32_t d = 80 * (8 - window.OpenStep) / 14;
    EXPECT_EQ(window.PaintRect(), Rect(0, 40 + d, 320, 120 - d));
    // The first pass compares against -1, so the empty rectangle of step 1 passes.
    EXPECT_GT(window.PaintRect().Height(), lastHeight);
    lastHeight = window.PaintRect().Height();
    window.Update();
  }
  EXPECT_EQ(lastHeight, 80);

  // What Paint puts on the board follows the squeezed rectangle.
  window.Setup(0, 40, 320, 80, true);
  for (int i = 0; i < 3; ++i) window.Update();  // step 4: d = 22
  MainDraw->Board->Clear();
  window.Paint();
  // At step 4 the painted rectangle is rows 62 to 97: row 61 above it stays clear, and so does row
  // 98 below it.
  EXPECT_EQ(MainDraw->Board->ScanLine(40 + 21)[160], 0);
  EXPECT_NE(MainDraw->Board->ScanLine(40 + 22)[160], 0);
  EXPECT_NE(MainDraw->Board->ScanLine(120 - 23)[160], 0);
  EXPECT_EQ(MainDraw->Board->ScanLine(120 - 22)[160], 0);

  // Without animation the window is ready straight after Setup.
  window.Setup(0, 40, 320, 80, false);
  EXPECT_TRUE(window.Ready());
}

TEST_F(WindowTest, CloseSqueezesForSevenFramesThenHides) {
  ListWindow window;
  window.Close();  // not visible: nothing
  EXPECT_EQ(window.CloseStep, 0);
  window.Setup(0, 0, 320, 80, false);
  // Close on a visible window starts the squeeze; each update moves CloseStep on by one.
  window.Close();
  for (int update = 1; update <= 7; ++update) {
    SCOPED_TRACE(update);
    EXPECT_TRUE(window.Visible());
    // The window loses 2 * 80 * CloseStep / 14 rows, so the height falls each frame until it hides
    // after the seventh update, leaving a composed sheet of width 0.
    const int32_t d = 80 * window.CloseStep / 14;
    EXPECT_EQ(window.PaintRect().Height(), 80 - 2 * d);
    window.Update();
  }
  EXPECT_FALSE(window.Visible());
  EXPECT_EQ(window.ComposedSheet.Width(), 0);
}

// A six-row page holds four items whole, so the cursor wraps; ten items do not fit, so it stops at
// either end without a sound.
TEST_F(WindowTest, SingleColumnCursorWrapsOnlyWhenEveryItemFits) {
  struct Case {
    int32_t items, start;
    uint32_t key;
    int32_t expected, sounds;
  };
  const Case cases[] = {
      {4, 3, kDown, 0, 1},                        // wraps to the first
      {4, 0, kUp, 3, 1},                          // wraps to the last
      {10, 9, kDown, 9, 0},                       // stops at the end
      {10, 0, kUp, 0, 0},                         // stops at the start: no sound
      {10, 2, kDown, 3, 1}, {0, 0, kDown, 0, 0},  // no items: no movement
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.items << " items from " << c.start);
    ListWindow window;
    // Six rows of 16 pixels plus 16 pixels of frame; the assert guards the case table, which
    // assumes six rows.
    window.Setup(0, 0, 160, 6 * 16 + 16, false);
    ASSERT_EQ(window.PageRows, 6);
    window.ItemCount = c.items;
    window.Refresh();
    window.SetInputEnabled(true);
    window.SetIndex(c.start);
    // Sounds from earlier cases stay in the count, so only the difference is checked.
    const int before = CursorSounds();
    Step(window, c.key);
    EXPECT_EQ(window.CursorIndex, c.expected);
    EXPECT_EQ(CursorSounds() - before, c.sounds);
  }
}

// Five downs reach item 5 on the last visible row; the sixth leaves the page and starts a one-row
// scroll.
TEST_F(WindowTest, TenItemsOnSixRowsScrollOneRowWhenTheCursorLeavesThePage) {
  ListWindow window;
  window.Setup(0, 0, 160, 6 * 16 + 16, false);
  window.ItemCount = 10;
  window.Refresh();
  window.SetInputEnabled(true);
  for (int i = 0; i < 5; ++i) Step(window, kDown);
  EXPECT_EQ(window.CursorIndex, 5);
  EXPECT_EQ(window.TopRow, 0);
  window.drawn.clear();
  Step(window, kDown);
  EXPECT_EQ(window.CursorIndex, 6);
  EXPECT_EQ(window.TopRow, 1);
  EXPECT_EQ(window.drawn, std::vector<int32_t>{6});  // only the entering row is drawn
  EXPECT_EQ(window.ScrollOffset, -12);               // 16 pixels, 4 a frame
  EXPECT_EQ(CursorSounds(), 6);

  // Half-way, the view still shows the lower half of the row above.
  Step(window, kDown);  // no cursor input while scrolling
  // The offset moves 4 pixels a frame, from -12 to -8.
  EXPECT_EQ(window.ScrollOffset, -8);
  EXPECT_EQ(window.CursorIndex, 6);
  window.ComposeScrolled();
  // At offset -8 everything sits 8 pixels lower than at rest: item 0's block still shows at row 8,
  // and item 1's, which rests at row 9, shows at row 17.
  EXPECT_EQ(window.ComposedAt(9, 8), 100);
  EXPECT_EQ(window.ComposedAt(9, 8 + 9), 101);

  // Two more frames take the offset from -8 to -4 to 0.
  Step(window);
  Step(window);
  EXPECT_EQ(window.ScrollOffset, 0);
  EXPECT_EQ(window.ComposedAt(9, 8 + 1), 101);           // item 1 on the first row
  // At rest the sixth row starts 5 * 16 pixels below the first, so item 6 shows at row 89.
  EXPECT_EQ(window.ComposedAt(9, 8 + 5 * 16 + 1), 106);  // item 6 on the last row
  // Still six: frames spent scrolling make no cursor sound.
  EXPECT_EQ(CursorSounds(), 6);
}

// With two columns, item i lies on row i / 2, column i % 2.
TEST_F(WindowTest, TwoColumnCursorMovesInReadingOrderWithoutWrapping) {
  struct Case {
    int32_t items, rows, start;
    uint32_t key;
    int32_t expected;
  };
  // Item 4 lies on a row below a two-row page, so down scrolls to it; with three rows, index 5
  // does not exist and the cursor stays at 3.
  const Case cases[] = {
      {5, 2, 3, kDown, 4},   // rows remain below the page
      {5, 3, 3, kDown, 3},   // nothing below
      {6, 3, 1, kRight, 2},  // across the row end
      {6, 3, 0, kLeft, 0},  {6, 3, 4, kUp, 2}, {6, 3, 1, kUp, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.items << " items, " << c.rows << " rows, from " << c.start);
    ListWindow window;
    window.ColumnCount = 2;
    // The height gives rows * 16 pixels plus the 16-pixel frame, so the page holds the case's row
    // count.
    window.Setup(0, 0, 320, c.rows * 16 + 16, false);
    window.ItemCount = c.items;
    window.Refresh();
    window.SetInputEnabled(true);
    window.SetIndex(c.start);
    Step(window, c.key);
    EXPECT_EQ(window.CursorIndex, c.expected);
  }
}

TEST_F(WindowTest, TheDownArrowBlinksEvery20FramesWhileItemsLieBelow) {
  // The colour the test looks for at column 72, row 104 of the board when the arrow shows.
  const uint16_t arrow = stage_.graphic->SystemSheet.ColorTable[test::SystemPieceId(40, 16)];
  struct Case {
    int32_t items, frameCounter;
    bool shown;
  };
  // Frames 0 to 19 and frame 40 show the arrow and frame 20 hides it; six items fill the six-row
  // page, so nothing lies below and no arrow shows.
  const Case cases[] = {{10, 0, true}, {10, 19, true}, {10, 20, false}, {10, 40, true}, {6, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.items << " items, frame " << c.frameCounter);
    ListWindow window;
    window.Setup(0, 0, 160, 6 * 16 + 16, false);
    window.ItemCount = c.items;
    window.Refresh();
    window.FrameCounter = c.frameCounter;
    MainDraw->Board->Clear();
    window.Paint();
    EXPECT_EQ(MainDraw->Board->ScanLine(104)[72] == arrow, c.shown);
  }
}

TEST_F(WindowTest, ImmediateTextOnAScrolledWindowGoesIntoTheRingOnly) {
  ListWindow window;
  window.Setup(0, 0, 160, 64, false);
  for (int32_t topRow : {0, 1}) {
    SCOPED_TRACE(topRow);
    window.TopRow = topRow;
    window.Refresh();
    // A copy of the 160x64 sheet, one byte per pixel, taken before the immediate text.
    const std::vector<uint8_t> before(window.ComposedSheet.Pixels(),
                                      window.ComposedSheet.Pixels() + 160 * 64);
    window.DrawText(8, 8, "abc", 0, true);
    const std::vector<uint8_t> after(window.ComposedSheet.Pixels(), window.ComposedSheet.Pixels() + 160 * 64);
    // With TopRow 0 the text changes the composed sheet; once scrolled to row 1 the sheet stays as
    // it was.
    EXPECT_EQ(before == after, topRow > 0);
  }
}

TEST_F(WindowTest, CompactBattleStyleHasRowsOfFifteenPixels) {
  // Scene 2 with battle window style 1 selects the compact rows.
  system_.SceneId = 2;
  db_.battle.WindowStyle = 1;
  ListWindow window;
  window.Setup(0, 172, 320, 68, false);
  EXPECT_EQ(window.RowHeight, 15);
  EXPECT_EQ(window.TopMargin, 3);
  EXPECT_EQ(window.CursorHeight, 14);
  // The 68-pixel window holds three 15-pixel rows.
  EXPECT_EQ(window.PageRows, 3);
}

TEST_F(WindowTest, TranslucentBackingOnlyOnTheFieldAndInBattle) {
  db_.battle.TranslucentWindows = true;
  for (uint8_t scene : {0, 1, 2}) {
    // The scene is a uint8_t, so it is cast to int to trace as a number rather than a character.
    SCOPED_TRACE(int(scene));
    system_.SceneId = scene;
    ListWindow window;
    window.Setup(0, 0, 64, 64, false);
    // Scenes 0 and 2 get a backing at opacity 160; scene 1 stays opaque at 255.
    const bool translucent = scene != 1;
    EXPECT_EQ(window.BackingSheet.Opacity, translucent ? 160 : 255);
    // Translucent: the composed interior is see-through and the backing holds the background.
    EXPECT_EQ(window.ComposedSheet.ScanLine(32)[32] == 0, translucent);
    EXPECT_EQ(window.BackingSheet.ScanLine(32)[32] != 0, translucent);
  }
}

TEST_F(WindowTest, NegativeOrHugeSetupsAndIndexesStayInsideTheSheets) {
  ListWindow window;
  window.ColumnCount = 0;  // would divide by zero
  // A 10x4 window at negative coordinates leaves room for no row, so PageRows is 0.
  window.Setup(-50, -50, 10, 4, true);
  EXPECT_EQ(window.ColumnCount, 1);
  EXPECT_EQ(window.PageRows, 0);
  // A negative index is clamped to 0.
  window.SetIndex(-7);
  EXPECT_EQ(window.CursorIndex, 0);
  window.SetInputEnabled(true);
  // Text far below and right of the 10x4 window, and longer than any sheet is wide.
  window.DrawText(300, 2000, std::string(1000, 'x'), 3, true);
  for (int i = 0; i < 10; ++i) Step(window, kDown | kRight);
  window.Paint();
  // With no items, ten frames of diagonal input leave the cursor at 0.
  EXPECT_EQ(window.CursorIndex, 0);
}

TEST_F(WindowTest, GoldWindowDrawsTheAmountOnlyOnceFullyOpen) {
  party_.gold = 123;
  GoldRecorder gold;
  gold.SetupAndRefresh(232, 0, 88, 32, true);
  // Six updates leave the animated window still opening, and it has drawn no text yet.
  for (int i = 0; i < 6; ++i) gold.Update();
  EXPECT_TRUE(gold.texts.empty());
  gold.Update();
  ASSERT_TRUE(gold.Ready());
  // A one-byte currency word: the six-character amount starts 50 pixels from
  // the right edge and ends where the word starts, 14 from the edge.
  const std::vector<GoldRecorder::Text> expected = {{38, 8, "   123", 0}, {74, 8, "G", 1}};
  // The amount is padded to six characters in colour 0 and the word drawn in colour 1; in the
  // 88-pixel window the amount starts at 88 - 50 = 38 and the word at 88 - 14 = 74.
  EXPECT_EQ(gold.texts, expected);
}

TEST_F(WindowTest, HelpWindowTurnsSpacesIntoHalfSpacesAndRefreshesOnlyOnChange) {
  class CountingHelp : public TZetHelpWindow {
   public:
    void Refresh() override {
      ++refreshes;
      TZetHelpWindow::Refresh();
    }
    int refreshes = 0;
  } help;
  // Setup alone does not go through the counting Refresh, so the count starts at 0.
  help.Setup(0, 0, 320, 32, false);
  help.SetText("Cures poison");
  EXPECT_EQ(help.Text(), "Cures\x01poison");
  help.SetText("Cures poison");
  // Setting the same text again refreshes nothing, so the first SetText's refresh is the only one.
  EXPECT_EQ(help.refreshes, 1);
  help.Hide();
  // Hiding empties the text.
  EXPECT_EQ(help.Text(), "");
}

TEST(MessagePoolTest, HandsLinesOutOldestFirst) {
  TZetMessagePool pool;
  pool.Add("one");
  // An empty line is kept as an entry and counts toward the three.
  pool.Add("");
  pool.Add("three");
  EXPECT_EQ(pool.Count(), 3);
  EXPECT_EQ(pool.PopFirst(), "one");
  EXPECT_EQ(pool.PopFirst(), "");
  pool.Clear();
  EXPECT_EQ(pool.Count(), 0);
  // Popping from an empty pool returns an empty string.
  EXPECT_EQ(pool.PopFirst(), "");
}

}  // namespace
}  // namespace kestrel
