// The demo game's graphics, drawn by code: window skins, the tile set,
// character sheets, faces, title and game-over pictures, a battle backdrop,
// monsters, a battle animation, battle poses and weapons.
#include <algorithm>
#include <cmath>
#include <string>

#include "DemoCanvas.h"
#include "DemoGame.h"

namespace kestrel::demo {

namespace {

// ---------------------------------------------------------------- window skins

// One 16x16 text-colour swatch: a vertical gradient of a ramp.
void Swatch(TCanvas& c, int x, int y, int ramp, int top, int bottom) {
  // Row j takes top + (bottom - top) * j / 15 with integer division, so row 0 is exactly top and
  // row 15 exactly bottom. For {kGray, 15, 12}, rows 0..4 stay 15, row 5 drops to 14 and row 10 to
  // 13.
  for (int j = 0; j < 16; ++j) c.Fill(x, y + j, 16, 1, C(ramp, top + (bottom - top) * j / 15));
}

// A 32x32 frame block: a bright rim two pixels in from a mid-blue edge.
void FrameBlock(TCanvas& c, int x0, int y0, uint8_t outer, uint8_t rim, uint8_t inner, bool keepMiddle) {
  // d is the pixel's distance to the nearest side of the block. A distance of 0 takes outer, 1
  // takes rim and 2 takes inner, and anything deeper gets index 0. The four corner pixels are also
  // forced to 0, which rounds the frame.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // With keepMiddle, the central 16x16 is left untouched rather than cleared. That is where
      // WriteSystemGraphic draws its two arrows, at (40,8) and (40,16).
      if (keepMiddle && x >= 8 && x < 24 && y >= 8 && y < 24) continue;
      const int d = std::min(std::min(x, y), std::min(31 - x, 31 - y));
      const bool corner = (x == 0 || x == 31) && (y == 0 || y == 31);
      uint8_t index = 0;
      if (!corner) index = d == 0 ? outer : d == 1 ? rim : d == 2 ? inner : 0;
      c.Px(x0 + x, y0 + y, index);
    }
}

// Five rows of widths 2, 4, 6, 8 and 10 are each centred on x0+8; row 4 runs from x0+3 to x0+12.
// For up, the narrowest row is at y0+1, so the point faces up. Otherwise the order flips and the
// point sits at y0+5.
void Arrow(TCanvas& c, int x0, int y0, bool up) {
  for (int row = 0; row < 5; ++row) {
    const int y = y0 + 1 + (up ? row : 4 - row);
    c.Fill(x0 + 8 - row - 1, y, 2 * row + 2, 1, C(kGray, 15));
  }
  c.Outline(x0, y0, 16, 8, C(kBlue, 1));
}

void WriteSystemGraphic(const std::string& folder) {
  // The 160x80 sheet is split into 32-pixel blocks along the top (window background, frame with
  // arrows, two cursor frames, an icon column at x 128), single pixels, digits and shadows in rows
  // 32..47, and text colour swatches in rows 48..79. In the background, rows 0..7 get shade 3 and
  // each further 8 rows one shade more, up to 6.
  TCanvas c(160, 80);
  // Window background: a calm vertical blue gradient with a faint dither.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) c.Px(x, y, C(kBlue, 3 + (y * 4 + ((x + y) & 1) * 2) / 32));
  FrameBlock(c, 32, 0, C(kBlue, 9), C(kBlue, 15), C(kBlue, 6), true);
  Arrow(c, 40, 8, true);
  Arrow(c, 40, 16, false);
  // Cursor frames 0 and 1: a light rounded outline, the second a little dimmer.
  FrameBlock(c, 64, 0, C(kSky, 12), C(kGray, 15), C(kSky, 9), false);
  FrameBlock(c, 96, 0, C(kSky, 10), C(kSky, 13), C(kSky, 8), false);
  // Small icons: a pointer in four positions, coins, hearts and stars.
  for (int col = 0; col < 4; ++col) {
    // shift is 0, 1, 2, 1 across the four columns, so the pointer moves right two pixels and back.
    // Each row dy draws 4 - |dy| pixels (widths 1,2,3,4,3,2,1), a triangle pointing right.
    const int x = 128 + col * 8, shift = col < 3 ? col : 1;
    for (int dy = -3; dy <= 3; ++dy) c.Fill(x + shift, 4 + dy, 4 - std::abs(dy), 1, C(kGold, 13));
    // The coin's shade rises by one per column, and one brighter pixel up and left of its centre
    // is the glint.
    c.Ellipse(x + 4, 12, 3, 3, C(kGold, 10 + col));
    c.Px(x + 3, 11, C(kGold, 15));
    // The two circles at x+2.5 and x+5.5 are the lobes of the heart; the two lines below them meet
    // at (x+4, 23) to form its point.
    c.Ellipse(x + 2.5, 19, 1.8, 1.8, C(kRed, 9 + col));
    c.Ellipse(x + 5.5, 19, 1.8, 1.8, C(kRed, 9 + col));
    c.Line(x + 1, 20, x + 4, 23, C(kRed, 9 + col));
    c.Line(x + 6, 20, x + 4, 23, C(kRed, 9 + col));
    // A vertical and a horizontal stroke crossing at (x+4, 28) make the cross-shaped star.
    c.Line(x + 4, 25, x + 4, 31, C(kGold, 12 + col));
    c.Line(x + 1, 28, x + 7, 28, C(kGold, 12 + col));
  }
  // Background colour and text shadow.
  c.Px(0, 32, C(kBlue, 3));
  c.Px(16, 32, C(kGray, 1));
  // Digits 0..9 and the timer colon, 8x16 each.
  for (int d = 0; d < 10; ++d) {
    // The shadow is drawn one pixel right and down first, so the light digit at (33 + d*8, 34)
    // lands on top. Digit 9's cell starts at x 105, and the colon at x 115 falls in the next
    // 8-pixel cell.
    c.Digit(33 + d * 8 + 1, 34 + 1, d, 2, C(kGray, 1));
    c.Digit(33 + d * 8, 34, d, 2, C(kGray, 15));
  }
  c.Fill(115, 38, 2, 2, C(kGray, 15));
  c.Fill(115, 44, 2, 2, C(kGray, 15));
  // Vehicle shadows.
  c.Ellipse(136, 44, 7, 3, C(kGray, 2));
  c.Ellipse(152, 44, 5, 2, C(kGray, 2));
  // The twenty text colours.
  struct SwatchColour {
    int ramp, top, bottom;
  };
  // Twenty entries fill two rows of ten 16-pixel swatches, exactly the 160-pixel width. Entry k
  // goes to column k % 10 and row 48 + (k / 10) * 16, so entry 13 lands at (48, 64).
  constexpr SwatchColour kSwatches[20] = {
      {kGray, 15, 12}, {kSky, 13, 10},  {kGreen, 13, 10}, {kGray, 9, 7},   {kGold, 13, 10},
      {kRed, 11, 8},   {kOrange, 12, 9}, {kPink, 13, 10}, {kPurple, 13, 10}, {kWater, 13, 10},
      {kGold, 15, 11}, {kGreen, 15, 12}, {kRed, 13, 9},  {kBlue, 13, 9},   {kSkin, 14, 11},
      {kBrown, 13, 9}, {kLeaf, 13, 10},  {kStone, 13, 10}, {kDusk, 14, 11}, {kGray, 12, 9}};
  for (int k = 0; k < 20; ++k) Swatch(c, (k % 10) * 16, 48 + (k / 10) * 16, kSwatches[k].ramp, kSwatches[k].top, kSwatches[k].bottom);
  c.Save(folder, "System/Blue.png");
}

// A gauge row of the second system graphic: caps, frame and two fills.
void GaugeRow(TCanvas& c, int y, int fillRamp) {
  // Left cap (rounded end at its right), frame, right cap (rounded end at its left).
  for (int j = 4; j <= 11; ++j) {
    const bool rim = j == 4 || j == 11;
    // Rows 4 and 11 are the light top and bottom edges, and rows 5..10 the dark inside. The single
    // pixels at x 13 and 34 are light on inner rows and index 0 on the edge rows, which cuts the
    // corners off each cap.
    c.Fill(13, y + j, 3, 1, rim ? C(kGray, 14) : C(kGray, 2));
    c.Px(13, y + j, j > 4 && j < 11 ? C(kGray, 14) : 0);
    c.Fill(16, y + j, 16, 1, rim ? C(kGray, 14) : C(kGray, 2));
    c.Fill(32, y + j, 3, 1, rim ? C(kGray, 14) : C(kGray, 2));
    c.Px(34, y + j, j > 4 && j < 11 ? C(kGray, 14) : 0);
  }
  // The two 16-pixel fills cover rows 5..10; rows 5 and 6 are 4 or 5 shades brighter as a
  // highlight. The fill at x 48 is always orange, while the one at x 64 uses the caller's ramp.
  for (int j = 5; j <= 10; ++j) {
    c.Fill(48, y + j, 16, 1, C(kOrange, 8 + (j <= 6 ? 4 : 0)));
    c.Fill(64, y + j, 16, 1, C(fillRamp, 9 + (j <= 6 ? 5 : 0)));
  }
}

void WriteSystem2Graphic(const std::string& folder) {
  TCanvas c(80, 96);
  // Three 16-pixel-wide animation frames sit side by side. In each, the upper 16x16 cell holds the
  // target marker and the lower cell the active member marker.
  for (int frame = 0; frame < 3; ++frame) {
    // Target marker: a golden arrow bobbing down.
    const int x = frame * 16, bob = frame;
    // Row widths 12, 10, ..., 2, each starting one pixel further right, keep the triangle centred
    // on x+8 and pointing down. bob lowers the whole arrow one pixel per frame, and the shade
    // falls from 14 to 9 toward the tip.
    for (int row = 0; row < 6; ++row) c.Fill(x + 2 + row, 3 + bob + row, 12 - 2 * row, 1, C(kGold, 14 - row));
    c.Outline(x, 0, 16, 16, C(kBrown, 2));
    // Active member marker: a pulsing white diamond.
    const int r = 3 + frame;
    // r grows 3, 4, 5 across frames, and row d is 2 * (r - |d|) + 1 wide, centred on x+8. Frame 0
    // therefore spans rows 21..27 and is 7 pixels wide at row 24.
    for (int d = -r; d <= r; ++d) c.Fill(x + 8 - (r - std::abs(d)), 24 + d, 2 * (r - std::abs(d)) + 1, 1, C(kSky, 11 + frame * 2));
    c.Outline(x, 16, 16, 16, C(kBlue, 2));
  }
  GaugeRow(c, 32, kGreen);
  GaugeRow(c, 48, kWater);
  GaugeRow(c, 64, kGold);
  // Here the shadow digit goes at (8d+2, 84) and the light digit one pixel up and left of it.
  for (int d = 0; d < 10; ++d) {
    c.Digit(8 * d + 2, 84, d, 2, C(kGray, 1));
    c.Digit(8 * d + 1, 83, d, 2, C(kGray, 15));
  }
  c.Save(folder, "System2/Blue2.png");
}

// ---------------------------------------------------------------- tile set

using Painter = uint8_t (*)(int x, int y);

// Each tile painter masks its coordinates with & 15, so its pattern repeats every 16 pixels and
// matches across pieces that pass canvas coordinates. Grass gives noise below 14 shade 10.
// Otherwise the shade is 6 plus bit 6 of the noise, plus one more where (x + y) & 15 is 15.
uint8_t GrassAt(int x, int y) {
  const uint8_t n = Noise(x & 15, y & 15, 1);
  if (n < 14) return C(kGreen, 10);
  return C(kGreen, 6 + (n >> 6 & 1) + ((x + y) & 15) / 15);
}
uint8_t MeadowAt(int x, int y) {
  const uint8_t n = Noise(x & 15, y & 15, 2);
  // Low noise values become rare pink or gold flowers; the rest take shade 9 or 10 from the
  // noise's top bit.
  if (n < 8) return C(kPink, 13);
  if (n < 16) return C(kGold, 14);
  return C(kGreen, 9 + (n >> 7));
}
uint8_t DirtAt(int x, int y) {
  const uint8_t n = Noise(x & 15, y & 15, 3);
  // Noise below 20 gives dark pebbles (shade 6), up to 199 plain dirt (9), and above that light
  // grit (10).
  return C(kBrown, n < 20 ? 6 : n < 200 ? 9 : 10);
}
uint8_t HedgeAt(int x, int y) {
  const uint8_t n = Noise(x & 15, y & 15, 4);
  // n >> 6 adds 0..3, and every row except each fourth adds one more. That gives shades 3..7 with
  // a darker line every 4 rows.
  return C(kLeaf, 3 + (n >> 6) + ((y & 3) == 0 ? 0 : 1));
}
uint8_t StoneWallAt(int x, int y) {
  // row is the 4-pixel brick course 0..3, and odd courses shift by 4 so 8-wide bricks stagger.
  // Mortar is the last row of each course and column 7 of each brick. For example, x 3 is brick on
  // course 0 but mortar on course 1, since (3 + 4) % 8 is 7.
  const int row = (y & 15) / 4, brickX = ((x & 15) + (row & 1) * 4) % 8;
  if ((y & 3) == 3 || brickX == 7) return C(kStone, 4);
  return C(kStone, 8 + (Noise(x / 8, y / 4, 5) >> 6));
}
uint8_t CobbleAt(int x, int y) {
  // Stones are 5 rows tall and 6 pixels wide, each row offset by 3. j % 5 == 4 and ox == 5 are the
  // mortar lines. The shade is keyed to the stone's own column and row, so one stone shares one
  // value.
  const int i = x & 15, j = y & 15, row = j / 5, ox = (i + row * 3) % 6;
  if (j % 5 == 4 || ox == 5) return C(kStone, 5);
  return C(kStone, 9 + (Noise((i + row * 3) / 6, row, 11) >> 6));
}
uint8_t SandAt(int x, int y) { return C(kGold, 11 + (Noise(x & 15, y & 15, 6) >> 7)); }
uint8_t CarpetAt(int x, int y) {
  const int ex = x & 15, ey = y & 15;
  // Gold lines at offsets 2 and 13 on both axes frame each 16-pixel cell, and a red checker of
  // shades 6 and 7 fills the rest.
  return (ex == 2 || ey == 2 || ex == 13 || ey == 13) ? C(kGold, 11) : C(kRed, 6 + ((ex + ey) & 1));
}
uint8_t WaterAt(int x, int y, int frame, bool deep) {
  // wave runs over 16 pixels and moves 5 pixels per frame, with each 4-row band offset by 3 more.
  // On the second row of a band, a 3-pixel streak is 5 shades lighter. deep lowers the base shade
  // from 8 to 5.
  const int wave = (x + frame * 5 + (y / 4) * 3) % 16;
  const int base = deep ? 5 : 8;
  if ((y & 3) == 1 && wave < 3) return C(kWater, base + 5);
  return C(kWater, base + ((x / 2 + y) & 1));
}

// Signed distance of a pixel centre to a rounded rectangle (negative inside).
double RoundRectDistance(double px, double py, double left, double top, double right, double bottom, double radius) {
  // hx and hy are the half-sizes minus the radius, so the straight edges shrink to make room for
  // the corner arcs. qx and qy are how far the point lies beyond that inner box.
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
  const double qx = std::max(std::abs(px - cx) - hx, 0.0), qy = std::max(std::abs(py - cy) - hy, 0.0);
  const double outside = std::sqrt(qx * qx + qy * qy);
  const double inside = std::min(std::max(std::abs(px - cx) - hx, std::abs(py - cy) - hy), 0.0);
  // For left 2, right 14 and radius 4 (so hx 2), a pixel centre at x 2.5 on the middle row gives
  // 5.5 - 2 - 4 = -0.5, x 3.5 gives -1.5, and x 1.5 gives 0.5.
  return outside + inside - radius;
}

// A region of an autotile or water piece: inside, a rim, or the neighbour terrain.
template <typename Inside, typename Outside>
void PaintRegion(TCanvas& c, int x0, int y0, int w, int h, double left, double top, double right, double bottom,
                 Inside inside, uint8_t rim, Outside outside) {
  // Distances below -1 take the inside painter, -1 up to 0.5 the rim, and the rest the outside
  // painter. With the numbers above, x 3.5 is inside, 2.5 is rim and 1.5 is outside. Both painters
  // get canvas coordinates, so textures line up with plain tiles.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = RoundRectDistance(x + 0.5, y + 0.5, left, top, right, bottom, 4);
      c.Px(x0 + x, y0 + y, d < -1 ? inside(x0 + x, y0 + y) : d < 0.5 ? rim : outside(x0 + x, y0 + y));
    }
}

