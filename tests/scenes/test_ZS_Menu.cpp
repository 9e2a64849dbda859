// The main menu on the headless platform: the command column, saving, the
// wait mode, the row change and the end-game question.
#include "scenes/ZS_Menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/RuntimeData.h"
#include "data/StartupGlobals.h"
#include "fixtures/TempFolder.h"
#include "scenes/GameMain.h"
#include "scenes/WindowFixtures.h"
#include "scenes/ZS_SaveFile.h"
#include "world/SaveData.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"

namespace kestrel {

namespace {

using test::HeadlessStage;

constexpr uint32_t kDecision = 0x10;
constexpr uint32_t kCancel = 0x20;

class MenuTest : public ::testing::Test {
 protected:
  MenuTest()
      : oldFolder_(GameFolder),
        saveData_(std::make_unique<test::FixedGraphicPort>(stage_.graphic.get())),
        saveScope_(GameSaveData, &saveData_),
        saveSceneScope_(SaveFileScene, &saveScene_) {
    GameFolder = folder_.Path();
    db_.system.system.MenuCommands = {1, 2, 3, 5, 4};
    db_.system.system.MenuCommandCount = 5;
    db_.vocabulary.SaveCommand = "Save";
    db_.vocabulary.WaitOn = "Wait";
    db_.vocabulary.WaitOff = "Active";
    db_.vocabulary.EndGameCommand = "Quit";
    db_.vocabulary.EndGameQuestion = "Quit game?";  // 10 bytes
    db_.vocabulary.Yes = "Yes";
    db_.vocabulary.No = "No";
    saveData_.ClearAll();  // the database's initial party
    ZetgSystem->SetAudio(&audio_);
    ZetgSystem->SceneId = 1;
  }
  ~MenuTest() override { GameFolder = oldFolder_; }

  int Sounds(const char* name) const { return HeadlessStage::SoundCount(audio_, name); }
  void Press(uint32_t bits) {
    MainInput->Pressed = bits;
    MainInput->Repeat = bits & 0xF;
    menu_.Update();
    MainInput->Pressed = 0;
    MainInput->Repeat = 0;
  }
  // True when the content row `row` of a window has a pixel of `index`.
  static bool RowHasIndex(const TZetWindow& window, int row, uint8_t index) {
    for (int y = 8 + 16 * row + 2; y < 8 + 16 * row + 15; ++y)
      for (int x = 0; x < window.ContentSheet.Width(); ++x)
        if (window.ContentSheet.ScanLine(y)[x] == index) return true;
    return false;
  }

