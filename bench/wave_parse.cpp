// Cost of reading WAVE files: a second of 16-bit stereo PCM, and refused
// files whose chunk sizes claim far more than the file holds (these must be
// turned away at once, not walked byte by byte).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/WavePlayer.h"

namespace {

std::string Le16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(static_cast<uint16_t>(v & 0xFFFF)) + Le16(static_cast<uint16_t>(v >> 16)); }

// A PCM "fmt " chunk body.
std::string PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  return Le16(1) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}

std::string Chunk(const std::string& id, const std::string& body) {
  return id + Le32(static_cast<uint32_t>(body.size())) + body;
}

std::string Riff(const std::string& chunks) {
  return "RIFF" + Le32(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

void Parse(benchmark::State& state, const std::string& file, bool valid) {
  for (auto _ : state) {
    kestrel::TWaveData wave;
    try {
      kestrel::ParseWaveFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), wave);
    } catch (const std::exception&) {
      if (valid) state.SkipWithError("a valid file was refused");
    }
    benchmark::DoNotOptimize(wave);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

void BM_ParsePcmSecond(benchmark::State& state) {
  Parse(state, Riff(Chunk("fmt ", PcmFormat(2, 44100, 16)) + Chunk("data", std::string(44100 * 4, '\x10'))), true);
}

void BM_RefuseChunkSkipPastTheEnd(benchmark::State& state) {
  Parse(state, Riff(Chunk("fmt ", PcmFormat(1, 22050, 16)) + "LIST" + Le32(0xFFFFFFF0) + Chunk("data", "abcd")),
        false);
}

void BM_RefuseFmtLongerThanTheFile(benchmark::State& state) {
  Parse(state, "RIFF" + Le32(100) + "WAVEfmt " + Le32(0xFFFFFFFF) + PcmFormat(1, 22050, 16), false);
}

BENCHMARK(BM_ParsePcmSecond);
BENCHMARK(BM_RefuseChunkSkipPastTheEnd);
BENCHMARK(BM_RefuseFmtLongerThanTheFile);

}  // namespace
