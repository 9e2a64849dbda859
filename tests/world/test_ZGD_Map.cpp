/*
 * Exercises the map state TZetgMap against map files written into a scoped game folder, with the
 * tile sets, map tree, current map, party, vehicles, panorama and the map itself installed as
 * scoped globals. Each test writes a map with WriteMap and then enters it with Enter, which loads
 * the file through the party's position, so the writes must come first. The tests cover scrolling
 * that is clamped or wrapped, cell validity and passability, event tiles, tile substitution, and
 * entering plain or generated maps. They also cover the tile-set override, the save record's round
 * trip and its handling of damaged values, the character list and the panorama override.
 */
#include "world/ZGD_Map.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "data/ErrorMessage.h"
#include "data/GameRandom.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_Map.h"
#include "data/ZD_MapTree.h"
#include "fixtures/ChunkBuilder.h"
#include "fixtures/MapFiles.h"
#include "fixtures/RecordFixtures.h"
#include "fixtures/TileFixtures.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "world/LiveStateFixtures.h"
#include "world/MapWorldFixtures.h"
#include "world/ZGD_Panorama.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::CallLog;
using testing::CharacterToken;
using testing::FakeEvents;
using testing::FakeParty;
using testing::FakeVehicle;
using testing::LoadBytes;
using testing::RecordChunks;
using testing::SaveBytes;
using testing::ScopedGlobal;
using testing::ScopedWorldLinks;

// Tiles of the small tile set the tests use.
constexpr int32_t kOpen = 5000;        // lower: every side
constexpr int32_t kWall = 5001;        // lower: no side
constexpr int32_t kFromBelow = 5002;   // lower: from below only
// kShaped + n stands for autotile shape n in the passability cases, whose shape alone decides.
constexpr int32_t kShaped = 4000;      // lower autotile 6: passable by shape only
// Neither kOpen nor kEmpty is given flags in the first tile set, so the tests rely on that set's
// untouched entries letting them pass.
constexpr int32_t kEmpty = 10000;      // upper: every side and star
constexpr int32_t kUpperWall = 10001;  // upper: no side
constexpr int32_t kUpperOneWay = 10002;  // upper: from below only, no star
constexpr int32_t kStarOpen = 10003;     // upper: every side and star
constexpr int32_t kStarClosed = 10004;   // upper: star without a side

// Records the camera moves the map reports.
class ScrollRecorder : public TZetgScrollListener {
 public:
  void MapScrolledDown(int32_t d) override { calls.push_back("down " + std::to_string(d)); }
  void MapScrolledUp(int32_t d) override { calls.push_back("up " + std::to_string(d)); }
  void MapScrolledLeft(int32_t d) override { calls.push_back("left " + std::to_string(d)); }
  void MapScrolledRight(int32_t d) override { calls.push_back("right " + std::to_string(d)); }
  // Each listener call appends one entry, so the tests compare both the order of the moves and the
  // distances reported.
  std::vector<std::string> calls;
};

class MapTest : public ::testing::Test {
 protected:
  // Tile set 1 gets the flags the constants describe, and tile set 2 differs only in blocking
  // kOpen, which lets the override change passability on open floor.
  MapTest() {
    TZetChipSetItem& first = *chipSets.GetOrAdd(1);
    SetLower(first, kWall, 0x00);
    SetLower(first, kFromBelow, passage::kBelow);
    SetLower(first, kShaped, passage::kByShape);
    SetUpper(first, kUpperWall, 0x00);
    SetUpper(first, kUpperOneWay, passage::kBelow);
    SetUpper(first, kStarOpen, 0x1F);
    SetUpper(first, kStarClosed, passage::kStar);
    // The override blocks the open floor of the first.
    TZetChipSetItem& second = *chipSets.GetOrAdd(2);
    SetLower(second, kOpen, 0x00);

    TZetMapTreeItem& node = *tree.GetOrAdd(1);
    // Entering map 1 resets the encounter steps to this node's value; the entering test expects 40
    // even after setting 3 beforehand.
    node.EncounterSteps = 40;
    // The map takes ownership of the fake events, so only a raw pointer is kept to script spots
    // and read them back.
    auto owned = std::make_unique<FakeEvents>(log);
    events = owned.get();
    map.SetEvents(std::move(owned));
  }

