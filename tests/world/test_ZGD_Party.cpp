#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "fixtures/ChunkBuilder.h"
#include "fixtures/Require.h"
#include "fixtures/TempFolder.h"
#include "world/PartyFixtures.h"
#include "world/ZGD_Scripter.h"

namespace kestrel {
namespace {

using testing::kCounter;
using testing::kLand;
using testing::kThorns;
using testing::kWater;
using testing::Bytes;
using testing::ChunkBuilder;
using testing::LoadBytes;
using testing::PartyWorld;
using testing::SaveBytes;

class PartyTest : public ::testing::Test {
 protected:
  // The party's draws answered in order from a script.
  void ScriptRandom(std::vector<int32_t> draws) {
    scripted_ = std::deque<int32_t>(draws.begin(), draws.end());
    world.party().RandomSource = [this](int32_t) {
      const int32_t v = scripted_.empty() ? 0 : scripted_.front();
      if (!scripted_.empty()) scripted_.pop_front();
      return v;
    };
  }
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(world.hero.audio.calls.begin(), world.hero.audio.calls.end(), call));
  }

  PartyWorld world;
  std::deque<int32_t> scripted_;
};

TEST_F(PartyTest, EncounterRollUsesTheFactorOfTheAccumulatedCount) {
  // Steps 20, a 100 % terrain: counts 100, 200, 300 roll at 1/320 (204.8 of
  // 65536), count 400 at 1/160 (409.6 of 65536).
  struct Case {
    int steps;
    int32_t roll;
    bool encounter;
  };
  for (const Case c : {Case{3, 204, true}, Case{3, 205, false}, Case{4, 409, true}, Case{4, 410, false}}) {
    TZetgParty& party = world.party();
    party.EncounterCount = 0;
    party.EncounterPending = false;
    ZetgMap->SetEncounterSteps(20);
    std::vector<int32_t> rolls(static_cast<size_t>(c.steps - 1), 65535);
    rolls.push_back(c.roll);
    ScriptRandom(rolls);
    for (int i = 0; i < c.steps; ++i) party.UpdateEncounter();
    EXPECT_EQ(party.EncounterPending, c.encounter) << c.steps << " " << c.roll;
    EXPECT_EQ(party.EncounterCount, c.encounter ? 0 : c.steps * 100) << c.steps << " " << c.roll;
  }
  // No encounter steps: no roll at all.
  ZetgMap->SetEncounterSteps(0);
  world.party().EncounterCount = 0;
  world.party().UpdateEncounter();
  EXPECT_EQ(world.party().EncounterCount, 0);
}

TEST_F(PartyTest, AStepByInputRollsAndTheNextIdleFrameStartsTheBattle) {
  TZetMonGroupItem& troop = *ZetMonGroup->GetOrAdd(7);
  troop.Clear();
  TZetMapTreeItem& node = *world.tree.GetOrAdd(1);
  node.Encounters.GetOrAdd(1)->TroopId = 7;
  ZetgMap->SetEncounterSteps(1);
  ScriptRandom({0, 0, 5});  // the roll, the troop, the first-strike draw
  world.Input(6);
  world.Frames(1);
  EXPECT_EQ(world.party().X(), 6);
  EXPECT_TRUE(world.party().EncounterPending);
  EXPECT_EQ(ZetgPartyInfo->Steps, 1);
  world.Frames(8);
  ASSERT_EQ(world.encounters.setups.size(), 1u);
  EXPECT_EQ(world.encounters.setups[0].TroopId, 7);
  EXPECT_EQ(world.encounters.setups[0].Terrain, 1);
  EXPECT_TRUE(world.encounters.setups[0].EscapeAllowed);
  EXPECT_FALSE(world.encounters.setups[0].FirstStrike);
  EXPECT_FALSE(world.party().EncounterPending);
}

TEST_F(PartyTest, ActionKeyReachesAcrossACounterButHeroTouchDoesNot) {
  world.Upper(5, 4, kCounter);
  TZetgEventItem& clerk = world.AddEvent(1, 5, 3, TZetgEventItem::kActionKey, 1);
  world.party().MoveDirection = TZetgCharacter::kUp;
  world.party().Facing = TZetgCharacter::kUp;
  world.Input(0, PartyWorld::kDecisionBit);
  world.Frames(1);
  EXPECT_TRUE(clerk.StartRequested);
  EXPECT_TRUE(clerk.StartedByKey);

  // Without the counter the same press finds nobody two cells away.
  world.Upper(5, 4, testing::kOpenUpper);
  TZetgEventItem& again = world.AddEvent(1, 5, 3, TZetgEventItem::kActionKey, 1);
  world.Input(0, PartyWorld::kDecisionBit);
  world.Frames(1);
  EXPECT_FALSE(again.StartRequested);

  // A hero-touch event behind the counter: neither walking into the counter nor the key starts it.
  world.Upper(5, 4, kCounter);
  TZetgEventItem& toucher = world.AddEvent(1, 5, 3, TZetgEventItem::kHeroTouch, 1);
  world.Input(8, PartyWorld::kDecisionBit);
  world.Frames(1);
  EXPECT_EQ(world.party().Y(), 5);
  EXPECT_FALSE(toucher.StartRequested);
}

