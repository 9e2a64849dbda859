// Fuzzes the BMP reader and LoadImageFile's choice of reader by content, with
// raw bytes and with files built from the fuzzer's choices (header kind and
// fields, palette, uncompressed rows or an RLE8 stream of runs, literals,
// line ends, moves and image ends, cut anywhere). An image the reader
// accepts must be within the size cap and hold all of its pixels.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzImageFiles.h"
#include "graphics/GlimmerBmp.h"

namespace {

using namespace kestrel;

// An RLE8 stream of the fuzzer's operations.
std::string Rle8(FuzzedDataProvider& input) {
  // Builds at most 200 operations and stops early once the input runs out, so a short input still
  // gives a short stream.
  std::string out;
  for (int op = 0; op < 200 && input.remaining_bytes() > 0; ++op) {
    switch (input.ConsumeIntegralInRange<int>(0, 7)) {
      case 0:
        // The two-argument string constructor keeps both zero bytes; built from the literal alone,
        // the string would stop at the first zero byte.
        out += std::string("\0\0", 2);  // end of line
        break;
      case 1:
        out += std::string("\0\1", 2);  // end of image
        break;
      case 2:
        out += std::string("\0\2", 2);  // move right and down
        // The two bytes after the move escape are the right and down distances; near the input's
        // end fewer than two may come back.
        out += input.ConsumeBytesAsString(2);
        break;
      case 3: {
        // Counts start at 3 because a zero byte followed by 0, 1 or 2 is one of the escapes above.
        // The literal bytes are padded to an even length, so a count of 5 takes 6 bytes.
        const uint8_t count = input.ConsumeIntegralInRange<uint8_t>(3, 255);
        out += '\0';
        out += static_cast<char>(count);
        out += fuzz::Bytes(input, count + (count & 1u));
        break;
      }
      default:
        // Encoded run: a count of 1 to 255 followed by the colour byte; a count of 0 would start
        // an escape instead.
        out += static_cast<char>(input.ConsumeIntegralInRange<uint8_t>(1, 255));
        out += static_cast<char>(input.ConsumeIntegral<uint8_t>());
        break;
    }
  }
  return out;
}

std::string BuildBmp(FuzzedDataProvider& input) {
  // PickValueInArray picks entries evenly, so repeated values are weighted: 40 comes up three
  // times in seven, and bit count 8 half the time.
  static constexpr uint32_t kHeaderSizes[] = {40, 40, 40, 12, 108, 124, 16};
  static constexpr uint16_t kBitCounts[] = {8, 8, 8, 4, 24, 32};
  const uint32_t headerSize = input.PickValueInArray(kHeaderSizes);
  const bool core = headerSize == 12;
  const uint32_t width = fuzz::Side(input, 40);
  uint32_t height = fuzz::Side(input, 40);
  // Only headers with 4-byte fields get a negative height, stored as its two's-complement bits.
  if (!core && input.ConsumeBool()) height = static_cast<uint32_t>(-static_cast<int64_t>(height));  // top-down
  const uint16_t bitCount = input.PickValueInArray(kBitCounts);
  // One time in four any compression from 0 to 4, otherwise only 0 or 1.
  const uint32_t compression = input.ConsumeIntegralInRange<int>(0, 3) == 0 ? input.ConsumeIntegralInRange<uint32_t>(0, 4)
                                                                           : input.ConsumeIntegralInRange<uint32_t>(0, 1);
  // Half the time 0, which asks for the full palette of 256 entries below.
  const uint32_t coloursUsed = input.ConsumeBool() ? 0 : input.ConsumeIntegralInRange<uint32_t>(0, 260);

  std::string info;
  fuzz::PutLittleEndian(info, headerSize, 4);
  if (core) {
    fuzz::PutLittleEndian(info, width, 2);
    fuzz::PutLittleEndian(info, height, 2);
    fuzz::PutLittleEndian(info, 1, 2);
    fuzz::PutLittleEndian(info, bitCount, 2);
  } else {
    fuzz::PutLittleEndian(info, width, 4);
    fuzz::PutLittleEndian(info, height, 4);
    fuzz::PutLittleEndian(info, 1, 2);
    fuzz::PutLittleEndian(info, bitCount, 2);
    fuzz::PutLittleEndian(info, compression, 4);
    fuzz::PutLittleEndian(info, 0, 12);  // image size and resolution
    fuzz::PutLittleEndian(info, coloursUsed, 4);
    fuzz::PutLittleEndian(info, 0, 4);  // important colours
  }
  // Pads the larger headers with zeros and cuts the 40 bytes just written down to 16 for that
  // size; the 12-byte form is already exact.
  info.resize(headerSize, '\0');

  // A count of 0 gives 256 entries, and counts up to 260 are capped at 256: 300 would give 256, 20
  // gives 20.
  const size_t entries = coloursUsed == 0 ? 256 : std::min<uint32_t>(coloursUsed, 256);
  // Three bytes per entry after a 12-byte header, four otherwise.
  const std::string palette = fuzz::Bytes(input, entries * (core ? 3 : 4));
  std::string pixels;
  if (compression == 1) {
    pixels = Rle8(input);
  } else {
    // The height is read as signed 32-bit and its magnitude is capped at 64. The row stride is the
    // width, capped at 64, rounded up to a multiple of 4, so a width of 10 gives 12 bytes per row.
    const int64_t rows = std::min<int64_t>(static_cast<int32_t>(height) < 0 ? -static_cast<int64_t>(static_cast<int32_t>(height))
                                                                             : height,
                                           64);
    const size_t stride = (std::min<uint32_t>(width, 64) + 3u) & ~3u;
    pixels = fuzz::Bytes(input, static_cast<size_t>(rows) * stride);
  }

  std::string file = "BM";
  // Pixel data starts after the 14-byte file header, the info header and the palette.
  const uint32_t pixelStart = 14 + headerSize + static_cast<uint32_t>(palette.size());
  fuzz::PutLittleEndian(file, pixelStart + static_cast<uint32_t>(pixels.size()), 4);
  fuzz::PutLittleEndian(file, 0, 4);
  // One time in eight the pixel offset is any 32-bit value rather than the true start.
  fuzz::PutLittleEndian(file, input.ConsumeIntegralInRange<int>(0, 7) == 0 ? input.ConsumeIntegral<uint32_t>() : pixelStart,
                        4);
  file += info + palette + pixels;
  // One time in eight the finished file is cut to a random length, which can be zero.
  if (input.ConsumeIntegralInRange<int>(0, 7) == 0) file.resize(input.ConsumeIntegralInRange<size_t>(0, file.size()));
  return file;
}

// An empty bitmap passes. Otherwise it aborts, so the fuzzer records a crash, when a side exceeds
// kMaxImageSide or the pixel buffer is not exactly BytesPerRow times Height bytes.
void RequireWhole(const TBitmap& bitmap) {
  if (bitmap.Empty()) return;
  if (bitmap.Width > kMaxImageSide || bitmap.Height > kMaxImageSide ||
      bitmap.Pixels.size() != static_cast<size_t>(bitmap.BytesPerRow()) * static_cast<size_t>(bitmap.Height))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // Half the inputs become a built BMP; the rest are passed through as raw bytes.
  const std::string file = input.ConsumeBool() ? BuildBmp(input) : input.ConsumeRemainingBytesAsString();
  TBitmap bitmap;
  try {
    TByteStream stream(file.data(), file.size());
    LoadBmpFromStream(bitmap, stream);
    RequireWhole(bitmap);
  } catch (const Exception&) {
  }
  try {
    // Reuses the same bitmap, so this load starts from whatever the direct load left.
    LoadImageFromBytes(bitmap, file.data(), file.size());
    RequireWhole(bitmap);
  } catch (const Exception&) {
  }
  return 0;
}
