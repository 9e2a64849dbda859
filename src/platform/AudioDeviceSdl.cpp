// SDL's audio device behind AudioDevice: the only file of the sound output that includes SDL.
#include <SDL.h>

#include "platform/AudioDevice.h"

namespace kestrel::platform {

namespace {

class SdlAudioDevice : public AudioDevice {
 public:
  SdlAudioDevice() : AudioDevice(kDeviceSampleRate) {}
  ~SdlAudioDevice() override {
    if (id_ != 0) SDL_CloseAudioDevice(id_);
    if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  bool IsHeadless() const override { return false; }

  // Starts SDL's audio subsystem and opens the default device, which then
  // pulls from this object's mixer; false when there is no device.
  bool Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    subsystemStarted_ = true;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kDeviceSampleRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(kDeviceBlockFrames);
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = GetMixer().get();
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

  SDL_AudioDeviceID id_ = 0;
  bool subsystemStarted_ = false;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenSdlAudioDevice() {
  auto device = std::make_unique<SdlAudioDevice>();
  if (!device->Open()) return nullptr;
  return device;
}

}  // namespace kestrel::platform
