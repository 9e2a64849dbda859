/*
 * Validates sample data and copies it into shared, immutable SoundSamples, then gives each buffer
 * its own Mixer::Voice, which is registered with the mixer from construction to destruction.
 * Duplicate shares the samples but gets a fresh voice, so copies play independently. Every access
 * to the voice's playback state takes the mixer's lock, because the mixer holds that voice too.
 */
#include "platform/SoundBuffer.h"

#include <algorithm>
#include <limits>

namespace kestrel::platform {

namespace {

// Rejected formats throw with DirectSound-style error names. The byte count is cut down to whole
// frames: with a 4-byte block, 10 bytes keep 8, and 3 bytes keep none and throw.
std::shared_ptr<const SoundSamples> MakeSamples(const SoundFormat& format, const uint8_t* bytes, size_t size) {
  const bool channelsOk = format.channels == 1 || format.channels == 2;
  const bool bitsOk = format.bitsPerSample == 8 || format.bitsPerSample == 16;
  const bool rateOk = format.samplesPerSecond >= kMinFrequency && format.samplesPerSecond <= kMaxFrequency;
  if (!channelsOk || !bitsOk || !rateOk) throw SoundError("DSERR_BADFORMAT");
  const size_t block = format.BlockAlign();
  const size_t whole = size / block * block;
  // The uint32_t limit matches the byte positions that GetCurrentPosition reports.
  if (whole == 0 || whole > std::numeric_limits<uint32_t>::max()) throw SoundError("DSERR_INVALIDPARAM");
  auto samples = std::make_shared<SoundSamples>();
  samples->format = format;
  samples->bytes.assign(bytes, bytes + whole);
  return samples;
}

}  // namespace

SoundBuffer::SoundBuffer(std::shared_ptr<Mixer> mixer, const SoundFormat& format, const uint8_t* bytes, size_t size)
    : SoundBuffer(std::move(mixer), MakeSamples(format, bytes, size)) {}

SoundBuffer::SoundBuffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<const SoundSamples> samples)
    : mixer_(std::move(mixer)), samples_(std::move(samples)), voice_(std::make_shared<Mixer::Voice>()) {
  voice_->samples = samples_;
  voice_->frequency = samples_->format.samplesPerSecond;
  mixer_->AddVoice(voice_);
}

SoundBuffer::~SoundBuffer() { mixer_->RemoveVoice(voice_.get()); }

std::unique_ptr<SoundBuffer> SoundBuffer::Duplicate() const {
  return std::unique_ptr<SoundBuffer>(new SoundBuffer(mixer_, samples_));
}

void SoundBuffer::Play(bool loop) {
  std::lock_guard<std::mutex> lock(mixer_->Lock());
  voice_->looping = loop;
  voice_->playing = true;
}

void SoundBuffer::Stop() {
  std::lock_guard<std::mutex> lock(mixer_->Lock());
  voice_->playing = false;
}

void SoundBuffer::SetCurrentPosition(uint32_t bytes) {
  // The position is fixed point, with the frame in the high 32 bits and a fraction below. With a
  // 4-byte block and 4 frames, 9 bytes give frame 2 and 100 bytes clamp to frame 3. MakeSamples
  // guarantees at least one frame, so FrameCount() - 1 does not wrap.
  const uint32_t frame = std::min(bytes / samples_->format.BlockAlign(), samples_->FrameCount() - 1);
  std::lock_guard<std::mutex> lock(mixer_->Lock());
  voice_->position = static_cast<uint64_t>(frame) << 32;
}

uint32_t SoundBuffer::GetCurrentPosition() const {
  std::lock_guard<std::mutex> lock(mixer_->Lock());
  // The fraction is dropped, so the result is always a multiple of the block size.
  return static_cast<uint32_t>(voice_->position >> 32) * samples_->format.BlockAlign();
}

bool SoundBuffer::IsPlaying() const {
  std::lock_guard<std::mutex> lock(mixer_->Lock());
  return voice_->playing;
}

bool SoundBuffer::IsLooping() const {
  std::lock_guard<std::mutex> lock(mixer_->Lock());
  return voice_->looping;
}

void SoundBuffer::SetVolume(int32_t hundredthsDb) {
  std::lock_guard<std::mutex> lock(mixer_->Lock());
  // The range stops at 0, so the volume can only attenuate, never amplify.
  voice_->volume = std::clamp(hundredthsDb, kSilentVolume, 0);
}

int32_t SoundBuffer::GetVolume() const {
  std::lock_guard<std::mutex> lock(mixer_->Lock());
  return voice_->volume;
}

void SoundBuffer::SetPan(int32_t hundredthsDb) {
  std::lock_guard<std::mutex> lock(mixer_->Lock());
  voice_->pan = std::clamp(hundredthsDb, -kMaxPan, kMaxPan);
}

int32_t SoundBuffer::GetPan() const {
  std::lock_guard<std::mutex> lock(mixer_->Lock());
  return voice_->pan;
}

void SoundBuffer::SetFrequency(uint32_t hz) {
  std::lock_guard<std::mutex> lock(mixer_->Lock());
  voice_->frequency = std::clamp(hz, kMinFrequency, kMaxFrequency);
}

uint32_t SoundBuffer::GetFrequency() const {
  std::lock_guard<std::mutex> lock(mixer_->Lock());
  return voice_->frequency;
}

}  // namespace kestrel::platform
