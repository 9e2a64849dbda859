// Fuzzes the PNG reader with raw bytes and with files built from the fuzzer's
// choices (header fields, filtered rows, one zlib stream split over IDAT
// chunks, palettes, stray and misplaced chunks, damage); every image it
// accepts must also survive a write and a second read unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzImageFiles.h"
#include "graphics/GlimmerPng.h"

namespace {

using namespace kestrel;

void AddChunk(std::string& file, const char* type, const std::string& data) {
  fuzz::PutBigEndian32(file, static_cast<uint32_t>(data.size()));
  file.append(type, 4);
  file += data;
  const uLong crc = crc32(crc32(0L, reinterpret_cast<const Bytef*>(type), 4),
                          reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  fuzz::PutBigEndian32(file, static_cast<uint32_t>(crc));
}

std::string BuildPng(FuzzedDataProvider& input) {
  const uint32_t width = fuzz::Side(input, 40);
  const uint32_t height = fuzz::Side(input, 40);
  static constexpr uint8_t kDepths[] = {8, 8, 8, 8, 8, 8, 1, 4, 16};
  static constexpr uint8_t kColourTypes[] = {3, 3, 3, 3, 2, 2, 2, 0, 4, 6};
  const uint8_t depth = input.PickValueInArray(kDepths);
  const uint8_t colourType = input.PickValueInArray(kColourTypes);
  const uint8_t interlace = input.ConsumeIntegralInRange<int>(0, 15) == 0 ? 1 : 0;

  std::string header;
  fuzz::PutBigEndian32(header, width);
  fuzz::PutBigEndian32(header, height);
  header += static_cast<char>(depth);
  header += static_cast<char>(colourType);
  header += std::string(2, '\0');
  header += static_cast<char>(interlace);
  if (input.ConsumeIntegralInRange<int>(0, 9) == 0) header.resize(input.ConsumeIntegralInRange<size_t>(0, 14), 'h');

  // Scanlines: a filter byte (0..4, sometimes beyond) and the row's bytes;
  // a claimed size too big to fill gets only what the fuzzer gives.
  const size_t rowBytes = static_cast<size_t>(width) * (colourType == 2 ? 3 : 1) + 1;
  std::string raw;
  if (width <= 64 && height <= 64) {
    for (uint32_t y = 0; y < height; ++y) {
      raw += static_cast<char>(input.ConsumeIntegralInRange<int>(0, 5));
      raw += fuzz::Bytes(input, rowBytes - 1);
    }
    if (input.ConsumeBool()) raw.resize(input.ConsumeIntegralInRange<size_t>(0, raw.size()));
  } else {
    raw = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<size_t>(0, 256));
  }
  const std::string data = fuzz::Damage(input, fuzz::Compress(raw, input.ConsumeIntegralInRange<int>(0, 9)));

  std::string file("\x89PNG\r\n\x1a\n", 8);
  if (input.ConsumeIntegralInRange<int>(0, 15) == 0) file[input.ConsumeIntegralInRange<size_t>(0, 7)] ^= 1;
  const bool idatFirst = input.ConsumeIntegralInRange<int>(0, 15) == 0;
  if (!idatFirst) AddChunk(file, "IHDR", header);
  if (input.ConsumeIntegralInRange<int>(0, 15) == 0) AddChunk(file, "IHDR", header);
  if (input.ConsumeBool()) {
    const size_t entries = input.ConsumeBool() ? 256 : input.ConsumeIntegralInRange<size_t>(0, 260);
    AddChunk(file, "PLTE", fuzz::Bytes(input, entries * 3));
  }
  // The stream cut into IDAT chunks, with now and then another chunk between them.
  size_t at = 0;
  do {
    const size_t piece = input.ConsumeBool() ? data.size() - at : input.ConsumeIntegralInRange<size_t>(0, data.size() - at);
    AddChunk(file, "IDAT", data.substr(at, piece));
    at += piece;
    if (input.ConsumeIntegralInRange<int>(0, 7) == 0) AddChunk(file, "tEXt", input.ConsumeBytesAsString(4));
  } while (at < data.size() && input.remaining_bytes() > 0);
  if (idatFirst) AddChunk(file, "IHDR", header);
  switch (input.ConsumeIntegralInRange<int>(0, 9)) {
    case 0:
      break;  // no IEND
    case 1:
      AddChunk(file, "IEND", "x");
      break;
    case 2:
      file.resize(input.ConsumeIntegralInRange<size_t>(0, file.size()));
      break;
    default:
      AddChunk(file, "IEND", "");
      break;
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string file = input.ConsumeBool() ? BuildPng(input) : input.ConsumeRemainingBytesAsString();
  TBitmap bitmap;
  try {
    TByteStream stream(file.data(), file.size());
    LoadPngFromStream(bitmap, stream);
  } catch (const Exception&) {
    return 0;
  }
  if (bitmap.Empty()) return 0;
  if (bitmap.Width > kMaxImageSide || bitmap.Height > kMaxImageSide ||
      bitmap.Pixels.size() != static_cast<size_t>(bitmap.BytesPerRow()) * static_cast<size_t>(bitmap.Height))
    std::abort();
  TMemoryStream written;
  SavePngToStream(bitmap, written);
  written.SetPosition(0);
  TBitmap again;
  LoadPngFromStream(again, written);
  if (again.Pixels != bitmap.Pixels || again.Width != bitmap.Width || again.Height != bitmap.Height ||
      (bitmap.BitsPerPixel == 8 && again.Palette != bitmap.Palette))
    std::abort();
  return 0;
}
