// SDL's audio device behind AudioDevice: the only file of the sound output that includes SDL.
#include <SDL.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/AudioDevice.h"

namespace kestrel::platform {

namespace {

// One open SDL audio device pulling from one mixer.
class SdlOutput {
 public:
  explicit SdlOutput(std::shared_ptr<Mixer> mixer) : mixer_(std::move(mixer)) {}
  ~SdlOutput() {
    // The device stops calling the mixer before the mixer can go.
    if (id_ != 0) SDL_CloseAudioDevice(id_);
    if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlOutput(const SdlOutput&) = delete;
  SdlOutput& operator=(const SdlOutput&) = delete;

  const std::shared_ptr<Mixer>& GetMixer() const { return mixer_; }

  // Starts SDL's audio subsystem and opens the default device, which then
  // pulls from the mixer; false when there is no device.
  bool Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    subsystemStarted_ = true;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kDeviceSampleRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(kDeviceBlockFrames);
    want.callback = &SdlOutput::Callback;
    want.userdata = mixer_.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the card needs.
    id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id_ == 0) return false;
    SDL_PauseAudioDevice(id_, 0);
    return true;
  }

 private:
  // Called by SDL on its audio thread whenever the device wants more samples.
  static void Callback(void* userData, Uint8* stream, int length) {
    auto* mixer = static_cast<Mixer*>(userData);
    const size_t frames = static_cast<size_t>(length) / (2 * sizeof(int16_t));
    mixer->Mix(reinterpret_cast<int16_t*>(stream), frames);
  }

  std::shared_ptr<Mixer> mixer_;
  SDL_AudioDeviceID id_ = 0;
  bool subsystemStarted_ = false;
};

// A user's hold on the shared output.
class SdlAudioDevice : public AudioDevice {
 public:
  explicit SdlAudioDevice(std::shared_ptr<SdlOutput> output)
      : AudioDevice(output->GetMixer()), output_(std::move(output)) {}

  bool IsHeadless() const override { return false; }

 private:
  std::shared_ptr<SdlOutput> output_;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenSdlAudioDevice() {
  // Looking for a sound card that is not there takes SDL over a tenth of a
  // second; after a failure the next few seconds' requests for the same
  // driver (the music, sound and movie players opening one after another)
  // do not look again.
  constexpr std::chrono::seconds kRetryAfter{5};
  static std::mutex mutex;
  static std::weak_ptr<SdlOutput> shared;
  static std::optional<std::chrono::steady_clock::time_point> failedAt;
  static std::string failedDriver;
  std::lock_guard<std::mutex> lock(mutex);
  std::shared_ptr<SdlOutput> output = shared.lock();
  if (!output) {
    const auto now = std::chrono::steady_clock::now();
    const char* hint = SDL_getenv("SDL_AUDIODRIVER");
    const std::string driver = hint != nullptr ? hint : "";
    if (failedAt && now - *failedAt < kRetryAfter && driver == failedDriver) return nullptr;
    output = std::make_shared<SdlOutput>(std::make_shared<Mixer>(kDeviceSampleRate));
    if (!output->Open()) {
      failedAt = now;
      failedDriver = driver;
      return nullptr;
    }
    failedAt.reset();
    shared = output;
  }
  return std::make_unique<SdlAudioDevice>(std::move(output));
}

}  // namespace kestrel::platform
