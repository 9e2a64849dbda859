// What the targets that run the live game share: a game folder, the
// headless platform the scenes draw on, silent audio, the system-graphic
// port, and the checks of
// what the game promises after every command and frame. A broken promise (or
// an internal check of the engine that fails, which game data must never be
// able to cause) traps: the fuzzer reports it like a crash.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "data/AssertionFailure.h"
#include "data/StartupGlobals.h"
#include "data/StreamUtils.h"
#include "data/ZD_Event.h"
#include "data/ZD_Map.h"
#include "data/ZD_Player.h"
#include "fixtures/FixedGraphicPort.h"
#include "graphics/Bitmap.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/GlimmerXyz.h"
#include "graphics/MultiInput.h"
#include "platform/Display.h"
#include "platform/FontRasterizer.h"
#include "platform/HeadlessDisplay.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_System.h"
#include "world/ZGD_World.h"

namespace kestrel::fuzz {

// Ends the run with a finding.
[[noreturn]] inline void Trap(const std::string& what) {
  std::fprintf(stderr, "==fuzz== broken promise: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// An internal check of the engine failed: a fault, not a reported error.
[[noreturn]] inline void TrapAssertion(const EAssertionFailed& failure) {
  Trap(std::string("internal check failed: ") + failure.what());
}

// The party's gold stays within 0..999999 and every member is a hero of the
// database; checked after every command and frame, also after one that
// raised the game's error (a command that raises must not have changed the
// party half-way).
inline void CheckParty(const char* when) {
  if (ZetgPartyInfo == nullptr) return;
  const int32_t gold = ZetgPartyInfo->Gold;
  if (gold < 0 || gold > TZetgPartyInfo::kMaxGold) Trap(std::string("gold ") + std::to_string(gold) + " " + when);
  for (int32_t slot = 0; slot < ZetgPartyInfo->MemberCount(); ++slot) {
    const int32_t id = ZetgPartyInfo->MemberId(slot);
    if (ZetPlayer == nullptr || ZetPlayer->Find(id) == nullptr)
      Trap("party member " + std::to_string(id) + " is no hero of the database " + when);
  }
}

// Right after the timers counted a frame: a timer whose seconds ran out is stopped.
inline void CheckTimersCounted(const char* when) {
  if (ZetgPartyInfo == nullptr) return;
  for (int32_t timer = 0; timer < 2; ++timer) {
    const TZetgPartyTimer& t = ZetgPartyInfo->Timers[static_cast<size_t>(timer)];
    if (t.Running && t.Frames / 60 == 0)
      Trap("timer " + std::to_string(timer + 1) + " runs with 0 seconds left (" + std::to_string(t.Frames) +
           " frames) " + when);
  }
}

// A scratch game folder, removed at exit, with maps 1 and 2 (20x15 cells,
// tile set 1, events 1 and 2, every lower tile 5000..5143 and every upper
// tile 10000..10143 on some cell, so that the whole tile set is drawn) and
// the face set "Face" (192x192, four faces a row). Made once per process.
inline const std::string& GameFolderOnce(const char* prefix) {
  static const std::string& folder = *new std::string([prefix] {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern + "/";
  }());
  static const bool written = [] {
    std::atexit([] { std::filesystem::remove_all(folder); });
    for (int32_t id = 1; id <= 2; ++id) {
      TZetMap map(id);
      map.TileSetId = 1;
      map.Width = 20;
      map.Height = 15;
      map.LowerLayer.Resize(20, 15);
      map.UpperLayer.Resize(20, 15);
      for (int32_t y = 0; y < 15; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
          const auto cell = static_cast<uint16_t>((y * 20 + x) % 144);
          map.LowerLayer.SetTile(x, y, static_cast<uint16_t>(5000 + cell));
          map.UpperLayer.SetTile(x, y, static_cast<uint16_t>(10000 + cell));
        }
      }
      for (int32_t event = 1; event <= 2; ++event) {
        TZetEventItem& item = *map.Events.GetOrAdd(event);
        item.X = 4 * event;
        item.Y = 3 * event;
        item.Pages.Resize(1);
      }
      char name[32];
      std::snprintf(name, sizeof name, "Map%04d.zmu", id);
      map.SaveToFile(folder + name);
    }
    TBitmap faces;
    faces.SetSize(192, 192, 8);
    for (int i = 0; i < 256; ++i) faces.Palette[static_cast<size_t>(i)] = TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 128};
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 192; ++x) faces.Row(y)[x] = static_cast<uint8_t>(x / 48 + 4 * (y / 48) + 1);
    TMemoryStream face;
    SaveXyzToStream(faces, face);
    std::filesystem::create_directories(folder + "FaceSet");
    face.SaveToFile(folder + "FaceSet/Face.xyz");
    return true;
  }();
  (void)written;
  return folder;
}

using test::SilentAudio;

// The headless display with its virtual clock, the fake font, the display
// component and the input, installed as the program's for the process.
class HeadlessPlatform {
 public:
  HeadlessPlatform() {
    platform::SetActiveDisplay(&display);
    platform::SetFontRasterizer(&rasterizer);
    draw = std::make_unique<TGlimmerDraw>(&display);
    draw->SetFrameRate(60);
    draw->SetMaxLag(20);
    MainDraw = draw.get();
    input = std::make_unique<TMultiInput>(&display);
    MainInput = input.get();
    graphic = std::make_unique<TZetSystemGraphic>(&rasterizer);
  }
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  // A port for the live system over this platform's system graphic.
  std::unique_ptr<TZetgSystemGraphicPort> GraphicPort() { return std::make_unique<test::FixedGraphicPort>(graphic.get()); }
  // The platform as every input finds it, whatever the last one left: no
  // keys held or queued, the input read afresh, the frame timing started
  // again, the screen at full brightness; and `frames` frame waits from now
  // on, after which the display ends the input (platform::FrameCapReached).
  void StartInput(int frames) {
    display.SetFrameCap(display.FrameWaits() + 2 + frames);
    display.Script({});
    MainDraw->WaitFrame();  // the keys are let go
    MainInput->Flush();
    MainDraw->ResetTiming();
    if (MainDraw->Board) MainDraw->Board->Brightness = 100;
  }

  platform::HeadlessDisplay display;
  platform::FakeRasterizer rasterizer;
  std::unique_ptr<TGlimmerDraw> draw;
  std::unique_ptr<TMultiInput> input;
  std::unique_ptr<TZetSystemGraphic> graphic;
};

}  // namespace kestrel::fuzz
