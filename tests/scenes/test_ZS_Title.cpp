// The title and game-over scenes on the headless platform, with a screenshot
// of the title screen compared against a stored golden image.
#include "scenes/ZS_Title.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/RuntimeData.h"
#include "data/StartupGlobals.h"
#include "data/StreamUtils.h"
#include "data/ZD_MapTree.h"
#include "fixtures/HeadlessImage.h"
#include "fixtures/TempFolder.h"
#include "graphics/GlimmerPng.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameMain.h"
#include "scenes/WindowFixtures.h"
#include "scenes/ZS_Field.h"
#include "scenes/ZS_GameOver.h"
#include "world/SaveData.h"

namespace kestrel {

namespace {

using test::HeadlessStage;

constexpr uint32_t kDecision = 0x10;

class FieldTransferRecorder : public TZetgFieldTransfer {
 public:
  void SetTeleport(int32_t mapId, int32_t x, int32_t y, int32_t direction) override {
    calls.push_back("teleport " + std::to_string(mapId) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                    std::to_string(direction));
  }
  void ExecuteTeleport() override { calls.push_back("execute"); }
  std::vector<std::string> calls;
};

// A 320x240 8-bit picture of bands and stripes, written as a PNG file.
std::string PicturePng() {
  TBitmap bitmap;
  bitmap.SetSize(kBoardWidth, kBoardHeight, 8);
  for (int i = 0; i < 256; ++i)
    bitmap.Palette[i] = TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3)};
  for (int y = 0; y < kBoardHeight; ++y)
    for (int x = 0; x < kBoardWidth; ++x) bitmap.Row(y)[x] = static_cast<uint8_t>(1 + (x / 20 + y / 15 * 7) % 200);
  TMemoryStream stream;
  SavePngToStream(bitmap, stream);
  return std::string(stream.Data().begin(), stream.Data().end());
}

// Where the golden images of the scene tests live.
std::string GoldenPath(const std::string& name) {
  return std::string(KESTREL_SOURCE_DIR) + "/tests/scenes/golden/" + name;
}

class TitleTest : public ::testing::Test {
 protected:
  TitleTest()
      : oldFolder_(GameFolder),
        saveData_(std::make_unique<test::FixedGraphicPort>(stage_.graphic.get())),
        saveScope_(GameSaveData, &saveData_),
        treeScope_(MapTree, &tree_),
        fieldScope_(FieldScene, &field_) {
    GameFolder = folder_.Path();
    folder_.Write("Title/title.png", PicturePng());
    folder_.Write("GameOver/over.png", PicturePng());
    db_.system.system.TitlePicture = "title";
    db_.system.system.GameOverPicture = "over";
    ZetgSystem->SetAudio(&audio_);
    ZetgSystem->SceneId = 6;
    MainDraw->Board->Brightness = 0;  // as the restart leaves it
    LogoPending = false;
    ShowTitleScreen = false;
    tree_.StartPositions.PartyMapId = 1;
    tree_.StartPositions.PartyX = 5;
    tree_.StartPositions.PartyY = 6;
    saveData_.SetFieldTransfer(&transfer_);
  }
  ~TitleTest() override {
    GameFolder = oldFolder_;
    LogoPending = false;
    ShowTitleScreen = true;
  }

  // True when the content row `row` of the command window has a pixel of `index`.
  bool RowHasIndex(const TZetWindow& window, int row, uint8_t index) const {
    for (int y = 8 + 16 * row + 2; y < 8 + 16 * row + 15; ++y)
      for (int x = 0; x < window.ContentSheet.Width(); ++x)
        if (window.ContentSheet.ScanLine(y)[x] == index) return true;
    return false;
  }
  int Sounds(const char* name) const { return HeadlessStage::SoundCount(audio_, name); }

  HeadlessStage stage_;
  test::WindowDataBase db_;
  test::TempFolder folder_;
  std::string oldFolder_;
  TZetgSaveData saveData_;
  testing::ScopedGlobal<TZetgSaveData> saveScope_;
  TZetMapTree tree_;
  testing::ScopedGlobal<TZetMapTree> treeScope_;
  TZetFieldScene field_;
  testing::ScopedGlobal<TZetFieldScene> fieldScope_;
  FieldTransferRecorder transfer_;
  testing::AudioRecorder audio_;
  TZetTitleScene title_;
};

TEST_F(TitleTest, ContinueIsGreyWithoutSavesAndEnabledBySlotFifteenAlone) {
  title_.Update();  // Start
  ASSERT_TRUE(title_.Started);
  EXPECT_FALSE(title_.ContinueEnabled);
  EXPECT_FALSE(RowHasIndex(title_.CommandWindow, 1, test::SwatchId(0)));  // colour 3, not 0
  EXPECT_TRUE(RowHasIndex(title_.CommandWindow, 0, test::SwatchId(0)));
  // Without the title screen: no picture, the window at y 88, open at once.
  EXPECT_EQ(title_.Picture.Width(), 0);
  EXPECT_EQ(title_.CommandWindow.Y, 88);
  EXPECT_TRUE(title_.CommandWindow.Ready());
  EXPECT_EQ(title_.CommandWindow.Width, 6 * 8 + 16);

  // Continue without a save plays the buzzer.
  title_.CommandWindow.SetIndex(TZetTitleScene::kContinueRow);
  MainInput->Pressed = kDecision;
  title_.Update();
  EXPECT_EQ(Sounds(test::kBuzzerSound), 1);
  EXPECT_EQ(ZetgSystem->SceneId, 6);

  saveData_.Save(15);
  title_.Reset();
  title_.Update();
  EXPECT_TRUE(title_.ContinueEnabled);
  EXPECT_TRUE(RowHasIndex(title_.CommandWindow, 1, test::SwatchId(0)));
}

