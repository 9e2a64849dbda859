/*
 * Reads RIFF WAVE files into PCM samples, decoding Microsoft ADPCM, and runs the WAV music and
 * sound-effect player on one audio device. TWavePlayer owns the device, a millisecond clock, one
 * music TWaveBuffer and a list of channel buffers; Pump, called from the frame wait, runs
 * UpdateAll at most every 50 ms. Each TWaveBuffer makes four sound buffers from one sample set and
 * Play uses them in turn, each with its own volume, tempo, balance and fade. Update advances fades
 * against the owner's clock, pushes the resulting volumes, and loads the file again when any voice
 * reports its memory lost. Buffers hold a reference to their player, which destroys them before
 * its device.
 */
#include "audio/WavePlayer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/Adpcm.h"
#include "platform/Files.h"

namespace kestrel {

namespace {

constexpr int64_t kUpdateInterval = 50;  // ms between UpdateAll runs
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatMsAdpcm = 2;
constexpr size_t kCommonFormatSize = 16;

// Little-endian reads with no bounds check; callers must first make sure that 2 or 4 bytes are
// there.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// A chunk found in the RIFF body: where its data starts and how long it is.
struct Chunk {
  size_t offset;
  size_t size;
};

// Reads chunk headers from `position` on, skipping every chunk whose id is not
// `id` by exactly its stated size, and returns the first chunk with that id.
// Its stated size must fit in the bytes left. Running out of bytes is an
// invalid file.
Chunk FindChunk(const uint8_t* bytes, size_t size, size_t position, const char* id) {
  while (true) {
    // Testing position > size first keeps size - position from wrapping; 8 bytes are the 4-byte id
    // and the 4-byte size.
    if (position > size || size - position < 8) throw EInvalidWaveFile();
    const uint8_t* header = bytes + position;
    const uint64_t chunkSize = U32(header + 4);
    position += 8;
    if (std::memcmp(header, id, 4) == 0) {
      if (chunkSize > size - position) throw EInvalidWaveFile();
      return Chunk{position, static_cast<size_t>(chunkSize)};
    }
    if (chunkSize > size - position) throw EInvalidWaveFile();
    position += static_cast<size_t>(chunkSize);
  }
}

int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

EDirectSoundError::EDirectSoundError(const std::string& codeName)
    : Exception(codeName.empty() ? LoadStr(strings::kNoDirectSound) : FormatStr(strings::kDirectSoundError, codeName)),
      codeName_(codeName) {}

EAcmError::EAcmError(const std::string& codeName)
    : Exception(FormatStr(strings::kAcmError, codeName)), codeName_(codeName) {}

EInvalidWaveFile::EInvalidWaveFile() : Exception(LoadStr(strings::kInvalidWaveFile)) {}

void ParseWaveFile(const uint8_t* bytes, size_t size, TWaveData& wave) {
  // The RIFF size field at offset 4 is not read; the real byte count bounds every chunk.
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    throw EInvalidWaveFile();
  }
  const Chunk fmt = FindChunk(bytes, size, 12, "fmt ");
  // The 16 common bytes hold tag, channels, rate, bytes per second, block align and bits per
  // sample, at offsets 0, 2, 4, 8, 12 and 14.
  if (fmt.size < kCommonFormatSize) throw EInvalidWaveFile();
  const uint8_t* body = bytes + fmt.offset;
  const uint16_t tag = U16(body);
  if (tag != kFormatPcm && tag != kFormatMsAdpcm) throw EInvalidWaveFile();
  // The search for data starts after fmt, so a data chunk placed before fmt is not found and the
  // file is invalid.
  const Chunk data = FindChunk(bytes, size, fmt.offset + fmt.size, "data");

  if (tag == kFormatPcm) {
    wave.Format.channels = U16(body + 2);
    wave.Format.samplesPerSecond = U32(body + 4);
    wave.BytesPerSecond = U32(body + 8);
    wave.Format.bitsPerSample = U16(body + 14);
    // GetPosition divides by BytesPerSecond, so zero is refused here.
    if (wave.BytesPerSecond == 0) throw EInvalidWaveFile();
    wave.Samples.assign(bytes + data.offset, bytes + data.offset + data.size);
    return;
  }

