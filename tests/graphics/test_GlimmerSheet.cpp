// Indexed sheets: trigonometric tables, clipping routines, the colour table
// arithmetic, colour controls, hue rotation and the sheet's own operations.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "fixtures/TempFolder.h"
#include "graphics/GlimmerSheet.h"

namespace kestrel {
namespace {

// Packs 5-6-5 fields into one word: Rgb565(25, 25, 6) = 51200 + 800 + 6 = 0xCB26.
uint16_t Rgb565(int r5, int g6, int b5) { return static_cast<uint16_t>((r5 << 11) | (g6 << 5) | b5); }

// Only the angle's low byte selects a table entry, so 256 + 64 acts as 64, -64 acts as 192, and
// INT_MIN acts as 0.
TEST(GlimmerSheetTables, SineAndCosineWrapOnTheLowByte) {
  EXPECT_DOUBLE_EQ(TableSin(0), 0.0);
  EXPECT_DOUBLE_EQ(TableSin(64), 1.0);
  EXPECT_DOUBLE_EQ(TableCos(0), 1.0);
  EXPECT_DOUBLE_EQ(TableCos(128), -1.0);
  EXPECT_DOUBLE_EQ(TableSin(256 + 64), 1.0);
  EXPECT_DOUBLE_EQ(TableSin(-64), -1.0);  // low byte 192
  EXPECT_DOUBLE_EQ(TableCos(INT_MIN), 1.0);
  // 32 is an eighth of a turn.
  EXPECT_NEAR(TableSin(32), std::sqrt(0.5), 1e-12);
}

// ClipSpan cuts (pos, len) to [0, limit). A span wholly past the limit comes back with a negative
// length rather than zero, so callers must treat len <= 0 as nothing to draw. The INT_MIN and
// INT_MAX rows show the end is computed without wrapping.
TEST(GlimmerSheetClip, SpanCases) {
  struct Case {
    int32_t pos, len, limit, wantPos, wantLen;
  };
  const Case cases[] = {
      {5, 10, 20, 5, 10},              // inside
      {-3, 10, 20, 0, 7},              // cut on the left
      {15, 10, 20, 15, 5},             // cut on the right
      {-5, 30, 20, 0, 20},             // cut on both sides
      {25, 5, 20, 25, -5},             // wholly beyond: nothing left
      {INT_MIN, INT_MAX, 320, 0, -1},  // no overflow
      {INT_MAX, INT_MAX, 320, INT_MAX, 320 - INT_MAX},
  };
  for (const Case& c : cases) {
    int32_t pos = c.pos, len = c.len;
    ClipSpan(pos, len, c.limit);
    EXPECT_EQ(pos, c.wantPos) << c.pos << "," << c.len;
    EXPECT_EQ(len, c.wantLen) << c.pos << "," << c.len;
  }
}

// ClipCopy clips against the source first, then moves the cut into the destination. In case one,
// sx -3 drops 3 columns (dx 5 becomes 8, w 3) and sy -2 drops 2 rows (dy 7, h 4). In case two, dx
// -4 drops 4 columns, so sx becomes 4, and dy 18 leaves only 2 of 8 rows.
TEST(GlimmerSheetClip, CopyClipsSourceThenDestination) {
  struct Case {
    int32_t sx, sy, dx, dy, w, h;
    int32_t wantSx, wantSy, wantDx, wantDy, wantW, wantH;
  };
  // Source 10x10, destination 20x20.
  const Case cases[] = {
      {-3, -2, 5, 5, 6, 6, 0, 0, 8, 7, 3, 4},
      {0, 0, -4, 18, 8, 8, 4, 0, 0, 18, 4, 2},
      {8, 8, 0, 0, 5, 5, 8, 8, 0, 0, 2, 2},
      {INT_MIN, 0, INT_MAX, 0, INT_MAX, 1, 0, 0, INT_MAX, 0, 20 - INT_MAX, 1},
  };
  for (const Case& c : cases) {
    int32_t sx = c.sx, sy = c.sy, dx = c.dx, dy = c.dy, w = c.w, h = c.h;
    ClipCopy(sx, sy, dx, dy, w, h, 10, 10, 20, 20);
    EXPECT_EQ(std::vector<int32_t>({sx, sy, dx, dy, w, h}),
              std::vector<int32_t>({c.wantSx, c.wantSy, c.wantDx, c.wantDy, c.wantW, c.wantH}));
  }
}

// ClipScaledSpan clips (pos, len) to [0, limit) and cuts the other span in proportion. At -8 with
// 32 board pixels per 16 source pixels, 8 board pixels are cut, which is 4 source pixels. When
// nothing is left, both lengths become 0 and the positions stay as they were.
TEST(GlimmerSheetClip, ScaledSpanCases) {
  struct Case {
    const char* what;
    int32_t pos, otherPos, len, otherLen, limit;
    int32_t wantPos, wantOtherPos, wantLen, wantOtherLen;
  };
  // In "right cut keeps one", 1 of 100 board pixels scales to 0 of 10 source pixels, yet the
  // source keeps 1, so a visible pixel always has a source.
  const Case cases[] = {
      {"inside", 10, 0, 32, 16, 320, 10, 0, 32, 16},
      {"16->32 at -8", -8, 0, 32, 16, 320, 0, 4, 24, 12},
      {"right cut", 310, 0, 20, 10, 320, 310, 0, 10, 5},
      {"right cut keeps one", 319, 0, 100, 10, 320, 319, 0, 1, 1},
      {"zero length", 5, 0, 0, 16, 320, 5, 0, 0, 0},
      {"negative length", 5, 0, -7, 16, 320, 5, 0, 0, 0},
      {"left of the limit", -10, 0, 10, 16, 320, -10, 0, 0, 0},
      {"right of the limit", 400, 0, 10, 16, 320, 400, 0, 0, 0},
      {"at the limit", 320, 0, 10, 16, 320, 320, 0, 0, 0},
      {"huge both ways", INT_MIN, 0, INT_MAX, INT_MAX, 320, INT_MIN, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t pos = c.pos, otherPos = c.otherPos, len = c.len, otherLen = c.otherLen;
    ClipScaledSpan(pos, otherPos, len, otherLen, c.limit);
    EXPECT_EQ(std::vector<int32_t>({pos, otherPos, len, otherLen}),
              std::vector<int32_t>({c.wantPos, c.wantOtherPos, c.wantLen, c.wantOtherLen}))
        << c.what;
  }
  // A huge span reaching far to the left keeps a sane result on the board.
  int32_t pos = -(1 << 30), otherPos = 0, len = INT_MAX, otherLen = INT_MAX;
  // A span this large still clips to the whole board, and the other length stays positive.
  ClipScaledSpan(pos, otherPos, len, otherLen, 320);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(len, 320);
  EXPECT_GT(otherLen, 0);
}

TEST(GlimmerSheetClip, StretchAndScaledPair) {
  // 16x16 source into 32x32 at (-8, -8): the lower right 24x24 of the doubled image.
  int32_t sx = 0, sy = 0, dx = -8, dy = -8, sw = 16, sh = 16, dw = 32, dh = 32;
  // Both axes are clipped as ScaledSpanCases shows: 8 of 32 board pixels cut from each side's
  // start is 4 of 16 source pixels.
  ClipStretch(sx, sy, dx, dy, sw, sh, dw, dh, 16, 16, 320, 240);
  EXPECT_EQ(std::vector<int32_t>({sx, sy, dx, dy, sw, sh, dw, dh}), std::vector<int32_t>({4, 4, 0, 0, 12, 12, 24, 24}));
  // A zero-size destination leaves nothing and divides by nothing.
  sx = 0, sy = 0, dx = 10, dy = 10, sw = 16, sh = 16, dw = 0, dh = 0;
  // Only a non-positive dw is required, and the call must not fault on the zero size.
  ClipStretch(sx, sy, dx, dy, sw, sh, dw, dh, 16, 16, 320, 240);
  EXPECT_LE(dw, 0);
  int32_t pos = 0, other = -5, len = 10, otherLen = 20;
  // Only the second span needs cutting (its start is -5, so 5 of its 20 go), and the first span's
  // start moves by 2, leaving 7 of its 10.
  ClipScaledPair(pos, other, len, otherLen, 100, 240);
  EXPECT_EQ(std::vector<int32_t>({pos, other, len, otherLen}), std::vector<int32_t>({2, 0, 7, 15}));
}

// ---------------------------------------------------------------------------

struct ColorCase {
  // One palette entry's colour, the two colour controls and the brightness, with the RGB565 table
  // entry they must give. Tone and saturation are percentages with 100 neutral, and flash level 0
  // is off while 32 replaces the colour.
  const char* what;
  uint8_t red, green, blue;
  int32_t ownTone[4];  // red, green, blue, saturation
  int32_t screenTone[4];
  int32_t ownFlash[4];  // red, green, blue, level
  int32_t screenFlash[4];
  int32_t brightness;
  uint16_t want;
};

TEST(GlimmerSheetColorTable, ArithmeticCases) {
  // These cases show the arithmetic on the 5-6-5 fields. 200, 100, 50 is (25, 25, 6). Brightness
  // 50 halves each field to (12, 12, 3). Tone 150 moves blue halfway to full, 6 + 25/2 = 18. Own
  // and screen values combine around 100: tones 150 and 150 give full, 0 and 50 give none, and
  // saturations 30 and 20 clamp to grey. A flash's green is given on the 5-bit scale and doubled
  // (10 to 20). A screen flash at 16 moves own white halfway to black: (15, 31, 15).
  const ColorCase cases[] = {
      {"neutral",
       200,
       100,
       50,
       {100, 100, 100, 100},
       {100, 100, 100, 100},
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       100,
       Rgb565(25, 25, 6)},
      {"saturation 0 of red",
       255,
       0,
       0,
       {100, 100, 100, 0},
       {100, 100, 100, 100},
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       100,
       Rgb565(9, 18, 9)},
      {"saturation 200",
       200,
       100,
       50,
       {100, 100, 100, 200},
       {100, 100, 100, 100},
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       100,
       Rgb565(31, 15, 0)},
      {"saturations combine and clamp",
       255,
       0,
       0,
       {100, 100, 100, 30},
       {100, 100, 100, 20},
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       100,
       Rgb565(9, 18, 9)},
      {"brightness 0", 200, 100, 50, {100, 100, 100, 100}, {100, 100, 100, 100}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0},
      {"brightness 200", 0, 0, 0, {100, 100, 100, 100}, {100, 100, 100, 100}, {0, 0, 0, 0}, {0, 0, 0, 0}, 200, 0xFFFF},
      {"brightness 50",
       200,
       100,
       50,
       {100, 100, 100, 100},
       {100, 100, 100, 100},
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       50,
       Rgb565(12, 12, 3)},
      {"brightness beyond 200 counts as 200",
       10,
       10,
       10,
       {100, 100, 100, 100},
       {100, 100, 100, 100},
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       900,
       0xFFFF},
      {"flash level 32 replaces",
       200,
       100,
       50,
       {100, 100, 100, 100},
       {100, 100, 100, 100},
       {31, 10, 5, 32},
       {0, 0, 0, 0},
       100,
       Rgb565(31, 20, 5)},
      {"flash level 0 is off",
       200,
       100,
       50,
       {100, 100, 100, 100},
       {100, 100, 100, 100},
       {31, 10, 5, 0},
       {0, 0, 0, 0},
       100,
       Rgb565(25, 25, 6)},
      {"screen flash after own flash",
       0,
       0,
       0,
       {100, 100, 100, 100},
       {100, 100, 100, 100},
       {31, 31, 31, 32},
       {0, 0, 0, 16},
       100,
       Rgb565(15, 31, 15)},
      {"tones 150+150 give full",
       0,
       0,
       0,
       {150, 150, 150, 100},
       {150, 150, 150, 100},
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       100,
       0xFFFF},
      {"tones 0+50 give none", 255, 255, 255, {0, 0, 0, 100}, {50, 50, 50, 100}, {0, 0, 0, 0}, {0, 0, 0, 0}, 100, 0},
      {"tone 50 on red only",
       200,
       100,
       50,
       {50, 100, 100, 100},
       {100, 100, 100, 100},
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       100,
       Rgb565(12, 25, 6)},
      {"tone 150 on blue only",
       200,
       100,
       50,
       {100, 100, 150, 100},
       {100, 100, 100, 100},
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       100,
       Rgb565(25, 25, 18)},
  };
  // Each case starts from a fresh sheet, and only entry 7 is checked.
  for (const ColorCase& c : cases) {
    TGlimmerSheet sheet;
    sheet.SetPaletteEntry(7, c.red, c.green, c.blue);
    // The last argument false stores the values without rebuilding, so the table is built once, by
    // UpdateColorTable below.
    sheet.OwnColor.SetAll(c.ownTone[0], c.ownTone[1], c.ownTone[2], c.ownTone[3], c.ownFlash[0], c.ownFlash[1],
                          c.ownFlash[2], c.ownFlash[3], false);
    sheet.ScreenColor.SetAll(c.screenTone[0], c.screenTone[1], c.screenTone[2], c.screenTone[3], c.screenFlash[0],
                             c.screenFlash[1], c.screenFlash[2], c.screenFlash[3], false);
    sheet.Brightness = c.brightness;
    sheet.UpdateColorTable();
    EXPECT_EQ(sheet.ColorTable[7], c.want) << c.what;
  }
}

// With neutral controls the table is the plain truncation of each channel to 5, 6 and 5 bits. Blue
// i*7 is first cut to a byte.
TEST(GlimmerSheetColorTable, NeutralSettingsGiveThePlainConversion) {
  TGlimmerSheet sheet;
  for (int i = 0; i < 256; ++i) {
    sheet.SetPaletteEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7));
  }
  sheet.UpdateColorTable();
  for (int i = 0; i < 256; ++i) {
    const int r = i, g = 255 - i, b = (i * 7) & 0xFF;
    EXPECT_EQ(sheet.ColorTable[i], ((r >> 3) << 11) + ((g >> 2) << 5) + (b >> 3)) << i;
  }
}

// A rebuild asked for with true happens only when a stored value actually changes.
TEST(GlimmerColorControl, UnchangedValuesDoNotRebuild) {
  TGlimmerSheet sheet;
  sheet.SetPaletteEntry(1, 255, 255, 255);  // table deliberately left stale
  // These neutral values equal the defaults, so nothing is rebuilt and entry 1 stays 0 although
  // its palette entry is now white.
  sheet.OwnColor.SetTone(100, 100, 100, 100, true);
  sheet.OwnColor.SetFlash(0, 0, 0, 0, true);
  sheet.ScreenColor.Reset(true);
  EXPECT_EQ(sheet.ColorTable[1], 0);

  sheet.OwnColor.SetTone(90, 100, 100, 100, false);  // stored, not rebuilt
  EXPECT_EQ(sheet.OwnColor.ToneRed(), 90);
  EXPECT_EQ(sheet.ColorTable[1], 0);

  sheet.OwnColor.SetTone(100, 100, 100, 100, true);  // changed back: rebuilt
  // The stored 90 makes 100 a change, so this rebuild picks up the white entry.
  EXPECT_EQ(sheet.ColorTable[1], 0xFFFF);

  sheet.SetPaletteEntry(1, 0, 0, 0);
  // At level 0 the flash leaves colours alone, yet changing its colour still counts as a change
  // and rebuilds, so entry 1 turns black.
  sheet.OwnColor.SetFlash(31, 31, 31, 0, true);  // a change of colour alone still rebuilds
  EXPECT_EQ(sheet.ColorTable[1], 0);
  // Owner() returns the sheet that holds this control.
  EXPECT_EQ(sheet.OwnColor.Owner(), &sheet);
}

// RotateHue turns every palette entry but entry 0 around the colour wheel and then rebuilds the
// table. Red turned by 30 degrees is halfway to yellow, with green rounded to 128. Grey and black
// have no hue and stay as they are, and 360 degrees returns the same colour.
TEST(GlimmerSheetRotateHue, Cases) {
  struct Case {
    int32_t degrees;
    TPaletteEntry from, want;
  };
  const Case cases[] = {
      {120, {255, 0, 0, 0}, {0, 255, 0, 0}},  {240, {255, 0, 0, 0}, {0, 0, 255, 0}},
      {-120, {255, 0, 0, 0}, {0, 0, 255, 0}},  // a negative turn wraps like 240
      {120, {0, 255, 0, 0}, {0, 0, 255, 0}},  {60, {255, 0, 0, 0}, {255, 255, 0, 0}},
      {30, {255, 0, 0, 0}, {255, 128, 0, 0}}, {180, {128, 128, 128, 0}, {128, 128, 128, 0}},  // grey has no hue
      {90, {0, 0, 0, 0}, {0, 0, 0, 0}},       {360, {200, 100, 50, 0}, {200, 100, 50, 0}},
  };
  for (const Case& c : cases) {
    TGlimmerSheet sheet;
    // Entry 0 is red, so a table entry 0 of 0xF800 shows the table was rebuilt from the palette,
    // since a fresh sheet's table holds 0.
    sheet.Palette[0] = TPaletteEntry{255, 0, 0, 0};
    sheet.Palette[1] = c.from;
    sheet.RotateHue(c.degrees);
    EXPECT_EQ(sheet.Palette[1], c.want) << c.degrees << " on " << int(c.from.Red) << "," << int(c.from.Green) << ","
                                        << int(c.from.Blue) << " gave " << int(sheet.Palette[1].Red) << ","
                                        << int(sheet.Palette[1].Green) << "," << int(sheet.Palette[1].Blue);
    EXPECT_EQ(sheet.Palette[0], (TPaletteEntry{255, 0, 0, 0})) << "entry 0 never changes";
    EXPECT_EQ(sheet.ColorTable[0], 0xF800) << "the table is rebuilt";
  }
}

// ---------------------------------------------------------------------------

// A sheet whose pixel (x, y) holds (base + x + y*width) mod 256.
void FillPattern(TGlimmerSheet& sheet, int base = 1) {
  // The uint8_t cast wraps the pattern modulo 256.
  for (int y = 0; y < sheet.Height(); ++y) {
    for (int x = 0; x < sheet.Width(); ++x) sheet.ScanLine(y)[x] = static_cast<uint8_t>(base + x + y * sheet.Width());
  }
}

std::vector<uint8_t> PixelsOf(const TGlimmerSheet& sheet) {
  // This reads width*height bytes from Pixels(), so it assumes rows are packed with no padding.
  return std::vector<uint8_t>(sheet.Pixels(), sheet.Pixels() + sheet.Width() * sheet.Height());
}

TEST(GlimmerSheet, CreatedEmptyWithDefaults) {
  TGlimmerSheet sheet;
  EXPECT_EQ(sheet.Width(), 0);
  EXPECT_EQ(sheet.Height(), 0);
  EXPECT_FALSE(sheet.Transparent);
  EXPECT_EQ(sheet.Opacity, 255);
  EXPECT_FALSE(sheet.AutoSize);
  EXPECT_EQ(sheet.Brightness, 100);
  EXPECT_EQ(sheet.OwnColor.Saturation(), 100);
  EXPECT_EQ(sheet.ScreenColor.FlashLevel(), 0);
  EXPECT_EQ(sheet.BoundsRect(), Rect(0, 0, 0, 0));
}

// Setting the same size keeps the pixels, while a new size zeroes them and keeps the palette.
// Clear zeroes pixels, palette and table but keeps the size. Each negative dimension counts as 0
// on its own, and FreeImage drops the buffer.
TEST(GlimmerSheet, SetSizeClearAndFreeImage) {
  TGlimmerSheet sheet;
  sheet.SetSize(4, 3);
  EXPECT_EQ(PixelsOf(sheet), std::vector<uint8_t>(12, 0));
  FillPattern(sheet);
  sheet.SetPaletteEntry(5, 1, 2, 3);
  sheet.SetSize(4, 3);  // same size: contents stay
  // Pixel (3, 2) of the 4x3 pattern is 1 + 3 + 2*4 = 12.
  EXPECT_EQ(sheet.ScanLine(2)[3], 12);
  sheet.SetSize(3, 4);  // new size: zeroed, palette kept
  EXPECT_EQ(PixelsOf(sheet), std::vector<uint8_t>(12, 0));
  EXPECT_EQ(sheet.Palette[5], (TPaletteEntry{1, 2, 3, 0}));

  FillPattern(sheet);
  sheet.UpdateColorTable();
  sheet.Clear();
  EXPECT_EQ(sheet.Width(), 3);
  EXPECT_EQ(PixelsOf(sheet), std::vector<uint8_t>(12, 0));
  EXPECT_EQ(sheet.Palette[5], TPaletteEntry{});
  EXPECT_EQ(sheet.ColorTable[5], 0);

  sheet.SetSize(-5, 7);  // a negative size counts as 0
  EXPECT_EQ(sheet.Width(), 0);
  EXPECT_EQ(sheet.Height(), 7);
  sheet.FreeImage();
  EXPECT_EQ(sheet.Width(), 0);
  EXPECT_EQ(sheet.Height(), 0);
  EXPECT_EQ(sheet.Pixels(), nullptr);
}

TEST(GlimmerSheet, MirrorReversesRows) {
  // Width 1 has nothing to swap, width 3 keeps its middle pixel, and width 4 swaps every pixel.
  for (int width : {1, 3, 4}) {
    TGlimmerSheet sheet;
    sheet.SetSize(width, 2);
    FillPattern(sheet);
    sheet.Mirror();
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < width; ++x) EXPECT_EQ(sheet.ScanLine(y)[x], 1 + (width - 1 - x) + y * width);
    }
  }
}