  static void SetLower(TZetChipSetItem& set, int32_t id, uint8_t flags) {
    // The passage table is indexed by the tile set's own index of the tile ID, not by the ID
    // itself.
    set.LowerPassage[static_cast<size_t>(TZetChipSetItem::TileIndex(id))] = flags;
  }
  static void SetUpper(TZetChipSetItem& set, int32_t id, uint8_t flags) {
    set.UpperPassage[static_cast<size_t>(TZetChipSetItem::TileIndex(id))] = flags;
  }

  // Writes map file `id`: open floor under empty upper tiles, then `edit`.
  void WriteMap(int32_t id, int32_t width, int32_t height, uint8_t scrollType,
                const std::function<void(TZetMap&)>& edit = {}) {
    TZetMap file(id);
    file.Width = width;
    file.Height = height;
    file.ScrollType = scrollType;
    // Resizing fills new cells with the default tile, so every lower cell starts as open floor.
    file.LowerLayer.DefaultTile = kOpen;
    file.LowerLayer.Resize(width, height);
    file.UpperLayer.Resize(width, height);
    // The edit runs after resizing, so it can overwrite tiles, or even the size as the zero-width
    // case does.
    if (edit) edit(file);
    file.SaveToFile(folder.Path() + TZetBaseMapUnit::MapFileName(id));
  }
  // Puts the party on (x, y) of map `id` and enters it afresh.
  void Enter(int32_t id, int32_t x = 0, int32_t y = 0) {
    party.mapId = id;
    party.x = x;
    party.y = y;
    // Enter passes true, while the walk-on case in the override test passes false and keeps the
    // tile-set override.
    map.EnterPartyMap(true);
  }

  test::ScopedGameFolder folder;
  TZetChipSet chipSets;
  ScopedGlobal<TZetChipSet> chipSetScope{ZetChipSet, &chipSets};
  TZetMapTree tree;
  ScopedGlobal<TZetMapTree> treeScope{MapTree, &tree};
  TZetMap current{0, std::make_unique<TZetChipSetGraphic>(), std::make_unique<TZetCharSetGraphic>()};
  // Views of the current map's own graphics, used to check the transparency and tile set they
  // receive on entering.
  TZetChipSetGraphic& tiles = dynamic_cast<TZetChipSetGraphic&>(*current.ChipSetGraphic());
  TZetCharSetGraphic& characters = dynamic_cast<TZetCharSetGraphic&>(*current.CharSetCache());
  ScopedGlobal<TZetMap> currentScope{CurrentMap, &current};
  CallLog log;
  FakeParty party{log};
  std::array<FakeVehicle, 3> vehicles;
  // The party and all three vehicles are linked here; the character list reads only these.
  ScopedWorldLinks links{TZetgWorldLinks{&party, {&vehicles[0], &vehicles[1], &vehicles[2]}, nullptr}};
  TZetgPanorama panorama;
  ScopedGlobal<TZetgPanorama> panoramaScope{ZetgPanorama, &panorama};
  TZetgMap map;
  ScopedGlobal<TZetgMap> mapScope{ZetgMap, &map};
  FakeEvents* events = nullptr;
};

TEST_F(MapTest, ScrollStaysInsideTheMapOnAxesThatDoNotLoop) {
  struct Case {
    int32_t width, height;
    int64_t askX, askY;
    int32_t scrollX, scrollY;
  };
  // Scroll units are 256 per tile and the screen spans 20 x 15 tiles, so a 30 x 20 map allows at
  // most 30*256 - 20*256 = 2560 across and 20*256 - 15*256 = 1280 down, and smaller maps allow 0.
  const Case cases[] = {
      {20, 15, 5000, 4000, 0, 0},       // the screen's size: no room to scroll
      {20, 15, -300, -1, 0, 0},
      {10, 8, 1000, 1000, 0, 0},        // smaller than the screen
      {30, 20, 100000, 100000, 2560, 1280},
      {30, 20, -5, -5, 0, 0},
      {30, 20, 1234, 567, 1234, 567},
  };
  for (const Case& c : cases) {
    // Each case rewrites map 1 and enters it again, so no scroll carries over from the previous
    // case.
    WriteMap(1, c.width, c.height, TZetMap::kScrollNone);
    Enter(1);
    map.SetScrollX(c.askX);
    map.SetScrollY(c.askY);
    EXPECT_EQ(map.ScrollX, c.scrollX) << c.width << "x" << c.height << " asked " << c.askX;
    EXPECT_EQ(map.ScrollY, c.scrollY) << c.width << "x" << c.height << " asked " << c.askY;
  }
}

