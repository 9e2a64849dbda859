// The software mixer through the headless device: levels, pan, looping,
// resampling, play cursor and sample formats, read back from mixed samples.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures/WaveFiles.h"
#include "platform/AudioDevice.h"
#include "platform/SoundBuffer.h"

namespace kestrel::platform {
namespace {

using test::Rms;
using test::Sine;

// Output rate of every headless device here; buffers made at this rate play without resampling.
constexpr uint32_t kRate = 48000;

// Packs samples as little-endian 16-bit PCM, low byte first; going through uint16_t keeps the
// two's-complement bits, so -2 (0xFFFE) becomes 0xFE, 0xFF.
std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes;
  for (int16_t s : samples) {
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) & 0xFF));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
  }
  return bytes;
}

// Wraps the samples as a 16-bit buffer with the given channel count and rate, bound to the
// device's mixer.
std::unique_ptr<SoundBuffer> MakeBuffer(HeadlessAudioDevice& device, uint16_t channels, uint32_t rate,
                                        const std::vector<int16_t>& samples) {
  const std::vector<uint8_t> bytes = Bytes16(samples);
  return std::make_unique<SoundBuffer>(device.GetMixer(), SoundFormat{channels, rate, 16}, bytes.data(),
                                       bytes.size());
}

TEST(MixerTest, VolumeAndPanAttenuateByHundredthsOfADecibel) {
  struct Case {
    int32_t volume;
    int32_t pan;
    double leftGain;
    double rightGain;
  };
  // Expected gains follow 10^(hundredths/2000): -1000 gives 10^-0.5 = 0.3162, and pan attenuates
  // only the opposite side. Volume -600 with pan 600 gives left -1200 (0.2512) and right -600
  // (0.5012).
  const Case cases[] = {
      {0, 0, 1.0, 1.0},
      {-1000, 0, 0.3162, 0.3162},     // -10 dB
      {0, -1000, 1.0, 0.3162},        // pan left attenuates the right side
      {0, 2000, 0.1, 1.0},            // pan right attenuates the left side by 20 dB
      {-600, 600, 0.2512, 0.5012},    // both together
      {-10000, 0, 0.0, 0.0},          // silent
      {-20000, 0, 0.0, 0.0},          // clamped to silent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
    // A fresh device per case, so no voice from an earlier case is still mixing.
    HeadlessAudioDevice device(kRate);
    auto buffer = MakeBuffer(device, 1, kRate, Sine(4800, kRate, 480, 10000));
    buffer->SetVolume(c.volume);
    buffer->SetPan(c.pan);
    buffer->Play(false);
    const std::vector<int16_t> out = device.Pull(4800);
    // RMS of an unattenuated sine whose peak is 10000; the stereo output is interleaved, so stride
    // 2 from offset 0 or 1 reads one side.
    const double full = 10000 / std::sqrt(2.0);
    EXPECT_NEAR(Rms(out, 0, 2) / full, c.leftGain, 0.005);
    EXPECT_NEAR(Rms(out, 1, 2) / full, c.rightGain, 0.005);
  }
}

TEST(MixerTest, LoopedVoiceWrapsAndOneShotStopsAtItsEnd) {
  HeadlessAudioDevice device(kRate);
  std::vector<int16_t> ramp;
  for (int i = 0; i < 100; ++i) ramp.push_back(static_cast<int16_t>(i * 100));
  auto looped = MakeBuffer(device, 1, kRate, ramp);
  looped->Play(true);
  // 350 frames is three and a half passes over the 100-frame ramp; out[i * 2] is the left side of
  // frame i.
  const std::vector<int16_t> out = device.Pull(350);
  EXPECT_TRUE(looped->IsPlaying());
  for (size_t i = 0; i < 350; ++i) ASSERT_EQ(out[i * 2], ramp[i % 100]) << "frame " << i;
  EXPECT_EQ(looped->GetCurrentPosition(), 50u * 2);  // 350 mod 100 frames, 2 bytes each

  auto once = MakeBuffer(device, 1, kRate, ramp);
  // Stopping the looped voice leaves only the one-shot in the mix, so frames after its end must be
  // silent.
  looped->Stop();
  once->Play(false);
  const std::vector<int16_t> tail = device.Pull(150);
  EXPECT_FALSE(once->IsPlaying());
  EXPECT_EQ(tail[99 * 2], ramp[99]);
  for (size_t i = 100; i < 150; ++i) EXPECT_EQ(tail[i * 2], 0);
}