// Rect(-2, -2, 3, 3) clips to 3x3 = 9 pixels and Rect(2, 2, 10, 10) to 2x2 = 4. An inverted
// rectangle fills nothing, and the full int32 range fills all 16 without overflow.
TEST(GlimmerSheet, FillRectIsClipped) {
  struct Case {
    TRect rect;
    int filled;
  };
  const Case cases[] = {
      {Rect(-2, -2, 3, 3), 9},
      {Rect(2, 2, 10, 10), 4},
      {Rect(0, 0, 4, 4), 16},
      {Rect(3, 3, 1, 1), 0},
      {Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), 16},
      {Rect(10, 0, 20, 4), 0},
      {Rect(-10, 0, -1, 4), 0},
  };
  for (const Case& c : cases) {
    TGlimmerSheet sheet;
    sheet.SetSize(4, 4);
    sheet.FillRect(c.rect, 9);
    const auto pixels = PixelsOf(sheet);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 9), c.filled);
  }
}

// RectsEqual compares the pixels of two same-sized rectangles and is false when the sizes differ
// or either reaches outside the sheet. IsRectSolid wants every index non-zero and IsRectEmpty
// every index zero. An empty rectangle passes both, and one wholly outside counts as empty.
TEST(GlimmerSheet, RectTests) {
  TGlimmerSheet sheet;
  sheet.SetSize(6, 4);
  sheet.FillRect(Rect(0, 0, 2, 2), 5);
  sheet.FillRect(Rect(3, 2, 5, 4), 5);
  EXPECT_TRUE(sheet.RectsEqual(Rect(0, 0, 2, 2), Rect(3, 2, 5, 4)));
  EXPECT_FALSE(sheet.RectsEqual(Rect(0, 0, 2, 2), Rect(2, 2, 4, 4)));
  EXPECT_FALSE(sheet.RectsEqual(Rect(0, 0, 2, 2), Rect(0, 0, 3, 2)));  // sizes differ
  EXPECT_TRUE(sheet.RectsEqual(Rect(0, 1, 2, 1), Rect(4, 3, 6, 3)));   // empty height
  EXPECT_FALSE(sheet.RectsEqual(Rect(0, 0, 2, 2), Rect(5, 3, 7, 5)));  // reaches outside: never equal

  EXPECT_TRUE(sheet.IsRectSolid(Rect(0, 0, 2, 2)));
  EXPECT_FALSE(sheet.IsRectSolid(Rect(0, 0, 3, 2)));
  EXPECT_TRUE(sheet.IsRectEmpty(Rect(2, 0, 6, 2)));
  EXPECT_FALSE(sheet.IsRectEmpty(Rect(1, 1, 3, 3)));
  EXPECT_TRUE(sheet.IsRectEmpty(Rect(2, 2, 2, 2)));
  EXPECT_TRUE(sheet.IsRectSolid(Rect(2, 2, 2, 2)));
  EXPECT_TRUE(sheet.IsRectEmpty(Rect(100, 100, 200, 200)));  // outside: no pixels looked at
}

