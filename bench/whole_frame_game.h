// The demo town made busy for the whole-frame benchmarks: 50 walking events,
// 10 pictures and weather. The demo game is written by the demogame tool
// built beside the benchmarks; the program runs headless, and once the town
// shows, the benchmark's loop runs whole frames in place of the main loop.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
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

namespace kestrel::bench {

namespace fs = std::filesystem;

constexpr int kWalkers = 50;
constexpr int kPictures = 10;

// One field frame as the main loop runs it: input, the scene's update (the
// map world, its events, pictures and weather) and the composition of the board.
inline void FieldFrame() {
  CountFrame();
  MainInput->Update();
  FieldScene->Update();
  FieldScene->Draw();
  benchmark::DoNotOptimize(MainDraw->Board->Bits());
}

// Runs `loop` at the first frame wait on the lit town, with the pictures
// shown and snow falling, then quits.
class BusyTownDisplay : public platform::HeadlessDisplay {
 public:
  std::function<void()> loop;
  bool ran = false;
  void FrameWaitBegins() override {
    HeadlessDisplay::FrameWaitBegins();
    if (ran) return;
    if (!titleTapped_ && CurrentSceneId() == 6 && FrameWaits() > 400) {
      Tap(platform::vk::kReturn);
      titleTapped_ = true;
    }
    if (CurrentSceneId() != 0 || FieldScene == nullptr || !FieldScene->Started) return;
    ran = true;
    for (int i = 1; i <= kPictures; ++i)
      ZetgPicture->Items(i)->Show("Slime", 20 + i * 28, 40 + (i % 5) * 36, false, 100, 30, 30, true, 100, 100, 100,
                                  100, TZetgPictureItem::kEffectNone, 0);
    ZetgScreen->SetWeather(TZetgScreen::kWeatherSnow, 2);
    walkers_ = ZetgMap->Events().Count();
    loop();
    PostQuit();
  }
  int Walkers() const { return walkers_; }

 private:
  bool titleTapped_ = false;
  int walkers_ = 0;
};

// Writes the demo game with walkers added to the town; "" when the tool is missing.
inline std::string WriteBusyTown(const fs::path& root) {
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "";
  const fs::path tool = fs::path(std::string(self, static_cast<size_t>(length))).parent_path() / ".." / "tools" /
                        "demogame" / "demogame";
  if (!fs::exists(tool)) return "";
  const fs::path game = root / "game";
  if (std::system((tool.string() + " " + game.string() + " >/dev/null").c_str()) != 0) return "";
  fs::create_directories(game / "Picture");
  fs::copy_file(game / "Monster" / "Slime.png", game / "Picture" / "Slime.png");
  const std::string mapFile = (game / TZetBaseMapUnit::MapFileName(1)).string();
  TZetMap town(1);
  town.TZetBaseMapUnit::LoadFromFile(mapFile);
  static const int rows[] = {9, 10, 16, 17};
  for (int i = town.Events.Count(); i < kWalkers; ++i) {
    TZetEventItem* event = town.Events.Append();
    event->Name = "Walker";
    event->X = 1 + (i * 7) % 23;
    event->Y = rows[i % 4];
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

// Plays the busy town headless and runs `loop` there; false (with the
// benchmark skipped) when the town never showed.
inline bool RunInBusyTown(benchmark::State& state, const std::function<void()>& loop) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const fs::path root = fs::temp_directory_path() / ("kestrel-bench-whole-" + std::to_string(getpid()));
  fs::remove_all(root);
  const std::string program = WriteBusyTown(root);
  if (program.empty()) {
    state.SkipWithError("the demogame tool is not built beside the benchmarks");
    return false;
  }
  setenv("HOME", root.string().c_str(), 1);
  BusyTownDisplay display;
  display.loop = loop;
  display.SetFrameCap(5000);
  platform::SetActiveDisplay(&display);
  RunGameMain({program});
  platform::SetActiveDisplay(nullptr);
  fs::remove_all(root);
  if (!display.ran) {
    state.SkipWithError("the demo never reached the field");
    return false;
  }
  state.counters["events"] = display.Walkers();
  state.counters["pictures"] = kPictures;
  return true;
}

}  // namespace kestrel::bench
