// The sound output: one device that pulls 16-bit stereo from the mixer, with
// an SDL form for real sound cards and a headless form for tests and machines
// without sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Mixer.h"

namespace kestrel::platform {

// An open output that plays whatever its mixer mixes.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // The mixer that feeds this device; sound buffers are made on it.
  const std::shared_ptr<Mixer>& GetMixer() const { return mixer_; }
  // True when nothing reaches a speaker (tests, no sound card).
  virtual bool IsHeadless() const = 0;

 protected:
  explicit AudioDevice(uint32_t sampleRate) : mixer_(std::make_shared<Mixer>(sampleRate)) {}
  explicit AudioDevice(std::shared_ptr<Mixer> mixer) : mixer_(std::move(mixer)) {}

 private:
  std::shared_ptr<Mixer> mixer_;
};

// A device that mixes only when asked: tests pull the mixed samples.
class HeadlessAudioDevice : public AudioDevice {
 public:
  explicit HeadlessAudioDevice(uint32_t sampleRate = 48000) : AudioDevice(sampleRate) {}

  bool IsHeadless() const override { return true; }
  // Mixes `frames` stereo frames and returns them interleaved (left, right, ...).
  std::vector<int16_t> Pull(size_t frames);
};

// Output sample rate of the real device, in Hz.
constexpr uint32_t kDeviceSampleRate = 48000;
// Frames the real device asks the mixer for at a time.
constexpr size_t kDeviceBlockFrames = 1024;

// Opens SDL's default audio device (48 kHz, stereo, 16-bit); null when there
// is no audio device. Devices opened while another is open share its SDL
// device and its mixer (opening a sound card can take a tenth of a second,
// and the game's music, sounds and movies would otherwise each open one); the
// SDL device closes with the last of them. Only SDL's audio subsystem is
// started and stopped, so the display's use of SDL is untouched.
std::unique_ptr<AudioDevice> OpenSdlAudioDevice();

// Opens the output that game code uses: the factory set by SetAudioDeviceFactory
// when there is one, else SDL's device, else (no sound card) a headless device.
// Never fails.
std::unique_ptr<AudioDevice> OpenAudioDevice();

// Replaces how OpenAudioDevice makes a device (tests install a headless one);
// an empty function restores the default.
void SetAudioDeviceFactory(std::function<std::unique_ptr<AudioDevice>()> factory);

}  // namespace kestrel::platform