  platform::AdpcmFormat adpcm;
  const platform::AdpcmResult parsed = platform::ParseAdpcmFormat(body, fmt.size, adpcm);
  if (parsed == platform::AdpcmResult::kBadData) throw EInvalidWaveFile();
  if (parsed == platform::AdpcmResult::kUnsupported) throw EAcmError("ACMERR_NOTPOSSIBLE");
  if (platform::DecodeMsAdpcm(adpcm, bytes + data.offset, data.size, wave.Samples) != platform::AdpcmResult::kOk) {
    throw EInvalidWaveFile();
  }
  // The PCM form the decoder yields: the source's channels and rate, 16 bits.
  wave.Format.channels = adpcm.channels;
  wave.Format.samplesPerSecond = adpcm.samplesPerSecond;
  wave.Format.bitsPerSample = 16;
  // For example, a block align of 4 at 22050 Hz gives 88200 bytes per second.
  wave.BytesPerSecond = adpcm.samplesPerSecond * wave.Format.BlockAlign();
  if (wave.BytesPerSecond == 0) throw EInvalidWaveFile();
}

// --- TWavePlayer

TWavePlayer::TWavePlayer(std::unique_ptr<platform::AudioDevice> device)
    : device_(device ? std::move(device) : platform::OpenAudioDevice()), clock_(SteadyMilliseconds) {
  // Only a null device reaches this; the empty code name selects the "no DirectSound" message.
  if (!device_) throw EDirectSoundError("");
  // Starting the baseline now makes the first Pump wait a full interval.
  lastUpdateTime_ = Now();
  musicBuffer_ = std::make_unique<TWaveBuffer>(*this);
}

TWavePlayer::~TWavePlayer() {
  // Voices go before the device that mixes them.
  channels_.clear();
  musicBuffer_.reset();
}

TWaveBuffer& TWavePlayer::GetChannel(int index) {
  if (index < 0 || index >= ChannelCount()) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  }
  return *channels_[static_cast<size_t>(index)];
}

void TWavePlayer::SetChannelCount(int count) {
  // A negative count becomes 0; growing appends empty buffers and resize then frees any past
  // `count`.
  const auto wanted = static_cast<size_t>(std::max(count, 0));
  while (channels_.size() < wanted) channels_.push_back(std::make_unique<TWaveBuffer>(*this));
  channels_.resize(wanted);
}

void TWavePlayer::UpdateAll() {
  musicBuffer_->Update();
  for (auto& channel : channels_) channel->Update();
}

void TWavePlayer::Pump() {
  const int64_t now = Now();
  // With the last run at 1000, a Pump at 1030 returns and one at 1050 updates; a clock that went
  // backwards updates at once and resets the baseline.
  if (now - lastUpdateTime_ < kUpdateInterval && now >= lastUpdateTime_) return;
  lastUpdateTime_ = now;
  UpdateAll();
}

void TWavePlayer::SetClock(TMillisecondClock clock) {
  // Resetting the baseline measures the next interval on the new clock.
  clock_ = clock ? std::move(clock) : TMillisecondClock(SteadyMilliseconds);
  lastUpdateTime_ = Now();
}

// --- TWaveBuffer

TWaveBuffer::TWaveBuffer(TWavePlayer& owner) : owner_(owner) {}

TWaveBuffer::~TWaveBuffer() = default;

template <typename Action>
void TWaveBuffer::ForEach(int index, Action action) {
  // Indices other than -1 and 0..3 are ignored without error.
  if (index == kAllBuffers) {
    for (int i = 0; i < kBufferCount; ++i) action(i);
  } else if (index >= 0 && index < kBufferCount) {
    action(index);
  }
}

void TWaveBuffer::LoadFromFile(const std::string& path) {
  // Releasing first leaves the buffer empty if anything below throws.
  Release();
  std::vector<uint8_t> file;
  if (!platform::ReadWholeFile(path, file)) throw EFOpenError("Cannot open file \"" + path + "\"");
  TWaveData wave;
  ParseWaveFile(file.data(), file.size(), wave);
  // Frees the file bytes early; the samples live on in wave.Samples until the buffers are made.
  file = std::vector<uint8_t>();

  const std::shared_ptr<platform::Mixer>& mixer = owner_.Device().GetMixer();
  try {
    buffers_[0] = std::make_unique<platform::SoundBuffer>(mixer, wave.Format, wave.Samples.data(), wave.Samples.size());
    // Voices 1..3 are duplicates of voice 0 and share its samples rather than copying them.
    for (int i = 1; i < kBufferCount; ++i) buffers_[i] = buffers_[i - 1]->Duplicate();
  } catch (const platform::SoundError& error) {
    Release();
    throw EDirectSoundError(error.Name());
  }
  format_ = wave.Format;
  // Must be set before the SetTempo calls below, which scale this rate.
  baseFrequency_ = wave.Format.samplesPerSecond;
  bytesPerSecond_ = wave.BytesPerSecond;
  for (int i = 0; i < kBufferCount; ++i) {
    SetBalance(i, 50);
    SetVolume(i, 100);
    SetTempo(i, 100);
  }
  // Set last, so a non-empty name means a complete load; Update reloads from it.
  fileName_ = path;
}

void TWaveBuffer::Release() {
  Stop();
  for (auto& buffer : buffers_) buffer.reset();
  fileName_.clear();
}

void TWaveBuffer::Play(int32_t volume, int32_t tempo, int32_t balance, bool loop) {
  if (!buffers_[0]) return;
  // Voices go 0, 1, 2, 3, 0: a fifth Play restarts voice 0 even if it still sounds.
  const int b = nextBuffer_;
  VoiceState& state = state_[b];
  // Clears any earlier fade so a finished fade-out does not leave the new sound silent.
  state.fadingIn = false;
  state.fadingOut = false;
  state.fadeTime = 0;
  state.fadeLevel = 100;
  SetVolume(b, volume);
  SetTempo(b, tempo);
  SetBalance(b, balance);
  buffers_[b]->Stop();
  buffers_[b]->SetCurrentPosition(0);
  buffers_[b]->Play(loop);
  nextBuffer_ = (b + 1) % kBufferCount;
}

