// The composition board: the per-pixel rule (transparency, opacity blending,
// brightness), the stretched, zoomed, rotated and waved draws, fills, copies,
// and hostile geometry that must draw nothing outside the board.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "graphics/GlimmerSheet.h"

namespace kestrel {
namespace {

// Packs 5-6-5 fields into one word.
uint16_t Rgb565(int r5, int g6, int b5) { return static_cast<uint16_t>((r5 << 11) | (g6 << 5) | b5); }

// A width x height sheet whose pixel (x, y) holds index (1 + x + y*width) mod
// 256, drawn through a colour table that gives every index a distinct colour.
void MakePatternSheet(TGlimmerSheet& sheet, int width, int height) {
  sheet.SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) sheet.ScanLine(y)[x] = static_cast<uint8_t>(1 + x + y * width);
  }
  // The table is written directly instead of built by UpdateColorTable. Entries run from 0x0100 to
  // 0x03FD, each distinct and none 0, so a drawn pixel is never black.
  for (int i = 0; i < 256; ++i) sheet.ColorTable[i] = static_cast<uint16_t>(0x0100 + i * 3);
}

uint16_t SheetColour(const TGlimmerSheet& sheet, int x, int y) { return sheet.ColorTable[sheet.ScanLine(y)[x]]; }

std::vector<uint16_t> PixelsOf(const TGlimmerBoard& board) {
  std::vector<uint16_t> out;
  // Rows are read through ScanLine, so any padding beyond Width() is left out.
  for (int y = 0; y < board.Height(); ++y) out.insert(out.end(), board.ScanLine(y), board.ScanLine(y) + board.Width());
  return out;
}

// Board pixels are 16 bits, so the stride is width * 2 bytes, 640 for 320 columns. Unlike a sheet,
// a board set to its own size is cleared.
TEST(GlimmerBoard, SizeStrideAndClear) {
  TGlimmerBoard empty;
  EXPECT_EQ(empty.Width(), 0);
  EXPECT_EQ(empty.RowStride(), 0);
  EXPECT_EQ(empty.Brightness, 100);

  TGlimmerBoard board(kBoardWidth, kBoardHeight);
  EXPECT_EQ(board.Width(), 320);
  EXPECT_EQ(board.Height(), 240);
  EXPECT_EQ(board.RowStride(), 640);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(board.ScanLine(1)) - reinterpret_cast<uint8_t*>(board.Bits()), 640);
  board.FillRect(Rect(0, 0, 320, 240), RGBColor(255, 255, 255));
  board.SetSize(320, 240);  // same size: cleared
  EXPECT_EQ(PixelsOf(board), std::vector<uint16_t>(320 * 240, 0));

  TGlimmerBoard oneRow(5, 1);  // one row still has a stride that covers it
  EXPECT_EQ(oneRow.RowStride(), 10);
  oneRow.FillRect(Rect(0, 0, 5, 1), RGBColor(255, 255, 255));
  oneRow.Clear();
  EXPECT_EQ(PixelsOf(oneRow), std::vector<uint16_t>(5, 0));
}