// The inner-corner piece: inside everywhere but small notches at the corners.
template <typename Inside, typename Outside>
void PaintInnerCorners(TCanvas& c, int x0, int y0, Inside inside, uint8_t rim, Outside outside) {
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // d is the distance from the pixel centre to the nearest of the four tile corners. Under 3
      // shows the outside terrain and under 4.5 the rim, leaving a quarter-circle notch of
      // neighbour terrain at each corner.
      double d = 99;
      for (int cy : {0, 16})
        for (int cx : {0, 16}) d = std::min(d, std::hypot(x + 0.5 - cx, y + 0.5 - cy));
      c.Px(x0 + x, y0 + y, d < 3 ? outside(x0 + x, y0 + y) : d < 4.5 ? rim : inside(x0 + x, y0 + y));
    }
}

// One 48x64 autotile block in the standard arrangement.
template <typename Inside, typename Outside>
void PaintAutotile(TCanvas& c, int bx, int by, Inside inside, uint8_t rim, Outside outside) {
  PaintRegion(c, bx, by, 16, 16, 2, 2, 14, 14, inside, rim, outside);          // isolated
  // This rectangle reaches 8 pixels past every side, so even a border pixel's distance is at most
  // -8.5 and the whole tile is inside.
  PaintRegion(c, bx + 16, by, 16, 16, -8, -8, 24, 24, inside, rim, outside);   // whole
  PaintInnerCorners(c, bx + 32, by, inside, rim, outside);                     // inner corners
  // The 48x48 blob is one rounded rectangle 3 pixels in from each side. Its outer 16-pixel parts
  // show edges and corners with rim and grass, and the centre part is solid inside.
  PaintRegion(c, bx, by + 16, 48, 48, 3, 3, 45, 45, inside, rim, outside);     // the 3x3 blob
}

