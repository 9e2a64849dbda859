// The map tree: its file, inherited settings, areas, start positions and the
// temporary map copies of a tree loaded before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/ErrorMessage.h"
#include "data/RuntimeData.h"
#include "data/ZD_MapTree.h"
#include "fixtures/ChunkBuilder.h"
#include "fixtures/MapFiles.h"
#include "fixtures/TempFolder.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::ChunkBuilder;
using testing::LoadBytes;

// Loads a tree from file bytes.
void LoadTree(TZetMapTree& tree, const Bytes& file) {
  // Reads from memory, so the tree tests use no files except where a file name matters.
  TMemoryStream stream(file);
  tree.LoadTreeFromStream(stream);
}

// Adds a node with a parent and a music mode.
TZetMapTreeItem* AddNode(TZetMapTree& tree, int32_t id, int32_t parent, uint8_t musicMode = 0) {
  // Clear runs before ParentId and MusicMode are set, so those two values are not undone. It also
  // resets the inherited settings a reused node carries.
  TZetMapTreeItem* node = tree.GetOrAdd(id);
  node->Clear();
  node->ParentId = parent;
  node->MusicMode = musicMode;
  return node;
}

// The tree is written with display order {4, 1}, active node 4 and one start position, then read
// back into a new tree.
TEST(ZD_MapTree, FileLoadsNodesDisplayOrderAndStartPositions) {
  TZetMapTree written;
  TZetMapTreeItem* town = AddNode(written, 1, 0, TZetMapTreeItem::kMusicPlay);
  town->Name = "Town";
  town->Music.Name = "Theme";
  town->Music.Volume = 80;
  town->BackdropMode = 2;
  town->BackdropName = "Grass";
  town->SaveMode = 2;
  town->EncounterSteps = 40;
  town->Encounters.GetOrAdd(1)->TroopId = 7;
  town->Encounters.GetOrAdd(2)->TroopId = 0;
  town->StoredInteger3 = 5;
  TZetMapTreeItem* area = AddNode(written, 4, 1);
  area->NodeType = TZetMapTreeItem::kAreaNode;
  area->AreaRect = {1, 2, 3, 4};
  TZetMapStartPosition start;
  start.PartyMapId = 1;
  start.PartyX = 9;
  start.PartyY = 8;
  start.AirshipMapId = 4;
  start.AirshipY = 3;

  TZetMapTree tree;
  LoadTree(tree, test::MapTreeFileBytes(written, {4, 1}, 4, start));
  ASSERT_EQ(tree.Count(), 2);
  const TZetMapTreeItem* node = tree.GetByID(1);
  EXPECT_EQ(node->Name, "Town");
  EXPECT_EQ(node->Music.Name, "Theme");
  EXPECT_EQ(node->Music.Volume, 80);
  EXPECT_EQ(node->BackdropName, "Grass");
  EXPECT_EQ(node->SaveMode, 2);
  EXPECT_EQ(node->EncounterSteps, 40);
  ASSERT_EQ(node->Encounters.Count(), 2);
  EXPECT_EQ(node->Encounters.ItemAt(0)->TroopId, 7);
  // Troop 0 is left out of the file, and a missing chunk reads as troop 1.
  EXPECT_EQ(node->Encounters.ItemAt(1)->TroopId, 1);
  EXPECT_EQ(node->Encounters.ItemAt(2), nullptr);
  EXPECT_EQ(node->StoredInteger3, 5);
  // Index 1 is node 4 while display order puts 4 first, so GetByIndex doesn't follow DisplayOrder.
  EXPECT_EQ(tree.GetByIndex(1)->AreaRect.Bottom, 4);
  // Node 4 never set EncounterSteps, so it reads the 25 that Clear gives.
  EXPECT_EQ(tree.GetByID(4)->EncounterSteps, 25);
  EXPECT_EQ(tree.DisplayOrder, (std::vector<TZetMapTreeItem*>{tree.GetByID(4), tree.GetByID(1)}));
  EXPECT_EQ(tree.ActiveNode, 4);

  struct Case {
    int kind;
    int32_t mapId, x, y;
  };
  // Boat was never set and reads all zeros. Kinds 4 and -1 are out of range and also give 0. The
  // airship's X was never set, so only Y reads 3.
  const Case kinds[] = {{TZetMapStartPosition::kParty, 1, 9, 8}, {TZetMapStartPosition::kBoat, 0, 0, 0},
                        {TZetMapStartPosition::kAirship, 4, 0, 3}, {4, 0, 0, 0},
                        {-1, 0, 0, 0}};
  for (const Case& c : kinds) {
    EXPECT_EQ(tree.StartPositions.MapId(c.kind), c.mapId) << c.kind;
    EXPECT_EQ(tree.StartPositions.X(c.kind), c.x) << c.kind;
    EXPECT_EQ(tree.StartPositions.Y(c.kind), c.y) << c.kind;
  }
}

