// The soak: the demo played headless with seeded random keys for a wall-clock
// duration, on the virtual clock (no real-time waiting). It must never end
// with an error, never hang (a watchdog over the frame count, and a frame cap
// once the window is closed), and, when a limit is set, its resident memory
// must not grow by more than that over the second half of the run.
//
// The test in CI plays a short run; bench/soak.sh plays the long one.
// Settings (environment):
//   KESTREL_SOAK_SECONDS         wall time to play (default 20)
//   KESTREL_SOAK_SAMPLE_SECONDS  resident memory sampled this often (default: a quarter of the run, at most 60)
//   KESTREL_SOAK_MAX_GROWTH_KB   fail when the second half grows by more (default: report only)
//   KESTREL_SOAK_SEED            seed of the keys and of the game's random (default 1)
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ReplayHarness.h"
#include "platform/MidiOut.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameMain.h"
#include "scenes/ZS_Base.h"

namespace kestrel {
namespace {

namespace vk = platform::vk;
using Clock = std::chrono::steady_clock;

long EnvNumber(const char* name, long fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return std::strtol(value, nullptr, 10);
}

// The resident set of this process in KiB.
long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Seeded random play: arrows held for a while, the other keys tapped, now
// and then a reset to the title (F12) or a switch of the window mode.
class RandomPlayer {
 public:
  explicit RandomPlayer(uint32_t seed) : random_(seed) {}

  void Frame(replay::ReplayDisplay& display) {
    if (holding_ != 0 && --holdFrames_ <= 0) {
      display.Hold(holding_, false);
      holding_ = 0;
    }
    if (--idleFrames_ > 0) return;
    idleFrames_ = Draw(1, 16);
    const int roll = Draw(0, 999);
    static const int arrows[] = {vk::kUp, vk::kDown, vk::kLeft, vk::kRight};
    static const int taps[] = {vk::kReturn, vk::kReturn, vk::kReturn, vk::kEscape, vk::kSpace,
                               vk::Letter('Z'), vk::Letter('X'), vk::kShift};
    if (roll < 450) {
      if (holding_ != 0) display.Hold(holding_, false);
      holding_ = arrows[Draw(0, 3)];
      holdFrames_ = Draw(1, 60);
      display.Hold(holding_, true);
    } else if (roll < 996) {
      display.Tap(taps[Draw(0, static_cast<int>(std::size(taps)) - 1)]);
    } else if (roll < 998) {
      display.Tap(vk::kF12);
    } else {
      display.Tap(roll == 998 ? vk::kF5 : vk::kF4);
    }
  }

