// The only file that includes libmpg123. The decoder reads from the file's
// bytes in memory, so the audio thread never waits on the disk.
#include "platform/Mp3Decoder.h"

#include <mpg123.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace kestrel::platform {

namespace {

// Source frames decoded at a time by the streaming voice.
constexpr size_t kBlockFrames = 2048;

// std::call_once runs mpg123_init a single time for every decoder made, even when decoders are
// built on several threads at once.
void InitializeLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

}  // namespace

// Owns the libmpg123 handle, closing and then deleting it. Because handle_ is declared after
// bytes_ in Mp3Decoder, it is destroyed first, so the handle goes away while the bytes it reads
// are still alive.
struct Mp3Decoder::Handle {
  mpg123_handle* mh = nullptr;
  ~Handle() {
    if (mh != nullptr) {
      mpg123_close(mh);
      mpg123_delete(mh);
    }
  }
};

// The reading callbacks that give libmpg123 the bytes held by a decoder.
struct Mp3Reader {
  // Copies no more than the bytes left and advances the offset by the same amount. For example,
  // with 1000 bytes, offset 900 and count 4096, it copies 100 bytes and leaves the offset at 1000.
  // From then on it returns 0, which the library reads as the end of the data.
  static mpg123_ssize_t Read(void* handle, void* buffer, size_t count) {
    auto* decoder = static_cast<Mp3Decoder*>(handle);
    const size_t left = decoder->bytes_.size() - decoder->readPosition_;
    const size_t n = std::min(count, left);
    if (n > 0) std::memcpy(buffer, decoder->bytes_.data() + decoder->readPosition_, n);
    decoder->readPosition_ += n;
    return static_cast<mpg123_ssize_t>(n);
  }

  // The base is 0, the offset, or the size, depending on whence. A target outside 0..size returns
  // -1 and leaves the offset unchanged. For example, with size 1000 and offset 900, SEEK_CUR +200
  // is refused, and SEEK_END -10 moves to 990.
  static off_t Seek(void* handle, off_t offset, int whence) {
    auto* decoder = static_cast<Mp3Decoder*>(handle);
    const auto size = static_cast<off_t>(decoder->bytes_.size());
    off_t base = 0;
    if (whence == SEEK_CUR)
      base = static_cast<off_t>(decoder->readPosition_);
    else if (whence == SEEK_END)
      base = size;
    else if (whence != SEEK_SET)
      return -1;
    // Offsets outside the data are refused rather than clamped, as lseek on a pipe would.
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > size - base)) return -1;
    decoder->readPosition_ = static_cast<size_t>(base + offset);
    return base + offset;
  }
};

// Any rate from mpg123_rates is accepted, but only in signed 16-bit. A failure of mpg123_new maps
// to "VFW_E_CANNOT_LOAD_SOURCE_FILTER". A missing reader or an absent first frame maps to
// "VFW_E_UNKNOWN_FILE_TYPE".
Mp3Decoder::Mp3Decoder(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)), handle_(std::make_unique<Handle>()) {
  InitializeLibraryOnce();
  int error = MPG123_OK;
  handle_->mh = mpg123_new(nullptr, &error);
  if (handle_->mh == nullptr) throw MediaError("VFW_E_CANNOT_LOAD_SOURCE_FILTER");
  mpg123_handle* mh = handle_->mh;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
  // Every rate the decoder knows, mono or stereo, always as signed 16-bit samples.
  mpg123_format_none(mh);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  // The reader must be installed before ReopenAndReadFormat. That call opens with `this` as the
  // handle given to Mp3Reader, so the decoder must stay at this address while it is open.
  if (mpg123_replace_reader_handle(mh, &Mp3Reader::Read, &Mp3Reader::Seek, nullptr) != MPG123_OK ||
      !ReopenAndReadFormat()) {
    throw MediaError("VFW_E_UNKNOWN_FILE_TYPE");
  }
}

Mp3Decoder::~Mp3Decoder() = default;

