#include "graphics/GlimmerBmp.h"

#include <algorithm>
#include <cstring>

namespace kestrel {
namespace {

constexpr int kBmpNotSupported = 65120;
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kCoreHeaderSize = 12;  // the oldest info header: 16-bit sizes, 3-byte palette entries
constexpr size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER and the longer headers that extend it
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionRle8 = 1;

[[noreturn]] void RaiseGraphic(int id) { throw EInvalidGraphic(LoadStr(id)); }

uint32_t Get32(const std::string& d, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) | (static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(d[at + 3])) << 24);
}

uint16_t Get16(const std::string& d, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | (static_cast<uint8_t>(d[at + 1]) << 8));
}

// The facts of the headers that decide how the pixels are read.
struct TBmpLayout {
  int64_t width = 0;
  int64_t height = 0;  // negative for rows stored top-down
  int bitsPerPixel = 0;
  uint32_t compression = 0;
  uint32_t coloursUsed = 0;
  size_t paletteStart = 0;
  size_t paletteEntrySize = 4;
  size_t pixelStart = 0;
};

TBmpLayout ReadLayout(const std::string& d) {
  if (d.size() < kFileHeaderSize + 4 || d[0] != 'B' || d[1] != 'M') RaiseGraphic(strings::kInvalidImage);
  TBmpLayout layout;
  layout.pixelStart = Get32(d, 10);
  const uint32_t headerSize = Get32(d, kFileHeaderSize);
  if (headerSize > d.size() - kFileHeaderSize) RaiseGraphic(strings::kInvalidImage);
  if (headerSize == kCoreHeaderSize) {
    layout.width = Get16(d, 18);
    layout.height = Get16(d, 20);
    layout.bitsPerPixel = Get16(d, 24);
    layout.paletteEntrySize = 3;
  } else if (headerSize >= kInfoHeaderSize) {
    layout.width = static_cast<int32_t>(Get32(d, 18));
    layout.height = static_cast<int32_t>(Get32(d, 22));
    layout.bitsPerPixel = Get16(d, 28);
    layout.compression = Get32(d, 30);
    layout.coloursUsed = Get32(d, 46);
  } else {
    RaiseGraphic(strings::kInvalidImage);
  }
  layout.paletteStart = kFileHeaderSize + headerSize;
  return layout;
}

// Reads up to 256 palette entries (blue, green, red and, in the longer
// headers, a spare byte), stopping where the pixels or the file begin.
void ReadPalette(const std::string& d, const TBmpLayout& layout, TBitmap& bitmap) {
  if (layout.coloursUsed > 256) RaiseGraphic(strings::kInvalidImage);
  size_t count = layout.coloursUsed == 0 ? 256 : layout.coloursUsed;
  const size_t end = layout.pixelStart > layout.paletteStart ? std::min(layout.pixelStart, d.size()) : d.size();
  count = std::min(count, (end - layout.paletteStart) / layout.paletteEntrySize);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = layout.paletteStart + i * layout.paletteEntrySize;
    bitmap.Palette[i] = TRGB{static_cast<uint8_t>(d[at + 2]), static_cast<uint8_t>(d[at + 1]), static_cast<uint8_t>(d[at])};
  }
}

void ReadUncompressed(const std::string& d, const TBmpLayout& layout, bool topDown, TBitmap& bitmap) {
  const size_t stride = (static_cast<size_t>(bitmap.Width) + 3) & ~size_t{3};
  if (stride * static_cast<size_t>(bitmap.Height) > d.size() - layout.pixelStart) RaiseGraphic(strings::kInvalidImage);
  for (int r = 0; r < bitmap.Height; ++r) {
    const int y = topDown ? r : bitmap.Height - 1 - r;
    std::memcpy(bitmap.Row(y), d.data() + layout.pixelStart + static_cast<size_t>(r) * stride,
                static_cast<size_t>(bitmap.Width));
  }
}

// RLE8: (count, index) runs and escapes 0 0 end of line, 0 1 end of image,
// 0 2 dx dy move, 0 n followed by n literal indexes padded to an even count.
// Pixels outside the image are dropped; pixels never reached stay index 0.
// Data that stops without the end-of-image escape leaves the rest as it is.
void ReadRle8(const std::string& d, const TBmpLayout& layout, bool topDown, TBitmap& bitmap) {
  const int width = bitmap.Width, height = bitmap.Height;
  int x = 0, line = 0;  // line counts rows in the order the file stores them
  auto put = [&](uint8_t index) {
    if (x < width) bitmap.Row(topDown ? line : height - 1 - line)[x] = index;
    x = std::min(x + 1, width);
  };
  size_t at = layout.pixelStart;
  while (at + 2 <= d.size() && line < height) {
    const uint8_t count = static_cast<uint8_t>(d[at]), value = static_cast<uint8_t>(d[at + 1]);
    at += 2;
    if (count > 0) {
      for (int k = 0; k < count; ++k) put(value);
    } else if (value == 0) {
      x = 0;
      ++line;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      if (at + 2 > d.size()) return;
      x = std::min(x + static_cast<uint8_t>(d[at]), width);
      line += static_cast<uint8_t>(d[at + 1]);
      at += 2;
    } else {
      const size_t n = std::min<size_t>(value, d.size() - at);
      for (size_t k = 0; k < n; ++k) put(static_cast<uint8_t>(d[at + k]));
      at += value + (value & 1);
    }
  }
}

}  // namespace

void LoadBmpFromFile(TBitmap& bitmap, const std::string& fileName) {
  TMemoryStream stream;
  stream.LoadFromFile(fileName);
  LoadBmpFromStream(bitmap, stream);
}

void LoadBmpFromStream(TBitmap& bitmap, TStream& stream) {
  bitmap.Clear();
  const std::string d = stream.ReadBytes(static_cast<size_t>(stream.Remaining()));
  const TBmpLayout layout = ReadLayout(d);
  if (layout.bitsPerPixel != 8 || (layout.compression != kCompressionNone && layout.compression != kCompressionRle8))
    RaiseGraphic(kBmpNotSupported);
  const bool topDown = layout.height < 0;
  const int64_t height = topDown ? -layout.height : layout.height;
  if (layout.width <= 0 || height <= 0 || layout.pixelStart > d.size()) RaiseGraphic(strings::kInvalidImage);
  if (layout.width > kMaxImageSide || height > kMaxImageSide) RaiseGraphic(strings::kInvalidImage);

  ReadPalette(d, layout, bitmap);
  bitmap.SetSize(static_cast<int>(layout.width), static_cast<int>(height), 8);
  if (layout.compression == kCompressionNone)
    ReadUncompressed(d, layout, topDown, bitmap);
  else
    ReadRle8(d, layout, topDown, bitmap);
}

}  // namespace kestrel
