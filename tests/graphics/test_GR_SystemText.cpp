// Text drawing of the system graphic: pen positions, the "$" codes, the half
// space, the right-margin fit in both code pages, and how a rendered
// character is coloured from its swatch and shadowed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fixtures/SystemGraphicFixture.h"
#include "graphics/GR_System.h"
#include "platform/CodePage.h"
#include "platform/FontRasterizer.h"

namespace kestrel {
namespace {

using platform::GlyphMask;

constexpr uint8_t kUntouched = 255;

// Gives every character the same shape and records what was asked for.
class ShapeRasterizer : public platform::FontRasterizer {
 public:
  GlyphMask Render(const std::string& faceName, char32_t character) override {
    Characters.push_back(character);
    Faces.push_back(faceName);
    return Shape;
  }

  GlyphMask Shape;
  std::u32string Characters;
  std::vector<std::string> Faces;
};

// Uses one code page for the test's lifetime.
class ScopedCodePage {
 public:
  explicit ScopedCodePage(int codePage) { platform::SetActiveCodePage(codePage); }
  ~ScopedCodePage() { platform::SetActiveCodePage(0); }
};

class SystemGraphicText : public ::testing::Test {
 protected:
  SystemGraphicText() {
    test::FillSyntheticSystemGraphic(graphic);
    rasterizer.Shape.Rows[0] = 1;  // one dot in the top-left corner
    // Glyph k of the glyph sheet: one dot at (k mod 12, k div 12) of its cell.
    TGlimmerSheet& glyphs = graphic.GlyphSheet;
    glyphs.FillRect(glyphs.BoundsRect(), 0);
    for (int k = 0; k < 52; ++k) glyphs.ScanLine(k / 13 * 12 + k / 12)[k % 13 * 12 + k % 12] = 1;
    glyphs.SetPaletteEntry(1, 255, 255, 255);
    glyphs.UpdateColorTable();
    sheet.SetSize(200, 40);
    sheet.FillRect(sheet.BoundsRect(), kUntouched);
  }

  // The pixels of `index` in the sheet, relative to (originX, originY), column by column.
  std::vector<std::pair<int, int>> Pixels(uint8_t index, int originX, int originY) const {
    std::vector<std::pair<int, int>> found;
    for (int x = 0; x < sheet.Width(); ++x) {
      for (int y = 0; y < sheet.Height(); ++y) {
        if (sheet.ScanLine(y)[x] == index) found.emplace_back(x - originX, y - originY);
      }
    }
    return found;
  }

