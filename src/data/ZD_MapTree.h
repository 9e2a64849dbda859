// The map tree: one node per map with the settings maps inherit from their
// ancestors and their encounters, areas inside maps, the start positions of
// the party and the vehicles, and the tree file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/Catalog.h"
#include "data/ZD_System.h"

namespace kestrel {

// The header of the map-tree file.
inline constexpr char kMapTreeHeader[] = "ZetMapTree";

// One troop that can be met on a map or in an area.
class TZetEncountItem : public TCatalogItem {
 public:
  explicit TZetEncountItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Troop 1.
  void Clear() override { TroopId = 1; }

  int32_t TroopId;
};

// The troops that can be met on one node.
class TZetEncount : public TCatalogOf<TZetEncountItem> {
 public:
  // The encounter at a list position, or null past the end.
  TZetEncountItem* ItemAt(int position) const { return ItemByIndex(position); }
};

// A rectangle in tiles; right and bottom are exclusive.
struct TZetMapRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

// One node of the map tree: a map (its ID is the map ID) or an area of its parent map.
class TZetMapTreeItem : public TCatalogItem {
 public:
  // NodeType of an area.
  static constexpr uint8_t kAreaNode = 2;
  // Modes of the inherited settings.
  static constexpr uint8_t kInherit = 0;
  static constexpr uint8_t kMusicKeep = 1;
  static constexpr uint8_t kMusicPlay = 2;
  static constexpr uint8_t kBackdropByName = 2;
  static constexpr uint8_t kAllowed = 1;

  // A node with every field zero, silent music and no encounters.
  explicit TZetMapTreeItem(int32_t id = 0) : TCatalogItem(id) {}

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Resets the music, backdrop, permissions, encounters and EncounterSteps
  // (25); name, parent, node type and rectangle stay.
  void Clear() override;

  // True when the node is an area of its parent map.
  bool IsArea() const { return NodeType == kAreaNode; }
  // True when the tile lies inside AreaRect.
  bool ContainsTile(int32_t x, int32_t y) const;

  int32_t ParentId = 0;  // 0 for a top-level node
  uint8_t NodeType = 0;
  uint8_t MusicMode = 0;  // 0 inherit, 1 keep the playing music, 2 play Music
  TZetMusic Music;
  uint8_t BackdropMode = 0;  // 0 inherit, 1 by terrain, 2 BackdropName
  std::string BackdropName;  // battle background of folder "Backdrop"
  uint8_t TeleportMode = 0;  // 0 inherit, 1 allowed, 2 forbidden
  uint8_t EscapeMode = 0;    // 0 inherit, 1 allowed, 2 forbidden
  uint8_t SaveMode = 0;      // 0 inherit, 1 allowed, 2 forbidden
  TZetEncount Encounters;
  int32_t EncounterSteps = 0;  // average steps between encounters
  TZetMapRect AreaRect;        // in tiles of the parent map

  // Written by the map tools and kept as read; no effect in the player.
  int32_t StoredInteger3 = 0;
  int32_t StoredInteger5 = 0;
  int32_t StoredInteger6 = 0;
  uint8_t StoredByte7 = 0;
};

// Where the party and the three vehicles start a new game.
class TZetMapStartPosition : public TCatalogBaseItem {
 public:
  // Kinds of MapId, X and Y.
  static constexpr int kParty = 0;
  static constexpr int kBoat = 1;
  static constexpr int kShip = 2;
  static constexpr int kAirship = 3;

  TZetMapStartPosition() { Clear(); }

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Every value 0: no start positions.
  void Clear() override;

  // The start map of a kind (0 party .. 3 airship); 0 means none, and any other kind gives 0.
  int32_t MapId(int kind) const;
  // The start column of a kind; 0 for any other kind.
  int32_t X(int kind) const;
  // The start row of a kind; 0 for any other kind.
  int32_t Y(int kind) const;

  int32_t PartyMapId, PartyX, PartyY;
  int32_t BoatMapId, BoatX, BoatY;
  int32_t ShipMapId, ShipX, ShipY;
  int32_t AirshipMapId, AirshipX, AirshipY;
};

// The settings a node can inherit from its ancestors.
enum class TMapTreeSetting { Music, Backdrop, Teleport, Escape, Save };

// The game's map tree, nodes in ascending map ID order; read once at start-up.
class TZetMapTree : public TCatalogOf<TZetMapTreeItem> {
 public:
  TZetMapTree() = default;

  // Loads "Kestrel.zmt" of the game folder (letter case ignored).
  void Load();
  // Deletes the temporary map copies of the nodes loaded before, then reads
  // the tree file. A file that cannot be opened raises EFOpenError.
  void LoadFromFile(const std::string& path);
  // Reads the tree file's bytes: header "ZetMapTree" (else EReadError with
  // the bad-header message), nodes, display order (an unknown map raises the
  // missing-map message), active node and start positions.
  void LoadTreeFromStream(TStream& stream);

  // The node of a map; raises the missing-map message when there is none.
  TZetMapTreeItem* GetByID(int32_t mapId) const;
  // The node at a list position; raises the missing-map message when there is none.
  TZetMapTreeItem* GetByIndex(int position) const;

  // The mode of one inherited setting on a node.
  static uint8_t ModeOf(const TZetMapTreeItem& node, TMapTreeSetting setting);
  // The node that decides a setting for a map: the map's node, or its nearest
  // ancestor whose mode is not 0. Null when nothing decides (a top-level node
  // with mode 0, a missing node or parent, or a chain of parents that loops).
  TZetMapTreeItem* DecidingNode(int32_t mapId, TMapTreeSetting setting) const;
  // The nodes whose encounters count for the party at tile (x, y) of a map:
  // the map's own node, then every area of that map containing the tile.
  std::vector<TZetMapTreeItem*> EncounterNodes(int32_t mapId, int32_t x, int32_t y) const;

  std::vector<TZetMapTreeItem*> DisplayOrder;  // the nodes as the tree is shown; not owned
  int32_t ActiveNode = 0;
  TZetMapStartPosition StartPositions;
};

// The map tree, created and loaded at start-up.
extern TZetMapTree* MapTree;

}  // namespace kestrel
