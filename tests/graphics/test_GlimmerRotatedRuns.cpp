// The rotated draw finds each row's run of source pixels without testing
// every pixel; it must draw exactly what the per-pixel rule draws, for any
// angle, zoom, anchor, position and source rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "graphics/GlimmerSheet.h"

namespace kestrel {
namespace {

int64_t Trunc64(double value) { return static_cast<int64_t>(std::trunc(value)); }

// The rotated draw of an opaque sheet, one pixel at a time, as the drawing rule states it.
void ReferenceRotated(TGlimmerBoard& board, int32_t x, int32_t y, const TGlimmerSheet& sheet, const TRect& source,
                      int32_t anchorX, int32_t anchorY, int32_t angle, double zoom) {
  // The tables take the angle in 256ths of a turn, so 64 is a quarter turn and sin(64) is 1.
  const double s = TableSin(angle);
  const double c = TableCos(angle);
  const double w = source.Width();
  const double h = source.Height();
  // (x0, y0) is where the source rectangle's top-left corner lands: the anchor offset, turned and
  // scaled, subtracted from (x, y).
  const int64_t x0 = Trunc64(x - zoom * (anchorX * c - anchorY * s));
  const int64_t y0 = Trunc64(y - zoom * (anchorX * s + anchorY * c));
  // The other three corners are built from already truncated corners, so their rounding adds up:
  // x1 is the end of the top edge, x2 the bottom-left corner, and x3 the bottom-right corner,
  // reached from x2.
  const int64_t x1 = Trunc64(w * c * zoom + static_cast<double>(x0));
  const int64_t y1 = Trunc64(w * s * zoom + static_cast<double>(y0));
  const int64_t x2 = Trunc64(static_cast<double>(x0) - h * s * zoom);
  const int64_t y2 = Trunc64(h * c * zoom + static_cast<double>(y0));
  const int64_t x3 = Trunc64(w * c * zoom + static_cast<double>(x2));
  const int64_t y3 = Trunc64(w * s * zoom + static_cast<double>(y2));
  // The corners' bounding box is clipped to the board. right and bottom are exclusive, so a box
  // wholly off the board leaves no rows or columns to visit.
  const int64_t left = std::max<int64_t>(std::min({x0, x1, x2, x3}), 0);
  const int64_t top = std::max<int64_t>(std::min({y0, y1, y2, y3}), 0);
  const int64_t right = std::min<int64_t>(std::max({x0, x1, x2, x3}), board.Width());
  const int64_t bottom = std::min<int64_t>(std::max({y0, y1, y2, y3}), board.Height());
  // This is the source step per board column, in 16.16 fixed point. A negative step wraps in
  // uint32 and still subtracts, because the additions run modulo 2^32. At angle 0 and zoom 2, du
  // is 32768, half a source pixel per column.
  const uint32_t du = static_cast<uint32_t>(Trunc64(c * 65536.0 / zoom));
  const uint32_t dv = static_cast<uint32_t>(Trunc64(-s * 65536.0 / zoom));
  for (int64_t row = top; row < bottom; ++row) {
    const double dx = static_cast<double>(left - x);
    const double dy = static_cast<double>(row - y);
    // Each row restarts u and v from doubles by inverse rotation of its left column's offset from
    // (x, y), so stepping error never carries from one row to the next. At board (x, y) itself
    // this gives source.Left + anchorX.
    uint32_t u = static_cast<uint32_t>(Trunc64(((dx * c + dy * s) / zoom + source.Left + anchorX) * 65536.0));
    uint32_t v = static_cast<uint32_t>(Trunc64(((-s * dx + dy * c) / zoom + source.Top + anchorY) * 65536.0));
    for (int64_t col = left; col < right; ++col) {
      // A negative coordinate cast to uint32 wraps to a huge value, so su comes out far beyond the
      // sheet width and fails the bounds test below.
      const int64_t su = u >> 16;
      const int64_t sv = v >> 16;
      // A pixel is written only where it lies in both the source rectangle and the sheet. Index 0
      // is drawn like any other and nothing is blended, so this rule matches only an opaque,
      // non-transparent sheet, which is the kind the test builds.
      if (su >= std::max(source.Left, 0) && su < std::min(source.Right, sheet.Width()) &&
          sv >= std::max(source.Top, 0) && sv < std::min(source.Bottom, sheet.Height()))
        board.ScanLine(static_cast<int32_t>(row))[col] = sheet.ColorTable[sheet.ScanLine(static_cast<int32_t>(sv))[su]];
      u += du;
      v += dv;
    }
  }
}

// For 400 random placements, the whole 320x240 board drawn by DrawRotated must equal the per-pixel
// reference, pixel for pixel.
TEST(GlimmerBoardDrawRotated, EveryRowDrawsExactlyThePixelsOfThePerPixelRule) {
  TGlimmerSheet sheet;
  // Odd sheet sizes, so no dimension is a power of two.
  sheet.SetSize(37, 23);
  for (int i = 0; i < 256; ++i) sheet.SetPaletteEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 77);
  // The reference reads sheet.ColorTable directly, so the table must be built before either draw.
  sheet.UpdateColorTable();
  for (int32_t y = 0; y < sheet.Height(); ++y) {
    // Indices vary along both rows and columns, so a sample taken one pixel off usually shows a
    // different colour.
    for (int32_t x = 0; x < sheet.Width(); ++x) sheet.ScanLine(y)[x] = static_cast<uint8_t>(x * 7 + y * 11);
  }
  // A fixed seed makes every trial repeatable, and the failing trial is printed.
  std::mt19937 random(2024);
  auto between = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int trial = 0; trial < 400; ++trial) {
    // These ranges put the sprite partly or wholly off the board, let the source rectangle start
    // before or run past the 37x23 sheet, and put anchors outside the source.
    const int32_t x = between(-60, 380);
    const int32_t y = between(-60, 300);
    const int32_t angle = between(0, 255);
    const double zoom = std::uniform_real_distribution<double>(0.05, 6.0)(random);
    const int32_t left = between(-8, 30);
    const int32_t top = between(-8, 20);
    // The source is always at least 1x1.
    const TRect source = Rect(left, top, left + between(1, 45), top + between(1, 30));
    const int32_t anchorX = between(-10, 40);
    const int32_t anchorY = between(-10, 30);
    TGlimmerBoard drawn(320, 240);
    TGlimmerBoard expected(320, 240);
    drawn.DrawRotated(x, y, sheet, source, anchorX, anchorY, angle, zoom);
    ReferenceRotated(expected, x, y, sheet, source, anchorX, anchorY, angle, zoom);
    int differing = 0;
    for (int32_t row = 0; row < 240; ++row) {
      for (int32_t col = 0; col < 320; ++col) differing += drawn.ScanLine(row)[col] != expected.ScanLine(row)[col];
    }
    // The ASSERT stops at the first trial that differs and reports its position, angle and zoom.
    ASSERT_EQ(differing, 0) << "trial " << trial << ": at (" << x << ", " << y << ") angle " << angle << " zoom "
                            << zoom;
  }
}

}  // namespace
}  // namespace kestrel