TEST(MixerTest, FrequencyResamplesToTheOutputRate) {
  // A 22050 Hz sound of 2205 frames lasts 0.1 s; at 44100 Hz it lasts 0.05 s.
  struct Case {
    uint32_t frequency;
    size_t stillPlayingAt;
    size_t stoppedBy;
  };
  // At 48000 Hz output, 2205 source frames last 4800 frames at 22050 Hz, 2400 at 44100 Hz and 9600
  // at 11025 Hz; each pair of pulls brackets that length.
  for (const Case& c : {Case{22050, 4700, 4900}, Case{44100, 2300, 2500}, Case{11025, 9500, 9700}}) {
    SCOPED_TRACE(c.frequency);
    HeadlessAudioDevice device(kRate);
    auto buffer = MakeBuffer(device, 1, 22050, Sine(2205, 22050, 441, 8000));
    buffer->SetFrequency(c.frequency);
    buffer->Play(false);
    device.Pull(c.stillPlayingAt);
    EXPECT_TRUE(buffer->IsPlaying());
    device.Pull(c.stoppedBy - c.stillPlayingAt);
    EXPECT_FALSE(buffer->IsPlaying());
  }
}

TEST(MixerTest, EightBitStereoAndDuplicatesShareSamples) {
  HeadlessAudioDevice device(kRate);
  // Left +64*256, right -64*256 in 8-bit unsigned.
  const std::vector<uint8_t> bytes = {192, 64, 192, 64, 192, 64, 192, 64};
  SoundBuffer buffer(device.GetMixer(), SoundFormat{2, kRate, 8}, bytes.data(), bytes.size());
  auto copy = buffer.Duplicate();
  EXPECT_EQ(copy->Size(), 8u);
  copy->Play(false);
  const std::vector<int16_t> out = device.Pull(2);
  EXPECT_EQ(out[0], 64 * 256);
  EXPECT_EQ(out[1], -64 * 256);
  // The duplicate plays on its own; the buffer it came from stays stopped.
  EXPECT_FALSE(buffer.IsPlaying());
}

TEST(MixerTest, MixedVoicesAddAndClip) {
  HeadlessAudioDevice device(kRate);
  const std::vector<int16_t> loud(100, 30000);
  auto a = MakeBuffer(device, 1, kRate, loud);
  auto b = MakeBuffer(device, 1, kRate, loud);
  a->Play(false);
  b->Play(false);
  EXPECT_EQ(device.GetMixer()->PlayingCount(), 2u);
  // 30000 + 30000 = 60000 exceeds the 16-bit range and is clipped to 32767.
  EXPECT_EQ(device.Pull(1)[0], 32767);
}

TEST(MixerTest, RejectsFormatsItCannotPlay) {
  HeadlessAudioDevice device(kRate);
  const std::vector<uint8_t> bytes(64, 0);
  struct Case {
    SoundFormat format;
    size_t size;
    const char* error;
  };
  // Three or zero channels, 24 bits and the rates 50 and 200000 are refused as formats; 3 bytes is
  // not a whole 4-byte stereo 16-bit frame.
  const Case cases[] = {
      {{3, 22050, 16}, 64, "DSERR_BADFORMAT"}, {{0, 22050, 16}, 64, "DSERR_BADFORMAT"},
      {{1, 22050, 24}, 64, "DSERR_BADFORMAT"}, {{1, 50, 16}, 64, "DSERR_BADFORMAT"},
      {{1, 200000, 16}, 64, "DSERR_BADFORMAT"}, {{2, 22050, 16}, 3, "DSERR_INVALIDPARAM"},
  };
  for (const Case& c : cases) {
    try {
      SoundBuffer buffer(device.GetMixer(), c.format, bytes.data(), c.size);
      // Reached only when the constructor accepted the case instead of throwing SoundError.
      ADD_FAILURE() << "accepted " << c.format.channels << "/" << c.format.bitsPerSample;
    } catch (const SoundError& e) {
      EXPECT_EQ(e.Name(), c.error);
    }
  }
}

}  // namespace
}  // namespace kestrel::platform
