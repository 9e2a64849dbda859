// The battle event commands inside a running battle scene: troop pages that
// abort the battle, make the party or the monsters flee, change the backdrop,
// branch on the last hero command, defeat the monsters and play animations
// with a wait, show a moving picture; the battle command's result cases on
// the map; and the debug scene opened with F9 in the middle of a battle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/StreamUtils.h"
#include "data/StartupGlobals.h"
#include "data/ZD_Animation.h"
#include "data/ZD_Battle.h"
#include "data/ZD_Ground.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Switch.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TileFixtures.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/GlimmerPng.h"
#include "platform/VirtualKeys.h"
#include "scenes/BattleActionFixtures.h"
#include "scenes/ZS_Debug.h"
#include "scenes/ZS_Field.h"
#include "world/ScripterFixtures.h"
#include "world/ZGD_BattleScripter.h"
#include "world/ZGD_Picture.h"
#include "world/ZGD_Scripter.h"

namespace kestrel {
namespace {

using testing::BattleGame;
using testing::L;
using testing::ScopedGlobal;
using testing::Script;

namespace vk = platform::vk;

// Variable `id` := value.
L SetVariable(int32_t id, int32_t value, int32_t indent = 0) { return L{10220, indent, {0, id, 0, 0, 0, value}}; }

// Frames of the headless display with Enter tapped on every fourth.
std::vector<platform::HeadlessFrame> EnterTaps(size_t count) {
  std::vector<platform::HeadlessFrame> frames(count);
  for (size_t i = 3; i < count; i += 4) frames[i].taps = {vk::kReturn};
  return frames;
}

// The battle scene of BattleGame as the program's battle scene, fighting troop
// 1, whose first page runs whenever switch 1 is on.
class BattleCommandTest : public ::testing::Test, public BattleGame {
 protected:
  BattleCommandTest() : sceneScope_(BattleScene, &scene) {
    ZetSwitch->Resize(10);
    TZetBattleEventTrigger& trigger = Page().Trigger;
    trigger.Flags = TZetBattleEventTrigger::kSwitchA;
    trigger.SwitchA = 1;
  }

  TZetBattleEventPageItem& Page() { return *ZetMonGroup->Find(1)->Pages.ItemByIndex(0); }

  // A new game, then the battle's first frame: the battle starts and, with
  // `pageOn`, the page runs as the battle-start page.
  void Begin(bool pageOn) {
    scene.Reset();
    world.NewGame();
    ZetgSystem->SceneId = 2;
    scene.TroopId = 1;
    result_ = std::make_shared<TZetBranchSlots>(1, 255);
    scene.ResultTarget = TZetResultHandle(result_, 0);
    ZetgSystem->SetSwitch(1, pageOn ? 1 : 0);
    scene.Update();
  }
  // Battle frames until the battle is over or `limit` frames ran.
  void RunBattle(int limit = 400) {
    for (int frame = 0; frame < limit && ZetgSystem->SceneId == 2; ++frame) scene.Update();
  }
  uint8_t Result() const { return (*result_)[0]; }

  std::shared_ptr<TZetBranchSlots> result_;

