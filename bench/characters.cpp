// One frame of character updates on a crowded map: 100 events walking at
// random on a 40x30 map (with rows of walls), plus the party. Each walker acts
// like a randomly moving event: it turns at random and steps, pauses now and
// then, and when boxed in tries again every frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "data/GameRandom.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_Map.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "world/ZGD_Character.h"
#include "world/ZGD_Map.h"

namespace {

using namespace kestrel;


class RandomWalker : public TZetgCharacter {
 public:
  explicit RandomWalker(int32_t id) : TZetgCharacter(id) {}
  void UpdateSelfMovement() override {
    if (StopCount < WaitLimit) return;
    const int32_t draw = Random(10);
    if (draw >= 8) {
      StopCount = Random(WaitLimit);
      return;
    }
    if (draw < 2) TurnLeft90();
    else if (draw < 4) TurnRight90();
    else if (draw == 4) Turn180();
    Move(MoveDirection);
    if (StepProgress > 0) WaitLimit = (Random(4) + 3) * WaitLimitFor(Frequency()) / 5;
  }
};

class Walkers : public TZetgMapEvents {
 public:
  int Count() const override { return static_cast<int>(walkers.size()); }
  TZetgEventSpot SpotAt(int index) const override {
    const RandomWalker& w = *walkers[static_cast<size_t>(index)];
    return TZetgEventSpot{w.ID, w.X(), w.Y(), w.Through, w.Layer, w.SpriteName.empty(), w.SpriteIndex};
  }
  TZetgCharacter* CharacterAt(int index) override { return walkers[static_cast<size_t>(index)].get(); }
  void Clear() override { walkers.clear(); }
  void GetOrAdd(int32_t id) override { walkers.push_back(std::make_unique<RandomWalker>(id)); }
  int32_t TileAt(int32_t x, int32_t y, int32_t exceptId) const override { return CharacterTileAt(*this, x, y, exceptId); }
  void RefreshPages() override {}
  void SaveToStream(TStream&) const override {}
  void LoadFromStream(TStream&) override {}

  std::vector<std::unique_ptr<RandomWalker>> walkers;
};

class Party : public TZetgPartyLink {
 public:
  TZetgCharacter* Character() override { return &walker; }
  int32_t MapId() const override { return walker.MapId(); }
  int32_t X() const override { return walker.X(); }
  int32_t Y() const override { return walker.Y(); }
  int32_t PanX() const override { return kCentrePanX; }
  int32_t PanY() const override { return kCentrePanY; }
  void ResetPan() override {}
  void RefreshGraphic() override {}
  void LeaveVehicleNow() override {}
  RandomWalker walker{0};
};

// The globals the characters read, set up for one benchmark and put back afterwards.
class CrowdedMap {
 public:
  CrowdedMap(int events, int32_t frequency, int32_t columns, int32_t rows)
      : current_(1, std::make_unique<TZetChipSetGraphic>(), std::make_unique<TZetCharSetGraphic>()) {
    RandomSeed(7);
    TZetChipSetItem& tiles = *chipSets_.GetOrAdd(1);
    tiles.LowerPassage[static_cast<size_t>(TZetChipSetItem::TileIndex(5001))] = 0;
    current_.Width = columns;
    current_.Height = rows;
    current_.LowerLayer.DefaultTile = 5000;
    current_.LowerLayer.Resize(columns, rows);
    current_.LowerLayer.Fill();
    current_.UpperLayer.Resize(columns, rows);
    current_.UpperLayer.Fill();
    for (int32_t x = 5; x < columns - 5; x += 6) {
      for (int32_t y = 3; y < rows - 3; ++y) {
        if (y % 8 != 0) current_.LowerLayer.SetTile(x, y, 5001);
      }
    }
    saved_ = {ZetChipSet, CurrentMap, ZetgMap, ZetgWorld};
    ZetChipSet = &chipSets_;
    CurrentMap = &current_;
    ZetgMap = &map_;
    ZetgWorld = TZetgWorldLinks{&party_, {}, nullptr};
    map_.SetChipSet(1);
    auto owned = std::make_unique<Walkers>();
    walkers_ = owned.get();
    map_.SetEvents(std::move(owned));
    party_.walker.SetPosition(1, 0, 0);
    party_.walker.SpriteName = "Hero";
    for (int i = 0; i < events; ++i) {
      walkers_->GetOrAdd(i + 1);
      RandomWalker& w = *walkers_->walkers.back();
      // Spread over the cells that are not walls.
      int32_t x, y;
      do {
        x = Random(columns);
        y = Random(rows);
      } while (current_.LowerLayer.GetTile(x, y) == 5001);
      w.SetPosition(1, x, y);
      w.SpriteName = "Hero";
      w.SetSpeed(4);
      w.SetFrequency(frequency);
    }
  }
  ~CrowdedMap() {
    map_.SetEvents(nullptr);
    ZetChipSet = saved_.chipSets;
    CurrentMap = saved_.current;
    ZetgMap = saved_.map;
    ZetgWorld = saved_.links;
  }
  CrowdedMap(const CrowdedMap&) = delete;
  CrowdedMap& operator=(const CrowdedMap&) = delete;

  // One frame: the flags cleared, then every event and the party updated.
  void Frame() {
    for (auto& w : walkers_->walkers) w->UpdatedThisFrame = false;
    party_.walker.UpdatedThisFrame = false;
    for (auto& w : walkers_->walkers) w->Update();
    party_.walker.Update();
  }

 private:
  struct Saved {
    TZetChipSet* chipSets;
    TZetMap* current;
    TZetgMap* map;
    TZetgWorldLinks links;
  };
  TZetChipSet chipSets_;
  TZetMap current_;
  TZetgMap map_;
  Party party_;
  Walkers* walkers_ = nullptr;
  Saved saved_{};
};

// Arguments: events, frequency, map width, map height. At frequency 8 every
// walker steps again as soon as its step ends, so about one in eight moves
// each frame and the boxed-in ones retry every frame. The last line keeps the
// crowd's density with four times the events on four times the map: its
// frame should cost about four times as much, not sixteen.
void BM_CrowdFrame(benchmark::State& state) {
  CrowdedMap crowd(static_cast<int>(state.range(0)), static_cast<int32_t>(state.range(1)),
                   static_cast<int32_t>(state.range(2)), static_cast<int32_t>(state.range(3)));
  for (int i = 0; i < 120; ++i) crowd.Frame();  // past the start, into steady walking
  for (auto _ : state) crowd.Frame();
}
BENCHMARK(BM_CrowdFrame)
    ->Args({100, 8, 40, 30})
    ->Args({100, 4, 40, 30})
    ->Args({400, 8, 40, 30})
    ->Args({400, 8, 80, 60})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
