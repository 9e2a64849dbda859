// Cost of MP3 music and movies: decoding and mixing one 1024-frame block of
// an MP3 stream at 48 kHz (normal and doubled rate), and playing a whole
// two-second 320x240 movie at 30 pictures a second on the headless display
// (decode, scale, compose over the board, present). The media are encoded at
// start by lame and ffmpeg; a benchmark is skipped when its tool is missing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GlimmerDraw.h"
#include "platform/AudioDevice.h"
#include "platform/HeadlessDisplay.h"
#include "platform/Mp3Decoder.h"

namespace {

// Makes a file with a shell command once; "" when it fails.
std::string MakeOnce(const std::string& path, const std::string& command) {
  if (access(path.c_str(), R_OK) == 0) return path;
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0 || access(path.c_str(), R_OK) != 0) return "";
  return path;
}

// A file of this run in the temporary folder, removed when the program ends.
std::string Scratch(const std::string& name) {
  static std::vector<std::string> made;
  static const bool registered = [] {
    std::atexit([] {
      for (const std::string& path : made) std::remove(path.c_str());
    });
    return true;
  }();
  (void)registered;
  const std::string path = "/tmp/kestrel_bench_" + std::to_string(getpid()) + "_" + name;
  if (std::find(made.begin(), made.end(), path) == made.end()) made.push_back(path);
  return path;
}

const std::string& Mp3File() {
  static const std::string path =
      MakeOnce(Scratch("music.mp3"),
               "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=20 "
               "-ac 2 -c:a libmp3lame -b:a 160k " +
                   Scratch("music.mp3"));
  return path;
}

const std::string& MovieFile() {
  static const std::string path =
      MakeOnce(Scratch("movie.avi"),
               "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=320x240:r=30:d=2 -f lavfi -i "
               "sine=frequency=440:sample_rate=22050:duration=2 -c:v mpeg4 -q:v 4 -c:a pcm_s16le " +
                   Scratch("movie.avi"));
  return path;
}

void BM_Mp3StreamBlock(benchmark::State& state) {
  if (Mp3File().empty()) {
    state.SkipWithError("ffmpeg could not make an MP3 file");
    return;
  }
  using kestrel::platform::Mp3Decoder;
  kestrel::platform::Mp3Stream stream(Mp3Decoder::OpenFile(Mp3File()), 48000);
  stream.SetVolume(-600);
  stream.SetRate(static_cast<double>(state.range(0)) / 100.0);
  std::vector<float> accumulator(1024 * 2);
  for (auto _ : state) {
    stream.MixInto(accumulator.data(), 1024);
    benchmark::DoNotOptimize(accumulator.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_Mp3StreamBlock)->Arg(100)->Arg(200);

void BM_PlayMovie(benchmark::State& state) {
  if (MovieFile().empty()) {
    state.SkipWithError("ffmpeg could not make a movie");
    return;
  }
  kestrel::platform::SetAudioDeviceFactory(
      [] { return std::make_unique<kestrel::platform::HeadlessAudioDevice>(48000); });
  kestrel::platform::HeadlessDisplay display;
  kestrel::TGlimmerDraw draw(&display);
  draw.SetScreenMode(kestrel::smWindow);
  draw.SetScreenZoom(state.range(0) != 0);
  draw.Initialize();
  for (auto _ : state) draw.PlayMovie(MovieFile(), 0, 0, 320, 240);
  state.counters["pictures"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 60, benchmark::Counter::kIsRate);
  kestrel::platform::SetAudioDeviceFactory(nullptr);
}
BENCHMARK(BM_PlayMovie)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