// FillRect converts the 8-bit colour through the board's brightness before truncating to 5-6-5. At
// 50, (200, 100, 48) becomes (100, 50, 24). At 150, black goes halfway to white, 127, and at 200
// every colour is white. The rectangle clips to columns 0..1 and rows 2..3.
TEST(GlimmerBoard, FillRectAppliesBrightnessAndClips) {
  struct Case {
    int32_t brightness;
    uint32_t colour;
    uint16_t want;
  };
  const Case cases[] = {
      {100, RGBColor(255, 0, 0), 0xF800},
      {100, RGBColor(0, 255, 0), 0x07E0},
      {100, RGBColor(0, 0, 255), 0x001F},
      {0, RGBColor(255, 255, 255), 0},
      {200, RGBColor(0, 0, 0), 0xFFFF},
      {200, RGBColor(12, 200, 99), 0xFFFF},
      {50, RGBColor(200, 100, 48), Rgb565(100 >> 3, 50 >> 2, 24 >> 3)},
      {150, RGBColor(0, 0, 0), Rgb565(127 >> 3, 127 >> 2, 127 >> 3)},
  };
  for (const Case& c : cases) {
    TGlimmerBoard board(4, 4);
    board.Brightness = c.brightness;
    board.FillRect(Rect(-3, 2, 2, 100), c.colour);
    const auto pixels = PixelsOf(board);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(pixels[y * 4 + x], (x < 2 && y >= 2) ? c.want : 0) << c.brightness << " at " << x << "," << y;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The per-pixel rule

TEST(GlimmerBoardPixelRule, OpacityOfWhiteOverBlack) {
  // Below 255 the weight is a = opacity + 1 out of 256, over black giving field * a >> 8. At 254,
  // 31 * 255 >> 8 = 30 and 63 * 255 >> 8 = 62, while 0 gives nothing. Values of 255 and above draw
  // opaque, and negative values act as 0.
  struct Case {
    int32_t opacity;
    uint16_t want;
  };
  const Case cases[] = {
      {254, Rgb565(30, 62, 30)},
      {0, 0},
      {255, 0xFFFF},
      {300, 0xFFFF},
      {-40, 0},
      {128, Rgb565(31 * 129 >> 8, 63 * 129 >> 8, 31 * 129 >> 8)},
  };
  for (const Case& c : cases) {
    TGlimmerSheet sheet;
    sheet.SetSize(2, 1);
    sheet.ScanLine(0)[0] = 1;
    sheet.ScanLine(0)[1] = 1;
    sheet.ColorTable[1] = 0xFFFF;
    sheet.Opacity = c.opacity;
    TGlimmerBoard board(2, 1);
    board.Draw(0, 0, sheet, sheet.BoundsRect());
    EXPECT_EQ(board.ScanLine(0)[0], c.want) << c.opacity;
    EXPECT_EQ(board.ScanLine(0)[1], c.want) << c.opacity;
  }
}

TEST(GlimmerBoardPixelRule, BlendMatchesTheFieldFormulaEverywhere) {
  // Every opacity against a spread of source and destination colours: each
  // field must be (s*a + d*(257 - a)) shr 8 with a = opacity + 1.
  const uint16_t colours[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x1234, 0xABCD, 0x8410, 0x7BEF, 0x0821};
  TGlimmerSheet sheet;
  sheet.SetSize(10, 1);
  for (int i = 0; i < 10; ++i) {
    sheet.ScanLine(0)[i] = static_cast<uint8_t>(i + 1);
    sheet.ColorTable[i + 1] = colours[i];
  }
  // Opacity 255 is left out because it draws opaque. At 0 the weight 1 leaves every destination
  // field unchanged, since (s + d * 256) >> 8 = d for s < 256.
  for (int opacity = 0; opacity < 255; ++opacity) {
    sheet.Opacity = opacity;
    for (uint16_t d : colours) {
      TGlimmerBoard board(10, 1);
      // Fields shifted back up to 8 bits convert exactly back at brightness 100, which the ASSERT
      // confirms before the draw.
      board.FillRect(Rect(0, 0, 10, 1), RGBColor(((d >> 11) & 31) << 3, ((d >> 5) & 63) << 2, (d & 31) << 3));
      ASSERT_EQ(board.ScanLine(0)[0], d);
      board.Draw(0, 0, sheet, sheet.BoundsRect());
      for (int i = 0; i < 10; ++i) {
        const int a = opacity + 1, s = colours[i];
        const int r = (((s >> 11) & 31) * a + ((d >> 11) & 31) * (257 - a)) >> 8;
        const int g = (((s >> 5) & 63) * a + ((d >> 5) & 63) * (257 - a)) >> 8;
        const int b = ((s & 31) * a + (d & 31) * (257 - a)) >> 8;
        ASSERT_EQ(board.ScanLine(0)[i], Rgb565(r, g, b)) << "opacity " << opacity << " s " << s << " d " << d;
      }
    }
  }
}

// Index 0 is skipped only when Transparent is set, whatever ColorTable[0] holds. At 128 the weight
// is 129, and white over black gives (31 * 129 >> 8, 63 * 129 >> 8, 31 * 129 >> 8) = (15, 31, 15).
TEST(GlimmerBoardPixelRule, TransparencyOfIndexZero) {
  for (int32_t opacity : {255, 128}) {
    for (bool transparent : {false, true}) {
      TGlimmerSheet sheet;
      sheet.SetSize(2, 1);
      sheet.ScanLine(0)[0] = 0;
      sheet.ScanLine(0)[1] = 1;
      sheet.ColorTable[0] = 0xFFFF;  // whatever entry 0 holds
      sheet.ColorTable[1] = 0xFFFF;
      sheet.Transparent = transparent;
      sheet.Opacity = opacity;
      TGlimmerBoard board(2, 1);
      board.Draw(0, 0, sheet, sheet.BoundsRect());
      const uint16_t drawn = opacity == 255 ? 0xFFFF : Rgb565(15, 31, 15);
      EXPECT_EQ(board.ScanLine(0)[0], transparent ? 0 : drawn) << opacity << " " << transparent;
      EXPECT_EQ(board.ScanLine(0)[1], drawn) << opacity << " " << transparent;
    }
  }
}

// Drawing sets the sheet's Brightness to the board's and rebuilds its table when they differ. A
// sheet shared by two boards is left with the last board's brightness. Grey 200 gives (25, 50,
// 25), that is 200 >> 3 and 200 >> 2.
TEST(GlimmerBoardPixelRule, SheetTakesTheBrightnessOfEachBoard) {
  TGlimmerSheet sheet;
  sheet.SetSize(1, 1);
  sheet.ScanLine(0)[0] = 1;
  sheet.SetPaletteEntry(1, 200, 200, 200);
  sheet.UpdateColorTable();
  TGlimmerBoard bright(1, 1), dark(1, 1);
  dark.Brightness = 0;
  const uint16_t normal = Rgb565(25, 50, 25);

  bright.Draw(0, 0, sheet, sheet.BoundsRect());
  EXPECT_EQ(bright.ScanLine(0)[0], normal);
  dark.Draw(0, 0, sheet, sheet.BoundsRect());
  EXPECT_EQ(sheet.Brightness, 0);
  EXPECT_EQ(sheet.ColorTable[1], 0);
  EXPECT_EQ(dark.ScanLine(0)[0], 0);
  bright.Draw(0, 0, sheet, sheet.BoundsRect());
  EXPECT_EQ(sheet.Brightness, 100);
  EXPECT_EQ(sheet.ColorTable[1], normal);

  // Same brightness: the table is not rebuilt (a stale entry survives).
  sheet.ColorTable[1] = 0x1234;
  // When the brightness already matches, nothing is rebuilt and the hand-written 0x1234 is drawn
  // as it stands.
  bright.Draw(0, 0, sheet, sheet.BoundsRect());
  EXPECT_EQ(bright.ScanLine(0)[0], 0x1234);
}

TEST(GlimmerBoardPixelRule, EveryDrawBlendsAndSkipsLikeThePlainDraw) {
  // Each draw made opaque and then blended over the same background: every
  // pixel the opaque draw wrote must be the blend of that colour over the
  // background, every other pixel untouched.
  using Call = std::function<void(TGlimmerBoard&, TGlimmerSheet&)>;
  // The plain, stretched, rotated and waved draws each place the 16x12 sheet partly off the 32x24
  // board.
  const Call draws[] = {
      [](auto& b, auto& s) { b.Draw(3, -2, s, Rect(1, 0, 15, 12)); },
      [](auto& b, auto& s) { b.StretchDraw(Rect(-5, 2, 37, 23), s, Rect(0, 0, 16, 12)); },
      [](auto& b, auto& s) { b.DrawRotated(16, 12, s, Rect(0, 0, 16, 12), 8, 6, 37, 1.3); },
      [](auto& b, auto& s) { b.DrawWaved(16, 12, s, Rect(0, 0, 16, 12), 8, 6, 3, 4, 9, 1.5); },
  };
  // Pattern colours lie in 0x0100..0x03FD and the background is 0x1F91, so any pixel that differs
  // from it was written by the opaque draw.
  const uint16_t background = Rgb565(3, 60, 17);  // a colour the sheet's table never gives
  int index = 0;
  for (const Call& draw : draws) {
    for (bool transparent : {false, true}) {
      TGlimmerSheet sheet;
      MakePatternSheet(sheet, 16, 12);
      // Two index-0 pixels inside the sheet are skipped in the transparent runs.
      sheet.ScanLine(5)[5] = 0;
      sheet.ScanLine(6)[9] = 0;
      sheet.Transparent = transparent;
      TGlimmerBoard opaque(32, 24), blended(32, 24);
      for (TGlimmerBoard* board : {&opaque, &blended}) {
        for (int y = 0; y < 24; ++y) std::fill_n(board->ScanLine(y), 32, background);
      }
      draw(opaque, sheet);
      // Opacity 100 gives the weight 101 used for want below.
      sheet.Opacity = 100;
      draw(blended, sheet);
      const auto a = PixelsOf(opaque), b = PixelsOf(blended);
      for (size_t i = 0; i < a.size(); ++i) {
        uint16_t want = background;
        if (a[i] != background) {
          const int s = a[i], d = background, w = 101;
          want = Rgb565((((s >> 11) & 31) * w + ((d >> 11) & 31) * (257 - w)) >> 8,
                        (((s >> 5) & 63) * w + ((d >> 5) & 63) * (257 - w)) >> 8,
                        ((s & 31) * w + (d & 31) * (257 - w)) >> 8);
        }
        ASSERT_EQ(b[i], want) << "draw " << index << (transparent ? " transparent" : "") << " pixel " << i;
      }
    }
    ++index;
  }
}

// ---------------------------------------------------------------------------
// Geometry of the draws

TEST(GlimmerBoardDraw, ClippedRectangleLandsAtItsPlace) {
  // The source (1, 1) lands at board (-2, 7), so board (x, y) shows sheet (x + 3, y - 6). Only
  // columns 0..2 and rows 7..9 fall on the board.
  TGlimmerSheet sheet;
  MakePatternSheet(sheet, 8, 8);
  TGlimmerBoard board(10, 10);
  board.Draw(-2, 7, sheet, Rect(1, 1, 6, 6));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inside = x < 3 && y >= 7;
      ASSERT_EQ(board.ScanLine(y)[x], inside ? SheetColour(sheet, x + 3, y - 6) : 0) << x << "," << y;
    }
  }
}

