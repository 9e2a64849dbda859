// The commands that restyle heroes and vehicles, change the system musics,
// sounds, graphic and transitions, and the inn with its cases.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "data/ErrorMessage.h"
#include "data/ZD_Vocabulary.h"
#include "fixtures/ImageFixtures.h"
#include "fixtures/TempFolder.h"
#include "world/HeroFixtures.h"
#include "world/ScripterFixtures.h"
#include "world/ZGD_Party.h"
#include "world/ZGD_Ship.h"

namespace kestrel::testing {
namespace {

// Three heroes exist with heroes 1 and 2 in the party, so hero 9 is missing and hero 2 holds party
// place 1.
class ScripterSystemTest : public ::testing::Test {
 protected:
  ScripterSystemTest() {
    world.MakeHeroes(3);
    world.SetInitialParty({1, 2});
    world.NewGame();
  }
  void Run(const TZetEventScriptList& script) {
    ZetgScripter->StartScript(0, script);
    // Capped at 100 steps so a script that never ends cannot hang the test.
    for (int i = 0; i < 100 && ZetgScripter->IsRunning(); ++i) ZetgScripter->Execute();
  }
  HeroWorld world;
};

TEST_F(ScripterSystemTest, HeroesAndVehiclesChangeTheirLooks) {
  test::TempFolder folder;
  ScopedGameFolder gameFolder(folder.Path());
  // With 48-pixel cells, a 192 by 96 sheet is 4 columns by 2 rows, so face index 5 is row 5 / 4 =
  // 1, column 5 % 4 = 1, with its top-left corner at (48, 48).
  const TBitmap faces = test::MakePatternBitmap(192, 96, 8, 3);
  folder.Write("FaceSet/Faces.png", test::PngWithIdatSplits(faces, {}));
  // Vehicle 1 is the ship, and vehicle 3 names none, so the boat and airship must keep their
  // graphics.
  Run(Script({{10610, 0, {1}, "Aria"},
              {10620, 0, {1}, "Knight"},
              {10630, 0, {1, 3, 1}, "Soldier"},
              {10640, 0, {2, 5}, "Faces"},
              {10650, 0, {1, 2}, "BigShip"},
              {10650, 0, {3, 4}, "Nothing"}}));  // no fourth vehicle
  TZetgPlayerItem& hero = world.Hero(1);
  EXPECT_EQ(hero.GetName(), "Aria");
  EXPECT_EQ(hero.GetTitle(), "Knight");
  EXPECT_EQ(hero.SpriteName(), "Soldier");
  EXPECT_EQ(hero.SpriteIndex(), 3);
  // The third parameter of the sprite command, 1 here, turns on transparency.
  EXPECT_NE(hero.SpriteTransparency(), 0);
  EXPECT_EQ(world.Hero(2).FaceName(), "Faces");
  EXPECT_EQ(world.Hero(2).FaceIndex(), 5);
  // Hero 2's place in the party shows cell 5 (column 1, row 1) of the new face file.
  TGlimmerSheet& face = ZetgPartyInfo->FaceSheet(1);
  ASSERT_EQ(face.Width(), TZetgPartyInfo::kFaceSize);
  bool same = true;
  // Compares every pixel of the 48 by 48 party face with the source cell at offset (48, 48) in the
  // 192-wide sheet.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x)
      same = same && face.ScanLine(y)[x] == faces.Pixels[static_cast<size_t>((48 + y) * 192 + 48 + x)];
  EXPECT_TRUE(same);
  // The party on the map shows its leader's new graphic at once, the ship its own.
  EXPECT_EQ(ZetgParty->SpriteName, "Soldier");
  EXPECT_EQ(ZetgParty->SpriteIndex, 3);
  EXPECT_EQ(ZetgShip->SpriteName, "BigShip");
  EXPECT_EQ(ZetgShip->SpriteIndex, 2);
  EXPECT_NE(ZetgBoat->SpriteName, "Nothing");
  EXPECT_NE(ZetgAirship->SpriteName, "Nothing");

  // Each hero command aimed at hero 9 must throw with the missing-hero text. The vehicle command
  // is left out of this loop.
  for (int32_t code : {10610, 10620, 10630, 10640}) {
    try {
      Run(Script({{code, 0, {9}, "x"}}));
      ADD_FAILURE() << code << ": no error";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), LoadStr(strings::kMissingHero)) << code;
    }
  }
}

