/*
 * Reads and writes XYZ images, an 8-byte header followed by one zlib stream holding a 768-byte
 * palette and one byte per pixel. LoadXyzFromStream checks the tag and size, then limits the
 * claimed output by the bytes left before inflating into a zero-filled buffer, then copies the
 * palette and pixels into the bitmap. SaveXyzToStream checks the bitmap and turns a 24-bit image
 * into 8 bits with ToIndexed. It then packs the palette and pixels, deflates them in one call and
 * writes the header before the compressed bytes. The TGlimmerXyz stream methods only forward to
 * these functions.
 */
#include "graphics/GlimmerXyz.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kestrel {
namespace {

// Inflating gives at most 1032 bytes per byte of input; see the PNG reader.
constexpr int64_t kMaxDeflateRatio = 1032;
// 256 palette entries of three bytes each (r, g, b), stored before the pixels in the zlib stream.
constexpr size_t kPaletteBytes = 768;

[[noreturn]] void RaiseGraphic(int id) { throw EInvalidGraphic(LoadStr(id)); }

// The 8-bit form of a 24-bit image: its own colours in order of first use when
// there are at most 256, else every pixel mapped to a fixed palette of 8 reds,
// 8 greens and 4 blues.
TBitmap ToIndexed(const TBitmap& source) {
  TBitmap indexed;
  indexed.SetSize(source.Width, source.Height, 8);
  const size_t pixels = static_cast<size_t>(source.Width) * static_cast<size_t>(source.Height);
  const uint8_t* rgb = source.Pixels.data();
  std::vector<uint32_t> colours;  // 0xRRGGBB, sorted, for lookup
  std::vector<uint32_t> order;    // the same colours in order of first use
  // Stops once a 257th distinct colour is found, because that alone sends the image to the fixed
  // palette below.
  for (size_t i = 0; i < pixels && order.size() <= 256; ++i) {
    const uint32_t c = (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
    const auto at = std::lower_bound(colours.begin(), colours.end(), c);
    if (at != colours.end() && *at == c) continue;
    colours.insert(at, c);
    order.push_back(c);
  }
  if (order.size() <= 256) {
    std::vector<uint8_t> indexOf(colours.size());
    for (size_t k = 0; k < order.size(); ++k) {
      // indexOf maps a colour's sorted position to its first-use index. For pixels red, blue, red,
      // order is [0xFF0000, 0x0000FF] and colours is [0x0000FF, 0xFF0000], so indexOf is [1, 0]
      // and the pixels become 0, 1, 0.
      const size_t sorted = static_cast<size_t>(std::lower_bound(colours.begin(), colours.end(), order[k]) - colours.begin());
      indexOf[sorted] = static_cast<uint8_t>(k);
      indexed.Palette[k] = TRGB{static_cast<uint8_t>(order[k] >> 16), static_cast<uint8_t>(order[k] >> 8),
                                static_cast<uint8_t>(order[k])};
    }
    for (size_t i = 0; i < pixels; ++i) {
      const uint32_t c = (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
      indexed.Pixels[i] = indexOf[static_cast<size_t>(std::lower_bound(colours.begin(), colours.end(), c) - colours.begin())];
    }
    return indexed;
  }
  // Entry k is 3 bits red, 3 bits green and 2 bits blue. For k = 0b10111010, red is 5*255/7 = 182,
  // green is 6*255/7 = 218 and blue is 2*255/3 = 170.
  for (int k = 0; k < 256; ++k)
    indexed.Palette[k] = TRGB{static_cast<uint8_t>((k >> 5) * 255 / 7), static_cast<uint8_t>(((k >> 2) & 7) * 255 / 7),
                              static_cast<uint8_t>((k & 3) * 255 / 3)};
  for (size_t i = 0; i < pixels; ++i) {
    // Rounds each channel to its nearest level. For rgb(200, 100, 50), r = 1527/255 = 5, g =
    // 827/255 = 3 and b = 277/255 = 1, so the index is 160 + 12 + 1 = 173.
    const int r = (rgb[i * 3] * 7 + 127) / 255, g = (rgb[i * 3 + 1] * 7 + 127) / 255, b = (rgb[i * 3 + 2] * 3 + 127) / 255;
    indexed.Pixels[i] = static_cast<uint8_t>((r << 5) | (g << 2) | b);
  }
  return indexed;
}

}  // namespace

void TGlimmerXyz::LoadFromStream(TStream& stream) { LoadXyzFromStream(*this, stream); }

void TGlimmerXyz::SaveToStream(TStream& stream) const { SaveXyzToStream(*this, stream); }

void LoadXyzFromFile(TBitmap& bitmap, const std::string& fileName) {
  TMemoryStream stream;
  stream.LoadFromFile(fileName);
  LoadXyzFromStream(bitmap, stream);
}

void LoadXyzFromStream(TBitmap& bitmap, TStream& stream) {
  bitmap.Clear();
  uint8_t header[8];
  stream.ReadBuffer(header, 4);
  if (std::memcmp(header, "XYZ1", 4) != 0) RaiseGraphic(strings::kInvalidXyzImage);
  stream.ReadBuffer(header + 4, 4);
  // The sizes are little-endian 16-bit values, so bytes 0x40 0x01 give 320.
  const int width = header[4] | (header[5] << 8);
  const int height = header[6] | (header[7] << 8);
  if (width > kMaxImageSide || height > kMaxImageSide) RaiseGraphic(strings::kInvalidXyzImage);
  // The inflated data must hold the palette plus one byte per pixel. A 320x240 image needs 768 +
  // 76800 = 77568 bytes.
  const size_t outputSize = kPaletteBytes + static_cast<size_t>(width) * static_cast<size_t>(height);
  // Data that cannot inflate to the size the header claims is refused before allocating.
  if (static_cast<int64_t>(outputSize) > stream.Remaining() * kMaxDeflateRatio + 4096)
    RaiseGraphic(strings::kInvalidXyzImage);

  z_stream z{};
  if (inflateInit(&z) != Z_OK) RaiseStr(strings::kXyzZlibError);
  std::string input;
  // Zero-filled, so anything the stream fails to fill stays 0 without raising.
  std::vector<uint8_t> output(outputSize, 0);
  int result;
  try {
    input = stream.ReadBytes(static_cast<size_t>(stream.Remaining()));
  } catch (...) {
    // The zlib state must be released before the read error goes on.
    inflateEnd(&z);
    throw;
  }
  z.next_in = reinterpret_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = output.data();
  z.avail_out = static_cast<uInt>(output.size());
  result = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  // Only zlib errors raise. A stream that ends short still loads, with the rest of the image zero.
  if (result < 0) RaiseStr(strings::kXyzZlibError);

  bitmap.SetSize(width, height, 8);
  for (int i = 0; i < 256; ++i) bitmap.Palette[i] = TRGB{output[i * 3], output[i * 3 + 1], output[i * 3 + 2]};
  if (!bitmap.Pixels.empty()) std::memcpy(bitmap.Pixels.data(), output.data() + kPaletteBytes, bitmap.Pixels.size());
}

void SaveXyzToStream(const TBitmap& bitmap, TStream& stream) {
  if (bitmap.Width <= 0 || bitmap.Height <= 0 || (bitmap.BitsPerPixel != 8 && bitmap.BitsPerPixel != 24) ||
      bitmap.Pixels.size() != static_cast<size_t>(bitmap.BytesPerRow()) * static_cast<size_t>(bitmap.Height))
    RaiseGraphic(strings::kInvalidImage);
  // The header holds 16-bit sizes.
  if (bitmap.Width > 0xFFFF || bitmap.Height > 0xFFFF) RaiseGraphic(strings::kInvalidXyzImage);
  // converted stays empty for 8-bit input and is declared first, so the reference below can bind
  // to either object for the rest of the function.
  const TBitmap converted = bitmap.BitsPerPixel == 8 ? TBitmap{} : ToIndexed(bitmap);
  const TBitmap& source = bitmap.BitsPerPixel == 8 ? bitmap : converted;

  std::vector<uint8_t> input(kPaletteBytes + source.Pixels.size());
  for (int i = 0; i < 256; ++i) {
    input[i * 3] = source.Palette[i].r;
    input[i * 3 + 1] = source.Palette[i].g;
    input[i * 3 + 2] = source.Palette[i].b;
  }
  std::memcpy(input.data() + kPaletteBytes, source.Pixels.data(), source.Pixels.size());
  // Twice the input size. If deflate cannot finish within it, the result is not Z_STREAM_END and
  // the save raises.
  std::vector<uint8_t> output(input.size() * 2);

  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) RaiseStr(strings::kXyzZlibError);
  z.next_in = input.data();
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = output.data();
  z.avail_out = static_cast<uInt>(output.size());
  const int result = deflate(&z, Z_FINISH);
  const size_t produced = output.size() - z.avail_out;
  deflateEnd(&z);
  if (result != Z_STREAM_END) RaiseStr(strings::kXyzZlibError);

  const uint8_t header[8] = {'X', 'Y', 'Z', '1',
                             static_cast<uint8_t>(source.Width), static_cast<uint8_t>(source.Width >> 8),
                             static_cast<uint8_t>(source.Height), static_cast<uint8_t>(source.Height >> 8)};
  stream.WriteBuffer(header, sizeof header);
  stream.WriteBuffer(output.data(), produced);
}

}  // namespace kestrel
