/*
 * Reads the map-tree file and answers questions about the tree. The file holds a header, the node
 * records, a count-prefixed list of map IDs in display order, the active node and the start
 * positions, read in that order. DecidingNode walks parent IDs upward to find the node that sets
 * an inherited setting. EncounterNodes gathers a map's node with the areas of that map that cover
 * a tile. Loading a new tree first deletes the temporary map copies of the nodes already held.
 */
#include "data/ZD_MapTree.h"

#include "data/DataBaseObj.h"
#include "data/ErrorMessage.h"
#include "data/RuntimeData.h"
#include "data/ZD_Map.h"

namespace kestrel {

TZetMapTree* MapTree = nullptr;

// --- TZetEncountItem

void TZetEncountItem::DefineField(int id, TCatalogVarData& data, bool) {
  // Only chunk 1 exists for an encounter.
  if (id == 1) data.DefineInteger(&TroopId, 0);
}

// --- TZetMapTreeItem

void TZetMapTreeItem::DefineField(int id, TCatalogVarData& data, bool) {
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    case 2: data.DefineInteger(&ParentId, 0); break;
    case 3: data.DefineInteger(&StoredInteger3, 0); break;
    // NodeType is read as one raw byte.
    case 4: data.DefineBlock(&NodeType, 1); break;
    case 5: data.DefineInteger(&StoredInteger5, 0); break;
    case 6: data.DefineInteger(&StoredInteger6, 0); break;
    case 7: data.DefineByte(&StoredByte7, 0); break;
    case 11: data.DefineBlock(&MusicMode, 1); break;
    case 12: data.DefineObject(&Music); break;
    case 21: data.DefineBlock(&BackdropMode, 1); break;
    case 22: data.DefineString(&BackdropName, true); break;
    case 31: data.DefineBlock(&TeleportMode, 1); break;
    case 32: data.DefineBlock(&EscapeMode, 1); break;
    case 33: data.DefineBlock(&SaveMode, 1); break;
    case 41: data.DefineObject(&Encounters); break;
    case 44: data.DefineInteger(&EncounterSteps, 25); break;
    case 51: {
      // Four int32 fields in declaration order, so the chunk's 16 bytes fill Left, Top, Right and
      // Bottom.
      static_assert(sizeof(TZetMapRect) == 16);
      data.DefineBlock(&AreaRect, static_cast<int32_t>(sizeof AreaRect));
      break;
    }
    default: break;
  }
}

void TZetMapTreeItem::Clear() {
  MusicMode = kInherit;
  Music.Clear();
  BackdropMode = kInherit;
  BackdropName.clear();
  TeleportMode = kInherit;
  EscapeMode = kInherit;
  SaveMode = kInherit;
  Encounters.Clear();
  EncounterSteps = 25;
}

bool TZetMapTreeItem::ContainsTile(int32_t x, int32_t y) const {
  // The range is half-open: a rectangle of 2, 3, 5, 6 contains x 2..4 and y 3..5, but not x = 5.
  return AreaRect.Left <= x && x < AreaRect.Right && AreaRect.Top <= y && y < AreaRect.Bottom;
}

// --- TZetMapStartPosition

void TZetMapStartPosition::DefineField(int id, TCatalogVarData& data, bool) {
  int32_t* const fields[4][3] = {{&PartyMapId, &PartyX, &PartyY},
                                 {&BoatMapId, &BoatX, &BoatY},
                                 {&ShipMapId, &ShipX, &ShipY},
                                 {&AirshipMapId, &AirshipX, &AirshipY}};
  // Chunks 1..3, 11..13, 21..23, 31..33.
  const int kind = id / 10;
  // id 23 gives kind 2 and part 2, which is ShipY. id 4 gives part 3, and id 40 gives part -1;
  // both are ignored, and negative ids always give a negative part.
  const int part = id % 10 - 1;
  if (kind <= 3 && part >= 0 && part <= 2) data.DefineInteger(fields[kind][part], 0);
}

void TZetMapStartPosition::Clear() {
  PartyMapId = PartyX = PartyY = 0;
  BoatMapId = BoatX = BoatY = 0;
  ShipMapId = ShipX = ShipY = 0;
  AirshipMapId = AirshipX = AirshipY = 0;
}

int32_t TZetMapStartPosition::MapId(int kind) const {
  switch (kind) {
    case kParty: return PartyMapId;
    case kBoat: return BoatMapId;
    case kShip: return ShipMapId;
    case kAirship: return AirshipMapId;
    default: return 0;
  }
}