// Reads the file in 64 KiB chunks. A read error after opening, such as a folder, reports
// "VFW_E_NOT_FOUND", the same as a file that will not open.
std::unique_ptr<Mp3Decoder> Mp3Decoder::OpenFile(const std::string& path) {
  std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw MediaError("VFW_E_NOT_FOUND");
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  bool failed = false;
  for (;;) {
    const size_t n = std::fread(chunk, 1, sizeof chunk, file);
    if (n == 0) {
      failed = std::ferror(file) != 0;  // a folder opens but cannot be read
      break;
    }
    // The limit is checked before each insert, so bytes_ never exceeds kMaxMp3FileSize. A file one
    // byte over fails on its last chunk.
    if (bytes.size() + n > kMaxMp3FileSize) {
      std::fclose(file);
      throw MediaError("VFW_E_INVALID_FILE_FORMAT");
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  std::fclose(file);
  if (failed) throw MediaError("VFW_E_NOT_FOUND");
  return std::make_unique<Mp3Decoder>(std::move(bytes));
}

// Resets the offset and both flags before each open, so the constructor and Rewind both parse from
// byte 0.
bool Mp3Decoder::ReopenAndReadFormat() {
  mpg123_handle* mh = handle_->mh;
  mpg123_close(mh);
  readPosition_ = 0;
  ended_ = false;
  formatPending_ = false;
  if (mpg123_open_handle(mh, this) != MPG123_OK) return false;
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  // Parses as far as the first frame; fails when the data holds none.
  if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) return false;
  if (rate <= 0 || rate > 200000 || channels < 1 || channels > 2 || encoding != MPG123_ENC_SIGNED_16) return false;
  sampleRate_ = static_cast<uint32_t>(rate);
  channels_ = static_cast<uint16_t>(channels);
  return true;
}

// Returns at most 8 attempts' worth of format notices or empty reads in a row. After that the data
// counts as ended, so the caller never spins.
size_t Mp3Decoder::Read(int16_t* out, size_t frames) {
  if (ended_ || frames == 0) return 0;
  mpg123_handle* mh = handle_->mh;
  // A few calls may return a format notice or nothing before samples come.
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (formatPending_) {
      formatPending_ = false;
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || rate > 200000 ||
          channels < 1 || channels > 2) {
        ended_ = true;
        return 0;
      }
      sampleRate_ = static_cast<uint32_t>(rate);
      channels_ = static_cast<uint16_t>(channels);
    }
    // channels_ is 1 or 2, so `out` needs room for frames * 2 samples. For example, 2048 stereo
    // frames are 8192 bytes.
    const size_t frameBytes = static_cast<size_t>(channels_) * sizeof(int16_t);
    size_t done = 0;
    const int result = mpg123_read(mh, reinterpret_cast<unsigned char*>(out), frames * frameBytes, &done);
    const size_t got = done / frameBytes;
    // The format change is applied on the next call. Until then, SampleRate and Channels still
    // describe the samples returned with this notice.
    if (result == MPG123_NEW_FORMAT) {
      // The samples already given are still in the old format.
      formatPending_ = true;
      if (got > 0) return got;
      continue;
    }
    if (result == MPG123_OK) {
      if (got > 0) return got;
      continue;
    }
    // MPG123_DONE, or an error the decoder could not resync past.
    ended_ = true;
    return got;
  }
  ended_ = true;
  return 0;
}

// If the data cannot be reopened, ended_ makes every later Read return 0.
void Mp3Decoder::Rewind() {
  if (!ReopenAndReadFormat()) ended_ = true;
}

// outputRate is at least 1, because MixInto divides by it.
Mp3Stream::Mp3Stream(std::unique_ptr<Mp3Decoder> decoder, uint32_t outputRate)
    : decoder_(std::move(decoder)), outputRate_(std::max<uint32_t>(outputRate, 1)), block_(kBlockFrames * 2) {
  blockRate_ = decoder_->SampleRate();
  blockChannels_ = decoder_->Channels();
}

