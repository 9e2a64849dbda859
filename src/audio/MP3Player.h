// MP3 music: one piece at a time decoded into a streaming voice of our mixer,
// looping at its end, with fades, volume, balance and tempo as playback rate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/MusicPlayer.h"
#include "audio/WavePlayer.h"
#include "platform/AudioDevice.h"

namespace kestrel {

namespace platform {
class Mp3Stream;
}

namespace strings {
constexpr int kNoDirectShow = 65300;
constexpr int kDirectShowError = 65301;
}  // namespace strings

// Plays MP3 music for the audio dispatcher. Main thread only; the mixer's
// audio thread decodes. Levels are percent: Volume and Balance 0..100 (50
// centre), Tempo 1..10000, FadeLevel 0..100.
class TMP3Player : public TMusicPlayer {
 public:
  // Plays on `device`; without one, on platform::OpenAudioDevice(). Volume,
  // balance, tempo and fade level start at 0: the caller sets them.
  explicit TMP3Player(std::unique_ptr<platform::AudioDevice> device = nullptr);
  ~TMP3Player() override;
  TMP3Player(const TMP3Player&) = delete;
  TMP3Player& operator=(const TMP3Player&) = delete;

  // Stops, then plays the file from its start; raises EDirectShowError
  // ("DirectShow Error(VFW_E_UNKNOWN_FILE_TYPE)") for a file it cannot decode.
  void Play(const std::string& path);
  void PlayFile(const std::string& path) override { Play(path); }
  // Stops and discards the piece; neither playing nor looped afterwards.
  void Stop() override;
  // Starts a fade from silence to full level (0 ms: full at once); ignored while fading in.
  void FadeIn(int32_t milliseconds) override;
  // Starts a fade from full level to silence (0 ms: silent at once); ignored while fading out.
  void FadeOut(int32_t milliseconds) override;
  // Balance 0..100 (50 centre), clamped; heard as a pan of Balance * 60 - 3000 hundredths of a decibel.
  void SetBalance(int32_t balance) override;
  // Volume 0..100, clamped.
  void SetVolume(int32_t volume) override;
  // Tempo 1..10000 percent, clamped; the piece plays at rate Tempo / 100.
  void SetTempo(int32_t tempo) override;
  // Advances the fade by the clock and applies the volume (the 50 ms housekeeping).
  void Update() override;
  // Seconds played since the piece (or its last loop) started; 0 when nothing plays.
  double GetPosition() const override;
  bool IsPlaying() const override { return playing_; }
  // True once the piece has reached its end and started again, until Stop.
  bool IsLooped() const override;

  bool Playing() const { return playing_; }
  bool Looped() const { return IsLooped(); }
  int32_t Balance() const { return balance_; }
  int32_t Volume() const { return volume_; }
  int32_t Tempo() const { return tempo_; }
  bool FadingIn() const { return fadingIn_; }
  bool FadingOut() const { return fadingOut_; }
  int32_t FadeTime() const { return fadeTime_; }  // ms
  int32_t FadeLevel() const { return fadeLevel_; }
  int64_t FadeStart() const { return fadeStart_; }  // ms of the clock
  // The playback rate that Tempo gives (Tempo / 100).
  double Rate() const { return tempo_ / 100.0; }
  // What the voice is given: volume and pan in hundredths of a decibel.
  int32_t OutputVolume() const;
  int32_t OutputPan() const { return balance_ * 60 - 3000; }

  // Replaces the clock (tests drive fades with a clock of their own).
  void SetClock(TMillisecondClock clock);
  platform::AudioDevice& Device() { return *device_; }

 private:
  void ApplyVolume();

  std::unique_ptr<platform::AudioDevice> device_;
  TMillisecondClock clock_;
  std::shared_ptr<platform::Mp3Stream> stream_;  // absent when nothing is loaded
  bool playing_ = false;
  int32_t balance_ = 0;
  int32_t volume_ = 0;
  int32_t tempo_ = 0;
  bool fadingIn_ = false;
  bool fadingOut_ = false;
  int32_t fadeTime_ = 0;  // ms
  int32_t fadeLevel_ = 0;
  int64_t fadeStart_ = 0;  // ms of clock_
};

}  // namespace kestrel
