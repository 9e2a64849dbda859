// Fuzzes the XYZ reader with raw bytes and with files built from the fuzzer's
// choices (magic, 16-bit sizes, a zlib stream of palette and pixels that is
// as long as the size asks or shorter or longer, damage); every image it
// accepts must also survive a write and a second read unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzImageFiles.h"
#include "graphics/GlimmerXyz.h"

namespace {

using namespace kestrel;

std::string BuildXyz(FuzzedDataProvider& input) {
  std::string file = input.ConsumeIntegralInRange<int>(0, 15) == 0 ? input.ConsumeBytesAsString(4) : "XYZ1";
  const uint32_t width = fuzz::Side(input, 40) & 0xFFFFu;
  const uint32_t height = fuzz::Side(input, 40) & 0xFFFFu;
  fuzz::PutLittleEndian(file, width, 2);
  fuzz::PutLittleEndian(file, height, 2);
  // Content of the claimed length when it is small, else what the fuzzer gives;
  // sometimes cut short or with bytes to spare.
  const size_t claimed = 768 + static_cast<size_t>(width) * height;
  size_t length = claimed <= 768 + 64 * 64 ? claimed : input.ConsumeIntegralInRange<size_t>(0, 1024);
  switch (input.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
      length = input.ConsumeIntegralInRange<size_t>(0, length);
      break;
    case 1:
      length += input.ConsumeIntegralInRange<size_t>(1, 16);
      break;
    default:
      break;
  }
  file += fuzz::Damage(input, fuzz::Compress(fuzz::Bytes(input, length), input.ConsumeIntegralInRange<int>(0, 9)));
  if (input.ConsumeIntegralInRange<int>(0, 15) == 0) file.resize(input.ConsumeIntegralInRange<size_t>(0, file.size()));
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string file = input.ConsumeBool() ? BuildXyz(input) : input.ConsumeRemainingBytesAsString();
  TBitmap bitmap;
  try {
    TByteStream stream(file.data(), file.size());
    LoadXyzFromStream(bitmap, stream);
  } catch (const Exception&) {
    return 0;
  }
  if (bitmap.Empty()) return 0;
  if (bitmap.Width > kMaxImageSide || bitmap.Height > kMaxImageSide ||
      bitmap.Pixels.size() != static_cast<size_t>(bitmap.Width) * static_cast<size_t>(bitmap.Height))
    std::abort();
  TMemoryStream written;
  SaveXyzToStream(bitmap, written);
  written.SetPosition(0);
  TBitmap again;
  LoadXyzFromStream(again, written);
  if (again.Pixels != bitmap.Pixels || again.Palette != bitmap.Palette) std::abort();
  return 0;
}
