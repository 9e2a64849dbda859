// One frame of the screen transitions that redraw the whole board, against a
// plain copy of the board as the baseline.
#include <benchmark/benchmark.h>

#include <cstring>

#include "data/GameRandom.h"
#include "graphics/GlimmerSheet.h"
#include "scenes/ZS_Base.h"

namespace {

using kestrel::TGlimmerBoard;

// Holds the three 320x240 boards each benchmark needs. The old and new frames get two different
// non-uniform patterns so that every transition works on varied pixels, and screen receives the
// output.
struct Boards {
  Boards() : oldFrame(320, 240), newFrame(320, 240), screen(320, 240) {
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        oldFrame.ScanLine(y)[x] = static_cast<uint16_t>(x * 97 + y * 13);
        newFrame.ScanLine(y)[x] = static_cast<uint16_t>(x * 31 ^ y * 211);
      }
  }
  TGlimmerBoard oldFrame, newFrame, screen;
};

void BM_BoardMemcpy(benchmark::State& state) {
  Boards b;
  for (auto _ : state) {
    // Copies 320 × 240 × 2 = 153,600 bytes, the full board, as the floor the transitions are
    // measured against.
    std::memcpy(b.screen.Bits(), b.newFrame.Bits(), 320 * 240 * sizeof(uint16_t));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BoardMemcpy);

void BM_CrossFadeFrame(benchmark::State& state) {
  Boards b;
  int step = 0;
  for (auto _ : state) {
    // The blend argument steps through 0, 6, 12, … up to 256 (40 × 6.4) as step cycles 0 to 40,
    // truncated to an integer.
    kestrel::BlendBoards(b.screen, b.oldFrame, b.newFrame, static_cast<int32_t>(step * 6.4));
    step = (step + 1) % 41;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CrossFadeFrame);

void BM_MosaicFrame(benchmark::State& state) {
  Boards b;
  // Seeds the game's random generator once, so every run draws the mosaic from the same sequence.
  kestrel::RandomSeed(1);
  int step = 0;
  for (auto _ : state) {
    // The third argument counts down from 41 to 1 and then starts over.
    kestrel::DrawMosaic(b.screen, b.newFrame, 41 - step);
    step = (step + 1) % 41;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MosaicFrame);

void BM_WaveFrame(benchmark::State& state) {
  Boards b;
  int step = 0;
  for (auto _ : state) {
    kestrel::DrawWave(b.screen, b.newFrame, 41 - step);
    step = (step + 1) % 41;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WaveFrame);

void BM_ZoomFrame(benchmark::State& state) {
  Boards b;
  int step = 0;
  for (auto _ : state) {
    kestrel::StretchBoard(b.screen, b.newFrame, kestrel::ZoomSourceRect(true, step, kestrel::TPoint{100, 80}));
    // After the first frame at 0, step cycles 1 to 40 and back to 1, so it never returns to 0.
    step = step % 40 + 1;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ZoomFrame);

}  // namespace
