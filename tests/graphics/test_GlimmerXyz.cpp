// The XYZ reader and writer: round trips, the header, the 24-bit to 8-bit
// conversion of the writer and hostile files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixtures/ImageFixtures.h"
#include "graphics/GlimmerXyz.h"

namespace kestrel {
namespace {

// Parses `bytes` as an XYZ file through an in-memory byte stream; any exception from
// LoadXyzFromStream reaches the caller, which the hostile-file test relies on.
TBitmap ReadXyz(const std::string& bytes) {
  TBitmap bitmap;
  TByteStream stream(bytes.data(), bytes.size());
  LoadXyzFromStream(bitmap, stream);
  return bitmap;
}

// Returns every byte SaveXyzToStream wrote, so tests can check the header directly.
std::string WriteXyz(const TBitmap& bitmap) {
  TMemoryStream stream;
  SaveXyzToStream(bitmap, stream);
  return std::string(stream.Data().begin(), stream.Data().end());
}

// An XYZ file of the given size whose zlib stream holds `content`.
std::string MakeXyz(int width, int height, const std::string& content) {
  // The header is the four-byte magic followed by width and height as 16-bit little-endian values;
  // only the low 16 bits of each value survive, so 8000 becomes 0x40 then 0x1F.
  std::string xyz = "XYZ1";
  xyz += static_cast<char>(width & 0xFF);
  xyz += static_cast<char>(width >> 8);
  xyz += static_cast<char>(height & 0xFF);
  xyz += static_cast<char>(height >> 8);
  return xyz + test::ZlibCompress(content);
}

TEST(GlimmerXyz, RoundTripKeepsPixelsAndPalette) {
  for (auto [w, h] : {std::pair{1, 1}, {13, 7}, {320, 240}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const TBitmap original = test::MakePatternBitmap(w, h, 8, w);
    EXPECT_TRUE(test::SameImage(ReadXyz(WriteXyz(original)), original));
  }
}

TEST(GlimmerXyz, HeaderHoldsMagicAndLittleEndianSize) {
  const std::string xyz = WriteXyz(test::MakePatternBitmap(320, 240, 8));
  // 320 is 0x0140 and 240 is 0x00F0, so with the low byte first the four size bytes after the
  // magic are 40 01 F0 00.
  EXPECT_EQ(xyz.substr(0, 8), std::string("XYZ1\x40\x01\xF0\x00", 8));
}

TEST(GlimmerXyz, ReadsTheLayoutByHand) {
  // The decompressed content is a 768-byte palette of 256 RGB triples followed by the pixel bytes,
  // one per pixel; palette entry 2 starts at offset 3 * 2 = 6.
  std::string content(768 + 6, '\0');
  content[3 * 2] = 'r', content[3 * 2 + 1] = 'g', content[3 * 2 + 2] = 'b';  // palette entry 2
  const std::string pixels = "\x01\x02\x03\x04\x05\x06";
  content.replace(768, 6, pixels);
  const TBitmap read = ReadXyz(MakeXyz(3, 2, content));
  ASSERT_EQ(read.Width, 3);
  ASSERT_EQ(read.Height, 2);
  EXPECT_EQ(read.BitsPerPixel, 8);
  EXPECT_EQ(read.Palette[2], (TRGB{'r', 'g', 'b'}));
  EXPECT_EQ(std::string(read.Pixels.begin(), read.Pixels.end()), pixels);
}

TEST(GlimmerXyz, ShortStreamLeavesTheRestZero) {
  // A 2x2 image needs four pixel bytes after the palette, but the stream ends after two; the
  // reader accepts this and fills the rest with zero.
  std::string content(768, '\x07');
  content += "\x09\x09";
  const TBitmap read = ReadXyz(MakeXyz(2, 2, content));
  EXPECT_EQ(read.Pixels, (std::vector<uint8_t>{9, 9, 0, 0}));
}

TEST(GlimmerXyz, WriterTurnsFewColoursIntoTheirOwnPalette) {
  TBitmap rgb;
  rgb.SetSize(3, 2, 24);
  // Six pixels use only four distinct colours, so the writer can give each its own palette entry
  // and the colours come back exactly.
  rgb.Pixels = {10, 20, 30, 200, 100, 0, 10, 20, 30, 0, 0, 0, 200, 100, 0, 255, 255, 255};
  const TBitmap read = ReadXyz(WriteXyz(rgb));
  ASSERT_EQ(read.BitsPerPixel, 8);
  EXPECT_EQ(test::ToRgb(read), test::ToRgb(rgb));
}

TEST(GlimmerXyz, WriterMapsManyColoursToTheNearestFixedColour) {
  const TBitmap rgb = test::MakePatternBitmap(40, 40, 24, 1);  // far more than 256 colours
  const std::string expected = test::ToRgb(rgb);
  const std::string got = test::ToRgb(ReadXyz(WriteXyz(rgb)));
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    // Blue bytes (offset 2 of each triple) may differ by up to 43 and red or green by 19: half of
    // the 255 / 3 step is 42.5 and half of the 255 / 7 step is about 18.2, both rounded up.
    const int tolerance = i % 3 == 2 ? 43 : 19;  // half a step of 4 blues or 8 reds and greens
    ASSERT_LE(std::abs(uint8_t(got[i]) - uint8_t(expected[i])), tolerance) << i;
  }
}

// Width 65536 does not fit the 16-bit header field and the default bitmap has no pixels; both must
// be refused before any byte is written.
TEST(GlimmerXyz, WriterRefusesWhatTheHeaderCannotHold) {
  TBitmap wide;
  wide.SetSize(65536, 1, 8);
  TBitmap empty;
  for (const TBitmap* bitmap : {&wide, &empty}) {
    TMemoryStream stream;
    EXPECT_THROW(SaveXyzToStream(*bitmap, stream), EInvalidGraphic);
    EXPECT_EQ(stream.Size(), 0);
  }
}

enum class Ends { InvalidXyz, ZlibError, ReadError };

TEST(GlimmerXyz, HostileFilesEndInTheirError) {
  const std::string good = MakeXyz(4, 4, std::string(768 + 16, '\x05'));
  std::string corrupt = good;
  // Bytes 10 and 11 lie past the 8-byte header, so the header still parses and only decompression
  // fails.
  corrupt[10] = '\xff', corrupt[11] = '\xff';
  struct Case {
    const char* what;
    std::string bytes;
    Ends ends;
  };
  // Size claims far beyond what the data could fill end as invalid images, although a short stream
  // for a small size is accepted; too many pixel bytes and broken, missing or truncated zlib data
  // end as zlib errors; input shorter than the header ends as a read error.
  const Case cases[] = {
      {"bad magic", "XYZ2" + good.substr(4), Ends::InvalidXyz},
      {"12 bytes claiming 65535x65535", std::string("XYZ1\xff\xff\xff\xff\x78\x9c\x03\x00", 12), Ends::InvalidXyz},
      {"8000x8000 from a tiny stream", MakeXyz(8000, 8000, ""), Ends::InvalidXyz},
      {"corrupt zlib data", corrupt, Ends::ZlibError},
      {"no zlib data", good.substr(0, 8), Ends::ZlibError},
      {"zlib stream cut short", good.substr(0, good.size() - 6), Ends::ZlibError},
      {"more pixels than the size holds", MakeXyz(2, 2, std::string(768 + 5, '\0')), Ends::ZlibError},
      {"magic only", "XYZ1", Ends::ReadError},
      {"three bytes", "XYZ", Ends::ReadError},
  };
  // The two specific exception types are caught ahead of the general Exception handler, so
  // anything reaching the last handler must carry the zlib message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ReadXyz(c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(c.ends, Ends::InvalidXyz) << e.what();
      EXPECT_STREQ(e.what(), "Invalid XYZ Image");
    } catch (const EReadError&) {
      EXPECT_EQ(c.ends, Ends::ReadError);
    } catch (const Exception& e) {
      EXPECT_EQ(c.ends, Ends::ZlibError) << e.what();
      EXPECT_STREQ(e.what(), "Zlib Error");
    }
  }
}

TEST(GlimmerXyz, ClassFormsLoadAndSave) {
  TGlimmerXyz xyz;
  // TGlimmerXyz is a TBitmap, so the pattern is assigned into its bitmap part; the stream is
  // rewound before loading because saving leaves its position at the end.
  static_cast<TBitmap&>(xyz) = test::MakePatternBitmap(9, 4, 8);
  TMemoryStream stream;
  xyz.SaveToStream(stream);
  stream.SetPosition(0);
  TGlimmerXyz copy;
  copy.LoadFromStream(stream);
  EXPECT_TRUE(test::SameImage(copy, xyz));
}

}  // namespace
}  // namespace kestrel