  ShapeRasterizer rasterizer;
  TZetSystemGraphic graphic{&rasterizer};
  TGlimmerSheet sheet;
};

using Dots = std::vector<std::pair<int, int>>;

TEST_F(SystemGraphicText, PenPositionsOfDollarCodesAndHalfSpaces) {
  ScopedCodePage codePage(platform::kCodePageJapanese);
  const struct {
    const char* text;
    Dots dots;  // where each character's dot lands, relative to (x, y + 2)
    std::u32string rendered;
  } cases[] = {
      {"AB$AC", {{0, 0}, {6, 0}, {12, 0}, {24, 0}}, U"ABC"},  // the glyph of A, 12 wide
      {"$$", {{0, 0}}, U"$"},
      {"A$", {{0, 0}, {6, 0}}, U"A$"},
      {"$1", {{0, 0}, {6, 0}}, U"$1"},
      {"A\x01" "B", {{0, 0}, {9, 0}}, U"AB"},
      {"\x01\x01" "A", {{6, 0}}, U"A"},
      {"$b$N", {{3, 2}, {13, 1}}, U""},  // glyph 27 (b) and glyph 13 (N)
      {"$$A", {{0, 0}, {6, 0}}, U"$A"},
      {"$$$A", {{0, 0}, {6, 0}}, U"$"},
      {"$\x82\xA0" "A", {{0, 0}, {6, 0}, {18, 0}}, U"$\u3042A"},
      {"\x82\xA0" "A", {{0, 0}, {12, 0}}, U"\u3042A"},
      {"A\x82", {{0, 0}}, U"A"},  // a lead byte without its trail byte is a space
  };
  for (const auto& c : cases) {
    sheet.FillRect(sheet.BoundsRect(), kUntouched);
    rasterizer.Characters.clear();
    graphic.DrawText(sheet, 10, 5, c.text, 0);
    EXPECT_EQ(Pixels(test::SwatchId(0), 10, 7), c.dots) << c.text;
    EXPECT_EQ(rasterizer.Characters, c.rendered) << c.text;
  }
}

TEST_F(SystemGraphicText, WesternCodePageHasOnlySingleByteCharacters) {
  ScopedCodePage codePage(platform::kCodePageWestern);
  const struct {
    const char* text;
    Dots dots;
    std::u32string rendered;
  } cases[] = {
      {"\xE9" "A", {{0, 0}, {6, 0}}, U"\u00E9A"},
      {"\x82\xA0" "A", {{0, 0}, {6, 0}, {12, 0}}, U"\u201A\u00A0A"},
      {"\x80", {{0, 0}}, U"\u20AC"},
  };
  for (const auto& c : cases) {
    sheet.FillRect(sheet.BoundsRect(), kUntouched);
    rasterizer.Characters.clear();
    graphic.DrawText(sheet, 10, 5, c.text, 0);
    EXPECT_EQ(Pixels(test::SwatchId(0), 10, 7), c.dots) << c.text;
    EXPECT_EQ(rasterizer.Characters, c.rendered) << c.text;
  }
}

TEST_F(SystemGraphicText, RightMarginFitInASheetOfWidth100) {
  const struct {
    int codePage;
    const char* text;
    int32_t pen;
    bool drawn;
  } cases[] = {
      {932, "A", 87, true},           {932, "A", 88, false},
      {932, "\x81\x42", 82, true},    {932, "\x81\x42", 83, false},  // "。" may reach the margin
      {932, "\x81\x41", 82, true},    {932, "\x81\x43", 82, true},   // "、" and "，"
      {932, "\x81\x44", 82, true},    {932, "\x81\x45", 82, false},  // "．" but not "・"
      {932, "\x82\xA0", 81, true},    {932, "\x82\xA0", 82, false},  // other two-byte characters
      {932, "$A", 81, true},          {932, "$A", 82, false},        // glyphs count as two bytes
      {1252, "\xE9", 87, true},       {1252, "\xE9", 88, false},
      {932, "A", -200, true},
  };
  for (const auto& c : cases) {
    ScopedCodePage codePage(c.codePage);
    TGlimmerSheet narrow;
    narrow.SetSize(100, 20);
    graphic.DrawText(narrow, c.pen, 0, c.text, 0);
    const bool anyInk = !narrow.IsRectEmpty(narrow.BoundsRect());
    EXPECT_EQ(anyInk, c.drawn && c.pen >= 0) << c.codePage << " " << c.text << " at " << c.pen;
    if (c.drawn && c.pen >= 0) {
      EXPECT_EQ(narrow.ScanLine(2)[c.pen], test::SwatchId(0));
    }
  }
  // A character that does not fit is skipped, and the pen still moves on.
  ScopedCodePage codePage(932);
  TGlimmerSheet narrow;
  narrow.SetSize(100, 20);
  graphic.DrawText(narrow, 82, 0, "A\x82\xA0" "B", 0);
  EXPECT_EQ(narrow.ScanLine(2)[82], test::SwatchId(0));
  EXPECT_EQ(narrow.ScanLine(2)[88], 0);
  EXPECT_EQ(narrow.ScanLine(2)[94], 0);
}

TEST_F(SystemGraphicText, CharactersTakeTheSwatchPatternAndAShadow) {
  // A 3x3 block at columns 4-6, rows 5-7, and the cell's bottom-right pixel.
  for (int row = 5; row < 8; ++row) rasterizer.Shape.Rows[row] = 0x70;
  rasterizer.Shape.Rows[0] = 0;
  rasterizer.Shape.Rows[11] = 0x800;
  graphic.DrawText(sheet, 20, 10, "A", 3);
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 12; ++j) {
      if (!rasterizer.Shape.Ink(j, i)) continue;
      EXPECT_EQ(sheet.ScanLine(12 + i)[20 + j], test::SwatchGradientId(j, i)) << j << "," << i;
    }
  }
  // The shadow one pixel right and down, under the block's own colours.
  EXPECT_EQ(sheet.ScanLine(12 + 8)[20 + 7], test::kShadowIndex);
  EXPECT_EQ(sheet.ScanLine(12 + 6)[20 + 5], test::SwatchGradientId(5, 6));
  EXPECT_EQ(sheet.ScanLine(12 + 12)[20 + 12], test::kShadowIndex);
  EXPECT_EQ(sheet.ScanLine(12 + 4)[20 + 4], kUntouched);
  EXPECT_EQ(Pixels(test::kShadowIndex, 0, 0).size(), 3u + 2u + 1u);

