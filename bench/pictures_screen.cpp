// The per-frame cost of the pictures and the weather: all 50 pictures at full
// screen size (10 turning, 10 waving, the rest plain and opaque) drawn onto the board,
// and one frame of each weather at strength 2 (update and draw).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "graphics/GlimmerSheet.h"
#include "world/ZGD_Picture.h"
#include "world/ZGD_Screen.h"
#include "world/ZGD_World.h"

namespace {

using namespace kestrel;

// A 320x240 image of many colours, with a see-through border of index 0.
void FillImage(TGlimmerSheet& sheet, int seed) {
  sheet.SetSize(kBoardWidth, kBoardHeight);
  for (int i = 1; i < 256; ++i)
    sheet.SetPaletteEntry(i, static_cast<uint8_t>(i * 7 + seed), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i));
  sheet.UpdateColorTable();
  for (int32_t y = 0; y < sheet.Height(); ++y) {
    uint8_t* row = sheet.ScanLine(y);
    for (int32_t x = 0; x < sheet.Width(); ++x) {
      const bool border = x < 4 || y < 4 || x >= sheet.Width() - 4 || y >= sheet.Height() - 4;
      row[x] = border ? 0 : static_cast<uint8_t>(1 + (x * 5 + y * 3 + seed) % 255);
    }
  }
}

void BM_DrawFiftyFullScreenPictures(benchmark::State& state) {
  TZetgPicture pictures;
  for (int32_t id = 1; id <= TZetgPicture::kCount; ++id) {
    TZetgPictureItem& picture = *pictures.Items(id);
    int32_t effect = TZetgPictureItem::kEffectNone;
    int32_t power = 0;
    if (id <= 10) {
      effect = TZetgPictureItem::kEffectRotation;
      power = 3 + id;
    } else if (id <= 20) {
      effect = TZetgPictureItem::kEffectWave;
      power = id - 10;
    }
    picture.Show("", 160, 120, false, 100, 0, 0, false, 100, 100, 100, 100, effect, power);
    picture.Name = "bench";
    FillImage(picture.UpperSheet(), id);
  }
  pictures.UpdateAll();  // the turning ones stand at an angle, the waving ones are mid-wave
  TGlimmerBoard board(kBoardWidth, kBoardHeight);
  for (auto _ : state) {
    pictures.DrawAll(board);
    benchmark::DoNotOptimize(board.Bits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawFiftyFullScreenPictures)->Unit(benchmark::kMillisecond);

// One frame of weather kind 1 (rain) .. 4 (sand) at strength 2: the update and the draw.
void BM_WeatherFrameAtStrengthTwo(benchmark::State& state) {
  TZetgScreen screen;
  screen.SetWeather(static_cast<int32_t>(state.range(0)), 2);
  TGlimmerBoard board(kBoardWidth, kBoardHeight);
  for (int i = 0; i < 200; ++i) screen.UpdateWeather();  // a weather that has been falling a while
  for (auto _ : state) {
    screen.UpdateWeather();
    screen.DrawWeather(board);
    benchmark::DoNotOptimize(board.Bits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WeatherFrameAtStrengthTwo)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
