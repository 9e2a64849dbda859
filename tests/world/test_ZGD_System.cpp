/*
 * Exercises the live system record TZetgSystem against a recording audio fake, a graphic fake and
 * a scoped database system. Switches and variables grow on write and read zero outside their
 * range. Music, sound, transition and system-graphic setters keep an override only when it differs
 * from the database, so values equal to the database follow later database edits. Playback tests
 * check the exact call sequence the audio fake records. Save tests check the chunk layout,
 * byte-for-byte round trips and how loading repairs out-of-range or inconsistent data.
 */
#include "world/ZGD_System.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "data/ErrorMessage.h"
#include "data/RuntimeData.h"
#include "graphics/GR_System.h"
#include "platform/Files.h"
#include "fixtures/ChunkBuilder.h"
#include "fixtures/ImageFixtures.h"
#include "fixtures/TempFolder.h"
#include "world/LiveStateFixtures.h"

namespace kestrel {
namespace {

using testing::AudioRecorder;
using testing::Bytes;
using testing::ChunkBuilder;
using testing::GraphicRecorder;
using testing::LoadBytes;
using testing::QuietGraphic;
using testing::RecordChunks;
using testing::SaveBytes;
using testing::ScopedDataBaseSystem;

// Builds a music value in one call; the argument order is the order the audio fake logs fadein,
// volume, tempo and balance after a play.
TZetMusic Music(const std::string& name, int32_t fade, int32_t volume, int32_t tempo, int32_t balance) {
  TZetMusic music;
  music.Name = name;
  music.FadeIn = fade;
  music.Volume = volume;
  music.Tempo = tempo;
  music.Balance = balance;
  return music;
}

// Volume defaults to 100; every other field keeps TZetSound's own default.
TZetSound Sound(const std::string& name, int32_t volume = 100) {
  TZetSound sound;
  sound.Name = name;
  sound.Volume = volume;
  return sound;
}

// Members are built in declaration order and destroyed in reverse, so the database exists before
// the system reads it, and the system is destroyed before the audio recorder and database it
// points at.
class LiveSystemTest : public ::testing::Test {
 protected:
  // Tests clear audio.calls before acting so that calls made during setup stay out of their
  // expectations.
  LiveSystemTest() { system.SetAudio(&audio); }

