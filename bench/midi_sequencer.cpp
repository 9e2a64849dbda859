// Cost of MIDI music: loading a song of 100000 events, one 1 ms timer period
// of the sequencer in a dense song, and FluidSynth rendering one 1024-frame
// block of the mixer with sixteen notes sounding.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "audio/MidiPlay.h"
#include "platform/AudioDevice.h"
#include "platform/MidiOut.h"

namespace {

using kestrel::TMidiPlayer;

// A MIDI output that drops every message: only the sequencer is measured.
class NullMidiOut : public kestrel::platform::MidiOut {
 public:
  void ShortMessage(uint32_t message) override { benchmark::DoNotOptimize(message); }
  void LongMessage(const uint8_t* bytes, size_t size) override { benchmark::DoNotOptimize(bytes + size); }
  void Reset() override {}
};

std::string Be32(uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
}

// `tracks` tracks of note pairs, `perTrack` events each, one tick apart, with running status.
std::string DenseSong(int tracks, int perTrack) {
  std::string file = "MThd" + Be32(6) + std::string{0, 1, 0, static_cast<char>(tracks), 0x01, static_cast<char>(0xE0)};
  for (int t = 0; t < tracks; ++t) {
    std::string body;
    body += std::string{0, static_cast<char>(0x90 | t), 60, 100};
    for (int i = 1; i < perTrack - 1; ++i) body += std::string{1, static_cast<char>(60 + i % 12), static_cast<char>(i % 2 ? 0 : 100)};
    body += std::string{1, static_cast<char>(0xFF), 0x2F, 0};
    file += "MTrk" + Be32(static_cast<uint32_t>(body.size())) + body;
  }
  return file;
}

void BM_MidiLoad100000Events(benchmark::State& state) {
  const std::string file = DenseSong(4, 25000);
  TMidiPlayer player(std::make_unique<NullMidiOut>(), [] { return int64_t{0}; }, false);
  for (auto _ : state) {
    player.LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "bench.mid");
    benchmark::DoNotOptimize(player.Events().Count());
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_MidiLoad100000Events)->Unit(benchmark::kMillisecond);

// One timer period while sixteen tracks each send about one event a period.
void BM_MidiTimerTick(benchmark::State& state) {
  const std::string file = DenseSong(16, 5000);
  int64_t now = 0;
  TMidiPlayer player(std::make_unique<NullMidiOut>(), [&now] { return now; }, false);
  player.LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "bench.mid");
  player.Play();
  for (now = 1; now < 141; ++now) player.TimerTick();
  for (auto _ : state) {
    ++now;
    player.TimerTick();
  }
}
BENCHMARK(BM_MidiTimerTick)->Unit(benchmark::kMicrosecond);

void BM_FluidSynthBlock(benchmark::State& state) {
  const auto candidates = kestrel::platform::SoundFontCandidates();
  bool found = false;
  for (const auto& c : candidates) found = found || std::filesystem::is_regular_file(c);
  if (!found) {
    state.SkipWithError("no General MIDI SoundFont installed");
    return;
  }
  kestrel::platform::HeadlessAudioDevice device(48000);
  auto out = kestrel::platform::OpenFluidSynthMidiOut(device.GetMixer(), candidates);
  for (int c = 0; c < 16; ++c) {
    if (c == 9) continue;
    out->ShortMessage(static_cast<uint32_t>(0xC0 | c) | (static_cast<uint32_t>(c * 7) << 8));
    out->ShortMessage(static_cast<uint32_t>(0x90 | c) | (static_cast<uint32_t>(48 + c) << 8) | (100u << 16));
  }
  for (auto _ : state) benchmark::DoNotOptimize(device.Pull(1024));
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_FluidSynthBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
