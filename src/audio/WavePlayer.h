// WAV playback: RIFF WAVE files as looping music or as sound effects on
// channels, each loaded file playable four times at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/ErrorMessage.h"
#include "platform/AudioDevice.h"
#include "platform/SoundBuffer.h"

namespace kestrel {

namespace strings {
constexpr int kInvalidWaveFile = 65140;
constexpr int kDirectSoundError = 65141;
constexpr int kNoDirectSound = 65142;
constexpr int kAcmError = 65143;
}  // namespace strings

// The sound output refused a buffer; the message names the error ("DirectSound Error(DSERR_BADFORMAT)").
class EDirectSoundError : public Exception {
 public:
  explicit EDirectSoundError(const std::string& codeName);
  const std::string& CodeName() const { return codeName_; }

 private:
  std::string codeName_;
};

// Compressed samples that cannot be converted to PCM ("ACM Error(ACMERR_NOTPOSSIBLE)").
class EAcmError : public Exception {
 public:
  explicit EAcmError(const std::string& codeName);
  const std::string& CodeName() const { return codeName_; }

 private:
  std::string codeName_;
};

// A file that is not a usable RIFF WAVE file ("Invalid wave file").
class EInvalidWaveFile : public Exception {
 public:
  EInvalidWaveFile();
};

// The PCM samples of a parsed WAVE file.
struct TWaveData {
  platform::SoundFormat Format;
  uint32_t BytesPerSecond = 0;  // of the samples as played
  std::vector<uint8_t> Samples;
};

// Parses a whole RIFF WAVE file: PCM (tag 1) is taken as it is, Microsoft
// ADPCM (tag 2) is decoded to 16-bit PCM. Raises EInvalidWaveFile for a
// malformed file or another format tag, EAcmError for ADPCM it cannot decode.
void ParseWaveFile(const uint8_t* bytes, size_t size, TWaveData& wave);

// A millisecond clock; fades measure their progress with it.
using TMillisecondClock = std::function<int64_t()>;

class TWaveBuffer;

// Plays WAV music and sound effects on one sound output: a music buffer and a
// list of sound-effect channels, kept up to date every 50 ms by Pump.
class TWavePlayer {
 public:
  // Plays on `device`; without one, on platform::OpenAudioDevice() (silent
  // when the machine has no sound card).
  explicit TWavePlayer(std::unique_ptr<platform::AudioDevice> device = nullptr);
  ~TWavePlayer();
  TWavePlayer(const TWavePlayer&) = delete;
  TWavePlayer& operator=(const TWavePlayer&) = delete;

  // The buffer that plays music.
  TWaveBuffer& MusicBuffer() { return *musicBuffer_; }
  // The sound-effect channel at `index`; raises Exception outside 0..ChannelCount()-1.
  TWaveBuffer& GetChannel(int index);
  int ChannelCount() const { return static_cast<int>(channels_.size()); }
  // Grows the channel list with empty channels or frees channels from index `count` on; below 0 counts as 0.
  void SetChannelCount(int count);
  // Advances fades and volumes of the music buffer, then of every channel in order.
  void UpdateAll();
  // Runs UpdateAll when 50 ms or more have passed since it last ran; called
  // from the main thread's frame wait in place of a window timer.
  void Pump();

  // The current time of the player's clock in milliseconds.
  int64_t Now() const { return clock_(); }
  // Replaces the clock (tests drive fades with a clock of their own).
  void SetClock(TMillisecondClock clock);
  platform::AudioDevice& Device() { return *device_; }

 private:
  std::unique_ptr<platform::AudioDevice> device_;
  TMillisecondClock clock_;
  int64_t lastUpdateTime_ = 0;  // ms, of the clock
  std::unique_ptr<TWaveBuffer> musicBuffer_;
  std::vector<std::unique_ptr<TWaveBuffer>> channels_;
};

// One loaded WAVE file in four voices that share its samples, used in turn so
// the sound can overlap itself; each voice has its own volume, tempo, balance
// and fade. An index of -1 means all four voices.
class TWaveBuffer {
 public:
  static constexpr int kBufferCount = 4;
  static constexpr int kAllBuffers = -1;

  explicit TWaveBuffer(TWavePlayer& owner);
  ~TWaveBuffer();
  TWaveBuffer(const TWaveBuffer&) = delete;
  TWaveBuffer& operator=(const TWaveBuffer&) = delete;

  // Replaces the contents with the file at `path`; on failure the buffer is left empty.
  void LoadFromFile(const std::string& path);
  // Stops and empties the buffer.
  void Release();
  // Plays the next of the four voices from its start with these settings, once or looping; nothing when empty.
  void Play(int32_t volume, int32_t tempo, int32_t balance, bool loop);
  // Stops all four voices.
  void Stop();
  // Starts a fade from silence to full level on all four voices (ignored while one is running).
  void FadeIn(int32_t milliseconds);
  // Starts a fade from full level to silence on all four voices (ignored while one is running).
  void FadeOut(int32_t milliseconds);
  // Balance 0..100 (50 centre) of voice `index`.
  void SetBalance(int index, int32_t balance);
  // Volume 0..100 of voice `index`.
  void SetVolume(int index, int32_t volume);
  // Tempo 1..10000 percent of voice `index`: pitch and speed together.
  void SetTempo(int index, int32_t tempo);
  // True when any voice plays.
  bool IsPlaying() const;
  // Advances each voice's fade and sets its volume on the output.
  void Update();
  // Seconds played by the first voice that plays; 0 when none plays.
  double GetPosition() const;

  // The full path of the loaded file; empty when nothing is loaded.
  const std::string& FileName() const { return fileName_; }
  // The voice `index` (null when empty); for inspection.
  const platform::SoundBuffer* Buffer(int index) const { return buffers_[index].get(); }
  // The voice that the next Play uses.
  int NextBuffer() const { return nextBuffer_; }
  // Fade level 0..100 of voice `index`.
  int32_t FadeLevel(int index) const { return state_[index].fadeLevel; }
  uint32_t BaseFrequency() const { return baseFrequency_; }

 private:
  // Per-voice settings; values are percent unless named otherwise.
  struct VoiceState {
    int32_t balance = 50;
    int32_t volume = 100;
    int32_t tempo = 100;
    bool fadingIn = false;
    bool fadingOut = false;
    int32_t fadeTime = 0;   // ms
    int32_t fadeLevel = 100;
    int64_t fadeStart = 0;  // ms, of the owner's clock
  };

  // Calls `action(i)` for voice `index`, or for all four when it is -1.
  template <typename Action>
  void ForEach(int index, Action action);
  void AdvanceFade(VoiceState& state, int64_t now);
  void ApplyVolume(int index);

  TWavePlayer& owner_;
  std::unique_ptr<platform::SoundBuffer> buffers_[kBufferCount];
  std::string fileName_;
  int nextBuffer_ = 0;
  platform::SoundFormat format_;
  uint32_t baseFrequency_ = 0;   // Hz
  uint32_t bytesPerSecond_ = 0;
  VoiceState state_[kBufferCount];
};

}  // namespace kestrel
