// Text output of the system graphic: a full 6-line message window (frame,
// background and six lines of text) composed into its 320x112 window sheet
// with the glyph cache warm, in Western and in Japanese text, through the
// real FreeType rasterizer, and the frame and background alone. The
// "per_character" counter is the time per character drawn.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graphics/GR_System.h"
#include "platform/CodePage.h"
#include "platform/FontRasterizer.h"

namespace {

using kestrel::TGlimmerSheet;
using kestrel::TZetSystemGraphic;

constexpr int kWindowWidth = 320;
constexpr int kWindowHeight = 112;  // six rows of 16 pixels and the margins

// A system graphic of scattered indices with a shadow colour.
void FillSystemGraphic(TZetSystemGraphic& graphic) {
  uint32_t seed = 777;
  TGlimmerSheet& sheet = graphic.SystemSheet;
  for (int y = 0; y < sheet.Height(); ++y) {
    for (int x = 0; x < sheet.Width(); ++x) {
      seed = seed * 1103515245u + 12345u;
      sheet.ScanLine(y)[x] = static_cast<uint8_t>(seed >> 16);
    }
  }
  sheet.ScanLine(32)[16] = 1;
}

// Composes the window and its six lines, as the message window does.
void ComposeWindow(benchmark::State& state, int codePage, const std::vector<std::string>& lines) {
  kestrel::platform::SetActiveCodePage(codePage);
  TZetSystemGraphic graphic;
  FillSystemGraphic(graphic);
  TGlimmerSheet window;
  window.SetSize(kWindowWidth, kWindowHeight);
  int64_t characters = 0;
  for (const std::string& line : lines) {
    characters += static_cast<int64_t>(line.size()) / (codePage == kestrel::platform::kCodePageJapanese ? 2 : 1);
  }
  auto compose = [&] {
    graphic.DrawWindow(window, 0, 0, kWindowWidth, kWindowHeight);
    for (size_t row = 0; row < lines.size(); ++row) {
      graphic.DrawText(window, 8, 8 + 16 * static_cast<int32_t>(row), lines[row], static_cast<int32_t>(row % 3));
    }
  };
  compose();  // warms the glyph cache
  for (auto _ : state) {
    compose();
    benchmark::DoNotOptimize(window.Pixels());
  }
  state.counters["per_character"] = benchmark::Counter(static_cast<double>(characters),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
  kestrel::platform::SetActiveCodePage(0);
}

void BM_MessageWindowWestern(benchmark::State& state) {
  // Six lines of 50 characters, the width of the window's text area.
  const std::vector<std::string> lines = {
      "The old lighthouse keeper looks up from his book. ",
      "\"You came all the way from Kestrel Bay? In this  ",
      "weather? Sit down, sit down. The kettle is on and ",
      "the fire has been lit since noon. $A ring, you say",
      "- one with a stone as blue as the sea at night... ",
      "I have seen it. But it will cost you 1,200 gold.\"",
  };
  ComposeWindow(state, kestrel::platform::kCodePageWestern, lines);
}
BENCHMARK(BM_MessageWindowWestern)->Unit(benchmark::kMicrosecond);

void BM_MessageWindowJapanese(benchmark::State& state) {
  // Six lines of 25 full-width characters: hiragana, katakana, kanji and punctuation.
  std::string line;
  const char* pieces[] = {"\x82\xA0", "\x82\xA2", "\x83\x41", "\x83\x43", "\x8A\xBF", "\x8E\x9A",
                          "\x93\xFA", "\x96\x7B", "\x8C\xEA", "\x81\x41", "\x81\x42"};
  for (int k = 0; k < 25; ++k) line += pieces[(k * 7) % 11];
  ComposeWindow(state, kestrel::platform::kCodePageJapanese, std::vector<std::string>(6, line));
}
BENCHMARK(BM_MessageWindowJapanese)->Unit(benchmark::kMicrosecond);

// The window's frame and background alone, to tell their share from the text's.
void BM_MessageWindowFrameOnly(benchmark::State& state) {
  TZetSystemGraphic graphic;
  FillSystemGraphic(graphic);
  TGlimmerSheet window;
  window.SetSize(kWindowWidth, kWindowHeight);
  for (auto _ : state) {
    graphic.DrawWindow(window, 0, 0, kWindowWidth, kWindowHeight);
    benchmark::DoNotOptimize(window.Pixels());
  }
}
BENCHMARK(BM_MessageWindowFrameOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
