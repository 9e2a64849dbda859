// MP3 decoding with libmpg123, and the streaming voice that plays a decoder
// through our mixer with volume, pan and rate, looping at its end.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MediaError.h"
#include "platform/Mixer.h"

namespace kestrel::platform {

// Largest MP3 file we load, in bytes (about an hour at 128 kbit/s).
constexpr size_t kMaxMp3FileSize = 64u << 20;

// Decodes MP3 data held in memory to 16-bit PCM. Not thread-safe: one thread
// at a time (the mixer's lock serialises the audio thread and the player).
class Mp3Decoder {
 public:
  // Takes the whole file's bytes and reads up to the first audio frame to learn
  // the format; raises MediaError "VFW_E_UNKNOWN_FILE_TYPE" when there is none.
  explicit Mp3Decoder(std::vector<uint8_t> bytes);
  ~Mp3Decoder();
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  // Reads a whole file (at most kMaxMp3FileSize bytes) and opens it; raises
  // MediaError "VFW_E_NOT_FOUND" when it cannot be read,
  // "VFW_E_INVALID_FILE_FORMAT" when it is too large.
  static std::unique_ptr<Mp3Decoder> OpenFile(const std::string& path);

  // Samples per second and channels (1 or 2) of the frames Read returned last.
  uint32_t SampleRate() const { return sampleRate_; }
  uint16_t Channels() const { return channels_; }
  // Decodes up to `frames` frames, interleaved, into `out` (room for
  // frames * 2 samples); returns the frames written, all in the format that
  // SampleRate and Channels report afterwards. 0 means the end of the data
  // (or data that cannot be decoded any further). Never raises.
  size_t Read(int16_t* out, size_t frames);
  // Starts again from the first frame. Never raises.
  void Rewind();

 private:
  struct Handle;
  bool ReopenAndReadFormat();

  std::vector<uint8_t> bytes_;
  size_t readPosition_ = 0;  // bytes, the reader's offset into bytes_
  std::unique_ptr<Handle> handle_;
  uint32_t sampleRate_ = 0;
  uint16_t channels_ = 0;
  bool formatPending_ = false;  // the decoder announced a new format for its next output
  bool ended_ = false;

  friend struct Mp3Reader;
};

// A voice of the mixer that decodes as it plays: resampled to the mixer's
// rate, with volume, pan and a playback rate, starting again from the first
// frame when the data ends. Its setters and getters must be called with the
// mixer's lock held (MixInto runs under it).
class Mp3Stream : public StreamSource {
 public:
  Mp3Stream(std::unique_ptr<Mp3Decoder> decoder, uint32_t outputRate);

  void MixInto(float* accumulator, size_t frames) override;

  // Volume in hundredths of a decibel, clamped to -10000..0.
  void SetVolume(int32_t hundredthsDb);
  int32_t Volume() const { return volume_; }
  // Pan in hundredths of a decibel, clamped to -10000..10000; the other side is attenuated.
  void SetPan(int32_t hundredthsDb);
  int32_t Pan() const { return pan_; }
  // Playback rate (1 is normal speed); the resulting sample rate is kept within
  // kMinFrequency..kMaxFrequency, like every voice of the mixer.
  void SetRate(double rate);
  double Rate() const { return rate_; }
  // Seconds of the piece played since its start (or since the last loop).
  double Position() const;
  // Times the piece reached its end and started again; readable without the lock.
  uint32_t Completions() const { return completions_.load(); }

 private:
  // Moves one source frame on; false when there is nothing more to play.
  bool Advance();
  bool Refill();

  std::unique_ptr<Mp3Decoder> decoder_;
  uint32_t outputRate_;
  std::vector<int16_t> block_;  // decoded frames, interleaved
  size_t blockFrames_ = 0;
  size_t blockIndex_ = 0;  // next frame of block_ to take
  uint16_t blockChannels_ = 1;
  uint32_t blockRate_ = 0;      // Hz of the frames in block_
  float previous_[2] = {0, 0};  // the two source frames the output lies between
  float current_[2] = {0, 0};
  double phase_ = 0;  // 0..1 between previous_ and current_
  bool primed_ = false;
  bool silent_ = false;  // the data gave no frame in a whole pass: nothing more to play
  uint64_t framesSinceRewind_ = 0;
  double positionBase_ = 0;    // seconds before the frames counted at the current rate
  uint64_t framesAtRate_ = 0;  // source frames taken at blockRate_
  int32_t volume_ = 0;
  int32_t pan_ = 0;
  double rate_ = 1.0;
  std::atomic<uint32_t> completions_{0};
};

}  // namespace kestrel::platform
