// The graphics library core: 8-bit indexed sheets with their colour tables and
// colour controls, the 16-bit composition board that sheets are drawn onto, the
// 256-step sine and cosine tables and the clipping routines every copy uses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/ErrorMessage.h"
#include "graphics/Bitmap.h"
#include "graphics/GlimmerPng.h"  // EInvalidGraphic, LoadImageFile

namespace kestrel {

class TGlimmerSheet;

// A rectangle in pixels; Right and Bottom are one past the last column and row.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  // Right - Left, saturated to the 32-bit range (negative for an inverted rectangle).
  int32_t Width() const;
  // Bottom - Top, saturated to the 32-bit range.
  int32_t Height() const;
  bool operator==(const TRect&) const = default;
};

// A point in pixels.
struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
};

// The rectangle (left, top, right, bottom).
inline TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) { return TRect{left, top, right, bottom}; }

// A 24-bit colour value as `TGlimmerBoard::FillRect` takes it: red in the low
// byte, then green, then blue.
constexpr uint32_t RGBColor(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint32_t>(red) | (static_cast<uint32_t>(green) << 8) | (static_cast<uint32_t>(blue) << 16);
}

// Size of the main board and of every scene's work boards, in pixels.
constexpr int32_t kBoardWidth = 320;
constexpr int32_t kBoardHeight = 240;

// ---------------------------------------------------------------------------
// Sine and cosine of byte angles (256 steps make a full turn).

// sin(i*pi/128) and cos(i*pi/128) for i = 0..255, exactly 0 at the quarter turns.
extern const std::array<double, 256> SinTable;
extern const std::array<double, 256> CosTable;

// The sine of the angle's low byte (angles wrap modulo 256).
double TableSin(int32_t angle);
// The cosine of the angle's low byte.
double TableCos(int32_t angle);

// ---------------------------------------------------------------------------
// Clipping routines. Every argument that changes is passed by reference; a
// length of 0 or less afterwards means there is nothing to draw. Arithmetic is
// done in 64 bits and saturated, so hostile positions and sizes cannot overflow.

// Cuts a span (pos, len) to 0..limit.
void ClipSpan(int32_t& pos, int32_t& len, int32_t limit);
// ClipSpan horizontally against limitW, then vertically against limitH.
void ClipRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t limitW, int32_t limitH);
// Cuts one side of a copy to 0..limit and moves the other side's start along.
void ClipSpanPair(int32_t& pos, int32_t& otherPos, int32_t& len, int32_t limit);
// Clips a copy of w x h pixels against its source, then its destination.
void ClipCopy(int32_t& srcX, int32_t& srcY, int32_t& dstX, int32_t& dstY, int32_t& w, int32_t& h, int32_t srcLimitW,
              int32_t srcLimitH, int32_t dstLimitW, int32_t dstLimitH);
// Clips one side of a stretched copy where len here matches otherLen on the
// other side; both lengths become 0 when nothing is left to draw.
void ClipScaledSpan(int32_t& pos, int32_t& otherPos, int32_t& len, int32_t& otherLen, int32_t limit);
// Clips a stretched copy against its source, then its destination.
void ClipStretch(int32_t& srcX, int32_t& srcY, int32_t& dstX, int32_t& dstY, int32_t& srcW, int32_t& srcH,
                 int32_t& dstW, int32_t& dstH, int32_t srcLimitW, int32_t srcLimitH, int32_t dstLimitW,
                 int32_t dstLimitH);
// ClipScaledSpan on one side, then on the other side against otherLimit.
void ClipScaledPair(int32_t& pos, int32_t& otherPos, int32_t& len, int32_t& otherLen, int32_t limit,
                    int32_t otherLimit);

// ---------------------------------------------------------------------------

// A tone (red, green, blue, saturation) and a flash (colour, strength) that
// feed the colour table of the sheet that owns it.
class TGlimmerColorControl {
 public:
  explicit TGlimmerColorControl(TGlimmerSheet* owner);
  TGlimmerColorControl(const TGlimmerColorControl&) = delete;
  TGlimmerColorControl& operator=(const TGlimmerColorControl&) = delete;

  // Back to neutral tone and no flash; rebuilds the owner's table when asked and something changed.
  void Reset(bool rebuild);
  // Sets the tone (percent, 100 neutral); does nothing at all when the values are unchanged.
  void SetTone(int32_t red, int32_t green, int32_t blue, int32_t saturation, bool rebuild);
  // Sets the flash colour (0..31 a channel) and level (0..32); does nothing when unchanged.
  void SetFlash(int32_t red, int32_t green, int32_t blue, int32_t level, bool rebuild);
  // Sets tone and flash at once; does nothing when all eight values are unchanged.
  void SetAll(int32_t toneRed, int32_t toneGreen, int32_t toneBlue, int32_t saturation, int32_t flashRed,
              int32_t flashGreen, int32_t flashBlue, int32_t flashLevel, bool rebuild);

