// Loading one hero's battle graphics at the start of a battle: 32 pose strips
// and their mirrored copies. Arg 0: every pose in one 144x384 file (the usual
// case, decoded once); arg 1: each pose in a file of its own (32 decodes),
// to show what decoding each file once saves.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "data/DataBaseObj.h"
#include "data/RuntimeData.h"
#include "data/ZD_BattleMyCharacter.h"
#include "data/ZD_Player.h"
#include "fixtures/FixedGraphicPort.h"
#include "graphics/GlimmerPng.h"
#include "world/SaveData.h"
#include "world/ZGD_Player.h"

namespace {

using namespace kestrel;

void WritePoses(const std::string& path) {
  TBitmap bitmap;
  bitmap.SetSize(144, 384, 8);
  for (int y = 0; y < 384; ++y)
    for (int x = 0; x < 144; ++x) bitmap.Row(y)[x] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
  for (int i = 0; i < 256; ++i)
    bitmap.Palette[static_cast<size_t>(i)] = TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), 0};
  TMemoryStream stream;
  SavePngToStream(bitmap, stream);
  stream.SaveToFile(path);
}

void BM_LoadBattleGraphics(benchmark::State& state) {
  const bool separateFiles = state.range(0) != 0;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kestrel-bench-sprites-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "BattleCharSet");
  const int files = separateFiles ? TZetgPlayerItem::kPoseRows : 1;
  for (int f = 0; f < files; ++f)
    WritePoses((folder / "BattleCharSet" / ("poses" + std::to_string(f) + ".png")).string());
  const std::string savedFolder = GameFolder;
  GameFolder = folder.string() + "/";
  {
    TZetDataBase db;
    ZetPlayer->Resize(1);
    ZetAnimation2->Resize(1);
    TZetAnimation2Item& set = *ZetAnimation2->Find(1);
    set.Clear();
    for (int i = 0; i < TZetgPlayerItem::kPoseRows; ++i) {
      TZetBattleMyCharacterItem& pose = *set.Poses.ItemByIndex(i);
      pose.Sheet = "poses" + std::to_string(separateFiles ? i : 0);
      pose.Row = i % 8;
    }
    TZetgSaveData saveData(std::make_unique<test::FixedGraphicPort>());
    saveData.ClearAll();
    TZetgPlayerItem& hero = ZetgPlayer->FindById(1);
    hero.SetBattleAnimationSet(1);
    for (auto _ : state) {
      TZetgImageCache cache;
      hero.LoadBattleGraphics(&cache);
      benchmark::DoNotOptimize(cache.size());
    }
  }
  GameFolder = savedFolder;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadBattleGraphics)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
