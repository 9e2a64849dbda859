// The main form on the headless display: command line, window title, start-up
// failures, the frame loop with scene changes, the soft reset and the battle test.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/ErrorMessage.h"
#include "data/RuntimeData.h"
#include "data/ZD_Battle.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_Ground.h"
#include "data/ZD_Map.h"
#include "fixtures/FixedGraphicPort.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TestGame.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "platform/Files.h"
#include "platform/HeadlessDisplay.h"
#include "platform/MidiOut.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameMain.h"
#include "scenes/ZS_Base.h"
#include "scenes/ZS_Battle.h"
#include "scenes/ZS_Debug.h"
#include "scenes/ZS_Field.h"
#include "scenes/ZS_GameOver.h"
#include "scenes/ZS_Menu.h"
#include "scenes/ZS_Title.h"
#include "data/ZD_Item.h"
#include "data/ZD_Player.h"
#include "data/ZD_System.h"
#include "world/SaveData.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_System.h"

namespace kestrel {
namespace {

namespace vk = platform::vk;
using Args = std::vector<std::string>;

// Probe scenes are built without a display reference, so they read the frame waits through this
// pointer. SetUp sets it and TearDown clears it, so a probe may only update while a GameMainTest
// fixture is alive.
platform::HeadlessDisplay* probeDisplay = nullptr;

// What the loop did with one probe scene; owned by the test, so it outlives the scene.
struct ProbeLog {
  // The number passed is the size of UpdateWaits after this update's entry is pushed, so the first
  // update gets 1.
  std::function<void(int)> OnUpdate;  // gets the number of the update, from 1
  std::vector<int> UpdateWaits;       // frame waits done before each update
  std::vector<int32_t> FrameCounts;   // the live frame counter at each update
  int Draws = 0;
  int Resets = 0;
};

// A scene that reports to its log and runs the test's action on update.
template <typename Base>
class Probe : public Base {
 public:
  // The probe keeps only a reference, so the ProbeLog must outlive the probe and any scene global
  // that holds it.
  explicit Probe(ProbeLog& log) : log_(log) {}
  // Only the timing is recorded and the test's action run; the base scene's own update logic is
  // not called. The wait count and frame counter are pushed before the action, so an action that
  // changes the scene or posts a quit does not affect this entry.
  void Update() override {
    log_.UpdateWaits.push_back(probeDisplay->FrameWaits());
    log_.FrameCounts.push_back(ZetgSystem->FrameCount);
    if (log_.OnUpdate) log_.OnUpdate(static_cast<int>(log_.UpdateWaits.size()));
  }
  // Counts the draw without drawing, so a pass that never reaches Draw leaves the count unchanged.
  void Draw() override { ++log_.Draws; }
  // The call is counted and then forwarded, so whatever state the base scene resets is still
  // reset.
  void Reset() override {
    ++log_.Resets;
    Base::Reset();
  }

 private:
  ProbeLog& log_;
};

// Replaces a scene global by a probe of the same class.
template <typename Scene>
void InstallProbe(Scene*& global, ProbeLog& log) {
  // The scene object the form created is freed here, so this must run after the globals exist.
  // RunForm's prepare step runs after FormShow for that reason. Probe<Scene> derives from Scene,
  // so the global's pointer type can hold it.
  delete global;
  global = new Probe<Scene>(log);
}

class GameMainTest : public ::testing::Test {
 protected:
  // Every test gets a fresh test game in its own temporary folder, a fake program file beside it
  // and GameFolder pointing there, before any form is built.
  void SetUp() override {
    // No test here listens to music: no SoundFont is loaded.
    platform::SetMidiOutFactory([] { return std::make_unique<platform::SilentMidiOut>(); });
    probeDisplay = &display_;
    platform::SetActiveDisplay(&display_);
    test::WriteTestGame(game_.Path(), test::kTestGameIni);
    program_ = game_.Write("kestrel", "not really a program");
    // The program starts with owner write permission, so ExeReadOnly is false unless a test
    // changes the mode.
    std::filesystem::permissions(program_, std::filesystem::perms(0755));
    GameFolder = game_.Path();
  }
  // Restores the globals that SetUp replaced, so no later test sees this fixture's display or MIDI
  // factory.
  void TearDown() override {
    platform::SetActiveDisplay(nullptr);
    probeDisplay = nullptr;
    platform::SetMidiOutFactory(nullptr);
  }

