// The PNG reader and writer: round trips, filters, rows across IDAT chunks,
// refused forms and hostile files.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "fixtures/ImageFixtures.h"
#include "graphics/GlimmerPng.h"

namespace kestrel {
namespace {

using test::BuildPng;
using test::MakePatternBitmap;
using test::PngChunk;
using test::PngHeader;
using test::PngPalette;
using test::PngScanlines;
using test::ZlibCompress;

TBitmap ReadPng(const std::string& bytes) {
  TBitmap bitmap;
  TByteStream stream(bytes.data(), bytes.size());
  LoadPngFromStream(bitmap, stream);
  return bitmap;
}

std::string WritePng(const TBitmap& bitmap) {
  TMemoryStream stream;
  SavePngToStream(bitmap, stream);
  return std::string(stream.Data().begin(), stream.Data().end());
}

TEST(GlimmerPng, RoundTripKeepsPixelsAndPalette) {
  for (int bits : {8, 24}) {
    for (auto [w, h] : {std::pair{1, 1}, {7, 3}, {320, 240}}) {
      SCOPED_TRACE(testing::Message() << bits << " bits " << w << "x" << h);
      const TBitmap original = MakePatternBitmap(w, h, bits, w + h);
      EXPECT_TRUE(test::SameImage(ReadPng(WritePng(original)), original));
    }
  }
}

TEST(GlimmerPng, WriterLaysOutHeaderPaletteAndEnd) {
  const std::string png = WritePng(MakePatternBitmap(320, 240, 8));
  // The minimum is the 8-byte signature, a 25-byte IHDR chunk (4 length + 4 type + 13 data + 4
  // CRC), a 780-byte PLTE chunk (12 + 768) and the 12-byte IEND chunk, so every substr below stays
  // in bounds.
  ASSERT_GT(png.size(), 8u + 25 + 780 + 12);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(png.substr(8, 8), std::string("\0\0\0\x0dIHDR", 8));
  EXPECT_EQ(png.substr(16, 13), PngHeader(320, 240, 8, 3));
  // Offset 33 is 8 + 25, just past IHDR; length 0x300 is 768 bytes, so the writer stores all 256
  // palette entries here.
  EXPECT_EQ(png.substr(33, 8), std::string("\0\0\x03\x00PLTE", 8));
  // IEND has no data, so its CRC covers only the four type letters and is a fixed value.
  EXPECT_EQ(png.substr(png.size() - 12), std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));
  // A 24-bit image has colour type 2 and no palette.
  const std::string rgb = WritePng(MakePatternBitmap(5, 4, 24));
  EXPECT_EQ(rgb.substr(16, 13), PngHeader(5, 4, 8, 2));
  // With no PLTE, IDAT's length field takes offset 33 and its type follows at 37.
  EXPECT_EQ(rgb.substr(37, 4), "IDAT");
}

TEST(GlimmerPng, WriterSplitsLargeDataIntoFullIdatChunks) {
  // Incompressible pixels: well over 64 KiB of deflated data.
  const TBitmap original = MakePatternBitmap(300, 300, 24, 5);
  const std::string png = WritePng(original);
  std::vector<uint32_t> idatSizes;
  // Each chunk spans 12 + length bytes (length, type, data, CRC); the loop runs only while a
  // length and type can still be read.
  for (size_t at = 8; at + 8 <= png.size();) {
    // Chunk lengths are big-endian; each byte goes through uint8_t first so that a sign-extended
    // char cannot corrupt the high bits.
    const uint32_t length = (uint8_t(png[at]) << 24) | (uint8_t(png[at + 1]) << 16) | (uint8_t(png[at + 2]) << 8) | uint8_t(png[at + 3]);
    if (png.compare(at + 4, 4, "IDAT") == 0) idatSizes.push_back(length);
    at += 12 + length;
  }
  ASSERT_GE(idatSizes.size(), 2u);
  // Every IDAT but the last must be exactly 65536 bytes; only the last may be shorter.
  for (size_t i = 0; i + 1 < idatSizes.size(); ++i) EXPECT_EQ(idatSizes[i], 65536u);
  EXPECT_TRUE(test::SameImage(ReadPng(png), original));
}

TEST(GlimmerPng, WriteChunkPutsLengthTypeDataAndCrc) {
  TMemoryStream stream;
  // The chunk type is passed as the four ASCII letters packed big-endian, and an empty body as
  // nullptr with length 0.
  WritePngChunk(stream, 0x49454E44u, nullptr, 0);  // "IEND"
  EXPECT_EQ(std::string(stream.Data().begin(), stream.Data().end()), std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));
}

