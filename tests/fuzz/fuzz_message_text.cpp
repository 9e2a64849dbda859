// Hostile message texts: lines, choices and codes from the fuzzer are queued
// and typed out frame by frame with random keys; the sanitizers check that
// no code reads past its text and no draw leaves its sheet.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <string>

#include "FuzzGame.h"
#include "data/StartupGlobals.h"
#include "data/ZD_Player.h"
#include "data/ZD_System.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "platform/FontRasterizer.h"
#include "platform/HeadlessDisplay.h"
#include "scenes/GameWindows.h"
#include "world/ZGD_System.h"

namespace {

using namespace kestrel;

// The globals a message window reads, made fresh for every input so that no
// input depends on the ones before it.
struct World {
  World() {
    platform::SetActiveDisplay(&display);
    platform::SetFontRasterizer(&rasterizer);
    ZetSystem = &system;
    ZetPlayer = &heroes;
    heroes.GetOrAdd(1)->Name = "Alice";
    heroes.GetOrAdd(2)->Name = std::string("\x82\xA0\\N[1]", 8);
    graphic = std::make_unique<TZetSystemGraphic>(&rasterizer);
    live = std::make_unique<TZetgSystem>(std::make_unique<test::FixedGraphicPort>(graphic.get()));
    live->SetAudio(&audio);
    ZetgSystem = live.get();
    input = std::make_unique<TMultiInput>(&display);
    MainInput = input.get();
    draw = std::make_unique<TGlimmerDraw>(&display);
    MainDraw = draw.get();
  }
  ~World() {
    MainDraw = nullptr;
    MainInput = nullptr;
    ZetgSystem = nullptr;
    ZetPlayer = nullptr;
    ZetSystem = nullptr;
    platform::SetFontRasterizer(nullptr);
    platform::SetActiveDisplay(nullptr);
  }

  platform::HeadlessDisplay display;
  platform::FakeRasterizer rasterizer;
  TZetSystem system;
  TZetPlayer heroes;
  fuzz::SilentAudio audio;
  std::unique_ptr<TZetSystemGraphic> graphic;
  std::unique_ptr<TZetgSystem> live;
  std::unique_ptr<TMultiInput> input;
  std::unique_ptr<TGlimmerDraw> draw;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World world;
  FuzzedDataProvider input(data, size);
  ZetgSystem->SceneId = input.ConsumeIntegralInRange<uint8_t>(0, 2);
  ZetgSystem->SetVariable(3, input.ConsumeIntegral<int32_t>());
  TestPlayMode = input.ConsumeBool();
  TZetMessageWindow window;
  auto slots = std::make_shared<TZetBranchSlots>(4, 0);
  try {
    if (input.ConsumeBool())
      window.OpenSingleLine();
    else
      window.Open();
    window.ResultByte = TZetResultHandle(slots, input.ConsumeIntegralInRange<int32_t>(-1, 5));
    window.CancelValue = input.ConsumeIntegralInRange<int32_t>(0, 300);
    window.InnPending = input.ConsumeBool();
    const int lines = input.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < lines; ++i) {
      const std::string text = input.ConsumeRandomLengthString(200);
      if (input.ConsumeBool())
        window.AddChoice(text);
      else
        window.AddLine(text);
    }
    if (input.ConsumeBool()) window.SetNumberInput(5, input.ConsumeIntegralInRange<int32_t>(-3, 40));
    // Frames run while the fuzzer still gives keys; the window is painted now and then.
    for (int frame = 0; frame < 200 && window.Visible() && input.remaining_bytes() > 0; ++frame) {
      const uint8_t keys = input.ConsumeIntegral<uint8_t>();
      MainInput->Pressed = keys & 0x30;
      MainInput->Held = keys & 0x40 ? 0x100 : 0;
      MainInput->Repeat = keys & 0xF;
      window.Update();
      if (keys & 0x80) window.Paint();
    }
  } catch (const Exception&) {
    // A missing hero or a choice without a destination: reported errors, not faults.
  }
  return 0;
}