// The water pieces of one water kind at one animation frame.
void PaintWater(TCanvas& c, int x0, int frame, bool rocky) {
  // The water painter captures the frame so each column animates. The shore painter and the rim
  // colour switch between a grass-and-sand bank and a stone bank.
  auto water = [frame](int x, int y) { return WaterAt(x, y, frame, false); };
  auto shore = [rocky](int x, int y) { return rocky ? StoneWallAt(x, y) : GrassAt(x, y); };
  const uint8_t rim = rocky ? C(kStone, 12) : C(kGold, 12);
  PaintRegion(c, x0, 0, 16, 16, 2, 2, 14, 14, water, rim, shore);        // isolated pond
  // This rectangle reaches past the top and bottom, so water runs through vertically with shore
  // only at the sides; the next piece is the same turned sideways.
  PaintRegion(c, x0, 16, 16, 16, 3, -8, 13, 24, water, rim, shore);      // shores left and right
  PaintRegion(c, x0, 32, 16, 16, -8, 3, 24, 13, water, rim, shore);      // shores above and below
  PaintInnerCorners(c, x0, 48, water, rim, shore);                       // inner corners
}

void PaintOpenWater(TCanvas& c, int x0, int frame) {
  // Rows 64..79 are plain water and rows 80..95 water with a one-pixel foam border. Rows 96..111
  // are deep water with a dark border, and rows 112..127 deep water with no border.
  for (int y = 64; y < 80; ++y)
    for (int x = 0; x < 16; ++x) c.Px(x0 + x, y, WaterAt(x, y, frame, false));
  for (int y = 80; y < 96; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool foam = x == 0 || y == 80 || x == 15 || y == 95;
      c.Px(x0 + x, y, foam ? C(kWater, 14) : WaterAt(x, y, frame, false));
    }
  for (int y = 96; y < 128; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool rim = y < 112 && (x == 0 || x == 15 || y == 96 || y == 111);
      c.Px(x0 + x, y, rim ? C(kWater, 3) : WaterAt(x, y, frame, true));
    }
}

// 16x16 cell origin of lower tile k and of upper tile k.
void LowerCell(int k, int& x, int& y) {
  // Positions are built in 8-pixel units. Tile k sits in column k % 6 of a six-wide grid at row (k
  // % 96) / 6, and every 96 tiles start a new grid 96 pixels to the right. Tile 7 lands at (208,
  // 16).
  x = ((k / 96) * 12 + 24 + (k % 6) * 2) * 8;
  y = (((k % 96) / 6) * 2) * 8;
}
void UpperCell(int k, int& x, int& y) {
  // Upper tiles follow the lower scheme, offset by 48 tiles and 96 pixels, starting at x 288 and
  // row 8. Since 48 is a multiple of 6, k % 6 equals m % 6. Tile 1 lands at (304, 128) and tile 16
  // at (352, 160).
  const int m = k + 48;
  x = ((m / 96) * 12 + 36 + (k % 6) * 2) * 8;
  y = (((m % 96) / 6) * 2) * 8;
}

template <typename Painter16>
void Tile(TCanvas& c, int x0, int y0, Painter16 paint) {
  // Unlike PaintRegion, paint receives cell-local coordinates 0..15. Since cells start on 16-pixel
  // boundaries and the painters mask with & 15, the result is the same as passing canvas
  // coordinates.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) c.Px(x0 + x, y0 + y, paint(x, y));
}