// Board pixel (x, y) must show sheet ((x - left) / 2, (y - top) / 2). At -8 the clip keeps the
// doubling in step, and at (300, 220) the copy is cut at the right and bottom.
TEST(GlimmerBoardStretchDraw, DoublesAndClipsAtNegativeStart) {
  TGlimmerSheet sheet;
  MakePatternSheet(sheet, 16, 16);
  struct Case {
    int32_t left, top;
  };
  for (const Case c : {Case{0, 0}, Case{-8, -8}, Case{300, 220}}) {
    TGlimmerBoard board(320, 240);
    board.StretchDraw(Rect(c.left, c.top, c.left + 32, c.top + 32), sheet, Rect(0, 0, 16, 16));
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        const int u = x - c.left, v = y - c.top;
        const bool inside = u >= 0 && u < 32 && v >= 0 && v < 32;
        ASSERT_EQ(board.ScanLine(y)[x], inside ? SheetColour(sheet, u / 2, v / 2) : 0)
            << c.left << "," << c.top << " at " << x << "," << y;
      }
    }
  }
}

TEST(GlimmerBoardStretchDraw, ShrinksAndSameSizeIsAPlainDraw) {
  TGlimmerSheet sheet;
  MakePatternSheet(sheet, 16, 16);
  TGlimmerBoard a(20, 20), b(20, 20);
  // Halving samples every second source pixel, starting at 0.
  a.StretchDraw(Rect(3, 4, 11, 8), sheet, Rect(0, 0, 16, 8));  // halved
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) ASSERT_EQ(a.ScanLine(4 + y)[3 + x], SheetColour(sheet, x * 2, y * 2));
  }
  a.Clear();
  // A stretch to the same size must equal a plain Draw, including the source rectangle that starts
  // before the sheet.
  a.StretchDraw(Rect(-2, 3, 14, 19), sheet, Rect(-4, 0, 12, 16));
  b.Draw(-2, 3, sheet, Rect(-4, 0, 12, 16));
  EXPECT_EQ(PixelsOf(a), PixelsOf(b));
}