TEST(ZD_MapTree, EncounterAndStartPositionChunks) {
  TZetEncountItem encounter;
  LoadBytes(encounter, {0x00});
  EXPECT_EQ(encounter.TroopId, 1);
  LoadBytes(encounter, ChunkBuilder().Integer(1, 12).End());
  EXPECT_EQ(encounter.TroopId, 12);

  TZetMapStartPosition start;
  // Chunks 11 to 13 fill the boat's map, X and Y, and chunk 21 the ship's map. The party is not
  // set by any of them and stays 0.
  LoadBytes(start, ChunkBuilder().Integer(11, 5).Integer(12, 6).Integer(13, 7).Integer(21, 2).Integer(34, 99).End());
  EXPECT_EQ(start.MapId(TZetMapStartPosition::kBoat), 5);
  EXPECT_EQ(start.X(TZetMapStartPosition::kBoat), 6);
  EXPECT_EQ(start.Y(TZetMapStartPosition::kBoat), 7);
  EXPECT_EQ(start.MapId(TZetMapStartPosition::kShip), 2);
  EXPECT_EQ(start.MapId(TZetMapStartPosition::kParty), 0);
}

// A new node has 0 steps, while Clear sets 25. Name, parent, node type and area rectangle survive
// Clear; music, teleport, backdrop and encounters don't.
TEST(ZD_MapTree, ClearResetsOnlyTheInheritedSettingsAndEncounters) {
  TZetMapTreeItem node(3);
  EXPECT_EQ(node.EncounterSteps, 0);
  node.Name = "Cave";
  node.ParentId = 2;
  node.NodeType = 2;
  node.AreaRect = {1, 1, 5, 5};
  node.MusicMode = 2;
  node.Music.Name = "Drip";
  node.TeleportMode = 1;
  node.BackdropName = "Rock";
  node.Encounters.GetOrAdd(1);
  node.Clear();
  EXPECT_EQ(node.Name, "Cave");
  EXPECT_EQ(node.ParentId, 2);
  EXPECT_TRUE(node.IsArea());
  EXPECT_EQ(node.AreaRect.Right, 5);
  EXPECT_EQ(node.MusicMode, 0);
  EXPECT_EQ(node.Music.Name, TZetMusic::kOff);
  EXPECT_EQ(node.TeleportMode, 0);
  EXPECT_TRUE(node.BackdropName.empty());
  EXPECT_EQ(node.Encounters.Count(), 0);
  EXPECT_EQ(node.EncounterSteps, 25);
}

// DecidingNode walks up through parents to the nearest node whose mode decides the setting. Map 6
// goes through 5 and 2 to 1 for music. A mode of 0, a parent with no node or a map with no node
// ends the walk with null.
TEST(ZD_MapTree, SettingsAreInheritedFromTheNearestDecidingAncestor) {
  TZetMapTree tree;
  AddNode(tree, 1, 0, TZetMapTreeItem::kMusicPlay)->Music.Name = "Field";
  AddNode(tree, 2, 1);
  AddNode(tree, 3, 0);
  AddNode(tree, 5, 2)->TeleportMode = 2;
  AddNode(tree, 6, 5);
  AddNode(tree, 7, 42)->EscapeMode = 0;  // parent 42 has no node

  struct Case {
    const char* what;
    int32_t mapId;
    TMapTreeSetting setting;
    int32_t decidingId;  // 0: nothing decides
  };
  const Case cases[] = {
      {"music of the parent", 2, TMapTreeSetting::Music, 1},
      {"music two levels up", 6, TMapTreeSetting::Music, 1},
      {"own music", 1, TMapTreeSetting::Music, 1},
      {"top-level node with mode 0", 3, TMapTreeSetting::Teleport, 0},
      {"teleport of the parent", 6, TMapTreeSetting::Teleport, 5},
      {"nobody decides saving", 6, TMapTreeSetting::Save, 0},
      {"missing parent", 7, TMapTreeSetting::Escape, 0},
      {"missing map", 99, TMapTreeSetting::Music, 0},
  };
  for (const Case& c : cases) {
    const TZetMapTreeItem* node = tree.DecidingNode(c.mapId, c.setting);
    EXPECT_EQ(node == nullptr ? 0 : node->ID, c.decidingId) << c.what;
  }
  EXPECT_EQ(tree.DecidingNode(6, TMapTreeSetting::Music)->Music.Name, "Field");
}

// Loops of parents must end the walk with null instead of spinning: 1, 2, 3 form a loop, and 4 is
// its own parent.
TEST(ZD_MapTree, ParentCyclesEndWithoutADecision) {
  TZetMapTree tree;
  AddNode(tree, 1, 2);
  AddNode(tree, 2, 3);
  AddNode(tree, 3, 1);
  AddNode(tree, 4, 4);  // its own parent
  AddNode(tree, 5, 1, TZetMapTreeItem::kMusicKeep);
  for (int32_t id : {1, 2, 3, 4}) EXPECT_EQ(tree.DecidingNode(id, TMapTreeSetting::Music), nullptr) << id;
  // kMusicKeep counts as deciding, so node 5 answers for itself before its parent's loop is
  // reached.
  EXPECT_EQ(tree.DecidingNode(5, TMapTreeSetting::Music)->ID, 5);
}

