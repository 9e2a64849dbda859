/*
 * Mixes voices and streams into 16-bit stereo blocks. Mix sums every playing voice, then every
 * stream, into a float accumulator under the one mutex, then rounds and clamps to 16 bits.
 * MixVoice resamples each voice by linear interpolation along a 32.32 fixed-point position, then
 * stops or wraps it at the end.
 */
#include "platform/Mixer.h"

#include <algorithm>
#include <cmath>

namespace kestrel::platform {

namespace {

// One channel of one frame as a value on the 16-bit scale.
inline float SampleAt(const SoundSamples& s, uint32_t frame, uint32_t channel) {
  // Mono sources read channel 0 for both sides, so a mono sound plays centred.
  const uint32_t ch = std::min<uint32_t>(channel, s.format.channels - 1u);
  if (s.format.bitsPerSample == 8) {
    // 8-bit samples are unsigned around 128; scaling by 256 puts them on the 16-bit scale, e.g.
    // 255 becomes 127 * 256 = 32512.
    return static_cast<float>((static_cast<int>(s.bytes[frame * s.format.channels + ch]) - 128) * 256);
  }
  const size_t at = (static_cast<size_t>(frame) * s.format.channels + ch) * 2;
  const auto value = static_cast<int16_t>(static_cast<uint16_t>(s.bytes[at] | (s.bytes[at + 1] << 8)));
  return static_cast<float>(value);
}

}  // namespace

float GainOfLevel(int32_t hundredthsDb) {
  if (hundredthsDb <= kSilentVolume) return 0.0f;
  if (hundredthsDb >= 0) return 1.0f;
  // Example: -600 gives 10^(-0.3), about 0.501, roughly half amplitude.
  return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// A rate of 0 is raised to 1 so the step division in MixVoice never divides by zero.
Mixer::Mixer(uint32_t outputRate) : outputRate_(std::max<uint32_t>(outputRate, 1)) {}

void Mixer::AddVoice(const std::shared_ptr<Voice>& voice) {
  std::lock_guard<std::mutex> lock(mutex_);
  voices_.push_back(voice);
}

void Mixer::RemoveVoice(const Voice* voice) {
  std::lock_guard<std::mutex> lock(mutex_);
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [voice](const std::shared_ptr<Voice>& v) { return v.get() == voice; }),
                voices_.end());
}

void Mixer::AddStream(const std::shared_ptr<StreamSource>& stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  streams_.push_back(stream);
}

void Mixer::RemoveStream(const StreamSource* stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  streams_.erase(std::remove_if(streams_.begin(), streams_.end(),
                                [stream](const std::shared_ptr<StreamSource>& s) { return s.get() == stream; }),
                 streams_.end());
}

size_t Mixer::PlayingCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<size_t>(
      std::count_if(voices_.begin(), voices_.end(), [](const std::shared_ptr<Voice>& v) { return v->playing; }));
}

void Mixer::Mix(int16_t* out, size_t frames) {
  if (accumulator_.size() < frames * 2) accumulator_.resize(frames * 2);
  std::fill(accumulator_.begin(), accumulator_.begin() + static_cast<std::ptrdiff_t>(frames * 2), 0.0f);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& voice : voices_) {
      if (voice->playing) MixVoice(*voice, accumulator_.data(), frames);
    }
    for (const auto& stream : streams_) stream->MixInto(accumulator_.data(), frames);
  }
  for (size_t i = 0; i < frames * 2; ++i) {
    // Clamping keeps sums beyond the 16-bit range from overflowing the cast, so loud overlapping
    // sounds clip instead.
    const float v = std::clamp(std::nearbyint(accumulator_[i]), -32768.0f, 32767.0f);
    out[i] = static_cast<int16_t>(v);
  }
}

void Mixer::MixVoice(Voice& voice, float* accumulator, size_t frames) {
  const SoundSamples* samples = voice.samples.get();
  const uint32_t count = samples ? samples->FrameCount() : 0;
  if (count == 0) {
    voice.playing = false;
    voice.position = 0;
    return;
  }
  // The frame count sits in the high word of end; step is source frames per output frame, e.g.
  // 22050 Hz at a 44100 output rate gives 0x80000000, half a frame.
  const uint64_t end = static_cast<uint64_t>(count) << 32;
  const uint32_t frequency = std::clamp(voice.frequency, kMinFrequency, kMaxFrequency);
  const uint64_t step = (static_cast<uint64_t>(frequency) << 32) / outputRate_;
  const float gain = GainOfLevel(voice.volume);
  const int32_t pan = std::clamp(voice.pan, -kMaxPan, kMaxPan);
  // Panning only attenuates the far side: a pan of 600 leaves the right at full gain and scales
  // the left by about 0.5.
  const float leftGain = gain * (pan > 0 ? GainOfLevel(-pan) : 1.0f);
  const float rightGain = gain * (pan < 0 ? GainOfLevel(pan) : 1.0f);
  // A position already at or past the end is wrapped when looping, else moved to the last frame,
  // so the first read stays in range.
  if (voice.position >= end) voice.position = voice.looping ? voice.position % end : end - 1;

  for (size_t i = 0; i < frames; ++i) {
    const auto frame = static_cast<uint32_t>(voice.position >> 32);
    const float fraction = static_cast<float>(voice.position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    // At the last frame a looping voice interpolates toward frame 0, while a one-shot repeats its
    // last frame.
    const uint32_t next = frame + 1 < count ? frame + 1 : (voice.looping ? 0 : frame);
    const float l0 = SampleAt(*samples, frame, 0);
    const float r0 = SampleAt(*samples, frame, 1);
    const float left = l0 + (SampleAt(*samples, next, 0) - l0) * fraction;
    const float right = r0 + (SampleAt(*samples, next, 1) - r0) * fraction;
    accumulator[i * 2] += left * leftGain;
    accumulator[i * 2 + 1] += right * rightGain;

    voice.position += step;
    if (voice.position >= end) {
      if (voice.looping) {
        voice.position %= end;
      } else {
        voice.playing = false;
        voice.position = 0;
        return;
      }
    }
  }
}

}  // namespace kestrel::platform
