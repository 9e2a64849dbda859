// Fuzzes the XYZ reader; every image it accepts must also survive a write
// and a second read unchanged.
#include <cstdint>
#include <cstdlib>

#include "graphics/GlimmerXyz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  TBitmap bitmap;
  try {
    TByteStream stream(data, size);
    LoadXyzFromStream(bitmap, stream);
  } catch (const Exception&) {
    return 0;
  }
  if (bitmap.Empty()) return 0;
  TMemoryStream written;
  SaveXyzToStream(bitmap, written);
  written.SetPosition(0);
  TBitmap again;
  LoadXyzFromStream(again, written);
  if (again.Pixels != bitmap.Pixels || again.Palette != bitmap.Palette) std::abort();
  return 0;
}
