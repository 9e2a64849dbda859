// The per-frame paths of the live map: a passability query (upper tile, lower
// tile, autotile shape and the tile events below the hero) over every cell and
// side of a 20x15 map with a few live events, and one camera step of a
// looping map with the parallax background following it.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "data/ZD_ChipSet.h"
#include "data/ZD_Map.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Panorama.h"

namespace {

using namespace kestrel;

constexpr int kColumns = 20;
constexpr int kRows = 15;

// A handful of live events, two of them showing tiles below the hero.
class BenchEvents : public TZetgMapEvents {
 public:
  BenchEvents() {
    spots_ = {{1, 3, 3, false, 0, true, 1}, {2, 7, 9, false, 1, false, 0}, {3, 12, 4, true, 0, true, 1},
              {4, 15, 11, false, 0, true, 5}, {5, 18, 2, false, 2, false, 0}};
  }
  int Count() const override { return static_cast<int>(spots_.size()); }
  TZetgEventSpot SpotAt(int index) const override { return spots_[static_cast<size_t>(index)]; }
  TZetgCharacter* CharacterAt(int) override { return nullptr; }
  void Clear() override {}
  void GetOrAdd(int32_t) override {}
  void RefreshPages() override {}
  void SaveToStream(TStream&) const override {}
  void LoadFromStream(TStream&) override {}

 private:
  std::vector<TZetgEventSpot> spots_;
};

// The globals a live map reads, set up for one benchmark and put back afterwards.
class MapWorld {
 public:
  explicit MapWorld(int32_t width, int32_t height, uint8_t scrollType) : current_(1) {
    TZetChipSetItem& tiles = *chipSets_.GetOrAdd(1);
    for (int i = 0; i < TZetChipSetItem::kLowerTileCount; i += 3) tiles.LowerPassage[static_cast<size_t>(i)] = 0x20;
    for (int i = 1; i < TZetChipSetItem::kUpperTileCount; i += 4) tiles.UpperPassage[static_cast<size_t>(i)] = 0x1F;
    current_.Width = width;
    current_.Height = height;
    current_.LowerLayer.Resize(width, height);
    current_.UpperLayer.Resize(width, height);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        current_.LowerLayer.SetTile(x, y, static_cast<uint16_t>((x + y) % 2 == 0 ? 4000 + (x * 7 + y) % 50 : 5000 + x));
        current_.UpperLayer.SetTile(x, y, static_cast<uint16_t>(10000 + (x * y) % 9));
      }
    }
    current_.SetScrollType(scrollType);
    savedChipSets_ = ZetChipSet;
    savedMap_ = CurrentMap;
    savedLiveMap_ = ZetgMap;
    savedPanorama_ = ZetgPanorama;
    ZetChipSet = &chipSets_;
    CurrentMap = &current_;
    ZetgMap = &map;
    ZetgPanorama = &panorama;
    map.SetChipSet(1);
    map.SetEvents(std::make_unique<BenchEvents>());
    map.AddScrollListener(&panorama);
  }
  ~MapWorld() {
    ZetChipSet = savedChipSets_;
    CurrentMap = savedMap_;
    ZetgMap = savedLiveMap_;
    ZetgPanorama = savedPanorama_;
  }
  MapWorld(const MapWorld&) = delete;
  MapWorld& operator=(const MapWorld&) = delete;

  TZetgMap map;
  TZetgPanorama panorama;

 private:
  TZetChipSet chipSets_;
  TZetMap current_;
  TZetChipSet* savedChipSets_;
  TZetMap* savedMap_;
  TZetgMap* savedLiveMap_;
  TZetgPanorama* savedPanorama_;
};

// One query per iteration, walking every cell and side of the map.
void BM_IsPassable(benchmark::State& state) {
  MapWorld world(kColumns, kRows, TZetMap::kScrollNone);
  int32_t x = 0;
  int32_t y = 0;
  int side = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(world.map.IsPassable(x, y, side, 0));
    if (++side > TZetgMap::kAnySide) {
      side = 0;
      if (++x == kColumns) {
        x = 0;
        if (++y == kRows) y = 0;
      }
    }
  }
}
BENCHMARK(BM_IsPassable);

// One camera step per iteration on a 100x100 map that loops both ways, with a
// looping parallax background told of every step.
void BM_ScrollStep(benchmark::State& state) {
  MapWorld world(100, 100, TZetMap::kScrollBoth);
  world.panorama.Setup("", true, true, true, false, false, true, true, false, true, 0, 0, 100, 100);
  world.panorama.ImageWidth = 640;
  world.panorama.ImageHeight = 480;
  int step = 0;
  for (auto _ : state) {
    switch (step++ & 3) {
      case 0: benchmark::DoNotOptimize(world.map.ScrollRight(16)); break;
      case 1: benchmark::DoNotOptimize(world.map.ScrollDown(16)); break;
      case 2: benchmark::DoNotOptimize(world.map.ScrollRight(32)); break;
      default: benchmark::DoNotOptimize(world.map.ScrollUp(8)); break;
    }
  }
  benchmark::DoNotOptimize(world.panorama.OffsetX);
}
BENCHMARK(BM_ScrollStep);

}  // namespace
