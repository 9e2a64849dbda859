// The save and load scene on the headless platform: slot choice, scrolling,
// saving, loading, and the title's continue opening it.
#include "scenes/ZS_SaveFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/RuntimeData.h"
#include "data/StartupGlobals.h"
#include "data/StreamUtils.h"
#include "fixtures/TempFolder.h"
#include "platform/Files.h"
#include "scenes/GameMain.h"
#include "scenes/WindowFixtures.h"
#include "scenes/ZS_Field.h"
#include "scenes/ZS_Title.h"
#include "world/SaveData.h"

namespace kestrel {

namespace {

using test::HeadlessStage;

constexpr uint32_t kDown = 0x1;
constexpr uint32_t kUp = 0x8;
constexpr uint32_t kDecision = 0x10;
constexpr uint32_t kCancel = 0x20;

std::string ReadFile(const std::string& path) {
  TMemoryStream stream;
  stream.LoadFromFile(path);
  return std::string(stream.Data().begin(), stream.Data().end());
}

// A chunk whose writing fails, as a full disk or a read-only folder makes it fail.
class FailingChunk : public TCatalogStreamObject {
 public:
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) const override {
    if (fail) throw EWriteError("Cannot write file: disk full");
  }
  bool fail = false;
};

class SaveFileTest : public ::testing::Test {
 protected:
  SaveFileTest()
      : oldFolder_(GameFolder),
        saveData_(std::make_unique<test::FixedGraphicPort>(stage_.graphic.get())),
        saveScope_(GameSaveData, &saveData_),
        fieldScope_(FieldScene, &field_),
        sceneScope_(SaveFileScene, &scene_) {
    GameFolder = folder_.Path();
    db_.vocabulary.File = "File";
    db_.vocabulary.SavePrompt = "Save where?";
    db_.vocabulary.LoadPrompt = "Load which?";
    saveData_.ClearAll();  // the database's initial party: Alice
    ZetgSystem->SetAudio(&audio_);
    ZetgSystem->SceneId = 5;
  }
  ~SaveFileTest() override { GameFolder = oldFolder_; }

  int Sounds(const char* name) const { return HeadlessStage::SoundCount(audio_, name); }
  void Press(uint32_t bits) {
    MainInput->Pressed = bits;
    scene_.Update();
    MainInput->Pressed = 0;
  }
  // Saves a slot, making sure its timestamp is later than every save before it.
  void SaveSlot(int slot) {
    const double before = NowAsDateTime();
    for (int i = 0; i < 1000000 && NowAsDateTime() <= before; ++i) {
    }
    saveData_.Save(slot);
  }