// Two layers drawn at once give exactly what the two draws give, whatever the
// transparency, blending, scale and clipping.
TEST(GlimmerBoardStretchDraw, LayersAreTheTwoDrawsInOne) {
  struct Case {
    const char* what;
    bool overTransparent;
    int overOpacity, underOpacity;
    TRect dest;
  };
  const Case cases[] = {
      {"transparent over opaque", true, 255, 255, Rect(2, 3, 42, 28)},
      {"opaque over opaque", false, 255, 255, Rect(2, 3, 42, 28)},
      {"clipped at every edge", true, 255, 255, Rect(-7, -5, 33, 20)},
      {"clipped right and bottom", true, 255, 255, Rect(20, 10, 60, 35)},
      {"squeezed", true, 255, 255, Rect(2, 10, 42, 20)},
      {"translucent under", true, 255, 160, Rect(2, 3, 42, 28)},
      {"translucent over", true, 100, 255, Rect(2, 3, 42, 28)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGlimmerSheet under, over;
    MakePatternSheet(under, 40, 25);
    MakePatternSheet(over, 40, 25);
    // The top layer gets its own colour table, so each board pixel shows which layer it came from.
    for (int i = 0; i < 256; ++i) over.ColorTable[i] = static_cast<uint16_t>(0x8000 + i * 5);
    // Runs of transparent pixels of every length and phase, as text leaves them.
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 40; ++x)
        if ((x * 7 + y * 3) % 23 < 9 + y % 11) over.ScanLine(y)[x] = 0;
    // The lower layer is not transparent, so this index 0 must still be drawn.
    under.ScanLine(4)[5] = 0;  // an opaque layer draws its index 0 too
    over.Transparent = c.overTransparent;
    under.Transparent = false;
    over.Opacity = c.overOpacity;
    under.Opacity = c.underOpacity;
    TGlimmerBoard once(48, 32), twice(48, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 48; ++x) once.ScanLine(y)[x] = twice.ScanLine(y)[x] = static_cast<uint16_t>(x * 131 + y * 7);
    // The lower layer is always drawn whole, which is why the two StretchDraws use
    // under.BoundsRect().
    once.StretchDrawLayers(c.dest, under, over, over.BoundsRect());
    twice.StretchDraw(c.dest, under, under.BoundsRect());
    twice.StretchDraw(c.dest, over, over.BoundsRect());
    EXPECT_EQ(PixelsOf(once), PixelsOf(twice));
  }
}

TEST(GlimmerBoardDrawZoomed, UnscaledAndScaled) {
  TGlimmerSheet sheet;
  MakePatternSheet(sheet, 16, 16);
  TGlimmerBoard zoomed(64, 64), plain(64, 64);
  // At zoom 1 the anchor (8, 8) at (20, 30) is a plain Draw at (12, 22).
  zoomed.DrawZoomed(20, 30, sheet, Rect(0, 0, 16, 16), 8, 8, 1.0);
  plain.Draw(12, 22, sheet, Rect(0, 0, 16, 16));
  EXPECT_EQ(PixelsOf(zoomed), PixelsOf(plain));

  zoomed.Clear();
  plain.Clear();
  // At zoom 1.5 the 16x16 source becomes 24x24, with the anchor 12 pixels in, so the box is (8,
  // 18) to (32, 42).
  zoomed.DrawZoomed(20, 30, sheet, Rect(0, 0, 16, 16), 8, 8, 1.5);
  plain.StretchDraw(Rect(8, 18, 32, 42), sheet, Rect(0, 0, 16, 16));
  EXPECT_EQ(PixelsOf(zoomed), PixelsOf(plain));
}

TEST(GlimmerBoardDrawRotated, QuarterTurnsAndZoom) {
  TGlimmerSheet sheet;
  MakePatternSheet(sheet, 6, 4);
  {
    // Angle 0, zoom 1: the anchor pixel lands on (x, y), unturned.
    TGlimmerBoard board(20, 20), plain(20, 20);
    // At angle 0 and zoom 1, anchor (2, 1) at (10, 10) is a plain Draw at (8, 9).
    board.DrawRotated(10, 10, sheet, Rect(0, 0, 6, 4), 2, 1, 0, 1.0);
    plain.Draw(8, 9, sheet, Rect(0, 0, 6, 4));
    EXPECT_EQ(PixelsOf(board), PixelsOf(plain));
    EXPECT_EQ(board.ScanLine(10)[10], SheetColour(sheet, 2, 1));
  }
  {
    // Angle 64 turns a quarter clockwise: the source's top row runs down the
    // right-hand side. Board pixels sample at their top-left corner, so
    // column x' shows source row x - x' (row 0 falls on the box's edge).
    TGlimmerBoard board(20, 20);
    board.DrawRotated(10, 5, sheet, Rect(0, 0, 6, 4), 0, 0, 64, 1.0);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        const int su = y - 5, sv = 10 - x;
        const bool inside = su >= 0 && su < 6 && sv >= 1 && sv < 4 && x >= 6;
        ASSERT_EQ(board.ScanLine(y)[x], inside ? SheetColour(sheet, su, sv) : 0) << x << "," << y;
      }
    }
  }
  {
    // Angle 0, zoom 2: each source pixel becomes 2x2.
    TGlimmerBoard board(20, 20);
    board.DrawRotated(4, 4, sheet, Rect(0, 0, 6, 4), 0, 0, 0, 2.0);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        const int u = x - 4, v = y - 4;
        const bool inside = u >= 0 && u < 12 && v >= 0 && v < 8;
        ASSERT_EQ(board.ScanLine(y)[x], inside ? SheetColour(sheet, u / 2, v / 2) : 0) << x << "," << y;
      }
    }
  }
  // Zero, negative and NaN zoom must each leave the board untouched.
  for (double zoom : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    TGlimmerBoard board(20, 20);
    board.DrawRotated(10, 10, sheet, Rect(0, 0, 6, 4), 0, 0, 17, zoom);
    EXPECT_EQ(PixelsOf(board), std::vector<uint16_t>(400, 0)) << zoom;
  }
}