TEST_F(MapTest, LoopingAxisWrapsScrollAndCellsWithATrueModulo) {
  WriteMap(1, 30, 20, TZetMap::kScrollHorizontal);
  Enter(1);
  const std::pair<int64_t, int32_t> scrolls[] = {
      {-256, 7424}, {30 * 256, 0}, {30 * 256 + 5, 5}, {-30 * 256 * 3 - 1, 7679}, {int64_t{1} << 40, 4096}};
  for (const auto& [ask, expected] : scrolls) {
    map.SetScrollX(ask);
    EXPECT_EQ(map.ScrollX, expected) << ask;
  }
  map.SetScrollY(-10);
  EXPECT_EQ(map.ScrollY, 0);  // the other axis clamps

  // Only x wraps on a horizontal map, so -1 becomes 29 and 61 becomes 1, while y stays -1.
  EXPECT_EQ(map.WrapX(-1), 29);
  EXPECT_EQ(map.WrapX(61), 1);
  EXPECT_EQ(map.WrapY(-1), -1);
  EXPECT_TRUE(map.IsValidCell(-1, 0));
  EXPECT_TRUE(map.IsValidCell(45, 19));
  EXPECT_FALSE(map.IsValidCell(0, 20));
  EXPECT_EQ(map.LowerTileAt(-1, 3), kOpen);

  // A looping map narrower than the party's pan: the party at column 0 asks
  // for a scroll further left than the whole map is wide.
  WriteMap(2, 4, 15, TZetMap::kScrollBoth);
  Enter(2, 0, 0);
  // The party is centred 9 tiles across and 7 down (2304 and 1792 units); -2304 wrapped into 1024
  // units takes three widths and gives 768, and -1792 wrapped into 3840 gives 2048.
  EXPECT_EQ(map.ScrollX, 3 * 1024 - 2304);
  EXPECT_EQ(map.ScrollY, 3840 - 1792);

  // A map of no width returns coordinates as they are, and never scrolls.
  WriteMap(3, 0, 15, TZetMap::kScrollBoth, [](TZetMap& file) { file.Height = 0; });
  Enter(3);
  EXPECT_EQ(map.WrapX(-7), -7);
  EXPECT_EQ(map.WrapY(9), 9);
  map.SetScrollX(-5);
  EXPECT_EQ(map.ScrollX, 0);
  EXPECT_FALSE(map.IsValidCell(0, 0));
}

TEST_F(MapTest, CellsBeyondTheLayersAreNotValidEvenInsideTheDeclaredSize) {
  // A file that declares 30 x 20 but holds no layers: the layers stay 20 x 15.
  const std::vector<uint8_t> file = test::MapFileBytes(testing::ChunkBuilder().Integer(2, 30).Integer(3, 20).End());
  // The file declares 30 x 20 through chunks 2 and 3 but carries no layers.
  folder.Write(TZetBaseMapUnit::MapFileName(1), std::string(file.begin(), file.end()));
  Enter(1);
  EXPECT_EQ(map.Width(), 30);
  // Validity follows the layers' own size, not Width(): 19, 14 is the last cell of the 20 x 15
  // layers, and cells past them read -1 and block.
  EXPECT_TRUE(map.IsValidCell(19, 14));
  EXPECT_TRUE(map.IsPassable(19, 14, 4, 0));
  EXPECT_FALSE(map.IsValidCell(25, 5));
  EXPECT_FALSE(map.IsValidCell(5, 17));
  EXPECT_FALSE(map.IsPassable(25, 5, 4, 0));
  EXPECT_EQ(map.LowerTileAt(25, 5), -1);
}

TEST_F(MapTest, ScrollMoversTellTheCompanionsTheRequestedDistanceOnlyWhenTheCameraMoved) {
  WriteMap(1, 30, 20, TZetMap::kScrollNone);
  Enter(1);
  ScrollRecorder first;
  ScrollRecorder second;
  map.AddScrollListener(&first);
  map.AddScrollListener(&second);
  map.SetScrollX(2000);
  map.SetScrollY(0);

  // 2000 + 1000 clamps to 2560, yet the listeners hear the requested 1000.
  EXPECT_TRUE(map.ScrollRight(1000));  // clamped to 2560
  EXPECT_EQ(map.ScrollX, 2560);
  // Already at the edge: the call returns false and tells no listener.
  EXPECT_FALSE(map.ScrollRight(16));
  EXPECT_TRUE(map.ScrollLeft(60));
  EXPECT_FALSE(map.ScrollUp(16));
  EXPECT_TRUE(map.ScrollDown(16));
  // From 16, a move of 32 clamps to 0 and still counts as a move, so "up 32" is reported.
  EXPECT_TRUE(map.ScrollUp(32));
  EXPECT_EQ(map.ScrollX, 2500);
  EXPECT_EQ(map.ScrollY, 0);
  const std::vector<std::string> expected = {"right 1000", "left 60", "down 16", "up 32"};
  EXPECT_EQ(first.calls, expected);
  EXPECT_EQ(second.calls, expected);

  // A removed listener hears nothing more, while the other one keeps hearing.
  map.RemoveScrollListener(&first);
  map.ScrollDown(1);
  EXPECT_EQ(first.calls.size(), expected.size());
  EXPECT_EQ(second.calls.back(), "down 1");
}

