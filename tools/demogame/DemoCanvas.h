// Drawing helpers of the demo game's artwork: one shared 256-colour palette of
// sixteen colour ramps and a few primitives on 8-bit palette bitmaps.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/Bitmap.h"

namespace kestrel::demo {

// The sixteen colour ramps of the shared palette, each 16 shades from dark to light.
enum Ramp : int {
  kGray = 0, kBlue, kGreen, kBrown, kRed, kGold, kSkin, kWater,
  kPurple, kOrange, kStone, kLeaf, kPink, kHair, kSky, kDusk
};

// The palette index of a ramp's shade 0..15 (shade 0 of the gray ramp is the
// transparent index 0; drawings use shade 1 and up for dark gray).
constexpr uint8_t C(int ramp, int shade) {
  return static_cast<uint8_t>(ramp * 16 + (shade < 0 ? 0 : shade > 15 ? 15 : shade));
}

// A small deterministic hash of a pixel position, 0..255.
uint8_t Noise(int x, int y, int seed);

// An 8-bit bitmap with the shared palette and clipped drawing.
class TCanvas {
 public:
  TCanvas(int width, int height);

  // Sets one pixel; ignored outside the bitmap.
  void Px(int x, int y, uint8_t index);
  // The pixel at (x, y), 0 outside.
  uint8_t At(int x, int y) const;
  // Fills a rectangle.
  void Fill(int x, int y, int width, int height, uint8_t index);
  // Fills an ellipse centred on (cx, cy) with radii rx, ry (in pixels).
  void Ellipse(double cx, double cy, double rx, double ry, uint8_t index);
  // Draws a straight line of one-pixel width.
  void Line(int x0, int y0, int x1, int y1, uint8_t index);
  // Draws a dark outline around every opaque shape inside a rectangle.
  void Outline(int x, int y, int width, int height, uint8_t index);
  // Draws text in the blocky 5x7 capital font, each pixel `scale` wide,
  // with a one-step shadow when `shadow` is not 0.
  void Text(int x, int y, const std::string& text, int scale, uint8_t index, uint8_t shadow);
  // Width in pixels of Text at a scale.
  static int TextWidth(const std::string& text, int scale);
  // Draws one digit 0..9 of the 3x5 font, each pixel `scale` wide.
  void Digit(int x, int y, int digit, int scale, uint8_t index);
  // Copies a rectangle of another canvas (index 0 included).
  void Copy(int x, int y, const TCanvas& source, int sx, int sy, int width, int height);

  // Writes the bitmap as a PNG file to `folder`/`relativePath`.
  void Save(const std::string& folder, const std::string& relativePath) const;

  TBitmap Bitmap;
};

}  // namespace kestrel::demo