void PaintLowerTiles(TCanvas& c) {
  int x = 0, y = 0;
  // at writes tile k's cell origin into x and y, and the Tile call after the comma reads them; the
  // comma operator fixes that order.
  auto at = [&](int k) { LowerCell(k, x, y); };
  at(0), Tile(c, x, y, [](int i, int j) { return GrassAt(i, j); });
  at(1), Tile(c, x, y, [](int i, int j) { return MeadowAt(i, j); });
  at(2), Tile(c, x, y, [](int i, int j) { return DirtAt(i, j); });
  at(3), Tile(c, x, y, [](int i, int j) {  // wooden floor
    // A row where j & 3 is 3 is the dark gap between 4-pixel planks. The seam column moves by 5
    // per plank (0, 5, 10, 15), and (i + 3j) % 7 == 0 adds a light grain pixel.
    return (j & 3) == 3 ? C(kBrown, 4) : (i == ((j / 4) * 5) % 16 ? C(kBrown, 5) : C(kBrown, 9 + ((i + j * 3) % 7 == 0)));
  });
  at(4), Tile(c, x, y, [](int i, int j) {  // stone floor
    // The tile is four 8x8 slabs with dark joints in row and column 7; each slab's shade comes
    // from the noise of its slab index.
    return (i & 7) == 7 || (j & 7) == 7 ? C(kStone, 6) : C(kStone, 11 + (Noise(i / 8, j / 8, 9) >> 7));
  });
  at(5), Tile(c, x, y, [](int i, int j) { return CarpetAt(i, j); });
  at(6), Tile(c, x, y, [](int i, int j) {  // house wall of light plaster with timber
    if (j == 15) return C(kBrown, 4);
    if (i == 0 || i == 15) return C(kBrown, 6);
    return C(kSkin, 13 + (Noise(i, j, 10) >> 7));
  });
  at(7), Tile(c, x, y, [](int i, int j) {  // red roof tiles
    // shift staggers every other 4-row course by 4, so the joints at ((i + shift) & 7) == 0
    // alternate. Each course's bottom row is dark and its top row two shades lighter.
    const int shift = ((j / 4) & 1) * 4;
    if ((j & 3) == 3) return C(kRed, 4);
    return ((i + shift) & 7) == 0 ? C(kRed, 5) : C(kRed, 8 + ((j & 3) == 0 ? 2 : 0));
  });
  at(8), Tile(c, x, y, [](int i, int j) {  // roof ridge
    // The top five rows form the ridge cap, with a dark line at row 4 and alternating columns for
    // texture; below it the roof courses continue.
    if (j < 5) return j == 4 ? C(kRed, 3) : C(kRed, 10 + (i & 1));
    const int shift = ((j / 4) & 1) * 4;
    return (j & 3) == 3 ? C(kRed, 4) : (((i + shift) & 7) == 0 ? C(kRed, 5) : C(kRed, 8));
  });
  at(9), Tile(c, x, y, [](int, int) { return C(kGray, 1); });
  at(10), Tile(c, x, y, [](int i, int j) {  // shop counter
    // Rows 0..4 are the light counter top with a brighter edge, row 5 a dark lip, and below it
    // panels split every 4 columns.
    if (j < 5) return j == 0 ? C(kBrown, 13) : C(kBrown, 11);
    if (j == 5) return C(kBrown, 3);
    return (i & 3) == 0 ? C(kBrown, 5) : C(kBrown, 8);
  });
  at(11), Tile(c, x, y, [](int i, int j) { return CobbleAt(i, j); });
  at(12), Tile(c, x, y, [](int i, int j) {  // blue roof
    const int shift = ((j / 4) & 1) * 4;
    if ((j & 3) == 3) return C(kBlue, 3);
    return ((i + shift) & 7) == 0 ? C(kBlue, 5) : C(kBlue, 8 + ((j & 3) == 0 ? 2 : 0));
  });
  at(13), Tile(c, x, y, [](int i, int j) { return SandAt(i, j); });
}

void PaintUpperTiles(TCanvas& c) {
  int x = 0, y = 0;
  auto at = [&](int k) { UpperCell(k, x, y); };
  // 1: a wooden door in its frame.
  at(1);
  // A dark 12x15 frame with a lighter inset panel; plank lines at columns 5, 8 and 11 and a gold
  // knob follow.
  c.Fill(x + 2, y + 1, 12, 15, C(kBrown, 4));
  c.Fill(x + 3, y + 2, 10, 14, C(kBrown, 8));
  for (int i = 5; i < 13; i += 3) c.Fill(x + i, y + 2, 1, 14, C(kBrown, 6));
  c.Px(x + 11, y + 9, C(kGold, 14));
  // 2 and 3: a treasure chest, closed and open.
  for (int open = 0; open < 2; ++open) {
    // The box body and gold band are shared, and only the lid differs. Closed puts the lid on top
    // with a gold lock. Open raises it to rows 1..3 and shows a dark interior with a gleam.
    at(2 + open);
    c.Fill(x + 2, y + 7, 12, 8, C(kBrown, 7));
    c.Fill(x + 2, y + 10, 12, 1, C(kGold, 12));
    if (open == 0) {
      c.Fill(x + 2, y + 3, 12, 4, C(kBrown, 9));
      c.Fill(x + 7, y + 6, 2, 3, C(kGold, 14));
    } else {
      c.Fill(x + 2, y + 1, 12, 3, C(kBrown, 9));
      c.Fill(x + 3, y + 5, 10, 2, C(kGray, 2));
      c.Px(x + 6, y + 5, C(kGold, 15));
    }
    c.Outline(x, y, 16, 16, C(kBrown, 1));
  }
  // 4: a tree top (drawn above characters), 5: its trunk.
  at(4);
  // Three ellipses of shades 5, 8 and 11, each smaller and shifted up and left, shade the crown.
  c.Ellipse(x + 8, y + 9, 8, 7, C(kLeaf, 5));
  c.Ellipse(x + 7, y + 7, 6, 5, C(kLeaf, 8));
  c.Ellipse(x + 6, y + 5, 3, 2, C(kLeaf, 11));
  at(5);
  // The trunk with a highlight stripe stands on a dark ground shadow, with the lower edge of the
  // crown over its top.
  c.Fill(x + 6, y, 4, 12, C(kBrown, 6));
  c.Fill(x + 7, y, 1, 12, C(kBrown, 9));
  c.Ellipse(x + 8, y + 13, 6, 2, C(kLeaf, 3));
  c.Ellipse(x + 8, y + 3, 7, 4, C(kLeaf, 6));
  // 6: a sign post.
  at(6);
  c.Fill(x + 7, y + 8, 2, 8, C(kBrown, 5));
  c.Fill(x + 2, y + 2, 12, 7, C(kBrown, 10));
  c.Fill(x + 4, y + 4, 8, 1, C(kBrown, 5));
  c.Fill(x + 4, y + 6, 6, 1, C(kBrown, 5));
  c.Outline(x, y, 16, 16, C(kBrown, 2));
  // 7: a barrel, 8: a clay pot.
  at(7);
  c.Ellipse(x + 8, y + 9, 6, 7, C(kBrown, 8));
  c.Fill(x + 2, y + 5, 12, 1, C(kStone, 6));
  c.Fill(x + 2, y + 12, 12, 1, C(kStone, 6));
  c.Outline(x, y, 16, 16, C(kBrown, 2));
  at(8);
  c.Ellipse(x + 8, y + 10, 5, 5, C(kOrange, 7));
  c.Fill(x + 6, y + 3, 4, 3, C(kOrange, 6));
  c.Outline(x, y, 16, 16, C(kBrown, 2));
  // 9: a window in a wall.
  at(9);
  c.Fill(x + 3, y + 3, 10, 9, C(kBrown, 5));
  c.Fill(x + 4, y + 4, 8, 7, C(kSky, 11));
  c.Fill(x + 7, y + 4, 2, 7, C(kBrown, 5));
  c.Fill(x + 4, y + 7, 8, 1, C(kBrown, 5));
  // 10: a fence, 11: a flower pot, 12: a lamp top (above characters), 13: its post.
  at(10);
  c.Fill(x, y + 6, 16, 2, C(kBrown, 9));
  c.Fill(x, y + 11, 16, 2, C(kBrown, 9));
  c.Fill(x + 3, y + 3, 2, 13, C(kBrown, 10));
  c.Fill(x + 11, y + 3, 2, 13, C(kBrown, 10));
  c.Outline(x, y, 16, 16, C(kBrown, 3));
  at(11);
  c.Fill(x + 4, y + 10, 8, 6, C(kOrange, 6));
  c.Ellipse(x + 5, y + 7, 2.5, 2.5, C(kPink, 11));
  c.Ellipse(x + 10, y + 6, 2.5, 2.5, C(kGold, 13));
  c.Ellipse(x + 8, y + 9, 2, 2, C(kGreen, 8));
  at(12);
  // The lamp glow sits between a grey cap and a stub at the cell bottom, which the post tile below
  // continues.
  c.Fill(x + 5, y + 6, 6, 8, C(kGold, 14));
  c.Fill(x + 4, y + 4, 8, 2, C(kGray, 4));
  c.Fill(x + 7, y + 14, 2, 2, C(kGray, 4));
  c.Outline(x, y, 16, 16, C(kGray, 2));
  at(13);
  c.Fill(x + 7, y, 2, 14, C(kGray, 4));
  c.Fill(x + 5, y + 13, 6, 3, C(kGray, 3));
  // 14: a shop sign with a coin, 15: an inn sign with a bed.
  for (int s = 0; s < 2; ++s) {
    at(14 + s);
    c.Fill(x + 1, y + 3, 14, 10, C(kBrown, 10));
    c.Fill(x + 2, y + 4, 12, 8, C(kBrown, 12));
    // s 0 draws a gold coin on the board, and s 1 a blue blanket with a white pillow.
    if (s == 0) {
      c.Ellipse(x + 8, y + 8, 3.5, 3.5, C(kGold, 11));
    } else {
      c.Fill(x + 4, y + 7, 8, 3, C(kBlue, 9));
      c.Fill(x + 4, y + 6, 3, 2, C(kGray, 14));
    }
    c.Outline(x, y, 16, 16, C(kBrown, 2));
  }
  // 16: a star sparkle (above characters).
  at(16);
  c.Line(x + 8, y + 2, x + 8, y + 14, C(kGold, 15));
  c.Line(x + 2, y + 8, x + 14, y + 8, C(kGold, 15));
  c.Line(x + 5, y + 5, x + 11, y + 11, C(kGold, 12));
  c.Line(x + 11, y + 5, x + 5, y + 11, C(kGold, 12));
}