TEST_F(PartyTest, BoardingAndLeavingABoat) {
  for (int32_t x = 6; x < 30; ++x) {
    for (int32_t y = 0; y < 15; ++y) world.Lower(x, y, kWater);
  }
  TZetgShip& boat = *ZetgBoat;
  boat.SetPosition(PartyWorld::kMapId, 6, 5);
  // Walking onto water is refused.
  world.Input(2);
  world.Frames(8);
  ASSERT_EQ(world.party().Y(), 6);
  world.Input(6);
  world.Frames(1);
  EXPECT_EQ(world.party().X(), 5);
  world.Input(8);
  world.Frames(8);

  world.party().MoveDirection = TZetgCharacter::kRight;
  world.Input(0, PartyWorld::kDecisionBit);
  world.Frames(1);
  EXPECT_TRUE(world.party().Boarding);
  EXPECT_EQ(world.party().VehicleKind, TZetgShip::kBoat);
  EXPECT_EQ(world.party().X(), 6);
  EXPECT_EQ(Count("play BoatTune"), 1);  // the boat's music
  world.Frames(8);
  EXPECT_FALSE(world.party().Boarding);
  EXPECT_TRUE(world.party().Aboard);

  // Riding: the boat crosses the water with the party.
  world.Input(6);
  world.Frames(8);
  EXPECT_EQ(world.party().X(), 7);
  EXPECT_EQ(boat.X(), 7);

  // Water ahead: no leaving; land ahead: leaving, the boat stays behind facing left.
  world.party().MoveDirection = TZetgCharacter::kRight;
  world.Input(0, PartyWorld::kDecisionBit);
  world.Frames(1);
  EXPECT_TRUE(world.party().Aboard);
  world.Input(4);
  world.Frames(8);
  world.party().MoveDirection = TZetgCharacter::kLeft;
  world.Input(0, PartyWorld::kDecisionBit);
  world.Frames(1);
  EXPECT_FALSE(world.party().Aboard);
  EXPECT_TRUE(world.party().Leaving);
  EXPECT_EQ(world.party().VehicleKind, 0);
  EXPECT_EQ(world.party().X(), 5);
  world.Frames(8);
  EXPECT_FALSE(world.party().Leaving);
  EXPECT_EQ(boat.X(), 6);
  EXPECT_EQ(boat.Facing, TZetgCharacter::kLeft);
  EXPECT_EQ(world.party().Speed(), 4);
}

TEST_F(PartyTest, AnAirshipLandingOnWaterIsRefusedAndItClimbsBack) {
  world.Lower(6, 5, kWater);
  TZetgShip& airship = *ZetgAirship;
  airship.SetPosition(PartyWorld::kMapId, 5, 5);
  world.Input(0, PartyWorld::kDecisionBit);
  world.Frames(1);
  ASSERT_EQ(world.party().VehicleKind, TZetgShip::kAirship);
  EXPECT_TRUE(world.party().Flying);
  world.Frames(32);
  EXPECT_EQ(airship.Ascent, 0);
  world.Input(6);
  world.Frames(8);
  ASSERT_EQ(world.party().X(), 6);

  world.Input(0, PartyWorld::kDecisionBit);
  world.Frames(1);
  EXPECT_EQ(airship.Descent, TZetgShip::kHeightSteps);
  world.Frames(31);
  EXPECT_EQ(airship.Descent, 8);
  world.Frames(1);
  EXPECT_EQ(airship.Descent, 0);
  EXPECT_EQ(airship.Ascent, TZetgShip::kHeightSteps);  // rising again
  EXPECT_TRUE(world.party().Aboard);
  EXPECT_TRUE(world.party().Flying);
  EXPECT_EQ(world.party().VehicleKind, TZetgShip::kAirship);

  // Over land the landing succeeds.
  world.Frames(32);
  world.Input(4);
  world.Frames(8);
  world.Input(0, PartyWorld::kDecisionBit);
  world.Frames(33);
  EXPECT_FALSE(world.party().Aboard);
  EXPECT_FALSE(world.party().Flying);
  EXPECT_EQ(world.party().VehicleKind, 0);
}

