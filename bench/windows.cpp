// Per-frame costs of the windows: a long two-column list scrolling with the
// cursor held down (Update and Paint each frame), and a four-line message
// typed out and painted frame by frame until it waits for a key.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "data/ZD_System.h"
#include "fixtures/FixedGraphicPort.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "platform/FontRasterizer.h"
#include "platform/HeadlessDisplay.h"
#include "scenes/GameWindows.h"
#include "world/ZGD_System.h"

namespace {

using namespace kestrel;

// The display, input, system graphic and live system a window needs.
struct Stage {
  // Installs the globals in dependency order: the draw and input objects are built on the display,
  // the system graphic on the rasterizer, and the live system on a port over that graphic. Every
  // system sheet index is set to 1 + (x·7 + y·13) mod 250, so values run 1 to 250 and none is 0.
  Stage() {
    platform::SetActiveDisplay(&display);
    platform::SetFontRasterizer(&rasterizer);
    ZetSystem = &system;
    draw = std::make_unique<TGlimmerDraw>(&display);
    MainDraw = draw.get();
    input = std::make_unique<TMultiInput>(&display);
    MainInput = input.get();
    graphic = std::make_unique<TZetSystemGraphic>(&rasterizer);
    for (int y = 0; y < graphic->SystemSheet.Height(); ++y)
      for (int x = 0; x < graphic->SystemSheet.Width(); ++x)
        graphic->SystemSheet.ScanLine(y)[x] = static_cast<uint8_t>(1 + (x * 7 + y * 13) % 250);
    // The port holds a raw pointer to graphic. Because live is declared after graphic, live is
    // destroyed first and never outlives it.
    live = std::make_unique<TZetgSystem>(std::make_unique<test::FixedGraphicPort>(graphic.get()));
    live->SetAudio(&audio);
    live->SceneId = 1;
    ZetgSystem = live.get();
  }
  // Clears every global before the members are destroyed, so none of them is left pointing into a
  // dead Stage.
  ~Stage() {
    ZetgSystem = nullptr;
    MainInput = nullptr;
    MainDraw = nullptr;
    ZetSystem = nullptr;
    platform::SetFontRasterizer(nullptr);
    platform::SetActiveDisplay(nullptr);
  }

  // Declaration order matters: display and rasterizer come first because the later members point
  // into them, and members are destroyed in reverse order.
  platform::HeadlessDisplay display;
  platform::FakeRasterizer rasterizer;
  TZetSystem system;
  test::SilentAudio audio;
  std::unique_ptr<TGlimmerDraw> draw;
  std::unique_ptr<TMultiInput> input;
  std::unique_ptr<TZetSystemGraphic> graphic;
  std::unique_ptr<TZetgSystem> live;
};

class TextList : public TZetWindow {
 public:
  // Every item is drawn as plain text, so the list's cost is item layout plus glyph requests.
  void DrawItem(int32_t x, int32_t y, int32_t index) override {
    DrawText(x, y, "Item number " + std::to_string(index), 0, false);
  }
};

void BM_ListScrollFrame(benchmark::State& state) {
  Stage stage;
  TextList list;
  list.ColumnCount = 2;
  list.Setup(0, 32, 320, 208, false);
  list.ItemCount = 1000;
  // The list has two columns and 1000 items in a 320x208 area below a 32-pixel band.
  list.Refresh();
  list.SetInputEnabled(true);
  for (auto _ : state) {
    // Clears the requests the fake rasterizer records, so that vector does not grow across
    // iterations.
    stage.rasterizer.Requests.clear();
    // Once the cursor reaches index 998 or beyond, it jumps back to 0, so the cursor keeps moving
    // instead of stopping at the end of the list.
    if (list.CursorIndex >= list.ItemCount - 2) list.SetIndex(0);
    // Set again before each Update so every frame sees Down held.
    MainInput->Repeat = 0x1;  // Down
    list.Update();
    list.Paint();
  }
}
BENCHMARK(BM_ListScrollFrame)->Unit(benchmark::kMicrosecond);

void BM_MessageTypedAndPainted(benchmark::State& state) {
  Stage stage;
  TZetMessageWindow window;
  int frames = 0;
  for (auto _ : state) {
    stage.rasterizer.Requests.clear();  // the fake font records every request
    window.Open();
    // Every line carries a \C[2] code and a \V[1] code, so the typing path handles both codes as
    // well as plain text.
    for (int line = 0; line < 4; ++line) window.AddLine("\\C[2]The quick brown fox jumps over the lazy dog \\V[1].");
    // Runs frames until all four lines are typed out. The frame count depends on the window's
    // typing speed, not on the loop.
    while (window.LineIndex < window.LineCount()) {
      window.Update();
      window.Paint();
      ++frames;
    }
  }
  // kAvgIterations divides the total by the iteration count, so the counter reads frames per
  // message.
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MessageTypedAndPainted)->Unit(benchmark::kMicrosecond);

}  // namespace
