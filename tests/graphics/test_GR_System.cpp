// The system graphic: window backgrounds, frames and cursors copied into
// window sheets, and the timer, numbers, gauges, markers and icons drawn on
// the main board, checked piece by piece on a synthetic system graphic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/SystemGraphicFixture.h"
#include "fixtures/TempFolder.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"
#include "data/RuntimeData.h"
#include "data/StreamUtils.h"
#include "graphics/GlimmerPng.h"
#include "platform/FontRasterizer.h"
#include "platform/HeadlessDisplay.h"

namespace kestrel {
namespace {

using test::BackgroundId;
using test::System2CellId;
using test::SystemPieceId;

constexpr uint8_t kUntouched = 255;

class SystemGraphicTest : public ::testing::Test {
 protected:
  SystemGraphicTest() {
    test::FillSyntheticSystemGraphic(graphic);
    savedDraw_ = MainDraw;
    MainDraw = &draw;
  }
  ~SystemGraphicTest() override { MainDraw = savedDraw_; }

  // A window sheet of the given size filled with kUntouched.
  static void Prepare(TGlimmerSheet& sheet, int width, int height) {
    sheet.SetSize(width, height);
    sheet.FillRect(sheet.BoundsRect(), kUntouched);
  }
  // The index a main-board pixel was drawn from (-1 for black, never drawn).
  int BoardIndex(const TGlimmerSheet& source, int x, int y) const {
    const uint16_t colour = draw.Board->ScanLine(y)[x];
    return colour == 0 ? -1 : test::ColourIndex(source)(colour);
  }

  platform::FakeRasterizer rasterizer;
  TZetSystemGraphic graphic{&rasterizer};
  platform::HeadlessDisplay display;
  TGlimmerDraw draw{&display};