// EncounterNodes gives the map's node, then its area children whose rectangle holds the tile. The
// left and top edges count and the right and bottom don't: (3, 3) is inside {3,3,8,8}, (8, 7) is
// not. Child 7 is a map, so its rectangle is ignored.
TEST(ZD_MapTree, AreasCountOnlyInsideTheirRectangleOnTheirParentMap) {
  TZetMapTree tree;
  AddNode(tree, 5, 0);
  TZetMapTreeItem* area = AddNode(tree, 6, 5);
  area->NodeType = TZetMapTreeItem::kAreaNode;
  area->AreaRect = {3, 3, 8, 8};
  TZetMapTreeItem* child = AddNode(tree, 7, 5);  // a map, not an area
  child->AreaRect = {0, 0, 100, 100};

  struct Case {
    int32_t mapId, x, y;
    std::vector<int32_t> nodes;
  };
  const Case cases[] = {
      {5, 7, 7, {5, 6}}, {5, 8, 7, {5}}, {5, 7, 8, {5}}, {5, 3, 3, {5, 6}},
      {5, 2, 3, {5}},    {6, 7, 7, {6}}, {9, 7, 7, {}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> ids;
    for (const TZetMapTreeItem* node : tree.EncounterNodes(c.mapId, c.x, c.y)) ids.push_back(node->ID);
    EXPECT_EQ(ids, c.nodes) << "map " << c.mapId << " at " << c.x << "," << c.y;
  }
  EXPECT_TRUE(area->ContainsTile(7, 7));
  EXPECT_FALSE(area->ContainsTile(8, 7));
}

TEST(ZD_MapTree, BadFilesAreRefused) {
  TZetMapTree nodes;
  AddNode(nodes, 1, 0);
  AddNode(nodes, 2, 1);
  const TZetMapStartPosition start;
  // A good file: nodes 1 and 2, display order {1, 2}, active node 1.
  const Bytes good = test::MapTreeFileBytes(nodes, {1, 2}, 1, start);
  Bytes extraLetter = good;
  // Setting the first byte to 11 and adding a letter after the tenth header letter lengthens the
  // header by one.
  extraLetter[0] = 11;
  extraLetter.insert(extraLetter.begin() + 11, 'X');
  Bytes truncated(good.begin(), good.end() - 2);

  struct Case {
    const char* what;
    Bytes file;
    // When not 0, the exact message is checked as well.
    int messageId;  // 0: any read error
  };
  const Case cases[] = {
      {"header with one extra letter", extraLetter, strings::kBadFileHeader},
      {"map header", test::MapFileBytes({0x00}), strings::kBadFileHeader},
      {"display order naming a missing map", test::MapTreeFileBytes(nodes, {1, 99}, 1, start),
       strings::kMissingMap},
      {"file cut inside the start positions", truncated, 0},
      {"empty file", {}, 0},
  };
  for (const Case& c : cases) {
    TZetMapTree tree;
    try {
      LoadTree(tree, c.file);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const Exception& e) {
      if (c.messageId != 0) {
        EXPECT_EQ(e.what(), LoadStr(c.messageId)) << c.what;
      }
    }
  }
  TZetMapTree tree;
  // An empty tree raises on lookup by ID or by index, instead of returning null.
  EXPECT_THROW(tree.GetByID(3), Exception);
  EXPECT_THROW(tree.GetByIndex(0), Exception);
  EXPECT_THROW(tree.LoadFromFile("/nonexistent/Kestrel.zmt"), EFOpenError);
}

// Load reads KESTREL.ZMT from GameFolder. A reload deletes the temporary copies of the nodes from
// the tree loaded before it.
TEST(ZD_MapTree, ReloadingDeletesTheTemporaryCopiesOfTheNodesLoadedBefore) {
  test::TempFolder tmp;
  test::ScopedEnv env("TMPDIR", tmp.Path());
  const std::string temp = "TAMBER_TEMP-" + std::to_string(getuid()) + "/";
  test::MakePrivateFolder(tmp.Path() + temp);
  const std::string copy1 = tmp.Write(temp + "Map0001.zmu", "x");
  const std::string copy3 = tmp.Write(temp + "Map0003.zmu", "x");

  TZetMapTree nodes;
  AddNode(nodes, 1, 0);
  AddNode(nodes, 2, 0);
  const std::string savedFolder = GameFolder;
  GameFolder = tmp.Path();
  // Found whatever the letter case of its name.
  tmp.Write("KESTREL.ZMT", test::MapTreeFileBytes(nodes, {}, 0, TZetMapStartPosition()));
  TZetMapTree tree;
  tree.Load();
  // There was no earlier tree, so nothing is deleted.
  EXPECT_TRUE(std::filesystem::exists(copy1)) << "the first load deletes nothing";
  tree.Load();
  GameFolder = savedFolder;
  EXPECT_FALSE(std::filesystem::exists(copy1));
  // Map 3 was never a node, so its copy stays.
  EXPECT_TRUE(std::filesystem::exists(copy3)) << "map 3 has no node";
  EXPECT_EQ(tree.Count(), 2);
}

}  // namespace
}  // namespace kestrel