void PaintAnimatedTiles(TCanvas& c) {
  // Four frames, 16 pixels apart from y 64, go in columns 48, 64 and 80, beside the open water.
  for (int frame = 0; frame < 4; ++frame) {
    const int y = 64 + frame * 16;
    // 3: a fountain basin with a rising spout.
    Tile(c, 48, y, [](int i, int j) { return CobbleAt(i, j); });
    c.Ellipse(56, y + 10, 7, 5, C(kStone, 10));
    c.Ellipse(56, y + 10, 5, 3.5, C(kWater, 9 + (frame & 1)));
    // The spout's top rises one pixel per frame while its bottom stays at y + 10. The two droplets
    // move one pixel inward per frame.
    c.Fill(55, y + 2 + frame, 2, 8 - frame, C(kWater, 14));
    c.Px(53 + frame, y + 3, C(kWater, 15));
    c.Px(59 - frame, y + 4, C(kWater, 15));
    // 4: a flickering camp fire.
    Tile(c, 64, y, [](int i, int j) { return DirtAt(i, j); });
    c.Fill(66, y + 12, 12, 2, C(kBrown, 5));
    // The flame rises a pixel on odd frames and widens on frame 2, and its inner core shrinks on
    // odd frames.
    c.Ellipse(72, y + 9 - (frame & 1), 4 + (frame == 2), 5, C(kOrange, 9));
    c.Ellipse(72, y + 10, 2, 3 - (frame & 1), C(kGold, 14));
    // 5: a twinkling star flower.
    Tile(c, 80, y, [](int i, int j) { return GrassAt(i, j); });
    // r is 2, 3, 4, 3 over frames 0..3, so the sparkle grows and shrinks.
    const int r = 2 + (frame == 1 || frame == 3) + (frame == 2) * 2;
    c.Line(88 - r, y + 8, 88 + r, y + 8, C(kGold, 15));
    c.Line(88, y + 8 - r, 88, y + 8 + r, C(kGold, 15));
    c.Px(88, y + 8, C(kGray, 15));
  }
}

void WriteChipSet(const std::string& folder) {
  TCanvas c(480, 256);
  // Water pieces fill columns 0..47 (grass bank) and 48..95 (stone bank), one 16-pixel column per
  // frame. Open water uses columns 0..47 below row 64.
  for (int frame = 0; frame < 3; ++frame) {
    PaintWater(c, frame * 16, frame, false);
    PaintWater(c, 48 + frame * 16, frame, true);
    PaintOpenWater(c, frame * 16, frame);
  }
  PaintAnimatedTiles(c);
  auto grass = [](int x, int y) { return GrassAt(x, y); };
  // Autotiles 6..11: meadow, path, hedge, stone wall, sand, carpet (outside: grass).
  PaintAutotile(c, 0, 128, [](int x, int y) { return MeadowAt(x, y); }, C(kGreen, 5), grass);
  PaintAutotile(c, 48, 128, [](int x, int y) { return DirtAt(x, y); }, C(kBrown, 7), grass);
  PaintAutotile(c, 0, 192, [](int x, int y) { return HedgeAt(x, y); }, C(kLeaf, 1), grass);
  PaintAutotile(c, 48, 192, [](int x, int y) { return StoneWallAt(x, y); }, C(kStone, 3), grass);
  PaintAutotile(c, 96, 0, [](int x, int y) { return SandAt(x, y); }, C(kGold, 8), grass);
  PaintAutotile(c, 144, 0, [](int x, int y) { return CarpetAt(x, y); }, C(kRed, 3),
                [](int x, int y) { return C(kBrown, 9 + ((x + y * 3) % 7 == 0)); });
  PaintLowerTiles(c);
  PaintUpperTiles(c);
  c.Save(folder, "ChipSet/Town.png");
}

// ---------------------------------------------------------------- characters

// How one person looks: ramps and shades of hair, clothes and trousers.
struct TLook {
  // Each ramp pairs with a shade. DrawPerson uses tunicShade - 3 for trim and WriteFaces
  // tunicShade - 1 for a hood, while legs take fixed shades 5 and 3 of legRamp.
  int hairRamp, hairShade;
  int tunicRamp, tunicShade;
  int legRamp;
  bool hood;   // a hood or hat in the tunic colour
  bool beard;  // a white beard (the elder)
};

