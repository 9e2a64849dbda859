// The images built into the program: the glyph sheet and the start-up logo.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "graphics/EmbeddedResources.h"
#include "graphics/GlimmerPng.h"
#include "graphics/GlimmerXyz.h"

namespace kestrel {
namespace {

// 156 x 48 pixels is a grid of 13 columns by 4 rows of 12x12 cells, which gives the 52 glyphs.
TEST(EmbeddedResources, GlyphSheetHas52InkedGlyphsOnBlack) {
  size_t size = 0;
  const uint8_t* bytes = EmbeddedResource("EXFONT", &size);
  ASSERT_NE(bytes, nullptr);
  TBitmap sheet;
  LoadImageFromBytes(sheet, bytes, size);
  ASSERT_EQ(sheet.Width, 156);
  ASSERT_EQ(sheet.Height, 48);
  ASSERT_EQ(sheet.BitsPerPixel, 8);
  EXPECT_EQ(sheet.Palette[0], TRGB{});
  for (int glyph = 0; glyph < 52; ++glyph) {
    // Glyph 14, for example, sits at left 14 % 13 * 12 = 12 and top 14 / 13 * 12 = 12.
    const int left = glyph % 13 * 12, top = glyph / 13 * 12;
    int ink = 0;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        const uint8_t p = sheet.Row(top + y)[left + x];
        if (p != 0) {
          ++ink;
          // Index 0 is the black background, so any other index must map to a visible colour.
          EXPECT_NE(sheet.Palette[p], TRGB{}) << "ink must not be black";
        }
      }
    // The ink count lies strictly between 8 and 144, so no cell may be blank or completely filled.
    EXPECT_GT(ink, 8) << "glyph " << glyph;
    EXPECT_LT(ink, 144) << "glyph " << glyph;
  }
}

TEST(EmbeddedResources, LogoIsA320x240XyzImage) {
  size_t size = 0;
  const uint8_t* bytes = EmbeddedResource("LOGO1", &size);
  ASSERT_NE(bytes, nullptr);
  ASSERT_GT(size, 8u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "XYZ1");
  TBitmap logo;
  TByteStream stream(bytes, size);
  LoadXyzFromStream(logo, stream);
  EXPECT_EQ(logo.Width, 320);
  EXPECT_EQ(logo.Height, 240);
  // More than a flat background: the name is drawn on it.
  std::vector<bool> used(256);
  // Marks each palette index that the logo actually uses; more than three distinct indices shows
  // the name is drawn over the background.
  for (uint8_t p : logo.Pixels) used[p] = true;
  EXPECT_GT(std::count(used.begin(), used.end(), true), 3);
}

TEST(EmbeddedResources, UnknownNameGivesNothing) {
  // Starting at 99 shows that an unknown name resets the size to 0.
  size_t size = 99;
  EXPECT_EQ(EmbeddedResource("LOGO2", &size), nullptr);
  EXPECT_EQ(size, 0u);
  // A null name with a null size pointer must return nullptr.
  EXPECT_EQ(EmbeddedResource(nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace kestrel
