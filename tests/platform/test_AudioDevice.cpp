// Opening the sound output: SDL's device when there is one, a silent headless
// device otherwise, and the voices mixed while SDL's audio thread pulls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fixtures/Require.h"
#include "fixtures/TempFolder.h"
#include "platform/AudioDevice.h"
#include "platform/AudioPump.h"
#include "platform/SoundBuffer.h"

namespace kestrel::platform {
namespace {

TEST(AudioDeviceTest, FallsBackToHeadlessWhenNoDeviceOpens) {
  test::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  auto device = OpenAudioDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->IsHeadless());
}

TEST(AudioDeviceTest, FactoryReplacesTheDefaultAndCanBeRemoved) {
  SetAudioDeviceFactory([] { return std::make_unique<HeadlessAudioDevice>(8000); });
  auto device = OpenAudioDevice();
  EXPECT_EQ(device->GetMixer()->OutputRate(), 8000u);
  SetAudioDeviceFactory(nullptr);
}

// Counts the blocks the audio thread mixes.
class BlockCounter : public StreamSource {
 public:
  void MixInto(float*, size_t) override { ++blocks; }
  std::atomic<int> blocks{0};
};

TEST(AudioDeviceTest, SdlThreadMixesWhileTheMainThreadChangesVoices) {
  test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  auto device = OpenSdlAudioDevice();
  KESTREL_REQUIRE(device != nullptr, "SDL's dummy audio driver is not available");
  EXPECT_FALSE(device->IsHeadless());
  auto counter = std::make_shared<BlockCounter>();
  device->GetMixer()->AddStream(counter);
  const std::vector<uint8_t> bytes(4800, 0x40);
  SoundBuffer buffer(device->GetMixer(), SoundFormat{1, 48000, 16}, bytes.data(), bytes.size());
  auto copy = buffer.Duplicate();
  // Changes voices until SDL's thread has mixed a few blocks meanwhile (the
  // bound only ends a run whose audio thread never starts).
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int32_t level = 0;
  while (counter->blocks < 8 && std::chrono::steady_clock::now() < until) {
    buffer.SetVolume(level = (level - 100) % 3000);
    copy->SetPan(-level);
    buffer.SetFrequency(static_cast<uint32_t>(20000 - level));
    if (!buffer.IsPlaying()) buffer.Play(true);
    copy->Play(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_GE(counter->blocks, 8);
  EXPECT_TRUE(buffer.IsPlaying());
  device->GetMixer()->RemoveStream(counter.get());
}

// The players of a game share one sound card: devices opened while another
// is open mix into the same mixer; the last one to go closes it.
TEST(AudioDeviceTest, DevicesOpenTogetherShareOneOutput) {
  test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  auto first = OpenSdlAudioDevice();
  KESTREL_REQUIRE(first != nullptr, "SDL's dummy audio driver is not available");
  auto second = OpenSdlAudioDevice();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetMixer(), second->GetMixer());
  first.reset();
  // Still open for the second, and mixing: its voices keep playing.
  auto counter = std::make_shared<BlockCounter>();
  second->GetMixer()->AddStream(counter);
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (counter->blocks < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_GE(counter->blocks, 2);
  second->GetMixer()->RemoveStream(counter.get());
  std::weak_ptr<Mixer> old = second->GetMixer();
  second.reset();
  EXPECT_TRUE(old.expired()) << "the output outlived its last device";
  EXPECT_NE(OpenSdlAudioDevice(), nullptr);  // and opens again afterwards
}

TEST(AudioPumpTest, RunsTheInstalledHousekeepingUntilRemoved) {
  int runs = 0;
  SetAudioPump([&runs] { ++runs; });
  PumpAudio();
  PumpAudio();
  SetAudioPump(nullptr);
  PumpAudio();
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace kestrel::platform