// Drawing one sheet onto another copies indices, not colours, clipped at both sheets. In the
// second case the source starts 3 columns and 2 rows before the sheet, so the copy starts at (8,
// 7) from source (0, 0). The 10x10 destination then leaves room for only 2 of the 4 columns and 3
// of the 4 rows.
TEST(GlimmerSheet, DrawCopiesIndicesClipped) {
  TGlimmerSheet source;
  source.SetSize(8, 8);
  FillPattern(source);
  struct Case {
    const char* what;
    int32_t x, y;
    TRect sourceRect;
    int32_t wantX, wantY, wantW, wantH, firstSrcX, firstSrcY;
  };
  const Case cases[] = {
      {"plain", 2, 3, Rect(1, 1, 4, 3), 2, 3, 3, 2, 1, 1},
      {"source starts at (-3,-2)", 5, 5, Rect(-3, -2, 4, 4), 8, 7, 2, 3, 0, 0},
      {"last column", 9, 0, Rect(0, 0, 4, 4), 9, 0, 1, 4, 0, 0},
      {"off the right", 10, 0, Rect(0, 0, 4, 4), 0, 0, 0, 0, 0, 0},
      {"off the top", 0, -4, Rect(0, 0, 4, 4), 0, 0, 0, 0, 0, 0},
      {"inverted", 0, 0, Rect(4, 4, 0, 0), 0, 0, 0, 0, 0, 0},
      {"huge", INT_MIN, INT_MIN, Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TGlimmerSheet dest;
    dest.SetSize(10, 10);
    dest.Draw(c.x, c.y, source, c.sourceRect);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        const bool inside = x >= c.wantX && x < c.wantX + c.wantW && y >= c.wantY && y < c.wantY + c.wantH;
        const int want = inside ? source.ScanLine(c.firstSrcY + y - c.wantY)[c.firstSrcX + x - c.wantX] : 0;
        ASSERT_EQ(dest.ScanLine(y)[x], want) << c.what << " at " << x << "," << y;
      }
    }
  }
}

