// Loading the battle lists of a large database: 5,000 monsters, troops,
// battle animations and battle-pose sets, and the reload of unchanged
// animations that their raw-byte cache makes cheap.
#include <benchmark/benchmark.h>

#include "data/ZD_Animation.h"
#include "data/ZD_BattleMyCharacter.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Monster.h"

namespace {

using namespace kestrel;

constexpr int kRecords = 5000;

// The stored form of a list of `n` items, each filled by `fill`.
template <typename List, typename Fill>
TMemoryStream ListStream(int n, Fill fill) {
  List list;
  list.Resize(n);
  for (int i = 0; i < n; ++i) fill(*list.ItemByIndex(i), i);
  TMemoryStream s;
  list.SaveToStream(s);
  return s;
}

TMemoryStream Monsters() {
  // Each monster has a distinct name, 20 status ranks with one set, 10 attribute ranks and four
  // actions rated 10 to 13.
  return ListStream<TZetMonster>(kRecords, [](TZetMonsterItem& m, int i) {
    m.Name = "Monster " + std::to_string(i);
    m.Picture = "slime";
    m.MaxHp = 100 + i;
    m.SetStatusRankCount(20);
    m.StatusRanks.Bytes[3] = 4;
    m.SetAttribRankCount(10);
    m.AttribRanks.Bytes[2] = 0;
    for (int a = 0; a < 4; ++a) m.Actions.Append()->Rating = 10 + a;
  });
}

TMemoryStream Troops() {
  // Each troop lists monsters 1 to 4 and resizes its terrains to 12 entries of 1.
  return ListStream<TZetMonGroup>(kRecords, [](TZetMonGroupItem& t, int i) {
    t.Name = "Troop " + std::to_string(i);
    for (int k = 0; k < 4; ++k) t.Members.Append()->MonsterId = k + 1;
    t.Terrains.Resize(12, 1);
  });
}

TMemoryStream Animations() {
  // Three cells go into every frame, and three cues sit on frames 1, 5 and 9.
  return ListStream<TZetAnimation>(kRecords, [](TZetAnimationItem& a, int i) {
    a.Name = "Animation " + std::to_string(i);
    a.Picture = "fire";
    for (int f = 0; f < a.FrameCount(); ++f)
      for (int c = 0; c < 3; ++c) a.Frames.ItemAt(f)->Cells.Append()->X = c * 8;
    for (int c = 0; c < 3; ++c) a.Cues.Append()->Frame = c * 4 + 1;
  });
}

TMemoryStream PoseSets() {
  return ListStream<TZetAnimation2>(kRecords, [](TZetAnimation2Item& set, int i) {
    set.Name = "Set " + std::to_string(i);
    for (int p = 0; p < TZetAnimation2Item::kPoseCount; ++p) set.Poses.ItemByIndex(p)->Sheet = "hero";
  });
}

// The stream is built once, before timing. Each iteration loads into a new list from position 0,
// so every timed load is a first load.
template <typename List>
void LoadList(benchmark::State& state, TMemoryStream stream) {
  for (auto _ : state) {
    List list;
    stream.SetPosition(0);
    list.LoadFromStream(stream);
    benchmark::DoNotOptimize(list.Count());
  }
  // Each iteration reads the whole stream, so its full size is counted every time.
  state.SetBytesProcessed(state.iterations() * stream.Size());
}

void BM_LoadMonsters(benchmark::State& state) { LoadList<TZetMonster>(state, Monsters()); }
void BM_LoadTroops(benchmark::State& state) { LoadList<TZetMonGroup>(state, Troops()); }
void BM_LoadAnimations(benchmark::State& state) { LoadList<TZetAnimation>(state, Animations()); }
void BM_LoadPoseSets(benchmark::State& state) { LoadList<TZetAnimation2>(state, PoseSets()); }

// A second load of the same bytes into the same list: every record is skipped.
void BM_ReloadUnchangedAnimations(benchmark::State& state) {
  TMemoryStream stream = Animations();
  TZetAnimation list;
  stream.SetPosition(0);
  // This untimed first load fills the list, so each timed load after it meets exactly the bytes
  // the list already holds.
  list.LoadFromStream(stream);
  for (auto _ : state) {
    stream.SetPosition(0);
    list.LoadFromStream(stream);
  }
  state.SetBytesProcessed(state.iterations() * stream.Size());
}

BENCHMARK(BM_LoadMonsters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTroops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAnimations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPoseSets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadUnchangedAnimations)->Unit(benchmark::kMillisecond);

}  // namespace
