// The end of a battle: the victory lines, the choice between game over and
// the map after a defeat, the escape roll and what EndBattle writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/ZD_Battle.h"
#include "data/ZD_CmnEvent.h"
#include "data/ZD_Item.h"
#include "data/ZD_Monster.h"
#include "data/ZD_Vocabulary.h"
#include "platform/VirtualKeys.h"
#include "scenes/BattleActionFixtures.h"
#include "world/ZGD_Scripter.h"
#include "world/ZGD_System.h"

namespace kestrel {
namespace {

using testing::BattleGame;

// Each test gets a fresh battle game from BattleGame, which supplies the scene, the world, the
// scripted random draws and the headless display.
class BattleEndTest : public ::testing::Test, public BattleGame {
 protected:
  BattleEndTest() {
    ZetCommonEvent->Resize(1);
    // Failed escapes in the last test show this known line.
    ZetVocabulary->EscapeFailed = "No way out";
  }
};

// VictoryLines gives one line per part earned. Twelve experience becomes "12", a half space, then
// "EXP". Gold 345 becomes "Found", a half space, "345", the currency and "!". Items follow in the
// order passed, so {2, 1} lists Ether before Potion. Only the victory line ends with "\\|"; every
// other line ends with "\\.".
TEST_F(BattleEndTest, VictoryLinesAreBuiltByteForByte) {
  ZetVocabulary->Victory = "Won!";
  ZetVocabulary->ExpGained = "EXP";
  ZetVocabulary->GoldFoundBefore = "Found";
  ZetVocabulary->Currency = "G";
  ZetVocabulary->GoldFoundAfter = "!";
  ZetVocabulary->ItemFound = " found";
  world.Item(1).Name = "Potion";
  world.Item(2).Name = "Ether";
  // "\x01" is the half space, "\\|" and "\\." the wait codes.
  EXPECT_EQ(TZetBattleScene::VictoryLines(12, 345, {2, 1}),
            (std::vector<std::string>{"Won!\\|", "12\x01" "EXP\\.", "Found\x01" "345G!\\.", "Ether found\\.",
                                      "Potion found\\."}));
  // Nothing earned: the victory line alone.
  EXPECT_EQ(TZetBattleScene::VictoryLines(0, 0, {}), std::vector<std::string>{"Won!\\|"});
}

// Experience is 10 + 20 = 30 and goes only to living heroes. Gold is 5 + 7 = 12. A drop chance of
// 0 never drops and 100 always does, so only item 2 reaches the party.
TEST_F(BattleEndTest, AVictoryPaysExperienceToTheLivingGoldAndTheItemsThatDrop) {
  TZetMessageWindow window;
  TZetMessagePool pool;
  testing::ScopedGlobal<TZetMessageWindow> windowScope(MessageWindow, &window);
  testing::ScopedGlobal<TZetMessagePool> poolScope(MessagePool, &pool);
  world.Item(1).Name = "Potion";
  world.Item(2).Name = "Ether";
  TZetMonsterItem& first = *ZetMonster->Find(1);
  first.Experience = 10;
  first.Gold = 5;
  first.DropItem = 1;
  first.DropChance = 0;  // never drops, whatever the draw
  TZetMonsterItem& second = *ZetMonster->Find(2);
  second.Experience = 20;
  second.Gold = 7;
  second.DropItem = 2;
  second.DropChance = 100;
  Start();
  Hero(2).AddState(1);  // dead: no experience
  const int32_t exp1 = Hero(1).Exp();
  const int32_t exp2 = Hero(2).Exp();
  const int32_t gold = ZetgPartyInfo->Gold;
  // The single slot starts at 255 so that any result Victory writes shows as a change; 0 here is
  // the victory code.
  auto slots = std::make_shared<TZetBranchSlots>(1, 255);
  scene.ResultTarget = TZetResultHandle(slots, 0);
  // Each pooled line waits for a key: Enter is tapped every fourth frame.
  std::vector<platform::HeadlessFrame> script(2000);
  // Taps start at frame 3 and repeat every four frames, enough for every pooled line of the
  // victory to be dismissed.
  for (size_t i = 3; i < script.size(); i += 4) script[i].taps = {platform::vk::kReturn};
  stage.display.Script(script);
  // The cap of 3000 frames past the current count makes a message wait that never ends stop the
  // run instead of hanging it.
  stage.display.SetFrameCap(stage.display.FrameWaits() + 3000);
  // Each monster's drop roll draws 0, so chance 100 drops and chance 0 still does not.
  random.Set({0, 0});
  // Victory ends by throwing EZetBattleEnd, after the field scene id is set, the pool is drained
  // and the window is hidden.
  EXPECT_THROW(scene.Victory(), EZetBattleEnd);
  EXPECT_EQ(Hero(1).Exp() - exp1, 30);
  EXPECT_EQ(Hero(2).Exp(), exp2);
  EXPECT_EQ(ZetgPartyInfo->Gold - gold, 12);
  EXPECT_EQ(ZetgPartyInfo->ItemCount(1), 0);
  EXPECT_EQ(ZetgPartyInfo->ItemCount(2), 1);
  EXPECT_EQ((*slots)[0], 0);
  EXPECT_EQ(ZetgSystem->SceneId, 0);
  EXPECT_EQ(pool.Count(), 0);
  EXPECT_FALSE(window.Visible());
}

// Outside an event battle, either the setting of 1 or the battle's own option lets the game go on.
// An event battle ignores the setting, so {true, 1, false} is still game over.
TEST_F(BattleEndTest, ADefeatEndsTheGameUnlessTheBattleOrTheSettingsLetItContinue) {
  struct Row {
    bool eventBattle;
    int32_t setting;  // the battle settings' defeat-continues value
    bool continues;   // the battle's own defeat-continues option
    bool gameOver;
  };
  const Row rows[] = {
      {false, 0, false, true}, {false, 0, true, false}, {false, 1, false, false}, {false, 1, true, false},
      {true, 0, false, true},  {true, 0, true, false},  {true, 1, false, true},   {true, 1, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.eventBattle) + std::to_string(r.setting) + std::to_string(r.continues));
    EXPECT_EQ(TZetBattleScene::DefeatEndsGame(r.eventBattle, r.setting, r.continues), r.gameOver);
  }
}

// Every defeat writes result code 2 to the slot. Returning to the map (scene 0) counts one defeat.
// Only a non-event battle continued by the setting also starts the defeat common event. Game over
// (scene 7) counts no defeat.
TEST_F(BattleEndTest, EndBattleAfterADefeatGoesToGameOverOrBackToTheMap) {
  struct Case {
    bool eventBattle;
    int32_t setting;
    bool continues;
    uint8_t scene;
    bool commonEvent;  // the defeat common event is called on the map
  };
  for (const Case c : {Case{false, 1, false, 0, true}, Case{true, 1, true, 0, false}, Case{true, 1, false, 7, false},
                       Case{false, 0, false, 7, false}}) {
    SCOPED_TRACE(std::to_string(c.eventBattle) + std::to_string(c.setting) + std::to_string(c.continues));
    // Start is called again for each case so that one case's ending does not leak into the next.
    Start();
    ZetBattle->DefeatContinuesValue = c.setting;
    scene.EventBattle = c.eventBattle;
    scene.DefeatContinues = c.continues;
    auto slots = std::make_shared<TZetBranchSlots>(1, 255);
    scene.ResultTarget = TZetResultHandle(slots, 0);
    const int32_t defeats = ZetgPartyInfo->Defeats;
    ZetgScripter->Clear();
    EXPECT_THROW(scene.EndBattle(TZetBattleScene::kResultDefeat), EZetBattleEnd);
    EXPECT_EQ(ZetgSystem->SceneId, c.scene);
    EXPECT_EQ((*slots)[0], 2);
    EXPECT_EQ(ZetgPartyInfo->Defeats - defeats, c.scene == 0 ? 1 : 0);
    EXPECT_EQ(ZetgScripter->IsRunning(), c.commonEvent);
    EXPECT_EQ(scene.EndPhase, TZetBattleScene::kEnded);
    EXPECT_FALSE(scene.EndingBattle);
  }
}

TEST_F(BattleEndTest, ABattleTestEndsOnGameOverThirtyFramesLaterWhateverTheResult) {
  // The frames an ending shows: a victory back to the map against the same
  // ending in a battle test.
  auto framesOfEnding = [this](bool battleTest, uint8_t result) {
    Start();
    scene.BattleTest = battleTest;
    const int before = stage.display.FrameWaits();
    EXPECT_THROW(scene.EndBattle(result), EZetBattleEnd);
    return stage.display.FrameWaits() - before;
  };
  // The first ending is discarded because it hides the screen, which changes how many frames later
  // endings take. The second ending serves as the baseline.
  framesOfEnding(false, TZetBattleScene::kResultVictory);  // the screen is hidden from here on
  const int toMap = framesOfEnding(false, TZetBattleScene::kResultVictory);
  EXPECT_EQ(ZetgSystem->SceneId, 0);
  for (const uint8_t result : {TZetBattleScene::kResultVictory, TZetBattleScene::kResultEscape,
                               TZetBattleScene::kResultDefeat, TZetBattleScene::kResultAborted}) {
    SCOPED_TRACE(result);
    // A battle test adds exactly 30 frames to the ending, and goes to scene 7, whatever the
    // result.
    EXPECT_EQ(framesOfEnding(true, result) - toMap, 30);
    EXPECT_EQ(ZetgSystem->SceneId, 7);
  }
}

// Each failure adds 10 to the chance, with no cap at 100: 85 becomes 95, then 105.
TEST_F(BattleEndTest, EachFailedEscapeRaisesTheChanceByTenAndAFirstStrikeAlwaysFlees) {
  Start();
  // Random(100) = 99 fails below 100 %; the chance climbs on past 100.
  scene.EscapeChance = 85;
  random.Set({99});
  EXPECT_FALSE(scene.TryEscape());
  EXPECT_EQ(scene.EscapeChance, 95);
  random.Set({99});
  EXPECT_FALSE(scene.TryEscape());
  EXPECT_EQ(scene.EscapeChance, 105);
  // A failed escape leaves the command state as it was.
  EXPECT_NE(scene.CommandState, TZetBattleScene::kEscaping);

  // A first strike escapes even with chance 0 and a draw of 99. It plays the escape sound once,
  // puts hero 1 in the escape pose and clears the hero's action.
  scene.EscapeChance = 0;
  scene.FirstStrike = true;
  random.Set({99});
  const int escapes = Sounds(testing::kEscapeSound);
  EXPECT_TRUE(scene.TryEscape());
  EXPECT_EQ(scene.CommandState, TZetBattleScene::kEscaping);
  EXPECT_EQ(Sounds(testing::kEscapeSound) - escapes, 1);
  EXPECT_EQ(Hero(1).Pose, TZetgPlayerItem::kPoseEscape);
  EXPECT_EQ(Hero(1).Action.Kind, TZetgUnitActItem::kNone);
}

}  // namespace
}  // namespace kestrel