// Index 0 is skipped only for a transparent source. Otherwise it is copied like any other index.
TEST(GlimmerSheet, DrawSkipsIndexZeroOnlyWhenTransparent) {
  TGlimmerSheet source;
  source.SetSize(2, 1);
  source.ScanLine(0)[0] = 0;
  source.ScanLine(0)[1] = 4;
  for (bool transparent : {false, true}) {
    TGlimmerSheet dest;
    dest.SetSize(2, 1);
    dest.FillRect(dest.BoundsRect(), 9);
    source.Transparent = transparent;
    dest.Draw(0, 0, source, source.BoundsRect());
    EXPECT_EQ(dest.ScanLine(0)[0], transparent ? 9 : 0);
    EXPECT_EQ(dest.ScanLine(0)[1], 4);
  }
}

// Rows long enough to be copied many indices at a time, with zeros in runs
// of every length and phase, and a part of a row left over.
TEST(GlimmerSheet, TransparentDrawOfLongRowsKeepsEveryIndexUnderAZero) {
  // The zero test (x*5 + y*3) % 19 < 7 + y makes zero runs whose share grows row by row. Every
  // other value lies in 1..255, so it is never mistaken for 0.
  for (int width : {15, 16, 17, 40, 70}) {
    TGlimmerSheet source, dest;
    source.SetSize(width, 6);
    dest.SetSize(width + 3, 6);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < width; ++x)
        source.ScanLine(y)[x] = (x * 5 + y * 3) % 19 < 7 + y ? 0 : static_cast<uint8_t>(1 + (x * 37 + y) % 255);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < width + 3; ++x) dest.ScanLine(y)[x] = static_cast<uint8_t>(200 + (x + y) % 50);
    std::vector<std::vector<uint8_t>> before;
    for (int y = 0; y < 6; ++y) before.emplace_back(dest.ScanLine(y), dest.ScanLine(y) + width + 3);
    source.Transparent = true;
    dest.Draw(3, 0, source, source.BoundsRect());
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < width + 3; ++x) {
        // Columns 0..2 lie left of the draw, and from = 0 sends them to their earlier value, like
        // any pixel under a zero.
        const uint8_t from = x >= 3 ? source.ScanLine(y)[x - 3] : 0;
        ASSERT_EQ(dest.ScanLine(y)[x], from != 0 ? from : before[y][x])
            << "width " << width << " at (" << x << "," << y << ")";
      }
  }
}