TEST(GlimmerPng, EveryFilterTypeDecodes) {
  // Filters 0..4 in turn, then a row of each type in a row; 1 and 3 bytes a pixel.
  for (int bits : {8, 24}) {
    const TBitmap original = MakePatternBitmap(13, 11, bits, 3);
    // The last list mixes all five filter types across the 11 rows instead of using one type
    // throughout.
    for (const std::vector<int>& filters : std::vector<std::vector<int>>{{0}, {1}, {2}, {3}, {4}, {4, 3, 2, 1, 0}}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, first filter " << filters[0]);
      EXPECT_TRUE(test::SameImage(ReadPng(test::PngWithIdatSplits(original, {}, filters)), original));
    }
  }
}

TEST(GlimmerPng, UnfilterRowByHand) {
  struct Case {
    uint8_t filter;
    std::vector<uint8_t> row, above, expected;
  };
  // Two pixels of 2 bytes; bytes wrap modulo 256.
  const Case cases[] = {
      {0, {10, 20, 30, 40}, {1, 2, 3, 4}, {10, 20, 30, 40}},
      {1, {10, 20, 250, 40}, {1, 2, 3, 4}, {10, 20, 4, 60}},
      {2, {10, 20, 250, 40}, {1, 2, 9, 4}, {11, 22, 3, 44}},
      {3, {10, 20, 30, 40}, {2, 4, 6, 8}, {11, 22, 38, 55}},
      {4, {10, 20, 30, 40}, {5, 6, 7, 8}, {15, 26, 45, 66}},
      {4, {1, 1, 1, 1}, {0, 0, 0, 0}, {1, 1, 2, 2}},
      {9, {10, 20, 30, 40}, {5, 6, 7, 8}, {10, 20, 30, 40}},
  };
  // Worked check with 2 bytes per pixel. For Average, byte 2 gets 30 + (11 + 6) / 2 = 38. For
  // Paeth, byte 2 has left 15, up 7 and upper-left 5, so p = 17 and 15 is closest. An unknown
  // filter such as 9 leaves the row unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.filter));
    // Both buffers start with one extra byte so that index 0 lines up with the filter byte; the
    // row's filter is read from there, and the length passed counts it too.
    std::vector<uint8_t> row = {c.filter}, above = {0};
    row.insert(row.end(), c.row.begin(), c.row.end());
    above.insert(above.end(), c.above.begin(), c.above.end());
    PngUnfilterRow(row.data(), above.data(), 2, row.size());
    // Only the bytes after the filter byte are compared with the expected pixels.
    EXPECT_EQ(std::vector<uint8_t>(row.begin() + 1, row.end()), c.expected);
  }
}

TEST(GlimmerPng, RowsSplitAcrossIdatChunksDecodeLikeOneChunk) {
  const TBitmap original = MakePatternBitmap(21, 17, 8, 9);
  // The helper splits the same stream, compressed from the same {4, 1} filters, so the split sizes
  // are computed from this whole stream.
  const std::string whole = test::ZlibCompress(PngScanlines(original, {4, 1}));
  const std::vector<std::vector<size_t>> splits = {
      {1},                                        // a one-byte first chunk
      {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7},    // rows crossing many boundaries
      {whole.size() - 4},                         // the last chunk holds only the checksum
      {whole.size() / 2, 0, 3},                   // an empty IDAT in the middle
  };
  for (const auto& split : splits) {
    // Only the first split size is traced, which is enough to tell the four cases apart.
    SCOPED_TRACE(split[0]);
    EXPECT_TRUE(test::SameImage(ReadPng(test::PngWithIdatSplits(original, split, {4, 1})), original));
  }
}

TEST(GlimmerPng, ShortPaletteLeavesTheRestBlack) {
  TBitmap original = MakePatternBitmap(16, 16, 8, 2);
  // Keeping every index below 200 lets the 200-entry palette below cover every pixel.
  for (uint8_t& p : original.Pixels) p %= 200;
  const TBitmap read = ReadPng(BuildPng({{"IHDR", PngHeader(16, 16, 8, 3)},
                                         {"PLTE", PngPalette(original, 200)},
                                         {"IDAT", ZlibCompress(PngScanlines(original, {0}))},
                                         {"IEND", ""}}));
  EXPECT_EQ(read.Pixels, original.Pixels);
  // Palette entries the PLTE chunk does not give must read back as TRGB{}, not as leftovers from
  // an earlier image.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(read.Palette[i], i < 200 ? original.Palette[i] : TRGB{}) << i;
}

