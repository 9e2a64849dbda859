/*
 * Tests the teleport target list TZetgTeleport and the move a single TZetgTeleportItem makes. The
 * list always starts with the escape point under ID 0 and keeps targets in ascending ID order.
 * Setting a target for a map already listed overwrites it, and map IDs of 0 or below are ignored.
 * Its save form is a list of ID-keyed chunks that round-trips byte for byte. The party tests swap
 * in fake party, transfer and event objects through scoped globals, and compare the order of calls
 * a teleport logs.
 */
#include "world/ZGD_Teleport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/AssertionFailure.h"
#include "data/ErrorMessage.h"
#include "data/ZD_MapTree.h"
#include "fixtures/ChunkBuilder.h"
#include "fixtures/RecordFixtures.h"
#include "world/LiveStateFixtures.h"
#include "world/MapWorldFixtures.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_System.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::CallLog;
using testing::ChunkBuilder;
using testing::FakeEvents;
using testing::FakeParty;
using testing::FakeTransfer;
using testing::ListBytes;
using testing::LoadBytes;
using testing::SaveBytes;
using testing::ScopedGlobal;
using testing::ScopedWorldLinks;

// The IDs of the list in order.
std::vector<int32_t> Ids(const TZetgTeleport& list) {
  std::vector<int32_t> ids;
  for (int i = 0; i < list.Count(); ++i) ids.push_back(list.ItemAt(i).ID);
  return ids;
}

TEST(TeleportList, RemovingATargetKeepsTheOtherIdsAndTheEscapePointIsNeverTouched) {
  TZetgTeleport list;
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{0}));
  list.SetTarget(7, 1, 2, true, 40);
  list.SetTarget(3, 5, 6, false, 0);
  list.SetTarget(5, 9, 9, false, 0);
  list.SetTarget(7, 11, 12, false, 41);  // the same map again: stored over
  list.RemoveTarget(5);
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{0, 3, 7}));
  EXPECT_EQ(list.FindById(7).MapId, 7);
  EXPECT_EQ(list.FindById(7).X, 11);
  EXPECT_EQ(list.FindById(7).SwitchId, 41);
  EXPECT_EQ(list.FindById(3).Y, 6);

  // Map 0 (or below) is no teleport target: the escape point stays as it was.
  list.EscapeTarget().MapId = 9;
  list.EscapeTarget().X = 4;
  list.SetTarget(0, 1, 1, true, 2);
  list.SetTarget(-4, 1, 1, true, 2);
  list.RemoveTarget(0);
  list.RemoveTarget(99);
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{0, 3, 7}));
  EXPECT_EQ(list.EscapeTarget().MapId, 9);
  EXPECT_EQ(list.EscapeTarget().X, 4);
  // The SetTarget call with map 0 also left the escape point's arrival flag off.
  EXPECT_FALSE(list.EscapeTarget().SwitchOnArrival);

  list.Reset();
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{0}));
  EXPECT_EQ(list.EscapeTarget().MapId, 0);
}

