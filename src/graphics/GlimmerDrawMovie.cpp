// Movie playback of the display component: a movie plays to its end inside
// its rectangle over the last presented board, blocking the game meanwhile.
// Its pictures are composed with the board and presented like any frame; its
// sound plays as a stream of a sound output of its own (the WAV player is
// closed while a movie plays).
#include "graphics/GlimmerDrawMovie.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/GlimmerDraw.h"
#include "platform/AudioDevice.h"
#include "platform/Display.h"
#include "platform/MovieDecoder.h"

namespace kestrel {

namespace {

constexpr int kNoDirectShow = 65300;
constexpr int kDirectShowError = 65301;

// A timestamp further than this from the previous one (in ms) is a break in
// the file, not a wait: the movie goes on at once instead of standing still.
constexpr double kMaxGapMs = 10000;
// A picture later than this (ms) is skipped unless none was shown for kMaxDropMs.
constexpr double kLateMs = 100;
constexpr uint32_t kMaxDropMs = 250;
// How far ahead of the clock sound is handed to the sound output (ms); the
// output places it at its own time, so this only keeps the device fed.
constexpr double kSoundLeadMs = 200;
// How often a movie whose reading must wait for the other stream looks again (ms).
constexpr double kRetryMs = 10;
// After its end the movie waits for the queued sound to play out, unless the
// output stands still this long (ms; nothing pulls the sound).
constexpr uint32_t kSoundStallMs = 200;

int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The picture of the movie that plays now, composed over the board for the
// current presentation.
class MovieScreen {
 public:
  explicit MovieScreen(platform::MovieDecoder& decoder) : decoder_(decoder) {}

  // True once a picture has been shown.
  bool HasPicture() const { return hasPicture_; }

  // Composes the board (scaled to DisplayRect) and the movie picture (scaled
  // to its window) and presents them; `newPicture` when the decoder has a new one.
  void Show(TGlimmerDraw& draw, platform::Display& display, bool newPicture) {
    const TRect& d = draw.DisplayRect;
    const int w = d.Width();
    const int h = d.Height();
    if (w <= 0 || h <= 0 || w > platform::kMaxMovieSide || h > platform::kMaxMovieSide) return;
    composite_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    ComposeBoard(draw.Board.get(), w, h);
    const platform::PresentRect m = MovieWindowRect(d, draw.MovieRect);
    const int pw = m.Width();
    const int ph = m.Height();
    if (pw > 0 && ph > 0) {
      if (newPicture || pw != pictureWidth_ || ph != pictureHeight_) {
        picture_.resize(static_cast<size_t>(pw) * static_cast<size_t>(ph));
        hasPicture_ = decoder_.ScalePicture(picture_.data(), pw, ph, pw * 2);
        pictureWidth_ = pw;
        pictureHeight_ = ph;
      }
      if (hasPicture_) ComposePicture(m.left - d.Left, m.top - d.Top, w, h);
    }
    display.Present(composite_.data(), w, h, w * 2, platform::PresentRect{d.Left, d.Top, d.Right, d.Bottom});
  }

 private:
  void ComposeBoard(const TGlimmerBoard* board, int w, int h) {
    if (board == nullptr || board->Width() <= 0 || board->Height() <= 0) return;
    const int64_t bw = board->Width();
    const int64_t bh = board->Height();
    for (int y = 0; y < h; ++y) {
      const uint16_t* row = board->ScanLine(static_cast<int32_t>(y * bh / h));
      uint16_t* out = &composite_[static_cast<size_t>(y) * static_cast<size_t>(w)];
      for (int x = 0; x < w; ++x) out[x] = row[x * bw / w];
    }
  }

  // Copies the scaled picture with its top-left at (x0, y0) of the composite, clipped.
  void ComposePicture(int x0, int y0, int w, int h) {
    const int left = std::max(x0, 0);
    const int right = std::min(x0 + pictureWidth_, w);
    if (left >= right) return;
    for (int y = std::max(y0, 0); y < std::min(y0 + pictureHeight_, h); ++y) {
      const uint16_t* src =
          &picture_[static_cast<size_t>(y - y0) * static_cast<size_t>(pictureWidth_) + static_cast<size_t>(left - x0)];
      std::memcpy(&composite_[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(left)], src,
                  static_cast<size_t>(right - left) * sizeof(uint16_t));
    }
  }

  platform::MovieDecoder& decoder_;
  std::vector<uint16_t> composite_;
  std::vector<uint16_t> picture_;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  bool hasPicture_ = false;
};

// The movie that plays now and the component it plays in (one at a time: playback blocks).
struct ActiveMovie {
  TGlimmerDraw* owner = nullptr;
  MovieScreen* screen = nullptr;
};
ActiveMovie activeMovie;

// Turns one stream's timestamps (seconds) into milliseconds of the movie's
// clock; a jump far ahead or back is a break in the file, taken out.
class StreamClock {
 public:
  double Due(double seconds) {
    double ms = std::isfinite(seconds) ? seconds * 1000 - shiftMs_ : lastMs_;
    if (ms > lastMs_ + kMaxGapMs || ms < lastMs_ - 1000) {
      shiftMs_ += ms - lastMs_;
      ms = lastMs_;
    }
    lastMs_ = std::max(lastMs_, ms);
    return ms;
  }
  // Where something that ends at `seconds` ends, in milliseconds; NaN when unknown.
  double EndOf(double seconds) const {
    if (!std::isfinite(seconds)) return NAN;
    return std::min(seconds * 1000 - shiftMs_, lastMs_ + kMaxGapMs);
  }