TEST(GlimmerSheet, DrawOntoItselfOverlapping) {
  TGlimmerSheet sheet;
  sheet.SetSize(5, 1);
  FillPattern(sheet);  // 1 2 3 4 5
  // The result 1 1 2 3 4 shows the copy reads the source as it was before the draw. Copying
  // forward in place would smear it into 1 1 1 1 1.
  sheet.Draw(1, 0, sheet, Rect(0, 0, 4, 1));
  EXPECT_EQ(PixelsOf(sheet), (std::vector<uint8_t>{1, 1, 2, 3, 4}));
}

// ---------------------------------------------------------------------------

TBitmap MakeBitmap(int width, int height, int bits = 8) {
  TBitmap bitmap;
  bitmap.SetSize(width, height, bits);
  // Pixel values are i + 1 as bytes, so a 6x4 bitmap holds no index 0.
  for (size_t i = 0; i < bitmap.Pixels.size(); ++i) bitmap.Pixels[i] = static_cast<uint8_t>(i + 1);
  bitmap.Palette[1] = TRGB{255, 0, 0};
  bitmap.Palette[255] = TRGB{0, 0, 255};
  return bitmap;
}

// With AutoSize the sheet takes the bitmap's whole size whatever the origin. Otherwise it keeps
// its own size. In both cases bitmap pixels from the origin onward are copied, and everything else
// is 0. With origin (-1, -2) on a 4x4 sheet, bitmap (0, 0) lands at sheet (1, 2), leaving a 3x2
// box.
TEST(GlimmerSheetCopyFromBitmap, OriginAndSizeCases) {
  struct Case {
    const char* what;
    bool autoSize;
    int sheetW, sheetH;
    TPoint origin;
    int wantW, wantH;
    // sheet (x, y) holds bitmap (x + dx, y + dy) inside the copied box, else 0
    int boxX, boxY, boxW, boxH, dx, dy;
  };
  // Bitmap 6x4.
  const Case cases[] = {
      {"auto size", true, 0, 0, {0, 0}, 6, 4, 0, 0, 6, 4, 0, 0},
      {"auto size takes the whole size whatever the origin", true, 2, 2, {2, 1}, 6, 4, 0, 0, 4, 3, 2, 1},
      {"sheet smaller", false, 3, 2, {0, 0}, 3, 2, 0, 0, 3, 2, 0, 0},
      {"sheet larger", false, 8, 8, {1, 1}, 8, 8, 0, 0, 5, 3, 1, 1},
      {"origin beyond the bitmap", false, 4, 4, {6, 0}, 4, 4, 0, 0, 0, 0, 0, 0},
      {"negative origin", false, 4, 4, {-1, -2}, 4, 4, 1, 2, 3, 2, -1, -2},
  };
  const TBitmap bitmap = MakeBitmap(6, 4);
  for (const Case& c : cases) {
    TGlimmerSheet sheet;
    sheet.SetSize(c.sheetW, c.sheetH);
    sheet.AutoSize = c.autoSize;
    sheet.CopyFromBitmap(bitmap, c.origin);
    ASSERT_EQ(sheet.Width(), c.wantW) << c.what;
    ASSERT_EQ(sheet.Height(), c.wantH) << c.what;
    for (int y = 0; y < sheet.Height(); ++y) {
      for (int x = 0; x < sheet.Width(); ++x) {
        const bool inside = x >= c.boxX && x < c.boxX + c.boxW && y >= c.boxY && y < c.boxY + c.boxH;
        const int want = inside ? bitmap.Row(y + c.dy)[x + c.dx] : 0;
        ASSERT_EQ(sheet.ScanLine(y)[x], want) << c.what << " at " << x << "," << y;
      }
    }
    // The palette is copied and the table rebuilt in every case, so entry 255, pure blue, becomes
    // 0x001F.
    EXPECT_EQ(sheet.Palette[1], (TPaletteEntry{255, 0, 0, 0})) << c.what << ": the palette is always taken";
    EXPECT_EQ(sheet.ColorTable[255], 0x001F) << c.what;
  }
}