  ScopedDataBaseSystem db;
  AudioRecorder audio;
  TZetgSystem system{QuietGraphic()};
};

// SetSwitch(500, 1) grows the array to exactly 500 entries with ID 500 as the last, so IDs are
// 1-based: 0, negatives, 501 and INT32_MAX all read 0.
TEST_F(LiveSystemTest, SwitchesOutsideTheArrayReadOffAndWritesGrowItExactly) {
  system.SetSwitch(500, 1);
  EXPECT_EQ(system.SwitchCount, 500);
  EXPECT_EQ(system.Switches.size(), 500u);
  struct Case {
    int32_t id;
    uint8_t expected;
  };
  for (const Case& c : {Case{0, 0}, Case{-3, 0}, Case{1, 0}, Case{499, 0}, Case{500, 1}, Case{501, 0},
                        Case{2147483647, 0}}) {
    EXPECT_EQ(system.GetSwitch(c.id), c.expected) << "switch " << c.id;
  }
  // Writes to IDs 0 and -1 change nothing; the count stays 500 afterwards.
  system.SetSwitch(0, 1);
  system.SetSwitch(-1, 1);
  system.SetSwitch(20, 1);  // below the count: no shrink, no growth
  EXPECT_EQ(system.SwitchCount, 500);
  EXPECT_EQ(system.GetSwitch(20), 1);
}

// Both extremes of int32 are stored unchanged, and the count follows the highest ID written (7),
// not the first (3).
TEST_F(LiveSystemTest, VariablesFollowTheSameRulesOverSigned32BitValues) {
  system.SetVariable(3, -2147483647 - 1);
  system.SetVariable(7, 2147483647);
  EXPECT_EQ(system.VariableCount, 7);
  EXPECT_EQ(system.GetVariable(3), -2147483647 - 1);
  EXPECT_EQ(system.GetVariable(7), 2147483647);
  EXPECT_EQ(system.GetVariable(4), 0);
  EXPECT_EQ(system.GetVariable(0), 0);
  EXPECT_EQ(system.GetVariable(8), 0);
  EXPECT_EQ(system.GetVariable(-7), 0);
}

// kMaxSwitchId + 1 and 2,000,000,000 leave both counts at 0, while kMaxSwitchId itself is
// accepted, so the cap is inclusive.
TEST_F(LiveSystemTest, IdsAboveTheCapAreIgnoredInsteadOfAllocatingHugeArrays) {
  system.SetSwitch(TZetgSystem::kMaxSwitchId + 1, 1);
  system.SetVariable(2000000000, 5);
  EXPECT_EQ(system.SwitchCount, 0);
  EXPECT_EQ(system.VariableCount, 0);
  system.SetSwitch(TZetgSystem::kMaxSwitchId, 1);
  EXPECT_EQ(system.GetSwitch(TZetgSystem::kMaxSwitchId), 1);
}

// A copy of database music slot 1 passed to the setter is stored as an empty-named override, and
// BattleMusic() falls back to the database. Because the empty override is what gets saved, an edit
// made to the database after the load still shows through.
TEST_F(LiveSystemTest, MusicOverrideEqualToTheDataBaseIsStoredEmptyAndFollowsTheDataBase) {
  TZetMusic same;
  same.Assign(db.system.Musics[1]);
  system.SetBattleMusic(same);
  EXPECT_EQ(system.MusicOverrides[1].Name, "");
  EXPECT_EQ(system.BattleMusic().Name, "DbMusic2");

  // The save carries the empty override; a later database change shows through.
  TZetgSystem loaded{QuietGraphic()};
  loaded.SetAudio(&audio);
  LoadBytes(loaded, SaveBytes(system));
  db.system.Musics[1].Name = "EditedBattle";
  EXPECT_EQ(loaded.BattleMusic().Name, "EditedBattle");
}

// Equality compares more than the name: DbMusic4 with volume 60 is still kept as an override,
// while the untouched slots report DbMusic1 and DbMusic7 from the database.
TEST_F(LiveSystemTest, DifferentMusicOverrideSurvivesSaveAndLoad) {
  system.SetGameOverMusic(Music("Doom", 300, 70, 90, 20));
  system.SetInnMusic(Music("DbMusic4", 0, 60, 100, 50));  // same name, other volume: still an override
  TZetgSystem loaded{QuietGraphic()};
  loaded.SetAudio(&audio);
  LoadBytes(loaded, SaveBytes(system));
  EXPECT_TRUE(loaded.GameOverMusic().Equals(Music("Doom", 300, 70, 90, 20)));
  EXPECT_EQ(loaded.InnMusic().Volume, 60);
  EXPECT_EQ(loaded.TitleMusic().Name, "DbMusic1");
  EXPECT_EQ(loaded.Vehicle3Music().Name, "DbMusic7");
}

// The cancel sound lives in database slot 2 (DbSound3). Its setter logs a release of the current
// sound, then a load of the new one. Setting it back to the database value stores an empty
// override but still swaps the preloaded sound. The item-use sound is not one of the preloaded
// interface sounds, so its setter makes no audio calls.
TEST_F(LiveSystemTest, InterfaceSoundSetterReleasesTheOldSoundAndPreloadsTheNew) {
  audio.calls.clear();
  system.SetCancelSound(Sound("Cancel2"));
  EXPECT_EQ(audio.calls, (std::vector<std::string>{"release DbSound3", "load Cancel2"}));
  EXPECT_EQ(system.CancelSound().Name, "Cancel2");

  audio.calls.clear();
  TZetSound same;
  same.Assign(db.system.Sounds[2]);
  system.SetCancelSound(same);
  EXPECT_EQ(system.SoundOverrides[2].Name, "");
  EXPECT_EQ(audio.calls, (std::vector<std::string>{"release Cancel2", "load DbSound3"}));

  audio.calls.clear();
  system.SetItemUseSound(Sound("Potion"));
  EXPECT_TRUE(audio.calls.empty());
  EXPECT_EQ(system.ItemUseSound().Name, "Potion");
}

// Clear loads database sounds 1 to 4 in slot order.
TEST_F(LiveSystemTest, ClearPreloadsTheFourInterfaceSoundsInOrder) {
  audio.calls.clear();
  system.Clear();
  EXPECT_EQ(audio.calls,
            (std::vector<std::string>{"load DbSound1", "load DbSound2", "load DbSound3", "load DbSound4"}));
}

// 255 in TransitionOverrides marks "same as the database". Setting 4, the database's kind for slot
// 3, stores 255, while 0 is kept as a real override. Untouched slots such as teleport erase report
// the database value 1.
TEST_F(LiveSystemTest, TransitionEqualToTheDataBaseIsStoredAs255) {
  system.SetBattleStartShowTransition(4);  // the database's kind
  EXPECT_EQ(system.TransitionOverrides[3], 255);
  EXPECT_EQ(system.BattleStartShowTransition(), 4);
  system.SetBattleStartShowTransition(0);
  EXPECT_EQ(system.TransitionOverrides[3], 0);
  EXPECT_EQ(system.BattleStartShowTransition(), 0);
  EXPECT_EQ(system.TeleportEraseTransition(), 1);
}

// The steps run in order against one system, so each depends on the state the previous ones left.
// Replaying the current piece only updates volume, tempo and balance. Forcing, a prior fade-out or
// another name restarts with play and fadein. A second fade-out logs nothing, and "(OFF)" stops
// instead of playing. Name matching is case-sensitive, since "(off)" plays as a piece.
TEST_F(LiveSystemTest, PlayMusicRestartsOnlyWhenForcedStoppedOrAnotherPiece) {
  struct Step {
    const char* what;
    std::function<void()> action;
    std::vector<std::string> calls;
  };
  const std::vector<Step> steps = {
      {"first piece", [&] { system.PlayMusic(Music("Town", 500, 80, 100, 50)); },
       {"play Town", "fadein 500", "volume 80", "tempo 100", "balance 50"}},
      {"same piece, new levels", [&] { system.PlayMusic(Music("Town", 0, 40, 120, 30)); },
       {"volume 40", "tempo 120", "balance 30"}},
      {"same piece forced", [&] { system.PlayMusic(Music("Town", 0, 40, 120, 30), true); },
       {"play Town", "fadein 0", "volume 40", "tempo 120", "balance 30"}},
      {"fade out", [&] { system.FadeOutMusic(1000); }, {"fadeout 1000"}},
      {"second fade out", [&] { system.FadeOutMusic(1000); }, {}},
      {"same piece after fade", [&] { system.PlayMusic(Music("Town", 0, 40, 120, 30)); },
       {"play Town", "fadein 0", "volume 40", "tempo 120", "balance 30"}},
      {"silence", [&] { system.PlayMusic(Music("(OFF)", 0, 100, 100, 50)); },
       {"stop", "volume 100", "tempo 100", "balance 50"}},
      {"other letter case is another piece", [&] { system.PlayMusic(Music("(off)", 0, 100, 100, 50)); },
       {"play (off)", "fadein 0", "volume 100", "tempo 100", "balance 50"}},
      {"stop", [&] { system.StopMusic(); }, {"stop"}},
  };
  // Calls are cleared before each step so that each expectation covers that step alone.
  for (const Step& step : steps) {
    audio.calls.clear();
    step.action();
    EXPECT_EQ(audio.calls, step.calls) << step.what;
  }
  // After StopMusic the flag is set, but CurrentMusic still holds the last piece's name.
  EXPECT_TRUE(system.MusicStopped);
  EXPECT_EQ(system.CurrentMusic.Name, "(off)");
}

// CurrentMusic itself is passed as the argument. The call is treated as a same-piece update and
// the stored name is still "Cave" afterwards.
TEST_F(LiveSystemTest, PlayMusicOfTheCurrentMusicItselfKeepsItsValues) {
  system.PlayMusic(Music("Cave", 0, 55, 100, 50));
  system.MemorizedMusic.Assign(system.CurrentMusic);
  audio.calls.clear();
  system.PlayMusic(system.CurrentMusic);
  EXPECT_EQ(audio.calls, (std::vector<std::string>{"volume 55", "tempo 100", "balance 50"}));
  EXPECT_EQ(system.CurrentMusic.Name, "Cave");
}

// Only the exact "(OFF)" is skipped; "(Off)" is played and logged with its volume 70, followed by
// the two other values the fake records.
TEST_F(LiveSystemTest, PlaySoundSkipsOnlyTheExactOffName) {
  audio.calls.clear();
  system.PlaySound(Sound("(OFF)"));
  EXPECT_TRUE(audio.calls.empty());
  system.PlaySound(Sound("(Off)", 70));
  EXPECT_EQ(audio.calls, (std::vector<std::string>{"sound (Off) 70 100 50"}));
}

// Saves a cleared system and lists its chunks in file order. Matching the sorted expected set
// shows the chunks are written in ascending ID order with no extras. Chunk 1 holds one zero byte;
// 32 and 34, which carry the switch and variable blocks in the load test below, are written empty;
// 111 holds the single byte 255.
TEST_F(LiveSystemTest, ClearedRecordStillWritesTheAlwaysWrittenChunks) {
  std::vector<int> ids;
  std::map<int, Bytes> payloads;
  for (const auto& [id, payload] : RecordChunks(SaveBytes(system))) {
    ids.push_back(id);
    payloads[id] = payload;
  }
  std::vector<int> expected = {1, 32, 34};
  for (int id : {71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82}) expected.push_back(id);
  for (int id = 91; id <= 102; ++id) expected.push_back(id);
  for (int id = 111; id <= 116; ++id) expected.push_back(id);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(payloads[1], Bytes{0});
  EXPECT_TRUE(payloads[32].empty());
  EXPECT_TRUE(payloads[34].empty());
  EXPECT_EQ(payloads[111], Bytes{255});
}

// Sets a wide spread of fields, then saves, loads into a fresh system and saves again. Equal bytes
// show that every written chunk is read back into the same state.
TEST_F(LiveSystemTest, SystemChunkRoundTripsByteForByte) {
  system.SceneId = 5;
  system.FrameCount = 123456;
  system.SetSwitch(3, 1);
  system.SetVariable(4, -77);
  system.MessagePosition = 0;
  system.MessageAutoPosition = false;
  system.MoveDuringScripts = true;
  system.FaceIndex = 6;
  system.FaceRight = 1;
  system.ScriptMessage = true;
  system.PlayMusic(Music("Field", 0, 90, 110, 40));
  system.BattleMusicMemo.Assign(Music("Memo", 1, 2, 3, 4));
  system.SetBattleMusic(Music("Boss", 0, 100, 100, 50));
  system.SetBuzzerSound(Sound("Buzz"));
  system.SetTeleportShowTransition(9);
  system.TeleportAllowed = false;
  system.MenuAllowed = false;
  system.BattleBackgroundName = "Forest";
  system.SaveCount = 12;
  system.LastSaveSlot = 15;
  system.BattleWaitMode = true;
  system.BattleTerrain = 4;
  system.SetSystemGraphic("Blue", 1, 1);
  const Bytes saved = SaveBytes(system);

  TZetgSystem loaded{QuietGraphic()};
  loaded.SetAudio(&audio);
  LoadBytes(loaded, saved);
  EXPECT_EQ(SaveBytes(loaded), saved);
  EXPECT_EQ(loaded.BattleTerrain, 0);  // not saved
  EXPECT_EQ(loaded.GetVariable(4), -77);
  EXPECT_EQ(loaded.SystemGraphicName(), "Blue");
}

// Chunk 31 is the switch count, 32 the switch bytes, 33 the variable count and 34 the int32
// variable block. When a count disagrees with its block, the block length wins. For example, count
// 1000000 with a 3-byte block gives 3, and -5 with a 1-byte block gives 1. Variable count 9 with
// two values ends at 2.
TEST_F(LiveSystemTest, ArrayCountsFollowTheirBlocksWhenTheyDisagree) {
  struct Case {
    const char* what;
    int32_t switchCount;
    Bytes switchBlock;
    int32_t expectedCount;
  };
  for (const Case& c : {Case{"count above block", 1000000, Bytes{1, 0, 1}, 3},
                        Case{"count below block", 1, Bytes{0, 0, 1}, 3}, Case{"negative count", -5, Bytes{1}, 1},
                        Case{"no block", 40, Bytes{}, 0}}) {
    const Bytes bytes = ChunkBuilder()
                            .Integer(31, c.switchCount)
                            .Block(32, c.switchBlock)
                            .Integer(33, 9)
                            .Block(34, testing::Int32Bytes({5, 6}))
                            .End();
    LoadBytes(system, bytes);
    EXPECT_EQ(system.SwitchCount, c.expectedCount) << c.what;
    // The last loaded switch sits at ID equal to the count, and the ID after it reads 0.
    EXPECT_EQ(system.GetSwitch(c.expectedCount), c.expectedCount > 0 ? c.switchBlock.back() : 0) << c.what;
    EXPECT_EQ(system.GetSwitch(c.expectedCount + 1), 0) << c.what;
    EXPECT_EQ(system.VariableCount, 2) << c.what;
    EXPECT_EQ(system.GetVariable(2), 6) << c.what;
  }
}

// A 2-byte chunk 1 leaves SceneId at 0 and an empty chunk 111 leaves transition slot 0 at 255.
// Loading still goes on to read chunk 11 into FrameCount.
TEST_F(LiveSystemTest, FixedBlockOfTheWrongLengthKeepsItsClearedValue) {
  LoadBytes(system, ChunkBuilder().Block(1, Bytes{3, 3}).Block(111, Bytes{}).Integer(11, 8).End());
  EXPECT_EQ(system.SceneId, 0);
  EXPECT_EQ(system.TransitionOverrides[0], 255);
  EXPECT_EQ(system.FrameCount, 8);
}

// SceneId 9 is reset to 0 while 8 is kept. LastSaveSlot from chunk 132 must lie in 1..15, so 16, 0
// and -4 all become 1. All cases load into the same system, and the slot cases expect scene 0
// after the scene-8 case, so each load starts from cleared values.
TEST_F(LiveSystemTest, LoadedValuesOthersIndexWithAreBroughtIntoRange) {
  struct Case {
    const char* what;
    Bytes bytes;
    uint8_t scene;
    int32_t slot;
  };
  for (const Case& c : {Case{"scene 9", ChunkBuilder().Block(1, Bytes{9}).End(), 0, 1},
                        Case{"scene 8", ChunkBuilder().Block(1, Bytes{8}).Integer(132, 15).End(), 8, 15},
                        Case{"slot 16", ChunkBuilder().Integer(132, 16).End(), 0, 1},
                        Case{"slot 0", ChunkBuilder().Integer(132, 0).End(), 0, 1},
                        Case{"slot -4", ChunkBuilder().Integer(132, -4).End(), 0, 1}}) {
    LoadBytes(system, c.bytes);
    EXPECT_EQ(system.SceneId, c.scene) << c.what;
    EXPECT_EQ(system.LastSaveSlot, c.slot) << c.what;
  }
}

// The recording graphic logs each reload as "graphics" with the system name, the second system
// name and the frame picture (empty when the frame is off), then wallpaper and font. An override
// is kept while any of name, wallpaper or font differs from the database. When all three match,
// the override name is emptied and the wallpaper override reads 0.
TEST(LiveSystemGraphic, ReloadsWithTheOverrideOrTheDataBaseSettings) {
  ScopedDataBaseSystem db;
  db.system.WallpaperMode = 1;
  db.system.FontSetting = 0;
  db.system.ShowFrame = 1;
  db.system.FramePicture = "Border";
  auto log = std::make_shared<std::vector<std::string>>();
  TZetgSystem system{std::make_unique<GraphicRecorder>(log)};
  AudioRecorder audio;
  system.SetAudio(&audio);
  // The database graphic has already been loaded once before any setter runs.
  EXPECT_EQ(*log, (std::vector<std::string>{"graphics DbSystem|DbSystem2|Border", "wallpaper 1", "font 0"}));

  log->clear();
  system.SetSystemGraphic("Gold", 0, 1);
  EXPECT_EQ(*log, (std::vector<std::string>{"graphics Gold|DbSystem2|Border", "wallpaper 0", "font 1"}));
  EXPECT_EQ(system.SystemGraphicOverride, "Gold");

  log->clear();
  db.system.ShowFrame = 0;
  system.SetSystemGraphic("DbSystem", 1, 0);  // all three equal the database's
  EXPECT_EQ(system.SystemGraphicOverride, "");
  EXPECT_EQ(system.WallpaperOverride, 0);
  EXPECT_EQ(*log, (std::vector<std::string>{"graphics DbSystem|DbSystem2|", "wallpaper 1", "font 0"}));

  // A load reads the graphic once, with the loaded settings.
  const Bytes saved = SaveBytes(system);
  log->clear();
  LoadBytes(system, saved);
  EXPECT_EQ(*log, (std::vector<std::string>{"graphics DbSystem|DbSystem2|", "wallpaper 1", "font 0"}));

  // Same name but another font is an override.
  system.SetSystemGraphic("DbSystem", 1, 1);
  EXPECT_EQ(system.SystemGraphicOverride, "DbSystem");
  EXPECT_EQ(system.FontSetting(), 1);
}

// With no graphic passed, the system builds the real one from the game folder. Construction throws
// while the PNGs the database names are missing, and succeeds once they are written.
TEST(LiveSystemGraphic, OwnsTheRealSystemGraphicByDefault) {
  ScopedDataBaseSystem db;
  db.system.WallpaperMode = 1;
  test::TempFolder folder;
  testing::ScopedGameFolder gameFolder(folder.Path());
  EXPECT_THROW(TZetgSystem{}, Exception);  // the database names graphics the game lacks

  folder.Write("System/DbSystem.png", test::PngWithIdatSplits(test::MakePatternBitmap(160, 80, 8, 1), {}));
  folder.Write("System2/DbSystem2.png", test::PngWithIdatSplits(test::MakePatternBitmap(80, 96, 8, 2), {}));
  // Drops the remembered folder listings so the next lookup sees the files just written.
  platform::ForgetFolderListings();
  {
    // Kept inside a block so the system is destroyed while the game folder is still set.
    TZetgSystem system;
    ASSERT_NE(system.SystemGraphic(), nullptr);
    EXPECT_EQ(system.SystemGraphic()->Wallpaper, 1);
    system.SetSystemGraphic("DbSystem", 0, 1);
    EXPECT_EQ(system.SystemGraphic()->Wallpaper, 0);
    EXPECT_EQ(system.SystemGraphic()->FontSetting, 1);
  }
}

// The face shows only when a name is set and ScriptMessage is true.
TEST_F(LiveSystemTest, FaceShowsOnlyForScriptMessages) {
  system.FaceName = "Hero";
  EXPECT_FALSE(system.FaceVisible());
  system.ScriptMessage = true;
  EXPECT_TRUE(system.FaceVisible());
  system.FaceName.clear();
  EXPECT_FALSE(system.FaceVisible());
}

// A 192x96 sheet holds four 48-pixel columns and two rows, so index 5 is column 1, row 1, with its
// top-left at (48, 48). The loaded 48-wide face must equal that cell pixel by pixel, read right to
// left when mirrored.
TEST_F(LiveSystemTest, LoadFaceTakesTheIndexedCellAndMirrorsIt) {
  test::TempFolder folder;
  testing::ScopedGameFolder gameFolder(folder.Path());
  const TBitmap faces = test::MakePatternBitmap(192, 96, 8, 3);
  folder.Write("FaceSet/Heroes.png", test::PngWithIdatSplits(faces, {}));

  for (const bool mirrored : {false, true}) {
    system.FaceName = "heroes";  // letter case is ignored by the asset lookup
    system.FaceIndex = 5;        // column 1, row 1
    system.FaceMirrored = mirrored;
    system.LoadFace();
    ASSERT_EQ(system.FaceSheet.Width(), 48);
    bool same = true;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 48; ++x) {
        // When mirrored, sheet column x comes from cell column 47 - x.
        const int sourceX = 48 + (mirrored ? 47 - x : x);
        same = same && system.FaceSheet.ScanLine(y)[x] == faces.Pixels[static_cast<size_t>((48 + y) * 192 + sourceX)];
      }
    }
    EXPECT_TRUE(same) << "mirrored " << mirrored;
  }
  // Index 8 falls in row 2, below the 96-pixel image, and INT32_MAX lies further out; both leave
  // the sheet empty. INT32_MIN is only run, to show the call completes.
  for (const int32_t index : {2147483647, -2147483647 - 1, 8}) {  // cells below or outside the image
    system.FaceIndex = index;
    system.FaceMirrored = false;
    system.LoadFace();
    if (index >= 0) {
      EXPECT_TRUE(system.FaceSheet.IsRectEmpty(system.FaceSheet.BoundsRect())) << index;
    }
  }
  // An empty face name leaves an empty sheet.
  system.FaceName.clear();
  system.LoadFace();
  EXPECT_TRUE(system.FaceSheet.IsRectEmpty(system.FaceSheet.BoundsRect()));
}

}  // namespace
}  // namespace kestrel
