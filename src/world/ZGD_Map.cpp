/*
 * Holds the changeable state of the current map and answers tile, camera, passability and
 * character questions by combining that state with the static map in CurrentMap. Camera setters
 * wrap or clamp through ScrollWithin, and the four Scroll methods go through MoveCamera, which
 * tells listeners only when the scroll really changed. Tile reads wrap the coordinates, then pass
 * the id through a substitution table. IsPassable combines those tiles, an event's tile and the
 * bound tile-set record's flags, so it answers false until BindChipSet has run. EnterPartyMap
 * loads the party's map, runs the dungeon generator when the map enables it, places camera and
 * panorama, binds the tile set and rebuilds the live events; LoadFromStream redoes the panorama
 * and binding after reading a save.
 */
#include "world/ZGD_Map.h"

#include <algorithm>

#include "data/ErrorMessage.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_Map.h"
#include "data/ZD_MapTree.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "world/ZGD_Panorama.h"

namespace kestrel {

TZetgMap* ZetgMap = nullptr;

namespace {

// Substitution covers lower ids 5000..5143 and upper ids 10000..10143, that is kSubstitutionCount
// (144) ids from each first id.
constexpr int32_t kLowerSubstitutedFirst = 5000;
constexpr int32_t kUpperSubstitutedFirst = 10000;
constexpr int32_t kLastTileId = 65535;  // tile ids are 16-bit
// The four side bits together; IsPassable uses this mask for kAnySide, so one open side in the
// upper flags is enough to pass its first test.
constexpr uint8_t kDirectionBits = passage::kBelow | passage::kLeft | passage::kRight | passage::kAbove;
// Generator tile slots each pass of the dungeon generator receives.
constexpr int kUpperPassSlots[] = {0, 2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
// Each pass receives a zeroed array with only its own slots filled, so a slot missing from a list
// stays 0 for that pass; slots 0 and 2 go to both passes.
constexpr int kLowerPassSlots[] = {0, 1, 2, 3, 4, 5};

// By autotile shape (lower tile id mod 50): passable for a lower tile whose
// only flag is "passable by shape".
constexpr std::array<bool, 50> kShapePassable = [] {
  // Every shape not in the list below stays false, so a by-shape lower tile of any other shape
  // blocks.
  std::array<bool, 50> table{};
  for (int shape : {20, 21, 22, 23, 33, 34, 35, 36, 37, 42, 43, 45, 46}) table[static_cast<size_t>(shape)] = true;
  return table;
}();

// The modulo that is never negative; `size` must be positive.
int64_t TrueModulo(int64_t value, int64_t size) {
  // C++ % keeps the sign of the dividend: -3 % 10 is -3, and adding size gives 7.
  const int64_t r = value % size;
  return r < 0 ? r + size : r;
}

// `value` wrapped into 0..size-1 on a looping axis, else clamped to 0..size-screen
// (0 when the map is smaller than the screen).
int32_t ScrollWithin(int64_t value, int32_t tiles, bool loops, int32_t screenUnits) {
  // Computed in 64 bits: a 20-tile axis is 20 * 256 = 5120 units, and large targets cannot
  // overflow before the wrap or clamp.
  const int64_t size = int64_t{tiles} * TZetgMap::kTileUnits;
  // A looping axis of zero tiles has no range to wrap into, so the scroll becomes 0 rather than a
  // modulo by zero.
  if (loops) return size > 0 ? static_cast<int32_t>(TrueModulo(value, size)) : 0;
  // Example: 30 tiles = 7680 units against a 5120-unit screen gives a range of 0..2560; a 15-tile
  // axis (3840 units) gives upper 0, pinning the camera at 0.
  const int64_t upper = std::max<int64_t>(size - screenUnits, 0);
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, upper));
}

int32_t WrapWithin(int32_t v, int32_t size, bool loops) {
  // A size of 0 or less also returns v as it is, which avoids a modulo by zero.
  if (!loops || size <= 0) return v;
  return static_cast<int32_t>(TrueModulo(v, size));
}

// The tile id after a substitution table; only ids the table covers are replaced.
int32_t Substituted(int32_t id, int32_t first, const std::array<uint8_t, TZetgMap::kSubstitutionCount>& table) {
  // Example: lower id 5003 with table entry 3 equal to 7 reads as 5007; ids 4999, 5144 and -1 come
  // back unchanged.
  if (id < first || id >= first + TZetgMap::kSubstitutionCount) return id;
  return first + table[static_cast<size_t>(id - first)];
}

// The live events of a map whose events are not built: none.
class TNoMapEvents : public TZetgMapEvents {
 public:
  // Every query answers empty, so EventIdAt, EventTileAt and CharacterAt see no events until
  // SetEvents installs a real list.
  int Count() const override { return 0; }
  TZetgEventSpot SpotAt(int) const override { return {}; }
  TZetgCharacter* CharacterAt(int) override { return nullptr; }
  void Clear() override {}
  void GetOrAdd(int32_t) override {}
  void RefreshPages() override {}
  // The list form of an empty list: count 0.
  void SaveToStream(TStream& stream) const override { WritePackedInt(stream, 0); }
  void LoadFromStream(TStream&) override {}
};

}  // namespace

