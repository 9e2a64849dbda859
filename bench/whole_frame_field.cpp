// A whole field frame (update and composition) in the demo town with 50
// walking events, 10 pictures and snow; the goal is under 0.3 ms.
#include "whole_frame_game.h"

namespace {

void BM_WholeFieldFrame(benchmark::State& state) {
  kestrel::bench::RunInBusyTown(state, [&] {
    for (auto _ : state) kestrel::bench::FieldFrame();
  });
}
BENCHMARK(BM_WholeFieldFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
