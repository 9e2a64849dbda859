/*
 * Builds the 256-entry palette from sixteen three-colour ramps and implements TCanvas's drawing on
 * an 8-bit bitmap. Every primitive ends in Px, which clips to the bitmap, and every read goes
 * through At, which returns index 0 outside. Outline, Text and Copy are built on these two, with
 * Text drawing each glyph cell through Fill and each numeral through Digit. Index 0 doubles as
 * empty: Outline treats it as background, and Copy carries it over like any other index. Save
 * encodes the bitmap as PNG in memory and hands the bytes to WriteDemoFile.
 */
#include "DemoCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DemoGame.h"
#include "data/StreamUtils.h"
#include "graphics/GlimmerPng.h"

namespace kestrel::demo {

namespace {

// Three anchor colours of one ramp; Shade interpolates its sixteen shades between them.
struct RampColours {
  TRGB dark, middle, light;
};

// Dark, middle and light colour of each ramp.
constexpr RampColours kRamps[16] = {
    {{0, 0, 0}, {128, 128, 136}, {255, 255, 255}},      // gray
    {{4, 8, 40}, {40, 80, 180}, {205, 225, 255}},       // blue
    {{14, 44, 14}, {72, 150, 60}, {205, 245, 150}},     // green
    {{40, 24, 10}, {145, 98, 52}, {245, 215, 165}},     // brown
    {{50, 8, 8}, {205, 52, 42}, {255, 205, 195}},       // red
    {{60, 45, 0}, {225, 182, 32}, {255, 250, 205}},     // gold
    {{80, 45, 30}, {225, 165, 125}, {255, 238, 220}},   // skin
    {{5, 25, 60}, {40, 122, 205}, {215, 248, 255}},     // water
    {{30, 10, 50}, {132, 72, 192}, {238, 214, 255}},    // purple
    {{60, 25, 0}, {232, 122, 32}, {255, 228, 185}},     // orange
    {{30, 30, 38}, {122, 122, 134}, {228, 228, 238}},   // stone
    {{8, 36, 30}, {40, 122, 82}, {175, 232, 195}},      // leaf
    {{70, 20, 40}, {232, 112, 162}, {255, 222, 238}},   // pink
    {{20, 14, 10}, {92, 62, 42}, {205, 175, 135}},      // hair
    {{40, 70, 140}, {122, 172, 232}, {238, 246, 255}},  // sky
    {{20, 0, 20}, {122, 32, 62}, {255, 185, 125}},      // dusk
};

// Integer interpolation from a towards b by t/n; b - a may be negative and the division truncates
// towards zero. Mix(0, 128, 3, 7) gives 384 / 7 = 54.
uint8_t Mix(uint8_t a, uint8_t b, int t, int n) { return static_cast<uint8_t>(a + (b - a) * t / n); }

// Shades 0..7 run from dark to middle in sevenths and 8..15 from middle to light in eighths, so
// shade 7 is exactly middle and 15 exactly light; shade 11 lies halfway between middle and light.
TRGB Shade(const RampColours& ramp, int shade) {
  if (shade <= 7) {
    return {Mix(ramp.dark.r, ramp.middle.r, shade, 7), Mix(ramp.dark.g, ramp.middle.g, shade, 7),
            Mix(ramp.dark.b, ramp.middle.b, shade, 7)};
  }
  return {Mix(ramp.middle.r, ramp.light.r, shade - 7, 8), Mix(ramp.middle.g, ramp.light.g, shade - 7, 8),
          Mix(ramp.middle.b, ramp.light.b, shade - 7, 8)};
}

// The 5x7 capitals, digits and marks used by titles; '#' is ink.
struct Glyph {
  char ch;
  const char* rows[7];
};

constexpr Glyph kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".####", "#....", "#....", "#....", "#....", "#....", ".####"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".####", "#....", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
};

// Each digit is five rows of three columns in the same '#' notation, indexed by the digit's value.
constexpr const char* kDigits[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
    {"###", "..#", "###", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."}, {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "###"}};

// Linear search; null for any character without a capital glyph, which Text then tries as a digit.
const Glyph* FindGlyph(char ch) {
  for (const Glyph& glyph : kGlyphs)
    if (glyph.ch == ch) return &glyph;
  return nullptr;
}

}  // namespace

// Mixes x, y and seed with wrapping 32-bit multiplications and xor-shifts; the same inputs always
// give the same byte, so textures drawn with it repeat exactly between runs.
uint8_t Noise(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<uint8_t>((h ^ (h >> 16)) & 0xFF);
}

// Allocates an 8-bit bitmap and fills all 256 palette entries, ramp r's shade s going to index r *
// 16 + s; index 0 gets the gray ramp's dark colour.
TCanvas::TCanvas(int width, int height) {
  Bitmap.SetSize(width, height, 8);
  for (int ramp = 0; ramp < 16; ++ramp)
    for (int shade = 0; shade < 16; ++shade) Bitmap.Palette[static_cast<size_t>(C(ramp, shade))] = Shade(kRamps[ramp], shade);
}

// Every primitive draws through here, so shapes partly or wholly off the bitmap are clipped
// without error.
void TCanvas::Px(int x, int y, uint8_t index) {
  if (x < 0 || y < 0 || x >= Bitmap.Width || y >= Bitmap.Height) return;
  Bitmap.Row(y)[x] = index;
}

// Returning 0 outside lets Outline and Copy treat off-bitmap pixels as empty.
uint8_t TCanvas::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= Bitmap.Width || y >= Bitmap.Height) return 0;
  return Bitmap.Row(y)[x];
}