TEST_F(MapTest, PassabilityFollowsTheUpperTileThenTheLowerTileThenTheAutotileShape) {
  struct Case {
    const char* what;
    int32_t lower, upper;
    int side;
    bool passable;
  };
  // Side 0 is from below, 1 from the left, 2 from the right, 3 from above and 4 any side; 5 and -1
  // name no side and block in these cases.
  const Case cases[] = {
      {"open floor", kOpen, kEmpty, 4, true},
      {"open floor from above", kOpen, kEmpty, 3, true},
      {"wall", kWall, kEmpty, 4, false},
      {"wall from below", kWall, kEmpty, 0, false},
      {"upper wall on open floor", kOpen, kUpperWall, 4, false},
      {"upper one-way decides alone, from below", kWall, kUpperOneWay, 0, true},
      {"upper one-way decides alone, from the left", kOpen, kUpperOneWay, 1, false},
      {"upper one-way, any side", kWall, kUpperOneWay, 4, true},
      {"lower one-way from below", kFromBelow, kEmpty, 0, true},
      {"lower one-way from above", kFromBelow, kEmpty, 3, false},
      {"lower one-way, any side", kFromBelow, kEmpty, 4, true},
      {"star upper tile hands over to the lower", kWall, kStarOpen, 2, false},
      {"star upper tile without sides", kOpen, kStarClosed, 4, false},
      {"autotile shape 20", kShaped + 20, kEmpty, 4, true},
      {"autotile shape 20 from the right", kShaped + 20, kEmpty, 2, true},
      {"autotile shape 46", kShaped + 46, kEmpty, 1, true},
      {"autotile shape 19", kShaped + 19, kEmpty, 4, false},
      {"autotile shape 0", kShaped, kEmpty, 0, false},
      {"no side at all", kOpen, kEmpty, 5, false},
      {"negative side", kOpen, kEmpty, -1, false},
  };
  const int count = static_cast<int>(std::size(cases));
  // One column per case on row 0; row 1 keeps the default tiles.
  WriteMap(1, count, 2, TZetMap::kScrollNone, [&](TZetMap& file) {
    for (int i = 0; i < count; ++i) {
      file.LowerLayer.SetTile(i, 0, static_cast<uint16_t>(cases[i].lower));
      file.UpperLayer.SetTile(i, 0, static_cast<uint16_t>(cases[i].upper));
    }
  });
  Enter(1);
  for (int i = 0; i < count; ++i) EXPECT_EQ(map.IsPassable(i, 0, cases[i].side, 0), cases[i].passable) << cases[i].what;

  // Outside a map that does not loop nothing is passable.
  EXPECT_FALSE(map.IsPassable(-1, 0, 4, 0));
  EXPECT_FALSE(map.IsPassable(count, 1, 4, 0));
  EXPECT_FALSE(map.IsPassable(0, 2, 0, 0));
  // A map state that has not entered a map knows no tile set: everything blocks.
  map.Clear();
  EXPECT_FALSE(map.IsPassable(0, 0, 4, 0));
}