 private:
  int Draw(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::mt19937 random_;
  int holding_ = 0;
  int holdFrames_ = 0;
  int idleFrames_ = 0;
};

// Ends the process when the frame count stops moving for `seconds`: a frame
// that never ends is a hang no frame cap sees.
class Watchdog {
 public:
  Watchdog(const std::atomic<long>& frames, int seconds) : thread_([this, &frames, seconds] {
      std::unique_lock<std::mutex> lock(mutex_);
      long seen = frames.load();
      auto moved = Clock::now();
      while (!stop_) {
        wake_.wait_for(lock, std::chrono::seconds(1));
        const long now = frames.load();
        if (now != seen) {
          seen = now;
          moved = Clock::now();
        } else if (Clock::now() - moved > std::chrono::seconds(seconds)) {
          std::fprintf(stderr, "soak: no frame for %d s after frame %ld: the program hangs\n", seconds, now);
          std::abort();
        }
      }
    }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

TEST(ReplaySoak, RandomInputNeverEndsInAnErrorHangsOrGrows) {
  const long seconds = std::max(1L, EnvNumber("KESTREL_SOAK_SECONDS", 20));
  const long sampleSeconds = std::max(1L, EnvNumber("KESTREL_SOAK_SAMPLE_SECONDS", std::min(60L, std::max(1L, seconds / 4))));
  const long maxGrowthKb = EnvNumber("KESTREL_SOAK_MAX_GROWTH_KB", 0);
  const uint32_t seed = static_cast<uint32_t>(EnvNumber("KESTREL_SOAK_SEED", 1));
  // Frames a closed window may take to end the program.
  constexpr int kQuitFrames = 3000;

  replay::DemoGameFolder demo;
  replay::ScopedDeterminism determinism(seed);
  platform::SetMidiOutFactory([] { return std::make_unique<platform::SilentMidiOut>(); });
  RandomPlayer player(seed);
  std::atomic<long> totalFrames{0};
  Watchdog watchdog(totalFrames, 120);

  const Clock::time_point start = Clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  struct Sample {
    double at;
    long kb;
  };
  std::vector<Sample> samples{{0.0, ResidentKb()}};
  long peakAnonymousKb = replay::AnonymousKb();
  int runs = 0;
  int battleRuns = 0;  // runs whose random keys reached a battle
  // The battle scene's id.
  constexpr uint8_t kBattleScene = 2;
  bool timeUp = false;
  while (!timeUp && elapsed() < seconds) {
    ++runs;
    replay::ReplayDisplay display;
    display.SetFrameCap(1 << 30);
    bool quitPosted = false;
    bool sawBattle = false;
    display.OnFrameWait = [&] {
      ++totalFrames;
      sawBattle = sawBattle || CurrentSceneId() == kBattleScene;
      if ((totalFrames & 63) != 0) {
        player.Frame(display);
        return;
      }
      const double now = elapsed();
      if (now >= static_cast<double>(samples.size()) * static_cast<double>(sampleSeconds) && now < seconds)
        samples.push_back({now, ResidentKb()});
      peakAnonymousKb = std::max(peakAnonymousKb, replay::AnonymousKb());
      if (now >= seconds && !quitPosted) {
        quitPosted = true;
        timeUp = true;
        display.PostQuit();
        display.SetFrameCap(display.FrameWaits() + kQuitFrames);
      }
      if (!quitPosted) player.Frame(display);
    };
    platform::SetActiveDisplay(&display);
    int status = -1;
    bool capped = false;
    try {
      status = RunGameMain({demo.Program(), "Window"});
    } catch (const platform::FrameCapReached&) {
      capped = true;
    }
    platform::SetActiveDisplay(nullptr);
    display.OnFrameWait = nullptr;
    if (sawBattle) ++battleRuns;
    ASSERT_FALSE(capped) << "run " << runs << " (seed " << seed << ") did not end " << kQuitFrames
                         << " frames after its window was closed";
    // Any message or exit code is a fault.
    ASSERT_EQ(status, 0) << "run " << runs << " (seed " << seed << ") ended with an error at frame "
                         << display.FrameWaits() << ": "
                         << (display.Messages().empty() ? std::string("no message") : display.Messages().front());
    ASSERT_TRUE(display.Messages().empty()) << display.Messages().front();
    // A run ends before the time is up when the title's Shut Down was chosen: play on in a new one.
    if (elapsed() >= seconds) timeUp = true;
  }
  platform::SetMidiOutFactory(nullptr);
  samples.push_back({elapsed(), ResidentKb()});

  // Growth over the second half: the last sample against the one nearest the middle.
  const double middle = samples.back().at / 2;
  const Sample* half = &samples.front();
  for (const Sample& sample : samples)
    if (std::abs(sample.at - middle) < std::abs(half->at - middle)) half = &sample;
  const long growth = samples.back().kb - half->kb;
  std::printf("soak: seed %u, %.0f s, %ld frames in %d runs (%.0f frames/s)\n", seed, samples.back().at,
              totalFrames.load(), runs, static_cast<double>(totalFrames.load()) / samples.back().at);
  std::printf("soak: %d of the runs reached a battle\n", battleRuns);
  std::printf("soak: resident memory (KiB) by time (s):");
  for (const Sample& sample : samples) std::printf(" %.0f:%ld", sample.at, sample.kb);
  std::printf("\nsoak: peak anonymous memory (sampled every 64 frames): %ld KiB", peakAnonymousKb);
  std::printf("\nsoak: growth over the second half (from %.0f s): %ld KiB\n", half->at, growth);
  if (maxGrowthKb > 0) {
    EXPECT_LE(growth, maxGrowthKb) << "resident memory grew over the second half of the soak";
  }
}

}  // namespace
}  // namespace kestrel
