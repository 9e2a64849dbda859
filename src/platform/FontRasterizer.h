// The platform's text output: one character of a font face rendered at a
// height of 12 pixels into a 12x12 area, of which only the inked pixels are
// used. A FreeType form for real fonts and a fake form for tests.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrel::platform {

// Side of the square a character is rendered into, in pixels.
constexpr int kGlyphCell = 12;

// The inked pixels of one rendered character: bit j of Rows[i] is the pixel
// in column j of row i (top row first).
struct GlyphMask {
  std::array<uint16_t, kGlyphCell> Rows{};

  // True when the pixel at (column, row) is inked; both must be 0..11.
  bool Ink(int column, int row) const { return (Rows[row] >> column) & 1u; }
  // True when no pixel is inked.
  bool Empty() const;
  bool operator==(const GlyphMask&) const = default;
};

// Renders single characters of named font faces.
class FontRasterizer {
 public:
  virtual ~FontRasterizer() = default;

  // The inked pixels of `character` in the face `faceName` at height 12,
  // drawn with its character cell's top-left corner at (0, 0). A character no
  // installed font can draw gives an empty mask.
  virtual GlyphMask Render(const std::string& faceName, char32_t character) = 0;
};

// Renders with FreeType, finding fonts through fontconfig. The faces the game
// names are mapped to installed fonts that draw crisply at 12 pixels
// ("Courier" to Liberation Mono, "Lucida console" and a missing "Wrenfont" to
// DejaVu Sans Mono); a character the face lacks comes from a font that covers
// it, Japanese first. Rendering is monochrome and every glyph is cached.
class FreeTypeRasterizer : public FontRasterizer {
 public:
  FreeTypeRasterizer();
  ~FreeTypeRasterizer() override;
  FreeTypeRasterizer(const FreeTypeRasterizer&) = delete;
  FreeTypeRasterizer& operator=(const FreeTypeRasterizer&) = delete;

  GlyphMask Render(const std::string& faceName, char32_t character) override;
  // The font file that `faceName` resolves to, "" when fontconfig finds none.
  std::string FontFileFor(const std::string& faceName);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A stand-in for tests and machines without fonts: a character's mask is a
// pattern made from its code, the same every time, 6 pixels wide below
// U+0100 and 12 wide from there on; spaces and control characters are empty.
// Every request is recorded.
class FakeRasterizer : public FontRasterizer {
 public:
  GlyphMask Render(const std::string& faceName, char32_t character) override;

  // The mask Render gives for `character` (in any face).
  static GlyphMask PatternFor(char32_t character);

  // One call of Render.
  struct Request {
    std::string FaceName;
    char32_t Character;
  };
  std::vector<Request> Requests;
};

// The rasterizer the game's text output uses: the one installed with
// SetFontRasterizer, else a process-wide FreeTypeRasterizer made on first use.
FontRasterizer& ActiveFontRasterizer();
// Installs `rasterizer` (not owned; it must outlive its use) as the active
// one; null goes back to the FreeType one.
void SetFontRasterizer(FontRasterizer* rasterizer);

}  // namespace kestrel::platform