TEST_F(ScripterSystemTest, SystemMusicsSoundsGraphicAndTransitions) {
  TZetgSystem& s = *ZetgSystem;
  using MusicOf = const TZetMusic& (TZetgSystem::*)() const;
  // Member-function pointers in slot order: slot 0 is battle music and slot 6 is game-over music,
  // so one loop covers each slot.
  const std::vector<MusicOf> musics = {&TZetgSystem::BattleMusic,   &TZetgSystem::VictoryMusic,
                                       &TZetgSystem::InnMusic,      &TZetgSystem::Vehicle1Music,
                                       &TZetgSystem::Vehicle2Music, &TZetgSystem::Vehicle3Music,
                                       &TZetgSystem::GameOverMusic};
  for (int32_t slot = 0; slot < static_cast<int32_t>(musics.size()); ++slot) {
    const std::string name = "Music" + std::to_string(slot);
    // Music parameters are slot, fade-in, volume, tempo and balance.
    Run(Script({{10660, 0, {slot, 1000, 80, 120, 40}, name}}));
    const TZetMusic& m = (s.*musics[static_cast<size_t>(slot)])();
    EXPECT_EQ(m.Name, name);
    EXPECT_EQ(m.FadeIn, 1000);
    EXPECT_EQ(m.Volume, 80);
    EXPECT_EQ(m.Tempo, 120);
    EXPECT_EQ(m.Balance, 40);
  }
  // Slot 7 is past the seven music slots; no music may take its name.
  Run(Script({{10660, 0, {7, 0, 100, 100, 50}, "Stray"}}));  // no eighth slot
  for (MusicOf music : musics) EXPECT_NE((s.*music)().Name, "Stray");

  using SoundOf = const TZetSound& (TZetgSystem::*)() const;
  const std::vector<SoundOf> sounds = {
      &TZetgSystem::CursorSound,        &TZetgSystem::DecisionSound,     &TZetgSystem::CancelSound,
      &TZetgSystem::BuzzerSound,        &TZetgSystem::BattleStartSound,  &TZetgSystem::EscapeSound,
      &TZetgSystem::EnemyAttackSound,   &TZetgSystem::EnemyDamagedSound, &TZetgSystem::AllyDamagedSound,
      &TZetgSystem::EvasionSound,       &TZetgSystem::EnemyDefeatedSound, &TZetgSystem::ItemUseSound};
  for (int32_t slot = 0; slot < static_cast<int32_t>(sounds.size()); ++slot) {
    const std::string name = "Sound" + std::to_string(slot);
    Run(Script({{10670, 0, {slot, 70, 90, 60}, name}}));
    const TZetSound& sound = (s.*sounds[static_cast<size_t>(slot)])();
    EXPECT_EQ(sound.Name, name);
    EXPECT_EQ(sound.Volume, 70);
    EXPECT_EQ(sound.Tempo, 90);
    EXPECT_EQ(sound.Balance, 60);
  }
  // Both slot 12, one past the twelve sounds, and slot -1 must be ignored.
  Run(Script({{10670, 0, {12, 70, 90, 60}, "Stray"}, {10670, 0, {-1, 70, 90, 60}, "Stray"}}));
  for (SoundOf sound : sounds) EXPECT_NE((s.*sound)().Name, "Stray");

  // The graphic name comes with two parameters, read back as wallpaper mode and font setting.
  Run(Script({{10680, 0, {1, 1}, "Blue"}}));
  EXPECT_EQ(s.SystemGraphicName(), "Blue");
  EXPECT_EQ(s.WallpaperMode(), 1);
  EXPECT_EQ(s.FontSetting(), 1);

  // Slots 0 to 6 are each written with 10 plus the slot, but only the six transition getters,
  // slots 0 to 5, are compared.
  for (int32_t slot = 0; slot <= 6; ++slot) Run(Script({{10690, 0, {slot, 10 + slot}}}));
  EXPECT_EQ((std::vector<int>{s.TeleportEraseTransition(), s.TeleportShowTransition(), s.BattleStartEraseTransition(),
                              s.BattleStartShowTransition(), s.BattleEndEraseTransition(),
                              s.BattleEndShowTransition()}),
            (std::vector<int>{10, 11, 12, 13, 14, 15}));
}

