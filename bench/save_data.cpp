// Writing and reading a whole save in memory (magic, header, live system with
// a few thousand switches and variables), and the header read of the save
// scene, which it makes for all fifteen slots each time it opens.
#include <benchmark/benchmark.h>

#include "fixtures/FixedGraphicPort.h"
#include "world/SaveData.h"

namespace {

using namespace kestrel;

void FillGame(int entries) {
  for (int id = 1; id <= entries; ++id) {
    ZetgSystem->SetSwitch(id, static_cast<uint8_t>(id & 1));
    ZetgSystem->SetVariable(id, id * 7);
  }
}

void BM_SaveToMemory(benchmark::State& state) {
  TZetgSaveData saveData(std::make_unique<test::FixedGraphicPort>());
  FillGame(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TMemoryStream out;
    saveData.WriteToStream(out);
    benchmark::DoNotOptimize(out.Size());
  }
}
BENCHMARK(BM_SaveToMemory)->Arg(0)->Arg(5000);

void BM_LoadFromMemory(benchmark::State& state) {
  TZetgSaveData saveData(std::make_unique<test::FixedGraphicPort>());
  FillGame(static_cast<int>(state.range(0)));
  TMemoryStream file;
  saveData.WriteToStream(file);
  for (auto _ : state) {
    file.SetPosition(0);
    saveData.ReadFromStream(file);
    benchmark::DoNotOptimize(ZetgSystem->SwitchCount);
  }
}
BENCHMARK(BM_LoadFromMemory)->Arg(0)->Arg(5000);

void BM_ReadHeaderOnly(benchmark::State& state) {
  TZetgSaveData saveData(std::make_unique<test::FixedGraphicPort>());
  FillGame(5000);
  TMemoryStream file;
  saveData.WriteToStream(file);
  saveData.HeaderOnly = true;
  for (auto _ : state) {
    file.SetPosition(0);
    saveData.ReadFromStream(file);
    benchmark::DoNotOptimize(ZetgSaveHeader->Timestamp);
  }
}
BENCHMARK(BM_ReadHeaderOnly);

}  // namespace