 private:
  TGlimmerDraw* savedDraw_ = nullptr;
};

TEST_F(SystemGraphicTest, CreationSizesFlagsAndGlyphSheet) {
  TZetSystemGraphic fresh(&rasterizer);
  EXPECT_EQ(fresh.SystemSheet.Width(), 160);
  EXPECT_EQ(fresh.SystemSheet.Height(), 80);
  EXPECT_EQ(fresh.System2Sheet.Width(), 80);
  EXPECT_EQ(fresh.System2Sheet.Height(), 96);
  EXPECT_TRUE(fresh.System2Sheet.Transparent);
  EXPECT_EQ(fresh.StripSheet.Width(), 80);
  EXPECT_EQ(fresh.StripSheet.Height(), 16);
  EXPECT_EQ(fresh.StripSheet.Opacity, 96);
  EXPECT_TRUE(fresh.FrameSheet.Transparent);
  EXPECT_EQ(fresh.FrameSheet.Width(), 320);
  EXPECT_EQ(fresh.TextBoard.Width(), 12);
  EXPECT_EQ(fresh.TextBoard.Height(), 12);
  EXPECT_EQ(fresh.FaceName(), "Lucida console");
  EXPECT_EQ(fresh.Wallpaper, 0);
  EXPECT_EQ(fresh.FontSetting, 0);
  ASSERT_EQ(fresh.GlyphSheet.Width(), 156);
  ASSERT_EQ(fresh.GlyphSheet.Height(), 48);
  EXPECT_FALSE(fresh.GlyphSheet.IsRectEmpty(Rect(0, 0, 12, 12))) << "the A glyph has ink";
}

TEST_F(SystemGraphicTest, SetFontPicksTheFaceAndBackColorReadsThePalette) {
  const struct {
    int32_t setting;
    const char* face;
  } cases[] = {{1, "Wrenfont"}, {0, "Courier"}, {-7, "Wrenfont"}};
  for (const auto& c : cases) {
    graphic.SetFont(c.setting);
    EXPECT_EQ(graphic.FontSetting, c.setting);
    EXPECT_EQ(graphic.FaceName(), c.face);
  }
  graphic.SystemSheet.SetPaletteEntry(test::kBackColorIndex, 0x12, 0x34, 0x56);
  EXPECT_EQ(graphic.BackColor(), 0x563412u);
}

TEST_F(SystemGraphicTest, BackgroundStretchedOrTiledAndOpaque) {
  struct Sample {
    int x, y;
    uint8_t expected;
  };
  const struct {
    int32_t wallpaper, left, top, width, height;
    std::vector<Sample> samples;
  } cases[] = {
      // 64x64 stretched: every background pixel twice in each direction.
      {0, 0, 0, 64, 64, {{0, 0, BackgroundId(0, 0)}, {63, 63, BackgroundId(31, 31)}, {10, 21, BackgroundId(5, 10)}}},
      // 16x8 stretched: every other column and every fourth row.
      {0, 4, 4, 16, 8, {{4, 4, BackgroundId(0, 0)}, {5, 5, BackgroundId(2, 4)}, {19, 11, BackgroundId(30, 28)}}},
      // 40x40 tiled: the pattern repeats after 32 pixels.
      {1, 0, 0, 40, 40, {{33, 34, BackgroundId(1, 2)}, {31, 31, BackgroundId(31, 31)}, {39, 39, BackgroundId(7, 7)}}},
      // Partly off the sheet's top-left: the visible part is the same as without clipping.
      {0, -32, -32, 64, 64, {{0, 0, BackgroundId(16, 16)}, {20, 30, BackgroundId(26, 31)}}},
  };
  for (const auto& c : cases) {
    TGlimmerSheet sheet;
    Prepare(sheet, 64, 64);
    graphic.Wallpaper = c.wallpaper;
    graphic.DrawWindowBackground(sheet, c.left, c.top, c.width, c.height);
    for (const Sample& s : c.samples) {
      EXPECT_EQ(sheet.ScanLine(s.y)[s.x], s.expected) << c.width << "x" << c.height << " at " << s.x << "," << s.y;
    }
    EXPECT_EQ(sheet.ScanLine(63)[63] == kUntouched, c.left + c.width < 64 || c.top + c.height < 64);
  }
  // Index 0 of the background is copied.
  graphic.SystemSheet.ScanLine(0)[0] = 0;
  TGlimmerSheet sheet;
  Prepare(sheet, 8, 8);
  graphic.Wallpaper = 0;
  graphic.DrawWindowBackground(sheet, 0, 0, 8, 8);
  EXPECT_EQ(sheet.ScanLine(0)[0], 0);
}

TEST_F(SystemGraphicTest, BackgroundClipsOnEverySideAndIgnoresEmptyAreas) {
  struct Sample {
    int x, y;
    uint8_t expected;
  };
  // Every frame piece pixel holds its piece's id; the top-left corner piece
  // (32,0) is id 5 throughout.
  const struct {
    int32_t left, top, width, height;
    int touched;  // pixels of the 16x16 sheet written
    std::vector<Sample> samples;
  } cases[] = {
      // Over the whole sheet from (-5,-5): the corner piece's pixel (5,5) at
      // (0,0), the stretched background (j*32/30, i*32/30) in the middle.
      {-5, -5, 30, 30, 256, {{0, 0, 5}, {8, 8, BackgroundId(13, 13)}, {15, 15, BackgroundId(21, 21)}}},
      // Off the bottom-right: only the top-left corner piece shows, at (10,10).
      {10, 10, 30, 30, 36, {{10, 10, 5}, {15, 15, 5}, {9, 9, kUntouched}, {15, 9, kUntouched}, {9, 15, kUntouched}}},
      // Two rows from x -100 (too low for a frame): columns 100 to 104 of the background.
      {-100, 3, 105, 2, 10,
       {{0, 3, BackgroundId(100 * 32 / 105, 0)}, {4, 4, BackgroundId(104 * 32 / 105, 16)}, {5, 3, kUntouched},
        {0, 2, kUntouched}, {0, 5, kUntouched}}},
      // Empty or wholly outside: nothing is written.
      {0, 0, 0, 10, 0, {}},
      {0, 0, -4, -4, 0, {}},
      {2000000000, 0, 2000000000, 8, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.left << "," << c.top);
    for (bool wholeWindow : {false, true}) {
      SCOPED_TRACE(wholeWindow ? "DrawWindow" : "DrawWindowBackground");
      TGlimmerSheet sheet;
      Prepare(sheet, 16, 16);
      if (wholeWindow) {
        graphic.DrawWindow(sheet, c.left, c.top, c.width, c.height);
      } else {
        graphic.DrawWindowBackground(sheet, c.left, c.top, c.width, c.height);
      }
      int touched = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) touched += sheet.ScanLine(y)[x] != kUntouched;
      EXPECT_EQ(touched, c.touched);
      if (!wholeWindow) continue;  // the samples include the frame
      for (const Sample& s : c.samples) EXPECT_EQ(sheet.ScanLine(s.y)[s.x], s.expected) << "at " << s.x << "," << s.y;
    }
  }
}

// The system-graphic piece a window-sheet pixel came from.
struct PieceAt {
  int x, y;        // in the window sheet
  int pieceX, pieceY;  // piece of the system graphic
};

TEST_F(SystemGraphicTest, WindowFramesAreLaidPieceByPiece) {
  const struct {
    int32_t size;
    std::vector<PieceAt> pieces;
  } cases[] = {
      // 8x8: the four corners at one place; the bottom-right one, drawn last, shows.
      {8, {{4, 4, 56, 24}, {11, 11, 56, 24}}},
      // 16x16: the four corners side by side, no edges.
      {16, {{4, 4, 32, 0}, {12, 4, 56, 0}, {4, 12, 32, 24}, {12, 12, 56, 24}}},
      // 20x20: one odd-numbered edge piece a side, partly under the corners.
      {20, {{12, 4, 48, 0}, {16, 4, 56, 0}, {12, 23, 48, 24}, {4, 12, 32, 16}, {23, 12, 56, 16}, {4, 16, 32, 24}}},
      // 32x32: edge pieces 1 (odd) and 2 (even).
      {32, {{12, 4, 48, 0}, {20, 4, 40, 0}, {4, 12, 32, 16}, {4, 20, 32, 8}, {35, 20, 56, 8}, {20, 35, 40, 24}}},
  };
  for (const auto& c : cases) {
    TGlimmerSheet sheet;
    Prepare(sheet, 48, 48);
    graphic.DrawWindowFrame(sheet, 4, 4, c.size, c.size);
    for (const PieceAt& p : c.pieces) {
      EXPECT_EQ(sheet.ScanLine(p.y)[p.x], SystemPieceId(p.pieceX, p.pieceY))
          << c.size << "x" << c.size << " at " << p.x << "," << p.y;
    }
    // Inside a frame of 20 and more, nothing is drawn.
    if (c.size >= 20) {
      EXPECT_EQ(sheet.ScanLine(4 + c.size / 2)[4 + c.size / 2], kUntouched) << c.size;
    }
    EXPECT_EQ(sheet.ScanLine(4 + c.size)[4 + c.size], kUntouched) << c.size;
  }
}

TEST_F(SystemGraphicTest, FrameSkipsIndexZeroAndSmallWindows) {
  // A hole in the bottom-right corner lets the bottom-left one show in an 8x8 frame.
  graphic.SystemSheet.ScanLine(24)[56] = 0;
  TGlimmerSheet sheet;
  Prepare(sheet, 16, 16);
  graphic.DrawWindowFrame(sheet, 0, 0, 8, 8);
  EXPECT_EQ(sheet.ScanLine(0)[0], SystemPieceId(32, 24));
  EXPECT_EQ(sheet.ScanLine(1)[1], SystemPieceId(56, 24));

  const struct {
    int32_t width, height;
  } tooSmall[] = {{7, 20}, {20, 7}, {0, 0}, {-8, 16}};
  for (const auto& c : tooSmall) {
    Prepare(sheet, 32, 32);
    graphic.DrawWindowFrame(sheet, 0, 0, c.width, c.height);
    EXPECT_EQ(sheet.ScanLine(0)[0], kUntouched);
  }
  // DrawWindow puts the background under the frame, and only the background below 8 pixels.
  Prepare(sheet, 32, 32);
  graphic.DrawWindow(sheet, 0, 0, 24, 6);
  EXPECT_EQ(sheet.ScanLine(0)[0], BackgroundId(0, 0));
  EXPECT_EQ(sheet.ScanLine(0)[23], BackgroundId(30, 0));
  Prepare(sheet, 32, 32);
  graphic.DrawWindow(sheet, 0, 0, 24, 24);
  EXPECT_EQ(sheet.ScanLine(0)[0], SystemPieceId(32, 0));
  EXPECT_EQ(sheet.ScanLine(12)[12], BackgroundId(16, 16));
}

TEST_F(SystemGraphicTest, CursorInteriorEdgesAndCorners) {
  const struct {
    int32_t frame;
    TRect rect;
    std::vector<PieceAt> pieces;  // pieceX relative to the cursor block
  } cases[] = {
      {0, Rect(2, 2, 34, 26),
       {{10, 10, 16, 16}, {18, 10, 8, 16}, {10, 2, 16, 0}, {18, 2, 8, 0}, {18, 18, 8, 24}, {2, 10, 0, 16},
        {26, 10, 24, 16}, {2, 2, 0, 0}, {26, 2, 24, 0}, {2, 18, 0, 24}, {26, 18, 24, 24}}},
      {1, Rect(0, 0, 16, 16), {{0, 0, 0, 0}, {8, 0, 24, 0}, {0, 8, 0, 24}, {8, 8, 24, 24}}},
      {1, Rect(0, 0, 8, 8), {{0, 0, 24, 24}}},
  };
  for (const auto& c : cases) {
    TGlimmerSheet sheet;
    Prepare(sheet, 40, 40);
    graphic.DrawCursor(sheet, c.rect, c.frame);
    for (const PieceAt& p : c.pieces) {
      EXPECT_EQ(sheet.ScanLine(p.y)[p.x], SystemPieceId(64 + 32 * c.frame + p.pieceX, p.pieceY))
          << "frame " << c.frame << " at " << p.x << "," << p.y;
    }
  }
  // Too small a rectangle, or a frame other than 0 and 1, draws nothing.
  for (const auto& [rect, frame] : std::vector<std::pair<TRect, int32_t>>{
           {Rect(0, 0, 7, 30), 0}, {Rect(0, 0, 30, 7), 0}, {Rect(0, 0, 30, 30), 2}, {Rect(0, 0, 30, 30), -1}}) {
    TGlimmerSheet sheet;
    Prepare(sheet, 40, 40);
    graphic.DrawCursor(sheet, rect, frame);
    EXPECT_EQ(sheet.ScanLine(0)[0], kUntouched);
  }
}

TEST_F(SystemGraphicTest, TimerDigitsAndBlinkingColon) {
  const struct {
    int32_t frames;
    const char* shown;  // the four digits
    bool colon;
  } cases[] = {
      {3599, "0059", true}, {3540, "0059", false}, {0, "0000", false},
      {30, "0000", true},   {215999, "5959", true}, {-60, "00-0", false},
  };
  for (const auto& c : cases) {
    draw.Board->Clear();
    graphic.DrawTimer(100, 50, c.frames);
    const int positions[4] = {0, 1, 3, 4};
    for (int k = 0; k < 4; ++k) {
      const int x = 100 + 8 * positions[k];
      const char digit = c.shown[k];
      if (digit >= '0' && digit <= '9') {
        EXPECT_EQ(BoardIndex(graphic.SystemSheet, x, 50), SystemPieceId(32 + 8 * (digit - '0'), 32))
            << c.frames << " position " << positions[k];
        EXPECT_EQ(BoardIndex(graphic.SystemSheet, x + 7, 65), SystemPieceId(32 + 8 * (digit - '0'), 40));
      } else {
        EXPECT_EQ(BoardIndex(graphic.SystemSheet, x, 50), -1) << c.frames;
      }
    }
    EXPECT_EQ(BoardIndex(graphic.SystemSheet, 116, 50), c.colon ? SystemPieceId(112, 32) : -1) << c.frames;
  }
}

TEST_F(SystemGraphicTest, NumberDigitsKeepTheMinusSignsPlace) {
  draw.Board->Clear();
  graphic.DrawNumber(10, 20, -12);
  EXPECT_EQ(BoardIndex(graphic.System2Sheet, 10, 20), -1);
  EXPECT_EQ(BoardIndex(graphic.System2Sheet, 18, 20), System2CellId(8, 80));
  EXPECT_EQ(BoardIndex(graphic.System2Sheet, 26, 35), System2CellId(16, 80));
  graphic.DrawNumber(10, 40, 907);
  EXPECT_EQ(BoardIndex(graphic.System2Sheet, 10, 40), System2CellId(72, 80));
  EXPECT_EQ(BoardIndex(graphic.System2Sheet, 18, 40), System2CellId(0, 80));
  EXPECT_EQ(BoardIndex(graphic.System2Sheet, 26, 40), System2CellId(56, 80));
}

TEST_F(SystemGraphicTest, GaugesCapsFrameAndFill) {
  struct Sample {
    int dx;
    int pieceX;  // -1: either half of the frame piece
  };
  const struct {
    int32_t fill, kind;
    std::vector<Sample> samples;
  } cases[] = {
      {0, 0, {{-16, 0}, {0, 16}, {25, 32}, {40, 40}}},
      {10, 1, {{-16, 0}, {0, 48}, {9, 56}, {12, -1}, {25, 32}}},
      {25, 2, {{-16, 0}, {0, 64}, {24, 72}, {25, 32}}},
  };
  for (const auto& c : cases) {
    draw.Board->Clear();
    graphic.DrawGauge(100, 60, c.fill, c.kind);
    const int row = (c.kind + 2) * 16;
    for (const Sample& s : c.samples) {
      const int got = BoardIndex(graphic.System2Sheet, 100 + s.dx, 60);
      if (s.pieceX < 0) {
        EXPECT_TRUE(got == System2CellId(16, row) || got == System2CellId(24, row)) << "fill " << c.fill;
      } else {
        EXPECT_EQ(got, System2CellId(s.pieceX, row)) << "fill " << c.fill << " at " << s.dx;
      }
    }
    EXPECT_EQ(BoardIndex(graphic.System2Sheet, 100 + 41, 60), -1);
  }
  // The strip gauge draws the same shape from the translucent strip, whatever the kind.
  draw.Board->Clear();
  graphic.DrawStripGauge(100, 60, 0, 1);
  EXPECT_NE(draw.Board->ScanLine(60)[100], 0);
  EXPECT_NE(draw.Board->ScanLine(60)[84], 0);
  EXPECT_EQ(draw.Board->ScanLine(60)[141], 0);
}

TEST_F(SystemGraphicTest, MarkersStepThroughTheirCells) {
  const struct {
    int32_t counter;
    int cell;
  } cases[] = {{0, 0}, {19, 0}, {20, 1}, {40, 2}, {60, 1}, {80, 0}, {-20, 1}, {-40, 2}};
  for (const auto& c : cases) {
    graphic.DrawTargetMarker(0, 0, c.counter);
    EXPECT_EQ(BoardIndex(graphic.System2Sheet, 0, 0), System2CellId(16 * c.cell, 0)) << c.counter;
    graphic.DrawActiveMemberMarker(20, 0, c.counter);
    EXPECT_EQ(BoardIndex(graphic.System2Sheet, 20, 0), System2CellId(16 * c.cell, 16)) << c.counter;
  }
}

TEST_F(SystemGraphicTest, ArrowsIconsShadowAndFrameOverlay) {
  graphic.SystemSheet.Transparent = false;
  graphic.DrawUpArrow(0, 0);
  EXPECT_TRUE(graphic.SystemSheet.Transparent);
  EXPECT_EQ(BoardIndex(graphic.SystemSheet, 0, 0), SystemPieceId(40, 8));
  EXPECT_EQ(BoardIndex(graphic.SystemSheet, 15, 7), SystemPieceId(48, 8));
  EXPECT_EQ(BoardIndex(graphic.SystemSheet, 0, 8), -1);
  graphic.DrawDownArrow(0, 20);
  EXPECT_EQ(BoardIndex(graphic.SystemSheet, 0, 20), SystemPieceId(40, 16));
  graphic.DrawSmallIcon(30, 0, 1, 2);
  EXPECT_EQ(BoardIndex(graphic.SystemSheet, 30, 0), SystemPieceId(144, 8));
  EXPECT_EQ(BoardIndex(graphic.SystemSheet, 38, 0), -1);

  graphic.DrawShadow(50, 0, 1020);  // opacity 255: the second cell covers the first
  EXPECT_EQ(BoardIndex(graphic.SystemSheet, 50, 0), SystemPieceId(144, 32));
  EXPECT_EQ(graphic.SystemSheet.Opacity, 255);
  graphic.DrawShadow(70, 0, 0);  // opacity 0: nothing shows
  EXPECT_EQ(draw.Board->ScanLine(0)[70], 0);
  EXPECT_EQ(graphic.SystemSheet.Opacity, 255);

  graphic.FrameSheet.ScanLine(239)[319] = 7;
  graphic.FrameSheet.SetPaletteEntry(7, 255, 255, 255);
  graphic.FrameSheet.UpdateColorTable();
  draw.Board->Clear();
  graphic.DrawFrameOverlay();
  EXPECT_EQ(draw.Board->ScanLine(239)[319], 0xFFFF);
  EXPECT_EQ(draw.Board->ScanLine(0)[0], 0) << "index 0 of the frame picture is transparent";
}

TEST_F(SystemGraphicTest, BoardDrawingWithoutADisplayDoesNothing) {
  MainDraw = nullptr;
  graphic.DrawTimer(0, 0, 100);
  graphic.DrawGauge(0, 0, 10, 0);
  graphic.DrawFrameOverlay();
  MainDraw = &draw;
  for (int y = 0; y < draw.Board->Height(); ++y)
    for (int x = 0; x < draw.Board->Width(); ++x) ASSERT_EQ(draw.Board->ScanLine(y)[x], 0) << x << "," << y;
}

// --- Loading ---------------------------------------------------------------

class SystemGraphicFiles : public ::testing::Test {
 protected:
  SystemGraphicFiles() : savedGameFolder_(GameFolder) { GameFolder = game_.Path(); }
  ~SystemGraphicFiles() override { GameFolder = savedGameFolder_; }

