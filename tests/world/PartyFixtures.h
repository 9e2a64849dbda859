// A small map world for the party and vehicle tests: heroes and the live
// state from the save data, a map built in memory with floor, water, a
// damaging floor and a counter, terrains for them, input the test sets, and a
// recorder for the encounters handed to the battle.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/ZD_ChipSet.h"
#include "data/ZD_Event.h"
#include "data/ZD_Ground.h"
#include "data/ZD_Map.h"
#include "data/ZD_MapTree.h"
#include "data/ZD_MonGroup.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "graphics/MultiInput.h"
#include "platform/HeadlessDisplay.h"
#include "world/HeroFixtures.h"
#include "world/ZGD_Event.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Party.h"
#include "world/ZGD_Ship.h"

namespace kestrel::testing {

class EncounterRecorder : public TZetgEncounterStarter {
 public:
  void StartEncounter(const TZetgEncounterSetup& setup) override { setups.push_back(setup); }
  std::vector<TZetgEncounterSetup> setups;
};

// Lower tiles and their terrains; upper tiles.
inline constexpr int32_t kLand = 5000;      // terrain 1
inline constexpr int32_t kWater = 5001;     // terrain 2: boats and ships, no landing
inline constexpr int32_t kThorns = 5002;    // terrain 3: damage 5, footstep only on damage
inline constexpr int32_t kOpenUpper = 10000;
inline constexpr int32_t kCounter = 10001;  // counter flag, closed on every side

class PartyWorld {
 public:
  static constexpr int32_t kMapId = 1;

  PartyWorld() {
    TZetChipSetItem& set = *ZetChipSet->GetOrAdd(1);
    set.Terrain[static_cast<size_t>(TZetChipSetItem::TileIndex(kWater))] = 2;
    set.LowerPassage[static_cast<size_t>(TZetChipSetItem::TileIndex(kWater))] = 0;  // no walking
    set.Terrain[static_cast<size_t>(TZetChipSetItem::TileIndex(kThorns))] = 3;
    set.UpperPassage[static_cast<size_t>(TZetChipSetItem::TileIndex(kCounter))] = 0x40;
    for (int id = 1; id <= 3; ++id) ZetGround->GetOrAdd(id)->Clear();
    TZetGroundItem& water = *ZetGround->Find(2);
    water.BoatPass = true;
    water.ShipPass = true;
    water.AirshipLand = false;
    TZetGroundItem& thorns = *ZetGround->Find(3);
    thorns.Damage = 5;
    thorns.Footstep.Name = "Step";
    thorns.FootstepOnDamageOnly = true;

    ZetSystem->Musics[4].Name = "BoatTune";
    tree.GetOrAdd(kMapId)->EncounterSteps = 0;  // no encounters unless a test asks
    hero.MakeHeroes(2);
    hero.SetInitialParty({1, 2});
    hero.NewGame();
    ZetgWorld.Encounter = &encounters;
    Build(30, 15);
  }
  ~PartyWorld() { ZetgWorld.Encounter = nullptr; }
  PartyWorld(const PartyWorld&) = delete;
  PartyWorld& operator=(const PartyWorld&) = delete;

  // A width x height map of land; the party on it at (x, y), the camera centred on it.
  void Build(int32_t width, int32_t height, int32_t x = 5, int32_t y = 5) {
    current.Width = width;
    current.Height = height;
    current.LowerLayer.DefaultTile = kLand;
    current.LowerLayer.Resize(width, height);
    current.LowerLayer.Fill();
    current.UpperLayer.Resize(width, height);
    current.UpperLayer.Fill();
    ZetgMap->SetChipSet(1);
    Place(x, y);
  }
  void Lower(int32_t x, int32_t y, int32_t tile) { current.LowerLayer.SetTile(x, y, tile); }
  void Upper(int32_t x, int32_t y, int32_t tile) { current.UpperLayer.SetTile(x, y, tile); }
  // Puts the party on (x, y) of the map without a transfer and centres the camera.
  void Place(int32_t x, int32_t y) {
    party().TZetgCharacter::SetPosition(kMapId, x, y);
    party().SetPanX(TZetgPartyLink::kCentrePanX);
    party().SetPanY(TZetgPartyLink::kCentrePanY);
    ZetgMap->SetScrollX(int64_t{x} * 256 - TZetgPartyLink::kCentrePanX);
    ZetgMap->SetScrollY(int64_t{y} * 256 - TZetgPartyLink::kCentrePanY);
  }
  // A map event with one page (trigger, layer, a script of one command) at
  // (x, y); the live events are built again.
  TZetgEventItem& AddEvent(int32_t id, int32_t x, int32_t y, uint8_t trigger, uint8_t layer) {
    TZetEventItem& event = *current.Events.GetOrAdd(id);
    event.X = x;
    event.Y = y;
    event.Pages.Resize(1);
    TZetEventPageItem& page = *event.Pages.Find(1);
    page.Trigger = trigger;
    page.Layer = layer;
    page.Script = Script({10});
    TZetgMapEvents& live = ZetgMap->Events();
    live.Clear();
    for (int i = 0; i < current.Events.Count(); ++i) live.GetOrAdd(current.Events.ItemByIndex(i)->ID);
    return *LiveEvents()->FindOrNull(id);
  }
  // One frame of input: the direction value and the buttons pressed this frame.
  void Input(int32_t direction, uint32_t pressed = 0) {
    input.Direction = direction;
    input.Pressed = pressed;
    input.Held = pressed;
  }
  // `n` frames of the party and the vehicles.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      for (TZetgCharacter* c : std::initializer_list<TZetgCharacter*>{ZetgParty, ZetgBoat, ZetgShip, ZetgAirship})
        c->UpdatedThisFrame = false;
      ZetgParty->Update();
      for (TZetgShip* v : {ZetgBoat, ZetgShip, ZetgAirship}) v->Update();
      Input(0);
    }
  }
  TZetgParty& party() { return *ZetgParty; }

  static inline const uint32_t kDecisionBit = 1u << TMultiInput::kDecision;

  // A script of these command codes followed by the end line.
  static TZetEventScriptList Script(std::initializer_list<int32_t> codes) {
    TZetEventScriptList list;
    for (int32_t code : codes) {
      TZetEventScriptLine line;
      line.Code = code;
      list.Add(std::move(line));
    }
    list.Add(TZetEventScriptLine{});
    return list;
  }

  HeroWorld hero;
  TZetMapTree tree;
  ScopedGlobal<TZetMapTree> treeScope{MapTree, &tree};
  TZetMap current{kMapId, std::make_unique<TZetChipSetGraphic>(), std::make_unique<TZetCharSetGraphic>()};
  ScopedGlobal<TZetMap> currentScope{CurrentMap, &current};
  platform::HeadlessDisplay display;
  TMultiInput input{&display};
  ScopedGlobal<TMultiInput> inputScope{MainInput, &input};
  EncounterRecorder encounters;
};

}  // namespace kestrel::testing
