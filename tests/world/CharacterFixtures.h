// A small live map for walking-character tests: a tile set with open floor
// and walls, a map built in memory, a party and live events that are real
// walking characters, linked into the map world for the fixture's lifetime.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "data/StreamUtils.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_Map.h"
#include "fixtures/RecordFixtures.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "world/MapWorldFixtures.h"
#include "world/ZGD_Character.h"
#include "world/ZGD_Map.h"

namespace kestrel::testing {

// A character that walks only by its forced route.
class RouteWalker : public TZetgCharacter {
 public:
  explicit RouteWalker(int32_t id = 0) : TZetgCharacter(id) {}
  void UpdateSelfMovement() override { RunMoveRoute(Route, RouteIndex, true); }
};

// The party as a route walker.
class WalkerParty : public TZetgPartyLink {
 public:
  TZetgCharacter* Character() override { return &walker; }
  int32_t MapId() const override { return walker.MapId(); }
  int32_t X() const override { return walker.X(); }
  int32_t Y() const override { return walker.Y(); }
  int32_t PanX() const override { return kCentrePanX; }
  int32_t PanY() const override { return kCentrePanY; }
  void ResetPan() override {}
  void RefreshGraphic() override {}
  void LeaveVehicleNow() override {}

  RouteWalker walker;
};

// Live events that are route walkers, in ID order.
class WalkerEvents : public TZetgMapEvents {
 public:
  int Count() const override { return static_cast<int>(walkers.size()); }
  TZetgEventSpot SpotAt(int index) const override {
    const RouteWalker& w = *walkers[static_cast<size_t>(index)];
    return TZetgEventSpot{w.ID, w.X(), w.Y(), w.Through, w.Layer, w.SpriteName.empty(), w.SpriteIndex};
  }
  TZetgCharacter* CharacterAt(int index) override { return walkers[static_cast<size_t>(index)].get(); }
  void Clear() override { walkers.clear(); }
  void GetOrAdd(int32_t id) override { walkers.push_back(std::make_unique<RouteWalker>(id)); }
  int32_t TileAt(int32_t x, int32_t y, int32_t exceptId) const override { return CharacterTileAt(*this, x, y, exceptId); }
  void RefreshPages() override { ++refreshes; }
  void SaveToStream(TStream& stream) const override { WritePackedInt(stream, 0); }
  void LoadFromStream(TStream&) override {}

  // A new event on map 1 at (x, y), showing a sheet so that it is not a tile event.
  RouteWalker& Add(int32_t x, int32_t y) {
    GetOrAdd(Count() + 1);
    RouteWalker& w = *walkers.back();
    w.SetPosition(1, x, y);
    w.SpriteName = "Hero";
    return w;
  }

  std::vector<std::unique_ptr<RouteWalker>> walkers;
  int refreshes = 0;
};

// Tiles of the test tile set.
inline constexpr int32_t kFloor = 5000;      // lower: open on every side
inline constexpr int32_t kWallTile = 5001;   // lower: closed
inline constexpr int32_t kNoUpper = 10000;   // upper: every side and star
inline constexpr int32_t kPillar = 10001;    // upper: no side (a tile event's tile that blocks)

// The live map, its map record and tile set, a party and live events.
class CharacterWorld {
 public:
  CharacterWorld() {
    TZetChipSetItem& set = *chipSets.GetOrAdd(1);
    set.LowerPassage[static_cast<size_t>(TZetChipSetItem::TileIndex(kWallTile))] = 0;
    set.UpperPassage[static_cast<size_t>(TZetChipSetItem::TileIndex(kPillar))] = 0;
    auto owned = std::make_unique<WalkerEvents>();
    events = owned.get();
    map.SetEvents(std::move(owned));
    party.walker.SpriteName = "Hero";
    Build(20, 15, TZetMap::kScrollNone);
  }

  // A width x height map of open floor; `walls` lists closed cells.
  void Build(int32_t width, int32_t height, uint8_t scrollType, const std::vector<std::array<int32_t, 2>>& walls = {}) {
    current.Width = width;
    current.Height = height;
    current.LowerLayer.DefaultTile = kFloor;
    current.LowerLayer.Resize(width, height);
    current.LowerLayer.Fill();
    current.UpperLayer.Resize(width, height);
    current.UpperLayer.Fill();
    for (const auto& [x, y] : walls) current.LowerLayer.SetTile(x, y, kWallTile);
    current.SetScrollType(scrollType);
    map.SetChipSet(1);
    party.walker.SetPosition(1, 0, height - 1);
  }

  TZetChipSet chipSets;
  ScopedGlobal<TZetChipSet> chipSetScope{ZetChipSet, &chipSets};
  TZetMap current{1, std::make_unique<TZetChipSetGraphic>(), std::make_unique<TZetCharSetGraphic>()};
  ScopedGlobal<TZetMap> currentScope{CurrentMap, &current};
  TZetgMap map;
  ScopedGlobal<TZetgMap> mapScope{ZetgMap, &map};
  WalkerParty party;
  ScopedWorldLinks links{TZetgWorldLinks{&party, {}, nullptr}};
  WalkerEvents* events = nullptr;
};

// Packed move-route commands (codes without parameters).
inline std::vector<uint8_t> Commands(std::initializer_list<int> codes) {
  std::vector<uint8_t> bytes;
  for (int code : codes) bytes.push_back(static_cast<uint8_t>(code));
  return bytes;
}

// One frame for the given characters: clear the frame flags, then update in order.
inline void Frame(std::initializer_list<TZetgCharacter*> characters) {
  for (TZetgCharacter* c : characters) c->UpdatedThisFrame = false;
  for (TZetgCharacter* c : characters) c->Update();
}

}  // namespace kestrel::testing