TEST_F(MapTest, TileEventBelowTheHeroBlocksOthersButNotItself) {
  WriteMap(1, 20, 15, TZetMap::kScrollNone);
  Enter(1);
  const int32_t wallIndex = kUpperWall - 10000;
  const int32_t starIndex = kStarOpen - 10000;
  // Each spot lists event ID, x, y, passing through, layer, whether it shows a tile, and the upper
  // tile index, which is the upper ID less 10000.
  events->spots = {
      {3, 2, 1, false, 0, true, wallIndex},  // a wall tile below the hero
      {4, 5, 1, true, 0, true, wallIndex},   // passing through
      {5, 6, 1, false, 1, true, wallIndex},  // on the hero's layer
      {6, 7, 1, false, 0, false, wallIndex},  // shows a character sheet
      {7, 8, 1, false, 0, true, starIndex},  // a star tile does not stand in
      {8, 8, 1, false, 0, true, wallIndex},  // the last on a cell wins
  };
  EXPECT_EQ(map.EventTileAt(2, 1, 0), kUpperWall);
  EXPECT_FALSE(map.IsPassable(2, 1, 4, 0));
  // The party, as ID 10001, is blocked from below as well as from any side.
  EXPECT_FALSE(map.IsPassable(2, 1, 0, 10001));  // the party
  // The third argument names the event that is moving, and its own tile never blocks it.
  EXPECT_TRUE(map.IsPassable(2, 1, 4, 3));       // the event itself
  // The spots that pass through, sit on the hero's layer or show a character sheet give no tile.
  for (int32_t x : {5, 6, 7}) {
    EXPECT_EQ(map.EventTileAt(x, 1, 0), 0) << x;
    EXPECT_TRUE(map.IsPassable(x, 1, 4, 0)) << x;
  }
  EXPECT_EQ(map.EventTileAt(8, 1, 0), kUpperWall);
  // Excluding event 8 leaves event 7's star tile, which does not stand in for the cell's tile.
  EXPECT_EQ(map.EventTileAt(8, 1, 8), kStarOpen);
  EXPECT_TRUE(map.IsPassable(8, 1, 4, 8));  // only the star tile is left, which does not stand in
  EXPECT_EQ(map.EventIdAt(8, 1), 8);
  // The event that passes through still counts as the event on its cell.
  EXPECT_EQ(map.EventIdAt(5, 1), 4);
  EXPECT_EQ(map.EventIdAt(9, 1), 0);
}

TEST_F(MapTest, SubstitutionActsOnSubstitutedValuesAndOnlyOnTheTilesItCovers) {
  WriteMap(1, 20, 15, TZetMap::kScrollNone, [](TZetMap& file) {
    file.LowerLayer.SetTile(0, 0, 5003);
    file.LowerLayer.SetTile(1, 0, 5143);
    file.LowerLayer.SetTile(2, 0, 5200);  // beyond the 144 tiles: no table entry
    file.LowerLayer.SetTile(3, 0, 9999);
    file.UpperLayer.SetTile(0, 0, 10003);
    file.UpperLayer.SetTile(1, 0, 10400);
    file.UpperLayer.SetTile(2, 0, 65535);
  });
  Enter(1);
  map.SubstituteTile(0, 3, 7);
  // Every entry holding 7 is rewritten, which includes entry 3 set a step before, so both entries
  // end up as 9.
  map.SubstituteTile(0, 7, 9);
  EXPECT_EQ(map.LowerSubstitution[3], 9);
  EXPECT_EQ(map.LowerSubstitution[7], 9);
  // This replaces by value, not by index, so nothing holds 3 any more and entry 3 keeps 9.
  map.SubstituteTile(0, 3, 1);  // no entry holds 3 any more
  EXPECT_EQ(map.LowerSubstitution[3], 9);
  EXPECT_EQ(map.LowerTileAt(0, 0), 5009);
  map.SubstituteTile(0, 143, 2);
  EXPECT_EQ(map.LowerTileAt(1, 0), 5002);
  // 5200 and 9999 fall outside the 144-entry table and show unchanged.
  EXPECT_EQ(map.LowerTileAt(2, 0), 5200);
  EXPECT_EQ(map.LowerTileAt(3, 0), 9999);
  EXPECT_EQ(map.LowerTileAt(20, 0), -1);

  // Layer 1 is the upper table, so 10003 now shows as 10000, while 10400 and 65535 lie outside the
  // table.
  map.SubstituteTile(1, 3, 0);
  map.SubstituteTile(2, 0, 5);  // no such layer
  EXPECT_EQ(map.UpperTileAt(0, 0), 10000);
  EXPECT_EQ(map.UpperTileAt(1, 0), 10400);
  EXPECT_EQ(map.UpperTileAt(2, 0), 65535);
  EXPECT_EQ(map.LowerSubstitution[0], 0);
}

