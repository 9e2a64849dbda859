// The shared frame of the benchmarks that run inside the demo program: the
// demo game is written by the demogame tool built beside the benchmarks, the
// program runs headless, a hook display taps past the title, and once the lit
// field shows, the benchmark's own loop runs in place of the main loop.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/HeadlessDisplay.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameMain.h"
#include "scenes/ZS_Base.h"
#include "scenes/ZS_Field.h"

namespace kestrel::bench {

// Calls `RunOnField` at the first frame wait on the lit field, then quits.
class DemoFieldHookDisplay : public platform::HeadlessDisplay {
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
    RunOnField(*state);
    PostQuit();
  }

 protected:
  virtual void RunOnField(benchmark::State& state) = 0;
};

// Writes the demo game to `root`/game, lets `adjust` change it there, and runs
// the program headless with `display` (at most `frameCap` frames); the state
// is marked skipped when the tool is missing or the field never showed.
inline void RunDemoBenchmark(benchmark::State& state, DemoFieldHookDisplay& display, const std::string& tag,
                             int frameCap, const std::function<void(const std::filesystem::path&)>& adjust = {}) {
  namespace fs = std::filesystem;
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const fs::path root = fs::temp_directory_path() / ("kestrel-bench-" + tag + "-" + std::to_string(getpid()));
  fs::remove_all(root);
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  const fs::path tool = length <= 0 ? fs::path()
                                    : fs::path(std::string(self, static_cast<size_t>(length))).parent_path() / ".." /
                                          "tools" / "demogame" / "demogame";
  const fs::path game = root / "game";
  if (tool.empty() || !fs::exists(tool) || std::system((tool.string() + " " + game.string()).c_str()) != 0) {
    fs::remove_all(root);
    state.SkipWithError("the demogame tool is not built beside the benchmarks");
    return;
  }
  if (adjust) adjust(game);
  setenv("HOME", root.string().c_str(), 1);
  display.state = &state;
  display.SetFrameCap(frameCap);
  platform::SetActiveDisplay(&display);
  RunGameMain({(game / "kestrel").string()});
  platform::SetActiveDisplay(nullptr);
  fs::remove_all(root);
  if (!display.ran) state.SkipWithError("the demo never reached the field");
}

}  // namespace kestrel::bench
