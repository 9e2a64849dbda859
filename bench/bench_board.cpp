// The board's hottest loops: full-board draws of a 320x240 sheet (opaque,
// transparent, blended, stretched 2x, rotated), beside a memcpy of the
// 153,600-byte board as the baseline. The "per_pixel" counter is the time per
// destination pixel.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/GlimmerSheet.h"

namespace {

using kestrel::kBoardHeight;
using kestrel::kBoardWidth;
using kestrel::TGlimmerBoard;
using kestrel::TGlimmerSheet;

constexpr int64_t kBoardPixels = int64_t{kBoardWidth} * kBoardHeight;

// A sheet of scattered indices (about one in eight is index 0) and a full palette.
void MakeSheet(TGlimmerSheet& sheet, int width, int height) {
  sheet.SetSize(width, height);
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      sheet.ScanLine(y)[x] = static_cast<uint8_t>(seed >> 16);
    }
  }
  for (int i = 0; i < 256; ++i) {
    sheet.SetPaletteEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 7));
  }
  sheet.UpdateColorTable();
}

void SetPixelCounter(benchmark::State& state, int64_t pixelsPerIteration) {
  state.counters["per_pixel"] =
      benchmark::Counter(static_cast<double>(pixelsPerIteration),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MemcpyBoard(benchmark::State& state) {
  std::vector<uint16_t> from(kBoardPixels, 0x1234), to(kBoardPixels);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kBoardPixels * sizeof(uint16_t));
    benchmark::ClobberMemory();
  }
  SetPixelCounter(state, kBoardPixels);
}
BENCHMARK(BM_MemcpyBoard);

// Draws a full-board sheet with the given transparency and opacity.
void DrawFullBoard(benchmark::State& state, bool transparent, int32_t opacity) {
  TGlimmerSheet sheet;
  MakeSheet(sheet, kBoardWidth, kBoardHeight);
  sheet.Transparent = transparent;
  sheet.Opacity = opacity;
  TGlimmerBoard board(kBoardWidth, kBoardHeight);
  for (auto _ : state) {
    board.Draw(0, 0, sheet, sheet.BoundsRect());
    benchmark::ClobberMemory();
  }
  SetPixelCounter(state, kBoardPixels);
}

void BM_DrawOpaque(benchmark::State& state) { DrawFullBoard(state, false, 255); }
void BM_DrawTransparent(benchmark::State& state) { DrawFullBoard(state, true, 255); }
void BM_DrawBlended(benchmark::State& state) { DrawFullBoard(state, false, 128); }
void BM_DrawBlendedTransparent(benchmark::State& state) { DrawFullBoard(state, true, 128); }
BENCHMARK(BM_DrawOpaque);
BENCHMARK(BM_DrawTransparent);
BENCHMARK(BM_DrawBlended);
BENCHMARK(BM_DrawBlendedTransparent);

void BM_StretchDraw2x(benchmark::State& state) {
  TGlimmerSheet sheet;
  MakeSheet(sheet, kBoardWidth / 2, kBoardHeight / 2);
  TGlimmerBoard board(kBoardWidth, kBoardHeight);
  for (auto _ : state) {
    board.StretchDraw(kestrel::Rect(0, 0, kBoardWidth, kBoardHeight), sheet, sheet.BoundsRect());
    benchmark::ClobberMemory();
  }
  SetPixelCounter(state, kBoardPixels);
}
BENCHMARK(BM_StretchDraw2x);

// A 320x240 sheet turned about the board's centre; its turned box covers the
// whole board, so every board pixel is visited once per draw.
void BM_DrawRotated(benchmark::State& state) {
  TGlimmerSheet sheet;
  MakeSheet(sheet, kBoardWidth, kBoardHeight);
  TGlimmerBoard board(kBoardWidth, kBoardHeight);
  const int32_t angle = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    board.DrawRotated(kBoardWidth / 2, kBoardHeight / 2, sheet, sheet.BoundsRect(), kBoardWidth / 2, kBoardHeight / 2,
                      angle, 1.0);
    benchmark::ClobberMemory();
  }
  SetPixelCounter(state, kBoardPixels);
}
BENCHMARK(BM_DrawRotated)->Arg(0)->Arg(16)->Arg(64);

}  // namespace
