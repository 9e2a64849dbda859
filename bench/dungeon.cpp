// Rebuilding a generated map as the party enters it: the lower layer in each
// of the four layouts and the upper layer's decorations, on a 100 x 100 map
// with 20 events and on the tools' largest map, 500 x 500 with 200 events.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "data/GameRandom.h"
#include "data/ZD_Map.h"

namespace {

using namespace kestrel;

std::array<uint16_t, 18> Tiles() {
  std::array<uint16_t, 18> t{};
  t[0] = 4000;  // rock: an autotile, as in real tile sets
  t[1] = 5010, t[2] = 5011, t[3] = 5020, t[4] = 5021, t[5] = 5022;
  for (int i = 6; i < 18; ++i) t[static_cast<size_t>(i)] = static_cast<uint16_t>(10000 + i);
  return t;
}

void Prepare(TZetMap& map, int32_t size, int32_t events) {
  map.LowerLayer.Resize(size, size);
  map.UpperLayer.Resize(size, size);
  for (int32_t i = 0; i < events; ++i) {
    TZetEventItem* event = map.Events.Append();
    event->X = (i * 37) % size;
    event->Y = (i * 53) % size;
  }
}

// Arguments: layout (0..3), map size, events.
void BM_GenerateLower(benchmark::State& state) {
  TZetMap map(1);
  Prepare(map, static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)));
  const auto tiles = Tiles();
  RandomSeed(1);
  for (auto _ : state) {
    map.LowerLayer.GenerateDungeon(false, static_cast<int32_t>(state.range(0)), tiles, nullptr, &map.Events, 3, 3);
    benchmark::DoNotOptimize(map.LowerLayer.Tiles().data());
  }
}
BENCHMARK(BM_GenerateLower)
    ->ArgsProduct({{0, 1, 2, 3}, {100}, {20}})
    ->Args({0, 500, 200})
    ->Args({1, 500, 200})
    ->Args({2, 500, 200})
    ->Args({3, 500, 200})
    ->Unit(benchmark::kMillisecond);

void BM_GenerateUpper(benchmark::State& state) {
  TZetMap map(1);
  Prepare(map, static_cast<int32_t>(state.range(0)), 20);
  const auto tiles = Tiles();
  RandomSeed(1);
  for (auto _ : state) {
    map.UpperLayer.GenerateDungeon(true, 3, tiles, nullptr, &map.Events, 3, 3);
    benchmark::DoNotOptimize(map.UpperLayer.Tiles().data());
  }
}
BENCHMARK(BM_GenerateUpper)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