// --- The inn

class InnTest : public ::testing::Test {
 protected:
  // Inn set 1 gets short, known words, so the window lines below can be matched exactly.
  InnTest() {
    TZetVocabularyInn& inn = *vocabulary.InnSet(1);
    inn.GreetingBefore = "A night costs";
    inn.GreetingAfter = ". Stay?";
    inn.Stay = "Stay";
    inn.Leave = "Leave";
    vocabulary.Currency = "G";
  }
  // An inn of set 1 and its cases: switch 1 for staying, 2 for leaving, 3 after the block.
  void StartInn(int32_t price) {
    // The inn command is at indent 0, so its answer slot is 0. The 20730 and 20731 cases set
    // switches 1 and 2, and 20732 closes the block before switch 3.
    world.scripter.StartScript(0, Script({{10730, 0, {1, price}},
                                          {20730, 0},
                                          {10210, 1, {0, 1, 1, 0}},
                                          {20731, 0},
                                          {10210, 1, {0, 2, 2, 0}},
                                          {20732, 0},
                                          {10210, 0, {0, 3, 3, 0}}}));
    // One update runs the inn line, which either opens the question window or, for a free inn,
    // rests at once.
    world.scripter.Update();
  }
  void Finish() {
    // Capped at ten updates so a stalled interpreter fails instead of hanging.
    for (int i = 0; i < 10 && world.scripter.IsRunning(); ++i) world.scripter.Update();
  }
  std::vector<int> Switches() const {
    return {world.system.GetSwitch(1), world.system.GetSwitch(2), world.system.GetSwitch(3)};
  }

  ScripterWorld world;
  TZetVocabulary vocabulary;
  // Declared after the vocabulary, so it is built once the vocabulary exists and restores the
  // global before the vocabulary is destroyed.
  ScopedGlobal<TZetVocabulary> vocabularyScope{ZetVocabulary, &vocabulary};
};

TEST_F(InnTest, TheQuestionAndItsAnswers) {
  struct Case {
    int32_t gold;
    uint8_t answer;
    const char* stayChoice;
    int32_t goldAfter;
    int rests;
    std::vector<int> switches;
  };
  // A price of 10 against 20 gold leaves 10 after staying. With 5 gold the stay choice is drawn
  // with \C[3] instead of \C[0], and leaving keeps the gold.
  const std::vector<Case> cases = {
      {20, 0, "\\C[0]Stay", 10, 1, {1, 0, 1}},  // stays and pays
      {20, 1, "\\C[0]Stay", 20, 0, {0, 1, 1}},  // leaves
      {5, 1, "\\C[3]Stay", 5, 0, {0, 1, 1}},    // too poor: the stay choice is greyed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.gold) + " " + std::to_string(c.answer));
    // The fixture is shared across cases, so switches and rest counts are reset each time.
    for (int id = 1; id <= 3; ++id) world.system.SetSwitch(id, 0);
    world.host.innRests = 0;
    world.partyInfo.Gold = c.gold;
    StartInn(10);
    EXPECT_TRUE(world.window.visible);
    EXPECT_TRUE(world.system.ScriptMessage);
    // The first line joins the greeting before the price, the price, the currency and the greeting
    // after it; the choices follow, indented by two spaces.
    EXPECT_EQ(world.window.lines, (std::vector<std::string>{std::string("\\$A night costs\x01") + "10G. Stay?",
                                                            std::string("  ") + c.stayChoice, "  \\C[0]Leave"}));
    EXPECT_EQ(world.window.cancelValue, 2);
    EXPECT_TRUE(world.window.innPending);
    EXPECT_EQ(world.window.innPrice, 10);
    EXPECT_EQ(world.window.resultSlot, 0);
    EXPECT_TRUE(world.scripter.MessageShown);
    // While the window waits for an answer, another update must neither rest nor take gold.
    world.scripter.Update();  // the window is still open: nothing is settled
    EXPECT_EQ(world.host.innRests, 0);
    world.window.Answer(c.answer);
    Finish();
    EXPECT_EQ(world.partyInfo.Gold, c.goldAfter);
    EXPECT_EQ(world.host.innRests, c.rests);
    EXPECT_EQ(Switches(), c.switches);
  }
}