TEST(GlimmerSheetCopyFromBitmap, RejectsOtherPixelFormats) {
  TGlimmerSheet sheet;
  // Only 8-bit bitmaps are taken. A pixel buffer shorter than its stated size is also refused,
  // here 3 bytes for a 4x4 bitmap.
  EXPECT_THROW(sheet.CopyFromBitmap(MakeBitmap(2, 2, 24), TPoint{}), EInvalidGraphic);
  TBitmap short8 = MakeBitmap(4, 4);
  short8.Pixels.resize(3);  // rows the container claims but does not hold
  EXPECT_THROW(sheet.CopyFromBitmap(short8, TPoint{}), EInvalidGraphic);
}

// A load that fails clears the pixels and palette but keeps the size, and it throws only when its
// last argument is true. The junk file holds a PNG signature followed by two stray bytes.
TEST(GlimmerSheetLoad, FailuresClearAndRaiseOnlyWhenAsked) {
  test::TempFolder folder;
  const std::string junk = folder.Write("junk.png", std::string("\x89PNG\r\n\x1a\nxx", 10));
  for (const std::string& name : {folder.Path() + "missing.png", junk}) {
    TGlimmerSheet sheet;
    sheet.SetSize(2, 2);
    sheet.FillRect(sheet.BoundsRect(), 3);
    sheet.SetPaletteEntry(3, 9, 9, 9);
    EXPECT_NO_THROW(sheet.LoadFromFile(name, false)) << name;
    EXPECT_EQ(PixelsOf(sheet), std::vector<uint8_t>(4, 0)) << name;
    EXPECT_EQ(sheet.Palette[3], TPaletteEntry{});
    EXPECT_ANY_THROW(sheet.LoadFromFile(name, true)) << name;
  }
  TGlimmerSheet sheet;
  sheet.SetSize(1, 1);
  sheet.FillRect(sheet.BoundsRect(), 3);
  // With no name there is nothing to load, so even a load that asks to throw only clears.
  EXPECT_NO_THROW(sheet.LoadFromFile("", true));  // no name: only cleared
  EXPECT_EQ(sheet.ScanLine(0)[0], 0);
  EXPECT_THROW(sheet.LoadFromResourceName("NOSUCH", true), EInvalidGraphic);
  EXPECT_NO_THROW(sheet.LoadFromXyzResource("NOSUCH", false));
}

