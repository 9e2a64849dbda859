// The debug scene on the headless platform: paging through switches and
// variables, toggling a switch, the value editor, leaving and coming back.
#include "scenes/ZS_Debug.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "data/StartupGlobals.h"
#include "data/ZD_Switch.h"
#include "data/ZD_Variable.h"
#include "platform/VirtualKeys.h"
#include "scenes/SceneFixtures.h"
#include "scenes/ZS_Field.h"
#include "world/ZGD_Monster.h"

namespace kestrel {

namespace {

using namespace test::keys;

class DebugTest : public test::HeadlessSceneTest<TZetDebugScene> {
 protected:
  DebugTest() {
    ZetSwitch->Resize(250);
    ZetVariable->Resize(30);
    NewGame();
    DebugMode = 0;
    DebugSwitchPosition = 0;
    DebugVariablePosition = 0;
    DebugRightIndex = 0;
  }
  ~DebugTest() override {
    DebugMode = 0;
    DebugSwitchPosition = 0;
    DebugVariablePosition = 0;
    DebugRightIndex = 0;
  }

  void Open() {
    ZetgSystem->SceneId = 8;
    scene_.Update();
    ASSERT_TRUE(scene_.Started);
  }
  // From the left window in variable mode: the editor of the variable on `row` of the first range.
  void OpenEditor(int32_t row) {
    Press(kDecision);
    Repeat(kDown, row);
    Press(kDecision);
    ASSERT_TRUE(scene_.ValueWindow.Visible());
  }
};

TEST_F(DebugTest, PagingGoesThroughTheSwitchPagesThenTheVariables) {
  Open();
  Repeat(kDown, 3);  // range row 3: IDs 31-40 at once
  EXPECT_EQ(DebugSwitchPosition, 3);
  struct Step {
    uint32_t key;
    uint8_t mode;
    int32_t position;  // of the mode shown afterwards
  };
  const Step steps[] = {
      {kRight, 0, 13},  // IDs 101-200
      {kRight, 0, 23},  // IDs 201-300, rows past 250 empty
      {kRight, 1, 3},   // the variables' only page, same row
      {kRight, 0, 3},   // back to the first switch page
      {kLeft, 1, 3},    // the variables' last page
      {kLeft, 0, 23},   // the last switch page
      {kLeft, 0, 13},
  };
  for (const Step& step : steps) {
    Repeat(step.key);
    EXPECT_EQ(DebugMode, step.mode);
    EXPECT_EQ(DebugMode == 0 ? DebugSwitchPosition : DebugVariablePosition, step.position);
    EXPECT_EQ(scene_.LeftWindow.CursorIndex, 3);
    EXPECT_TRUE(scene_.LeftWindow.InputEnabled);
    scene_.Draw();
  }
  EXPECT_EQ(Sounds(test::kCursorSound), 3 + 7);
}

TEST_F(DebugTest, EditingVariable5From10) {
  ZetgSystem->SetVariable(5, 10);
  DebugMode = 1;
  Open();
  OpenEditor(4);
  TZetDebugValueWindow& editor = scene_.ValueWindow;
  EXPECT_EQ(editor.CursorIndex, 7);
  EXPECT_EQ(editor.DigitText(), "+0000010");
  Repeat(kDown);  // the last digit wraps from 0 to 9 without a borrow
  EXPECT_EQ(editor.Value, 19);
  Repeat(kLeft);
  Repeat(kUp);
  EXPECT_EQ(editor.Value, 29);
  Repeat(kLeft, 6);
  EXPECT_EQ(editor.CursorIndex, 0);
  Repeat(kLeft);
  EXPECT_EQ(editor.CursorIndex, 0) << "the cursor stops at the sign";
  Repeat(kUp);
  EXPECT_EQ(editor.Value, -29);
  EXPECT_EQ(editor.DigitText(), "-0000029");
  scene_.Draw();
  Press(kDecision);
  EXPECT_EQ(ZetgSystem->GetVariable(5), -29);
  EXPECT_FALSE(editor.Visible());
  EXPECT_TRUE(scene_.RightWindow.InputEnabled);

  Press(kDecision);  // the right window is active again, its cursor still on row 4
  ASSERT_TRUE(editor.Visible());
  Repeat(kUp);
  Press(kCancel);
  EXPECT_EQ(ZetgSystem->GetVariable(5), -29) << "Cancel keeps the old value";
  EXPECT_FALSE(editor.Visible());
}

TEST_F(DebugTest, TheMostNegativeValueEditsWithinRange) {
  TZetDebugValueWindow editor;
  struct Case {
    int32_t value;
    int32_t column;
    uint32_t key;
    int32_t after;
  };
  const Case cases[] = {
      {INT32_MIN, 0, kUp, INT32_MAX},    // no magnitude is lost to the sign
      {INT32_MIN, 7, kUp, INT32_MIN},    // "-2147483", the 3 becomes 4: past the range, kept at its edge
      {INT32_MAX, 1, kDown, 1147483647}, // the 2 becomes 1
      {0, 0, kDown, 0},                  // zero keeps the plus sign
  };
  for (const Case& c : cases) {
    editor.Value = c.value;
    editor.Setup();
    editor.CursorIndex = c.column;
    MainInput->Repeat = c.key;
    editor.Update();
    MainInput->Repeat = 0;
    EXPECT_EQ(editor.Value, c.after) << c.value << " " << c.column;
  }
  editor.Value = INT32_MIN;
  EXPECT_EQ(editor.DigitText(), "-2147483648");
  editor.Paint();
}

TEST_F(DebugTest, ASoftResetClosesAnOpenEditor) {
  ZetgSystem->SetVariable(1, 10);
  DebugMode = 1;
  Open();
  OpenEditor(0);
  Repeat(kUp);
  scene_.CloseForRestart();
  Open();
  EXPECT_FALSE(scene_.ValueWindow.Visible());
  EXPECT_TRUE(scene_.LeftWindow.InputEnabled);
  EXPECT_FALSE(scene_.RightWindow.InputEnabled);
  Press(kDecision);  // opens the right window, stores nothing
  EXPECT_EQ(ZetgSystem->GetVariable(1), 10);
  EXPECT_TRUE(scene_.RightWindow.InputEnabled);
}

TEST_F(DebugTest, ASwitchTogglesAndTheSceneRemembersItsPlaces) {
  Open();
  Press(kDecision);
  Repeat(kDown, 2);
  Press(kDecision);
  EXPECT_EQ(ZetgSystem->GetSwitch(3), 1);
  Press(kDecision);
  EXPECT_EQ(ZetgSystem->GetSwitch(3), 0);
  Press(kDecision);
  Press(kCancel);
  EXPECT_TRUE(scene_.LeftWindow.InputEnabled);
  EXPECT_FALSE(scene_.RightWindow.CursorVisible);
  Press(kCancel);
  EXPECT_EQ(ZetgSystem->SceneId, 0) << "no troop: back to the field";
  EXPECT_FALSE(scene_.Started);
  EXPECT_EQ(DebugRightIndex, 2);

  ZetgMonster->Resize(1);
  Open();
  EXPECT_EQ(scene_.RightWindow.CursorIndex, 2);
  EXPECT_EQ(ZetgSystem->GetSwitch(3), 1);
  Press(kCancel);
  EXPECT_EQ(ZetgSystem->SceneId, 2) << "a troop: back to the battle";
}

TEST_F(DebugTest, ARowPastTheCountCannotBeChosen) {
  DebugMode = 1;
  DebugVariablePosition = 3;  // IDs 31-40 of 30 variables
  Open();
  Press(kDecision);
  world_.audio.calls.clear();
  Press(kDecision);
  EXPECT_FALSE(scene_.ValueWindow.Visible());
  EXPECT_EQ(Sounds(test::kDecisionSound), 0);
}

TEST_F(DebugTest, F9OpensTheSceneFromTheFieldOnlyInTestPlay) {
  struct Case {
    bool testPlay, f9;
    uint8_t scene;
  };
  const bool wasTestPlay = TestPlayMode;
  for (const Case& c : {Case{true, true, 8}, Case{true, false, 0}, Case{false, true, 0}}) {
    TestPlayMode = c.testPlay;
    TZetFieldScene field;
    ZetgSystem->SceneId = 0;
    stage_.display.Hold(platform::vk::kF9, c.f9);
    field.Update();
    stage_.display.Hold(platform::vk::kF9, false);
    EXPECT_EQ(ZetgSystem->SceneId, c.scene) << c.testPlay << c.f9;
  }
  TestPlayMode = wasTestPlay;
}

}  // namespace

}  // namespace kestrel
