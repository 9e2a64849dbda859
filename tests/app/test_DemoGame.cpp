// The demo game written by tools/demogame: it must load through the
// project's own readers, reference only assets it ships, and be the same
// bytes on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "DemoGame.h"
#include "audio/MidiPlay.h"
#include "audio/WavePlayer.h"
#include "data/DataBaseObj.h"
#include "data/RuntimeData.h"
#include "data/ZD_Animation.h"
#include "data/ZD_BattleMyCharacter.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_Ground.h"
#include "data/ZD_Item.h"
#include "data/ZD_Job.h"
#include "data/ZD_Map.h"
#include "data/ZD_MapTree.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Monster.h"
#include "data/ZD_Player.h"
#include "data/ZD_System.h"
#include "fixtures/TempFolder.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "graphics/GlimmerPng.h"
#include "platform/Files.h"
#include "platform/MidiOut.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Every file below `folder`, by path relative to it, with its bytes.
std::map<std::string, std::string> ReadTree(const std::string& folder) {
  // Keys are paths relative to `folder` in generic form with forward slashes, such as
  // "Music/Title.mid", so the map iterates in sorted order and two trees compare path by path.
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    // Directories and other non-regular entries are skipped, so a folder holding no files yields
    // an empty map.
    if (!entry.is_regular_file()) continue;
    std::vector<uint8_t> bytes;
    // A failed read is only a non-fatal failure here: the loop goes on and the entry is still
    // added.
    EXPECT_TRUE(platform::ReadWholeFile(entry.path().string(), bytes)) << entry.path();
    files[fs::relative(entry.path(), folder).generic_string()] = std::string(bytes.begin(), bytes.end());
  }
  return files;
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size check comes first so the compare offset cannot underflow; an empty `end` always
  // matches.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// One demo game written once for all tests of this file, with its database
// and map tree loaded.
class DemoGameTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so every test reads the same written game; the folder
  // lives on the heap because it must outlast each test's fixture object.
  static void SetUpTestSuite() {
    folder_ = new test::TempFolder();
    demo::WriteDemoGame(folder_->Path());
  }
  static void TearDownTestSuite() {
    // Reset to null so nothing after the suite can reach the deleted folder.
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    // GameFolder is a global, so it is saved here and restored in TearDown, leaving it as each
    // test found it.
    savedFolder_ = GameFolder;
    GameFolder = folder_->Path();
    // Each test gets a freshly loaded database; the tests below read its records through globals
    // such as ZetPlayer and ZetSystem.
    database_ = std::make_unique<TZetDataBase>();
    database_->LoadFromFile(folder_->Path() + "Kestrel.zdb");
    tree_.LoadFromFile(folder_->Path() + "Kestrel.zmt");
  }
  void TearDown() override {
    // Released before GameFolder is restored, the reverse of the order in SetUp.
    database_.reset();
    GameFolder = savedFolder_;
  }

  // Loads a map of the tree with the graphics the game uses: the tile set it
  // names, its graphic and its events' character sheets must exist.
  std::unique_ptr<TZetMap> LoadMap(int32_t mapId) {
    auto map = std::make_unique<TZetMap>(0, std::make_unique<TZetChipSetGraphic>(),
                                         std::make_unique<TZetCharSetGraphic>());
    // The file name comes from the map id through MapFileName, joined to the game folder.
    map->LoadFromFile(folder_->Path() + TZetBaseMapUnit::MapFileName(mapId));
    return map;
  }
  // True when the image `name` of asset folder `assetFolder` is a file of the game.
  static bool HasImage(const std::string& assetFolder, const std::string& name) {
    // Only checks that the path FindImageFile resolves names an existing file; it does not load
    // the image.
    return platform::FileExists(FindImageFile(assetFolder, name));
  }

  static test::TempFolder* folder_;
  std::string savedFolder_;
  std::unique_ptr<TZetDataBase> database_;
  TZetMapTree tree_;
};