  TGlimmerSheet* Owner() const { return fOwner; }
  int32_t ToneRed() const { return fToneRed; }        // percent
  int32_t ToneGreen() const { return fToneGreen; }    // percent
  int32_t ToneBlue() const { return fToneBlue; }      // percent
  int32_t Saturation() const { return fSaturation; }  // percent
  int32_t FlashRed() const { return fFlashRed; }      // 0..31
  int32_t FlashGreen() const { return fFlashGreen; }  // 0..31
  int32_t FlashBlue() const { return fFlashBlue; }    // 0..31
  int32_t FlashLevel() const { return fFlashLevel; }  // 32nds, 0 off

 private:
  TGlimmerSheet* fOwner;
  int32_t fToneRed = 100;
  int32_t fToneGreen = 100;
  int32_t fToneBlue = 100;
  int32_t fSaturation = 100;
  int32_t fFlashRed = 0;
  int32_t fFlashGreen = 0;
  int32_t fFlashBlue = 0;
  int32_t fFlashLevel = 0;
};

// One palette entry; the fourth byte is kept but never read.
struct TPaletteEntry {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  uint8_t Reserved = 0;
  bool operator==(const TPaletteEntry&) const = default;
};

// An 8-bit image of palette indices with its palette, the RGB565 colour table
// the board draws it through, and the effects that shape that table.
class TGlimmerSheet {
 public:
  TGlimmerSheet();
  TGlimmerSheet(const TGlimmerSheet&) = delete;
  TGlimmerSheet& operator=(const TGlimmerSheet&) = delete;

  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  // The indices, row after row from the top (null for an empty sheet).
  uint8_t* Pixels() { return fPixels.data(); }
  const uint8_t* Pixels() const { return fPixels.data(); }

  // Resizes to width x height zeroed pixels (negative sizes count as 0);
  // nothing happens when the size is unchanged. Palette and table stay.
  void SetSize(int32_t width, int32_t height);
  // Zeroes all pixels, the palette and the colour table; the size stays.
  void Clear();
  // Frees the pixels and makes the sheet 0x0.
  void FreeImage();
  // Stores one palette entry without rebuilding the colour table.
  void SetPaletteEntry(int32_t index, uint8_t red, uint8_t green, uint8_t blue);
  // Rebuilds all 256 colour-table entries from palette, tones, flashes and brightness.
  void UpdateColorTable();
  // Turns the hue of palette entries 1..255 by `degrees` and rebuilds the table.
  void RotateHue(int32_t degrees);
  // The rectangle (0, 0, Width, Height).
  TRect BoundsRect() const { return TRect{0, 0, fWidth, fHeight}; }
  // The address of row y; y is not checked.
  uint8_t* ScanLine(int32_t y) { return fPixels.data() + static_cast<ptrdiff_t>(y) * fWidth; }
  const uint8_t* ScanLine(int32_t y) const { return fPixels.data() + static_cast<ptrdiff_t>(y) * fWidth; }

  // Copies an 8-bit bitmap (from `origin` on) and its palette into the sheet;
  // EInvalidGraphic for any other pixel format.
  void CopyFromBitmap(const TBitmap& bitmap, TPoint origin);
  // Clears the sheet, then loads an image file from `origin` on; errors are
  // re-raised only when raiseErrors is true.
  void LoadFromFileAt(const std::string& fileName, TPoint origin, bool raiseErrors);
  // LoadFromFileAt from the origin (0, 0).
  void LoadFromFile(const std::string& fileName, bool raiseErrors);
  // Loads an image built into the program ("EXFONT"); on failure the sheet
  // is left empty and, when raiseErrors, the error passes on.
  void LoadFromResourceName(const std::string& resourceName, bool raiseErrors);
  // Loads an XYZ image built into the program ("LOGO1"), the same way.
  void LoadFromXyzResource(const std::string& resourceName, bool raiseErrors);

  // Reverses every pixel row in place.
  void Mirror();
  // True when the two same-sized rectangles hold the same indices (no clipping).
  bool RectsEqual(const TRect& a, const TRect& b) const;
  // True when every index inside rect is 0 (no clipping).
  bool IsRectEmpty(const TRect& rect) const;
  // True when no index inside rect is 0 (no clipping).
  bool IsRectSolid(const TRect& rect) const;
  // Fills the rectangle, clipped to the sheet, with one palette index.
  void FillRect(const TRect& rect, uint8_t index);
  // Copies a rectangle of another sheet's indices to (x, y), clipped to both
  // sheets; index 0 is skipped when the source is Transparent.
  void Draw(int32_t x, int32_t y, const TGlimmerSheet& source, const TRect& sourceRect);

