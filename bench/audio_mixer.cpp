// Cost of mixing: 16 sound-effect voices plus one music voice at 48 kHz, with
// resampling, and the decode of one second of MS ADPCM.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/Adpcm.h"
#include "platform/Mixer.h"
#include "platform/SoundBuffer.h"

namespace {

using kestrel::platform::Mixer;
using kestrel::platform::SoundBuffer;
using kestrel::platform::SoundFormat;

// Builds interleaved 16-bit little-endian PCM with frames * channels samples, each written low
// byte first, so the vector holds 2 * frames * channels bytes. The sine's step advances per
// sample, not per frame, so a frame's two channels differ by one step.
std::vector<uint8_t> Tone(size_t frames, uint16_t channels) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < frames * channels; ++i) {
    // Going through int16_t first keeps the two's-complement bits of negative samples for the byte
    // split; at 8000 the amplitude stays well inside the int16_t range.
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(static_cast<double>(i) * 0.05)));
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  return bytes;
}

// One 1024-frame block of the SDL callback with `state.range(0)` voices playing.
void BM_MixBlock(benchmark::State& state) {
  // The output rate of 48000 differs from every voice's rate, so each voice is resampled.
  auto mixer = std::make_shared<Mixer>(48000);
  // 22050 stereo frames, one second at the voices' base rate.
  const std::vector<uint8_t> bytes = Tone(22050, 2);
  std::vector<std::unique_ptr<SoundBuffer>> voices;
  for (int64_t i = 0; i < state.range(0); ++i) {
    voices.push_back(std::make_unique<SoundBuffer>(mixer, SoundFormat{2, 22050, 16}, bytes.data(), bytes.size()));
    // Each voice gets its own rate, from 22050 for voice 0 up to 38050 for voice 16, so no two
    // voices resample by the same step.
    voices.back()->SetFrequency(static_cast<uint32_t>(22050 + i * 1000));
    voices.back()->SetVolume(-600);
    // Pans run from -2000 for voice 0 to 2800 for voice 16 in steps of 300.
    voices.back()->SetPan(static_cast<int32_t>(i * 300 - 2000));
    voices.back()->Play(true);
  }
  // 1024 frames of two interleaved int16_t channels.
  std::vector<int16_t> out(1024 * 2);
  for (auto _ : state) {
    mixer->Mix(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixBlock)->Arg(1)->Arg(17);

// Decoding one second of 22050 Hz stereo MS ADPCM (blocks of 1024 bytes).
void BM_DecodeAdpcm(benchmark::State& state) {
  kestrel::platform::AdpcmFormat format;
  format.channels = 2;
  format.samplesPerSecond = 22050;
  format.blockAlign = 1024;
  format.bitsPerSample = 4;
  format.samplesPerBlock = 1013;
  // The seven coefficient pairs of the standard MS ADPCM table.
  format.coefficients = {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};
  std::vector<uint8_t> data(22 * 1024);
  // Filler bytes (i * 37 mod 256) give the decoder varied nibbles.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37);
  // In a stereo MS ADPCM block header, the first byte of each channel is its predictor index; 1
  // and 3 keep both inside the seven coefficient pairs, which the filler bytes would not ensure.
  for (size_t b = 0; b < data.size(); b += 1024) {
    data[b] = 1;
    data[b + 1] = 3;
  }
  std::vector<uint8_t> pcm;
  for (auto _ : state) {
    kestrel::platform::DecodeMsAdpcm(format, data.data(), data.size(), pcm);
    benchmark::DoNotOptimize(pcm.data());
  }
  // The rate counts compressed input bytes, not the decoded PCM.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_DecodeAdpcm);

}  // namespace