// Indexes outside the list and unknown IDs raise EAssertionFailed with an exact message; a new
// list has only index 0.
TEST(TeleportList, MissingItemFailsTheInternalCheck) {
  TZetgTeleport list;
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { list.ItemAt(1); }, "Fallo al insertar (ZGD_Teleport, line 169)"},
      {[&] { list.ItemAt(-1); }, "Fallo al insertar (ZGD_Teleport, line 169)"},
      {[&] { list.FindById(4); }, "Fallo al insertar (ZGD_Teleport, line 176)"},
  };
  // A call that returns normally is reported as a failure, since each case must throw.
  for (const auto& [call, message] : cases) {
    try {
      call();
      ADD_FAILURE() << message << ": no error";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

TEST(TeleportList, SaveChunkRoundTripsAndAlwaysHoldsTheEscapePointFirst) {
  TZetgTeleport list;
  list.EscapeTarget().MapId = 2;
  list.SetTarget(6, 3, 4, true, 17);
  const Bytes saved = SaveBytes(list);
  // Target 6 saves map ID, X, Y, the arrival flag as a one-byte block, and the switch ID. The
  // escape point, with only its map ID non-zero, writes that one field.
  const Bytes item6 = ChunkBuilder().Integer(1, 6).Integer(2, 3).Integer(3, 4).Block(4, {1}).Integer(5, 17).End();
  EXPECT_EQ(saved, ListBytes({{0, ChunkBuilder().Integer(1, 2).End()}, {6, item6}}));

  TZetgTeleport loaded;
  // Target 9 must be gone after the load, which shows that loading replaces the list rather than
  // merging into it.
  loaded.SetTarget(9, 0, 0, false, 0);
  LoadBytes(loaded, saved);
  EXPECT_EQ(SaveBytes(loaded), saved);

  // A list without the escape point gets one; targets below 0 are dropped.
  LoadBytes(loaded, ListBytes({{-3, ChunkBuilder().End()}, {6, item6}}));
  // The item keyed -3 is dropped and an escape point with map 0 is added in front.
  EXPECT_EQ(Ids(loaded), (std::vector<int32_t>{0, 6}));
  EXPECT_EQ(loaded.EscapeTarget().MapId, 0);
  EXPECT_TRUE(loaded.FindById(6).SwitchOnArrival);
}

class TeleportPartyTest : public ::testing::Test {
 protected:
  TeleportPartyTest() {
    // Map 4 is an area node whose parent is map 2; maps 2 and 5 are plain tree entries, and map 8
    // is left out of the tree.
    TZetMapTreeItem& area = *tree.GetOrAdd(4);
    area.NodeType = TZetMapTreeItem::kAreaNode;
    area.ParentId = 2;
    tree.GetOrAdd(2);
    tree.GetOrAdd(5);
    auto owned = std::make_unique<FakeEvents>(log);
    map.SetEvents(std::move(owned));
  }

  TZetMapTree tree;
  // Each scoped global points the named global at the fixture's object and restores it when the
  // fixture is destroyed.
  ScopedGlobal<TZetMapTree> treeScope{MapTree, &tree};
  TZetgSystem system{testing::QuietGraphic()};
  ScopedGlobal<TZetgSystem> systemScope{ZetgSystem, &system};
  TZetgMap map;
  ScopedGlobal<TZetgMap> mapScope{ZetgMap, &map};
  CallLog log;
  FakeParty party{log};
  FakeTransfer transfer{log};
  ScopedWorldLinks links{TZetgWorldLinks{&party, {}, &transfer}};
};

// Teleporting to area 4 leaves any vehicle, moves to parent map 2 at the target's X and Y, faces
// down, refreshes event pages, runs events and turns switch 12 on.
TEST_F(TeleportPartyTest, AreaTargetLandsOnItsParentMapFacingDownWithTheSwitchOn) {
  TZetgTeleportItem target(4);
  target.MapId = 4;
  target.X = 6;
  target.Y = 7;
  target.SwitchOnArrival = true;
  target.SwitchId = 12;
  target.TeleportParty();
  EXPECT_EQ(log, (CallLog{"leave vehicle", "teleport 2 6 7 3", "face down", "refresh pages", "execute"}));
  EXPECT_EQ(system.GetSwitch(12), 1);

  // An ordinary map, and a map the tree does not know, are the target itself.
  for (int32_t mapId : {5, 8}) {
    log.clear();
    TZetgTeleportItem plain(mapId);
    plain.MapId = mapId;
    plain.TeleportParty();
    EXPECT_EQ(log[1], "teleport " + std::to_string(mapId) + " 0 0 3");
  }
  EXPECT_EQ(system.SwitchCount, 12);  // no switch without the arrival flag
}

// With FieldTransfer null, TeleportParty throws before any step: nothing is logged and the arrival
// switch stays off.
TEST_F(TeleportPartyTest, WithoutTheFieldSceneNothingMoves) {
  ZetgWorld.FieldTransfer = nullptr;
  TZetgTeleportItem target(5);
  target.MapId = 5;
  target.SwitchOnArrival = true;
  target.SwitchId = 3;
  EXPECT_THROW(target.TeleportParty(), Exception);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(system.GetSwitch(3), 0);
}

}  // namespace
}  // namespace kestrel