  std::array<TPaletteEntry, 256> Palette{};
  // RGB565 colour of each index: red bits 15-11, green 10-5, blue 4-0.
  std::array<uint16_t, 256> ColorTable{};
  // When true, index 0 is never drawn.
  bool Transparent = false;
  // 0..255; 255 or more draws opaque, less blends (values below 0 count as 0).
  int32_t Opacity = 255;
  // When true, loading resizes the sheet to the loaded image.
  bool AutoSize = false;
  // The object's own tone and flash.
  TGlimmerColorControl OwnColor;
  // The screen-wide tone and flash.
  TGlimmerColorControl ScreenColor;
  // Percent: 0 black, 100 unchanged, 200 white. The board sets it before drawing.
  int32_t Brightness = 100;

 private:
  void LoadEmbedded(const std::string& resourceName, bool xyz, bool raiseErrors);
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  std::vector<uint8_t> fPixels;
};

// The 16-bit RGB565 composition surface onto which sheets are drawn plainly,
// blended, stretched, zoomed, rotated and waved.
class TGlimmerBoard {
 public:
  // An empty 0x0 board; SetSize gives it its size.
  TGlimmerBoard();
  // A black board of width x height pixels.
  TGlimmerBoard(int32_t width, int32_t height);
  TGlimmerBoard(const TGlimmerBoard&) = delete;
  TGlimmerBoard& operator=(const TGlimmerBoard&) = delete;

  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  // Signed byte distance from one row to the next (0 for an empty board).
  int32_t RowStride() const { return fRowStride; }
  // The address of row 0 (null for an empty board).
  uint16_t* Bits() { return fPixels.data(); }
  const uint16_t* Bits() const { return fPixels.data(); }
  // The address of row y: Bits + y*RowStride bytes; y is not checked.
  uint16_t* ScanLine(int32_t y) {
    return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(fPixels.data()) +
                                       static_cast<ptrdiff_t>(y) * fRowStride);
  }
  const uint16_t* ScanLine(int32_t y) const {
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(fPixels.data()) +
                                             static_cast<ptrdiff_t>(y) * fRowStride);
  }

  // Sets the width, keeping the height (the contents are not kept).
  void SetWidth(int32_t width);
  // Sets the height and measures RowStride again (the contents are not kept).
  void SetHeight(int32_t height);
  // Resizes to width x height and clears; only clears when the size is unchanged.
  void SetSize(int32_t width, int32_t height);
  // Fills the whole board with black.
  void Clear();
  // Fills the rectangle (clipped to the board) with a 24-bit colour (see
  // RGBColor) after applying the board's Brightness.
  void FillRect(const TRect& rect, uint32_t colour);
  // Copies a rectangle of another board's pixels unchanged to (x, y), clipped to both boards.
  void CopyFrom(int32_t x, int32_t y, const TGlimmerBoard& source, const TRect& sourceRect);
  // Draws a rectangle of a sheet at (x, y) through its colour table.
  void Draw(int32_t x, int32_t y, TGlimmerSheet& sheet, const TRect& sourceRect);
  // Draws a sheet rectangle scaled (nearest neighbour) into destRect.
  void StretchDraw(const TRect& destRect, TGlimmerSheet& sheet, const TRect& sourceRect);
  // StretchDraw of `under`, then of `over`, the same rectangle of each; in
  // one pass when neither is scaled or blended and `under` is opaque.
  void StretchDrawLayers(const TRect& destRect, TGlimmerSheet& under, TGlimmerSheet& over, const TRect& sourceRect);
  // Draws a sheet rectangle zoomed and centred on (x, y).
  void DrawZoomed(int32_t x, int32_t y, TGlimmerSheet& sheet, const TRect& sourceRect, int32_t halfWidth,
                  int32_t halfHeight, double zoom);
  // Draws a sheet rectangle zoomed and turned by a 256-step angle so that the
  // source point (Left + anchorX, Top + anchorY) lands on (x, y).
  void DrawRotated(int32_t x, int32_t y, TGlimmerSheet& sheet, const TRect& sourceRect, int32_t anchorX,
                   int32_t anchorY, int32_t angle, double zoom);
  // Draws a sheet rectangle zoomed around (x, y) with every row shifted
  // sideways along a sine wave (phase is a 256-step angle).
  void DrawWaved(int32_t x, int32_t y, TGlimmerSheet& sheet, const TRect& sourceRect, int32_t halfWidth,
                 int32_t halfHeight, int32_t amplitude, int32_t period, int32_t phase, double zoom);

  // Percent applied to every sheet drawn here and to FillRect; the scene fades set it.
  int32_t Brightness = 100;

 private:
  // Gives the sheet this board's brightness, rebuilding its table when they differ.
  void SyncBrightness(TGlimmerSheet& sheet) const;

  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fRowStride = 0;  // bytes
  std::vector<uint16_t> fPixels;
  std::vector<int32_t> fColumnMap;  // reused by the stretched and waved draws
};

}  // namespace kestrel