TEST_F(MapTest, EnteringLoadsTheMapCentresTheCameraAndRebuildsTheEvents) {
  WriteMap(1, 30, 20, TZetMap::kScrollNone, [](TZetMap& file) {
    file.Events.GetOrAdd(5)->X = 4;
    file.Events.GetOrAdd(2)->X = 9;
  });
  // A stale spot that entering must clear.
  events->spots = {{77, 0, 0}};
  map.SetEncounterSteps(3);
  Enter(1, 15, 10);
  EXPECT_EQ(current.ID, 1);
  // 15 * 256 - 2304 = 1536 and 10 * 256 - 1792 = 768 centre the party.
  EXPECT_EQ(map.ScrollX, 15 * 256 - 2304);
  EXPECT_EQ(map.ScrollY, 10 * 256 - 1792);
  EXPECT_EQ(map.EncounterSteps(), 40);  // cleared first: the node's steps
  EXPECT_TRUE(tiles.Sheet().Transparent);
  EXPECT_TRUE(characters.Transparent);
  // The events are added in ID order, 2 before 5, even though the file created 5 first.
  EXPECT_EQ(log, (CallLog{"refresh graphic", "reset pan", "clear events", "add event 2", "add event 5"}));
  EXPECT_EQ(map.ChipSet(), chipSets.Find(1));

  // The party on map 0: the missing-map message, nothing entered.
  log.clear();
  party.mapId = 0;
  try {
    // Map 0 throws the missing-map message before anything is logged, and the loaded map stays map
    // 1.
    map.EnterPartyMap(false);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), LoadStr(strings::kMissingMap));
  }
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(current.ID, 1);
}

TEST_F(MapTest, EnteringAGeneratedMapRebuildsBothLayersAroundTheParty) {
  WriteMap(1, 40, 30, TZetMap::kScrollNone, [](TZetMap& file) {
    file.GeneratorEnabled = true;
    file.GeneratorMode = 3;
    // The first six generator entries are lower tiles and the rest are upper tiles.
    file.GeneratorTiles = {kWall, kFromBelow, kFromBelow, kOpen, kOpen, kOpen};
    for (size_t i = 6; i < file.GeneratorTiles.size(); ++i) {
      file.GeneratorTiles[i] = static_cast<uint16_t>(kUpperWall + static_cast<int32_t>(i % 4));
    }
    file.Events.GetOrAdd(3)->X = 20;
    file.Events.GetOrAdd(3)->Y = 25;
  });
  // For each of twelve seeds, the party's cell and event 3's cell must be open floor, with no
  // upper tile on the party, and column 0 must be walled.
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    RandomSeed(seed);
    Enter(1, 12, 7);
    EXPECT_EQ(current.LowerLayer.GetTile(12, 7), kOpen) << "seed " << seed;
    EXPECT_EQ(current.UpperLayer.GetTile(12, 7), kEmpty) << "no decoration on the party, seed " << seed;
    EXPECT_EQ(current.LowerLayer.GetTile(20, 25), kOpen);
    EXPECT_EQ(current.LowerLayer.GetTile(0, 10), kWall) << "the solid border";
  }
}