void TWaveBuffer::Stop() {
  for (auto& buffer : buffers_) {
    if (buffer) buffer->Stop();
  }
}

void TWaveBuffer::FadeIn(int32_t milliseconds) {
  // Only voice 0's flag is tested, since FadeIn and FadeOut always set all four together.
  if (state_[0].fadingIn) return;
  const int64_t now = owner_.Now();
  for (VoiceState& state : state_) {
    // A zero or negative time means full level at once.
    state.fadingIn = milliseconds > 0;
    state.fadingOut = false;
    state.fadeTime = milliseconds;
    state.fadeLevel = milliseconds > 0 ? 0 : 100;
    state.fadeStart = now;
  }
  Update();
}

void TWaveBuffer::FadeOut(int32_t milliseconds) {
  if (state_[0].fadingOut) return;
  const int64_t now = owner_.Now();
  for (VoiceState& state : state_) {
    // A zero or negative time means silence at once.
    state.fadingOut = milliseconds > 0;
    state.fadingIn = false;
    state.fadeTime = milliseconds;
    state.fadeLevel = milliseconds > 0 ? 100 : 0;
    state.fadeStart = now;
  }
  Update();
}

void TWaveBuffer::SetBalance(int index, int32_t balance) {
  ForEach(index, [&](int i) {
    state_[i].balance = std::clamp(balance, 0, 100);
    // Balance 0, 50 and 100 give pans of -3000, 0 and 3000.
    if (buffers_[i]) buffers_[i]->SetPan(state_[i].balance * 60 - 3000);
  });
}

void TWaveBuffer::SetVolume(int index, int32_t volume) {
  ForEach(index, [&](int i) { state_[i].volume = std::clamp(volume, 0, 100); });
  Update();
}

void TWaveBuffer::SetTempo(int index, int32_t tempo) {
  ForEach(index, [&](int i) {
    state_[i].tempo = std::clamp(tempo, 1, 10000);
    // At 150% of 22050 Hz this is 33075 Hz; the result is held to 100..100000 Hz.
    const int64_t frequency = static_cast<int64_t>(state_[i].tempo) * baseFrequency_ / 100;
    if (buffers_[i]) {
      buffers_[i]->SetFrequency(static_cast<uint32_t>(std::clamp<int64_t>(frequency, 100, 100000)));
    }
  });
}

bool TWaveBuffer::IsPlaying() const {
  return std::any_of(std::begin(buffers_), std::end(buffers_), [](const auto& b) { return b && b->IsPlaying(); });
}

void TWaveBuffer::AdvanceFade(VoiceState& state, int64_t now) {
  if (!state.fadingIn && !state.fadingOut) return;
  // A clock that went backwards counts as no time elapsed.
  const int64_t elapsed = std::max<int64_t>(now - state.fadeStart, 0);
  // elapsed * 100 / fadeTime to the nearest integer; fadeTime is positive while a fade runs.
  const int64_t time = std::max<int32_t>(state.fadeTime, 1);
  // With fadeTime 300 and 150 ms elapsed: (15000 + 150) / 300 = 50.
  const int64_t progress = (elapsed * 100 + time / 2) / time;
  if (state.fadingIn) {
    state.fadeLevel = static_cast<int32_t>(std::min<int64_t>(progress, 100));
    if (progress >= 100) state.fadingIn = false;
  } else {
    state.fadeLevel = static_cast<int32_t>(std::max<int64_t>(100 - progress, 0));
    if (progress >= 100) state.fadingOut = false;
  }
}

void TWaveBuffer::ApplyVolume(int index) {
  const VoiceState& state = state_[index];
  const int32_t product = state.volume * state.fadeLevel;
  // Volume 100 at fade level 50 gives 5000 / 100 * 35 - 3500 = -1750; full level gives 0; only a
  // zero product uses the silent value.
  buffers_[index]->SetVolume(product == 0 ? platform::kSilentVolume : (product / 100) * 35 - 3500);
}

void TWaveBuffer::Update() {
  const int64_t now = owner_.Now();
  bool lost = false;
  for (int i = 0; i < kBufferCount; ++i) {
    if (!buffers_[i]) continue;
    AdvanceFade(state_[i], now);
    ApplyVolume(i);
    // One lost voice is enough to reload the whole file for all four.
    lost = lost || buffers_[i]->IsLost();
  }
  // A voice whose memory was lost is loaded again (not restarted).
  if (lost) LoadFromFile(std::string(fileName_));
}

double TWaveBuffer::GetPosition() const {
  for (const auto& buffer : buffers_) {
    if (buffer && buffer->IsPlaying()) {
      // The byte position over bytes per second gives seconds: 88200 bytes at 88200 per second is
      // 1.0.
      return static_cast<double>(buffer->GetCurrentPosition()) / static_cast<double>(bytesPerSecond_);
    }
  }
  return 0.0;
}

}  // namespace kestrel