TEST(GlimmerBoardDrawWaved, FlatWaveIsAZoomedDraw) {
  TGlimmerSheet sheet;
  MakePatternSheet(sheet, 16, 8);
  for (double zoom : {1.0, 2.0}) {
    for (int x : {40, 3, 60}) {
      TGlimmerBoard waved(64, 48), zoomed(64, 48);
      // With amplitude 0 the wave shifts no row, and the two values after the source rectangle act
      // as DrawZoomed's anchor.
      waved.DrawWaved(x, 20, sheet, Rect(0, 0, 16, 8), 8, 4, 0, 3, 77, zoom);
      zoomed.DrawZoomed(x, 20, sheet, Rect(0, 0, 16, 8), 8, 4, zoom);
      EXPECT_EQ(PixelsOf(waved), PixelsOf(zoomed)) << zoom << " at " << x;
    }
  }
}

TEST(GlimmerBoardDrawWaved, ShiftedRowsAreCutAtTheEdges) {
  TGlimmerSheet sheet;
  MakePatternSheet(sheet, 8, 4);
  // A period longer than 256 rows keeps the index at the phase for every row:
  // phase 64 shifts every row right by the amplitude, 192 left.
  struct Case {
    int32_t x, phase, amplitude;
  };
  for (const Case c : {Case{14, 64, 5}, Case{4, 192, 5}, Case{4, 192, 1000}, Case{10, 64, INT_MAX}}) {
    TGlimmerBoard board(20, 10);
    board.DrawWaved(c.x, 5, sheet, Rect(0, 0, 8, 4), 4, 2, c.amplitude, 100000, c.phase, 1.0);
    // Expected shifts are computed in int64, so INT_MAX does not overflow here.
    const int64_t shift = c.phase == 64 ? c.amplitude : -static_cast<int64_t>(c.amplitude);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 20; ++x) {
        // The anchor (4, 2) at (c.x, 5) puts the sheet's left edge at c.x - 4 and its top at row
        // 3, before the shift. With amplitude 1000 left, or INT_MAX right, no row lands on the
        // board, so it stays black.
        const int64_t u = x - (c.x - 4) - shift, v = y - 3;
        const bool inside = u >= 0 && u < 8 && v >= 0 && v < 4;
        ASSERT_EQ(board.ScanLine(y)[x], inside ? SheetColour(sheet, static_cast<int>(u), static_cast<int>(v)) : 0)
            << c.x << "/" << c.phase << "/" << c.amplitude << " at " << x << "," << y;
      }
    }
  }
}

TEST(GlimmerBoardDrawWaved, NothingForZeroOrNegativePeriod) {
  TGlimmerSheet sheet;
  MakePatternSheet(sheet, 8, 4);
  // A period of zero or below draws nothing.
  for (int32_t period : {0, -3}) {
    TGlimmerBoard board(20, 10);
    board.DrawWaved(10, 5, sheet, Rect(0, 0, 8, 4), 4, 2, 3, period, 0, 1.0);
    EXPECT_EQ(PixelsOf(board), std::vector<uint16_t>(200, 0)) << period;
  }
}

TEST(GlimmerBoardCopyFrom, CopiesUnchangedAndClipped) {
  TGlimmerSheet sheet;
  MakePatternSheet(sheet, 8, 8);
  TGlimmerBoard source(8, 8), dest(6, 6);
  source.Draw(0, 0, sheet, sheet.BoundsRect());
  // CopyFrom moves raw 16-bit pixels, so brightness 0 does not darken them.
  dest.Brightness = 0;  // brightness plays no part in a copy
  // Source (2, 2) lands at (-1, 3), so dest (x, y) shows board (x + 3, y + 1), which is sheet (x +
  // 3, y - 1).
  dest.CopyFrom(-1, 3, source, Rect(2, 2, 6, 6));
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      const bool inside = x < 3 && y >= 3;
      ASSERT_EQ(dest.ScanLine(y)[x], inside ? SheetColour(sheet, x + 3, y - 1) : 0) << x << "," << y;
    }
  }
  // Within one board, overlapping downward and upward.
  for (int dy : {2, -2}) {
    TGlimmerBoard board(4, 8);
    board.Draw(0, 0, sheet, Rect(0, 0, 4, 8));
    const auto before = PixelsOf(board);
    // A copy within one board must read the rows as they were before it, whether it moves down or
    // up.
    board.CopyFrom(0, 2 + dy, board, Rect(0, 2, 4, 6));
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) ASSERT_EQ(board.ScanLine(2 + dy + y)[x], before[(2 + y) * 4 + x]) << dy;
    }
  }
}

// ---------------------------------------------------------------------------
// Hostile geometry: nothing is drawn, and nothing outside the board is touched
// (the sanitizer build checks the latter for every case).

