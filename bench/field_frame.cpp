// One whole frame of the field scene on the demo town: the map world's update
// and the map's drawing, with 20 walking events, 5 pictures and rain. The
// demo game is written by the demogame tool built beside this benchmark; the
// program runs headless, and once the town shows, the benchmark's loop runs
// field frames in place of the main loop.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/ZD_Event.h"
#include "data/ZD_Map.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "platform/HeadlessDisplay.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameMain.h"
#include "scenes/ZS_Base.h"
#include "scenes/ZS_Field.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Picture.h"
#include "world/ZGD_Screen.h"

namespace {

namespace fs = std::filesystem;
using namespace kestrel;

constexpr int kWalkers = 20;
constexpr int kPictures = 5;

// Runs `onField` at the first frame wait on the lit field, then quits.
class FieldHookDisplay : public platform::HeadlessDisplay {
 public:
  benchmark::State* state = nullptr;
  bool titleTapped = false;
  bool ran = false;
  void FrameWaitBegins() override {
    HeadlessDisplay::FrameWaitBegins();
    if (ran) return;
    if (!titleTapped && CurrentSceneId() == 6 && FrameWaits() > 400) {
      Tap(platform::vk::kReturn);
      titleTapped = true;
    }
    if (CurrentSceneId() != 0 || FieldScene == nullptr || !FieldScene->Started) return;
    ran = true;
    for (int i = 1; i <= kPictures; ++i)
      ZetgPicture->Items(i)->Show("Slime", 40 + i * 50, 60 + i * 20, false, 100, 30, 30, true, 100, 100, 100, 100,
                                  TZetgPictureItem::kEffectNone, 0);
    ZetgScreen->SetWeather(TZetgScreen::kWeatherRain, 2);
    for (auto _ : *state) {
      CountFrame();
      MainInput->Update();
      FieldScene->Update();
      FieldScene->Draw();
      benchmark::DoNotOptimize(MainDraw->Board->Bits());
    }
    state->counters["events"] = ZetgMap->Events().Count();
    state->counters["rain"] = ZetgScreen->Weather;
    state->counters["pictures"] = ZetgPicture->Items(kPictures)->UpperSheet().Width() > 0 ? kPictures : 0;
    PostQuit();
  }
};

// Writes the demo game with walkers added to the town; "" when the tool is missing.
std::string WriteBenchGame(const fs::path& root) {
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "";
  const fs::path tool = fs::path(std::string(self, static_cast<size_t>(length))).parent_path() / ".." / "tools" /
                        "demogame" / "demogame";
  if (!fs::exists(tool)) return "";
  const fs::path game = root / "game";
  if (std::system((tool.string() + " " + game.string()).c_str()) != 0) return "";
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
  return (game / "kestrel").string();
}

void BM_DemoTownFieldFrame(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const fs::path root = fs::temp_directory_path() / ("kestrel-bench-field-" + std::to_string(getpid()));
  fs::remove_all(root);
  const std::string program = WriteBenchGame(root);
  if (program.empty()) {
    state.SkipWithError("the demogame tool is not built beside the benchmarks");
    return;
  }
  setenv("HOME", root.string().c_str(), 1);
  FieldHookDisplay display;
  display.state = &state;
  display.SetFrameCap(5000);
  platform::SetActiveDisplay(&display);
  RunGameMain({program});
  platform::SetActiveDisplay(nullptr);
  fs::remove_all(root);
  if (!display.ran) state.SkipWithError("the demo never reached the field");
}
BENCHMARK(BM_DemoTownFieldFrame)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
