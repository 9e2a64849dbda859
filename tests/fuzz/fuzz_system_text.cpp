// Hostile text and geometry for the system graphic: any byte string in either
// code page, any colour, and window frames, backgrounds, cursors and board
// pieces at any position and size; the sanitizers check that every write
// stays inside its sheet or board.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"
#include "platform/CodePage.h"
#include "platform/FontRasterizer.h"
#include "platform/HeadlessDisplay.h"

namespace {

using namespace kestrel;

// Mostly small values near the sheet, sometimes anything at all.
int32_t Coordinate(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return input.ConsumeIntegralInRange<int32_t>(-40, 140);
  return input.ConsumeIntegral<int32_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Everything fresh per input, so no input depends on the ones before it.
  platform::FakeRasterizer rasterizer;
  platform::HeadlessDisplay display;
  TGlimmerDraw draw(&display);
  TZetSystemGraphic graphic(&rasterizer);
  MainDraw = &draw;

  FuzzedDataProvider input(data, size);
  platform::SetActiveCodePage(input.ConsumeBool() ? platform::kCodePageJapanese : platform::kCodePageWestern);
  graphic.Wallpaper = input.ConsumeIntegralInRange<int32_t>(0, 1);
  graphic.SetFont(input.ConsumeIntegralInRange<int32_t>(0, 1));
  // A system graphic that is sometimes smaller than the 160x80 it should be.
  if (input.ConsumeBool()) {
    graphic.SystemSheet.SetSize(input.ConsumeIntegralInRange<int32_t>(0, 170), input.ConsumeIntegralInRange<int32_t>(0, 90));
  }
  TGlimmerSheet sheet;
  sheet.SetSize(input.ConsumeIntegralInRange<int32_t>(0, 120), input.ConsumeIntegralInRange<int32_t>(0, 60));

  for (int step = 0; step < 8 && input.remaining_bytes() > 0; ++step) {
    const int32_t x = Coordinate(input), y = Coordinate(input);
    const int32_t a = Coordinate(input), b = Coordinate(input);
    switch (input.ConsumeIntegralInRange<int>(0, 9)) {
      case 0: graphic.DrawText(sheet, x, y, input.ConsumeRandomLengthString(64), a); break;
      case 1: graphic.DrawWindow(sheet, x, y, a, b); break;
      case 2: graphic.DrawWindowFrame(sheet, x, y, a, b); break;
      case 3: graphic.DrawCursor(sheet, Rect(x, y, a, b), input.ConsumeIntegralInRange<int32_t>(-1, 2)); break;
      case 4: graphic.DrawTimer(x, y, a); break;
      case 5: graphic.DrawNumber(x, y, a); break;
      case 6: graphic.DrawGauge(x, y, a, b); break;
      case 7: graphic.DrawStripGauge(x, y, a, b); break;
      case 8: graphic.DrawTargetMarker(x, y, a); graphic.DrawActiveMemberMarker(x, y, b); break;
      default: graphic.DrawSmallIcon(x, y, a, b); graphic.DrawShadow(x, y, a); break;
    }
  }
  MainDraw = nullptr;
  return 0;
}
