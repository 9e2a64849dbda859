// Files made by an independent tool (ImageMagick's convert) decode to the
// same pixels as convert itself reports. Skipped when convert is missing;
// a convert that fails fails the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "fixtures/ImageFixtures.h"
#include "fixtures/Require.h"
#include "fixtures/Screenshot.h"
#include "fixtures/TempFolder.h"
#include "graphics/GlimmerPng.h"

namespace kestrel {
namespace {

bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

// Runs convert with the arguments (paths inside the test's own folder).
// A convert that fails is the test's failure, reported with what it said.
void Convert(const std::string& arguments) {
  std::string said;
  FILE* pipe = popen(("convert " + arguments + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr) << arguments;
  for (int c; (c = std::fgetc(pipe)) != EOF;) said += static_cast<char>(c);
  ASSERT_EQ(pclose(pipe), 0) << "convert " << arguments << "\n" << said;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The pixels of a binary PPM file as red, green, blue bytes ("" when it is not one).
std::string PpmPixels(const std::string& ppm, int& width, int& height) {
  test::Screenshot picture;
  if (!test::ParsePpm(ppm, picture)) return "";
  width = picture.width;
  height = picture.height;
  return std::string(picture.rgb.begin(), picture.rgb.end());
}

TEST(GlimmerPngReference, FilesMadeByConvertDecodeToTheSamePixels) {
  KESTREL_REQUIRE(HaveConvert(), "ImageMagick's convert is not installed");
  test::TempFolder folder;
  const std::string dir = folder.Path();
  // A palette source of 200 colours, and a truecolour one big enough for
  // several IDAT chunks; quality 95 makes convert pick filters row by row
  // (sub to Paeth for the palette source written as truecolour).
  Convert("-seed 7 -size 61x37 plasma:fractal -colors 200 +dither '" + dir + "source8.png'");
  Convert("-seed 11 -size 300x200 plasma:fractal '" + dir + "source24.png'");
  struct Case {
    const char* file;
    const char* source;
    const char* options;  // convert's options and output format prefix
    int bitsPerPixel;
  };
  const Case cases[] = {
      {"palette.png", "source8.png", "-quality 95 png8:", 8},
      {"palette-unfiltered.png", "source8.png", "-quality 90 png8:", 8},
      {"truecolour.png", "source24.png", "-quality 95 png24:", 24},  // several IDAT chunks
      {"truecolour-all-filters.png", "source8.png", "-quality 95 png24:", 24},
      {"uncompressed.bmp", "source8.png", "-type Palette -compress None bmp3:", 8},
      {"rle8.bmp", "source8.png", "-type Palette -compress RLE bmp3:", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Convert("'" + dir + c.source + "' " + c.options + "'" + dir + c.file + "'");
    Convert("'" + dir + c.file + "' -depth 8 ppm:'" + dir + c.file + ".ppm'");
    int width = 0, height = 0;
    const std::string expected = PpmPixels(ReadFile(dir + c.file + ".ppm"), width, height);
    ASSERT_FALSE(expected.empty());
    TBitmap read;
    LoadImageFile(read, dir + c.file);
    EXPECT_EQ(read.BitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(read.Width, width);
    EXPECT_EQ(read.Height, height);
    EXPECT_TRUE(test::ToRgb(read) == expected) << "pixels differ";
  }
}

TEST(GlimmerPngReference, FormsConvertMakesThatWeRefuse) {
  KESTREL_REQUIRE(HaveConvert(), "ImageMagick's convert is not installed");
  test::TempFolder folder;
  const std::string dir = folder.Path();
  Convert("-seed 3 -size 20x10 plasma:fractal '" + dir + "source.png'");
  const char* forms[] = {
      "-colorspace Gray -depth 8 -define png:color-type=0 png:",  // grey
      "-depth 16 png48:",                                         // 16-bit
      "-interlace PNG png24:",                                    // interlaced
  };
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    const std::string file = dir + "refused.png";
    Convert("'" + dir + "source.png' " + form + "'" + file + "'");
    TBitmap read;
    try {
      LoadImageFile(read, file);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Image PNG non supportée (PNG 256 couleurs requis)");
    }
  }
}

TEST(GlimmerPngReference, ConvertReadsWhatWeWrite) {
  KESTREL_REQUIRE(HaveConvert(), "ImageMagick's convert is not installed");
  test::TempFolder folder;
  for (int bits : {8, 24}) {
    SCOPED_TRACE(bits);
    const TBitmap image = test::MakePatternBitmap(33, 21, bits, bits);
    TMemoryStream png;
    SavePngToStream(image, png);
    const std::string file = folder.Write("ours.png", std::string(png.Data().begin(), png.Data().end()));
    Convert("'" + file + "' -depth 8 ppm:'" + file + ".ppm'");
    int width = 0, height = 0;
    EXPECT_TRUE(PpmPixels(ReadFile(file + ".ppm"), width, height) == test::ToRgb(image));
  }
}

}  // namespace
}  // namespace kestrel