// One 24x32 walking cell: direction 0 up, 1 right, 2 down, 3 left; frame 0..2.
void DrawPerson(TCanvas& c, int x0, int y0, int dir, int frame, const TLook& look) {
  // Frame 1 stands still; frames 0 and 2 step with opposite signs.
  const int step = frame == 0 ? -1 : frame == 2 ? 1 : 0;
  const uint8_t skin = C(kSkin, 10), hair = C(look.hairRamp, look.hairShade);
  const uint8_t tunic = C(look.tunicRamp, look.tunicShade), tunicDark = C(look.tunicRamp, look.tunicShade - 3);
  const uint8_t legs = C(look.legRamp, 5), shoes = C(kHair, 3);
  // Legs.
  if (dir == 0 || dir == 2) {
    // In front and back views, the legs lengthen and shorten opposite each other. With step -1,
    // the left leg covers rows 25..30 with its shoe at row 30, and the right leg rows 25..28 with
    // its shoe at 28.
    c.Fill(x0 + 8, y0 + 25, 3, 5 + (step < 0 ? 1 : step > 0 ? -1 : 0), legs);
    c.Fill(x0 + 13, y0 + 25, 3, 5 + (step > 0 ? 1 : step < 0 ? -1 : 0), legs);
    c.Fill(x0 + 8, y0 + 29 + (step < 0 ? 1 : step > 0 ? -1 : 0), 3, 1, shoes);
    c.Fill(x0 + 13, y0 + 29 + (step > 0 ? 1 : step < 0 ? -1 : 0), 3, 1, shoes);
  } else {
    // Side view draws two legs with the second in the darker shade 3, and only the first gets a
    // shoe. At step 0 they overlap at x 10 and 11; at step -1 they part to x 8 and 13.
    c.Fill(x0 + 10 + step * 2, y0 + 25, 3, 5, legs);
    c.Fill(x0 + 11 - step * 2, y0 + 25, 3, 5, C(look.legRamp, 3));
    c.Fill(x0 + 10 + step * 2, y0 + 29, 3, 1, shoes);
  }
  // Body and arms.
  c.Fill(x0 + 7, y0 + 15, 10, 11, tunic);
  c.Fill(x0 + 7, y0 + 22, 10, 1, tunicDark);
  if (dir == 0 || dir == 2) {
    // The arms move one pixel against the step, and each hand follows its sleeve. In side view, a
    // single arm swings opposite to the first leg.
    c.Fill(x0 + 5, y0 + 16 + step, 2, 7, tunicDark);
    c.Fill(x0 + 17, y0 + 16 - step, 2, 7, tunicDark);
    c.Fill(x0 + 5, y0 + 23 + step, 2, 2, skin);
    c.Fill(x0 + 17, y0 + 23 - step, 2, 2, skin);
  } else {
    c.Fill(x0 + 11 - step * 2, y0 + 16, 3, 7, tunicDark);
    c.Fill(x0 + 11 - step * 2, y0 + 23, 3, 2, skin);
  }
  // Head.
  c.Ellipse(x0 + 12, y0 + 9, 7, 7, skin);
  const uint8_t top = look.hood ? tunic : hair;
  for (int y = 1; y < 17; ++y)
    for (int x = 4; x < 21; ++x) {
      if (c.At(x0 + x, y0 + y) != skin || y > 15) continue;
      // Rows above 7 always take hair or hood. The back view covers the whole head, facing right
      // covers columns left of 10, facing left columns right of 14, and the front view only the
      // sides outside columns 7..17 above row 12.
      bool covered = y < 7;
      if (dir == 0) covered = true;
      if (dir == 1) covered = covered || x < 10;
      if (dir == 3) covered = covered || x > 14;
      if (dir == 2) covered = covered || ((x < 7 || x > 17) && y < 12);
      if (covered) c.Px(x0 + x, y0 + y, top);
    }
  // The beard shifts 2 pixels toward the side being faced and is left out in the back view.
  if (look.beard && dir != 0) c.Ellipse(x0 + 12 + (dir == 1 ? 2 : dir == 3 ? -2 : 0), y0 + 14, 4, 3, C(kGray, 14));
  const uint8_t eye = C(kHair, 1);
  // The front view gets two eyes, side views one on the facing side, and the back view none.
  if (dir == 2) {
    c.Fill(x0 + 9, y0 + 9, 2, 2, eye);
    c.Fill(x0 + 14, y0 + 9, 2, 2, eye);
  } else if (dir == 1) {
    c.Fill(x0 + 15, y0 + 9, 2, 2, eye);
  } else if (dir == 3) {
    c.Fill(x0 + 8, y0 + 9, 2, 2, eye);
  }
  c.Outline(x0, y0, 24, 32, C(kGray, 1));
}

// The looks of the eight characters of the sheet "People": three heroes,
// then the elder, the merchant, the innkeeper, a child and a guard.
constexpr TLook kPeople[8] = {
    {kOrange, 10, kRed, 9, kStone, false, false},     // Aria, the knight
    {kHair, 4, kBlue, 9, kBrown, true, false},        // Bram, the mage
    {kGold, 13, kGreen, 8, kBrown, false, false},     // Cleo, the ranger
    {kGray, 13, kPurple, 8, kPurple, false, true},    // the elder
    {kHair, 6, kGold, 10, kBrown, false, false},      // the merchant
    {kRed, 6, kPink, 10, kStone, false, false},       // the innkeeper
    {kGold, 12, kWater, 10, kBlue, false, false},     // a child
    {kHair, 3, kStone, 10, kStone, true, false},      // a guard
};

void WriteCharSet(const std::string& folder) {
  TCanvas c(288, 256);
  // Four people go across at 72 pixels (3 frames of 24), and two bands go down at 128 (4
  // directions of 32). Person 5 facing left in frame 2 sits at (72 + 48, 128 + 96), which is (120,
  // 224).
  for (int person = 0; person < 8; ++person)
    for (int dir = 0; dir < 4; ++dir)
      for (int frame = 0; frame < 3; ++frame)
        DrawPerson(c, (person % 4) * 72 + frame * 24, (person / 4) * 128 + dir * 32, dir, frame, kPeople[person]);
  c.Save(folder, "CharSet/People.png");
}

void WriteFaces(const std::string& folder) {
  TCanvas c(192, 192);
  for (int person = 0; person < 8; ++person) {
    const TLook& look = kPeople[person];
    // The faces use 48-pixel cells, four across and two down, in the upper half of the 192x192
    // canvas.
    const int x0 = (person % 4) * 48, y0 = (person / 4) * 48;
    c.Fill(x0 + 1, y0 + 1, 46, 46, C(look.tunicRamp, 3));
    // The shoulders' ellipse is centred two pixels below the cell, so only its top shows under the
    // face.
    c.Ellipse(x0 + 24, y0 + 50, 20, 12, C(look.tunicRamp, look.tunicShade));
    c.Ellipse(x0 + 24, y0 + 24, 14, 15, C(kSkin, 10));
    const uint8_t top = look.hood ? C(look.tunicRamp, look.tunicShade - 1) : C(look.hairRamp, look.hairShade);
    // Hair or hood covers pixels within 17 of (24, 22) that lie above row 17, or on the sides
    // (|dx| > 11) above row 30, framing the face.
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) {
        const double dx = x + 0.5 - 24, dy = y + 0.5 - 22;
        if (dx * dx + dy * dy < 17 * 17 && (y < 17 || (std::abs(dx) > 11 && y < 30))) c.Px(x0 + x, y0 + y, top);
      }
    // The 4x4 eyes each get one white glint. A beard replaces the red mouth line.
    c.Fill(x0 + 17, y0 + 24, 4, 4, C(kHair, 1));
    c.Fill(x0 + 28, y0 + 24, 4, 4, C(kHair, 1));
    c.Px(x0 + 18, y0 + 24, C(kGray, 15));
    c.Px(x0 + 29, y0 + 24, C(kGray, 15));
    if (look.beard) c.Ellipse(x0 + 24, y0 + 35, 8, 5, C(kGray, 14));
    else c.Fill(x0 + 21, y0 + 33, 6, 1, C(kRed, 6));
    c.Outline(x0, y0, 48, 48, C(kGray, 1));
  }
  c.Save(folder, "FaceSet/People.png");
}