  // Without a shadow colour no shadow is drawn.
  graphic.SystemSheet.ScanLine(32)[16] = 0;
  sheet.FillRect(sheet.BoundsRect(), kUntouched);
  graphic.DrawText(sheet, 20, 10, "A", 3);
  EXPECT_EQ(sheet.ScanLine(12 + 8)[20 + 7], kUntouched);
  EXPECT_EQ(sheet.ScanLine(12 + 12)[20 + 12], kUntouched);
}

TEST_F(SystemGraphicText, ColourPicksItsSwatch) {
  const struct {
    int32_t colour;
    int expected;  // index of the character's pixels, -1 for none
  } cases[] = {{0, test::SwatchId(0)}, {9, test::SwatchId(9)}, {13, test::SwatchId(13)},
               {19, test::SwatchId(19)}, {25, test::SwatchId(5)}, {-1, -1}};
  for (const auto& c : cases) {
    sheet.FillRect(sheet.BoundsRect(), kUntouched);
    graphic.DrawText(sheet, 0, 0, "A", c.colour);
    EXPECT_EQ(sheet.ScanLine(2)[0], c.expected < 0 ? kUntouched : c.expected) << c.colour;
    EXPECT_EQ(sheet.ScanLine(3)[1], test::kShadowIndex) << c.colour;
  }
}

TEST_F(SystemGraphicText, TextClipsAtEveryEdgeAndUsesTheFontSetting) {
  rasterizer.Shape.Rows.fill(0xFFF);
  const struct {
    int32_t x, y;
  } places[] = {{-11, -13}, {-5, 30}, {190, -3}, {195, 35}, {-2000000000, 0}, {2000000000, 2000000000}};
  for (const auto& p : places) graphic.DrawText(sheet, p.x, p.y, "AB$C\x01" "D", 0);
  EXPECT_EQ(sheet.ScanLine(0)[0], test::SwatchId(0));

  rasterizer.Faces.clear();
  graphic.DrawText(sheet, 0, 0, "A", 0);
  graphic.SetFont(0);
  graphic.DrawText(sheet, 0, 0, "A", 0);
  graphic.SetFont(2);
  graphic.DrawText(sheet, 0, 0, "A", 0);
  EXPECT_EQ(rasterizer.Faces, (std::vector<std::string>{"Lucida console", "Courier", "Wrenfont"}));
}

TEST_F(SystemGraphicText, BuiltInGlyphsAreDrawnWithoutTheFont) {
  TZetSystemGraphic fresh(&rasterizer);
  test::FillSyntheticSystemGraphic(fresh);
  rasterizer.Characters.clear();
  fresh.DrawText(sheet, 0, 0, "$A", 0);
  EXPECT_TRUE(rasterizer.Characters.empty());
  EXPECT_GT(Pixels(test::SwatchId(0), 0, 0).size(), 8u);
}

}  // namespace
}  // namespace kestrel
