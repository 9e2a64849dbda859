// The BMP reader (8-bit uncompressed and RLE8, bottom-up and top-down) and
// LoadImageFile's choice of reader.
#include <gtest/gtest.h>

#include "fixtures/ImageFixtures.h"
#include "fixtures/TempFolder.h"
#include "graphics/GlimmerBmp.h"
#include "graphics/GlimmerXyz.h"

namespace kestrel {
namespace {

// Appends the low 16 bits of v little-endian, low byte first, which is how the BMP fields are
// stored; any higher bits are dropped.
void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
// Appends all 32 bits little-endian by writing the low half and then the high half, so 0x12345678
// becomes the bytes 78 56 34 12.
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// How a hand-built BMP file is laid out.
struct BmpForm {
  // Only 12 selects the short layout in MakeBmp; any other value writes the 40 standard bytes and
  // then pads or cuts them to this size.
  uint32_t headerSize = 40;  // 12 for the oldest header
  // Written into the file as a negative height, which marks rows stored top row first.
  bool topDown = false;
  uint32_t bitsPerPixel = 8;
  uint32_t compression = 0;  // 0 none, 1 RLE8
  // A 0 still writes all 256 palette entries but stores 0 in the field.
  uint32_t coloursUsed = 0;  // 0 for all 256
};

// A BMP file of the given size whose pixel data is `pixels` (already in file order).
std::string MakeBmp(const BmpForm& form, int width, int height, const TBitmap& palette, const std::string& pixels) {
  const bool core = form.headerSize == 12;
  const size_t entries = form.coloursUsed == 0 ? 256 : form.coloursUsed;
  // Short-header palette entries are 3 bytes; the others carry a fourth, zero byte.
  const size_t paletteBytes = entries * (core ? 3 : 4);
  std::string info;
  Put32(info, form.headerSize);
  if (core) {
    Put16(info, static_cast<uint32_t>(width));
    Put16(info, static_cast<uint32_t>(height));
    Put16(info, 1);
    Put16(info, form.bitsPerPixel);
  } else {
    Put32(info, static_cast<uint32_t>(width));
    // Negating and casting to uint32_t stores the two's complement, so height 5 top-down becomes
    // 0xFFFFFFFB.
    Put32(info, static_cast<uint32_t>(form.topDown ? -height : height));
    Put16(info, 1);
    Put16(info, form.bitsPerPixel);
    Put32(info, form.compression);
    Put32(info, static_cast<uint32_t>(pixels.size()));
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, form.coloursUsed);
    Put32(info, 0);
    // Pads the 40 bytes written above out to longer sizes such as 124, so the palette still starts
    // right after the header.
    info.resize(form.headerSize, '\0');
  }
  for (size_t i = 0; i < entries; ++i) {
    const TRGB c = palette.Palette[i % 256];  // a count over 256 repeats the colours
    info += static_cast<char>(c.b);
    info += static_cast<char>(c.g);
    info += static_cast<char>(c.r);
    if (!core) info += '\0';
  }
  std::string bmp = "BM";
  // The file size counts the 14-byte file header, then info (which already holds the palette),
  // then the pixels.
  Put32(bmp, static_cast<uint32_t>(14 + info.size() + pixels.size()));
  Put32(bmp, 0);
  // Offset of the pixel data; with the defaults it is 14 + 40 + 256 * 4 = 1078.
  Put32(bmp, static_cast<uint32_t>(14 + form.headerSize + paletteBytes));
  return bmp + info + pixels;
}

// The image's rows as uncompressed BMP rows (padded to 4 bytes) in file order.
std::string UncompressedRows(const TBitmap& image, bool topDown) {
  std::string out;
  for (int r = 0; r < image.Height; ++r) {
    // Bottom-up files store the image's last row first, so file row r comes from image row Height
    // - 1 - r.
    const int y = topDown ? r : image.Height - 1 - r;
    // Copies Width bytes, one per pixel, as the 8-bit form holds them.
    std::string row(reinterpret_cast<const char*>(image.Row(y)), static_cast<size_t>(image.Width));
    // Rounds each row up to a multiple of 4 bytes: a 7-byte row becomes (7 + 3) / 4 * 4 = 8.
    row.resize((row.size() + 3) / 4 * 4, '\0');
    out += row;
  }
  return out;
}

// Decodes the bytes with LoadBmpFromStream through an in-memory stream; any exception it raises
// passes to the caller.
TBitmap ReadBmp(const std::string& bytes) {
  TBitmap bitmap;
  TByteStream stream(bytes.data(), bytes.size());
  LoadBmpFromStream(bitmap, stream);
  return bitmap;
}

TEST(GlimmerBmp, UncompressedFormsDecode) {
  const TBitmap image = test::MakePatternBitmap(7, 5, 8, 4);  // rows padded by 1 byte
  struct Case {
    const char* what;
    BmpForm form;
  };
  const Case cases[] = {
      {"bottom-up", {}},
      {"top-down", {.topDown = true}},
      {"oldest header", {.headerSize = 12}},
      {"longer header", {.headerSize = 124}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case is built from the same image with its rows in the order its form needs, so only
    // the header layout differs between cases.
    const TBitmap read = ReadBmp(MakeBmp(c.form, 7, 5, image, UncompressedRows(image, c.form.topDown)));
    EXPECT_TRUE(test::SameImage(read, image));
  }
}

TEST(GlimmerBmp, ShortPaletteLeavesTheRestBlack) {
  TBitmap image = test::MakePatternBitmap(4, 4, 8, 1);
  // Folds every pixel into 0..15 so each one refers to one of the 16 palette entries that are
  // stored.
  for (uint8_t& p : image.Pixels) p %= 16;
  const TBitmap read = ReadBmp(MakeBmp({.coloursUsed = 16}, 4, 4, image, UncompressedRows(image, false)));
  EXPECT_EQ(read.Pixels, image.Pixels);
  // Entries past the 16 stored must come back as a default TRGB.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(read.Palette[i], i < 16 ? image.Palette[i] : TRGB{}) << i;
}

TEST(GlimmerBmp, Rle8FormsDecode) {
  // 6x4 image. File rows (first stored first): run, literal of odd length
  // with padding, a move, and an end of image that leaves the last row 0.
  const std::string rle = std::string(
      "\x03\x07\x03\x08\x00\x00"              // row 0: 7 7 7 8 8 8
      "\x00\x03\x01\x02\x03\x00\x02\x09\x00\x00"  // row 1: 1 2 3 9 9 0 (literal 3 + pad, run 2)
      "\x01\x05\x00\x02\x03\x01\x01\x06"      // row 2: 5, move right 3 and down 1 -> row 3 x=4: 6
      "\x00\x01",                             // end of image
      26);
  // Expected pixels in file order, six per row, including the zeros left where the move skipped
  // and after the end of image.
  const std::vector<uint8_t> fileRows = {7, 7, 7, 8, 8, 8, 1, 2, 3, 9, 9, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0};
  // Only this bitmap's palette is used.
  const TBitmap palette = test::MakePatternBitmap(1, 1, 8, 6);
  for (bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    const TBitmap read = ReadBmp(MakeBmp({.topDown = topDown, .compression = 1}, 6, 4, palette, rle));
    ASSERT_EQ(read.Width, 6);
    ASSERT_EQ(read.Height, 4);
    for (int r = 0; r < 4; ++r) {
      // Maps file row r to the image row in the same way as UncompressedRows.
      const int y = topDown ? r : 3 - r;
      EXPECT_EQ(std::vector<uint8_t>(read.Row(y), read.Row(y) + 6),
                std::vector<uint8_t>(fileRows.begin() + r * 6, fileRows.begin() + r * 6 + 6))
          << "file row " << r;
    }
    EXPECT_EQ(read.Palette, palette.Palette);
  }
}

TEST(GlimmerBmp, Rle8OutsideTheImageIsDroppedNotWritten) {
  const TBitmap palette = test::MakePatternBitmap(1, 1, 8);
  struct Case {
    const char* what;
    std::string rle;
  };
  const Case cases[] = {
      {"run past the right edge", std::string("\xff\x04\x00\x00\xff\x04", 6)},
      {"literal past the right edge and the data", std::string("\x00\xff\x01\x02", 4)},
      {"move far down", std::string("\x00\x02\xff\xff\x05\x05", 6)},
      {"many line ends", std::string(2000, '\0')},
      {"no end marker", std::string("\x02\x03", 2)},
      {"move cut short", std::string("\x00\x02\x01", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TBitmap read = ReadBmp(MakeBmp({.compression = 1}, 3, 2, palette, c.rle));
    // Each input must decode without an exception, and the image stays 3x2 = 6 pixels whatever the
    // data tried to write.
    EXPECT_EQ(read.Pixels.size(), 6u);
  }
}

TEST(GlimmerBmp, OtherFormsAreNotSupportedYet) {
  const TBitmap palette = test::MakePatternBitmap(1, 1, 8);
  // The same 64 zero bytes serve as pixel data for every form, so rejection rests on the header
  // alone.
  const std::string data(64, '\0');
  const BmpForm forms[] = {{.bitsPerPixel = 24}, {.bitsPerPixel = 4}, {.bitsPerPixel = 1},
                           {.bitsPerPixel = 32, .compression = 3}, {.bitsPerPixel = 4, .compression = 2},
                           {.compression = 3}};
  for (const BmpForm& form : forms) {
    SCOPED_TRACE(testing::Message() << form.bitsPerPixel << " bits, compression " << form.compression);
    try {
      ReadBmp(MakeBmp(form, 2, 2, palette, data));
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& e) {
      // Unsupported forms carry the text of string resource 65120, not the "Invalid image" of
      // damaged files.
      EXPECT_STREQ(e.what(), LoadStr(65120).c_str());
    }
  }
}

TEST(GlimmerBmp, HostileFilesAreInvalidImages) {
  const TBitmap image = test::MakePatternBitmap(4, 4, 8);
  const std::string good = MakeBmp({}, 4, 4, image, UncompressedRows(image, false));
  std::string badHeaderSize = good;
  // The header size field starts at byte 14, right after the file header; this makes it 41 + 0x7F
  // * 256 = 32553, far beyond the file.
  badHeaderSize[14] = 41, badHeaderSize[15] = '\x7f';
  std::string pixelsPastEnd = good;
  // Bytes 10 and 11 hold the low half of the pixel data offset, which goes from 1078 to 65535,
  // past the end of the file.
  pixelsPastEnd[10] = '\xff', pixelsPastEnd[11] = '\xff';
  // Every one of these must be refused with EInvalidGraphic carrying "Invalid image".
  const std::string cases[] = {
      "",
      "BM",
      "XX" + good.substr(2),
      good.substr(0, good.size() - 1),  // last pixel row cut short
      badHeaderSize,
      pixelsPastEnd,
      good.substr(0, 14) + std::string("\x10\0\0\0", 4) + good.substr(18),  // header of 16 bytes
      MakeBmp({}, 0, 4, image, ""),
      MakeBmp({}, 4, 0, image, ""),
      MakeBmp({}, 8193, 1, image, std::string(8196, '\0')),
      MakeBmp({.coloursUsed = 300}, 4, 4, image, UncompressedRows(image, false)),
      MakeBmp({.compression = 1}, 20000, 20000, image, ""),
      MakeBmp({.topDown = true}, 1, 0x7FFFFFFF, image, ""),
  };
  // The index names the failing case in the trace, because the bytes themselves do not read well.
  int index = 0;
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(index++);
    try {
      ReadBmp(bytes);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Invalid image");
    }
  }
}

TEST(LoadImageFile, ChoosesTheReaderByTheFirstBytes) {
  test::TempFolder folder;
  const TBitmap image = test::MakePatternBitmap(5, 3, 8, 8);
  TMemoryStream png, xyz;
  // PNG and XYZ bytes come from the library's own writers, and the BMP is built by hand below.
  SavePngToStream(image, png);
  SaveXyzToStream(image, xyz);
  const std::string files[] = {
      folder.Write("a.png", std::string(png.Data().begin(), png.Data().end())),
      folder.Write("a.xyz", std::string(xyz.Data().begin(), xyz.Data().end())),
      folder.Write("a.bmp", MakeBmp({}, 5, 3, image, UncompressedRows(image, false))),
      // The name does not matter, only the content.
      folder.Write("png-named.bmp", std::string(png.Data().begin(), png.Data().end())),
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    TBitmap read;
    // The reader is picked from the file's leading bytes, so png-named.bmp is read as PNG.
    LoadImageFile(read, file);
    EXPECT_TRUE(test::SameImage(read, image));
  }
}

TEST(LoadImageFile, FailuresRaiseTheirErrors) {
  test::TempFolder folder;
  std::string emptyXyz = "XYZ1";
  // Starts with XYZ1, then four zero bytes, then zlib data; the reader accepts the start but must
  // reject the image as empty.
  emptyXyz += std::string(4, '\0') + test::ZlibCompress(std::string(768, '\0'));
  TBitmap read;
  // A missing file raises the open error before any reader is chosen.
  EXPECT_THROW(LoadImageFile(read, folder.Path() + "missing.png"), EFOpenError);
  // Three bytes of a PNG start pick the PNG reader, whose read then runs short and raises
  // EReadError.
  EXPECT_THROW(LoadImageFile(read, folder.Write("short.png", "\x89PN")), EReadError);
  try {
    LoadImageFile(read, folder.Write("empty.xyz", emptyXyz));
    ADD_FAILURE() << "an empty image was accepted";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Invalid image");
  }
  // Text matches no reader's leading bytes.
  EXPECT_THROW(LoadImageFile(read, folder.Write("text.txt", "hello, world")), EInvalidGraphic);
}

}  // namespace
}  // namespace kestrel
