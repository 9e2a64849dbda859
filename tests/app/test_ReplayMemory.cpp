// Not a test but a measurement, run by bench/replay_memory.sh (it exists only
// when KESTREL_MEASURE_REPLAY_MEMORY=1, so the test runs never see it): the demo's key log (title, walk, message, guest book, shop,
// the guard's battle, save) played with the real MIDI output, its SoundFont
// loaded before the first note, and the anonymous part of the resident
// memory sampled at every frame wait. It prints the figures and asserts
// nothing about them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "ReplayHarness.h"
#include "platform/AudioDevice.h"
#include "platform/MidiOut.h"
#include "scenes/ZS_Base.h"

namespace kestrel {
namespace {

void MeasurePeakAnonymousMemory() {
  std::ifstream file(std::string(KESTREL_SOURCE_DIR) + "/tests/app/replay/demo.keys");
  std::stringstream text;
  text << file.rdbuf();
  const std::vector<replay::KeyEvent> log = replay::ParseKeyLog(text.str());
  replay::DemoGameFolder demo;

  // The synthesizer plays into the program's own sound output, as it does in
  // the real program; the device outlives every output made on it.
  std::unique_ptr<platform::AudioDevice> device = platform::OpenAudioDevice();
  ASSERT_NE(device, nullptr) << "no sound output";
  replay::ReplayOptions options;
  options.hashEvery = 0;
  // KESTREL_REPLAY_SILENT_MIDI=1 measures the same without the synthesizer.
  const char* silent = std::getenv("KESTREL_REPLAY_SILENT_MIDI");
  if (silent == nullptr || std::string(silent) != "1") options.midiOut = [&device] {
    return platform::OpenFluidSynthMidiOut(device->GetMixer(), platform::SoundFontCandidates(), nullptr,
                                           platform::SoundFontLoad::kNow);
  };
  // The frames are paced at 60 a second, as the real program shows them, so
  // that the synthesizer plays (and loads the instruments of) every piece
  // the way it does there; KESTREL_REPLAY_PACE=0 plays as fast as it can.
  const char* pace = std::getenv("KESTREL_REPLAY_PACE");
  const bool paced = pace == nullptr || std::string(pace) != "0";
  const auto start = std::chrono::steady_clock::now();
  const long before = replay::AnonymousKb();
  long peak = before, peakFrame = 0, battlePeak = 0;
  const replay::ReplayResult result = replay::PlayKeyLog(demo, log, options, [&](replay::ReplayDisplay& display) {
    const long now = replay::AnonymousKb();
    if (now > peak) {
      peak = now;
      peakFrame = display.FrameWaits();
    }
    if (CurrentSceneId() == 2) battlePeak = std::max(battlePeak, now);
    if (paced) std::this_thread::sleep_until(start + display.FrameWaits() * std::chrono::microseconds(16667));
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(std::count(result.milestones.begin(), result.milestones.end(), "battle"), 1);
  std::printf("replay memory (%s, %s): %d frames; anonymous before the start %.1f MB, peak %.1f MB (frame %ld), "
              "peak in the battle %.1f MB\n",
              options.midiOut ? "with the SoundFont" : "silent MIDI", paced ? "60 frames a second" : "unpaced", result.frames, static_cast<double>(before) / 1024, static_cast<double>(peak) / 1024, peakFrame,
              static_cast<double>(battlePeak) / 1024);
}

class ReplayMemoryMeasure : public testing::Test {
  void TestBody() override { MeasurePeakAnonymousMemory(); }
};

const bool kMeasureRegistered = [] {
  const char* on = std::getenv("KESTREL_MEASURE_REPLAY_MEMORY");
  if (on == nullptr || std::string(on) != "1") return false;
  testing::RegisterTest("ReplayMemory", "PeakAnonymousMemoryOverTheDemoWithTheSoundFont", nullptr, nullptr,
                        __FILE__, __LINE__, []() -> testing::Test* { return new ReplayMemoryMeasure; });
  return true;
}();

}  // namespace
}  // namespace kestrel