  HeadlessStage stage_;
  test::WindowDataBase db_;
  test::TempFolder folder_;
  std::string oldFolder_;
  TZetgSaveData saveData_;
  testing::ScopedGlobal<TZetgSaveData> saveScope_;
  TZetFieldScene field_;
  testing::ScopedGlobal<TZetFieldScene> fieldScope_;
  testing::AudioRecorder audio_;
  TZetSaveFileScene scene_;
  testing::ScopedGlobal<TZetSaveFileScene> sceneScope_;
};

TEST_F(SaveFileTest, SavingToSlotTwoWritesTheFileAndTheNextSaveStartsThere) {
  scene_.SaveMode = true;
  scene_.ReturnToMenu = true;
  scene_.Update();  // Start
  ASSERT_TRUE(scene_.Started);
  EXPECT_EQ(scene_.CursorSlot, 1);
  EXPECT_EQ(scene_.HelpWindow.Text(), "Save\x01where?");  // spaces as half spaces
  Press(kDown);
  EXPECT_EQ(scene_.CursorSlot, 2);
  EXPECT_EQ(scene_.TopSlot, 1);  // slot 2 is still on the page: no scroll
  EXPECT_EQ(scene_.ScrollOffset, 0);
  Press(kDecision);
  EXPECT_TRUE(platform::FileExists(saveData_.SaveFileName(2)));
  EXPECT_EQ(ZetgSystem->LastSaveSlot, 2);
  EXPECT_EQ(ZetgSystem->SaveCount, 1);
  EXPECT_EQ(ZetgSystem->SceneId, 1);  // back to the menu
  EXPECT_FALSE(scene_.Started);

  // The file holds the slot number already, so a load brings it back too.
  ZetgSystem->LastSaveSlot = 1;
  ASSERT_TRUE(saveData_.Load(2));
  EXPECT_EQ(ZetgSystem->LastSaveSlot, 2);
  ZetgSystem->SetAudio(&audio_);
  scene_.Update();  // a new Start
  EXPECT_EQ(scene_.CursorSlot, 2);
  EXPECT_TRUE(scene_.SlotWindow(2).Timestamp > 0);
  EXPECT_TRUE(scene_.SlotWindow(2).InputEnabled);
}

TEST_F(SaveFileTest, LoadModeStartsOnTheNewestSaveWithItsPageShown) {
  SaveSlot(3);
  SaveSlot(9);
  scene_.Update();
  EXPECT_EQ(scene_.HelpWindow.Text(), "Load\x01which?");
  EXPECT_EQ(scene_.CursorSlot, 9);
  EXPECT_EQ(scene_.TopSlot, 7);  // slots 7-9 visible
  scene_.Draw();
  EXPECT_EQ(scene_.SlotWindow(7).Y, 40);
  EXPECT_EQ(scene_.SlotWindow(9).Y, 168);
}

TEST_F(SaveFileTest, ALastSaveSlotOutOfRangeIsClampedAndSlotFifteenShowsTheLastPage) {
  for (const auto& [last, cursor, top] : {std::tuple{15, 15, 13}, std::tuple{99, 15, 13}, std::tuple{-4, 1, 1}}) {
    SCOPED_TRACE(last);
    scene_.Reset();
    scene_.SaveMode = true;
    ZetgSystem->LastSaveSlot = last;
    scene_.Update();
    EXPECT_EQ(scene_.CursorSlot, cursor);
    EXPECT_EQ(scene_.TopSlot, top);
  }
}

TEST_F(SaveFileTest, ScrollingTakesEightFramesAndIgnoresInputMeanwhile) {
  scene_.SaveMode = true;
  scene_.Update();
  Press(kDown);
  Press(kDown);
  ASSERT_EQ(scene_.CursorSlot, 3);
  Press(kDown);  // slot 4 leaves the page: scroll by one slot
  EXPECT_EQ(scene_.CursorSlot, 4);
  EXPECT_EQ(scene_.TopSlot, 2);
  EXPECT_EQ(scene_.ScrollOffset, -64);
  for (int frame = 1; frame < 8; ++frame) {
    Press(kDown | kUp);  // ignored while the list moves
    EXPECT_EQ(scene_.CursorSlot, 4);
    EXPECT_EQ(scene_.ScrollOffset, -64 + 8 * frame);
  }
  Press(kDown);  // the eighth frame ends the scroll before input is read
  EXPECT_EQ(scene_.CursorSlot, 5);
  EXPECT_EQ(Sounds(test::kCursorSound), 4);
}

TEST_F(SaveFileTest, AnEmptySlotInLoadModeBuzzesAndStays) {
  SaveSlot(3);
  scene_.Update();
  ASSERT_EQ(scene_.CursorSlot, 3);
  Press(kUp);
  Press(kDecision);
  EXPECT_EQ(Sounds(test::kBuzzerSound), 1);
  EXPECT_TRUE(scene_.Started);
  EXPECT_EQ(ZetgSystem->SceneId, 5);
  Press(kCancel);  // from the title's continue, cancel goes back to the title
  EXPECT_EQ(ZetgSystem->SceneId, 6);
  EXPECT_EQ(Sounds(test::kCancelSound), 1);
}

TEST_F(SaveFileTest, LoadingASlotRestoresTheGameAndGoesToTheMap) {
  ZetgSystem->SetVariable(5, 42);
  SaveSlot(4);
  ZetgSystem->SetVariable(5, 0);
  scene_.Update();
  ASSERT_EQ(scene_.CursorSlot, 4);
  Press(kDecision);
  EXPECT_EQ(ZetgSystem->GetVariable(5), 42);
  EXPECT_EQ(ZetgSystem->SceneId, 0);
  EXPECT_FALSE(scene_.Started);
}

TEST_F(SaveFileTest, ASlotThatCannotBeLoadedBuzzesAndStaysOnTheLoadScreen) {
  SaveSlot(4);
  scene_.Update();
  ASSERT_EQ(scene_.CursorSlot, 4);
  // The file breaks after the screen read its header.
  TMemoryStream broken;
  const std::string bytes = ReadFile(saveData_.SaveFileName(4));
  broken.WriteBuffer(bytes.data(), bytes.size() / 2);
  broken.SaveToFile(saveData_.SaveFileName(4));
  ZetgSystem->SetVariable(5, 7);
  Press(kDecision);
  EXPECT_EQ(Sounds(test::kBuzzerSound), 1);
  EXPECT_EQ(ZetgSystem->SceneId, 5);
  EXPECT_TRUE(scene_.Started);
  EXPECT_EQ(ZetgSystem->GetVariable(5), 7);  // the running game as it was
}

// A slot that fails to load brings back the music that played before the
// choice (the load had faded it out and stopped it); music that was stopped stays off.
TEST_F(SaveFileTest, ASlotThatCannotBeLoadedBringsBackTheMusicThatPlayed) {
  SaveSlot(4);
  TMemoryStream broken;
  const std::string bytes = ReadFile(saveData_.SaveFileName(4));
  broken.WriteBuffer(bytes.data(), bytes.size() / 2);
  broken.SaveToFile(saveData_.SaveFileName(4));
  for (const bool playing : {true, false}) {
    SCOPED_TRACE(playing ? "music playing" : "music stopped");
    TZetMusic theme;
    theme.Name = "Theme";
    theme.FadeIn = 1000;
    theme.Volume = 80;
    ZetgSystem->PlayMusic(theme, true);
    if (!playing) ZetgSystem->StopMusic();
    scene_.Reset();
    scene_.Update();  // Start
    ASSERT_EQ(scene_.CursorSlot, 4);
    audio_.calls.clear();
    Press(kDecision);
    ASSERT_EQ(Sounds(test::kBuzzerSound), 1);
    ASSERT_TRUE(scene_.Started);
    std::vector<std::string> music;
    for (const std::string& call : audio_.calls)
      if (call.rfind("sound ", 0) != 0) music.push_back(call);
    if (playing) {
      EXPECT_EQ(music, (std::vector<std::string>{"fadeout 800", "stop", "play Theme", "fadein 1000", "volume 80",
                                                 "tempo 100", "balance 50"}));
    } else {
      EXPECT_EQ(music, (std::vector<std::string>{"stop"}));
    }
    EXPECT_EQ(ZetgSystem->MusicStopped, !playing);
    EXPECT_EQ(ZetgSystem->CurrentMusic.Name, "Theme");
  }
}

TEST_F(SaveFileTest, AFailingSaveBuzzesKeepsTheOldFileAndTheGameRuns) {
  SaveSlot(1);
  const std::string old = ReadFile(saveData_.SaveFileName(1));
  auto chunk = std::make_shared<FailingChunk>();
  FailingChunk* failing = chunk.get();
  saveData_.Unregister(TZetgSaveData::kCommonEventChunk);
  saveData_.Register({TZetgSaveData::kCommonEventChunk, failing, [] {}, {}, {}, [chunk]() mutable { chunk.reset(); }});
  failing->fail = true;
  scene_.SaveMode = true;
  ZetgSystem->LastSaveSlot = 1;
  const int32_t count = ZetgSystem->SaveCount;
  scene_.Update();
  Press(kDecision);
  EXPECT_EQ(Sounds(test::kBuzzerSound), 1);
  EXPECT_EQ(ReadFile(saveData_.SaveFileName(1)), old);
  EXPECT_EQ(ZetgSystem->SaveCount, count);
  EXPECT_TRUE(scene_.Started);
  EXPECT_EQ(ZetgSystem->SceneId, 5);
  Press(kCancel);  // an event's save goes back to the map
  EXPECT_EQ(ZetgSystem->SceneId, 0);
}

TEST_F(SaveFileTest, TheTitlesContinueOpensTheLoadScreen) {
  SaveSlot(2);
  TZetTitleScene title;
  ZetgSystem->SceneId = 6;
  LogoPending = false;
  ShowTitleScreen = false;
  scene_.SaveMode = true;  // left over from an earlier save
  title.Update();
  ASSERT_TRUE(title.ContinueEnabled);
  title.CommandWindow.SetIndex(TZetTitleScene::kContinueRow);
  MainInput->Pressed = kDecision;
  title.Update();
  MainInput->Pressed = 0;
  ShowTitleScreen = true;
  EXPECT_EQ(ZetgSystem->SceneId, 5);
  EXPECT_FALSE(scene_.SaveMode);
  scene_.Update();
  EXPECT_EQ(scene_.CursorSlot, 2);
}

}  // namespace

}  // namespace kestrel