// Null until SetUpTestSuite runs, and null again after TearDownTestSuite.
test::TempFolder* DemoGameTest::folder_ = nullptr;

TEST_F(DemoGameTest, TwoRunsWriteTheSameFiles) {
  // A second, independent folder written by the same call, to be compared byte for byte with the
  // suite's.
  test::TempFolder second;
  demo::WriteDemoGame(second.Path());
  const auto first = ReadTree(folder_->Path());
  const auto again = ReadTree(second.Path());
  // Comparing counts first catches a file that only the second run wrote; the loop then catches
  // missing or differing ones.
  ASSERT_EQ(first.size(), again.size());
  for (const auto& [path, bytes] : first) {
    ASSERT_TRUE(again.count(path)) << path;
    // The strings are compared with == so that a mismatch reports only the path, not the file
    // contents.
    EXPECT_TRUE(again.at(path) == bytes) << path << " differs between runs";
  }
}

TEST_F(DemoGameTest, IniFileMarksAFullPackageWithATitle) {
  // This relies on SetUp having pointed GameFolder at the demo folder.
  EXPECT_TRUE(IsFullPackage());
  const platform::IniFile ini(folder_->Path() + "Kestrel.ini");
  EXPECT_EQ(ini.ReadString("Kestrel", "GameTitle", ""), "Kestrel Demo");
}

TEST_F(DemoGameTest, DatabaseHoldsTheDemoRecords) {
  EXPECT_EQ(ZetPlayer->Count(), 3);
  EXPECT_EQ(ZetJob->Count(), 3);
  EXPECT_EQ(ZetMonster->Count(), 3);
  EXPECT_EQ(ZetMonGroup->Count(), 2);
  EXPECT_GE(ZetItem->Count(), 3);
  EXPECT_EQ(ZetSystem->PartySize, 3);
  // Walks exactly the three positions that the PartySize check above expects.
  for (int position = 0; position < 3; ++position) {
    const int32_t heroId = ZetSystem->PartyMember(position);
    const TZetPlayerItem* hero = TZetPlayer::GetByID(heroId);
    EXPECT_FALSE(hero->Name.empty());
    EXPECT_EQ(hero->BattleCommand(0), 1) << "hero " << heroId << " has battle commands";
    for (int slot = 0; slot < 3; ++slot)
      if (hero->InitialEquipment(slot) != 0) {
        // GetByID is expected to throw for an unknown id, which fails this check.
        EXPECT_NO_THROW(TZetItem::GetByID(hero->InitialEquipment(slot)));
      }
  }
  EXPECT_EQ(ZetSystem->TestParty.Count(), 3);
  EXPECT_EQ(ZetSystem->Musics[0].Name, "Title");
  EXPECT_EQ(ZetSystem->Musics[1].Name, "Battle");
  // Every troop has its two members, each a monster that exists.
  for (int t = 0; t < ZetMonGroup->Count(); ++t) {
    const TZetMonGroupItem* troop = ZetMonGroup->ItemByIndex(t);
    // ASSERT ends the test here, so the member loop never runs on a troop of the wrong size.
    ASSERT_EQ(troop->Members.Count(), 2);
    for (int m = 0; m < troop->Members.Count(); ++m)
      EXPECT_NO_THROW(TZetMonster::GetByID(troop->Members.ItemByIndex(m)->MonsterId));
  }
  const TZetBattleEventPageItem* battlePage = ZetMonGroup->ItemByIndex(0)->Pages.ItemByIndex(0);
  // Checked before dereferencing, so a troop without pages fails cleanly instead of crashing.
  ASSERT_NE(battlePage, nullptr);
  EXPECT_EQ(battlePage->Script.Line(0).Code, 10110) << "the first troop's battle page shows a message";
}

