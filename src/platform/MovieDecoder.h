// Movie decoding with FFmpeg (AVI, MPEG and the other common containers):
// pictures scaled to RGB565 and sound resampled for our mixer, plus the
// streaming voice that plays a movie's sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/MediaError.h"
#include "platform/Mixer.h"

namespace kestrel::platform {

// Largest picture we decode, and largest size we scale one to, in pixels per side.
constexpr int kMaxMovieSide = 4096;

// True when the movie decoders can be used at all (the AVI reader is present).
bool MoviePlaybackAvailable();

// Reads one movie file in order, one picture or one block of sound at a time.
// Main thread only.
class MovieDecoder {
 public:
  // What Next delivered.
  enum class Step { Picture, Sound, End };

  // Opens `path` as a local file of one of the common movie containers (no
  // other protocol, no playlists); sound comes out as 16-bit stereo at
  // `soundRate` Hz. Raises MediaError: "VFW_E_NOT_FOUND" for a file that
  // cannot be opened, "VFW_E_UNKNOWN_FILE_TYPE" for a format we do not read,
  // "VFW_E_CANNOT_RENDER" when it has no picture or sound we can decode.
  MovieDecoder(const std::string& path, uint32_t soundRate);
  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  bool HasPicture() const;
  bool HasSound() const;
  // Reads and decodes until the next picture or block of sound; End once the
  // file is exhausted. Damaged packets are skipped. Never raises but std::bad_alloc.
  Step Next();
  // Seconds from the movie's start to the picture Next delivered last.
  double PictureTime() const { return pictureTime_; }
  // How long that picture stays, in seconds (from the stream's frame rate; 0 when unknown).
  double PictureDuration() const { return pictureDuration_; }
  // Seconds from the movie's start to the beginning and to the end of the sound Next delivered last.
  double SoundTime() const { return soundTime_; }
  double SoundEndTime() const { return soundEndTime_; }
  // The sound Next delivered last: interleaved stereo frames at the sound rate.
  const std::vector<int16_t>& Sound() const { return sound_; }
  // Scales the last picture to width x height RGB565 pixels into `pixels`
  // (rowStride bytes per row); false when there is no picture yet or the size
  // is outside 1..kMaxMovieSide.
  bool ScalePicture(uint16_t* pixels, int width, int height, int rowStride);

 private:
  struct State;
  bool ReceivePicture();
  bool ReceiveSound();

  std::unique_ptr<State> state_;
  double pictureTime_ = 0;
  double pictureDuration_ = 0;
  double soundTime_ = 0;
  double soundEndTime_ = 0;
  std::vector<int16_t> sound_;
};

// A voice of the mixer that plays queued stereo sound at the mixer's rate.
// Push and SetPaused come from the main thread; the queue has its own lock.
class MovieSoundStream : public StreamSource {
 public:
  // Most sound kept waiting, in seconds: older frames are dropped beyond it
  // (a device that does not pull, or a file with the sound far ahead).
  static constexpr uint32_t kMaxQueuedSeconds = 4;

  explicit MovieSoundStream(uint32_t rate) : rate_(rate) {}
  void MixInto(float* accumulator, size_t frames) override;
  // Appends interleaved stereo frames.
  void Push(const int16_t* samples, size_t frames);
  // While paused the stream plays nothing and keeps its queue.
  void SetPaused(bool paused);
  size_t QueuedFrames() const;

 private:
  uint32_t rate_;
  mutable std::mutex mutex_;
  std::deque<int16_t> queue_;  // interleaved left, right
  bool paused_ = false;
};

}  // namespace kestrel::platform
