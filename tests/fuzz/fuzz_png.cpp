// Fuzzes the PNG reader; every image it accepts must also survive a write
// and a second read unchanged.
#include <cstdint>
#include <cstdlib>

#include "graphics/GlimmerPng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  TBitmap bitmap;
  try {
    TByteStream stream(data, size);
    LoadPngFromStream(bitmap, stream);
  } catch (const Exception&) {
    return 0;
  }
  if (bitmap.Empty()) return 0;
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