  // Writes an 8-bit PNG of width x height whose pixel (x, y) is (x + 3*y) mod 256.
  void WriteImage(const std::string& relative, int width, int height) {
    TBitmap bitmap;
    bitmap.SetSize(width, height, 8);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) bitmap.Row(y)[x] = static_cast<uint8_t>(x + 3 * y);
    }
    bitmap.Palette[5] = TRGB{1, 2, 3};
    TMemoryStream stream;
    SavePngToStream(bitmap, stream);
    game_.Write(relative, std::vector<unsigned char>(stream.Data().begin(), stream.Data().end()));
  }

  test::TempFolder game_;
  platform::FakeRasterizer rasterizer;
  TZetSystemGraphic graphic{&rasterizer};

 private:
  std::string savedGameFolder_;
};

TEST_F(SystemGraphicFiles, LoadsTheThreeGraphicsAndTheStripFromSystem2) {
  WriteImage("System/Blue.png", 160, 80);
  WriteImage("System2/Gauges.png", 80, 96);
  WriteImage("Frame/Border.png", 320, 240);
  graphic.LoadGraphics("Blue", "Gauges", "Border");
  EXPECT_EQ(graphic.SystemSheet.ScanLine(10)[20], 50);
  EXPECT_EQ(graphic.SystemSheet.Palette[5], (TPaletteEntry{1, 2, 3, 0}));
  EXPECT_EQ(graphic.System2Sheet.ScanLine(90)[70], static_cast<uint8_t>(70 + 270));
  EXPECT_EQ(graphic.StripSheet.ScanLine(0)[0], static_cast<uint8_t>(3 * 64));
  EXPECT_EQ(graphic.StripSheet.ScanLine(15)[79], static_cast<uint8_t>(79 + 3 * 79));
  EXPECT_EQ(graphic.FrameSheet.ScanLine(239)[319], static_cast<uint8_t>(319 + 3 * 239));

  // An empty frame name keeps the frame picture.
  graphic.LoadGraphics("Blue", "Gauges", "");
  EXPECT_EQ(graphic.FrameSheet.ScanLine(239)[319], static_cast<uint8_t>(319 + 3 * 239));
}

TEST_F(SystemGraphicFiles, MissingOrUnsafeNamesRaise) {
  WriteImage("System/Blue.png", 160, 80);
  WriteImage("System2/Gauges.png", 80, 96);
  game_.Write("Frame/Broken.png", std::string("\x89PNG\r\n\x1a\n", 8));
  const struct {
    const char* system;
    const char* system2;
    const char* frame;
  } cases[] = {
      {"Missing", "Gauges", ""}, {"Blue", "Missing", ""}, {"Blue", "Gauges", "Missing"},
      {"Blue", "Gauges", "Broken"}, {"", "Gauges", ""}, {"../System/Blue", "Gauges", ""},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(graphic.LoadGraphics(c.system, c.system2, c.frame), Exception)
        << c.system << " " << c.system2 << " " << c.frame;
  }
}

}  // namespace
}  // namespace kestrel