TEST_F(PartyTest, PanMovesTheCameraAndStopsAtTheClamp) {
  TZetgParty& party = world.party();
  // 30 tiles wide: the camera scrolls 0..2560.
  world.Place(10, 7);
  ASSERT_EQ(ZetgMap->ScrollX, 256);
  party.Pan(1, 3, 4);
  EXPECT_EQ(party.PanSpeed, 32);
  EXPECT_EQ(party.PanFramesLeft(), 24);
  world.Frames(24);
  EXPECT_EQ(party.PanX, TZetgPartyLink::kCentrePanX - 768);
  EXPECT_EQ(ZetgMap->ScrollX, 256 + 768);
  EXPECT_EQ(party.PanFramesLeft(), 0);

  // Two frames of room before the clamp: the pan stops where the camera stops.
  world.Place(10, 7);
  ZetgMap->SetScrollX(2560 - 64);
  party.Pan(1, 3, 4);
  world.Frames(24);
  EXPECT_EQ(ZetgMap->ScrollX, 2560);
  EXPECT_EQ(party.PanX, TZetgPartyLink::kCentrePanX - 64);

  // Speeds outside 1..6 are kept to the table; a pan never divides by zero.
  for (const auto& [speed, perFrame] : {std::pair{0, 4}, {1, 4}, {6, 128}, {99, 128}})
    EXPECT_EQ(TZetgParty::PanSpeedFor(speed), perFrame) << speed;
  party.PanSpeed = 0;
  party.PanTargetX = party.PanX + 10;
  EXPECT_EQ(party.PanFramesLeft(), 10);
}

TEST_F(PartyTest, TransferToTheSameMapKeepsTheEventsAndRecentresTheCamera) {
  TZetgEventItem& event = world.AddEvent(1, 2, 2, TZetgEventItem::kActionKey, 1);
  event.SetCell(3, 2);  // a live change a reload would undo
  event.Locked = true;
  world.party().SetPosition(PartyWorld::kMapId, 12, 7);
  ASSERT_EQ(LiveEvents()->Count(), 1);
  EXPECT_EQ(&LiveEvents()->ItemAt(0), &event);
  EXPECT_EQ(event.X(), 3);
  EXPECT_TRUE(event.Locked);
  EXPECT_EQ(ZetgMap->ScrollX, 12 * 256 - TZetgPartyLink::kCentrePanX);
  EXPECT_EQ(ZetgMap->ScrollY, 7 * 256 - TZetgPartyLink::kCentrePanY);
  EXPECT_EQ(world.party().X(), 12);
}

TEST_F(PartyTest, TransferToAnotherMapTakesTheInheritedSettingsAndALoopOfParentsDecidesNothing) {
  test::TempFolder folder;
  testing::ScopedGameFolder gameFolder{folder.Path()};
  for (int32_t id : {2, 3}) {
    TZetMap file(id);
    file.Width = 20;
    file.Height = 15;
    file.LowerLayer.DefaultTile = kLand;
    file.LowerLayer.Resize(20, 15);
    file.UpperLayer.Resize(20, 15);
    file.SaveToFile(folder.Path() + TZetBaseMapUnit::MapFileName(id));
  }
  TZetMapTreeItem& top = *world.tree.GetOrAdd(PartyWorld::kMapId);
  top.MusicMode = TZetMapTreeItem::kMusicPlay;
  top.Music.Name = "Field";
  top.TeleportMode = 2;  // forbidden
  top.EscapeMode = 1;
  TZetMapTreeItem& town = *world.tree.GetOrAdd(2);
  town.ParentId = PartyWorld::kMapId;
  town.BackdropMode = TZetMapTreeItem::kBackdropByName;
  town.BackdropName = "Town";
  ZetgSystem->TeleportAllowed = true;
  ZetgSystem->EscapeAllowed = false;
  ZetgSystem->SaveAllowed = false;

  world.party().SetPosition(2, 3, 4);
  EXPECT_EQ(world.party().MapId(), 2);
  EXPECT_EQ(Count("play Field"), 1);
  EXPECT_FALSE(ZetgSystem->TeleportAllowed);
  EXPECT_TRUE(ZetgSystem->EscapeAllowed);
  EXPECT_FALSE(ZetgSystem->SaveAllowed);  // no node decides: unchanged
  EXPECT_EQ(ZetgSystem->BattleBackgroundName, "Town");

  // Maps 3 and 4 are each other's parent: the walks end and nothing changes.
  world.tree.GetOrAdd(3)->ParentId = 4;
  world.tree.GetOrAdd(4)->ParentId = 3;
  world.party().SetPosition(3, 1, 1);
  EXPECT_EQ(world.party().MapId(), 3);
  EXPECT_EQ(Count("play Field"), 1);
  EXPECT_FALSE(ZetgSystem->TeleportAllowed);
  EXPECT_TRUE(ZetgSystem->EscapeAllowed);
  EXPECT_EQ(ZetgSystem->BattleBackgroundName, "");
}