TEST_F(DemoGameTest, EveryAssetTheDatabaseNamesIsShipped) {
  EXPECT_TRUE(HasImage("Title", ZetSystem->TitlePicture));
  EXPECT_TRUE(HasImage("GameOver", ZetSystem->GameOverPicture));
  EXPECT_TRUE(HasImage("System", ZetSystem->SystemGraphic));
  EXPECT_TRUE(HasImage("System2", ZetSystem->System2Graphic));
  EXPECT_TRUE(HasImage("Backdrop", ZetSystem->BattleTestBackdrop));
  for (int i = 0; i < ZetChipSet->Count(); ++i) EXPECT_TRUE(HasImage("ChipSet", ZetChipSet->ItemByIndex(i)->GraphicName));
  for (int i = 0; i < ZetPlayer->Count(); ++i) {
    EXPECT_TRUE(HasImage("CharSet", ZetPlayer->ItemByIndex(i)->SpriteName));
    EXPECT_TRUE(HasImage("FaceSet", ZetPlayer->ItemByIndex(i)->FaceName));
  }
  for (int i = 0; i < ZetMonster->Count(); ++i) EXPECT_TRUE(HasImage("Monster", ZetMonster->ItemByIndex(i)->Picture));
  for (int i = 0; i < ZetGround->Count(); ++i) EXPECT_TRUE(HasImage("Backdrop", ZetGround->ItemByIndex(i)->Backdrop));
  for (int i = 0; i < ZetAnimation->Count(); ++i) EXPECT_TRUE(HasImage("Battle", ZetAnimation->ItemByIndex(i)->Picture));
  for (int i = 0; i < ZetAnimation2->Count(); ++i) {
    const TZetAnimation2Item* set = ZetAnimation2->ItemByIndex(i);
    for (int p = 0; p < set->Poses.Count(); ++p) EXPECT_TRUE(HasImage("BattleCharSet", set->Poses.ItemByIndex(p)->Sheet));
    // Only the first weapon sheet of each set is checked, while every pose is.
    EXPECT_TRUE(HasImage("BattleWeapon", set->Weapons.ItemByIndex(0)->Sheet));
  }
  for (const TZetMusic& music : ZetSystem->Musics)
    if (music.Name != TZetMusic::kOff) {
      EXPECT_TRUE(platform::FileExists(FindMusicFile(music.Name))) << music.Name;
    }
  for (const TZetSound& sound : ZetSystem->Sounds)
    if (sound.Name != TZetMusic::kOff) {
      EXPECT_TRUE(platform::FileExists(FindSoundFile(sound.Name))) << sound.Name;
    }
}

TEST_F(DemoGameTest, MapTreeStartsThePartyOnAPassableCellOfTheTown) {
  ASSERT_EQ(tree_.Count(), 2);
  ASSERT_EQ(tree_.DisplayOrder.size(), 2u);
  const TZetMapStartPosition& start = tree_.StartPositions;
  // A start map id of 0 fails here, before any map is loaded.
  ASSERT_NE(start.PartyMapId, 0);
  auto map = LoadMap(start.PartyMapId);
  // The bounds are asserted before GetTile, so the tile read stays inside the layer.
  ASSERT_LT(start.PartyX, map->Width);
  ASSERT_LT(start.PartyY, map->Height);
  const TZetChipSetItem* chips = TZetChipSet::GetByID(map->TileSetId);
  // The low four bits of the start tile's lower-layer pass value must not all be clear.
  EXPECT_NE(chips->LowerPassOf(map->LowerLayer.GetTile(start.PartyX, start.PartyY)) & 0x0F, 0);
  for (int i = 0; i < tree_.Count(); ++i) {
    const TZetMapTreeItem* node = tree_.ItemByIndex(i);
    // Unlike the system music above, there is no kOff exception here, so every node must name a
    // music file that exists.
    EXPECT_TRUE(platform::FileExists(FindMusicFile(node->Music.Name))) << node->Music.Name;
    for (int e = 0; e < node->Encounters.Count(); ++e) EXPECT_NO_THROW(TZetMonGroup::GetByID(node->Encounters.ItemAt(e)->TroopId));
  }
}