TEST(GlimmerBoardHostile, DrawsNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  using Call = std::function<void(TGlimmerBoard&, TGlimmerSheet&)>;
  struct Case {
    const char* what;
    Call call;
  };
  const TRect all = Rect(0, 0, 16, 16);
  // Every draw gets empty, inverted, off-board or 32-bit-extreme geometry, and zoom or period that
  // is zero, negative, NaN, infinite or tiny.
  const Case cases[] = {
      {"draw far right", [&](auto& b, auto& s) { b.Draw(100000, 0, s, all); }},
      {"draw far left", [&](auto& b, auto& s) { b.Draw(-100000, 0, s, all); }},
      {"draw at the 32-bit ends", [&](auto& b, auto& s) { b.Draw(INT_MAX, INT_MIN, s, all); }},
      {"draw zero size", [&](auto& b, auto& s) { b.Draw(1, 1, s, Rect(3, 3, 3, 9)); }},
      {"draw inverted", [&](auto& b, auto& s) { b.Draw(1, 1, s, Rect(9, 9, 3, 3)); }},
      {"draw source beyond the sheet", [&](auto& b, auto& s) { b.Draw(0, 0, s, Rect(16, 0, 40, 16)); }},
      {"draw huge source far away",
       [&](auto& b, auto& s) { b.Draw(0, 0, s, Rect(INT_MAX - 5, INT_MAX - 5, INT_MAX, INT_MAX)); }},
      {"stretch into zero size", [&](auto& b, auto& s) { b.StretchDraw(Rect(5, 5, 5, 20), s, all); }},
      {"stretch into negative size", [&](auto& b, auto& s) { b.StretchDraw(Rect(5, 5, -20, -20), s, all); }},
      {"stretch from zero size", [&](auto& b, auto& s) { b.StretchDraw(Rect(0, 0, 20, 20), s, Rect(4, 4, 4, 4)); }},
      {"stretch far off the board", [&](auto& b, auto& s) { b.StretchDraw(Rect(5000, 0, 5032, 32), s, all); }},
      {"stretch left of the board", [&](auto& b, auto& s) { b.StretchDraw(Rect(-64, 0, -32, 32), s, all); }},
      {"stretch at the 32-bit ends",
       [&](auto& b, auto& s) { b.StretchDraw(Rect(INT_MIN, INT_MIN, INT_MIN + 3, INT_MIN + 3), s, all); }},
      {"zoom 0", [&](auto& b, auto& s) { b.DrawZoomed(10, 10, s, all, 8, 8, 0.0); }},
      {"zoom negative", [&](auto& b, auto& s) { b.DrawZoomed(10, 10, s, all, 8, 8, -2.0); }},
      {"zoom NaN", [&](auto& b, auto& s) { b.DrawZoomed(10, 10, s, all, 8, 8, nan); }},
      {"zoom infinite", [&](auto& b, auto& s) { b.DrawZoomed(10, 10, s, all, 8, 8, inf); }},
      {"rotate zoom 0", [&](auto& b, auto& s) { b.DrawRotated(10, 10, s, all, 8, 8, 30, 0.0); }},
      {"rotate zoom infinite", [&](auto& b, auto& s) { b.DrawRotated(10, 10, s, all, 8, 8, 30, inf); }},
      {"rotate far away", [&](auto& b, auto& s) { b.DrawRotated(INT_MAX, INT_MIN, s, all, 8, 8, 30, 3.0); }},
      {"rotate zero size", [&](auto& b, auto& s) { b.DrawRotated(10, 10, s, Rect(4, 4, 4, 4), 0, 0, 30, 1.0); }},
      {"rotate source beyond the sheet",
       [&](auto& b, auto& s) { b.DrawRotated(10, 10, s, Rect(20, 20, 40, 40), 0, 0, 30, 1.0); }},
      {"rotate tiny zoom", [&](auto& b, auto& s) { b.DrawRotated(10, 10, s, all, 8, 8, 30, 1e-300); }},
      {"wave period 0", [&](auto& b, auto& s) { b.DrawWaved(10, 10, s, all, 8, 8, 4, 0, 0, 1.0); }},
      {"wave zero height", [&](auto& b, auto& s) { b.DrawWaved(10, 10, s, Rect(0, 4, 16, 4), 8, 0, 4, 8, 0, 1.0); }},
      {"wave zero half width", [&](auto& b, auto& s) { b.DrawWaved(10, 10, s, all, 0, 8, 4, 8, 0, 1.0); }},
      {"wave far below", [&](auto& b, auto& s) { b.DrawWaved(10, 100000, s, all, 8, 8, 4, 8, 0, 1.0); }},
      {"wave NaN zoom", [&](auto& b, auto& s) { b.DrawWaved(10, 10, s, all, 8, 8, 4, 8, 0, nan); }},
      {"wave source beyond the sheet",
       [&](auto& b, auto& s) { b.DrawWaved(10, 10, s, Rect(16, 0, 32, 16), 8, 8, 4, 8, 0, 1.0); }},
      {"wave shifted wholly off", [&](auto& b, auto& s) { b.DrawWaved(10, 10, s, all, 8, 8, 1000, 100000, 64, 1.0); }},
      {"fill far away", [&](auto& b, auto&) { b.FillRect(Rect(INT_MAX - 1, 0, INT_MAX, 10), RGBColor(1, 2, 3)); }},
      {"copy from far away",
       [&](auto& b, auto&) {
         TGlimmerBoard other(8, 8);
         b.CopyFrom(0, 0, other, Rect(INT_MIN, INT_MIN, INT_MIN + 8, INT_MIN + 8));
       }},
  };
  for (const Case& c : cases) {
    TGlimmerSheet sheet;
    MakePatternSheet(sheet, 16, 16);
    TGlimmerBoard board(24, 20);
    // The board is filled with a non-black colour, so any write, even of black, shows up.
    board.FillRect(Rect(0, 0, 24, 20), RGBColor(8, 16, 24));
    const auto before = PixelsOf(board);
    c.call(board, sheet);
    EXPECT_EQ(PixelsOf(board), before) << c.what;
  }
}

