/*
 * Picks the audio output: a device from the factory set through SetAudioDeviceFactory, when that
 * factory yields one; otherwise OpenSdlAudioDevice's device; otherwise a headless device.
 */
#include "platform/AudioDevice.h"

#include <utility>

namespace kestrel::platform {

namespace {

std::function<std::unique_ptr<AudioDevice>()>& Factory() {
  // A function-local static, so it is built on first use, before any factory is set.
  static std::function<std::unique_ptr<AudioDevice>()> factory;
  return factory;
}

}  // namespace

std::vector<int16_t> HeadlessAudioDevice::Pull(size_t frames) {
  // Two values per frame, zero-filled. The mixer is called only when frames is nonzero.
  std::vector<int16_t> out(frames * 2);
  if (frames > 0) GetMixer()->Mix(out.data(), frames);
  return out;
}

std::unique_ptr<AudioDevice> OpenAudioDevice() {
  if (Factory()) {
    if (auto device = Factory()()) return device;
  }
  if (auto device = OpenSdlAudioDevice()) return device;
  return std::make_unique<HeadlessAudioDevice>(kDeviceSampleRate);
}

void SetAudioDeviceFactory(std::function<std::unique_ptr<AudioDevice>()> factory) {
  Factory() = std::move(factory);
}

}  // namespace kestrel::platform