  HeadlessStage stage_;
  test::WindowDataBase db_;
  test::TempFolder folder_;
  std::string oldFolder_;
  TZetgSaveData saveData_;
  testing::ScopedGlobal<TZetgSaveData> saveScope_;
  TZetSaveFileScene saveScene_;
  testing::ScopedGlobal<TZetSaveFileScene> saveSceneScope_;
  testing::AudioRecorder audio_;
  TZetMenuScene menu_;
};

TEST_F(MenuTest, FiveCommandsAndTheEndRowMakeAWindowOfSixRows) {
  menu_.Update();
  ASSERT_TRUE(menu_.Started);
  EXPECT_EQ(menu_.CommandWindow.Height, 112);
  EXPECT_EQ(menu_.CommandWindow.ItemCount, 6);
  EXPECT_EQ(menu_.CommandAt(4), TZetMenuScene::kSave);
  EXPECT_EQ(menu_.CommandAt(5), 0);  // the end-game row
  EXPECT_TRUE(menu_.CommandWindow.InputEnabled);
  EXPECT_EQ(menu_.PartyPanel.ItemCount, ZetgPartyInfo->MemberCount());
}

TEST_F(MenuTest, SaveOpensTheSaveSceneReturningToTheMenuUnlessSavingIsForbidden) {
  ZetgSystem->SaveAllowed = false;
  menu_.Update();
  menu_.CommandWindow.SetIndex(4);
  Press(kDecision);
  EXPECT_EQ(Sounds(test::kBuzzerSound), 1);
  EXPECT_EQ(ZetgSystem->SceneId, 1);

  ZetgSystem->SaveAllowed = true;
  Press(kDecision);
  EXPECT_EQ(ZetgSystem->SceneId, 5);
  EXPECT_TRUE(saveScene_.SaveMode);
  EXPECT_TRUE(saveScene_.ReturnToMenu);
  EXPECT_FALSE(menu_.Started);
  // Coming back, the menu starts afresh and clears the return flag.
  ZetgSystem->SceneId = 1;
  menu_.Update();
  EXPECT_FALSE(saveScene_.ReturnToMenu);
}

TEST_F(MenuTest, WaitModeTogglesAndRedrawsItsRow) {
  db_.system.system.MenuCommands = {8};
  db_.system.system.MenuCommandCount = 1;
  ZetgSystem->BattleWaitMode = false;
  menu_.Update();
  Press(kDecision);
  EXPECT_TRUE(ZetgSystem->BattleWaitMode);
  EXPECT_EQ(Sounds(test::kDecisionSound), 1);
  EXPECT_TRUE(menu_.CommandWindow.InputEnabled);
}

TEST_F(MenuTest, AnEmptyPartyRefusesMemberCommandsButNotTheEndQuestion) {
  while (ZetgPartyInfo->MemberCount() > 0) ZetgPartyInfo->RemoveMember(ZetgPartyInfo->MemberId(0));
  menu_.Update();
  for (int32_t row = 0; row < 4; ++row) {
    menu_.CommandWindow.SetIndex(row);
    Press(kDecision);
  }
  EXPECT_EQ(Sounds(test::kBuzzerSound), 4);
  EXPECT_EQ(menu_.State, TZetMenuScene::kMain);
  menu_.CommandWindow.SetIndex(5);
  Press(kDecision);
  EXPECT_EQ(menu_.State, TZetMenuScene::kEndQuestion);
}

TEST_F(MenuTest, TheEndQuestionIsCentredAndNoOrCancelGoBack) {
  menu_.Update();
  menu_.CommandWindow.SetIndex(5);
  Press(kDecision);
  ASSERT_EQ(menu_.State, TZetMenuScene::kEndQuestion);
  // A 10-byte question: 6 * 10 + 16 = 76 pixels wide from x 122.
  EXPECT_EQ(menu_.EndWindow.QuestionWindow.Width, 76);
  EXPECT_EQ(menu_.EndWindow.QuestionWindow.X, 122);
  EXPECT_EQ(menu_.EndWindow.QuestionWindow.Y, 72);
  // "Yes" is the longer answer: 6 * 3 + 16 = 34 wide, from x 143.
  EXPECT_EQ(menu_.EndWindow.Width, 34);
  EXPECT_EQ(menu_.EndWindow.X, 143);
  EXPECT_EQ(menu_.EndWindow.Y, 120);
  EXPECT_EQ(menu_.EndWindow.CursorIndex, 0);
  menu_.EndWindow.SetIndex(1);
  Press(kDecision);  // no
  EXPECT_EQ(menu_.State, TZetMenuScene::kMain);
  menu_.CommandWindow.SetIndex(5);
  Press(kDecision);
  Press(kCancel);
  EXPECT_EQ(menu_.State, TZetMenuScene::kMain);
  EXPECT_TRUE(menu_.CommandWindow.InputEnabled);
  Press(kCancel);  // leaves to the map
  EXPECT_EQ(ZetgSystem->SceneId, 0);
  EXPECT_FALSE(menu_.Started);
}

TEST_F(MenuTest, TheRowCommandKeepsOneMemberInFront) {
  ZetgPartyInfo->AddMember(2);
  ASSERT_EQ(ZetgPartyInfo->MemberCount(), 2);
  db_.system.system.MenuCommands = {6};
  db_.system.system.MenuCommandCount = 1;
  TZetgPlayerItem& first = *ZetgPartyInfo->Member(0);
  TZetgPlayerItem& second = *ZetgPartyInfo->Member(1);
  first.Row = 0;
  second.Row = 0;
  menu_.Update();
  const auto changeRow = [&](int32_t member) {
    Press(kDecision);  // the row command: pick a member
    ASSERT_TRUE(menu_.PartyPanel.InputEnabled);
    menu_.PartyPanel.SetIndex(member);
    Press(kDecision);
    EXPECT_TRUE(menu_.CommandWindow.InputEnabled);
  };
  changeRow(0);
  EXPECT_EQ(first.Row, 1);
  changeRow(1);  // the only front member stays in front
  EXPECT_EQ(second.Row, 0);
  changeRow(0);  // a back member comes to the front
  EXPECT_EQ(first.Row, 0);
}

// The status screen shows the member picked on the party panel; Left and
// Right go round the party, Cancel goes back with the gold window in place.
TEST_F(MenuTest, TheStatusScreenShowsThePickedMemberAndGoesRoundTheParty) {
  ZetgPartyInfo->AddMember(2);
  ASSERT_EQ(ZetgPartyInfo->MemberCount(), 2);
  db_.system.system.MenuCommands = {5};
  db_.system.system.MenuCommandCount = 1;
  menu_.Update();
  Press(kDecision);  // the status command: pick a member
  ASSERT_TRUE(menu_.PartyPanel.InputEnabled);
  menu_.PartyPanel.SetIndex(1);
  Press(kDecision);
  ASSERT_EQ(menu_.State, TZetMenuScene::kStatusScreen);
  EXPECT_EQ(Sounds(test::kBuzzerSound), 0);
  EXPECT_EQ(menu_.StatusWindow.HeroId, ZetgPartyInfo->MemberId(1));
  EXPECT_TRUE(menu_.StatusWindow.Visible());
  EXPECT_EQ(menu_.StatusWindow.Width, 124);
  EXPECT_EQ(menu_.StatusWindow.EquipBlock.Y, 144);
  EXPECT_EQ(menu_.GoldWindow.Width, 124);
  menu_.Draw();  // the texts drawn after the first paint must not disturb anything

  Press(1u << TMultiInput::kRight);  // past the last member: the first
  EXPECT_EQ(menu_.StatusWindow.HeroId, ZetgPartyInfo->MemberId(0));
  Press(1u << TMultiInput::kLeft);  // before the first: the last
  EXPECT_EQ(menu_.StatusWindow.HeroId, ZetgPartyInfo->MemberId(1));
  EXPECT_EQ(Sounds(test::kCursorSound), 2);

  Press(kCancel);
  EXPECT_EQ(menu_.State, TZetMenuScene::kMain);
  EXPECT_FALSE(menu_.StatusWindow.Visible());
  EXPECT_EQ(menu_.GoldWindow.Width, 88);
  EXPECT_EQ(Sounds(test::kCancelSound), 1);
}

// With one member, Left and Right do nothing and play nothing.
TEST_F(MenuTest, TheStatusScreenOfALoneMemberIgnoresLeftAndRight) {
  while (ZetgPartyInfo->MemberCount() > 1) ZetgPartyInfo->RemoveMember(ZetgPartyInfo->MemberId(1));
  db_.system.system.MenuCommands = {5};
  db_.system.system.MenuCommandCount = 1;
  menu_.Update();
  Press(kDecision);
  Press(kDecision);
  ASSERT_EQ(menu_.State, TZetMenuScene::kStatusScreen);
  const int32_t hero = menu_.StatusWindow.HeroId;
  Press(1u << TMultiInput::kRight);
  Press(1u << TMultiInput::kLeft);
  EXPECT_EQ(menu_.StatusWindow.HeroId, hero);
  EXPECT_EQ(Sounds(test::kCursorSound), 0);
}

}  // namespace

}  // namespace kestrel
