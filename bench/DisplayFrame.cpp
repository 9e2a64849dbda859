// Per-frame costs of the display layer: presenting the board through SDL
// (dummy video driver, software renderer) at 1x and 2x, and one input sample
// plus the frame's input update.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "graphics/MultiInput.h"
#include "platform/Display.h"
#include "platform/HeadlessDisplay.h"
#include "platform/VirtualKeys.h"

namespace {

void BM_SdlPresent(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  const int zoom = static_cast<int>(state.range(0));
  auto display = kestrel::platform::CreateSdlDisplay();
  if (!display->Open("bench") || !display->SetWindowed(320 * zoom, 240 * zoom)) {
    state.SkipWithError(display->LastError().c_str());
    return;
  }
  std::vector<uint16_t> board(320 * 240);
  for (size_t i = 0; i < board.size(); ++i) board[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
  for (auto _ : state) display->Present(board.data(), 320, 240, 640, {0, 0, 320 * zoom, 240 * zoom});
}
BENCHMARK(BM_SdlPresent)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_InputSampleAndUpdate(benchmark::State& state) {
  kestrel::platform::HeadlessDisplay display;
  kestrel::TMultiInput input(&display);
  display.Hold(kestrel::platform::vk::kRight, true);
  display.Hold(kestrel::platform::vk::kSpace, true);
  for (auto _ : state) {
    input.MultiInputPoll();
    input.Update();
    benchmark::DoNotOptimize(input.Direction);
  }
}
BENCHMARK(BM_InputSampleAndUpdate);

}  // namespace