// Walks every script line of every event page of every map.
template <typename Visit>
void ForEachLine(const TZetMap& map, Visit visit) {
  // Calls `visit` with the event, the page and the line, in event, page, line order.
  for (int e = 0; e < map.Events.Count(); ++e) {
    const TZetEventItem* event = map.Events.ItemByIndex(e);
    for (int p = 0; p < event->Pages.Count(); ++p) {
      const TZetEventPageItem* page = event->Pages.ItemByIndex(p);
      for (int l = 0; l < page->Script.Count(); ++l) visit(*event, *page, page->Script.Line(l));
    }
  }
}

TEST_F(DemoGameTest, MapsLoadAndTheirEventsPointAtThingsThatExist) {
  // Collected across all maps, so each command in the final list only needs to appear once
  // anywhere in the game.
  std::set<int32_t> codes;
  for (int i = 0; i < tree_.Count(); ++i) {
    auto map = LoadMap(tree_.ItemByIndex(i)->ID);
    EXPECT_EQ(map->LowerLayer.Width(), map->Width);
    EXPECT_EQ(map->UpperLayer.Height(), map->Height);
    ASSERT_GT(map->Events.Count(), 0);
    ForEachLine(*map, [&](const TZetEventItem& event, const TZetEventPageItem& page, const TZetEventScriptLine& line) {
      codes.insert(line.Code);
      // Only pages that name a sprite are checked; the check repeats for every line of the page.
      if (!page.SpriteName.empty()) {
        EXPECT_TRUE(HasImage("CharSet", page.SpriteName));
      }
      // Event positions are checked once per script line, so an event whose pages have no lines is
      // never checked.
      EXPECT_LT(event.X, map->Width);
      EXPECT_LT(event.Y, map->Height);
      if (line.Code == 10810) {  // transfer: the target cell lies inside its map and can be stood on
        // Parameter 0 is the target map id and parameters 1 and 2 the target cell; the target map
        // is loaded anew for each transfer line.
        auto target = LoadMap(line.Param(0));
        ASSERT_LT(line.Param(1), target->Width);
        ASSERT_LT(line.Param(2), target->Height);
        const TZetChipSetItem* chips = TZetChipSet::GetByID(target->TileSetId);
        EXPECT_NE(chips->LowerPassOf(target->LowerLayer.GetTile(line.Param(1), line.Param(2))) & 0x0F, 0);
      }
      // Parameter 1 of this battle command is taken as the troop id.
      if (line.Code == 10710) {
        EXPECT_NO_THROW(TZetMonGroup::GetByID(line.Param(1)));
      }
      if (line.Code == 10720) {
        // Parameters 0 to 3 are skipped; every parameter from index 4 on must be an existing item
        // id.
        for (int p = 4; p < line.ParamCount(); ++p) {
          EXPECT_NO_THROW(TZetItem::GetByID(line.Param(p)));
        }
      }
    });
    // Every script ends with its end line.
    for (int e = 0; e < map->Events.Count(); ++e)
      for (int p = 0; p < map->Events.ItemByIndex(e)->Pages.Count(); ++p) {
        const TZetEventScriptList& script = map->Events.ItemByIndex(e)->Pages.ItemByIndex(p)->Script;
        // Asserted first so that Count() - 1 below is never -1.
        ASSERT_GT(script.Count(), 0);
        EXPECT_EQ(script.Line(script.Count() - 1).Code, 0);
      }
  }
  // Message, choice, switch, variable, shop, inn, transfer and battle all appear.
  for (int32_t code : {10110, 10140, 20140, 10210, 10220, 10720, 10730, 10810, 10710})
    EXPECT_TRUE(codes.count(code)) << "command " << code;
}

