// Hostile geometry for the board and sheet draws: every position, size, zoom,
// angle and wave parameter comes from the fuzzer; the sanitizers check that no
// draw reads or writes outside its sheet or board.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "graphics/GlimmerSheet.h"

namespace {

using namespace kestrel;

// Mostly small values near the board, sometimes anything at all.
int32_t Coordinate(FuzzedDataProvider& input) {
  // Half the time a value near the sheets and boards (sides of at most 48); otherwise any 32-bit
  // value, extremes included.
  if (input.ConsumeBool()) return input.ConsumeIntegralInRange<int32_t>(-80, 80);
  return input.ConsumeIntegral<int32_t>();
}

TRect AnyRect(FuzzedDataProvider& input) {
  // Left and top are read into locals first so they take the first bytes.
  const int32_t left = Coordinate(input), top = Coordinate(input);
  return Rect(left, top, Coordinate(input), Coordinate(input));
}

double Zoom(FuzzedDataProvider& input) {
  // Half the time a multiple of 1/8 from -0.5 to 5.0; otherwise any double the provider returns.
  if (input.ConsumeBool()) return input.ConsumeIntegralInRange<int32_t>(-4, 40) / 8.0;
  return input.ConsumeFloatingPoint<double>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  TGlimmerSheet sheet;
  // Either side may be 0, giving an empty sheet.
  sheet.SetSize(input.ConsumeIntegralInRange<int32_t>(0, 40), input.ConsumeIntegralInRange<int32_t>(0, 40));
  for (int32_t y = 0; y < sheet.Height(); ++y) {
    // A varied pattern for draws to copy: x*31 + y*7 is truncated to a byte, so x=2, y=1 gives 69.
    for (int32_t x = 0; x < sheet.Width(); ++x) sheet.ScanLine(y)[x] = static_cast<uint8_t>(x * 31 + y * 7);
  }
  TGlimmerSheet other;
  // This sheet is never filled, so it is only a draw target.
  other.SetSize(input.ConsumeIntegralInRange<int32_t>(0, 20), input.ConsumeIntegralInRange<int32_t>(0, 20));
  TGlimmerBoard board(input.ConsumeIntegralInRange<int32_t>(0, 48), input.ConsumeIntegralInRange<int32_t>(0, 48));
  TGlimmerBoard second(input.ConsumeIntegralInRange<int32_t>(0, 24), input.ConsumeIntegralInRange<int32_t>(0, 24));

  // At most 16 draws; the loop ends once the input is used up.
  for (int step = 0; step < 16 && input.remaining_bytes() > 0; ++step) {
    sheet.Transparent = input.ConsumeBool();
    // These ranges go below zero and above 255 to hit the clamping in the draws.
    sheet.Opacity = input.ConsumeIntegralInRange<int32_t>(-10, 300);
    board.Brightness = input.ConsumeIntegralInRange<int32_t>(-50, 250);
    // Eleven operations; 10 falls to the default case.
    switch (input.ConsumeIntegralInRange<int>(0, 10)) {
      case 0:
        board.Draw(Coordinate(input), Coordinate(input), sheet, AnyRect(input));
        break;
      case 1:
        board.StretchDraw(AnyRect(input), sheet, AnyRect(input));
        break;
      case 2: {
        // Reading arguments into named locals fixes which bytes feed which argument, because C++
        // leaves the order in which a call's arguments are evaluated unspecified.
        const int32_t x = Coordinate(input), y = Coordinate(input);
        const TRect rect = AnyRect(input);
        const int32_t halfW = Coordinate(input), halfH = Coordinate(input);
        board.DrawZoomed(x, y, sheet, rect, halfW, halfH, Zoom(input));
        break;
      }
      case 3: {
        const int32_t x = Coordinate(input), y = Coordinate(input);
        const TRect rect = AnyRect(input);
        const int32_t anchorX = Coordinate(input), anchorY = Coordinate(input);
        // Any 32-bit angle, including negative values.
        const int32_t angle = input.ConsumeIntegral<int32_t>();
        board.DrawRotated(x, y, sheet, rect, anchorX, anchorY, angle, Zoom(input));
        break;
      }
      case 4: {
        const int32_t x = Coordinate(input), y = Coordinate(input);
        const TRect rect = AnyRect(input);
        const int32_t halfW = Coordinate(input), halfH = Coordinate(input);
        // The period can be 0 or negative.
        const int32_t amplitude = Coordinate(input), period = Coordinate(input), phase = Coordinate(input);
        board.DrawWaved(x, y, sheet, rect, halfW, halfH, amplitude, period, phase, Zoom(input));
        break;
      }
      case 5:
        board.FillRect(AnyRect(input), input.ConsumeIntegral<uint32_t>());
        break;
      case 6:
        // The board and second have different size ranges, so copies between them cross both
        // edges.
        second.CopyFrom(Coordinate(input), Coordinate(input), board, AnyRect(input));
        break;
      case 7:
        // Copies the board into itself, so source and destination can overlap.
        board.CopyFrom(Coordinate(input), Coordinate(input), board, AnyRect(input));
        break;
      case 8:
        other.Draw(Coordinate(input), Coordinate(input), sheet, AnyRect(input));
        break;
      case 9:
        sheet.FillRect(AnyRect(input), input.ConsumeIntegral<uint8_t>());
        break;
      default: {
        sheet.OwnColor.SetAll(Coordinate(input), Coordinate(input), Coordinate(input), Coordinate(input),
                              Coordinate(input), Coordinate(input), Coordinate(input), Coordinate(input), true);
        // Any shift, however large or negative.
        sheet.RotateHue(Coordinate(input));
        (void)sheet.IsRectEmpty(AnyRect(input));
        (void)sheet.IsRectSolid(AnyRect(input));
        break;
      }
    }
  }
  return 0;
}