int32_t TZetMapStartPosition::X(int kind) const {
  switch (kind) {
    case kParty: return PartyX;
    case kBoat: return BoatX;
    case kShip: return ShipX;
    case kAirship: return AirshipX;
    default: return 0;
  }
}

int32_t TZetMapStartPosition::Y(int kind) const {
  switch (kind) {
    case kParty: return PartyY;
    case kBoat: return BoatY;
    case kShip: return ShipY;
    case kAirship: return AirshipY;
    default: return 0;
  }
}

// --- TZetMapTree

void TZetMapTree::Load() { LoadFromFile(GameFilePath("Kestrel.zmt")); }

void TZetMapTree::LoadFromFile(const std::string& path) {
  // Temporary copies exist only for maps of a tree loaded before.
  if (Count() > 0) {
    // The map is made without graphics and used only for DeleteTempMap, whose SetID changes its ID
    // on each call.
    TZetMap scratch;
    // The node IDs used are those of the tree held before this load replaces it.
    for (int i = 0; i < Count(); ++i) scratch.DeleteTempMap(ItemByIndex(i)->ID);
  }
  TMemoryStream stream;
  stream.LoadFromFile(path);
  LoadTreeFromStream(stream);
}

void TZetMapTree::LoadTreeFromStream(TStream& stream) {
  // A bad header raises here, before DisplayOrder or the nodes are touched.
  CheckFileHeader(stream, kMapTreeHeader);
  // The references point into the node list, which the next read replaces.
  DisplayOrder.clear();
  LoadFromStream(stream);
  // Every map ID takes at least one byte.
  const int32_t count = ReadPackedCount(stream, stream.Remaining());
  // The reservation can be no larger than the stream's remaining byte count.
  DisplayOrder.reserve(static_cast<size_t>(count));
  // Each ID goes through GetByID, so an unknown ID raises with DisplayOrder holding only the
  // entries pushed so far.
  for (int32_t i = 0; i < count; ++i) DisplayOrder.push_back(GetByID(ReadPackedInt(stream)));
  ActiveNode = ReadPackedInt(stream);
  StartPositions.LoadFromStream(stream);
}

TZetMapTreeItem* TZetMapTree::GetByID(int32_t mapId) const {
  // RequireRecord raises the missing-map message when Find gives null.
  return RequireRecord(Find(mapId), strings::kMissingMap);
}

TZetMapTreeItem* TZetMapTree::GetByIndex(int position) const {
  return RequireRecord(ItemByIndex(position), strings::kMissingMap);
}

uint8_t TZetMapTree::ModeOf(const TZetMapTreeItem& node, TMapTreeSetting setting) {
  switch (setting) {
    case TMapTreeSetting::Music: return node.MusicMode;
    case TMapTreeSetting::Backdrop: return node.BackdropMode;
    case TMapTreeSetting::Teleport: return node.TeleportMode;
    case TMapTreeSetting::Escape: return node.EscapeMode;
    case TMapTreeSetting::Save: return node.SaveMode;
  }
  // Every enumerator returns above, so this is reached only for a value outside the enum.
  return TZetMapTreeItem::kInherit;
}

TZetMapTreeItem* TZetMapTree::DecidingNode(int32_t mapId, TMapTreeSetting setting) const {
  TZetMapTreeItem* node = Find(mapId);
  // A walk longer than the number of nodes has met a node twice: a loop of
  // parents in which nothing decides.
  for (int steps = 0; node != nullptr && steps <= Count(); ++steps) {
    // If map 5 has mode 0 and its parent 2 has mode 1, node 2 is returned.
    if (ModeOf(*node, setting) != TZetMapTreeItem::kInherit) return node;
    // A node with no parent and mode 0 ends the walk: nothing decides.
    if (node->ParentId <= 0) return nullptr;
    node = Find(node->ParentId);
  }
  return nullptr;
}

std::vector<TZetMapTreeItem*> TZetMapTree::EncounterNodes(int32_t mapId, int32_t x, int32_t y) const {
  std::vector<TZetMapTreeItem*> nodes;
  // The map's own node comes first; a missing map gives only areas.
  if (TZetMapTreeItem* own = Find(mapId)) nodes.push_back(own);
  for (int i = 0; i < Count(); ++i) {
    TZetMapTreeItem* node = ItemByIndex(i);
    // Only direct areas of this map count, in list order; an area whose parent is another area is
    // not included.
    if (node->IsArea() && node->ParentId == mapId && node->ContainsTile(x, y)) nodes.push_back(node);
  }
  return nodes;
}

}  // namespace kestrel