  // Prepends the program path as the first argument, as a real command line would have it. The
  // form derives its folder and ini name from this path.
  Args WithProgram(const Args& rest) const {
    Args all{program_};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  }

  // Runs the form as the program does, with probes installed by `prepare`
  // once every global exists. Returns the exit status.
  int RunForm(const Args& arguments, const std::function<void()>& prepare) {
    // Follows the program's own order: create, show, install probes, run the frame loop until a
    // quit, ask to close, destroy. Because prepare runs after FormShow but before Run, the probes
    // replace the real scenes before the first frame.
    TFormZetGameMain form(WithProgram(arguments));
    GameMainForm = &form;
    form.FormCreate();
    form.FormShow();
    prepare();
    const int status = MainDraw->Run();
    bool canClose = false;
    // canClose starts false, so the expectation only passes if FormCloseQuery actually allows the
    // close.
    form.FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    form.FormDestroy();
    return status;
  }

  test::TempFolder game_;
  std::string program_;
  platform::HeadlessDisplay display_;
};

// Only exact, case-sensitive words count. "HideTitle" and "Window" in the second and third places
// take effect even when the first word is not recognised: with "TESTPLAY", HideTitle and Window
// still clear the title screen and full screen. Trailing spaces or other case ("window", "Window
// ") are ignored. BattleTest also sets test play, and every test play clears the pending logo.
TEST_F(GameMainTest, CommandLineWordsAreWholeAndCaseSensitive) {
  struct Case {
    Args arguments;
    bool battleTest, testPlay, logo, titleScreen, fullScreen;
  };
  const Case cases[] = {
      {{}, false, false, true, true, true},
      {{"TestPlay"}, false, true, false, true, true},
      {{"testplay"}, false, false, true, true, true},
      {{"TESTPLAY", "HideTitle", "Window"}, false, false, true, false, false},
      {{"BattleTest"}, true, true, false, true, true},
      {{"battletest", "", "Window"}, false, false, true, true, false},
      {{"TestPlay", "hidetitle", "window"}, false, true, false, true, true},
      {{"TestPlay", "HideTitle ", "Window "}, false, true, false, true, true},
      {{"TestPlayer", "HideTitle", "Window"}, false, false, true, false, false},
  };
  // Each case only runs FormCreate and FormDestroy, without FormShow. That is enough to parse the
  // words and set up the drawing component.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    TFormZetGameMain form(WithProgram(c.arguments));
    form.FormCreate();
    EXPECT_EQ(BattleTestMode, c.battleTest);
    EXPECT_EQ(TestPlayMode, c.testPlay);
    EXPECT_EQ(LogoPending, c.logo);
    EXPECT_EQ(ShowTitleScreen, c.titleScreen);
    EXPECT_EQ(display_.IsFullScreen(), c.fullScreen);
    EXPECT_EQ(MainDraw->FrameRate(), 60);
    EXPECT_EQ(MainDraw->MaxLag(), 20);
    EXPECT_TRUE(MainDraw->ScreenZoom());
    form.FormDestroy();
    // FormDestroy must also clear the MainDraw global, or the next case would see a dangling
    // pointer.
    EXPECT_EQ(MainDraw, nullptr);
  }
}

// The ini is found under the program's name in any letter case. Its section and key names also
// match regardless of case. A wrong section, or no ini at all, leaves the default title on both
// the form caption and the drawing component.
TEST_F(GameMainTest, TheWindowTitleComesFromTheIniNamedLikeTheProgram) {
  struct Case {
    const char* iniName;  // "" for none
    const char* text;
    const char* title;
  };
  const Case cases[] = {
      {"Kestrel.ini", "[Kestrel]\nGameTitle=Le Donjon\n", "Le Donjon"},
      {"KESTREL.INI", "[kestrel]\ngametitle=Upper Case\n", "Upper Case"},
      {"kestrel.ini", "[Other]\nGameTitle=Elsewhere\n", "Sin título"},
      {"", "", "Sin título"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iniName);
    test::TempFolder folder;
    // An empty name means no ini is written, which is the no-file case.
    if (*c.iniName) folder.Write(c.iniName, c.text);
    GameFolder = folder.Path();
    TFormZetGameMain form({folder.Path() + "kestrel"});
    form.FormCreate();
    EXPECT_EQ(form.Caption, c.title);
    EXPECT_EQ(MainDraw->Title(), c.title);
    form.FormDestroy();
  }
}

// The name is the last component of the folder path, which always ends in a slash here. The root
// folder "/" has no such component, so the name is empty.
TEST_F(GameMainTest, GameFolderNameIsTheFolderOwnName) {
  const std::pair<const char*, const char*> cases[] = {
      {"/games/Le Donjon/", "Le Donjon"}, {"/a/b/", "b"}, {"/", ""}};
  for (const auto& [folder, name] : cases) {
    GameFolder = folder;
    TFormZetGameMain form(WithProgram({}));
    form.FormCreate();
    EXPECT_EQ(GameFolderName, name) << folder;
    form.FormDestroy();
  }
}

// Only the program file's write permission decides the flag: 0444 and 0500 have no write bit and
// read as read-only, while 0755 does not. The mode is changed before each FormCreate, so each case
// is judged on its own mode.
TEST_F(GameMainTest, AProgramFileWithoutWritePermissionIsReadOnly) {
  for (const auto& [mode, readOnly] : {std::pair{0444, true}, std::pair{0755, false}, std::pair{0500, true}}) {
    std::filesystem::permissions(program_, std::filesystem::perms(mode));
    TFormZetGameMain form(WithProgram({}));
    form.FormCreate();
    EXPECT_EQ(ExeReadOnly, readOnly) << std::oct << mode;
    form.FormDestroy();
  }
}

// Title switches to scene 1, whose update switches to scene 0. The field posts a quit on its third
// update. The command line is a test play in a window, so no logo frames come before the title.
// Traced: title, menu and field's first update all see wait 20, with frame counts F, F+1 and F+2.
// The field's later updates see waits 21 and 22, with counts F+3 and F+4.
TEST_F(GameMainTest, ASceneChangeRunsTheNextUpdateInTheSameFrame) {
  ProbeLog title, menu, field;
  title.OnUpdate = [](int) { SetSceneId(1); };
  menu.OnUpdate = [](int) { SetSceneId(0); };
  field.OnUpdate = [&](int n) {
    if (n == 3) display_.PostQuit();
  };
  const int status = RunForm({"TestPlay", "", "Window"}, [&] {
    InstallProbe(TitleScene, title);
    InstallProbe(MenuScene, menu);
    InstallProbe(FieldScene, field);
  });
  // PostQuit from inside an update ends Run with status 0 and no message box.
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(display_.Messages().empty());
  ASSERT_EQ(title.UpdateWaits.size(), 1u);
  ASSERT_EQ(menu.UpdateWaits.size(), 1u);
  ASSERT_EQ(field.UpdateWaits.size(), 3u);
  // Two changes in a row: three updates without a frame wait between them.
  EXPECT_EQ(menu.UpdateWaits[0], title.UpdateWaits[0]);
  EXPECT_EQ(field.UpdateWaits[0], title.UpdateWaits[0]);
  // The field's first pass did not change the scene, so that pass drew and then waited once before
  // the next update.
  EXPECT_EQ(field.UpdateWaits[1], field.UpdateWaits[0] + 1);
  // Each of those passes counted its own frame.
  EXPECT_EQ(menu.FrameCounts[0], title.FrameCounts[0] + 1);
  EXPECT_EQ(field.FrameCounts[0], title.FrameCounts[0] + 2);
  EXPECT_EQ(field.FrameCounts[2], title.FrameCounts[0] + 4);
  // Nothing is drawn in a pass that changed the scene.
  EXPECT_EQ(title.Draws, 0);
  EXPECT_EQ(menu.Draws, 0);
  EXPECT_EQ(field.Draws, 3);
  // The start-up reset: every scene once, then 20 frames before the title.
  EXPECT_EQ(title.UpdateWaits[0], 20);
  EXPECT_EQ(title.Resets, 1);
  // Title and field were each reset exactly once, by the start-up reset; the scene changes
  // themselves reset nothing.
  EXPECT_EQ(field.Resets, 1);
}

TEST_F(GameMainTest, F12HeldThroughTheResetIsWaitedForThenTwentyFrames) {
  ProbeLog title, debug;
  title.OnUpdate = [&](int) { display_.PostQuit(); };
  // Thirty scripted frames each hold F12, so the key is down through wait 30 and up from wait 31
  // onward.
  std::vector<platform::HeadlessFrame> script(30);
  for (auto& frame : script) frame.held = {vk::kF12};
  display_.Script(script);
  const int status = RunForm({}, [&] {
    InstallProbe(TitleScene, title);
    InstallProbe(DebugScene, debug);
  });
  EXPECT_EQ(status, 0);
  // The press at the first wait resets once; its auto-repeat while held does not.
  EXPECT_EQ(title.Resets, 2);
  EXPECT_EQ(debug.Resets, 0);
  // F12 goes up at the 31st wait; 20 more frames, then the title.
  ASSERT_EQ(title.UpdateWaits.size(), 1u);
  EXPECT_EQ(title.UpdateWaits[0], 31 + 20);
}

TEST_F(GameMainTest, TheResetClosesAnOpenDebugEditorWithoutResettingTheDebugScene) {
  ProbeLog title, debug;
  // Both start true, so if the title's update never ran, the expectations below would fail rather
  // than pass by default.
  bool editorOpen = true, started = true;
  title.OnUpdate = [&](int) {
    editorOpen = DebugScene->ValueWindow.Visible();
    started = DebugScene->Started;
    display_.PostQuit();
  };
  const int status = RunForm({"TestPlay"}, [&] {
    InstallProbe(TitleScene, title);
    InstallProbe(DebugScene, debug);
    // The editor open, as F12 would find it in the debug scene.
    DebugScene->Started = true;
    DebugScene->ValueWindow.Setup();
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(editorOpen);
  EXPECT_FALSE(started);
  // No F12 is scripted, so the start-up reset is what hides the value window and clears Started.
  // It does so without calling the debug scene's Reset.
  EXPECT_EQ(debug.Resets, 0);
}

TEST_F(GameMainTest, DrawingIsSkippedWhileLaggingUnlessTheFieldForcesIt) {
  struct Case {
    uint32_t lagMs;
    bool force;
    bool drawn;
  };
  ProbeLog title, field;
  title.OnUpdate = [](int) { SetSceneId(0); };
  const Case cases[] = {{0, false, true}, {200, false, false}, {200, true, true}, {150, false, true}};
  // Holds the field's draw count from the moment case k was set up, so the following odd update
  // can tell whether the pass in between drew.
  int drawsBefore = 0;
  std::vector<bool> drawn;
  // Field update 2k+2 puts the display behind for case k; update 2k+3 notes
  // whether the pass in between drew.
  field.OnUpdate = [&](int n) {
    // Odd updates from 3 onward each record one case's outcome. For example, update 3 records case
    // 0, which update 2 set up; update 9 records case 3 and brings the list to four entries, which
    // posts the quit.
    if (n >= 3 && n % 2 == 1) drawn.push_back(field.Draws > drawsBefore);
    if (drawn.size() == std::size(cases)) {
      display_.PostQuit();
    } else if (n % 2 == 0) {
      // For even n, the case index is n/2-1, so update 2 selects case 0 and update 8 selects case
      // 3.
      const Case& c = cases[static_cast<size_t>(n / 2 - 1)];
      drawsBefore = field.Draws;
      // Timing is reset before the clock is advanced, so the lag for each case is only its own
      // lagMs, not what earlier cases left behind. ForceDraw is set on every case, so a forced
      // case does not carry over into the next one.
      MainDraw->ResetTiming();
      display_.AdvanceClock(c.lagMs);
      FieldScene->ForceDraw = c.force;
    }
  };
  RunForm({}, [&] {
    InstallProbe(TitleScene, title);
    InstallProbe(FieldScene, field);
  });
  // The cases expect 150 ms behind to still draw and 200 ms behind to skip the draw, unless
  // ForceDraw is set.
  ASSERT_EQ(drawn.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(drawn[i], cases[i].drawn) << cases[i].lagMs << " ms behind, force " << cases[i].force;
}

TEST_F(GameMainTest, ABattleTestRunsWhileTheSceneIdIsBattleThenCloses) {
  ProbeLog battle, afterBattle;
  // The battle ends after three frames by leaving scene id 2.
  battle.OnUpdate = [](int n) {
    // Arguments four to seven select troop 1 with formation, condition and terrain 0, so the
    // battle scene starts. Leaving scene 2 on its third update ends the test.
    if (n == 3) SetSceneId(7);
  };
  const int status = RunForm({"BattleTest", "", "Window", "1", "0", "0", "0"}, [&] {
    InstallProbe(BattleScene, battle);
    InstallProbe(GameOverScene, afterBattle);
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(display_.Messages().empty());
  EXPECT_EQ(battle.UpdateWaits.size(), 3u);
  // GameOverScene's probe is the only scene checked after the battle. Its empty log shows the loop
  // stopped rather than running that scene.
  EXPECT_TRUE(afterBattle.UpdateWaits.empty());  // the program closes instead
}

// In these cases, the terrain's backdrop is used only when AutoPlacement is 1, the formation is 0
// and the terrain is non-zero, as with "Plains" for terrain 1. Every other case gets
// BattleTestBackdrop. Signed values parse: "+1" gives troop 1 and "-3" gives formation -3.
TEST_F(GameMainTest, ABattleTestTakesItsSetUpFromArgumentsFourToSeven) {
  TFormZetGameMain form(WithProgram({"BattleTest", "", "Window"}));
  GameMainForm = &form;
  form.FormCreate();
  form.FormShow();
  ZetSystem->BattleTestBackdrop = "TestBack";
  ZetGround->GetOrAdd(1)->Backdrop = "Plains";
  struct Case {
    Args arguments;
    int32_t autoPlacement;
    int32_t troop, formation, condition, terrain;
    const char* backdrop;
  };
  const Case cases[] = {
      {{"1", "0", "0", "0"}, 1, 1, 0, 0, 0, "TestBack"},
      {{"1", "0", "4", "1"}, 1, 1, 0, 4, 1, "Plains"},
      {{"1", "2", "3", "1"}, 1, 1, 2, 3, 1, "TestBack"},
      {{"1", "0", "1", "1"}, 0, 1, 0, 1, 1, "TestBack"},
      {{"1", "0", "1", "1"}, 2, 1, 0, 1, 1, "TestBack"},
      {{"+1", "-3", "2", "1"}, 1, 1, -3, 2, 1, "TestBack"},
      // A terrain whose backdrop is not wanted is never looked up.
      {{"1", "2", "0", "9"}, 1, 1, 2, 0, 9, "TestBack"},
      {{"1", "0", "0", "9"}, 0, 1, 0, 0, 9, "TestBack"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    Args arguments = WithProgram({"BattleTest", "", "Window"});
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    TFormZetGameMain commandLine(arguments);  // only its arguments are read
    GameMainForm = &commandLine;
    ZetBattle->AutoPlacement = c.autoPlacement;
    // The scene id is moved away from 2 before each case, so expecting 2 proves that
    // StartBattleTest set it.
    SetSceneId(6);
    StartBattleTest();
    EXPECT_EQ(CurrentSceneId(), 2);
    EXPECT_EQ(BattleScene->TroopId, c.troop);
    EXPECT_EQ(BattleScene->Formation, c.formation);
    EXPECT_EQ(BattleScene->Condition, c.condition);
    EXPECT_EQ(BattleScene->TerrainId, c.terrain);
    EXPECT_EQ(BattleScene->BackdropName, c.backdrop);
    EXPECT_TRUE(BattleScene->EscapeAllowed);
  }
  GameMainForm = &form;
  form.FormDestroy();
}

// Notes the music and sounds the live system starts.
class AudioNotes : public test::SilentAudio {
 public:
  void PlayMusic(const std::string& file) override { calls.push_back("music " + Own(file)); }
  void PlaySound(const std::string& file, int32_t, int32_t, int32_t) override { calls.push_back("sound " + Own(file)); }
  // Keeps the text after the last slash. With no slash, find_last_of returns npos, and npos + 1
  // wraps to 0, so "Clash" stays "Clash", just as "/music/Clash" becomes "Clash".
  static std::string Own(const std::string& file) { return file.substr(file.find_last_of('/') + 1); }
  std::vector<std::string> calls;
};

// The database party is hero 1, but the test party (heroes 2 and 3) is expected to form the battle
// party. Each test-party member takes its listed level and equipment, and its HP is filled to its
// maximum. The inventory is replaced by 99 of each medicine usable in battle.
TEST_F(GameMainTest, ABattleTestFightsWithTheTestPartyAndEverythingUsableInBattle) {
  TFormZetGameMain form(WithProgram({"BattleTest", "", "Window", "1", "0", "0", "0"}));
  GameMainForm = &form;
  form.FormCreate();
  form.FormShow();
  ZetPlayer->Resize(3);
  for (int id = 1; id <= 3; ++id) {
    TZetPlayerItem& hero = *ZetPlayer->Find(id);
    hero.Name = "Hero" + std::to_string(id);
    // With this curve, max HP is 100 + 10 × level. Hero 2 at test level 5 therefore gets 150, as
    // checked below.
    for (int level = 1; level <= 99; ++level) hero.SetParam(0, level, 100 + 10 * level);  // max HP
  }
  ZetItem->Resize(6);
  const uint8_t kinds[] = {TZetItemItem::kWeapon, TZetItemItem::kMedicine, TZetItemItem::kMedicine,
                           TZetItemItem::kCommon, TZetItemItem::kArmor,    TZetItemItem::kBook};
  for (int id = 1; id <= 6; ++id) ZetItem->Find(id)->Kind = kinds[id - 1];
  // Item 3 is medicine but map-only, so it is expected to be left out of the battle inventory;
  // item 2 is the only one kept.
  ZetItem->Find(3)->MapOnly = true;
  ZetSystem->Party = {1};
  ZetSystem->PartySize = 1;
  ZetSystem->TestParty.Resize(2);
  TZetTestPlayerItem& first = *ZetSystem->TestParty.ItemAt(0);
  first.Hero = 2;
  first.Level = 5;
  first.EquipmentIds = {1, 0, 5, 0, 0};
  TZetTestPlayerItem& second = *ZetSystem->TestParty.ItemAt(1);
  second.Hero = 3;
  // Hero 3 has no level set and its only equipment is item 2, a medicine. The expectations are
  // level 1 and an all-zero equipment array.
  second.EquipmentIds = {2, 0, 0, 0, 0};  // medicine is no weapon
  ZetSystem->Musics[1].Name = "Clash";
  ZetSystem->Sounds[4].Name = "Gong";
  GameSaveData->ClearAll();
  // Hero 2 arrives from a game of its own: higher, hurt and otherwise equipped.
  TZetgPlayerItem& veteran = ZetgPlayer->FindById(2);
  veteran.LevelUpBy(8, false);
  veteran.SetEquipmentRaw(3, 4);
  // The live hero 2 is given a different level, a different piece of equipment and 1 HP, so each
  // expectation below shows the test party's values overriding them.
  veteran.Hp = 1;
  AudioNotes audio;
  // Attached only around StartBattleTest and detached just after it, so the recorded calls are
  // exactly what starting the battle test played.
  ZetgSystem->SetAudio(&audio);

  StartBattleTest();
  ZetgSystem->SetAudio(nullptr);
  EXPECT_EQ(CurrentSceneId(), 2);
  EXPECT_EQ(ZetgPartyInfo->Members, (std::vector<uint16_t>{2, 3}));
  EXPECT_EQ(veteran.Level(), 5);
  EXPECT_EQ(veteran.Equipment, (std::array<uint16_t, 5>{1, 0, 5, 0, 0}));
  EXPECT_EQ(veteran.Hp, veteran.GetMaxHp());
  EXPECT_EQ(veteran.GetMaxHp(), 150);
  EXPECT_EQ(ZetgPlayer->FindById(3).Level(), 1);
  EXPECT_EQ(ZetgPlayer->FindById(3).Equipment, (std::array<uint16_t, 5>{}));
  // Only the medicine usable in battle, 99 of it; equipment took nothing from the inventory.
  EXPECT_EQ(ZetgPartyInfo->ItemIds, (std::vector<uint16_t>{2}));
  EXPECT_EQ(ZetgPartyInfo->ItemCount(2), 99);
  EXPECT_EQ(audio.calls, (std::vector<std::string>{"music Clash", "sound Gong"}));
  form.FormDestroy();
}

// AutoPlacement is 1 for all cases, so the missing terrain 9 with formation 0 needs its backdrop
// and fails. Each malformed, out-of-range or unknown value gives the same missing-troop message.
TEST_F(GameMainTest, BadBattleTestArgumentsRaiseTheMissingTroopMessage) {
  TFormZetGameMain form(WithProgram({"BattleTest", "", "Window"}));
  GameMainForm = &form;
  form.FormCreate();
  form.FormShow();
  const Args cases[] = {
      {},                              // all missing
      {"1", "0", "0"},                 // terrain missing
      {"x", "0", "0", "0"},            // not a number
      {"1", "0x1", "0", "0"},          // not decimal
      {"1", "0", "0", " 0"},           // stray space
      {"1", "", "0", "0"},             // empty
      {"1", "0", "0", "-"},            // a sign alone
      {"1", "0", "0", "99999999999"},  // beyond 32 bits
      {"1", "0", "5", "0"},            // condition beyond pincer
      {"1", "0", "-1", "0"},           // negative condition
      {"1", "0", "0", "-1"},           // negative terrain
      {"77", "0", "0", "0"},           // no such troop
      {"1", "0", "0", "9"},            // no such terrain, its backdrop wanted
  };
  ZetBattle->AutoPlacement = 1;
  for (const Args& rest : cases) {
    SCOPED_TRACE(testing::PrintToString(rest));
    Args arguments = WithProgram({"BattleTest", "", "Window"});
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    TFormZetGameMain commandLine(arguments);  // only its arguments are read
    GameMainForm = &commandLine;
    try {
      StartBattleTest();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      // A parse failure and a failed lookup are not told apart; every case must give the same
      // text.
      EXPECT_EQ(std::string(e.what()), LoadStr(strings::kMissingTroop));
    }
  }
  GameMainForm = &form;
  form.FormDestroy();
}

TEST_F(GameMainTest, TheCurrentMapOwnsItsGraphicsAndGameFilesAreFoundWhateverTheirCase) {
  namespace fs = std::filesystem;
  for (const char* name : {"Kestrel.zdb", "Kestrel.zmt", "Map0001.zmu"}) {
    std::string upper = name;
    // The cast to unsigned char keeps toupper's argument in range for bytes with the high bit set.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    fs::rename(game_.Path() + name, game_.Path() + upper);
  }
  // Called after the renames and before the form looks for its files.
  platform::ForgetFolderListings();
  TFormZetGameMain form(WithProgram({}));
  GameMainForm = &form;
  form.FormCreate();
  form.FormShow();
  ASSERT_NE(CurrentMap, nullptr);
  auto* tiles = dynamic_cast<TZetChipSetGraphic*>(CurrentMap->ChipSetGraphic());
  ASSERT_NE(tiles, nullptr);
  EXPECT_NE(dynamic_cast<TZetCharSetGraphic*>(CurrentMap->CharSetCache()), nullptr);
  CurrentMap->LoadMap(1);
  EXPECT_EQ(CurrentMap->ID, 1);
  // Loading map 1 is expected to point the map's own tile graphic at chipset 1. That graphic is
  // the same object fetched before the load, not a new one.
  EXPECT_EQ(tiles->ChipSet(), TZetChipSet::GetByID(1));
  form.FormDestroy();
  // FormDestroy must clear CurrentMap as well.
  EXPECT_EQ(CurrentMap, nullptr);
}

TEST_F(GameMainTest, ABadBattleTestArgumentEndsTheProgramWithItsMessage) {
  // RunGameMain is the whole program. A non-numeric formation ends it with a non-zero status and
  // exactly one message, and MainDraw and BattleScene are cleared on the way out.
  EXPECT_NE(RunGameMain(WithProgram({"BattleTest", "", "Window", "1", "zero", "0", "0"})), 0);
  ASSERT_EQ(display_.Messages().size(), 1u);
  EXPECT_EQ(display_.Messages()[0], LoadStr(strings::kMissingTroop));
  EXPECT_EQ(MainDraw, nullptr);
  EXPECT_EQ(BattleScene, nullptr);
}

TEST_F(GameMainTest, ACorruptGameFileEndsWithTheBadHeaderMessage) {
  const std::pair<const char*, std::string> cases[] = {
      {"Kestrel.zdb", std::string("\xff\xff\xff\xff\x0f", 5)},
      {"Kestrel.zmt", std::string("\x0aZetMapTre", 10)},
  };
  // Each case writes a complete test game, overwrites one file with bytes whose header is
  // rejected, and runs against a display of its own. Startup stops before the input object is
  // created or after it is freed, leaving MainInput null.
  for (const auto& [file, bytes] : cases) {
    SCOPED_TRACE(file);
    test::TempFolder folder;
    test::WriteTestGame(folder.Path(), test::kTestGameIni);
    folder.Write(file, bytes);
    platform::HeadlessDisplay display;
    platform::SetActiveDisplay(&display);
    EXPECT_NE(RunGameMain({folder.Path() + "kestrel"}), 0);
    ASSERT_EQ(display.Messages().size(), 1u);
    EXPECT_EQ(display.Messages()[0], LoadStr(strings::kBadFileHeader));
    EXPECT_EQ(MainInput, nullptr);
  }
}

TEST_F(GameMainTest, ANormalRunClosesWithStatusZeroAndFreesEverything) {
  // Forty scripted frames, the last one asking to quit, so the run ends after exactly 40 frame
  // waits with status 0.
  std::vector<platform::HeadlessFrame> script(40);
  script.back().quit = true;
  display_.Script(script);
  EXPECT_EQ(RunGameMain(WithProgram({})), 0);
  EXPECT_TRUE(display_.Messages().empty());
  EXPECT_EQ(display_.FrameWaits(), 40);
  // Closing blanks the screen.
  EXPECT_EQ(display_.LastImage(), std::vector<uint16_t>(320 * 240, 0));
  // Each listed global must be null after a normal close.
  for (const void* global : {static_cast<const void*>(MainDraw), static_cast<const void*>(MainInput),
                             static_cast<const void*>(GameDataBase), static_cast<const void*>(FieldScene),
                             static_cast<const void*>(TitleScene), static_cast<const void*>(DebugScene),
                             static_cast<const void*>(GameMainForm)})
    EXPECT_EQ(global, nullptr);
}

TEST_F(GameMainTest, WithoutAssetKitOrFullPackageFlagTheProgramStops) {
  test::TempFolder config;
  // The configuration home points at an empty folder, and the ini clears FullPackageFlag. The
  // program must stop with the asset-kit message before waiting for a single frame.
  test::ScopedEnv xdg("XDG_CONFIG_HOME", config.Path());
  test::TempFolder folder;
  test::WriteTestGame(folder.Path(), "[Kestrel]\nFullPackageFlag=0\n");
  EXPECT_NE(RunGameMain({folder.Path() + "kestrel"}), 0);
  ASSERT_EQ(display_.Messages().size(), 1u);
  EXPECT_EQ(display_.Messages()[0], LoadStr(strings::kAssetKitMissing));
  EXPECT_EQ(display_.FrameWaits(), 0);
}

}  // namespace
}  // namespace kestrel
