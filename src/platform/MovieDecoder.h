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

// Reads one movie file: its pictures and its sound, each in its own order.
// A file may store one of them well ahead of the other (MPEG program streams
// put pictures up to a second before their sound), so the packets read past
// while looking for one are kept for the other, up to a bound.
// Main thread only.
class MovieDecoder {
 public:
  // What a read delivered: Ok, Later (the other stream's packets kept so far
  // reached their bound: take some of them first) or End (no more of it).
  enum class Read { Ok, Later, End };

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

  // Decodes the next picture ahead, to wait until it is due; Ok at once when
  // one waits already. Damaged packets are skipped; a read error ends the
  // file like its end. Never raises but std::bad_alloc.
  Read PeekPicture();
  // Seconds from the movie's start to the waiting picture, and how long it
  // stays (from the stream's frame rate; 0 when unknown).
  double PictureTime() const { return pictureTime_; }
  double PictureDuration() const { return pictureDuration_; }
  // The waiting picture becomes the one ScalePicture scales.
  void TakePicture();

  // Decodes the next block of sound, like PeekPicture.
  Read NextSound();
  // Seconds from the movie's start to the beginning and to the end of the sound NextSound delivered last.
  double SoundTime() const { return soundTime_; }
  double SoundEndTime() const { return soundEndTime_; }
  // The sound NextSound delivered last: interleaved stereo frames at the sound rate.
  const std::vector<int16_t>& Sound() const { return sound_; }

  // Scales the picture taken last to width x height RGB565 pixels into
  // `pixels` (rowStride bytes per row); false when none was taken yet or the
  // size is outside 1..kMaxMovieSide.
  bool ScalePicture(uint16_t* pixels, int width, int height, int rowStride);

 private:
  struct State;
  struct Track;

  std::unique_ptr<State> state_;
  double pictureTime_ = 0;
  double pictureDuration_ = 0;
  double soundTime_ = 0;
  double soundEndTime_ = 0;
  std::vector<int16_t> sound_;
};

// A voice of the mixer that plays queued stereo sound at the mixer's rate,
// each block at its place on the stream's own time line: frames mixed since
// the stream was added, silence included, not counting pauses.
// Push and SetPaused come from the main thread; the queue has its own lock.
class MovieSoundStream : public StreamSource {
 public:
  // Most sound kept waiting, in seconds: older frames are dropped beyond it
  // (a device that does not pull, or a file with the sound far ahead).
  static constexpr uint32_t kMaxQueuedSeconds = 4;

  explicit MovieSoundStream(uint32_t rate) : rate_(rate) {}
  void MixInto(float* accumulator, size_t frames) override;
  // Queues interleaved stereo frames that start `atFrame` frames into the
  // time line. A gap after the sound queued before is filled with silence;
  // sound that comes late follows the queued sound at once, whole.
  void Push(const int16_t* samples, size_t frames, uint64_t atFrame);
  // While paused the stream plays nothing, keeps its queue and its time line stands still.
  void SetPaused(bool paused);
  size_t QueuedFrames() const;
  // Frames of the time line mixed so far.
  uint64_t PlayedFrames() const;

 private:
  uint32_t rate_;
  mutable std::mutex mutex_;
  std::deque<int16_t> queue_;  // interleaved left, right; its first frame plays next
  uint64_t played_ = 0;
  bool paused_ = false;
};

}  // namespace kestrel::platform