// AutoSize lets each load resize the sheet to the image it holds.
TEST(GlimmerSheetLoad, LoadsTheBuiltInGlyphSheetAndLogo) {
  TGlimmerSheet sheet;
  sheet.AutoSize = true;
  sheet.LoadFromResourceName("EXFONT", true);
  EXPECT_EQ(sheet.Width(), 156);
  EXPECT_EQ(sheet.Height(), 48);
  sheet.LoadFromXyzResource("LOGO1", true);
  EXPECT_EQ(sheet.Width(), 320);
  EXPECT_EQ(sheet.Height(), 240);
}

// A bitmap saved as PNG and loaded at origin (1, 1) keeps its full 5x3 size under AutoSize. Its
// content moves up and left by one, leaving the last row and column 0. Entry 1 is red, 0xF800, so
// the palette came through the PNG.
TEST(GlimmerSheetLoad, LoadsAPngAtAnOrigin) {
  TBitmap bitmap = MakeBitmap(5, 3);
  TMemoryStream stream;
  SavePngToStream(bitmap, stream);
  test::TempFolder folder;
  const std::string path = folder.Path() + "image.png";
  stream.SaveToFile(path);

  TGlimmerSheet sheet;
  sheet.AutoSize = true;
  sheet.LoadFromFileAt(path, TPoint{1, 1}, true);
  ASSERT_EQ(sheet.Width(), 5);
  ASSERT_EQ(sheet.Height(), 3);
  EXPECT_EQ(sheet.ScanLine(0)[0], bitmap.Row(1)[1]);
  EXPECT_EQ(sheet.ScanLine(1)[3], bitmap.Row(2)[4]);
  EXPECT_EQ(sheet.ScanLine(2)[0], 0);
  EXPECT_EQ(sheet.ColorTable[1], 0xF800);
}

}  // namespace
}  // namespace kestrel