 private:
  double shiftMs_ = 0;  // removed from timestamps after breaks in the file
  double lastMs_ = 0;   // the latest due time
};

// Runs `action` when the scope ends, however it ends.
template <typename Action>
class ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ~ScopeExit() { action_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Action action_;
};

}  // namespace

platform::PresentRect MovieWindowRect(const TRect& displayRect, const TRect& movieRect) {
  const int64_t factor = displayRect.Width() == 640 ? 2 : 1;
  const int64_t left = displayRect.Left + factor * movieRect.Left;
  const int64_t top = displayRect.Top + factor * movieRect.Top;
  const int64_t width = std::clamp<int64_t>(factor * (static_cast<int64_t>(movieRect.Right) - movieRect.Left), 0,
                                            platform::kMaxMovieSide);
  const int64_t height = std::clamp<int64_t>(factor * (static_cast<int64_t>(movieRect.Bottom) - movieRect.Top), 0,
                                             platform::kMaxMovieSide);
  // Far-off positions are kept far off without overflowing.
  const int64_t limit = int64_t{1} << 30;
  const auto l = static_cast<int>(std::clamp<int64_t>(left, -limit, limit));
  const auto t = static_cast<int>(std::clamp<int64_t>(top, -limit, limit));
  return platform::PresentRect{l, t, l + static_cast<int>(width), t + static_cast<int>(height)};
}

void TGlimmerDraw::CreateMovieGraph() {
  if (!platform::MoviePlaybackAvailable()) throw EDirectShowError(LoadStr(kNoDirectShow));
}

void TGlimmerDraw::ReleaseMovieGraph() {
  // Nothing is kept between playbacks: each movie gets a decoder of its own.
}

void TGlimmerDraw::PlaceMovieWindow() {
  // Shows the current picture again at the new place; before the first
  // picture there is nothing to move.
  if (activeMovie.owner == this && activeMovie.screen != nullptr && activeMovie.screen->HasPicture() && MoviePlaying)
    activeMovie.screen->Show(*this, *display_, false);
}

void TGlimmerDraw::PlayMovie(const std::string& fileName, int32_t left, int32_t top, int32_t width, int32_t height) {
  if (!UseMovie()) return;
  ReleaseMovieGraph();
  CreateMovieGraph();

  const std::unique_ptr<platform::AudioDevice> device = platform::OpenAudioDevice();
  const std::shared_ptr<platform::Mixer> mixer = device->GetMixer();
  std::unique_ptr<platform::MovieDecoder> decoder;
  try {
    decoder = std::make_unique<platform::MovieDecoder>(fileName, mixer->OutputRate());
  } catch (const platform::MediaError& e) {
    throw EDirectShowError(FormatStr(kDirectShowError, e.Name()));
  }
  const uint32_t soundRate = mixer->OutputRate();
  const auto sound = std::make_shared<platform::MovieSoundStream>(soundRate);
  MovieScreen screen(*decoder);
  MovieRect = TRect{left, top, Saturate(int64_t{left} + width), Saturate(int64_t{top} + height)};
  activeMovie = ActiveMovie{this, &screen};

  // Whatever ends the playback (its end, F12, quitting, an error), the movie
  // is stopped and its window emptied, and the game does not try to catch up
  // on the time the movie took.
  const ScopeExit cleanup([&] {
    MoviePlaying = false;
    mixer->RemoveStream(sound.get());
    MovieRect = TRect{};
    activeMovie = ActiveMovie{};
    try {
      PlaceMovieWindow();
      UpdateCursor();
      Flip();
    } catch (...) {
      // Showing the board again is a courtesy; the clean-up itself must finish.
    }
    ResetTiming();
  });

  display_->ShowCursor(false);
  MoviePlaying = true;
  PlaceMovieWindow();

  // The movie is read ahead of its clock: the next picture waits decoded
  // until it is due, and sound is handed to the output a little before it is
  // due, each block placed at its timestamp. Files store pictures well ahead
  // of their sound; the decoder keeps what it reads past, so neither waits
  // for the other.
  StreamClock pictureClock;
  StreamClock soundClock;
  double endMs = 0;  // where the last picture or sound ends
  const auto extendEnd = [&](double ms) {
    if (std::isfinite(ms)) endMs = std::max(endMs, ms);
  };
  bool picturesLeft = decoder->HasPicture();
  bool pictureWaiting = false;
  bool pictureLater = false;
  double pictureDue = 0;
  const auto peekPicture = [&] {
    pictureLater = false;
    if (pictureWaiting || !picturesLeft) return;
    switch (decoder->PeekPicture()) {
      case platform::MovieDecoder::Read::Ok:
        pictureWaiting = true;
        pictureDue = pictureClock.Due(decoder->PictureTime());
        extendEnd(pictureClock.EndOf(decoder->PictureTime() + decoder->PictureDuration()));
        break;
      case platform::MovieDecoder::Read::Later:
        pictureLater = true;
        break;
      case platform::MovieDecoder::Read::End:
        picturesLeft = false;
        break;
    }
  };
  bool soundLeft = decoder->HasSound();
  bool soundLater = false;
  bool soundWaiting = false;  // the decoder's last block of sound is not handed on yet
  double soundDue = 0;
  const auto feedSound = [&](double nowMs) {
    soundLater = false;
    for (;;) {
      if (!soundWaiting && soundLeft) {
        const platform::MovieDecoder::Read read = decoder->NextSound();
        if (read == platform::MovieDecoder::Read::Later) {
          soundLater = true;
        } else if (read == platform::MovieDecoder::Read::End) {
          soundLeft = false;
        } else {
          soundWaiting = true;
          soundDue = soundClock.Due(decoder->SoundTime());
          extendEnd(soundClock.EndOf(decoder->SoundEndTime()));
        }
      }
      if (!soundWaiting || soundDue >= nowMs + kSoundLeadMs) return;
      const std::vector<int16_t>& samples = decoder->Sound();
      const auto atFrame = static_cast<uint64_t>(std::llround(soundDue * soundRate / 1000));
      sound->Push(samples.data(), samples.size() / 2, atFrame);
      soundWaiting = false;
    }
  };

  // The first picture and sound are ready before the clock starts.
  peekPicture();
  feedSound(0);
  mixer->AddStream(sound);
  uint32_t startTick = display_->Ticks();
  const auto nowMs = [&] { return static_cast<double>(static_cast<int32_t>(display_->Ticks() - startTick)); };

  // How the sound output moves on, to tell at the end whether it still plays.
  uint64_t lastPlayed = sound->PlayedFrames();
  uint32_t lastPlayedTick = display_->Ticks();

  // Messages are handled as in the frame wait (F4, F5, F12, quitting). While
  // the program is in the background the movie stands still with the cursor
  // shown; its clock resumes where it stopped.
  const auto serve = [&] {
    ProcessMessages();
    if (display_->IsActive()) return;
    sound->SetPaused(true);
    display_->ShowCursor(true);
    const uint32_t pausedAt = display_->Ticks();
    while (!display_->IsActive()) {
      display_->FrameWaitBegins();
      display_->WaitEvent();
      ProcessMessages();
    }
    startTick += display_->Ticks() - pausedAt;
    lastPlayedTick += display_->Ticks() - pausedAt;
    display_->ShowCursor(false);
    sound->SetPaused(false);
  };

  uint32_t lastShown = display_->Ticks();
  bool shownAny = false;
  for (;;) {
    serve();
    feedSound(nowMs());
    peekPicture();
    if (pictureWaiting && pictureDue <= nowMs()) {
      decoder->TakePicture();
      pictureWaiting = false;
      const double lateMs = nowMs() - pictureDue;
      if (!shownAny || lateMs <= kLateMs || display_->Ticks() - lastShown >= kMaxDropMs) {
        screen.Show(*this, *display_, true);
        lastShown = display_->Ticks();
        shownAny = true;
      }
      display_->FrameWaitBegins();
      continue;
    }
    // When to look again: the next picture, the next sound, or the end.
    double wakeMs = INFINITY;
    if (pictureWaiting) wakeMs = pictureDue;
    if (soundWaiting) wakeMs = std::min(wakeMs, soundDue - kSoundLeadMs);
    if (pictureLater || soundLater) wakeMs = std::min(wakeMs, nowMs() + kRetryMs);
    if (!std::isfinite(wakeMs)) {
      // Everything is read: the movie ends when its last picture and its
      // sound have had their time and the queued sound has played out.
      if (nowMs() < endMs) {
        wakeMs = endMs;
      } else {
        const uint64_t played = sound->PlayedFrames();
        if (played != lastPlayed) {
          lastPlayed = played;
          lastPlayedTick = display_->Ticks();
        }
        if (sound->QueuedFrames() == 0 || display_->Ticks() - lastPlayedTick >= kSoundStallMs) break;
        wakeMs = nowMs() + kRetryMs;
      }
    }
    // The clock always moves on, however odd the timestamps.
    wakeMs = std::clamp(wakeMs, nowMs() + 1, 2147483647.0);
    if (!decoder->HasPicture()) display_->FrameWaitBegins();
    display_->IdleUntil(startTick + static_cast<uint32_t>(wakeMs));
  }
}

}  // namespace kestrel
