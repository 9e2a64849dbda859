// What the window and title tests share: the headless display with the
// display component and input, a synthetic system graphic drawn with the
// fake font, the database records the windows read, and a live system state
// whose sounds are recorded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/ZD_Battle.h"
#include "data/ZD_Player.h"
#include "data/ZD_Vocabulary.h"
#include "fixtures/FixedGraphicPort.h"
#include "fixtures/RecordFixtures.h"
#include "fixtures/SystemGraphicFixture.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "platform/Display.h"
#include "platform/FontRasterizer.h"
#include "platform/HeadlessDisplay.h"
#include "scenes/GameWindows.h"
#include "world/LiveStateFixtures.h"
#include "world/ZGD_System.h"

namespace kestrel::test {

// A party view with settable answers.
class FakePartyView : public TZetWindowPartyView {
 public:
  int32_t Gold() override { return gold; }
  int32_t LeaderId() override { return leader; }
  std::string HeroName(int32_t heroId) override { return TZetPlayer::GetByID(heroId)->Name; }
  int32_t PartyScreenY() override { return screenY; }

  int32_t gold = 0;
  int32_t leader = 1;
  int32_t screenY = 128;
};

// The headless platform, the display component and the input object, installed as the globals.
class HeadlessStage {
 public:
  HeadlessStage() {
    platform::SetActiveDisplay(&display);
    platform::SetFontRasterizer(&rasterizer);
    draw = std::make_unique<TGlimmerDraw>(&display);
    draw->SetFrameRate(60);
    draw->SetMaxLag(20);
    MainDraw = draw.get();
    input = std::make_unique<TMultiInput>(&display);
    MainInput = input.get();
    graphic = std::make_unique<TZetSystemGraphic>(&rasterizer);
    FillSyntheticSystemGraphic(*graphic);
  }
  ~HeadlessStage() {
    MainInput = nullptr;
    input.reset();
    MainDraw = nullptr;
    draw.reset();
    platform::SetFontRasterizer(nullptr);
    platform::SetActiveDisplay(nullptr);
  }
  HeadlessStage(const HeadlessStage&) = delete;
  HeadlessStage& operator=(const HeadlessStage&) = delete;

  // Number of recorded sound effects whose line contains `name`.
  static int SoundCount(const kestrel::testing::AudioRecorder& audio, const std::string& name) {
    int n = 0;
    for (const std::string& call : audio.calls)
      n += call.rfind("sound ", 0) == 0 && call.find(" " + name + " ") != std::string::npos;
    return n;
  }

  platform::HeadlessDisplay display;
  platform::FakeRasterizer rasterizer;
  std::unique_ptr<TGlimmerDraw> draw;
  std::unique_ptr<TMultiInput> input;
  std::unique_ptr<TZetSystemGraphic> graphic;
};

// The database records the windows read: heroes 1 "Alice" and 2 "Bob",
// battle settings, and a vocabulary with the title and currency words.
class WindowDataBase {
 public:
  WindowDataBase()
      : playerScope_(ZetPlayer, &heroes),
        battleScope_(ZetBattle, &battle),
        vocabularyScope_(ZetVocabulary, &vocabulary) {
    heroes.GetOrAdd(1)->Name = "Alice";
    heroes.GetOrAdd(2)->Name = "Bob";
    vocabulary.Currency = "G";
    vocabulary.NewGame = "New Game";
    vocabulary.Continue = "Continue";
    vocabulary.Shutdown = "Shutdown";
  }

  kestrel::testing::ScopedDataBaseSystem system;  // sounds "DbSound1" (cursor) .. "DbSound4" (buzzer)
  TZetPlayer heroes;
  TZetBattle battle;
  TZetVocabulary vocabulary;

 private:
  kestrel::testing::ScopedGlobal<TZetPlayer> playerScope_;
  kestrel::testing::ScopedGlobal<TZetBattle> battleScope_;
  kestrel::testing::ScopedGlobal<TZetVocabulary> vocabularyScope_;
};

// Recorded sound names of the four interface sounds.
inline constexpr char kCursorSound[] = "DbSound1";
inline constexpr char kDecisionSound[] = "DbSound2";
inline constexpr char kCancelSound[] = "DbSound3";
inline constexpr char kBuzzerSound[] = "DbSound4";

}  // namespace kestrel::test
