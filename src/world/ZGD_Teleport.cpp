#include "world/ZGD_Teleport.h"

#include <vector>

#include "data/AssertionFailure.h"
#include "data/ErrorMessage.h"
#include "data/ZD_MapTree.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_System.h"

namespace kestrel {

TZetgTeleport* ZetgTeleport = nullptr;

namespace {

constexpr int kTransferNeedsFieldScene = 65162;
constexpr char kTeleportUnit[] = "ZGD_Teleport";

// The field scene's transfer direction that faces the party down.
constexpr int32_t kFaceDown = 3;

}  // namespace

// --- TZetgTeleportItem

void TZetgTeleportItem::DefineField(int id, TCatalogVarData& data, bool) {
  switch (id) {
    case 1: data.DefineInteger(&MapId, 0); break;
    case 2: data.DefineInteger(&X, 0); break;
    case 3: data.DefineInteger(&Y, 0); break;
    case 4: data.DefineBoolean(&SwitchOnArrival, false); break;
    case 5: data.DefineInteger(&SwitchId, 0); break;
    default: break;
  }
}

void TZetgTeleportItem::Clear() {
  MapId = 0;
  X = 0;
  Y = 0;
  SwitchOnArrival = false;
  SwitchId = 0;
}

void TZetgTeleportItem::TeleportParty() const {
  TZetgFieldTransfer* transfer = ZetgWorld.FieldTransfer;
  if (transfer == nullptr) RaiseStr(kTransferNeedsFieldScene);
  if (ZetgWorld.Party != nullptr) ZetgWorld.Party->LeaveVehicleNow();
  // An area is a part of its parent map, not a map of its own.
  int32_t mapId = MapId;
  if (MapTree != nullptr) {
    const TZetMapTreeItem* node = MapTree->Find(mapId);
    if (node != nullptr && node->IsArea()) mapId = node->ParentId;
  }
  transfer->SetTeleport(mapId, X, Y, kFaceDown);
  // The transfer's turn leaves a fixed facing alone; the party lands facing
  // down all the same.
  if (ZetgWorld.Party != nullptr) ZetgWorld.Party->FaceDown();
  if (SwitchOnArrival && ZetgSystem != nullptr) ZetgSystem->SetSwitch(SwitchId, 1);
  // Before the transfer, so that the events of the same map run on with the
  // switch seen; the events of another map choose their pages as they are made.
  if (ZetgMap != nullptr) ZetgMap->Events().RefreshPages();
  transfer->ExecuteTeleport();
}

// --- TZetgTeleport

void TZetgTeleport::Reset() {
  Clear();
  GetOrAdd(kEscapeId);
}

void TZetgTeleport::LoadFromStream(TStream& stream) {
  TCatalogOf<TZetgTeleportItem>::LoadFromStream(stream);
  std::vector<int32_t> negative;
  for (int i = 0; i < Count() && ItemByIndex(i)->ID < kEscapeId; ++i) negative.push_back(ItemByIndex(i)->ID);
  for (int32_t id : negative) Delete(id);
  GetOrAdd(kEscapeId);
}

TZetgTeleportItem& TZetgTeleport::ItemAt(int index) const {
  TZetgTeleportItem* item = ItemByIndex(index);
  AssertCheck(item != nullptr, kTeleportUnit, 169, kWorldAssertionMessage);
  return *item;
}

TZetgTeleportItem& TZetgTeleport::FindById(int32_t id) const {
  TZetgTeleportItem* item = Find(id);
  AssertCheck(item != nullptr, kTeleportUnit, 176, kWorldAssertionMessage);
  return *item;
}

void TZetgTeleport::SetTarget(int32_t mapId, int32_t x, int32_t y, bool switchOnArrival, int32_t switchId) {
  if (mapId <= kEscapeId) return;
  TZetgTeleportItem* item = GetOrAdd(mapId);
  item->MapId = mapId;
  item->X = x;
  item->Y = y;
  item->SwitchOnArrival = switchOnArrival;
  item->SwitchId = switchId;
}

void TZetgTeleport::RemoveTarget(int32_t mapId) {
  if (mapId != kEscapeId) Delete(mapId);
}

}  // namespace kestrel
