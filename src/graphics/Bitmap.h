// An image in memory as the image readers fill it and sheets copy it:
// 8-bit palette indexes or 24-bit colour, rows from the top, no padding.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kestrel {

struct TRGB {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const TRGB&) const = default;
};

class TBitmap {
 public:
  int Width = 0;
  int Height = 0;
  // 8 (palette indexes, one byte a pixel) or 24 (red, green, blue a pixel).
  int BitsPerPixel = 8;
  // The palette of an 8-bit image; entries a file does not give are black.
  std::array<TRGB, 256> Palette{};
  // Width * Height * (BitsPerPixel / 8) bytes, rows from the top.
  std::vector<uint8_t> Pixels;

  bool Empty() const { return Width <= 0 || Height <= 0 || Pixels.empty(); }
  int BytesPerRow() const { return Width * (BitsPerPixel / 8); }
  // Sets the size and kind and zero-fills the pixels (palette kept).
  void SetSize(int width, int height, int bitsPerPixel) {
    Width = width;
    Height = height;
    BitsPerPixel = bitsPerPixel;
    Pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bitsPerPixel / 8), 0);
  }
  uint8_t* Row(int y) { return Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(BytesPerRow()); }
  const uint8_t* Row(int y) const {
    return Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(BytesPerRow());
  }
  void Clear() {
    Width = Height = 0;
    BitsPerPixel = 8;
    Palette.fill(TRGB{});
    Pixels.clear();
  }
};

}  // namespace kestrel