TEST_F(MapTest, TileSetOverrideDrivesPassabilityAndTheGraphicAcrossMapsAndSaves) {
  // A wall of the first tile set that the override leaves open.
  const auto wallAt44 = [](TZetMap& file) { file.LowerLayer.SetTile(4, 4, kWall); };
  WriteMap(1, 20, 15, TZetMap::kScrollNone, wallAt44);
  WriteMap(2, 20, 15, TZetMap::kScrollNone, wallAt44);
  // The image is written for the panorama name set later, so that loading the record can set it up
  // again.
  folder.WriteImage("Panorama", "Clouds", test::MakeIndexedBitmap(16, 16, [](int, int) { return uint8_t{1}; }));
  Enter(1);
  EXPECT_FALSE(map.IsPassable(4, 4, 4, 0));
  EXPECT_TRUE(map.IsPassable(3, 3, 4, 0));
  // Tile set 2 blocks kOpen, so open floor now blocks, and the chip set graphic switches with it.
  map.SetChipSet(2);
  EXPECT_EQ(map.ChipSetId(), 2);
  EXPECT_EQ(tiles.ChipSet(), chipSets.Find(2));
  EXPECT_FALSE(map.IsPassable(3, 3, 4, 0));

  // Walking on to another map keeps the override, for drawing as for walking.
  party.mapId = 2;
  map.EnterPartyMap(false);
  EXPECT_EQ(map.ChipSet(), chipSets.Find(2));
  EXPECT_EQ(tiles.ChipSet(), chipSets.Find(2));

  // The save record: the override and the rest come back, and so does the tile set.
  map.SetScrollX(0);
  map.SetEncounterSteps(12);
  map.SubstituteTile(1, 4, 6);
  map.SetPanoramaHSpeed(-2);
  map.SetPanoramaName("Clouds");
  events->spots = {{9, 1, 2}};
  const Bytes saved = SaveBytes(map);

  map.Clear();
  events->spots.clear();
  // The record is loaded into a cleared map whose graphic holds set 1 again, so the load alone
  // must restore set 2.
  tiles.SetChipSet(chipSets.Find(1));
  EXPECT_FALSE(map.IsPassable(3, 3, 4, 0));
  LoadBytes(map, saved);
  EXPECT_EQ(map.ChipSetOverride, 2);
  EXPECT_EQ(map.ChipSet(), chipSets.Find(2));
  EXPECT_EQ(tiles.ChipSet(), chipSets.Find(2));
  EXPECT_FALSE(map.IsPassable(3, 3, 4, 0));
  // kWall has no flags in set 2, so the wall at 4, 4 passes under the override.
  EXPECT_TRUE(map.IsPassable(4, 4, 4, 0));
  EXPECT_EQ(map.EncounterSteps(), 12);
  EXPECT_EQ(map.UpperSubstitution[4], 6);
  EXPECT_EQ(map.PanoramaName(), "Clouds");
  EXPECT_EQ(panorama.Name, "Clouds");  // the panorama is set up again
  EXPECT_EQ(panorama.HSpeed, -2);
  ASSERT_EQ(events->spots.size(), 1u);
  EXPECT_EQ(events->spots[0].Y, 2);
  // Saving the loaded state reproduces the same bytes.
  EXPECT_EQ(SaveBytes(map), saved);

  // Back to the map's own tile set after a load without the override.
  map.SetChipSet(0);
  LoadBytes(map, SaveBytes(map));
  EXPECT_EQ(map.ChipSet(), chipSets.Find(1));
  EXPECT_TRUE(map.IsPassable(3, 3, 4, 0));
  EXPECT_FALSE(map.IsPassable(4, 4, 4, 0));
}

TEST_F(MapTest, ClearedRecordWritesOnlyTheAlwaysWrittenChunks) {
  std::vector<int> ids;
  for (const auto& chunk : RecordChunks(SaveBytes(map))) ids.push_back(chunk.first);
  // A cleared map writes only chunk 11 and the two substitution tables, 21 (lower) and 22 (upper).
  EXPECT_EQ(ids, (std::vector<int>{11, 21, 22}));

  // Tables of the wrong length keep the identity.
  Bytes table(100, 7);
  // A table of 100 bytes instead of 144 is ignored, while chunk 1 still sets ScrollX.
  LoadBytes(map, testing::ChunkBuilder().Integer(1, 300).Block(21, table).End());
  EXPECT_EQ(map.ScrollX, 300);
  EXPECT_EQ(map.LowerSubstitution[50], 50);
}

// A damaged save: table entries beyond the 144 covered tiles show their own
// tile again, the others are kept; the camera is brought back into the map
// (on the party's map, which the save loads before this record).
TEST_F(MapTest, ADamagedRecordKeepsTheTilesAndTheCameraWithinTheMap) {
  WriteMap(1, 30, 20, TZetMap::kScrollNone, [](TZetMap& file) {
    for (int32_t x = 0; x < 30; ++x) {
      file.LowerLayer.SetTile(x, 0, static_cast<uint16_t>(5000 + x));
      file.UpperLayer.SetTile(x, 0, static_cast<uint16_t>(10000 + x));
    }
  });
  WriteMap(2, 30, 20, TZetMap::kScrollBoth);
  // An identity table except entries 1 to 5; entries of 144 and above go back to their own index.
  Bytes table(TZetgMap::kSubstitutionCount);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i);
  table[1] = 7;     // kept
  table[2] = 143;   // kept
  table[3] = 144;   // the first index beyond the table
  table[4] = 200;
  table[5] = 255;
  Enter(1);
  LoadBytes(map, testing::ChunkBuilder().Block(21, table).Block(22, table).End());
  const std::vector<int32_t> expected = {0, 7, 143, 3, 4, 5, 6};
  for (int32_t x = 0; x < static_cast<int32_t>(expected.size()); ++x) {
    EXPECT_EQ(map.LowerTileAt(x, 0), 5000 + expected[static_cast<size_t>(x)]) << x;
    EXPECT_EQ(map.UpperTileAt(x, 0), 10000 + expected[static_cast<size_t>(x)]) << x;
  }
  for (int32_t x = 0; x < 30; ++x) {
    // No tile on row 0 reads beyond the last covered tile, offset 143.
    EXPECT_LE(map.LowerTileAt(x, 0), 5143) << x;
    EXPECT_LE(map.UpperTileAt(x, 0), 10143) << x;
  }

  struct Case {
    int32_t mapId;
    int32_t savedX, savedY;
    int32_t scrollX, scrollY;
  };
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      {1, -1, -1, 0, 0},
      {1, kMin, kMax, 0, 1280},           // 30 x 20 tiles: at most 2560 and 1280
      {1, kMax, kMin, 2560, 0},
      {1, 1234, 567, 1234, 567},
      {2, -256, -256, 7424, 4864},        // looping: wrapped into the map
      {2, kMin, kMax, 5632, 2047},        // -2147483648 mod 7680, 2147483647 mod 5120
  };
  for (const Case& c : cases) {
    // Each case enters its map first, so chunks 1 and 2 are clamped or wrapped against the party's
    // map.
    Enter(c.mapId);
    LoadBytes(map, testing::ChunkBuilder().Integer(1, c.savedX).Integer(2, c.savedY).End());
    EXPECT_EQ(map.ScrollX, c.scrollX) << c.mapId << ": " << c.savedX;
    EXPECT_EQ(map.ScrollY, c.scrollY) << c.mapId << ": " << c.savedY;
    EXPECT_GE(map.ScrollX, 0);
    EXPECT_GE(map.ScrollY, 0);
  }
}