void Mp3Stream::SetVolume(int32_t hundredthsDb) { volume_ = std::clamp(hundredthsDb, kSilentVolume, 0); }

void Mp3Stream::SetPan(int32_t hundredthsDb) { pan_ = std::clamp(hundredthsDb, -kMaxPan, kMaxPan); }

// A zero, negative or NaN rate fails the test and becomes normal speed.
void Mp3Stream::SetRate(double rate) { rate_ = rate > 0 ? rate : 1.0; }

// For example, base 2.0 with 44100 frames at 44100 Hz gives 3.0 seconds.
double Mp3Stream::Position() const {
  return positionBase_ + (blockRate_ > 0 ? static_cast<double>(framesAtRate_) / blockRate_ : 0.0);
}

// The second pass runs only after a rewind following played frames. If data played nothing since
// its last start, the stream falls silent instead of rewinding forever.
bool Mp3Stream::Refill() {
  // At most one new start per call, so data that decodes to nothing cannot spin.
  for (int pass = 0; pass < 2; ++pass) {
    const size_t n = decoder_->Read(block_.data(), kBlockFrames);
    if (n > 0) {
      // A rate change folds the elapsed seconds into positionBase_, so Position stays continuous
      // across the change.
      if (decoder_->SampleRate() != blockRate_) {
        positionBase_ = Position();
        framesAtRate_ = 0;
        blockRate_ = decoder_->SampleRate();
      }
      blockChannels_ = decoder_->Channels();
      blockFrames_ = n;
      blockIndex_ = 0;
      return true;
    }
    if (framesSinceRewind_ == 0) break;
    decoder_->Rewind();
    framesSinceRewind_ = 0;
    positionBase_ = 0;
    framesAtRate_ = 0;
    completions_.fetch_add(1);
  }
  silent_ = true;
  return false;
}

bool Mp3Stream::Advance() {
  if (blockIndex_ >= blockFrames_ && !Refill()) return false;
  const int16_t* frame = &block_[blockIndex_ * blockChannels_];
  previous_[0] = current_[0];
  previous_[1] = current_[1];
  current_[0] = frame[0];
  // A mono frame feeds both channels.
  current_[1] = blockChannels_ > 1 ? frame[1] : frame[0];
  ++blockIndex_;
  ++framesAtRate_;
  ++framesSinceRewind_;
  return true;
}

// The first call takes two frames, so previous_ and current_ hold real samples before
// interpolating. For example, 22050 Hz into 44100 Hz gives a step of 0.5, so each source frame
// spans two output frames.
void Mp3Stream::MixInto(float* accumulator, size_t frames) {
  if (silent_) return;
  if (!primed_) {
    primed_ = true;
    if (!Advance() || !Advance()) return;
  }
  const double frequency = std::clamp(static_cast<double>(blockRate_) * rate_, static_cast<double>(kMinFrequency),
                                      static_cast<double>(kMaxFrequency));
  const double step = frequency / outputRate_;
  const float gain = GainOfLevel(volume_);
  const float leftGain = gain * (pan_ > 0 ? GainOfLevel(-pan_) : 1.0f);
  const float rightGain = gain * (pan_ < 0 ? GainOfLevel(pan_) : 1.0f);
  for (size_t i = 0; i < frames; ++i) {
    const auto t = static_cast<float>(phase_);
    accumulator[i * 2] += (previous_[0] + (current_[0] - previous_[0]) * t) * leftGain;
    accumulator[i * 2 + 1] += (previous_[1] + (current_[1] - previous_[1]) * t) * rightGain;
    phase_ += step;
    // The step can exceed 1, for example 48000 Hz at rate 2 into 44100 Hz. Several source frames
    // may then be passed per output frame.
    while (phase_ >= 1.0) {
      phase_ -= 1.0;
      // When the data runs out, the rest of this call adds nothing to the accumulator.
      if (!Advance()) return;
    }
  }
}

}  // namespace kestrel::platform