// A price of 0 opens no window, rests once, keeps the gold and runs the stay branch.
TEST_F(InnTest, AFreeInnRestsAtOnceAndAThirdGreetingAddsALine) {
  world.partyInfo.Gold = 7;
  StartInn(0);
  Finish();
  EXPECT_EQ(world.window.opens, 0);
  EXPECT_EQ(world.host.innRests, 1);
  EXPECT_EQ(world.partyInfo.Gold, 7);
  EXPECT_EQ(Switches(), (std::vector<int>{1, 0, 1}));

  // A set question adds a line after the greeting, making four lines with the two choices; the
  // choices are also handed over on their own.
  vocabulary.InnSet(1)->Question = "Breakfast included.";
  StartInn(3);
  EXPECT_EQ(world.window.lines.size(), 4u);
  EXPECT_EQ(world.window.lines[1], "Breakfast included.");
  EXPECT_EQ(world.window.choices, (std::vector<std::string>{"\\C[0]Stay", "\\C[0]Leave"}));
}

// A negative price counts as 0: the party rests for free, and staying never
// gives gold (it once did, up to the cap).
TEST_F(InnTest, ANegativePriceIsAFreeInn) {
  // The prices run down to INT_MIN, the most negative value, against no gold, some gold and a
  // large amount.
  for (int32_t price : {-1, -100, -10000000, INT_MIN}) {
    for (int32_t gold : {0, 10, 999999}) {
      SCOPED_TRACE(std::to_string(price) + " with " + std::to_string(gold));
      for (int id = 1; id <= 3; ++id) world.system.SetSwitch(id, 0);
      world.host.innRests = 0;
      // The open count is also reset, since each iteration must open no window of its own.
      world.window.opens = 0;
      world.partyInfo.Gold = gold;
      StartInn(price);
      Finish();
      EXPECT_EQ(world.window.opens, 0);
      EXPECT_EQ(world.host.innRests, 1);
      EXPECT_EQ(world.partyInfo.Gold, gold);
      EXPECT_EQ(Switches(), (std::vector<int>{1, 0, 1}));
    }
  }
}

}  // namespace
}  // namespace kestrel::testing

namespace kestrel::testing {
namespace {

// Each code in the list must be both known and built.
TEST(ScripterCompleteness, EveryHeroSystemSceneAndBattleCommandHasItsHandler) {
  const std::vector<int32_t> built = {10610, 10620, 10630, 10640, 10650, 10660, 10670, 10680, 10690, 10710,
                                      20710, 20711, 20712, 10730, 20730, 20731, 13110, 13120, 13130, 13150,
                                      13210, 13260, 13310, 23310, 13410, 1006,  1007,  1008,  1009,
                                      10720, 20720, 20721, 10740};
  for (int32_t code : built) {
    EXPECT_TRUE(IsEventCommandCode(code)) << code;
    EXPECT_TRUE(IsEventCommandBuilt(code)) << code;
  }

  // Closing lines and codes the interpreter does not know are passed over.
  ScripterWorld world;
  // The four closing lines and the unknown code 1010 must be stepped over; switch 1 turning on
  // shows that the last line was reached.
  world.Run(Script({{20713}, {13311}, {23311}, {20732}, {1010}, {10210, 0, {0, 1, 1, 0}}}), 1);
  EXPECT_EQ(world.system.GetSwitch(1), 1);
  EXPECT_FALSE(world.scripter.IsRunning());
}

}  // namespace
}  // namespace kestrel::testing