// The boat's location command while the party rides it moves the party to
// map 2: a transfer the interpreter running the command carries out itself.
// The map interpreter goes on there with no event of its own (its erase line
// leaves map 2's event 2 alone); a parallel event of map 1 is gone with its
// map, so its interpreter stops at that line (its next lines never run).
TEST_F(PartyTest, AVehicleMovedToAnotherMapWithThePartyAboardIsATransferOfTheScriptThatMovedIt) {
  const auto line = [](int32_t code, std::vector<int32_t> params) {
    TZetEventScriptLine l;
    l.Code = code;
    l.Params = std::move(params);
    return l;
  };
  TZetEventScriptList script;
  script.Add(line(10850, {0, 0, 2, 3, 3}));    // the boat to map 2, (3, 3)
  script.Add(line(12320, {}));                  // erase this event
  script.Add(line(10220, {0, 5, 5, 1, 0, 1}));  // variable 5 + 1
  script.Add(TZetEventScriptLine{});
  test::TempFolder folder;
  testing::ScopedGameFolder gameFolder{folder.Path()};
  // Maps 1 and 2 both have an event 2; map 1's runs the script.
  const auto write = [&](int32_t id, uint8_t trigger) {
    TZetMap file(id);
    file.TileSetId = 1;
    file.Width = 20;
    file.Height = 15;
    file.LowerLayer.DefaultTile = kLand;
    file.LowerLayer.Resize(20, 15);
    file.UpperLayer.Resize(20, 15);
    TZetEventItem& event = *file.Events.GetOrAdd(2);
    event.X = 2;
    event.Y = 2;
    event.Pages.Resize(1);
    if (id == 1) {
      event.Pages.Find(1)->Trigger = trigger;
      event.Pages.Find(1)->Script = script;
    }
    file.SaveToFile(folder.Path() + TZetBaseMapUnit::MapFileName(id));
  };
  write(2, 0);
  for (const bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "a parallel event" : "the map interpreter");
    write(1, parallel ? TZetgEventItem::kParallel : TZetgEventItem::kActionKey);
    world.party().TZetgCharacter::SetPosition(PartyWorld::kMapId, 5, 5);
    ZetgMap->EnterPartyMap(true);
    ZetgBoat->SetPosition(PartyWorld::kMapId, 5, 5);
    world.party().VehicleKind = TZetgShip::kBoat;
    world.party().Aboard = true;
    ZetgSystem->SetVariable(5, 0);
    if (parallel) {
      LiveEvents()->Find(2).Update();
    } else {
      LiveEvents()->Find(2).Start();
      ZetgScripter->Update();
    }
    ASSERT_EQ(world.party().MapId(), 2);
    EXPECT_EQ(ZetgBoat->MapId(), 2);
    EXPECT_TRUE(LiveEvents()->Find(2).Active) << "map 2's event 2 was erased";
    EXPECT_EQ(ZetgSystem->GetVariable(5), parallel ? 0 : 1);
    EXPECT_FALSE(ZetgScripter->IsRunning());
    world.party().VehicleKind = 0;
    world.party().Aboard = false;
  }
}

TEST_F(PartyTest, TerrainDamageHurtsWithoutKillingAndItsSoundPlaysOnlyOnDamage) {
  TZetItemItem& boots = world.hero.Item(1);
  boots.Kind = TZetItemItem::kShield;
  boots.NoTerrainDamage = true;
  world.Lower(6, 5, kThorns);
  world.Lower(4, 5, kThorns);
  TZetgPlayerItem& first = *ZetgPartyInfo->Member(0);
  TZetgPlayerItem& second = *ZetgPartyInfo->Member(1);
  second.Hp = 3;

  world.party().Move(TZetgCharacter::kRight);
  EXPECT_EQ(first.Hp, first.GetMaxHp() - 5);
  EXPECT_EQ(second.Hp, 1);  // never dies of it
  EXPECT_EQ(world.hero.flashes.calls, (std::vector<std::string>{"31,10,10 20 6 0", "31,10,10 20 6 0"}));
  EXPECT_EQ(Count("sound Step 100 100 50"), 1);

  // Everyone protected: no damage, no flash, no sound.
  first.SetEquipmentRaw(1, 1);
  second.SetEquipmentRaw(1, 1);
  const int32_t hp = first.Hp;
  world.Place(5, 5);
  world.party().Move(TZetgCharacter::kLeft);
  EXPECT_EQ(world.party().X(), 4);
  EXPECT_EQ(first.Hp, hp);
  EXPECT_EQ(world.hero.flashes.calls.size(), 2u);
  EXPECT_EQ(Count("sound Step 100 100 50"), 1);
}

