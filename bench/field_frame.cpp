// One whole frame of the field scene on the demo town: the map world's update
// and the map's drawing, with 20 walking events, 5 pictures and rain. The
// demo game is written by the demogame tool built beside this benchmark; the
// program runs headless, and once the town shows, the benchmark's loop runs
// field frames in place of the main loop.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "DemoFieldBench.h"
#include "data/ZD_Event.h"
#include "data/ZD_Map.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "scenes/ZS_Field.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Picture.h"
#include "world/ZGD_Screen.h"

namespace {

namespace fs = std::filesystem;
using namespace kestrel;

constexpr int kWalkers = 20;
constexpr int kPictures = 5;

// Shows the pictures and the rain at the first frame wait on the lit field and runs the benchmark.
class FieldHookDisplay : public bench::DemoFieldHookDisplay {
 protected:
  void RunOnField(benchmark::State& state) override {
    for (int i = 1; i <= kPictures; ++i)
      ZetgPicture->Items(i)->Show("Slime", 40 + i * 50, 60 + i * 20, false, 100, 30, 30, true, 100, 100, 100, 100,
                                  TZetgPictureItem::kEffectNone, 0);
    ZetgScreen->SetWeather(TZetgScreen::kWeatherRain, 2);
    for (auto _ : state) {
      CountFrame();
      MainInput->Update();
      FieldScene->Update();
      FieldScene->Draw();
      benchmark::DoNotOptimize(MainDraw->Board->Bits());
    }
    state.counters["events"] = ZetgMap->Events().Count();
    state.counters["rain"] = ZetgScreen->Weather;
    state.counters["pictures"] = ZetgPicture->Items(kPictures)->UpperSheet().Width() > 0 ? kPictures : 0;
  }
};

// Adds walkers to the written demo game's town and the picture the benchmark shows.
void AddWalkers(const fs::path& game) {
  fs::create_directories(game / "Picture");
  fs::copy_file(game / "Monster" / "Slime.png", game / "Picture" / "Slime.png");
  const std::string mapFile = (game / TZetBaseMapUnit::MapFileName(1)).string();
  TZetMap town(1);
  town.TZetBaseMapUnit::LoadFromFile(mapFile);
  for (int i = town.Events.Count(); i < kWalkers; ++i) {
    TZetEventItem* event = town.Events.Append();
    event->Name = "Walker";
    event->X = 2 + (i * 5) % 21;
    event->Y = i % 2 == 0 ? 10 : 17;
    TZetEventPageItem* page = event->Pages.ItemByIndex(0);
    page->SpriteName = "People";
    page->SpriteIndex = i % 8;
    page->Layer = 1;
    page->MoveKind = 1;
    page->Frequency = 8;
    page->Speed = 4;
  }
  town.TZetBaseMapUnit::SaveToFile(mapFile);
}

void BM_DemoTownFieldFrame(benchmark::State& state) {
  FieldHookDisplay display;
  bench::RunDemoBenchmark(state, display, "field", 5000, AddWalkers);
}
BENCHMARK(BM_DemoTownFieldFrame)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