TEST_F(TitleTest, ASaveOfTheLivePartyEnablesContinueWithItsLeader) {
  saveData_.ClearAll();  // the database's initial party: Alice
  ZetgSystem->SetAudio(&audio_);
  ZetgSystem->SceneId = 6;
  saveData_.Save(7);
  title_.Update();
  EXPECT_TRUE(title_.ContinueEnabled);
  EXPECT_EQ(ZetgSaveHeader->LeaderName, "Alice");
  EXPECT_EQ(ZetgSaveHeader->LeaderLevel, 1);
}

TEST_F(TitleTest, HoldingDecisionCutsTheLogoShort) {
  struct Case {
    bool hold;
    int waits;
  };
  // 10 dark frames, a 10-frame fade in, 20 fixed frames, 60 optional ones, a
  // 10-frame fade out, then the title's own 5-frame fade in.
  for (const Case& c : {Case{false, 115}, Case{true, 55}}) {
    SCOPED_TRACE(c.hold);
    title_.Reset();
    MainDraw->Board->Brightness = 0;
    LogoPending = true;
    stage_.display.Hold(platform::vk::kReturn, c.hold);
    const int before = stage_.display.FrameWaits();
    title_.Update();
    EXPECT_EQ(stage_.display.FrameWaits() - before, c.waits);
    EXPECT_FALSE(LogoPending);
    stage_.display.Hold(platform::vk::kReturn, false);
  }
}

TEST_F(TitleTest, NewGameRunsNewGameAndSwitchesToTheField) {
  title_.Update();
  ASSERT_TRUE(title_.CommandWindow.Ready());
  const int before = stage_.display.FrameWaits();
  MainInput->Pressed = kDecision;
  title_.Update();
  EXPECT_EQ(ZetgSystem->SceneId, 0);
  EXPECT_EQ(transfer_.calls, (std::vector<std::string>{"teleport 1 5 6 0", "execute"}));
  EXPECT_EQ(Sounds(test::kDecisionSound), 1);
  EXPECT_FALSE(title_.Started);
  EXPECT_FALSE(title_.Fresh);
  EXPECT_GE(stage_.display.FrameWaits() - before, 48 + 16);
  EXPECT_EQ(MainDraw->Board->Brightness, 100);  // the field faded in

  // Back at the title without a restart: no opening effects, the cursor on continue.
  ZetgSystem->SceneId = 6;
  title_.Update();
  EXPECT_EQ(title_.CommandWindow.CursorIndex, TZetTitleScene::kContinueRow);
}

TEST_F(TitleTest, ShutdownClosesTheProgramAtTheNextFrameWait) {
  title_.Update();
  title_.CommandWindow.SetIndex(TZetTitleScene::kShutdownRow);
  MainInput->Pressed = kDecision;
  title_.Update();
  EXPECT_TRUE(MainDraw->Terminated());
  EXPECT_EQ(MainDraw->Board->Brightness, 0);
  EXPECT_THROW(MainDraw->WaitFrame(), EGlimmerDrawAbort);
}

TEST_F(TitleTest, TitleScreenMatchesTheGoldenImage) {
  ShowTitleScreen = true;
  title_.Update();
  EXPECT_EQ(title_.CommandWindow.Y, 148);
  EXPECT_EQ(title_.CommandWindow.OpenStep, 1);
  bool titleMusic = false;
  for (const std::string& call : audio_.calls) titleMusic |= call == "play DbMusic1";
  EXPECT_TRUE(titleMusic);
  for (int i = 0; i < 7; ++i) title_.Update();
  ASSERT_TRUE(title_.CommandWindow.Ready());
  title_.Draw();
  MainDraw->Flip();
  const TBitmap shot = test::LastPresentedBitmap(stage_.display);
  ASSERT_EQ(shot.Width, kBoardWidth);

  // The golden image is kept with the sources; KESTREL_UPDATE_GOLDEN=1 writes it anew.
  EXPECT_TRUE(test::MatchesGoldenImage(stage_.display, GoldenPath("title_screen.png")));
}

TEST_F(TitleTest, GameOverShowsItsPictureAndRestartsOnAKey) {
  TZetGameOverScene over;
  ZetgSystem->SceneId = 7;
  const int before = stage_.display.FrameWaits();
  over.Update();
  EXPECT_TRUE(over.Started);
  EXPECT_EQ(stage_.display.FrameWaits() - before, 100);
  over.Update();  // no key: stays
  MainInput->Pressed = kDecision;
  EXPECT_THROW(over.Update(), EGlimmerDrawReset);
  EXPECT_FALSE(over.Started);
  EXPECT_EQ(over.Picture.Width(), 0);
}

}  // namespace
}  // namespace kestrel
