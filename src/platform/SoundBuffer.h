// One playable voice of the mixer: the stand-in for a secondary sound buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Mixer.h"

namespace kestrel::platform {

// A voice over shared samples with its own play state, volume, pan and
// frequency. Duplicates share the samples. Main thread only; the mixer's
// audio thread sees the parameters under the mixer's lock.
class SoundBuffer {
 public:
  // Makes a stopped voice over a copy of `bytes` in `format`; a trailing
  // partial frame is dropped. Raises SoundError "DSERR_BADFORMAT" for a format
  // the mixer cannot play and "DSERR_INVALIDPARAM" when there is no whole frame.
  SoundBuffer(std::shared_ptr<Mixer> mixer, const SoundFormat& format, const uint8_t* bytes, size_t size);
  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  // A new stopped voice sharing this one's samples, at default volume, pan and frequency.
  std::unique_ptr<SoundBuffer> Duplicate() const;

  // Starts playing from the current position, once or looping.
  void Play(bool loop);
  // Stops; the position stays where it is.
  void Stop();
  // Moves the play position to `bytes` (rounded down to a whole frame).
  void SetCurrentPosition(uint32_t bytes);
  // The play position in bytes.
  uint32_t GetCurrentPosition() const;
  bool IsPlaying() const;
  bool IsLooping() const;
  // Mixed voices never lose their memory; kept so that callers can honour a lost state.
  bool IsLost() const { return false; }

  // Volume in hundredths of a decibel, clamped to -10000..0.
  void SetVolume(int32_t hundredthsDb);
  int32_t GetVolume() const;
  // Pan in hundredths of a decibel, clamped to -10000..10000; the other side is attenuated.
  void SetPan(int32_t hundredthsDb);
  int32_t GetPan() const;
  // Playback frequency in Hz, clamped to 100..100000; resampled to the output rate.
  void SetFrequency(uint32_t hz);
  uint32_t GetFrequency() const;

  const SoundFormat& Format() const { return samples_->format; }
  // Size of the sample data in bytes.
  uint32_t Size() const { return static_cast<uint32_t>(samples_->bytes.size()); }

 private:
  SoundBuffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<const SoundSamples> samples);

  std::shared_ptr<Mixer> mixer_;
  std::shared_ptr<const SoundSamples> samples_;
  std::shared_ptr<Mixer::Voice> voice_;
};

}  // namespace kestrel::platform