TEST_F(DemoGameTest, EveryImageLoadsAsAPaletteImageOfItsLayoutSize) {
  struct Layout {
    const char* folder;
    int width, height;  // 0: any size
  };
  // Each prefix ends in a slash, so "System/" never matches paths under "System2/"; a path is
  // checked against every prefix it starts with.
  const Layout layouts[] = {{"System/", 160, 80},   {"System2/", 80, 96},   {"ChipSet/", 480, 256},
                            {"CharSet/", 288, 256}, {"FaceSet/", 192, 192}, {"Title/", 320, 240},
                            {"GameOver/", 320, 240}, {"Battle/", 480, 0},   {"BattleCharSet/", 144, 0},
                            {"BattleWeapon/", 192, 0}, {"Monster/", 0, 0},  {"Backdrop/", 320, 0}};
  int images = 0;
  // Paths from ReadTree are relative, so they are joined to the folder path just as "Kestrel.zdb"
  // is in SetUp.
  for (const auto& [path, bytes] : ReadTree(folder_->Path())) {
    if (!EndsWith(path, ".png")) continue;
    ++images;
    TBitmap bitmap;
    ASSERT_NO_THROW(LoadImageFile(bitmap, folder_->Path() + path)) << path;
    // Every PNG must load as 8 bits per pixel, whatever folder it lies in.
    EXPECT_EQ(bitmap.BitsPerPixel, 8) << path;
    bool known = false;
    for (const Layout& layout : layouts) {
      // rfind with position 0 is a starts-with test.
      if (path.rfind(layout.folder, 0) != 0) continue;
      known = true;
      if (layout.width) {
        EXPECT_EQ(bitmap.Width, layout.width) << path;
      }
      if (layout.height) {
        EXPECT_EQ(bitmap.Height, layout.height) << path;
      }
    }
    // A PNG outside all listed folders fails, so a new asset folder needs a layout entry.
    EXPECT_TRUE(known) << path;
  }
  // A lower bound only, so adding images does not break the test.
  EXPECT_GE(images, 14);
}

TEST_F(DemoGameTest, EveryWaveFileParsesAsPcm) {
  int waves = 0;
  for (const auto& [path, bytes] : ReadTree(folder_->Path())) {
    if (!EndsWith(path, ".wav")) continue;
    ++waves;
    TWaveData wave;
    // The bytes are parsed from memory as they were read, not reopened from disk.
    ASSERT_NO_THROW(ParseWaveFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), wave)) << path;
    // Every wave file must use a 22050 sample rate.
    EXPECT_EQ(wave.Format.samplesPerSecond, 22050u) << path;
    EXPECT_FALSE(wave.Samples.empty()) << path;
  }
  // An exact count: adding or removing a sound requires changing this number.
  EXPECT_EQ(waves, 8);
}

TEST_F(DemoGameTest, MusicLoadsAndOnlyTheBattleThemeLoopsFromAMark) {
  // Each music file, with whether it must carry a loop mark.
  const std::map<std::string, bool> marked = {{"Music/Title.mid", false}, {"Music/Town.mid", false}, {"Music/Battle.mid", true}};
  const auto files = ReadTree(folder_->Path());
  for (const auto& [path, hasMark] : marked) {
    ASSERT_TRUE(files.count(path)) << path;
    const std::string& bytes = files.at(path);
    // A recording output and a clock that always returns 0 keep loading free of real time and of a
    // sound device.
    TMidiPlayer player(std::make_unique<platform::RecordingMidiOut>(), [] { return int64_t{0}; }, false);
    ASSERT_NO_THROW(player.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), path));
    // More than 50 events, so a near-empty song fails.
    EXPECT_GT(player.Events().Count(), 50) << path;
    EXPECT_GT(player.SongEnd(), 0) << path;
    if (hasMark) {
      // A loop mark must lie strictly between the song's start and its end.
      EXPECT_GT(player.LoopTick(), 0) << path;
      EXPECT_LT(player.LoopTick(), player.SongEnd()) << path;
    } else {
      // A loop tick of 0 is taken as no mark, so these songs must loop from the start.
      EXPECT_EQ(player.LoopTick(), 0) << path;
    }
  }
}

}  // namespace
}  // namespace kestrel
