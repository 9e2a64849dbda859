// A whole field frame with its present: the busy demo town's update and
// composition, then the board shown at 2x through SDL's software renderer
// (dummy video driver); the goal is under 1 ms.
#include <cstdlib>
#include <memory>

#include "platform/Display.h"
#include "whole_frame_game.h"

namespace {

void BM_WholeFrameWithPresent2x(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  auto screen = kestrel::platform::CreateSdlDisplay();
  if (!screen->Open("bench") || !screen->SetWindowed(640, 480)) {
    state.SkipWithError(screen->LastError().c_str());
    return;
  }
  kestrel::bench::RunInBusyTown(state, [&] {
    const kestrel::TGlimmerBoard& board = *kestrel::MainDraw->Board;
    for (auto _ : state) {
      kestrel::bench::FieldFrame();
      screen->Present(board.Bits(), board.Width(), board.Height(), board.RowStride(), {0, 0, 640, 480});
    }
  });
}
BENCHMARK(BM_WholeFrameWithPresent2x)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
