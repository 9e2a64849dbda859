// Fuzzes the BMP reader and LoadImageFile's choice of reader by content.
#include <cstdint>

#include "graphics/GlimmerBmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  TBitmap bitmap;
  try {
    TByteStream stream(data, size);
    LoadBmpFromStream(bitmap, stream);
  } catch (const Exception&) {
  }
  try {
    LoadImageFromBytes(bitmap, data, size);
  } catch (const Exception&) {
  }
  return 0;
}
