/*
 * Plays one MP3 at a time: Play opens a decoder, wraps it in an Mp3Stream and adds it to the
 * device's mixer, and the mixer's audio thread then reads that stream. Volume, pan and rate are
 * written to the stream under the mixer lock. FadeIn and FadeOut record a start time from the
 * replaceable clock. Update, run as the 50 ms housekeeping, turns the elapsed time into fadeLevel_
 * and applies volume_ combined with that level.
 */
#include "audio/MP3Player.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "data/ErrorMessage.h"
#include "graphics/GlimmerDraw.h"  // EDirectShowError (declared with the display component, header-only)
#include "platform/Mp3Decoder.h"

namespace kestrel {

namespace {

int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// elapsed * 100 / fadeTime to the nearest integer (halves away from zero); fadeTime > 0.
int64_t FadeProgress(int64_t elapsed, int32_t fadeTime) {
  // Example: 250 ms into a 1000 ms fade gives (25000 + 500) / 1000 = 25.
  return (std::max<int64_t>(elapsed, 0) * 100 + fadeTime / 2) / fadeTime;
}

}  // namespace

std::unique_ptr<TMusicPlayer> CreateMP3Player() { return std::make_unique<TMP3Player>(); }

TMP3Player::TMP3Player(std::unique_ptr<platform::AudioDevice> device)
    : device_(device ? std::move(device) : platform::OpenAudioDevice()), clock_(SteadyMilliseconds) {
  // Without an audio device the player cannot exist, so construction fails.
  if (!device_) throw EDirectShowError(LoadStr(strings::kNoDirectShow));
}

// Stopping here takes the stream out of the mixer while device_ still exists, because members are
// destroyed after this body.
TMP3Player::~TMP3Player() { Stop(); }

// A null clock falls back to the steady clock, so clock_ is never empty.
void TMP3Player::SetClock(TMillisecondClock clock) { clock_ = clock ? std::move(clock) : SteadyMilliseconds; }

void TMP3Player::Play(const std::string& path) {
  // The old piece leaves the mixer first, so a file that fails to open leaves nothing playing.
  Stop();
  std::unique_ptr<platform::Mp3Decoder> decoder;
  try {
    decoder = platform::Mp3Decoder::OpenFile(path);
  } catch (const platform::MediaError& e) {
    throw EDirectShowError(FormatStr(strings::kDirectShowError, e.Name()));
  }
  const std::shared_ptr<platform::Mixer>& mixer = device_->GetMixer();
  auto stream = std::make_shared<platform::Mp3Stream>(std::move(decoder), mixer->OutputRate());
  // A new piece starts with the levels already set, so it never sounds for a
  // moment at full volume, off balance or at another speed.
  stream->SetVolume(OutputVolume());
  stream->SetPan(OutputPan());
  // tempo_ is 0 until SetTempo runs, so the rate is only set once a real tempo exists.
  if (tempo_ >= 1) stream->SetRate(Rate());
  stream_ = stream;
  mixer->AddStream(stream_);
  playing_ = true;
}

void TMP3Player::Stop() {
  if (stream_) {
    // Once RemoveStream returns the audio thread no longer touches the stream.
    device_->GetMixer()->RemoveStream(stream_.get());
    stream_.reset();
  }
  playing_ = false;
}

void TMP3Player::FadeIn(int32_t milliseconds) {
  // A repeated FadeIn does not restart a fade that is already running.
  if (fadingIn_) return;
  fadingIn_ = true;
  fadingOut_ = false;
  fadeTime_ = milliseconds;
  fadeLevel_ = 0;
  fadeStart_ = clock_();
  // A time of 0 (or below, which would divide by a negative time) is no fade.
  if (milliseconds <= 0) {
    fadeLevel_ = 100;
    fadingIn_ = false;
  }
  Update();
}

void TMP3Player::FadeOut(int32_t milliseconds) {
  if (fadingOut_) return;
  fadingOut_ = true;
  fadingIn_ = false;
  fadeTime_ = milliseconds;
  fadeLevel_ = 100;
  fadeStart_ = clock_();
  if (milliseconds <= 0) {
    fadeLevel_ = 0;
    fadingOut_ = false;
  }
  Update();
}

void TMP3Player::SetBalance(int32_t balance) {
  balance_ = std::clamp(balance, 0, 100);
  if (stream_) {
    std::lock_guard<std::mutex> lock(device_->GetMixer()->Lock());
    stream_->SetPan(OutputPan());
  }
}

void TMP3Player::SetVolume(int32_t volume) {
  volume_ = std::clamp(volume, 0, 100);
  Update();
}

void TMP3Player::SetTempo(int32_t tempo) {
  tempo_ = std::clamp(tempo, 1, 10000);
  if (stream_) {
    std::lock_guard<std::mutex> lock(device_->GetMixer()->Lock());
    stream_->SetRate(Rate());
  }
}

void TMP3Player::Update() {
  if (fadingIn_ || fadingOut_) {
    // Example of a fade-out: progress 25 gives level 75, and progress 100 or more gives 0 and ends
    // the fade.
    const int64_t progress = FadeProgress(clock_() - fadeStart_, std::max(fadeTime_, 1));
    if (fadingIn_) {
      fadeLevel_ = static_cast<int32_t>(std::min<int64_t>(progress, 100));
      if (progress > 99) {
        fadeLevel_ = 100;
        fadingIn_ = false;
      }
    } else {
      fadeLevel_ = static_cast<int32_t>(std::max<int64_t>(100 - progress, 0));
      if (fadeLevel_ <= 0) fadingOut_ = false;
    }
  }
  ApplyVolume();
}

int32_t TMP3Player::OutputVolume() const {
  const int32_t product = volume_ * fadeLevel_;
  // Example: volume 80 at fade level 50 gives 4000 / 100 × 35 − 3500 = −2100, and 100 at 100 gives
  // 0. A product of 0 means silence.
  return product == 0 ? platform::kSilentVolume : (product / 100) * 35 - 3500;
}

void TMP3Player::ApplyVolume() {
  if (!stream_) return;
  std::lock_guard<std::mutex> lock(device_->GetMixer()->Lock());
  stream_->SetVolume(OutputVolume());
}

double TMP3Player::GetPosition() const {
  if (!stream_) return 0.0;
  std::lock_guard<std::mutex> lock(device_->GetMixer()->Lock());
  return stream_->Position();
}

// Stays true after the first completion until Stop drops the stream.
bool TMP3Player::IsLooped() const { return stream_ && stream_->Completions() > 0; }

}  // namespace kestrel
