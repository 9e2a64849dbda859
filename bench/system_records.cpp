// Load and save of the system, vocabulary and tile-set records, and tile-id
// table lookups, which the map's passability checks make for every step.
#include <benchmark/benchmark.h>

#include "data/ZD_ChipSet.h"
#include "data/ZD_System.h"
#include "data/ZD_Vocabulary.h"

namespace {

using namespace kestrel;

template <typename T>
void SaveInto(T& record, TMemoryStream& out) {
  out.Clear();
  record.SaveToStream(out);
  out.SetPosition(0);
}

void BM_SystemLoadSave(benchmark::State& state) {
  TZetSystem system;
  system.TestParty.Append();
  TMemoryStream bytes;
  SaveInto(system, bytes);
  for (auto _ : state) {
    bytes.SetPosition(0);
    system.LoadFromStream(bytes);
    TMemoryStream out;
    system.SaveToStream(out);
    benchmark::DoNotOptimize(out.Size());
  }
}
BENCHMARK(BM_SystemLoadSave);

void BM_VocabularyLoadSave(benchmark::State& state) {
  TZetVocabulary vocabulary;
  vocabulary.Victory = "Victory!";
  vocabulary.ShopSet(2)->Sold = "Thank you";
  TMemoryStream bytes;
  SaveInto(vocabulary, bytes);
  for (auto _ : state) {
    bytes.SetPosition(0);
    vocabulary.LoadFromStream(bytes);
    TMemoryStream out;
    vocabulary.SaveToStream(out);
    benchmark::DoNotOptimize(out.Size());
  }
}
BENCHMARK(BM_VocabularyLoadSave);

void BM_ChipSetLoadSave(benchmark::State& state) {
  TZetChipSetItem tiles;
  tiles.Terrain[40] = 3;
  tiles.UpperPassage[9] = 0;
  TMemoryStream bytes;
  SaveInto(tiles, bytes);
  for (auto _ : state) {
    bytes.SetPosition(0);
    tiles.LoadFromStream(bytes);
    TMemoryStream out;
    tiles.SaveToStream(out);
    benchmark::DoNotOptimize(out.Size());
  }
}
BENCHMARK(BM_ChipSetLoadSave);

// One lower and one upper passage lookup over a spread of tile ids.
void BM_PassageLookup(benchmark::State& state) {
  TZetChipSetItem tiles;
  int32_t id = 0;
  for (auto _ : state) {
    id = (id + 37) % 10200;
    benchmark::DoNotOptimize(tiles.LowerPassOf(id) + tiles.UpperPassOf(id + 10000));
  }
}
BENCHMARK(BM_PassageLookup);

}  // namespace
