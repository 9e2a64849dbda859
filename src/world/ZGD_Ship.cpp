/*
 * Vehicle characters: a boat, a ship and an airship, each made with a fixed kind that survives
 * clears and loads. The kind chooses the start position read from the map tree, the speed, the
 * terrain pass flag that is checked, and the database sprite shown when no override is set. Boat
 * and ship also need a star-flagged upper tile and are stopped by colliding characters, while the
 * airship skips both checks. In flight, Draw adds a shadow and raises the sprite by the Ascent or
 * Descent counter, and PlaceAtParty copies the party's cell, direction and step.
 */
#include "world/ZGD_Ship.h"

#include <algorithm>
#include <vector>

#include "data/ZD_ChipSet.h"
#include "data/ZD_Ground.h"
#include "data/ZD_MapTree.h"
#include "data/ZD_System.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerSheet.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_System.h"

namespace kestrel {

// Each is null until its vehicle exists; callers such as the vehicle graphic command check for
// that.
TZetgShip* ZetgBoat = nullptr;
TZetgShip* ZetgShip = nullptr;
TZetgShip* ZetgAirship = nullptr;

namespace {

// The bit in a tile's upper pass value that lets a boat or ship float on the cell.
constexpr uint8_t kStarFlag = 0x10;
// The pattern advances every 12 frames while a step is in progress, and every 16 frames otherwise.
constexpr int32_t kStepPatternFrames = 12;
constexpr int32_t kStandPatternFrames = 16;

// The terrain record of an ID; the record defaults when the database has none.
const TZetGroundItem& Terrain(int32_t id) {
  // A default record, so a missing database or ID gets the default pass flags.
  static const TZetGroundItem fallback;
  const TZetGroundItem* item = ZetGround != nullptr ? ZetGround->Find(id) : nullptr;
  return item != nullptr ? *item : fallback;
}

TZetgCharacter* PartyCharacter() { return ZetgWorld.Party != nullptr ? ZetgWorld.Party->Character() : nullptr; }

}  // namespace

// The kind is clamped to 1..3 (0 becomes 1, 7 becomes 3) and copied into kind_, which ClearOwn and
// LoadFromStream restore from.
TZetgShip::TZetgShip(int32_t kind) : TZetgCharacter(0), VehicleKind(std::clamp(kind, kBoat, kAirship)), kind_(VehicleKind) {
  ClearOwn();
}

TZetgShip::~TZetgShip() = default;

void TZetgShip::DefineField(int id, TCatalogVarData& data, bool reading) {
  switch (id) {
    // Chunks 101 to 112 are the vehicle's own; every other id goes to the character.
    case 101: data.DefineInteger(&VehicleKind, 0); break;
    case 106: data.DefineInteger(&Ascent, 0); break;
    case 107: data.DefineInteger(&Descent, 0); break;
    case 111: data.DefineString(&SpriteOverrideName, true); break;
    case 112: data.DefineInteger(&SpriteOverrideIndex, 0); break;
    default: TZetgCharacter::DefineField(id, data, reading); break;
  }
}

void TZetgShip::Clear() {
  TZetgCharacter::Clear();
  ClearOwn();
}

void TZetgShip::ClearOwn() {
  // The kind decides which start position is read, so a clear never loses it.
  VehicleKind = kind_;
  // Without a map tree the position is left as it is.
  if (MapTree != nullptr) {
    const TZetMapStartPosition& start = MapTree->StartPositions;
    switch (kind_) {
      case kBoat: SetPosition(start.BoatMapId, start.BoatX, start.BoatY); break;
      case kShip: SetPosition(start.ShipMapId, start.ShipX, start.ShipY); break;
      default: SetPosition(start.AirshipMapId, start.AirshipX, start.AirshipY); break;
    }
  }
  // The airship gets speed 5; the boat and the ship get 4.
  SetSpeed(kind_ == kAirship ? 5 : 4);
  FaceLeft();
  Ascent = 0;
  Descent = 0;
  SpriteOverrideName.clear();
  SpriteOverrideIndex = 0;
  RefreshGraphic();
}

void TZetgShip::LoadFromStream(TStream& stream) {
  TZetgCharacter::LoadFromStream(stream);
  // The record's chunk 101 may hold another kind; the built kind wins. The heights are clamped to
  // 0..256, the range Draw expects.
  VehicleKind = kind_;
  Ascent = std::clamp(Ascent, 0, kHeightSteps);
  Descent = std::clamp(Descent, 0, kHeightSteps);
  RefreshGraphic();
}

bool TZetgShip::IsNearScreen() const {
  // A vehicle on another map than the party is never near the screen.
  if (ZetgWorld.Party == nullptr || ZetgWorld.Party->MapId() != MapId()) return false;
  return TZetgCharacter::IsNearScreen();
}

bool TZetgShip::CollidesWith(const TZetgCharacter& other, bool alsoHeroLayer) const {
  // It never collides with the party character, so the party and its vehicle can share a cell.
  if (&other == PartyCharacter()) return false;
  return TZetgCharacter::CollidesWith(other, alsoHeroLayer);
}

bool TZetgShip::CanMoveTo(int32_t, int32_t, int32_t toX, int32_t toY) {
  TZetgMap* map = ZetgMap;
  // An invalid cell blocks even a Through vehicle; Through passes everything after this check.
  if (map == nullptr || !map->IsValidCell(toX, toY)) return false;
  if (Through) return true;
  toX = map->WrapX(toX);
  toY = map->WrapY(toY);
  if (kind_ != kAirship) {
    // The characters on the cell are collected first. Each one is then updated and tested again,
    // because an update can move it off the cell, and only one still there and colliding blocks.
    std::vector<TZetgCharacter*> standing;
    for (int i = 0; i < map->CharacterCount(); ++i) {
      TZetgCharacter* c = map->CharacterAt(i);
      if (c != nullptr && c != this && c->X() == toX && c->Y() == toY) standing.push_back(c);
    }
    for (TZetgCharacter* other : standing) {
      other->Update();
      if (other->X() == toX && other->Y() == toY && CollidesWith(*other, false)) return false;
    }
  }
  const TZetChipSetItem* tiles = map->ChipSet();
  // With no chip set the terrain ID is 0.
  const TZetGroundItem& terrain = Terrain(tiles != nullptr ? tiles->TerrainOf(map->LowerTileAt(toX, toY)) : 0);
  const bool allowed = kind_ == kBoat ? terrain.BoatPass : kind_ == kShip ? terrain.ShipPass : terrain.AirshipPass;
  // A blocked cell, or any cell for the airship, is decided here.
  if (!allowed || kind_ == kAirship) return allowed;
  // Boat and ship float only where the upper tile is a star tile.
  if (tiles == nullptr) return false;
  int32_t upper = map->UpperTileAt(toX, toY);
  const int32_t eventTile = map->EventTileAt(toX, toY, -1);
  // An event tile without the star flag replaces the upper tile and so blocks; an event tile with
  // the flag leaves the upper tile to decide.
  if (eventTile != 0 && (tiles->UpperPassOf(eventTile) & kStarFlag) == 0) upper = eventTile;
  return (tiles->UpperPassOf(upper) & kStarFlag) != 0;
}

void TZetgShip::UpdateAnimation() {
  // A grounded airship, or any jumping vehicle, holds pattern 1 with its count reset.
  if (kind_ == kAirship && !Flying) {
    Pattern = 1;
    AnimCount = 0;
    return;
  }
  if (Jumping) {
    Pattern = 1;
    AnimCount = 0;
    return;
  }
  // The count stops at INT32_MAX instead of overflowing; the pattern cycles 0, 1, 2, 3.
  if (AnimCount < INT32_MAX) ++AnimCount;
  if (AnimCount >= (StepProgress > 0 ? kStepPatternFrames : kStandPatternFrames)) {
    Pattern = (Pattern + 1) % 4;
    AnimCount = 0;
  }
}

void TZetgShip::UpdateSelfMovement() {
  if (RouteForced) RunMoveRoute(Route, RouteIndex, true);
}

void TZetgShip::Draw(TGlimmerBoard& board) {
  // With no party the vehicle is drawn; otherwise it is drawn only on the party's map.
  if (ZetgWorld.Party != nullptr && ZetgWorld.Party->MapId() != MapId()) return;
  if (!Flying) {
    TZetgCharacter::Draw(board);
    return;
  }
  if (!Active || ZetgMap == nullptr) return;
  TZetCharSetGraphic* cache = ZetgMap->CharSetGraphic();
  if (cache == nullptr || SpriteName.empty()) return;
  const int32_t x = ScreenX();
  int32_t y = ScreenY() - JumpHeight();
  TZetSystemGraphic* graphic = ZetgSystem != nullptr ? ZetgSystem->SystemGraphic() : nullptr;
  const int32_t ascent = std::clamp(Ascent, 0, kHeightSteps);
  const int32_t descent = std::clamp(Descent, 0, kHeightSteps);
  // While landing the shadow strength is Descent, otherwise 256 - Ascent; Ascent 64 gives 192.
  const int32_t strength = descent == 0 ? kHeightSteps - ascent : descent;
  if (graphic != nullptr) graphic->DrawShadow(x - 8, y - 16, strength);
  // The sprite is raised by the same value / 16: Ascent 64 raises it 12 pixels, and Descent 128
  // raises it 8.
  y -= descent == 0 ? (kHeightSteps - ascent) / 16 : descent / 16;

  int position = cache->IndexOf(SpriteName);
  // A sheet that is not in the cache yet is acquired here.
  if (position < 0) position = cache->Acquire(SpriteName);
  TGlimmerSheet& sheet = cache->Sheet(position);
  const TZetgScreenLook look = ZetgWorld.Screen != nullptr ? ZetgWorld.Screen->Look() : TZetgScreenLook{};
  TGlimmerColorControl& screen = sheet.ScreenColor;
  // The screen tone and flash are applied only when they differ, because UpdateColorTable rebuilds
  // the sheet's colours.
  if (screen.ToneRed() != look.TintRed || screen.ToneGreen() != look.TintGreen || screen.ToneBlue() != look.TintBlue ||
      screen.Saturation() != look.TintSaturation || screen.FlashRed() != look.FlashRed ||
      screen.FlashGreen() != look.FlashGreen || screen.FlashBlue() != look.FlashBlue ||
      screen.FlashLevel() != look.FlashLevel) {
    screen.SetAll(look.TintRed, look.TintGreen, look.TintBlue, look.TintSaturation, look.FlashRed, look.FlashGreen,
                  look.FlashBlue, look.FlashLevel, false);
    sheet.UpdateColorTable();
  }
  // The transparency is clamped to 0..kMaxTransparency before drawing.
  cache->TransparencyLevel = std::clamp(Transparency, 0, kMaxTransparency);
  cache->DrawCharacter(board, x, y, position, SpriteIndex, Facing, Pattern, BushDepth());
}

std::string TZetgShip::VehicleSpriteName() const {
  // The override wins when set; with no database the name is empty and the index is 0.
  if (!SpriteOverrideName.empty()) return SpriteOverrideName;
  if (ZetSystem == nullptr) return {};
  return kind_ == kBoat ? ZetSystem->BoatSpriteName : kind_ == kShip ? ZetSystem->ShipSpriteName : ZetSystem->AirshipSpriteName;
}

int32_t TZetgShip::VehicleSpriteIndex() const {
  if (!SpriteOverrideName.empty()) return SpriteOverrideIndex;
  if (ZetSystem == nullptr) return 0;
  return kind_ == kBoat ? ZetSystem->BoatSpriteIndex : kind_ == kShip ? ZetSystem->ShipSpriteIndex : ZetSystem->AirshipSpriteIndex;
}

void TZetgShip::SetSprite(const std::string& name, int32_t index) {
  SpriteOverrideName = name;
  SpriteOverrideIndex = index;
  // The override is cleared for a moment so VehicleSpriteName and VehicleSpriteIndex return the
  // database's, then restored.
  const std::string ownName = SpriteOverrideName;
  SpriteOverrideName.clear();
  const bool databases = ownName == VehicleSpriteName() && index == VehicleSpriteIndex();
  SpriteOverrideName = ownName;
  // When both name and index match the database's, the override is dropped so the vehicle follows
  // the database; nothing is redrawn until RefreshGraphic.
  if (databases) {
    SpriteOverrideName.clear();
    SpriteOverrideIndex = 0;
  }
}

void TZetgShip::RefreshGraphic() {
  const std::string name = VehicleSpriteName();
  // An empty name acquires nothing, and Draw then skips the vehicle.
  if (!name.empty() && ZetgMap != nullptr) {
    if (TZetCharSetGraphic* cache = ZetgMap->CharSetGraphic()) cache->Acquire(name);
  }
  SpriteName = name;
  SpriteIndex = VehicleSpriteIndex();
}

void TZetgShip::FaceLeft() {
  MoveDirection = kLeft;
  Facing = kLeft;
}

void TZetgShip::PlaceAtParty(const TZetgCharacter& party) {
  UpdatedThisFrame = true;
  SetMapId(party.MapId());
  SetCell(party.X(), party.Y());
  MoveDirection = party.MoveDirection;
  Facing = party.Facing;
  StepProgress = party.StepProgress;
  // The pattern follows the copied step, and any forced route is cancelled so the vehicle does not
  // walk away from the party.
  UpdateAnimation();
  CancelMoveRoute();
}

}  // namespace kestrel