// --- Lifetime and stream

TZetgMap::TZetgMap() : events_(std::make_unique<TNoMapEvents>()) { Clear(); }

TZetgMap::~TZetgMap() = default;

void TZetgMap::SetEvents(std::unique_ptr<TZetgMapEvents> events) {
  // A null argument is replaced by an empty list, so events_ is never null; every method here
  // dereferences it without a check.
  events_ = events ? std::move(events) : std::make_unique<TNoMapEvents>();
}

// Maps each save-chunk id to a field and its default; unlisted ids are ignored. Id 11 hands over
// the live-event object itself, so the list installed by SetEvents is the one read and written
// with the save.
void TZetgMap::DefineField(int id, TCatalogVarData& data, bool) {
  switch (id) {
    case 1: data.DefineInteger(&ScrollX, 0); break;
    case 2: data.DefineInteger(&ScrollY, 0); break;
    case 3: data.DefineInteger(&EncounterStepsOverride, kNoEncounterOverride); break;
    case 5: data.DefineInteger(&ChipSetOverride, 0); break;
    case 11: data.DefineObject(events_.get()); break;
    case 21: data.DefineBlock(LowerSubstitution.data(), kSubstitutionCount); break;
    case 22: data.DefineBlock(UpperSubstitution.data(), kSubstitutionCount); break;
    case 32: data.DefineString(&PanoramaOverrideName, true); break;
    case 33: data.DefineBoolean(&PanoramaOverrideHLoop, false); break;
    case 34: data.DefineBoolean(&PanoramaOverrideVLoop, false); break;
    case 35: data.DefineBoolean(&PanoramaOverrideHAuto, false); break;
    case 36: data.DefineInteger(&PanoramaOverrideHSpeed, 0); break;
    case 37: data.DefineBoolean(&PanoramaOverrideVAuto, false); break;
    case 38: data.DefineInteger(&PanoramaOverrideVSpeed, 0); break;
    default: break;
  }
}