// ---------------------------------------------------------------- pictures

void Hills(TCanvas& c, int width, int baseY, int amplitude, double frequency, double phase, int ramp, int shade, int height) {
  for (int x = 0; x < width; ++x) {
    // top follows the sine between baseY - amplitude and baseY. Each column is filled down to
    // height, with its top two rows 2 shades lighter. Later calls paint over earlier ones, so the
    // nearer ridge goes last.
    const int top = baseY - static_cast<int>(amplitude * (0.5 + 0.5 * std::sin(x * frequency + phase)));
    for (int y = top; y < height; ++y) c.Px(x, y, C(ramp, shade + (y - top < 2 ? 2 : 0)));
  }
}

// A kestrel in flight, wings spread, centred on (cx, cy).
void Bird(TCanvas& c, int cx, int cy, int size, uint8_t body, uint8_t wing) {
  // The wings are vertical strokes for i from 0 to 3 * size, mirrored about cx. Body and head
  // ellipses go over them, and a gold beak sits at the top.
  for (int i = 0; i <= size * 3; ++i) {
    const int dy = static_cast<int>(std::abs(i - size * 1.5) * 0.4);
    c.Line(cx - i, cy - size / 2 + dy - i / 4 + size / 2, cx - i, cy + dy - i / 8 + size / 3, wing);
    c.Line(cx + i, cy - size / 2 + dy - i / 4 + size / 2, cx + i, cy + dy - i / 8 + size / 3, wing);
  }
  c.Ellipse(cx, cy + size / 3, size * 0.5, size * 1.2, body);
  c.Ellipse(cx, cy - size * 0.6, size * 0.45, size * 0.45, body);
  c.Fill(cx - 1, cy - size, 3, 2, C(kGold, 13));
}

void WriteTitle(const std::string& folder) {
  TCanvas c(320, 240);
  // The sky runs from shade 3 at the top to 14 at the bottom (y * 12 / 240). The sun is drawn
  // before the hills so they can cover its lower part.
  for (int y = 0; y < 240; ++y) c.Fill(0, y, 320, 1, C(kDusk, 3 + y * 12 / 240));
  c.Ellipse(230, 150, 30, 30, C(kGold, 14));
  Hills(c, 320, 170, 30, 0.021, 1.0, kLeaf, 3, 240);
  Hills(c, 320, 200, 18, 0.037, 2.5, kGreen, 4, 240);
  // A small castle on the far hill.
  c.Fill(60, 118, 40, 40, C(kStone, 5));
  // Three towers stand 20 pixels apart above the keep, with five small blocks along its top and a
  // dark gate in the middle.
  for (int t = 0; t < 3; ++t) c.Fill(56 + t * 20, 104, 8, 20, C(kStone, 6));
  for (int t = 0; t < 5; ++t) c.Fill(60 + t * 9, 114, 4, 4, C(kStone, 5));
  c.Fill(76, 138, 8, 20, C(kGray, 2));
  Bird(c, 230, 100, 8, C(kBrown, 5), C(kBrown, 8));
  const std::string title = "KESTREL";
  // Centring subtracts TextWidth at the same scale (6, then 2) from the 320-pixel width.
  c.Text((320 - TCanvas::TextWidth(title, 6)) / 2, 22, title, 6, C(kGold, 14), C(kDusk, 1));
  const std::string subtitle = "A SMALL ADVENTURE";
  c.Text((320 - TCanvas::TextWidth(subtitle, 2)) / 2, 72, subtitle, 2, C(kGray, 15), C(kDusk, 1));
  c.Save(folder, "Title/Title.png");
}

void WriteGameOver(const std::string& folder) {
  TCanvas c(320, 240);
  // Shade 7 at y 120 falls toward the edges: at y 0 it is 1 + (-720 / 120) + 6 = 1, so the band is
  // brightest in the middle.
  for (int y = 0; y < 240; ++y) c.Fill(0, y, 320, 1, C(kDusk, 1 + std::abs(120 - y) * -6 / 120 + 6));
  const std::string text = "GAME OVER";
  c.Text((320 - TCanvas::TextWidth(text, 5)) / 2, 100, text, 5, C(kRed, 12), C(kGray, 1));
  c.Save(folder, "GameOver/GameOver.png");
}

void WriteBackdrop(const std::string& folder) {
  TCanvas c(320, 160);
  for (int y = 0; y < 160; ++y) c.Fill(0, y, 320, 1, C(kSky, 6 + y * 8 / 100));
  // Four clouds sit 80 pixels apart, every other one 12 pixels lower.
  for (int i = 0; i < 4; ++i) c.Ellipse(40 + i * 80, 30 + (i & 1) * 12, 22, 7, C(kGray, 15));
  Hills(c, 320, 92, 24, 0.028, 0.3, kLeaf, 6, 160);
  Hills(c, 320, 108, 8, 0.05, 1.7, kGreen, 6, 160);
  // Pixels in rows 110..159 with noise below 10 become lighter grass flecks.
  for (int y = 110; y < 160; ++y)
    for (int x = 0; x < 320; ++x)
      if (Noise(x, y, 12) < 10) c.Px(x, y, C(kGreen, 11));
  c.Save(folder, "Backdrop/Field.png");
}

// ---------------------------------------------------------------- battle

void WriteMonsters(const std::string& folder) {
  {
    TCanvas c(64, 56);
    // Two overlapping body ellipses, a highlight up and left, and dark eyes with one glint each
    // make the slime.
    c.Ellipse(32, 36, 26, 18, C(kWater, 7));
    c.Ellipse(32, 30, 20, 18, C(kWater, 9));
    c.Ellipse(24, 22, 6, 4, C(kWater, 13));
    c.Fill(22, 30, 5, 6, C(kGray, 1));
    c.Fill(37, 30, 5, 6, C(kGray, 1));
    c.Px(23, 31, C(kGray, 15));
    c.Px(38, 31, C(kGray, 15));
    c.Outline(0, 0, 64, 56, C(kBlue, 1));
    c.Save(folder, "Monster/Slime.png");
  }
  {
    TCanvas c(72, 48);
    // side -1 and +1 mirror the wings. Each of 28 columns starts 6 pixels from the centre; its top
    // drops a pixel every 3 columns, and its bottom scallops with period 7, when every seventh
    // column is also lighter.
    for (int side = -1; side <= 1; side += 2)
      for (int i = 0; i < 28; ++i) {
        const int x = 36 + side * (6 + i);
        c.Line(x, 14 + i / 3, x, 30 - (i % 7) / 2, C(kPurple, 5 + (i % 7 == 0 ? 3 : 0)));
      }
    c.Ellipse(36, 24, 9, 11, C(kPurple, 7));
    c.Fill(31, 20, 3, 3, C(kRed, 12));
    c.Fill(39, 20, 3, 3, C(kRed, 12));
    c.Line(30, 12, 32, 16, C(kPurple, 7));
    c.Line(42, 12, 40, 16, C(kPurple, 7));
    c.Outline(0, 0, 72, 48, C(kGray, 1));
    c.Save(folder, "Monster/Bat.png");
  }
  {
    TCanvas c(80, 64);
    // Body, head and snout ellipses come first, then ears, four legs in alternating shades, a
    // two-line tail and a gold eye.
    c.Ellipse(44, 36, 24, 13, C(kStone, 8));
    c.Ellipse(20, 26, 12, 10, C(kStone, 9));
    c.Ellipse(10, 30, 7, 4, C(kStone, 10));
    c.Line(16, 12, 18, 20, C(kStone, 7));
    c.Line(24, 12, 24, 20, C(kStone, 7));
    for (int leg = 0; leg < 4; ++leg) c.Fill(26 + leg * 11, 44, 5, 16, C(kStone, 6 + (leg & 1)));
    c.Line(66, 30, 77, 20, C(kStone, 8));
    c.Line(66, 31, 77, 21, C(kStone, 8));
    c.Fill(15, 24, 3, 3, C(kGold, 14));
    c.Outline(0, 0, 80, 64, C(kGray, 1));
    c.Save(folder, "Monster/Wolf.png");
  }
}