TEST(GlimmerBoardHostile, HugeGeometryStaysOnTheBoard) {
  using Call = std::function<void(TGlimmerBoard&, TGlimmerSheet&)>;
  const TRect all = Rect(0, 0, 16, 16);
  const TRect huge = Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  // These calls may draw, through huge source or destination rectangles, anchors, zooms,
  // amplitudes and phases.
  const Call calls[] = {
      [&](auto& b, auto& s) { b.Draw(-5, -5, s, Rect(-100, -100, 100, 100)); },
      [&](auto& b, auto& s) { b.StretchDraw(huge, s, all); },
      [&](auto& b, auto& s) { b.StretchDraw(Rect(-1000000, -1000000, 1000000, 1000000), s, all); },
      [&](auto& b, auto& s) { b.StretchDraw(Rect(-3, -3, 30, 30), s, Rect(-8, -8, 24, 24)); },
      [&](auto& b, auto& s) { b.StretchDraw(Rect(0, 0, 24, 20), s, huge); },
      [&](auto& b, auto& s) { b.StretchDraw(Rect(2, 2, 3, 3), s, Rect(0, 0, INT_MAX, INT_MAX)); },
      [&](auto& b, auto& s) { b.DrawZoomed(12, 10, s, all, 8, 8, 1e9); },
      [&](auto& b, auto& s) { b.DrawZoomed(12, 10, s, huge, INT_MAX, INT_MAX, 0.5); },
      [&](auto& b, auto& s) { b.DrawRotated(12, 10, s, all, 8, 8, 37, 1e6); },
      [&](auto& b, auto& s) { b.DrawRotated(12, 10, s, huge, INT_MIN, INT_MAX, 200, 1.0); },
      [&](auto& b, auto& s) { b.DrawRotated(12, 10, s, Rect(-8, -8, 24, 24), 16, 16, 90, 1.7); },
      [&](auto& b, auto& s) { b.DrawWaved(12, 10, s, all, 8, 8, INT_MAX, 1, INT_MIN, 1e9); },
      [&](auto& b, auto& s) { b.DrawWaved(12, 10, s, huge, INT_MAX, INT_MAX, 7, 3, 5, 1.0); },
      [&](auto& b, auto& s) { b.DrawWaved(12, 10, s, Rect(-8, -8, 24, 24), 12, 12, 3, 2, 9, 1.3); },
      [&](auto& b, auto& s) { b.DrawWaved(12, 10, s, all, 8, 8, 6, 5, 0, 1e-9); },
      [&](auto& b, auto&) { b.FillRect(huge, RGBColor(1, 2, 3)); },
      [&](auto& b, auto&) { b.CopyFrom(-3, -3, b, huge); },
  };
  int index = 0;
  for (const Call& call : calls) {
    for (int32_t opacity : {255, 100}) {
      for (bool transparent : {false, true}) {
        TGlimmerSheet sheet;
        MakePatternSheet(sheet, 16, 16);
        sheet.Opacity = opacity;
        sheet.Transparent = transparent;
        TGlimmerBoard board(24, 20);
        call(board, sheet);  // must not crash or write outside the board (the sanitizer build checks)
        // Every pixel is still black or shows a sheet colour, drawn at the
        // sheet's opacity over black: a draw whose geometry overflowed would
        // leave others.
        std::set<uint16_t> drawable{0};
        // The board starts black, so a blended pixel is each field * a >> 8. colour >> 11 needs no
        // mask because red is the top field.
        for (uint16_t colour : sheet.ColorTable) {
          const int a = opacity + 1;
          drawable.insert(opacity >= 255 ? colour
                                         : Rgb565(((colour >> 11) * a) >> 8, (((colour >> 5) & 63) * a) >> 8,
                                                  ((colour & 31) * a) >> 8));
        }
        for (int y = 0; y < 20; ++y)
          for (int x = 0; x < 24; ++x)
            ASSERT_EQ(drawable.count(board.ScanLine(y)[x]), 1u)
                << "call " << index << ", opacity " << opacity << ": board (" << x << "," << y << ") is 0x" << std::hex
                << board.ScanLine(y)[x];
      }
    }
    ++index;
  }
}

