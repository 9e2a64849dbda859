// Loading 5,000 records into each of the hero, class, item, skill, condition,
// attribute and terrain lists, the share of these lists in a database load.
#include <benchmark/benchmark.h>

#include <vector>

#include "data/ZD_Attrib.h"
#include "data/ZD_Ground.h"
#include "data/ZD_Item.h"
#include "data/ZD_Job.h"
#include "data/ZD_Player.h"
#include "data/ZD_Skill.h"
#include "data/ZD_Status.h"

namespace {

using namespace kestrel;

// Each list is saved with this many records once and then loaded again on every timed pass.
constexpr int kRecords = 5000;

// Fills each record of a list with a name and a few non-default values so that
// the stream holds what a real database holds.
void Fill(TZetPlayerItem& r) {
  r.Name = "Hero";
  r.Title = "Knight";
  r.SpriteName = "Actor1";
  // Every level from 1 to 99 gets its own value, so the stream carries the whole table, for
  // example 110 at level 1 and 1090 at level 99.
  for (int level = 1; level <= 99; ++level) r.SetParam(0, level, 100 + level * 10);
  r.SetStatusRankCount(20);
  r.SetAttribRankCount(20);
  r.Learning.Resize(8);
}
void Fill(TZetJobItem& r) {
  r.Name = "Class";
  for (int level = 1; level <= 99; ++level) r.SetParam(2, level, level);
  r.SetStatusRankCount(20);
  r.Learning.Resize(8);
}
void Fill(TZetItemItem& r) {
  r.Name = "Sword";
  r.Description = "A plain sword";
  r.Kind = TZetItemItem::kWeapon;
  r.Price = 120;
  r.SetStatusFlagCount(20);
  r.SetAttribFlagCount(20);
  r.CBAData.Resize(8);
}
void Fill(TZetSkillItem& r) {
  r.Name = "Fire";
  r.Description = "Burns one enemy";
  r.Power = 30;
  r.SetStatusFlagCount(20);
  r.CBAData.Resize(8);
}
void Fill(TZetStatusItem& r) {
  r.Name = "Poison";
  r.Messages[0] = "is poisoned";
  r.BattleHpPoints = 5;
}
void Fill(TZetAttribItem& r) { r.Name = "Fire"; }
void Fill(TZetGroundItem& r) {
  r.Name = "Grass";
  r.Backdrop = "Grassland";
  r.Footstep.Name = "Step";
}

template <typename TList>
std::vector<uint8_t> ListStream() {
  TList list;
  list.Resize(kRecords);
  for (int i = 0; i < kRecords; ++i) Fill(*list.ItemByIndex(i));
  TMemoryStream s;
  list.SaveToStream(s);
  return s.Data();
}

template <typename TList>
void BM_LoadList(benchmark::State& state) {
  // The bytes are made before the loop, so the timing covers only building, loading and freeing a
  // list.
  const std::vector<uint8_t> bytes = ListStream<TList>();
  for (auto _ : state) {
    // A new list on each pass means every load starts from an empty list.
    TList list;
    TByteStream s(bytes.data(), bytes.size());
    list.LoadFromStream(s);
    // Using Count keeps the load from being optimized away.
    benchmark::DoNotOptimize(list.Count());
  }
  // The rate is in bytes of the saved stream per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

BENCHMARK(BM_LoadList<TZetPlayer>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadList<TZetJob>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadList<TZetItem>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadList<TZetSkill>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadList<TZetStatus>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadList<TZetAttrib>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadList<TZetGround>)->Unit(benchmark::kMillisecond);

}  // namespace