TEST_F(MapTest, CharactersAreTheEventsThePartyAndTheVehiclesOnThePartysMap) {
  events->spots = {{1}, {2}};
  party.mapId = 1;
  vehicles[0].mapId = 2;  // the boat elsewhere
  vehicles[1].mapId = 1;
  vehicles[2].mapId = 1;
  // Two events, the party and the two vehicles on map 1; the boat on map 2 is left out.
  EXPECT_EQ(map.CharacterCount(), 5);
  // Events come first in list order, then the party, then the vehicles on the party's map;
  // positions past the count or below 0 give null.
  EXPECT_EQ(map.CharacterAt(1), CharacterToken(&events->spots[1]));
  EXPECT_EQ(map.CharacterAt(2), CharacterToken(&party));
  EXPECT_EQ(map.CharacterAt(3), CharacterToken(&vehicles[1]));
  EXPECT_EQ(map.CharacterAt(4), CharacterToken(&vehicles[2]));
  EXPECT_EQ(map.CharacterAt(5), nullptr);
  EXPECT_EQ(map.CharacterAt(-1), nullptr);
  vehicles[2].mapId = 0;
  EXPECT_EQ(map.CharacterCount(), 4);
  EXPECT_EQ(map.CharacterAt(4), nullptr);
}

TEST_F(MapTest, PanoramaOverrideSwitchesAllSettingsAndFallsBackToTheMapFile) {
  folder.WriteImage("Panorama", "Sky", test::MakeIndexedBitmap(40, 30, [](int, int) { return uint8_t{1}; }));
  folder.WriteImage("Panorama", "Night", test::MakeIndexedBitmap(50, 20, [](int, int) { return uint8_t{2}; }));
  WriteMap(1, 20, 15, TZetMap::kScrollNone, [](TZetMap& file) {
    file.PanoramaEnabled = true;
    file.PanoramaName = "Sky";
    file.PanoramaHLoop = true;
    file.PanoramaHSpeed = 4;
  });
  Enter(1);
  EXPECT_EQ(panorama.ImageWidth, 40);
  EXPECT_TRUE(panorama.HLoop);

  map.SetPanoramaVLoop(true);
  // The loop setter only stores its value; the panorama changes when the name is set.
  EXPECT_FALSE(panorama.VLoop);  // setters only store
  // Naming an override switches all panorama settings to the stored override ones, so HLoop is
  // off, VLoop is on and HSpeed is 0.
  map.SetPanoramaName("Night");
  EXPECT_EQ(panorama.ImageWidth, 50);
  EXPECT_FALSE(panorama.HLoop);
  EXPECT_TRUE(panorama.VLoop);
  EXPECT_EQ(panorama.HSpeed, 0);

  // An empty name falls back to the map file's panorama: Sky, with its loop and speed.
  map.SetPanoramaName("");
  EXPECT_EQ(map.PanoramaName(), "Sky");
  EXPECT_EQ(panorama.ImageWidth, 40);
  EXPECT_TRUE(panorama.HLoop);
  EXPECT_EQ(panorama.HSpeed, 4);
}

}  // namespace
}  // namespace kestrel
