// The platform's text output: the fake used by the text tests, and real
// glyphs through FreeType for the faces the game names.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "platform/CodePage.h"
#include "platform/FontRasterizer.h"

namespace kestrel::platform {
namespace {

// The number of inked pixels and the columns and rows they span.
struct InkExtent {
  int pixels = 0;
  int left = kGlyphCell, right = -1, top = kGlyphCell, bottom = -1;
};
InkExtent Measure(const GlyphMask& mask) {
  InkExtent extent;
  for (int row = 0; row < kGlyphCell; ++row) {
    for (int column = 0; column < kGlyphCell; ++column) {
      if (!mask.Ink(column, row)) continue;
      ++extent.pixels;
      extent.left = std::min(extent.left, column);
      extent.right = std::max(extent.right, column);
      extent.top = std::min(extent.top, row);
      extent.bottom = std::max(extent.bottom, row);
    }
  }
  return extent;
}

TEST(FakeRasterizer, StablePatternsOfHalfAndFullWidth) {
  FakeRasterizer fake;
  const GlyphMask courier = fake.Render("Courier", U'A');
  EXPECT_EQ(fake.Render("Wrenfont", U'A'), courier);
  EXPECT_NE(FakeRasterizer::PatternFor(U'A'), FakeRasterizer::PatternFor(U'B'));
  EXPECT_LE(Measure(FakeRasterizer::PatternFor(U'W')).right, 4);
  EXPECT_GT(Measure(FakeRasterizer::PatternFor(U'\u6F22')).pixels, 0);
  EXPECT_LE(Measure(FakeRasterizer::PatternFor(U'\u6F22')).right, 10);
  for (char32_t blank : {U' ', U'\0', U'\n', U'\u3000'}) EXPECT_TRUE(FakeRasterizer::PatternFor(blank).Empty());
  ASSERT_EQ(fake.Requests.size(), 2u);
  EXPECT_EQ(fake.Requests[1].FaceName, "Wrenfont");
  EXPECT_EQ(fake.Requests[1].Character, U'A');
}

TEST(FontRasterizer, ActiveRasterizerCanBeReplaced) {
  FakeRasterizer fake;
  SetFontRasterizer(&fake);
  EXPECT_EQ(&ActiveFontRasterizer(), &fake);
  SetFontRasterizer(nullptr);
  EXPECT_NE(&ActiveFontRasterizer(), &fake);
}

// Real fonts: every face the game names draws an 'A' inside the 12x12 cell,
// and a kanji (by way of the Japanese fallback) fills most of it.
TEST(FreeTypeRasterizer, RendersRealGlyphsInsideTheCell) {
  FreeTypeRasterizer freeType;
  for (const char* face : {"Lucida console", "Courier", "Wrenfont"}) {
    EXPECT_FALSE(freeType.FontFileFor(face).empty()) << face;
    const InkExtent a = Measure(freeType.Render(face, U'A'));
    EXPECT_GE(a.pixels, 8) << face;
    EXPECT_LE(a.right, 7) << face << ": a half-width letter stays in its 6-pixel cell and the next one";
    EXPECT_GE(a.bottom - a.top, 5) << face;
    EXPECT_NE(freeType.Render(face, U'A'), freeType.Render(face, U'B')) << face;
    EXPECT_TRUE(freeType.Render(face, U' ').Empty()) << face;
  }
  const char32_t kanji = CharacterToUnicode(kCodePageJapanese, "\x8A\xBF");
  ASSERT_EQ(kanji, U'\u6F22');
  const InkExtent k = Measure(freeType.Render("Courier", kanji));
  EXPECT_GE(k.pixels, 30);
  EXPECT_GE(k.right - k.left, 8);
  EXPECT_GE(k.bottom - k.top, 8);
  // The same request again comes from the cache, unchanged.
  EXPECT_EQ(freeType.Render("Courier", kanji), freeType.Render("Courier", kanji));
}

}  // namespace
}  // namespace kestrel::platform