TEST(GlimmerPng, TruecolourKeepsItsColours) {
  TBitmap original;
  original.SetSize(2, 1, 24);
  // The bytes are R, G, B in that order, so the reader must keep the file's byte order without
  // swapping.
  original.Pixels = {255, 0, 0, 0, 16, 200};  // pure red, then a blue-ish colour
  const TBitmap read = ReadPng(test::PngWithIdatSplits(original, {}));
  ASSERT_EQ(read.BitsPerPixel, 24);
  EXPECT_EQ(read.Pixels, original.Pixels);
}

TEST(GlimmerPng, UnknownChunksAreSkipped) {
  const TBitmap original = MakePatternBitmap(4, 3, 8);
  // Both the tEXt chunk before PLTE and the unrecognised zzZZ after IDAT must be skipped without
  // changing the image.
  const TBitmap read = ReadPng(BuildPng({{"IHDR", PngHeader(4, 3, 8, 3)},
                                         {"tEXt", "Comment\0made by hand"},
                                         {"PLTE", PngPalette(original)},
                                         {"IDAT", ZlibCompress(PngScanlines(original, {2}))},
                                         {"zzZZ", std::string(40, 'x')},
                                         {"IEND", ""}}));
  EXPECT_TRUE(test::SameImage(read, original));
}

