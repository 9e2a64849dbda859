// Decoding and encoding speed of the image files: a 320x240 8-bit picture (a
// full-screen background) and a 480x256 tile set, as PNG and XYZ.
#include <benchmark/benchmark.h>

#include "graphics/EmbeddedResources.h"
#include "graphics/GlimmerPng.h"
#include "graphics/GlimmerXyz.h"

namespace {

using namespace kestrel;

// A picture with runs and noise, compressing about like game art.
TBitmap MakePicture(int width, int height) {
  TBitmap bitmap;
  bitmap.SetSize(width, height, 8);
  // A linear congruential generator with a fixed seed gives the same picture on every run.
  uint32_t state = 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      // The high four bits form a diagonal pattern of 8x8 blocks, and the low two bits are noise
      // from the top of the state, for example x=17, y=9 gives 3*16 plus 0..3, so 48..51, and the
      // largest value is 243.
      bitmap.Row(y)[x] = static_cast<uint8_t>(((x / 8 + y / 8) & 15) * 16 + ((state >> 24) & 3));
    }
  // Each palette entry is distinct, and i * 7 wraps to 8 bits when converted.
  for (int i = 0; i < 256; ++i) bitmap.Palette[i] = TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
  return bitmap;
}

void BM_PngDecode(benchmark::State& state) {
  TMemoryStream png;
  // The PNG is encoded once outside the loop, so only decoding is timed.
  SavePngToStream(MakePicture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))), png);
  for (auto _ : state) {
    TBitmap bitmap;
    TByteStream stream(png.Data().data(), png.Data().size());
    LoadPngFromStream(bitmap, stream);
    benchmark::DoNotOptimize(bitmap.Pixels.data());
  }
  // The rate counts picture pixels (one byte each at 8 bits), not the compressed size, so decode
  // and encode rates compare directly.
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_PngDecode)->Args({320, 240})->Args({480, 256});

void BM_PngEncode(benchmark::State& state) {
  const TBitmap picture = MakePicture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    TMemoryStream png;
    SavePngToStream(picture, png);
    benchmark::DoNotOptimize(png.Data().data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_PngEncode)->Args({320, 240});

void BM_XyzDecode(benchmark::State& state) {
  TMemoryStream xyz;
  SaveXyzToStream(MakePicture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))), xyz);
  for (auto _ : state) {
    TBitmap bitmap;
    TByteStream stream(xyz.Data().data(), xyz.Data().size());
    LoadXyzFromStream(bitmap, stream);
    benchmark::DoNotOptimize(bitmap.Pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_XyzDecode)->Args({320, 240});

// EmbeddedResource writes the length through the pointer, and there is no byte rate here, only
// time per decode.
void BM_EmbeddedLogoDecode(benchmark::State& state) {
  size_t size = 0;
  const uint8_t* bytes = EmbeddedResource("LOGO1", &size);
  for (auto _ : state) {
    TBitmap bitmap;
    TByteStream stream(bytes, size);
    LoadXyzFromStream(bitmap, stream);
    benchmark::DoNotOptimize(bitmap.Pixels.data());
  }
}
BENCHMARK(BM_EmbeddedLogoDecode);

}  // namespace