TEST(GlimmerBoardHostile, SourceLargerThanTheSheetDrawsOnlyItsPixels) {
  TGlimmerSheet sheet;
  MakePatternSheet(sheet, 4, 4);
  // The rectangle reaches 4 pixels beyond each side of the 4x4 sheet, so only its middle has
  // pixels.
  const TRect wide = Rect(-4, -4, 8, 8);
  // Each draw maps source (i, j) of the wide rectangle to board (i + 4, j + 4).
  const std::function<void(TGlimmerBoard&)> draws[] = {
      [&](TGlimmerBoard& b) { b.Draw(4, 4, sheet, wide); },
      [&](TGlimmerBoard& b) { b.DrawRotated(4, 4, sheet, wide, 0, 0, 0, 1.0); },
      [&](TGlimmerBoard& b) { b.DrawWaved(10, 10, sheet, wide, 6, 6, 0, 8, 0, 1.0); },
  };
  for (const auto& draw : draws) {
    TGlimmerBoard board(20, 20);
    draw(board);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        // Sheet (0, 0) is source (4, 4) of the wide rectangle, so it lands on board (8, 8).
        const bool onSheet = x >= 8 && x < 12 && y >= 8 && y < 12;
        ASSERT_EQ(board.ScanLine(y)[x], onSheet ? SheetColour(sheet, x - 8, y - 8) : 0) << x << "," << y;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Composed scenes: tone, flash, blending, stretching, rotation and waves
// together, checked by probes whose values follow from the drawing rules.
//
// Every scene starts from an 80x60 board at brightness 90 filled with
// (30, 60, 90): dimmed to (27, 54, 81), that is RGB565 (3, 13, 10) = 0x19AA.
// The 32x24 sheet holds index (7x + 13y) mod 64 at (x, y), palette entry i
// being (4i, 255 - 3i, 9i) in bytes. Drawn at brightness 90 without tone,
// entry 0 = (0, 255, 0) becomes (0, 63*90/100, 0) = 0x0700.

constexpr uint16_t kGround = 0x19AA;

TEST(GlimmerBoardComposed, ProbesFollowTheDrawingRules) {
  // Palette bytes wrap, though only indices 0..63 appear in the pixels.
  auto makeSheet = [](TGlimmerSheet& sheet) {
    sheet.SetSize(32, 24);
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 32; ++x) sheet.ScanLine(y)[x] = static_cast<uint8_t>((x * 7 + y * 13) % 64);
    }
    for (int i = 0; i < 256; ++i) {
      sheet.SetPaletteEntry(i, static_cast<uint8_t>(i * 4), static_cast<uint8_t>(255 - i * 3),
                            static_cast<uint8_t>(i * 9));
    }
    sheet.UpdateColorTable();
  };
  struct Probe {
    int x, y;
    uint16_t want;
    const char* what;
  };
  struct Case {
    const char* what;
    std::function<void(TGlimmerBoard&, TGlimmerSheet&)> draw;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      // Index 35 = (140, 150, 59) = (17, 37, 7); saturation 60 around grey 16
      // gives (16, 35, 10); tone 130/80/100 (20, 28, 10); flash 12/32 of
      // (31, 0, 10) (24, 17, 10); brightness 90 (21, 15, 9) = 0xA9E9. Blended
      // at 161/256 over the ground (3, 13, 10): (14, 14, 9) = 0x71C9.
      {"toned, flashed, blended",
       [](auto& b, auto& s) {
         // The tone is stored without a rebuild, and the flash then rebuilds once with both. The
         // first Draw also rebuilds at the board's brightness 90.
         s.OwnColor.SetTone(130, 80, 100, 60, false);
         s.ScreenColor.SetFlash(31, 0, 10, 12, true);
         // Opacity 160 gives the 161/256 weight used in the probes.
         s.Opacity = 160;
         s.Transparent = true;
         b.Draw(-5, 3, s, s.BoundsRect());
         // The second copy overlaps the first, so a blended pixel there lies over an earlier
         // blend.
         b.Draw(20, 10, s, Rect(4, 4, 28, 20));
       },
       {{0, 0, kGround, "above the sheet"},
        {0, 3, 0x71C9, "sheet (5,0), index 35, blended once"},
        {26, 6, kGround, "sheet (31,3) holds index 0 and is transparent"},
        {27, 10, 0x6268, "sheet (11,4), index 1, of the second copy only: the first ends at column 26"},
        {20, 10, 0x824B, "sheet (4,4), index 16, blended over sheet (25,7), index 10"},
        {43, 25, 0x796D, "sheet (27,19), index 52, the second copy's last pixel"}}},
      // The 3x stretch starts 10 columns and 7 rows above the board: board
      // (x, y) takes sheet ((x + 10) / 3, (y + 7) / 3).
      {"stretched 3x and shrunk",
       [](auto& b, auto& s) {
         // The 32x24 sheet becomes 96x72, three board pixels per sheet pixel.
         b.StretchDraw(Rect(-10, -7, 86, 65), s, s.BoundsRect());
         b.StretchDraw(Rect(40, 30, 53, 41), s, s.BoundsRect());
       },
       {{0, 0, 0xA332, "sheet (3,2), index 47 = (188, 114, 167)"},
        {79, 59, 0x93AC, "sheet (29,22), index 41 = (164, 132, 113)"},
        {53, 41, 0x7C26, "sheet (21,16), index 35, beside the shrunk copy"},
        {40, 30, 0x0700, "the shrunk copy's sheet (0,0), index 0, not transparent"},
        {52, 40, 0x64BB, "the shrunk copy's sheet (12*32/13, 10*24/11) = (29,21), index 28"}}},
      // Turned by 37/256 of a turn at 1.5: the sheet's top-left corner lands
      // at (39, 0), the others at (68, 37), (10, 22) and (39, 59).
      {"rotated 37 at zoom 1.5", [](auto& b, auto& s) { b.DrawRotated(40, 30, s, s.BoundsRect(), 16, 12, 37, 1.5); },
       {{40, 1, 0x0700, "sheet (0,0), index 0, at the top corner"},
        {39, 0, kGround, "left of the top corner"},
        {10, 0, kGround, "the box's corner, outside the turned sheet"},
        {67, 37, 0x45B2, "sheet (30,0), index 18 = (72, 201, 162), at the right corner"},
        {40, 30, 0x0EC4, "sheet (15,12), index 5 = (20, 240, 45), beside the anchor"},
        {38, 58, kGround, "below the bottom corner"}}},
      // 40x30 from (20, 15); row j shifts by trunc(sin((10 + (j*256*24/30)/8)
      // steps) * 6 * 1.25): +1 for row 0, -1 for row 5.
      {"waved", [](auto& b, auto& s) { b.DrawWaved(40, 30, s, s.BoundsRect(), 16, 12, 6, 8, 10, 1.25); },
       {{20, 15, kGround, "row 0 is shifted right by 1"},
        {21, 15, 0x0700, "row 0 starts with sheet (0,0), index 0"},
        {60, 15, 0x5519, "row 0 ends with sheet (31,0), index 25"},
        {61, 15, kGround, "after row 0"},
        {19, 20, 0xBAB7, "row 5 is shifted left by 1: sheet (0,4), index 52 = (208, 99, 212)"},
        {58, 20, 0x2E0C, "row 5 ends with sheet (31,4), index 13"},
        {59, 20, kGround, "after row 5"},
        {20, 45, kGround, "below the last row"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGlimmerSheet sheet;
    makeSheet(sheet);
    TGlimmerBoard board(80, 60);
    // Brightness is set before the fill, so the ground is already dimmed to kGround.
    board.Brightness = 90;
    board.FillRect(Rect(0, 0, 80, 60), RGBColor(30, 60, 90));
    c.draw(board, sheet);
    for (const Probe& p : c.probes) {
      const uint16_t got = board.ScanLine(p.y)[p.x];
      EXPECT_EQ(got, p.want) << "board (" << p.x << "," << p.y << "): " << p.what << "; got RGB565 (" << (got >> 11)
                             << ", " << ((got >> 5) & 63) << ", " << (got & 31) << ")";
    }
  }
}

}  // namespace
}  // namespace kestrel