// Identity tables: entry i holds i, so every covered tile shows itself. Dropping chipSet_ makes
// IsPassable answer false until BindChipSet runs again; events_ and listeners_ are left untouched.
void TZetgMap::Clear() {
  ScrollX = 0;
  ScrollY = 0;
  EncounterStepsOverride = kNoEncounterOverride;
  ChipSetOverride = 0;
  for (int i = 0; i < kSubstitutionCount; ++i) {
    LowerSubstitution[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    UpperSubstitution[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  }
  PanoramaOverrideName.clear();
  PanoramaOverrideHLoop = false;
  PanoramaOverrideVLoop = false;
  PanoramaOverrideHAuto = false;
  PanoramaOverrideHSpeed = 0;
  PanoramaOverrideVAuto = false;
  PanoramaOverrideVSpeed = 0;
  chipSet_ = nullptr;
}

void TZetgMap::LoadFromStream(TStream& stream) {
  TCatalogBaseItem::LoadFromStream(stream);
  // A damaged save: an entry naming a tile beyond the 144 a table covers
  // shows its own tile, and the camera is brought back into the map.
  for (auto* table : {&LowerSubstitution, &UpperSubstitution}) {
    for (int i = 0; i < kSubstitutionCount; ++i) {
      uint8_t& entry = (*table)[static_cast<size_t>(i)];
      // Example: an entry of 200 at index 3 becomes 3.
      if (entry >= kSubstitutionCount) entry = static_cast<uint8_t>(i);
    }
  }
  // Re-clamping needs Width, Height and the loop flags from CurrentMap, so it only runs with a
  // loaded map (ID not 0); otherwise the saved values stay as read.
  if (CurrentMap != nullptr && CurrentMap->ID != 0) {
    SetScrollX(ScrollX);
    SetScrollY(ScrollY);
  }
  SetupPanorama();
  // Reading cleared the tile-set record: without it every cell would block.
  if (CurrentMap != nullptr && CurrentMap->ID != 0) BindChipSet();
}

// --- Camera

void TZetgMap::SetScrollX(int64_t value) {
  // Width() is in tiles; ScrollWithin turns it into 1/16-pixel units itself.
  ScrollX = ScrollWithin(value, Width(), LoopsHorizontally(), kScreenWidthUnits);
}

void TZetgMap::SetScrollY(int64_t value) {
  ScrollY = ScrollWithin(value, Height(), LoopsVertically(), kScreenHeightUnits);
}

bool TZetgMap::MoveCamera(int32_t& scroll, int64_t target, void (TZetgMap::*set)(int64_t),
                          void (TZetgScrollListener::*notify)(int32_t), int32_t distance) {
  // The old value is compared after the setter, so a move blocked by the clamp (scrolling up while
  // already at 0) tells nobody and returns false. Listeners receive the requested distance, not
  // the amount actually moved after clamping or wrapping.
  const int32_t old = scroll;
  (this->*set)(target);
  if (scroll == old) return false;
  for (TZetgScrollListener* listener : listeners_) (listener->*notify)(distance);
  return true;
}

bool TZetgMap::ScrollDown(int32_t distance) {
  // The target is built in 64 bits so ScrollY + distance cannot overflow before the setter clamps
  // or wraps it.
  return MoveCamera(ScrollY, int64_t{ScrollY} + distance, &TZetgMap::SetScrollY,
                    &TZetgScrollListener::MapScrolledDown, distance);
}

bool TZetgMap::ScrollLeft(int32_t distance) {
  return MoveCamera(ScrollX, int64_t{ScrollX} - distance, &TZetgMap::SetScrollX,
                    &TZetgScrollListener::MapScrolledLeft, distance);
}

bool TZetgMap::ScrollRight(int32_t distance) {
  return MoveCamera(ScrollX, int64_t{ScrollX} + distance, &TZetgMap::SetScrollX,
                    &TZetgScrollListener::MapScrolledRight, distance);
}

bool TZetgMap::ScrollUp(int32_t distance) {
  return MoveCamera(ScrollY, int64_t{ScrollY} - distance, &TZetgMap::SetScrollY,
                    &TZetgScrollListener::MapScrolledUp, distance);
}

void TZetgMap::AddScrollListener(TZetgScrollListener* listener) {
  // Null and repeated listeners are ignored, so each listener is told once per move.
  if (listener != nullptr && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void TZetgMap::RemoveScrollListener(TZetgScrollListener* listener) {
  // Removing a listener that is not in the list leaves it unchanged.
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// --- Overrides

int32_t TZetgMap::EncounterSteps() const {
  // -1 means no override; any other value, 0 included, wins over the map tree.
  if (EncounterStepsOverride != kNoEncounterOverride) return EncounterStepsOverride;
  if (MapTree == nullptr) RaiseStr(strings::kMissingMap);
  // With no party the map-tree node of map id 0 is looked up.
  const int32_t mapId = ZetgWorld.Party != nullptr ? ZetgWorld.Party->MapId() : 0;
  return MapTree->GetByID(mapId)->EncounterSteps;
}

int32_t TZetgMap::ChipSetId() const {
  // 0 means no override; without a CurrentMap the result is 0.
  if (ChipSetOverride != 0) return ChipSetOverride;
  return CurrentMap != nullptr ? CurrentMap->TileSetId : 0;
}

void TZetgMap::SetChipSet(int32_t id) {
  ChipSetOverride = id;
  BindChipSet();
}

void TZetgMap::BindChipSet() {
  TZetChipSetItem* record = TZetChipSet::GetByID(ChipSetId());
  // chipSet_ is set before the graphic is given the same record, so passability and drawing use
  // one tile set.
  chipSet_ = record;
  if (CurrentMap != nullptr && CurrentMap->ChipSetGraphic() != nullptr) CurrentMap->ChipSetGraphic()->SetChipSet(record);
}

bool TZetgMap::PanoramaEnabled() const {
  // A non-empty override name switches every panorama getter to the override fields together; an
  // empty name falls back to CurrentMap's values, each getter on its own.
  if (!PanoramaOverrideName.empty()) return true;
  return CurrentMap != nullptr && CurrentMap->PanoramaEnabled;
}

std::string TZetgMap::PanoramaName() const {
  if (!PanoramaOverrideName.empty()) return PanoramaOverrideName;
  return CurrentMap != nullptr ? CurrentMap->PanoramaName : std::string();
}

bool TZetgMap::PanoramaHLoop() const {
  if (!PanoramaOverrideName.empty()) return PanoramaOverrideHLoop;
  return CurrentMap != nullptr && CurrentMap->PanoramaHLoop;
}

bool TZetgMap::PanoramaVLoop() const {
  if (!PanoramaOverrideName.empty()) return PanoramaOverrideVLoop;
  return CurrentMap != nullptr && CurrentMap->PanoramaVLoop;
}

bool TZetgMap::PanoramaHAuto() const {
  if (!PanoramaOverrideName.empty()) return PanoramaOverrideHAuto;
  return CurrentMap != nullptr && CurrentMap->PanoramaHAuto;
}

int32_t TZetgMap::PanoramaHSpeed() const {
  if (!PanoramaOverrideName.empty()) return PanoramaOverrideHSpeed;
  return CurrentMap != nullptr ? CurrentMap->PanoramaHSpeed : 0;
}

bool TZetgMap::PanoramaVAuto() const {
  if (!PanoramaOverrideName.empty()) return PanoramaOverrideVAuto;
  return CurrentMap != nullptr && CurrentMap->PanoramaVAuto;
}

int32_t TZetgMap::PanoramaVSpeed() const {
  if (!PanoramaOverrideName.empty()) return PanoramaOverrideVSpeed;
  return CurrentMap != nullptr ? CurrentMap->PanoramaVSpeed : 0;
}

void TZetgMap::SetPanoramaName(const std::string& name) {
  // The old name is kept so Reload runs only on a real change; SetupPanorama runs every time, so
  // override fields set just before take effect even with an unchanged name.
  const std::string old = PanoramaOverrideName;
  PanoramaOverrideName = name;
  SetupPanorama();
  if (name != old && ZetgPanorama != nullptr) ZetgPanorama->Reload();
}

void TZetgMap::SetupPanorama() const {
  // Without a panorama object there is nothing to configure.
  if (ZetgPanorama == nullptr) return;
  ZetgPanorama->Setup(PanoramaName(), PanoramaEnabled(), PanoramaHLoop(), PanoramaVLoop(), PanoramaHAuto(),
                      PanoramaVAuto(), LoopsHorizontally(), LoopsVertically(), false, true, PanoramaHSpeed(),
                      PanoramaVSpeed(), Width(), Height());
}

// --- The map file

TZetChipSetGraphic* TZetgMap::ChipSetGraphic() const {
  // dynamic_cast yields null when the map's graphic is of another type.
  return CurrentMap != nullptr ? dynamic_cast<TZetChipSetGraphic*>(CurrentMap->ChipSetGraphic()) : nullptr;
}

TZetCharSetGraphic* TZetgMap::CharSetGraphic() const {
  return CurrentMap != nullptr ? dynamic_cast<TZetCharSetGraphic*>(CurrentMap->CharSetCache()) : nullptr;
}

bool TZetgMap::LoopsHorizontally() const { return CurrentMap != nullptr && CurrentMap->WrapsX(); }

bool TZetgMap::LoopsVertically() const { return CurrentMap != nullptr && CurrentMap->WrapsY(); }

// A negative width in the map file reads as 0.
int32_t TZetgMap::Width() const { return CurrentMap != nullptr ? std::max(CurrentMap->Width, 0) : 0; }

int32_t TZetgMap::Height() const { return CurrentMap != nullptr ? std::max(CurrentMap->Height, 0) : 0; }

// --- Tiles

int32_t TZetgMap::LowerTileAt(int32_t x, int32_t y) const {
  // Without a map every cell reads -1, which IsValidCell counts as invalid.
  if (CurrentMap == nullptr) return -1;
  return Substituted(CurrentMap->LowerLayer.GetTile(WrapX(x), WrapY(y)), kLowerSubstitutedFirst, LowerSubstitution);
}

int32_t TZetgMap::UpperTileAt(int32_t x, int32_t y) const {
  if (CurrentMap == nullptr) return -1;
  return Substituted(CurrentMap->UpperLayer.GetTile(WrapX(x), WrapY(y)), kUpperSubstitutedFirst, UpperSubstitution);
}

void TZetgMap::SubstituteTile(int layer, int32_t oldIndex, int32_t newIndex) {
  // Any layer other than 0 or 1 gives null and the call changes nothing.
  std::array<uint8_t, kSubstitutionCount>* table = layer == 0   ? &LowerSubstitution
                                                   : layer == 1 ? &UpperSubstitution
                                                                : nullptr;
  // A new index beyond the 144 tiles a table covers would name a tile that does not exist.
  if (table == nullptr || newIndex < 0 || newIndex >= kSubstitutionCount) return;
  for (uint8_t& entry : *table) {
    // Entries are matched by their current value, not their index. Example: with entries 3 and 7
    // both holding 7, SubstituteTile(0, 7, 9) sets both to 9.
    if (entry == oldIndex) entry = static_cast<uint8_t>(newIndex);
  }
}

// --- Cells

bool TZetgMap::IsValidCell(int32_t x, int32_t y) const {
  // On a non-looping axis the bounds check comes first; on a looping axis every coordinate passes
  // and the tile reads wrap it.
  if (!LoopsHorizontally() && (x < 0 || x >= Width())) return false;
  if (!LoopsVertically() && (y < 0 || y >= Height())) return false;
  // The layers answer for the cell too: a map file may declare a size its
  // layers do not have, and a cell is only valid where there is a tile.
  return LowerTileAt(x, y) >= 0 && UpperTileAt(x, y) >= 0;
}

int32_t TZetgMap::WrapX(int32_t x) const { return WrapWithin(x, Width(), LoopsHorizontally()); }

int32_t TZetgMap::WrapY(int32_t y) const { return WrapWithin(y, Height(), LoopsVertically()); }

int32_t TZetgMap::EventIdAt(int32_t x, int32_t y) const {
  int32_t id = 0;
  const int count = events_->Count();
  // No early exit: with two events on one cell the one later in the list gives the id.
  for (int i = 0; i < count; ++i) {
    const TZetgEventSpot spot = events_->SpotAt(i);
    if (spot.X == x && spot.Y == y) id = spot.Id;
  }
  return id;
}

int32_t TZetgMapEvents::TileAt(int32_t x, int32_t y, int32_t exceptId) const {
  int32_t tile = 0;
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    const TZetgEventSpot spot = SpotAt(i);
    // The later matching spot wins here too. The index is clamped so the id stays within
    // 10000..65535: index -5 gives 10000, index 70000 gives 65535.
    if (!spot.Through && spot.X == x && spot.Y == y && spot.Layer == 0 && spot.ShowsTile && spot.Id != exceptId)
      tile = kUpperSubstitutedFirst + std::clamp(spot.TileIndex, 0, kLastTileId - kUpperSubstitutedFirst);
  }
  return tile;
}

int32_t TZetgMap::EventTileAt(int32_t x, int32_t y, int32_t exceptId) const { return events_->TileAt(x, y, exceptId); }

bool TZetgMap::IsPassable(int32_t x, int32_t y, int side, int32_t characterId) const {
  // No bound tile set, or a side outside 0..4, blocks the move.
  if (chipSet_ == nullptr || side < kSideDown || side > kAnySide) return false;
  const int32_t lower = LowerTileAt(x, y);
  int32_t upper = UpperTileAt(x, y);
  const int32_t eventTile = EventTileAt(x, y, characterId);
  // A tile shown by an event below the hero stands in for the upper tile, unless it is a star tile.
  if (eventTile > 0 && (chipSet_->UpperPassOf(eventTile) & passage::kStar) == 0) upper = eventTile;

  const uint8_t lowerFlags = chipSet_->LowerPassOf(lower);
  const uint8_t upperFlags = chipSet_->UpperPassOf(upper);
  // Example: side 2 tests bit 1 << 2; kAnySide tests all four bits.
  const uint8_t sideBits = side == kAnySide ? kDirectionBits : static_cast<uint8_t>(1u << side);
  if ((upperFlags & sideBits) == 0) return false;
  // An upper tile without the star flag decides alone, and its side bit is already known to be
  // open.
  if ((upperFlags & passage::kStar) == 0) return true;
  // A star upper tile leaves the decision to the lower tile.
  if ((lowerFlags & sideBits) != 0) return true;
  // Last resort: a lower tile whose own side bits are closed still passes when it carries the
  // by-shape flag and its shape is listed. Example: lower id 4021 gives shape 21, passable; the
  // lower >= 0 test keeps the table index non-negative, so -1 always blocks.
  return lower >= 0 && (lowerFlags & passage::kByShape) != 0 && kShapePassable[static_cast<size_t>(lower % 50)];
}

// --- Characters

int TZetgMap::CharacterCount() const {
  // Counted in the same order CharacterAt walks: events, then the party, then each vehicle on the
  // party's map.
  int count = events_->Count();
  const TZetgPartyLink* party = ZetgWorld.Party;
  if (party == nullptr) return count;
  ++count;
  for (const TZetgVehicleLink* vehicle : ZetgWorld.Vehicles) {
    if (vehicle != nullptr && vehicle->MapId() == party->MapId()) ++count;
  }
  return count;
}

TZetgCharacter* TZetgMap::CharacterAt(int index) const {
  if (index < 0) return nullptr;
  const int events = events_->Count();
  if (index < events) return events_->CharacterAt(index);
  TZetgPartyLink* party = ZetgWorld.Party;
  if (party == nullptr) return nullptr;
  // Position 0 is the party; vehicles take 1, 2 and so on in ZetgWorld.Vehicles order, skipping
  // null ones and those on other maps. Example: 5 events and index 6 give position 1, the first
  // vehicle on the party's map.
  int position = index - events;
  if (position == 0) return party->Character();
  for (TZetgVehicleLink* vehicle : ZetgWorld.Vehicles) {
    if (vehicle == nullptr || vehicle->MapId() != party->MapId()) continue;
    if (--position == 0) return vehicle->Character();
  }
  return nullptr;
}

// --- Entering a map

void TZetgMap::EnterPartyMap(bool clearFirst) {
  if (clearFirst) Clear();
  TZetgPartyLink* party = ZetgWorld.Party;
  const int32_t mapId = party != nullptr ? party->MapId() : 0;
  // A missing party gives map id 0, so this one check covers no party, map 0 and no CurrentMap
  // before anything is loaded.
  if (mapId == 0 || CurrentMap == nullptr) RaiseStr(strings::kMissingMap);

  CurrentMap->LoadMap(mapId);
  if (CurrentMap->GeneratorEnabled) {
    std::array<uint16_t, TZetMap::kGeneratorTileCount> upperTiles{};
    for (int slot : kUpperPassSlots) upperTiles[static_cast<size_t>(slot)] = CurrentMap->GeneratorTile(slot);
    std::array<uint16_t, TZetMap::kGeneratorTileCount> lowerTiles{};
    for (int slot : kLowerPassSlots) lowerTiles[static_cast<size_t>(slot)] = CurrentMap->GeneratorTile(slot);
    // The upper pass gets the party's cell too, so that no decoration covers it.
    CurrentMap->UpperLayer.GenerateDungeon(true, CurrentMap->GeneratorMode, upperTiles, MapTree, &CurrentMap->Events,
                                           party->X(), party->Y());
    // The upper pass runs first, then the lower pass, both given the party's cell.
    CurrentMap->LowerLayer.GenerateDungeon(false, CurrentMap->GeneratorMode, lowerTiles, MapTree,
                                           &CurrentMap->Events, party->X(), party->Y());
  }
  if (TZetCharSetGraphic* characters = CharSetGraphic()) characters->Transparent = true;
  if (TZetChipSetGraphic* tiles = ChipSetGraphic()) tiles->SetTransparent(true);

  party->RefreshGraphic();
  party->ResetPan();
  // The camera is placed at the party's cell in 1/16 pixels less its pan. Example: party x 12 with
  // pan 0 gives 3072, which the setter then clamps or wraps.
  SetScrollX(int64_t{party->X()} * kTileUnits - party->PanX());
  SetScrollY(int64_t{party->Y()} * kTileUnits - party->PanY());

  // The panorama is configured and moved only after the scroll is final, so it starts at the same
  // ScrollX and ScrollY as the map.
  if (ZetgPanorama != nullptr) {
    SetupPanorama();
    ZetgPanorama->Reload();
    ZetgPanorama->SetX(ScrollX);
    ZetgPanorama->SetY(ScrollY);
    ZetgPanorama->SyncWithMap();
  }

  // Binding the effective record (not only looking it up) keeps drawing and
  // passability on the same tile set when an override outlives the map.
  BindChipSet();

  // The live list is rebuilt by event ID in the order the loaded map lists its events.
  events_->Clear();
  for (int i = 0; i < CurrentMap->Events.Count(); ++i) events_->GetOrAdd(CurrentMap->Events.ItemByIndex(i)->ID);
}

}  // namespace kestrel
