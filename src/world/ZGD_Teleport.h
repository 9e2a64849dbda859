// The teleport targets that the teleport skills offer and the escape point
// that the escape skills use.
#pragma once

#include <cstdint>

#include "data/Catalog.h"
#include "world/ZGD_World.h"

namespace kestrel {

// One target: the escape point (ID 0) or the target on map ID.
class TZetgTeleportItem : public TCatalogItem {
 public:
  explicit TZetgTeleportItem(int32_t id = 0) : TCatalogItem(id) {}

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  void Clear() override;

  // Moves the party there through the field scene's transfer: off any
  // vehicle, onto the target map (an area's parent map) facing down, with the
  // arrival switch turned on and the events' pages chosen again.
  void TeleportParty() const;

  int32_t MapId = 0;
  int32_t X = 0;  // tile column
  int32_t Y = 0;  // tile row
  bool SwitchOnArrival = false;
  int32_t SwitchId = 0;
};

// The teleport targets by map ID, saved as chunk 110; item 0, the escape
// point, always exists.
class TZetgTeleport : public TCatalogOf<TZetgTeleportItem> {
 public:
  static constexpr int32_t kEscapeId = 0;

  TZetgTeleport() { Reset(); }

  // Only the escape point, cleared.
  void Reset();
  // The list, then the escape point when missing. Targets with a negative ID
  // are dropped, so that the escape point always comes first.
  void LoadFromStream(TStream& stream) override;

  TZetgTeleportItem& EscapeTarget() const { return FindById(kEscapeId); }
  // The item at a list position; a missing one fails the internal check.
  TZetgTeleportItem& ItemAt(int index) const;
  // The item with an ID; a missing one fails the internal check.
  TZetgTeleportItem& FindById(int32_t id) const;
  // Stores the target of map `mapId`, made when missing. Map IDs below 1
  // change nothing: the escape point is set only through EscapeTarget.
  void SetTarget(int32_t mapId, int32_t x, int32_t y, bool switchOnArrival, int32_t switchId);
  // Deletes the target of map `mapId`; the others keep their IDs. The escape point stays.
  void RemoveTarget(int32_t mapId);
};

}  // namespace kestrel
