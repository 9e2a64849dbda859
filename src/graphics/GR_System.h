// The system graphic: window backgrounds and frames, the cursor, text, the
// timer, numbers, gauges, markers and icons, all drawn from the game's system
// graphics and the built-in glyph sheet.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/GlimmerSheet.h"

namespace kestrel {

namespace platform {
class FontRasterizer;
}  // namespace platform

// Draws every window, cursor, text, number, gauge and marker of the game from
// the system graphic (160x80), the second system graphic (80x96), the frame
// picture and the glyph sheet "EXFONT"; text is rendered a character at a
// time into a 12x12 text board by the platform's text output.
class TZetSystemGraphic {
 public:
  // Makes the sheets at their sizes and loads the glyph sheet from the
  // program's resource "EXFONT". Text is rendered by `rasterizer` (not
  // owned), or by the platform's active one when null.
  explicit TZetSystemGraphic(platform::FontRasterizer* rasterizer = nullptr);
  TZetSystemGraphic(const TZetSystemGraphic&) = delete;
  TZetSystemGraphic& operator=(const TZetSystemGraphic&) = delete;

  // Loads the system graphic (folder "System"), the second system graphic and
  // the strip (folder "System2") and, when frameName is not empty, the frame
  // picture (folder "Frame"). A missing or unreadable file raises.
  void LoadGraphics(const std::string& systemName, const std::string& system2Name, const std::string& frameName);
  // The window background colour: the palette entry of system pixel (0,32)
  // as a 24-bit colour (red in the low byte).
  uint32_t BackColor() const;
  // Stores the font setting and picks the text face: "Courier" for 0, "Wrenfont" otherwise.
  void SetFont(int32_t setting);
  // The face text is rendered in.
  const std::string& FaceName() const { return fFaceName; }

  // Window parts, copied as system-graphic indices into a window sheet.
  // Background, then (when both sides exceed 7 pixels) the frame.
  void DrawWindow(TGlimmerSheet& sheet, int32_t x, int32_t y, int32_t width, int32_t height);
  // The 32x32 background stretched (Wallpaper 0) or tiled over the area, opaque.
  void DrawWindowBackground(TGlimmerSheet& sheet, int32_t x, int32_t y, int32_t width, int32_t height);
  // Edges and corners of the frame around the area (nothing below 8x8).
  void DrawWindowFrame(TGlimmerSheet& sheet, int32_t x, int32_t y, int32_t width, int32_t height);
  // The selection cursor (frame 0 or 1) over the rectangle (nothing below 8x8).
  void DrawCursor(TGlimmerSheet& sheet, const TRect& rect, int32_t frame);
  // Draws a text in swatch `colour` (0..19) with its shadow, starting at pen x
  // and 2 pixels below y; characters that would pass the right margin are skipped.
  void DrawText(TGlimmerSheet& sheet, int32_t x, int32_t y, std::string_view text, int32_t colour);

  // Drawn on the display component's main board (nothing when there is none).
  // The 16x8 scroll arrows.
  void DrawUpArrow(int32_t x, int32_t y);
  void DrawDownArrow(int32_t x, int32_t y);
  // The 8x8 icon at (row, column) of the icon block.
  void DrawSmallIcon(int32_t x, int32_t y, int32_t row, int32_t column);
  // The vehicle shadow at opacity value div 4.
  void DrawShadow(int32_t x, int32_t y, int32_t value);
  // The time left as mm:ss in the 8x16 digits; the colon blinks once a second.
  void DrawTimer(int32_t x, int32_t y, int32_t frames);
  // A decimal number in System2's 8x16 digits.
  void DrawNumber(int32_t x, int32_t y, int32_t value);
  // A gauge of kind 0..2 with caps, a 25-pixel frame and `fill` pixels of fill.
  void DrawGauge(int32_t x, int32_t y, int32_t fill, int32_t kind);
  // The same gauge from the translucent strip.
  void DrawStripGauge(int32_t x, int32_t y, int32_t fill, int32_t kind);
  // The animated target marker; `counter` in frames.
  void DrawTargetMarker(int32_t x, int32_t y, int32_t counter);
  // The animated active-member marker; `counter` in frames.
  void DrawActiveMemberMarker(int32_t x, int32_t y, int32_t counter);
  // The frame picture over the whole board.
  void DrawFrameOverlay();

  TGlimmerSheet SystemSheet;   // 160x80
  TGlimmerSheet GlyphSheet;    // 156x48, 52 glyphs of 12x12
  TGlimmerBoard TextBoard;     // 12x12, one rendered character
  int32_t Wallpaper = 0;       // 0 stretched window background, otherwise tiled
  int32_t FontSetting = 0;     // last value given to SetFont
  TGlimmerSheet System2Sheet;  // 80x96
  TGlimmerSheet StripSheet;    // 80x16, translucent copy of System2's gauge row at (0,64)
  TGlimmerSheet FrameSheet;    // 320x240

 private:
  // Copies the text board's inked (not black) pixels to the sheet with shadow and swatch.
  void CopyTextBoard(TGlimmerSheet& sheet, int32_t pen, int32_t y, int32_t shadow, int32_t swatchX, int32_t swatchY);
  // Draws one 8x16 timer digit of the system graphic.
  void DrawTimerDigit(TGlimmerBoard& board, int32_t x, int32_t y, char digit);
  // A gauge from `sheet` whose pieces lie in the 16-pixel row at `row`.
  void DrawGaugeFrom(TGlimmerSheet& sheet, int32_t row, int32_t x, int32_t y, int32_t fill);
  // A marker cell of System2's row `row`, stepping through 0, 1, 2, 1.
  void DrawMarker(int32_t x, int32_t y, int32_t counter, int32_t row);

  platform::FontRasterizer* fRasterizer;
  std::string fFaceName = "Lucida console";
  std::vector<int32_t> fColumnMap;  // reused by DrawWindowBackground
  // The text board's pixels that are not black, bit j of row i, kept as the
  // character is put on the board so the copy need not search for them.
  std::array<uint16_t, 12> fTextInk{};
};

}  // namespace kestrel
