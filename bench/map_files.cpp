// Loading a map record of the largest size the map tools make, reading tiles
// of a wrapping layer (the field scene reads every visible cell each frame),
// and loading a map tree with many nodes.
#include <benchmark/benchmark.h>

#include "data/ZD_Map.h"
#include "data/ZD_MapTree.h"

namespace {

using namespace kestrel;

void BM_MapLoad(benchmark::State& state) {
  const int32_t side = static_cast<int32_t>(state.range(0));
  TZetMap map;
  TMemoryStream empty;
  WritePackedInt(empty, 0);
  empty.SetPosition(0);
  map.LoadFromStream(empty);
  map.Width = side;
  map.Height = side;
  map.LowerLayer.Resize(side, side);
  map.UpperLayer.Resize(side, side);
  for (int i = 1; i <= 50; ++i) map.Events.GetOrAdd(i)->X = i;
  TMemoryStream bytes;
  map.SaveToStream(bytes);
  for (auto _ : state) {
    bytes.SetPosition(0);
    map.LoadFromStream(bytes);
    benchmark::DoNotOptimize(map.LowerLayer.Tiles().data());
  }
  state.SetBytesProcessed(state.iterations() * bytes.Size());
}
BENCHMARK(BM_MapLoad)->Arg(20)->Arg(500);

// One screen of 21 x 16 cells read around a point outside the layer.
void BM_WrappingGetTile(benchmark::State& state) {
  TZetMapLayer layer(nullptr, 0);
  layer.Resize(100, 100);
  layer.WrapX = layer.WrapY = true;
  int32_t origin = -5;
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 21; ++x) sum += layer.GetTile(origin + x, origin + y);
    benchmark::DoNotOptimize(sum);
    origin = origin == -5 ? 95 : -5;
  }
  state.SetItemsProcessed(state.iterations() * 21 * 16);
}
BENCHMARK(BM_WrappingGetTile);

void BM_MapTreeLoad(benchmark::State& state) {
  TZetMapTree nodes;
  for (int32_t id = 1; id <= 500; ++id) {
    TZetMapTreeItem* node = nodes.GetOrAdd(id);
    node->Clear();
    node->ParentId = id / 2;
    node->Name = "Map";
    node->Encounters.GetOrAdd(1)->TroopId = id;
  }
  TMemoryStream bytes;
  WritePackedString(bytes, kMapTreeHeader);
  nodes.SaveToStream(bytes);
  WritePackedInt(bytes, 500);
  for (int32_t id = 1; id <= 500; ++id) WritePackedInt(bytes, id);
  WritePackedInt(bytes, 1);
  TZetMapStartPosition().SaveToStream(bytes);
  TZetMapTree tree;
  for (auto _ : state) {
    bytes.SetPosition(0);
    tree.LoadTreeFromStream(bytes);
    benchmark::DoNotOptimize(tree.DecidingNode(500, TMapTreeSetting::Music));
  }
}
BENCHMARK(BM_MapTreeLoad);

}  // namespace
