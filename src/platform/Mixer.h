// The software mixer behind every sound Kestrel plays: voices over shared
// sample data, mixed into 16-bit stereo at the output device's rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrel::platform {

// A failure of the sound output; `Name()` is the symbolic error name
// ("DSERR_BADFORMAT") that the game's error message shows.
class SoundError : public std::runtime_error {
 public:
  explicit SoundError(const std::string& name) : std::runtime_error(name), name_(name) {}
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

// The layout of PCM sample bytes: 8-bit unsigned or 16-bit signed, mono or stereo.
struct SoundFormat {
  uint16_t channels = 1;
  uint32_t samplesPerSecond = 22050;
  uint16_t bitsPerSample = 16;

  // Bytes of one sample frame (all channels).
  uint32_t BlockAlign() const { return static_cast<uint32_t>(channels) * (bitsPerSample / 8u); }
};

// Sample bytes in one format, shared read-only by every voice that plays them.
struct SoundSamples {
  SoundFormat format;
  std::vector<uint8_t> bytes;  // whole frames only

  uint32_t FrameCount() const { return static_cast<uint32_t>(bytes.size() / format.BlockAlign()); }
};

// Volume and pan limits in hundredths of a decibel, frequency limits in Hz.
constexpr int32_t kSilentVolume = -10000;
constexpr int32_t kMaxPan = 10000;
constexpr uint32_t kMinFrequency = 100;
constexpr uint32_t kMaxFrequency = 100000;

// Gain factor of a level in hundredths of a decibel (10^(level/2000)); 0 at -10000 or below.
float GainOfLevel(int32_t hundredthsDb);

// A voice whose samples are made while mixing (a software synthesizer, a
// decoder) instead of being read from a buffer.
class StreamSource {
 public:
  virtual ~StreamSource() = default;
  // Adds `frames` stereo frames at the mixer's output rate, on the 16-bit
  // scale, into the interleaved `accumulator` (left, right, ...). Runs on the
  // audio thread with the mixer's lock held.
  virtual void MixInto(float* accumulator, size_t frames) = 0;
};

// Mixes the playing voices. The audio thread calls Mix; every other call comes
// from the main thread. One mutex guards the voice parameters.
class Mixer {
 public:
  // The playing state and parameters of one voice.
  struct Voice {
    std::shared_ptr<const SoundSamples> samples;
    bool playing = false;
    bool looping = false;
    uint64_t position = 0;   // source frames, 32.32 fixed point
    int32_t volume = 0;      // hundredths of a decibel, -10000..0
    int32_t pan = 0;         // hundredths of a decibel, -10000 (left) .. 10000 (right)
    uint32_t frequency = 0;  // Hz, 100..100000
  };

  explicit Mixer(uint32_t outputRate);
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Output samples per second.
  uint32_t OutputRate() const { return outputRate_; }
  // Adds a voice that sounds while its `playing` flag is set; the caller keeps the handle.
  void AddVoice(const std::shared_ptr<Voice>& voice);
  // Forgets a voice; it is not mixed any more.
  void RemoveVoice(const Voice* voice);
  // Adds a stream that is mixed on every block until it is removed.
  void AddStream(const std::shared_ptr<StreamSource>& stream);
  // Forgets a stream; once this returns the audio thread no longer calls it.
  void RemoveStream(const StreamSource* stream);
  // Mixes `frames` stereo frames of interleaved 16-bit samples into `out` (overwriting it).
  void Mix(int16_t* out, size_t frames);
  // The lock that guards every Voice field; held by Mix for one block.
  std::mutex& Lock() { return mutex_; }
  // Number of voices currently playing.
  size_t PlayingCount();

 private:
  void MixVoice(Voice& voice, float* accumulator, size_t frames);

  uint32_t outputRate_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Voice>> voices_;
  std::vector<std::shared_ptr<StreamSource>> streams_;
  std::vector<float> accumulator_;
};

}  // namespace kestrel::platform