// Battle animation cells, 96 pixels, five a row: a slash (cells 0..4) and a
// healing sparkle (cells 5..9).
void WriteBattleAnimation(const std::string& folder) {
  TCanvas c(480, 192);
  // Each of five cells is 96 pixels wide, with the slash in rows 0..95 and the sparkle in rows
  // 96..191.
  for (int n = 0; n < 5; ++n) {
    const int x0 = n * 96;
    // The arc spans sweep * 1.6 radians from angle -2.3: 0.8 radians in cell 0, growing to about
    // 3.04 in cell 4.
    const double sweep = 0.5 + n * 0.35;
    for (int i = 0; i < 120; ++i) {
      const double a = -2.3 + sweep * i / 120.0 * 1.6;
      // The radius runs from 30 to below 38 - |i - 60| / 12, giving 8 pixels thick at i 60 and 3
      // at the ends (r 30..32), so the slash tapers. Radii past 34 form its white edge.
      for (int r = 30; r < 38 - std::abs(i - 60) / 12; ++r) {
        const int x = x0 + 48 + static_cast<int>(r * std::cos(a)), y = 48 + static_cast<int>(r * std::sin(a));
        c.Px(x, y, r > 34 ? C(kGray, 15) : C(kSky, 12));
      }
    }
    const int y0 = 96;
    for (int s = 0; s < 6; ++s) {
      // Six points sit 1.047 radians apart, a sixth of a turn, and rotate 0.4 per cell. Their
      // radius, 10 + 6n, spreads from 10 to 34.
      const double a = s * 1.047 + n * 0.4;
      const int r = 10 + n * 6;
      const int x = x0 + 48 + static_cast<int>(r * std::cos(a)), y = y0 + 48 + static_cast<int>(r * std::sin(a));
      c.Line(x - 3, y, x + 3, y, C(kGreen, 14));
      c.Line(x, y - 3, x, y + 3, C(kGreen, 14));
      c.Px(x, y, C(kGray, 15));
    }
  }
  c.Save(folder, "Battle/Effects.png");
}

// Battle pose strips of one hero, 3 cells of 48x48 a strip: 0 standing,
// 1 attacking, 2 hurt, 3 fallen.
void WriteBattlePoses(const std::string& folder, int person, const std::string& name) {
  TCanvas c(144, 192);
  const TLook& look = kPeople[person];
  // The rows are standing at y 10, attacking at 58, hurt at 106 and fallen from 144. Every figure
  // uses direction 3.
  for (int cell = 0; cell < 3; ++cell) {
    // Standing uses frame 1, and cell 1 sits one pixel lower as a bob.
    DrawPerson(c, cell * 48 + 12, 10 + (cell == 1 ? 1 : 0), 3, 1, look);
    // The attack moves 2 pixels left per cell; cell 0 uses frame 1 and the others frame 0.
    DrawPerson(c, cell * 48 + 12 - cell * 2, 58, 3, cell == 0 ? 1 : 0, look);
    // The hurt figure shifts one pixel right in cell 1. Below, rows 96..143 get every nonzero
    // pixel with (x + y) % 3 == 0 turned red, leaving diagonal stripes over what is drawn.
    DrawPerson(c, cell * 48 + 14 + (cell & 1), 106, 3, 1, look);
  }
  // Hurt: a red flash over the figure.
  for (int y = 96; y < 144; ++y)
    for (int x = 0; x < 144; ++x)
      if (c.At(x, y) != 0 && (x + y) % 3 == 0) c.Px(x, y, C(kRed, 10));
  // Fallen: the hero lying on the ground.
  for (int cell = 0; cell < 3; ++cell) {
    const int x0 = cell * 48;
    // The lying figure is a flat body ellipse 4 pixels tall with the head at its left end.
    c.Ellipse(x0 + 24, 144 + 40, 16, 4, C(look.tunicRamp, look.tunicShade));
    c.Ellipse(x0 + 9, 144 + 38, 5, 5, C(look.hairRamp, look.hairShade));
    c.Outline(x0, 144, 48, 48, C(kGray, 1));
  }
  c.Save(folder, "BattleCharSet/" + name + ".png");
}

// Weapon strips, 3 cells of 64x64: a sword, a staff and a bow, swung.
void WriteWeapons(const std::string& folder) {
  TCanvas c(192, 192);
  for (int cell = 0; cell < 3; ++cell) {
    // The angle steps through -2.2, -1.3 and -0.4 across the three cells.
    const double a = -2.2 + cell * 0.9;
    const int cx = cell * 64 + 32;
    // tip sets x and y to the point length pixels along angle a from (cx, y0 + 32), the centre of
    // the row starting at y0.
    auto tip = [&](int y0, int length, int& x, int& y) {
      x = cx + static_cast<int>(length * std::cos(a));
      y = y0 + 32 + static_cast<int>(length * std::sin(a));
    };
    int x = 0, y = 0;
    // The sword in row 0 has a two-tone blade from the centre to its tip and a gold guard across
    // the centre.
    tip(0, 26, x, y);
    c.Line(cx, 32, x, y, C(kStone, 13));
    c.Line(cx + 1, 32, x + 1, y, C(kStone, 9));
    c.Fill(cx - 3, 30, 7, 3, C(kGold, 11));
    // The staff in row 64 runs from the centre to its tip, which carries an orb.
    tip(64, 24, x, y);
    c.Line(cx, 96, x, y, C(kBrown, 8));
    c.Ellipse(x, y, 3.5, 3.5, C(kWater, 13));
    tip(128, 18, x, y);
    // The bow in row 128 curves from cx + 10 at its middle to cx + 4 at i = ±10 (10 - 6), where
    // the string at x cx + 4 from y 150 to 170 meets it.
    for (int i = -10; i <= 10; ++i) c.Px(cx + static_cast<int>(10 - std::abs(i) * 0.6), 160 + i, C(kBrown, 9));
    c.Line(cx + 4, 150, cx + 4, 170, C(kGray, 14));
  }
  c.Save(folder, "BattleWeapon/Weapons.png");
}

}  // namespace

void WriteDemoGraphics(const std::string& folder) {
  // Each writer builds its own canvas and saves one or more files under folder, so the calls share
  // no state. Persons 0..2 are the first three entries of kPeople.
  WriteSystemGraphic(folder);
  WriteSystem2Graphic(folder);
  WriteChipSet(folder);
  WriteCharSet(folder);
  WriteFaces(folder);
  WriteTitle(folder);
  WriteGameOver(folder);
  WriteBackdrop(folder);
  WriteMonsters(folder);
  WriteBattleAnimation(folder);
  WriteBattlePoses(folder, 0, "Aria");
  WriteBattlePoses(folder, 1, "Bram");
  WriteBattlePoses(folder, 2, "Cleo");
  WriteWeapons(folder);
}

}  // namespace kestrel::demo