TEST(GlimmerPng, UnsupportedFormsAreRefused) {
  struct Case {
    const char* what;
    uint8_t depth, colourType, interlace;
  };
  // Each case changes one field away from the accepted forms: 8-bit depth, colour type 2 or 3, no
  // interlace.
  const Case cases[] = {
      {"grey", 8, 0, 0},           {"grey with alpha", 8, 4, 0}, {"truecolour with alpha", 8, 6, 0},
      {"16-bit truecolour", 16, 2, 0}, {"4-bit palette", 4, 3, 0},  {"interlaced palette", 8, 3, 1},
      {"interlaced truecolour", 8, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // There is no PLTE, so the refusal has to come from the IHDR check before any palette or data
    // check can call the file invalid.
    const std::string png = BuildPng({{"IHDR", PngHeader(4, 4, c.depth, c.colourType, c.interlace)},
                                      {"IDAT", ZlibCompress(std::string(100, '\0'))},
                                      {"IEND", ""}});
    try {
      ReadPng(png);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Image PNG non supportée (PNG 256 couleurs requis)");
    }
  }
}

// How a hostile file must end.
enum class Ends { Invalid, Unsupported, ReadError };

TEST(GlimmerPng, HostileFilesEndInTheirError) {
  const TBitmap image = MakePatternBitmap(8, 8, 8);
  const std::string header = PngHeader(8, 8, 8, 3);
  const std::string palette = PngPalette(image);
  const std::string data = ZlibCompress(PngScanlines(image, {0}));
  std::string corrupt = data;
  corrupt[0] = 0x78, corrupt[1] = 0x9c, corrupt[2] = '\xff', corrupt[3] = '\xff';  // bad block type
  // The cut at 828 bytes falls inside the IDAT chunk: 813 bytes of signature, IHDR and a 768-byte
  // PLTE, then 8 bytes of IDAT length and type, leaving 7 bytes of its data, so the stream runs
  // out mid-chunk.
  const std::string truncated = BuildPng({{"IHDR", header}, {"PLTE", palette}, {"IDAT", data}}).substr(0, 60 + 768);
  // 8000 x 8000 stays under the width cap yet needs about 192 million pixel bytes, which an empty
  // zlib stream cannot supply; the reader must report this as invalid, not as unsupported.
  std::string bigClaim = BuildPng({{"IHDR", PngHeader(8000, 8000, 8, 2)}, {"IDAT", ZlibCompress("")}, {"IEND", ""}});

  struct Case {
    const char* what;
    std::string bytes;
    Ends ends;
  };
  const Case cases[] = {
      {"bad signature", "\x89PNX\r\n\x1a\n" + BuildPng({{"IEND", ""}}).substr(8), Ends::Invalid},
      {"empty file", "", Ends::Invalid},
      {"two IHDRs", BuildPng({{"IHDR", header}, {"IHDR", header}, {"IDAT", data}, {"IEND", ""}}), Ends::Invalid},
      {"IDAT before IHDR", BuildPng({{"IDAT", data}, {"IHDR", header}, {"IEND", ""}}), Ends::Invalid},
      {"IHDR of 14 bytes", BuildPng({{"IHDR", header + "x"}, {"IEND", ""}}), Ends::Invalid},
      {"PLTE of 771 bytes", BuildPng({{"IHDR", header}, {"PLTE", std::string(771, 'p')}, {"IEND", ""}}), Ends::Invalid},
      {"IEND with data", BuildPng({{"IHDR", header}, {"IDAT", data}, {"IEND", "x"}}), Ends::Invalid},
      {"zero width", BuildPng({{"IHDR", PngHeader(0, 8, 8, 3)}, {"IEND", ""}}), Ends::Invalid},
      {"wider than the cap", BuildPng({{"IHDR", PngHeader(8193, 1, 8, 3)}, {"IEND", ""}}), Ends::Unsupported},
      {"height of 2^32-1", BuildPng({{"IHDR", PngHeader(1, 0xFFFFFFFFu, 8, 3)}, {"IEND", ""}}), Ends::Unsupported},
      {"size the data cannot fill", bigClaim, Ends::Invalid},
      {"corrupt zlib data", BuildPng({{"IHDR", header}, {"IDAT", corrupt}, {"IEND", ""}}), Ends::Invalid},
      {"zlib stream ends before the last row",
       BuildPng({{"IHDR", header}, {"IDAT", ZlibCompress(std::string(20, '\0'))}, {"IEND", ""}}), Ends::Invalid},
      {"bytes after a short zlib stream",
       BuildPng({{"IHDR", header}, {"IDAT", ZlibCompress(std::string(20, '\0')) + "garbage"}, {"IEND", ""}}),
       Ends::Invalid},
      {"row continues into a non-IDAT chunk",
       BuildPng({{"IHDR", header}, {"IDAT", data.substr(0, 10)}, {"tEXt", "x"}, {"IDAT", data.substr(10)}, {"IEND", ""}}),
       Ends::Invalid},
      {"row continues into IEND", BuildPng({{"IHDR", header}, {"IDAT", data.substr(0, 10)}, {"IEND", ""}}),
       Ends::Invalid},
      {"truncated IDAT", truncated, Ends::ReadError},
      {"no IEND", BuildPng({{"IHDR", header}, {"IDAT", data}}), Ends::ReadError},
      {"chunk length past the end", BuildPng({{"IHDR", header}}) + std::string("\x7f\xff\xff\xffIDAT", 8),
       Ends::ReadError},
      {"skipped chunk past the end", BuildPng({{"IHDR", header}}) + std::string("\x7f\xff\xff\xfftEXt", 8),
       Ends::ReadError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ReadPng(c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& e) {
      // A stream that runs out must surface as EReadError; an EInvalidGraphic here fails and
      // prints its message.
      EXPECT_NE(c.ends, Ends::ReadError) << e.what();
      // EInvalidGraphic carries one of exactly two messages: one for malformed files and one for
      // forms that are refused.
      EXPECT_STREQ(e.what(), c.ends == Ends::Invalid ? "Image PNG invalide"
                                                     : "Image PNG non supportée (PNG 256 couleurs requis)");
    } catch (const EReadError&) {
      EXPECT_EQ(c.ends, Ends::ReadError);
    }
  }
}

TEST(GlimmerPng, LoadingReplacesAnEarlierImage) {
  TBitmap bitmap = MakePatternBitmap(3, 3, 24);
  const std::string noHeader = BuildPng({{"IEND", ""}});
  TByteStream stream(noHeader.data(), noHeader.size());
  // A file holding only IEND loads without an exception, and the earlier 3x3 image must not
  // survive it.
  LoadPngFromStream(bitmap, stream);
  EXPECT_TRUE(bitmap.Empty());
}

TEST(GlimmerPng, WriterRefusesAnInconsistentBitmap) {
  TBitmap empty;
  TBitmap wrongSize = MakePatternBitmap(4, 4, 8);
  // Five pixel bytes for a 4x4 image of 8 bits per pixel, where 16 are needed.
  wrongSize.Pixels.resize(5);
  TBitmap wrongDepth = MakePatternBitmap(4, 4, 8);
  wrongDepth.BitsPerPixel = 16;
  for (const TBitmap* bitmap : {&empty, &wrongSize, &wrongDepth}) {
    TMemoryStream stream;
    EXPECT_THROW(SavePngToStream(*bitmap, stream), EInvalidGraphic);
  }
}

TEST(GlimmerPng, ClassFormsLoadAndSave) {
  TGlimmerPng png;
  // TGlimmerPng is a TBitmap, so the pattern image is assigned to its base part.
  static_cast<TBitmap&>(png) = MakePatternBitmap(6, 5, 8);
  TMemoryStream stream;
  png.SaveToStream(stream);
  // Saving leaves the position at the end, so the stream is rewound before the copy reads it.
  stream.SetPosition(0);
  TGlimmerPng copy;
  copy.LoadFromStream(stream);
  EXPECT_TRUE(test::SameImage(copy, png));
}

}  // namespace
}  // namespace kestrel