TEST_F(PartyTest, VehicleClearKeepsItsKindAndTakesItsStartPosition) {
  world.tree.StartPositions.ShipMapId = 4;
  world.tree.StartPositions.ShipX = 8;
  world.tree.StartPositions.ShipY = 9;
  ZetgShip->VehicleKind = 0;
  ZetgShip->Clear();
  EXPECT_EQ(ZetgShip->VehicleKind, TZetgShip::kShip);
  EXPECT_EQ(ZetgShip->MapId(), 4);
  EXPECT_EQ(ZetgShip->X(), 8);
  EXPECT_EQ(ZetgShip->Y(), 9);
  EXPECT_EQ(ZetgShip->Facing, TZetgCharacter::kLeft);
}

TEST_F(PartyTest, VehicleRecordsKeepTheirKindAndTheDatabasesSpriteIsNoOverride) {
  ZetSystem->BoatSpriteName = "Boats";
  ZetSystem->BoatSpriteIndex = 2;
  TZetgShip& boat = *ZetgBoat;
  boat.SetSprite("Raft", 5);
  EXPECT_EQ(boat.VehicleSpriteName(), "Raft");
  EXPECT_EQ(boat.VehicleSpriteIndex(), 5);
  boat.SetSprite("Boats", 3);  // another cell of the same sheet stays an override
  EXPECT_EQ(boat.SpriteOverrideName, "Boats");
  boat.SetSprite("Boats", 2);
  EXPECT_TRUE(boat.SpriteOverrideName.empty());
  EXPECT_EQ(boat.SpriteOverrideIndex, 0);
  EXPECT_EQ(boat.VehicleSpriteName(), "Boats");

  // No sheets in this test's folder: the database's sprite is a tile.
  ZetSystem->BoatSpriteName.clear();

  // A record naming another kind (or none) still loads as a boat.
  for (int32_t kind : {0, 3, 9}) {
    LoadBytes(boat, ChunkBuilder().Integer(101, kind).Integer(106, 999).End());
    EXPECT_EQ(boat.VehicleKind, TZetgShip::kBoat) << kind;
    EXPECT_EQ(boat.Ascent, TZetgShip::kHeightSteps) << kind;
    EXPECT_EQ(boat.SpriteIndex, 2) << kind;
  }
}

TEST_F(PartyTest, PartySaveStampsTheMapAndDatabaseCountersAndALoadKeepsThePanMoving) {
  world.current.SaveCount = 12;
  ZetSystem->SaveCount = 34;
  world.party().PanSpeed = 64;
  const Bytes bytes = SaveBytes(world.party());
  TZetgParty copy;  // not the linked party: loading it enters no map
  LoadBytes(copy, bytes);
  EXPECT_EQ(copy.MapStamp, 12);
  EXPECT_EQ(copy.DataBaseStamp, 34);
  EXPECT_EQ(copy.PanSpeed, 64);
  LoadBytes(copy, ChunkBuilder().Integer(121, 0).Integer(103, 7).End());
  EXPECT_EQ(copy.PanSpeed, 1);
  EXPECT_EQ(copy.VehicleKind, 3);
}

TEST_F(PartyTest, TheParkedAirshipNeverAnimatesAndAStandingBoatTurnsEverySixteenFrames) {
  TZetgShip& boat = *ZetgBoat;
  TZetgShip& airship = *ZetgAirship;
  const int32_t boatPattern = boat.Pattern;
  world.Frames(15);
  EXPECT_EQ(boat.Pattern, boatPattern);
  world.Frames(1);
  EXPECT_EQ(boat.Pattern, (boatPattern + 1) % 4);
  world.Frames(48);
  EXPECT_EQ(boat.Pattern, boatPattern);
  EXPECT_EQ(airship.Pattern, 1);
  EXPECT_EQ(airship.AnimCount, 0);
}

}  // namespace
}  // namespace kestrel