 private:
  ScopedGlobal<TZetBattleScene> sceneScope_;
};

TEST_F(BattleCommandTest, AMonsterHpPageDefeatsTheTroopAndTheBattleIsWon) {
  struct Case {
    bool mayDie;
    uint8_t result;  // 255: the battle goes on
  };
  for (const Case c : {Case{true, TZetBattleScene::kResultVictory}, Case{false, 255}}) {
    SCOPED_TRACE(c.mayDie ? "may die" : "may not die");
    const int32_t die = c.mayDie ? 1 : 0;
    Page().Script = Script({{13110, 0, {0, 1, 0, 999, die}}, {13110, 0, {1, 1, 0, 999, die}}});
    const int defeated = Sounds(testing::kEnemyDefeatedSound);
    Begin(true);
    EXPECT_EQ(Sounds(testing::kEnemyDefeatedSound) - defeated, c.mayDie ? 2 : 0);
    if (!c.mayDie) {
      for (int i = 0; i < 2; ++i) EXPECT_EQ(Monster(i).Hp, 1) << "monster " << i;
      RunBattle(120);
    }
    // The victory's countdown runs in the frames of the page itself, which
    // stops with the last monster.
    EXPECT_EQ(Result(), c.result);
    EXPECT_EQ(ZetgSystem->SceneId, c.mayDie ? 0 : 2);
  }
}

TEST_F(BattleCommandTest, ForcedFlightOfThePartyOrTheMonsters) {
  for (int id = 1; id <= 2; ++id) ZetMonster->Find(id)->Experience = 10;
  struct Case {
    const char* name;
    bool escapeAllowed;
    int32_t who, monster;  // 0 the party, 1 every monster, 2 one monster
    uint8_t result;        // 255: the battle goes on
    int escapeSounds;      // one a fleeing monster; one a hero's escape, one the party's departure
  };
  const Case cases[] = {
      {"the party", true, 0, 0, TZetBattleScene::kResultEscape, 3},
      {"every monster", true, 1, 0, TZetBattleScene::kResultVictory, 2},
      {"monster 1", true, 2, 1, 255, 1},
      {"no escape in this battle", false, 0, 0, 255, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page().Script = Script({{1006, 0, {c.who, c.monster, 0}}});
    scene.EscapeAllowed = c.escapeAllowed;
    const int escapes = Sounds(testing::kEscapeSound);
    world.NewGame();
    const int32_t exp = ZetgPlayer->FindById(1).Exp();
    Begin(true);
    if (c.result == 255) RunBattle(30);
    EXPECT_EQ(Result(), c.result);
    EXPECT_EQ(Sounds(testing::kEscapeSound) - escapes, c.escapeSounds);
    if (c.result == 255) {
      // The battle goes on with whoever stayed.
      EXPECT_EQ(ZetgSystem->SceneId, 2);
      EXPECT_EQ(scene.EscapeChance == 100, c.escapeAllowed) << scene.EscapeChance;
      EXPECT_EQ(Monster(0).Present, 1);
      EXPECT_EQ(Monster(1).Present, c.escapeAllowed ? 0 : 1);
    } else {
      EXPECT_EQ(ZetgSystem->SceneId, 0);
      // Monsters that left give no experience; the battle's end lets the map interpreter run again.
      EXPECT_EQ(ZetgPlayer->FindById(1).Exp(), exp);
      EXPECT_TRUE(scene.Running);
    }
  }
}

TEST_F(BattleCommandTest, ThePartysFlightStopsTheMonstersFromActing) {
  Page().Script = Script({{1006, 0, {0, 0, 0}}});
  scene.EscapeAllowed = true;
  // The battle's start alone: its page makes the party flee, but the frame
  // that would finish the escape does not run.
  world.NewGame();
  ZetgSystem->SceneId = 2;
  scene.TroopId = 1;
  ZetgSystem->SetSwitch(1, 1);
  scene.StartBattle();
  EXPECT_FALSE(scene.Running);
  EXPECT_EQ(scene.CommandState, TZetBattleScene::kEscaping);
  // A monster with a full gauge starts no action while Running is clear.
  Monster(0).Gauge = TZetBattleScene::kFullGauge + 1;
  scene.TickMonsterGauges(scene.GaugeAgilitySum());
  EXPECT_TRUE(scene.ActionQueue.empty());
}

TEST_F(BattleCommandTest, ABackdropPageReplacesTheTerrainBackground) {
  test::TempFolder folder;
  const std::string oldFolder = GameFolder;
  GameFolder = folder.Path();
  {
    TBitmap bitmap;
    bitmap.SetSize(320, 160, 8);
    TMemoryStream stream;
    SavePngToStream(bitmap, stream);
    folder.Write("Backdrop/Cave.png", std::string(stream.Data().begin(), stream.Data().end()));
  }
  // A terrain with two scrolling layers (their pictures empty) is the battle's background.
  TZetGroundItem& layered = *ZetGround->GetOrAdd(1);
  layered.BackgroundKind = 1;
  Page().Script = Script({{13210, 0, {}, "Cave"}});
  scene.TerrainId = 1;
  scene.BackdropName = "";
  Begin(false);
  EXPECT_TRUE(scene.LayeredBackground);
  ZetgSystem->SetSwitch(1, 1);
  scene.RunBattleEvents(nullptr, 3);
  EXPECT_EQ(scene.BackdropName, "Cave");
  EXPECT_EQ(scene.TerrainId, 0);
  EXPECT_FALSE(scene.LayeredBackground);
  EXPECT_EQ(scene.BackdropSheet->Width(), 320);
  EXPECT_EQ(scene.BackdropSheet->Height(), 160);
  scene.Draw();
  GameFolder = oldFolder;
}

TEST_F(BattleCommandTest, BattleBranchesOnTheLastHeroCommand) {
  ZetBattle->Commands.GetOrAdd(1)->Name = "Attack";  // kind 0
  ZetBattle->Commands.GetOrAdd(2)->Name = "Other";
  struct Case {
    int32_t kind, p1, p2;
    bool holds;
  };
  // The first hero (ID 1) attacks monster 0 with command 1.
  const Case cases[] = {
      {4, 0, 0, true},  {4, 1, 0, false},  // the target index
      {5, 1, 1, true},  {5, 1, 2, false},  // the hero and its command
      {5, 2, 1, false},
  };
  std::vector<L> lines;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const int32_t variable = static_cast<int32_t>(i) + 1;
    lines.insert(lines.end(), {L{13310, 0, {c.kind, c.p1, c.p2}}, SetVariable(variable, 1, 1), L{23310, 0},
                               SetVariable(variable, 2, 1), L{23311, 0}});
  }
  Page().Script = Script(lines);

  Begin(false);
  Hero(1).CustomCommands = 1;
  Hero(1).SetBattleCommand(0, 1);
  Hero(1).SetBattleCommand(1, 2);
  for (int i = 0; i < 2; ++i) Hero(i + 1).Gauge = 0, Monster(i).Gauge = 0;
  Hero(1).Gauge = TZetBattleScene::kFullGauge;
  scene.ReadyQueue[0] = 0;
  scene.Update();  // the queue's head gets its commands
  ASSERT_EQ(scene.CommandState, TZetBattleScene::kActorCommand);
  // Decision on the attack row, then Enter takes the first monster.
  stage.display.Script(EnterTaps(12));
  MainInput->Pressed = 0x10;
  scene.Update();
  MainInput->Pressed = 0;
  ASSERT_EQ(scene.LastActorId, 1);
  ASSERT_EQ(scene.LastTargetKind, 3);

  ZetgSystem->SetSwitch(1, 1);
  scene.RunBattleEvents(nullptr, 3);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(ZetgSystem->GetVariable(static_cast<int32_t>(i) + 1), c.holds ? 1 : 2)
        << "kind " << c.kind << " p1 " << c.p1 << " p2 " << c.p2;
  }
}

TEST_F(BattleCommandTest, ABattleAnimationWithAWaitHoldsThePageWhileItPlays) {
  constexpr int32_t kFrames = 10;
  ZetAnimation->Resize(1);
  ZetAnimation->Find(1)->Frames.Resize(kFrames);
  struct Case {
    const char* name;
    std::vector<int32_t> params;  // animation, target, wait, heroes
    bool waits;
  };
  const Case cases[] = {
      {"every monster, waiting", {1, -1, 1, 0, 0}, true},
      {"every monster, not waiting", {1, -1, 0, 0, 0}, false},
      {"hero 2, waiting", {1, 2, 1, 1, 0}, true},
      {"a hero outside the party", {1, 3, 1, 1, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page().Script = Script({{13260, 0, c.params}, SetVariable(1, 1)});
    Begin(false);
    ZetgSystem->SetSwitch(1, 1);
    const int before = stage.display.FrameWaits();
    scene.RunBattleEvents(nullptr, 3);
    EXPECT_EQ(ZetgSystem->GetVariable(1), 1) << "the page ran to its end";
    const int frames = stage.display.FrameWaits() - before;
    if (c.waits)
      EXPECT_GE(frames, 2 * kFrames);
    else
      EXPECT_LT(frames, 2 * kFrames);
    ZetgSystem->SetVariable(1, 0);
  }
}

// Pictures show over the battle as over the map: a troop page's picture
// moves and turns with the battle's frames, is drawn over the battlers but
// under the battle's windows, and goes on moving through the victory's
// countdown and pause until the battle ends.
TEST_F(BattleCommandTest, ATroopPagesPictureMovesTurnsAndIsDrawnInTheBattle) {
  constexpr uint8_t kPictureIndex = 37;
  test::ScopedGameFolder game;
  game.WriteImage("Picture", "Sign", test::MakeIndexedBitmap(16, 16, [](int, int) { return kPictureIndex; }));
  // Picture 1 at (100, 100) turning 8 steps a frame, then on its way to
  // (200, 100) over three seconds (180 frames) without waiting; picture 2
  // still at (200, 160), on the top edge of the status window.
  Page().Script = Script({
      {11110, 0, {1, 0, 100, 100, 0, 100, 0, 0, 100, 100, 100, 100, 1, 8}, "Sign"},
      {11120, 0, {1, 0, 200, 100, 0, 100, 0, 0, 100, 100, 100, 100, 1, 8, 30, 0}},
      {11110, 0, {2, 0, 200, 160, 0, 100, 0, 0, 100, 100, 100, 100, 0, 0}, "Sign"},
  });
  Begin(true);
  ASSERT_EQ(ZetgSystem->SceneId, 2);
  TZetgPictureItem& picture = *ZetgPicture->Items(1);
  ASSERT_EQ(picture.Name, "Sign") << "the battle-start page showed the picture";
  const int32_t framesLeft = picture.FramesLeft;
  const double x = picture.CurrentX, angle = picture.Angle;
  ASSERT_GT(framesLeft, 20);

  constexpr int kFrames = 20;
  for (int frame = 0; frame < kFrames; ++frame) scene.Update();
  ASSERT_EQ(ZetgSystem->SceneId, 2);
  EXPECT_EQ(picture.FramesLeft, framesLeft - kFrames) << "one step of the move a battle frame";
  EXPECT_NEAR(picture.CurrentX, x + (200 - x) * kFrames / framesLeft, 1e-9);
  EXPECT_EQ(picture.CurrentY, 100.0);
  EXPECT_EQ(picture.Angle, angle + 8 * kFrames);

  scene.Draw();
  const TGlimmerBoard& board = *MainDraw->Board;
  const int32_t cx = static_cast<int32_t>(std::lround(picture.CurrentX));
  EXPECT_EQ(test::IndexOfColour(board.ScanLine(100)[cx]), kPictureIndex) << "drawn at its new place";
  EXPECT_NE(test::IndexOfColour(board.ScanLine(100)[100]), kPictureIndex) << "and no longer at its start";
  // Picture 2 covers rows 152..167; the status window starts at row 160.
  ASSERT_TRUE(scene.StatusWindow.Visible());
  ASSERT_EQ(scene.StatusWindow.Y, 160);
  ASSERT_LT(scene.StatusWindow.X, 200);
  EXPECT_EQ(test::IndexOfColour(board.ScanLine(156)[200]), kPictureIndex) << "above the window";
  EXPECT_NE(test::IndexOfColour(board.ScanLine(164)[200]), kPictureIndex) << "the window is drawn over it";

  // The last monster falls. Each frame of the countdown moves the picture on,
  // and so does each frame of the victory's pause, run inside the last one.
  constexpr int kVictoryPause = 30;
  for (int i = 0; i < 2; ++i) scene.DamageHp(Monster(i), 999, 100, 0, 128);
  const int32_t fallen = picture.FramesLeft;
  int updates = 0;
  for (; updates < 200 && ZetgSystem->SceneId == 2; ++updates) {
    const int32_t left = picture.FramesLeft;
    scene.Update();
    if (scene.VictoryPending) {
      EXPECT_EQ(picture.FramesLeft, left - 1) << "countdown frame " << updates;
    }
  }
  ASSERT_EQ(ZetgSystem->SceneId, 0) << "the battle was won";
  EXPECT_EQ(Result(), TZetBattleScene::kResultVictory);
  EXPECT_GE(updates, TZetBattleScene::kEndCountdownFrames) << "the countdown ran in the battle's frames";
  EXPECT_EQ(fallen - picture.FramesLeft, updates + kVictoryPause);
}

// The battle command on the map starts a real battle through the field
// scene; the troop page ends it, and the command's result cases take it up.
TEST_F(BattleCommandTest, TheMapsBattleCommandTakesTheResultOfAnEndedOrFledBattle) {
  TZetFieldScene field;
  ScopedGlobal<TZetFieldScene> fieldScope(FieldScene, &field);
  struct Case {
    const char* name;
    L page;
    int32_t escape;  // the battle command's escape option: 1 an escape ends the event
    int32_t caseRun;  // what the result cases wrote (0: none ran)
    bool eventGoesOn;
  };
  const Case cases[] = {
      {"aborted", {13410}, 2, 0, true},
      {"the party fled", {1006, 0, {0, 0, 0}}, 2, 11, true},
      {"the party fled, which ends the event", {1006, 0, {0, 0, 0}}, 1, 0, false},
      {"won", {13110, 0, {0, 1, 0, 999, 1}}, 2, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZetMonGroup->Find(1)->Members.ItemByIndex(1)->Hidden = true;  // one monster
    Page().Script = Script({c.page});
    world.NewGame();
    ZetgSystem->SetSwitch(1, 1);
    ZetgScripter->StartScript(0, Script({
                                     {10710, 0, {0, 1, 1, c.escape, 1, 0}},
                                     {20710, 0},
                                     SetVariable(2, 10, 1),
                                     {20711, 0},
                                     SetVariable(2, 11, 1),
                                     {20712, 0},
                                     SetVariable(2, 12, 1),
                                     {20713, 0},
                                     SetVariable(3, 1),
                                 }));
    ZetgScripter->Update();
    ASSERT_EQ(ZetgSystem->SceneId, 2) << "the battle command started a battle";
    RunBattle();
    ASSERT_EQ(ZetgSystem->SceneId, 0) << "the battle ended";
    EXPECT_EQ(ZetgWorld.BattleControl, nullptr) << "the commands reach no battle on the map";
    for (int frame = 0; frame < 10 && ZetgScripter->IsRunning(); ++frame) ZetgScripter->Update();
    EXPECT_FALSE(ZetgScripter->IsRunning());
    EXPECT_EQ(ZetgSystem->GetVariable(2), c.caseRun);
    EXPECT_EQ(ZetgSystem->GetVariable(3), c.eventGoesOn ? 1 : 0);
  }
}

TEST_F(BattleCommandTest, F9InABattleOpensTheDebugSceneAndReturnsToTheBattle) {
  TZetDebugScene debug;
  ScopedGlobal<TZetDebugScene> debugScope(DebugScene, &debug);
  DebugMode = 0;
  DebugSwitchPosition = 0;
  DebugRightIndex = 0;
  const bool wasTestPlay = TestPlayMode;
  struct Case {
    bool testPlay;
    bool opens;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.testPlay ? "test play" : "a normal game");
    TestPlayMode = c.testPlay;
    Begin(false);
    ZetgSystem->SetSwitch(2, 0);
    // F9 down for the frame; in the debug scene Enter, Down and Enter toggle
    // switch 2 (the second row), then Escape twice leaves.
    std::vector<platform::HeadlessFrame> frames(16);
    frames[1].taps = {vk::kReturn};
    frames[3].held = {vk::kDown};
    frames[5].taps = {vk::kReturn};
    frames[7].taps = {vk::kEscape};
    frames[9].taps = {vk::kEscape};
    stage.display.Hold(vk::kF9, true);
    stage.display.Script(frames);
    const int before = stage.display.FrameWaits();
    scene.Update();
    stage.display.Hold(vk::kF9, false);
    EXPECT_EQ(ZetgSystem->SceneId, 2);
    EXPECT_EQ(ZetgSystem->GetSwitch(2), c.opens ? 1 : 0);
    EXPECT_EQ(stage.display.FrameWaits() - before >= 9, c.opens);
    EXPECT_FALSE(debug.Started) << "the debug scene was left";
    // The battle goes on where it was.
    EXPECT_TRUE(scene.Started);
    EXPECT_EQ(ZetgWorld.BattleControl, static_cast<TZetgBattleControl*>(&scene.Links));
    scene.Update();
    EXPECT_EQ(ZetgSystem->SceneId, 2);
  }
  TestPlayMode = wasTestPlay;
}

}  // namespace
}  // namespace kestrel