// A width or height of 0 or less draws nothing.
void TCanvas::Fill(int x, int y, int width, int height, uint8_t index) {
  for (int j = y; j < y + height; ++j)
    for (int i = x; i < x + width; ++i) Px(i, j, index);
}

// Tests each pixel's centre (x + 0.5, y + 0.5) against the normalised ellipse equation; the scan
// box reaches one pixel beyond the truncated bounds on each side so no edge pixel is missed. Zero
// or negative radii draw nothing.
void TCanvas::Ellipse(double cx, double cy, double rx, double ry, uint8_t index) {
  if (rx <= 0 || ry <= 0) return;
  for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; ++y)
    for (int x = static_cast<int>(cx - rx) - 1; x <= static_cast<int>(cx + rx) + 1; ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) Px(x, y, index);
    }
}

// Integer Bresenham with one combined error term; both end points are drawn, and the loop ends on
// reaching (x1, y1).
void TCanvas::Line(int x0, int y0, int x1, int y1, uint8_t index) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    Px(x0, y0, index);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * error;
    if (e2 >= dy) { error += dy; x0 += sx; }
    if (e2 <= dx) { error += dx; y0 += sy; }
  }
}

// Works from a copy taken before drawing so freshly set outline pixels don't count as shape and
// grow further rings. A transparent pixel in the rectangle gets the outline when one of its four
// side neighbours inside the rectangle is opaque and not already the outline colour; diagonal
// neighbours are ignored.
void TCanvas::Outline(int x, int y, int width, int height, uint8_t index) {
  TCanvas before = *this;
  for (int j = y; j < y + height; ++j)
    for (int i = x; i < x + width; ++i) {
      if (before.At(i, j) != 0) continue;
      auto inside = [&](int px, int py) {
        return px >= x && py >= y && px < x + width && py < y + height && before.At(px, py) != 0 &&
               before.At(px, py) != index;
      };
      if (inside(i - 1, j) || inside(i + 1, j) || inside(i, j - 1) || inside(i, j + 1)) Px(i, j, index);
    }
}

// Pass 0 draws the shadow offset by max(1, scale / 2), which is 1 at scale 1 and 2 at scale 4, and
// pass 1 draws the text over it; with shadow 0 only pass 1 runs.
void TCanvas::Text(int x, int y, const std::string& text, int scale, uint8_t index, uint8_t shadow) {
  for (int pass = shadow != 0 ? 0 : 1; pass < 2; ++pass) {
    const int offset = pass == 0 ? std::max(1, scale / 2) : 0;
    const uint8_t colour = pass == 0 ? shadow : index;
    int pen = x;
    for (char ch : text) {
      if (const Glyph* glyph = FindGlyph(ch)) {
        for (int row = 0; row < 7; ++row)
          for (int col = 0; col < 5; ++col)
            if (glyph->rows[row][col] == '#') Fill(pen + col * scale + offset, y + row * scale + offset, scale, scale, colour);
      } else if (ch >= '0' && ch <= '9') {
        // Digits are five rows high, so they start one scaled row down and sit in rows 1..5 of the
        // seven-row capitals.
        Digit(pen + offset, y + scale + offset, ch - '0', scale, colour);
      }
      // Every character, drawn or not, advances six scaled columns: five of glyph and one of gap.
      pen += 6 * scale;
    }
  }
}

// Characters times six scaled columns, less the gap after the last one; "AB" at scale 2 is 2 * 12
// - 2 = 22 pixels.
int TCanvas::TextWidth(const std::string& text, int scale) {
  return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
}

// Out-of-range digits draw nothing.
void TCanvas::Digit(int x, int y, int digit, int scale, uint8_t index) {
  if (digit < 0 || digit > 9) return;
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 3; ++col)
      if (kDigits[digit][row][col] == '#') Fill(x + col * scale, y + row * scale, scale, scale, index);
}

// Reads with At and writes with Px, so source pixels outside read as 0 and destination pixels
// outside are dropped; index 0 is copied like any other and clears what lies beneath.
void TCanvas::Copy(int x, int y, const TCanvas& source, int sx, int sy, int width, int height) {
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) Px(x + i, y + j, source.At(sx + i, sy + j));
}

// Encodes into memory first so WriteDemoFile receives the whole PNG as one byte string.
void TCanvas::Save(const std::string& folder, const std::string& relativePath) const {
  TMemoryStream stream;
  SavePngToStream(Bitmap, stream);
  const std::vector<uint8_t>& data = stream.Data();
  WriteDemoFile(folder, relativePath, std::string(data.begin(), data.end()));
}

}  // namespace kestrel::demo
