/*
 * Runs the party's character on the map. It keeps the party's save fields, its walking by input,
 * the camera that follows it and its pans, event triggers, boarding and leaving vehicles, the
 * airship's rise and descent, and random encounters. Each frame, Update guards its own work to the
 * first call; UpdateSelfMovement reads input and starts steps; Advance scrolls the camera as a
 * step or jump proceeds. State is shared through globals such as ZetgMap, ZetgSystem,
 * ZetgPartyInfo, the three vehicles and ZetgPanorama. Vehicle state lives in Boarding, Aboard,
 * Leaving and VehicleKind, and ridden vehicles follow the party.
 */
#include "world/ZGD_Party.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "data/GameRandom.h"
#include "data/StartupGlobals.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_Ground.h"
#include "data/ZD_Map.h"
#include "data/ZD_MapTree.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_System.h"
#include "graphics/MultiInput.h"
#include "world/ZGD_CmnEvent.h"
#include "world/ZGD_Event.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Panorama.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_Scripter.h"
#include "world/ZGD_Ship.h"
#include "world/ZGD_System.h"

namespace kestrel {

TZetgParty* ZetgParty = nullptr;

namespace {

constexpr int32_t kWalkSpeed = 4;
constexpr int kPanSpeedBase = 25;  // timing table [25 + speed]: 4, 8, ... 128 for speeds 1..6
// This bit of a tile's upper passability marks a counter, which TriggerAhead's action-key check
// can look across.
constexpr uint8_t kCounterFlag = 0x40;
// The low four passability bits; CanLandAirship needs at least one of them set on both tile
// layers.
constexpr uint8_t kDirectionFlags = 0x0F;
// TriggerAhead looks at most this many cells ahead, and it only goes past the first cell across
// counters.
constexpr int kAheadCells = 4;
constexpr int32_t kTile = TZetgMap::kTileUnits;

// Direction index: 0 is up, 1 right, 2 down and 3 left; then 4 up-right, 5 down-right, 6 down-left
// and 7 up-left. A y of -1 is up.
constexpr std::array<int32_t, 8> kDeltaX = {0, 1, 0, -1, 1, 1, -1, -1};
constexpr std::array<int32_t, 8> kDeltaY = {-1, 0, 1, 0, -1, 1, 1, -1};

int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// An unknown id, or a missing terrain database, gets a default-made item, so callers always
// receive a valid reference.
const TZetGroundItem& Terrain(int32_t id) {
  static const TZetGroundItem fallback;
  const TZetGroundItem* item = ZetGround != nullptr ? ZetGround->Find(id) : nullptr;
  return item != nullptr ? *item : fallback;
}

bool InterpreterRunning() {
  return ZetgWorld.MapInterpreter != nullptr && ZetgWorld.MapInterpreter->IsRunning();
}

bool MessageOpen() { return ZetgWorld.MessagePort != nullptr && ZetgWorld.MessagePort->Visible(); }

// Without an input device, no button counts as held or pressed.
uint32_t Held() { return MainInput != nullptr ? MainInput->Held : 0; }
uint32_t Pressed() { return MainInput != nullptr ? MainInput->Pressed : 0; }
bool IsHeld(int button) { return (Held() & (1u << button)) != 0; }
bool IsPressed(int button) { return (Pressed() & (1u << button)) != 0; }

// Walking through everything with Ctrl only works in test play; it also stops UpdateEncounter from
// counting steps.
bool CtrlThrough() { return TestPlayMode && IsHeld(TMultiInput::kCtrl); }

// The nearest multiple of a tile; a value halfway goes to the even multiple.
int64_t SnapToTile(int64_t v) {
  // The remainder is made non-negative so that q is the floor quotient. Example: v = -3 gives q =
  // -1 and r = kTile - 3, which rounds up to 0.
  int64_t q = v / kTile;
  int64_t r = v % kTile;
  if (r < 0) {
    r += kTile;
    --q;
  }
  // Example: 1.5 tiles (q 1, odd) rounds up to 2 tiles, while 2.5 tiles (q 2, even) stays at 2
  // tiles.
  if (r > kTile / 2 || (r == kTile / 2 && (q & 1) != 0)) ++q;
  return q * kTile;
}

// v brought into -size/2 .. size/2 - 1 (size > 0).
int64_t Centred(int64_t v, int64_t size) {
  // This is the shortest signed distance around a loop. Example: with a size of 100, 60 becomes
  // -40 and -60 becomes 40.
  int64_t m = (v + size / 2) % size;
  if (m < 0) m += size;
  return m - size / 2;
}

}  // namespace

int32_t TZetgParty::PanSpeedFor(int32_t speed) {
  // Speeds outside kMinSpeed..kMaxSpeed are clamped before the table lookup, so any input gives a
  // table entry.
  return kMapTimingTable[static_cast<size_t>(kPanSpeedBase + std::clamp(speed, kMinSpeed, kMaxSpeed))];
}

// The party is character 0; its own fields start at the same defaults that ClearOwn sets.
TZetgParty::TZetgParty() : TZetgCharacter(0) { ClearOwn(); }

TZetgParty::~TZetgParty() = default;

// The defaults given here match ClearOwn, so a save that lacks a field reads as a freshly cleared
// party. Any other id goes to the character's own fields.
void TZetgParty::DefineField(int id, TCatalogVarData& data, bool reading) {
  switch (id) {
    case 101: data.DefineBoolean(&Boarding, false); break;
    case 102: data.DefineBoolean(&Aboard, false); break;
    case 103: data.DefineInteger(&VehicleKind, 0); break;
    case 104: data.DefineBoolean(&Leaving, false); break;
    case 105: data.DefineInteger(&WalkSpeed, kWalkSpeed); break;
    case 108: data.DefineBoolean(&MenuRequested, false); break;
    case 111: data.DefineBoolean(&CameraFollows, true); break;
    case 112: data.DefineInteger(&PanX, TZetgPartyLink::kCentrePanX); break;
    case 113: data.DefineInteger(&PanY, TZetgPartyLink::kCentrePanY); break;
    case 114: data.DefineInteger(&PanTargetX, TZetgPartyLink::kCentrePanX); break;
    case 115: data.DefineInteger(&PanTargetY, TZetgPartyLink::kCentrePanY); break;
    case 121: data.DefineInteger(&PanSpeed, 16); break;
    case 124: data.DefineInteger(&EncounterCount, 0); break;
    case 125: data.DefineBoolean(&EncounterPending, false); break;
    case 131: data.DefineInteger(&MapStamp, 0); break;
    case 132: data.DefineInteger(&DataBaseStamp, 0); break;
    default: TZetgCharacter::DefineField(id, data, reading); break;
  }
}

void TZetgParty::Clear() {
  TZetgCharacter::Clear();
  ClearOwn();
}

// Resets the pan target along with the pan, so no pan is left running after a clear.
void TZetgParty::ClearOwn() {
  SetSpeed(kWalkSpeed);
  Boarding = false;
  Aboard = false;
  VehicleKind = 0;
  Leaving = false;
  WalkSpeed = kWalkSpeed;
  MenuRequested = false;
  CameraFollows = true;
  PanX = PanTargetX = TZetgPartyLink::kCentrePanX;
  PanY = PanTargetY = TZetgPartyLink::kCentrePanY;
  PanSpeed = 16;
  EncounterCount = 0;
  EncounterPending = false;
  MapStamp = 0;
  DataBaseStamp = 0;
}

void TZetgParty::LoadFromStream(TStream& stream) {
  TZetgCharacter::LoadFromStream(stream);
  // A damaged save must not name a vehicle that does not exist or stop a pan.
  VehicleKind = std::clamp(VehicleKind, 0, 3);
  WalkSpeed = std::clamp(WalkSpeed, kMinSpeed, kMaxSpeed);
  PanSpeed = std::max(PanSpeed, 1);
  EncounterCount = std::max(EncounterCount, 0);
  // A party on no map (a save made before any transfer) has no map to enter.
  if (ZetgMap != nullptr && ZetgWorld.Party == &link_ && MapId() != 0) ZetgMap->EnterPartyMap(true);
}

void TZetgParty::SaveToStream(TStream& stream) const {
  // The current map's and the database's save counters are stamped into the record before the
  // character writes its fields.
  MapStamp = CurrentMap != nullptr ? CurrentMap->SaveCount : 0;
  DataBaseStamp = ZetSystem != nullptr ? ZetSystem->SaveCount : 0;
  TZetgCharacter::SaveToStream(stream);
}

// --- Virtual operations

bool TZetgParty::CollidesWith(const TZetgCharacter& other, bool alsoHeroLayer) const {
  // The airship never blocks the party; the party has to stand on it to board.
  if (ZetgAirship != nullptr && &other == ZetgAirship) return false;
  return TZetgCharacter::CollidesWith(other, alsoHeroLayer);
}

bool TZetgParty::CanMoveTo(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
  if (Aboard) {
    // While aboard, the ridden vehicle's passability rules replace the party's.
    if (TZetgShip* vehicle = RiddenVehicle()) return vehicle->CanMoveTo(fromX, fromY, toX, toY);
  }
  return TZetgCharacter::CanMoveTo(fromX, fromY, toX, toY);
}

void TZetgParty::Move(int direction) {
  // A new step cannot start until the current one has finished.
  if (StepProgress > 0) return;
  TZetgCharacter::Move(direction);
  // Terrain effects apply once, when a step starts, for any vehicle kind below the airship.
  if (StepProgress > 0 && VehicleKind < TZetgShip::kAirship) ApplyTerrain();
}

void TZetgParty::ApplyTerrain() {
  const TZetGroundItem& terrain = Terrain(TerrainId());
  bool hurt = false;
  if (ZetgPartyInfo != nullptr && terrain.Damage != 0) {
    for (int32_t slot = 0; slot < ZetgPartyInfo->MemberCount(); ++slot) {
      TZetgPlayerItem* member = ZetgPartyInfo->Member(slot);
      if (member == nullptr) continue;
      if (terrain.Damage < 0) {
        // Negative damage heals by its size; INT32_MIN is mapped to INT32_MAX because negating it
        // would overflow.
        member->Heal(terrain.Damage == INT32_MIN ? INT32_MAX : -terrain.Damage);
      } else if (!member->NoTerrainDamage() && member->Damage(terrain.Damage, false) > 0) {
        hurt = true;
        if (ZetgWorld.ScreenFlash != nullptr) ZetgWorld.ScreenFlash->StartFlash(31, 10, 10, 20, 6, 0);
      }
    }
  }
  // The footstep sound plays unless it is off. With FootstepOnDamageOnly set, it plays only when
  // some member actually took damage.
  if (ZetgSystem != nullptr && terrain.Footstep.Name != TZetMusic::kOff && (!terrain.FootstepOnDamageOnly || hurt))
    ZetgSystem->PlaySound(terrain.Footstep);
}

void TZetgParty::Advance(int32_t amount) {
  // Whether the party was jumping is read before Advance, so the frame on which the jump lands
  // still scrolls and snaps.
  const bool wasJumping = Jumping;
  TZetgCharacter::Advance(amount);
  TZetgMap* map = ZetgMap;
  if (CameraFollows && map != nullptr) {
    // dx and dy are how far the party stands from the point the camera centres on (the scroll plus
    // the pan). On a looping map, Centred turns them into the shortest way around.
    int64_t dx = int64_t{X()} * kTile - map->ScrollX - PanX;
    int64_t dy = int64_t{Y()} * kTile - map->ScrollY - PanY;
    if (map->LoopsHorizontally() && map->Width() > 0) dx = Centred(dx, int64_t{map->Width()} * kTile);
    if (map->LoopsVertically() && map->Height() > 0) dy = Centred(dy, int64_t{map->Height()} * kTile);
    if (wasJumping) {
      const auto scaled = [amount](int64_t tiles) { return Saturate(int64_t{amount} * tiles); };
      // A jump scrolls by the frame's amount times the tiles jumped, and only toward the side
      // where the party has moved past the camera point.
      if (dy > 0 && JumpFromY < Y()) map->ScrollDown(scaled(int64_t{Y()} - JumpFromY));
      if (dx < 0 && JumpFromX > X()) map->ScrollLeft(scaled(int64_t{JumpFromX} - X()));
      if (dx > 0 && JumpFromX < X()) map->ScrollRight(scaled(int64_t{X()} - JumpFromX));
      if (dy < 0 && JumpFromY > Y()) map->ScrollUp(scaled(int64_t{JumpFromY} - Y()));
      if (!Jumping) {
        // On landing, the scroll is snapped to whole tiles, so the rounding of the jump's scaled
        // scrolling leaves no partial tile.
        map->SetScrollX(SnapToTile(map->ScrollX));
        map->SetScrollY(SnapToTile(map->ScrollY));
      }
    } else if (MoveDirection < kDeltaX.size()) {
      const int32_t mx = kDeltaX[MoveDirection];
      const int32_t my = kDeltaY[MoveDirection];
      // A walking step scrolls along each axis of its direction on which the party is ahead of the
      // camera point; a diagonal can scroll both axes.
      if (my < 0 && dy < 0) map->ScrollUp(amount);
      if (my > 0 && dy > 0) map->ScrollDown(amount);
      if (mx < 0 && dx < 0) map->ScrollLeft(amount);
      if (mx > 0 && dx > 0) map->ScrollRight(amount);
    }
  }
  // Touch events fire when a step ends, but not while a forced route is running.
  if (!RouteForced && StepProgress == 0) {
    TriggerHere(TZetgEventItem::kHeroTouch, false);
    TriggerHere(TZetgEventItem::kEventTouch, false);
  }
}

void TZetgParty::UpdateSelfMovement() {
  // While the airship is rising or sinking, that takes the whole frame.
  if (UpdateAirshipHeight()) return;
  RunMoveRoute(Route, RouteIndex, true);
  if (InterpreterRunning()) {
    MenuRequested = false;
    return;
  }
  if (Locked || RouteForced || MessageOpen()) return;
  // A pending encounter goes before the menu and drops any menu request. When StartEncounter
  // leaves SceneId at 2, the frame ends here.
  if (EncounterPending) {
    MenuRequested = false;
    StartEncounter();
    if (ZetgSystem != nullptr && ZetgSystem->SceneId == 2) return;
  }
  if (MenuRequested) {
    MenuRequested = false;
    if (ZetgSystem != nullptr) {
      ZetgSystem->SceneId = 1;
      ResetAnimation();
      ZetgSystem->PlaySound(ZetgSystem->DecisionSound());
    }
    return;
  }
  // Input is ignored on any frame in which an event under the party, a common event set to
  // auto-start, or a map event asked to start.
  TriggerHere(TZetgEventItem::kEventTouch, false);
  if (ZetgCommonEvent != nullptr) {
    for (int i = 0; i < ZetgCommonEvent->Count(); ++i) {
      if (ZetgCommonEvent->ItemByIndex(i)->IsAutoStartReady()) return;
    }
  }
  if (TZetgEvent* events = LiveEvents()) {
    for (int i = 0; i < events->Count(); ++i) {
      if (events->At(i)->StartRequested) return;
    }
  }

  const int32_t direction = MainInput != nullptr ? MainInput->Direction : 0;
  int move = -1;
  switch (direction) {
    case 2: move = kDown; break;
    case 4: move = kLeft; break;
    case 6: move = kRight; break;
    case 8: move = kUp; break;
    default: break;
  }
  if (move >= 0) {
    // The Ctrl pass-through lasts only for this one Move; afterwards Through goes back to the
    // route's setting.
    Through = RouteThrough || CtrlThrough();
    Move(move);
    Through = RouteThrough;
    // A step that started counts toward the party's steps, the members' per-step condition effects
    // and the encounter count. A blocked step tries the events ahead instead.
    if (StepProgress > 0) {
      if (ZetgPartyInfo != nullptr) {
        ZetgPartyInfo->IncSteps();
        for (int32_t slot = 0; slot < ZetgPartyInfo->MemberCount(); ++slot) {
          if (TZetgPlayerItem* member = ZetgPartyInfo->Member(slot)) member->ApplyStepStateEffects();
        }
      }
      UpdateEncounter();
      return;
    }
    TriggerAhead(TZetgEventItem::kHeroTouch, false);
    TriggerAhead(TZetgEventItem::kEventTouch, false);
  }
  // The decision key first tries to board or leave a vehicle, and only when that fails does it
  // start events ahead and underfoot.
  if (IsPressed(TMultiInput::kDecision) && !BoardOrLeaveVehicle()) {
    TriggerAhead(TZetgEventItem::kHeroTouch, true);
    TriggerAhead(TZetgEventItem::kEventTouch, true);
    TriggerHere(TZetgEventItem::kActionKey, true);
    TriggerAhead(TZetgEventItem::kActionKey, true);
  }
}

void TZetgParty::SetGraphic(const std::string& name, int32_t index) {
  // While a vehicle kind is set, the vehicle's picture changes instead of the party's; the party's
  // own picture stays.
  if (VehicleKind >= TZetgShip::kBoat && VehicleKind <= TZetgShip::kAirship) {
    if (TZetgShip* vehicle = RiddenVehicle()) vehicle->TZetgCharacter::SetGraphic(name, index);
    return;
  }
  TZetgCharacter::SetGraphic(name, index);
}

void TZetgParty::SetPosition(int32_t mapId, int32_t x, int32_t y) {
  const int32_t oldMap = MapId();
  TZetgCharacter::SetPosition(mapId, x, y);
  // The encounter count and any menu request are reset on every transfer.
  EncounterCount = 0;
  MenuRequested = false;
  if (TZetgShip* vehicle = RiddenVehicle()) vehicle->SetPosition(mapId, x, y);
  TZetgMap* map = ZetgMap;
  if (map == nullptr) {
    RefreshGraphic();
    return;
  }
  // On the same map, the camera jumps so the party sits at the pan offset, and the panorama is
  // moved to match.
  if (mapId == oldMap) {
    map->SetScrollX(int64_t{X()} * kTile - PanX);
    map->SetScrollY(int64_t{Y()} * kTile - PanY);
    if (ZetgPanorama != nullptr) {
      ZetgPanorama->SetX(map->ScrollX);
      ZetgPanorama->SetY(map->ScrollY);
      ZetgPanorama->SyncWithMap();
    }
  } else {
    ResetAnimation();
    // The running scripts of the old map's events end before its events go.
    EndScriptsOfLeftMap();
    map->EnterPartyMap(true);
    if (MapTree != nullptr && ZetgSystem != nullptr) {
      // Every walk up the tree stops at a loop of parents (no node decides then).
      if (const TZetMapTreeItem* node = MapTree->DecidingNode(mapId, TMapTreeSetting::Music)) {
        if (node->MusicMode == TZetMapTreeItem::kMusicPlay) {
          if (Aboard) {
            // While aboard, the new map's music is only stored as the vehicle memo, so it plays
            // when the party leaves the vehicle.
            ZetgSystem->VehicleMusicMemo.Assign(node->Music);
          } else {
            ZetgSystem->PlayMusic(node->Music);
          }
        }
      }
      // Teleport, escape and save flags change only where a tree node decides them; otherwise they
      // keep their earlier values.
      const auto allowed = [mapId](TMapTreeSetting setting, bool& flag) {
        if (const TZetMapTreeItem* node = MapTree->DecidingNode(mapId, setting))
          flag = TZetMapTree::ModeOf(*node, setting) == TZetMapTreeItem::kAllowed;
      };
      allowed(TMapTreeSetting::Teleport, ZetgSystem->TeleportAllowed);
      allowed(TMapTreeSetting::Escape, ZetgSystem->EscapeAllowed);
      allowed(TMapTreeSetting::Save, ZetgSystem->SaveAllowed);
      // The backdrop name and battle terrain are reset on each new map, so only a node that sets a
      // backdrop by name fills them in again.
      ZetgSystem->BattleBackgroundName.clear();
      ZetgSystem->BattleTerrain = 0;
      if (const TZetMapTreeItem* node = MapTree->DecidingNode(mapId, TMapTreeSetting::Backdrop)) {
        if (node->BackdropMode == TZetMapTreeItem::kBackdropByName) ZetgSystem->BattleBackgroundName = node->BackdropName;
      }
    }
  }
  RefreshGraphic();
}

void TZetgParty::Update() {
  // Character::Update can run more than once in a frame; the party's own work only happens on the
  // first call.
  const bool firstCall = !UpdatedThisFrame;
  TZetgCharacter::Update();
  if (!firstCall) return;
  // Boarding finishes once the step onto the vehicle ends: the party is then aboard, faces left
  // and takes the vehicle's speed.
  if (Boarding && StepProgress == 0) {
    Boarding = false;
    Aboard = true;
    Facing = kLeft;
    if (TZetgShip* vehicle = RiddenVehicle()) SetSpeed(vehicle->Speed());
  }
  if (Leaving && StepProgress == 0) Leaving = false;
  if (Aboard) {
    if (TZetgShip* vehicle = RiddenVehicle()) vehicle->PlaceAtParty(*this);
  }

  if (TZetgMap* map = ZetgMap) {
    // The pan moves at most PanSpeed each frame, and PanX only changes when the map accepts the
    // scroll. Example: PanX 100, a target of 40 and speed 16 give next 84 and ScrollRight(16).
    const int32_t speed = std::max(PanSpeed, 1);
    if (PanTargetX < PanX) {
      const int32_t next = Saturate(std::max(int64_t{PanX} - speed, int64_t{PanTargetX}));
      if (map->ScrollRight(Saturate(int64_t{PanX} - next))) PanX = next;
    } else if (PanTargetX > PanX) {
      const int32_t next = Saturate(std::min(int64_t{PanX} + speed, int64_t{PanTargetX}));
      if (map->ScrollLeft(Saturate(int64_t{next} - PanX))) PanX = next;
    }
    if (PanTargetY < PanY) {
      const int32_t next = Saturate(std::max(int64_t{PanY} - speed, int64_t{PanTargetY}));
      if (map->ScrollDown(Saturate(int64_t{PanY} - next))) PanY = next;
    } else if (PanTargetY > PanY) {
      const int32_t next = Saturate(std::min(int64_t{PanY} + speed, int64_t{PanTargetY}));
      if (map->ScrollUp(Saturate(int64_t{next} - PanY))) PanY = next;
    }
  }

  // A cancel press only requests the menu; UpdateSelfMovement opens it on a later call.
  if (IsPressed(TMultiInput::kCancel) && ZetgSystem != nullptr && ZetgSystem->MenuAllowed && !MessageOpen() &&
      !InterpreterRunning())
    MenuRequested = true;
}

void TZetgParty::Draw(TGlimmerBoard& board) {
  // The party's sprite is not drawn while it is aboard or hidden.
  if (Aboard || Hidden) return;
  TZetgCharacter::Draw(board);
}

// --- Graphic

void TZetgParty::RefreshGraphic() {
  if (ZetgPlayer == nullptr || ZetgPartyInfo == nullptr) return;
  // Member 0 is the leader. Without a leader, the sprite is blanked.
  const TZetgPlayerItem* leader = ZetgPartyInfo->MemberCount() > 0 ? ZetgPartyInfo->Member(0) : nullptr;
  if (leader == nullptr) {
    SpriteName.clear();
    SpriteIndex = 0;
    Transparency = 0;
    return;
  }
  TZetgCharacter::SetGraphic(leader->SpriteName(), leader->SpriteIndex());
  Transparency = std::clamp(leader->SpriteTransparency(), 0, kMaxTransparency);
}

void TZetgParty::ResetAnimation() {
  Pattern = 1;
  AnimCount = 0;
}

// --- Triggers

bool TZetgParty::StartEventsOn(int32_t x, int32_t y, bool heroLayer, int trigger, bool byKey) {
  // Every matching event is started, not just the first. Each match also clears a pending
  // encounter, so an event wins over a battle.
  TZetgEvent* events = LiveEvents();
  if (events == nullptr) return false;
  bool started = false;
  for (int i = 0; i < events->Count(); ++i) {
    TZetgEventItem& event = *events->At(i);
    if (!event.Active || event.Page() == nullptr || event.X() != x || event.Y() != y) continue;
    if ((event.Layer == 1) != heroLayer || event.Trigger() != trigger) continue;
    EncounterPending = false;
    event.Start();
    event.StartedByKey = byKey;
    // The result is true when at least one of the matched events ended up with a start request.
    started = started || event.StartRequested;
  }
  return started;
}

bool TZetgParty::TriggerHere(int trigger, bool byKey) {
  // From the airship, no event is triggered.
  if (VehicleKind == TZetgShip::kAirship) return false;
  return StartEventsOn(X(), Y(), false, trigger, byKey);
}

bool TZetgParty::TriggerAhead(int trigger, bool byKey) {
  // A diagonal or damaged MoveDirection triggers nothing ahead.
  if (VehicleKind == TZetgShip::kAirship || ZetgMap == nullptr || MoveDirection >= kDeltaX.size()) return false;
  const TZetgMap& map = *ZetgMap;
  int32_t x = X();
  int32_t y = Y();
  for (int i = 0; i < kAheadCells; ++i) {
    // Cells wrap on looping maps. Example: with a counter one cell ahead, the action key reaches
    // an event two cells ahead.
    x = map.WrapX(Saturate(int64_t{x} + kDeltaX[MoveDirection]));
    y = map.WrapY(Saturate(int64_t{y} + kDeltaY[MoveDirection]));
    if (StartEventsOn(x, y, true, trigger, byKey)) return true;
    // Only the action key reaches across a counter.
    if (trigger != TZetgEventItem::kActionKey || !map.IsValidCell(x, y) || map.ChipSet() == nullptr) return false;
    if ((map.ChipSet()->UpperPassOf(map.UpperTileAt(x, y)) & kCounterFlag) == 0) return false;
  }
  return false;
}

bool TZetgParty::EventStandsOn(int32_t x, int32_t y, bool heroLayerOnly) {
  // With heroLayerOnly false, an event of any layer counts.
  TZetgEvent* events = LiveEvents();
  if (events == nullptr) return false;
  for (int i = 0; i < events->Count(); ++i) {
    const TZetgEventItem& event = *events->At(i);
    if (event.Active && event.Page() != nullptr && event.X() == x && event.Y() == y &&
        (!heroLayerOnly || event.Layer == 1))
      return true;
  }
  return false;
}

// --- Vehicles

TZetgShip* TZetgParty::RiddenVehicle() const {
  // Vehicle kind 0, or any other unknown kind, gives no vehicle.
  switch (VehicleKind) {
    case TZetgShip::kBoat: return ZetgBoat;
    case TZetgShip::kShip: return ZetgShip;
    case TZetgShip::kAirship: return ZetgAirship;
    default: return nullptr;
  }
}

bool TZetgParty::ChangingVehicle() const {
  // True during the step of boarding or leaving, or while the airship is still rising or sinking.
  if (Boarding || Leaving) return true;
  return VehicleKind == TZetgShip::kAirship && ZetgAirship != nullptr &&
         (ZetgAirship->Ascent > 0 || ZetgAirship->Descent > 0);
}

void TZetgParty::PlayVehicleMemo() {
  if (ZetgSystem == nullptr) return;
  TZetMusic music;
  music.Assign(ZetgSystem->VehicleMusicMemo);
  // The stored music resumes without a fade-in.
  music.FadeIn = 0;
  ZetgSystem->PlayMusic(music);
}

bool TZetgParty::BoardOrLeaveVehicle() {
  TZetgMap* map = ZetgMap;
  if (map == nullptr) return false;
  // A diagonal move direction is replaced by the facing before the target cell is chosen.
  if (MoveDirection > kLeft) MoveDirection = Facing;
  if (MoveDirection > kLeft) return false;  // a damaged save's facing
  const int dir = MoveDirection;
  const int32_t tx = map->WrapX(Saturate(int64_t{X()} + kDeltaX[static_cast<size_t>(dir)]));
  const int32_t ty = map->WrapY(Saturate(int64_t{Y()} + kDeltaY[static_cast<size_t>(dir)]));

  if (!Aboard) {
    TZetgShip* airship = ZetgAirship;
    // The airship is boarded from where it rests on the same map; the rise then starts and the
    // walking speed is stored.
    if (airship != nullptr && airship->MapId() == MapId() && IsRestingOn(*airship)) {
      VehicleKind = TZetgShip::kAirship;
      Aboard = true;
      Facing = kLeft;
      airship->Ascent = TZetgShip::kHeightSteps;
      Flying = true;
      airship->Flying = true;
      WalkSpeed = Speed();
      SetSpeed(airship->Speed());
      if (ZetgSystem != nullptr) {
        ZetgSystem->VehicleMusicMemo.Assign(ZetgSystem->CurrentMusic);
        ZetgSystem->PlayMusic(ZetgSystem->Vehicle3Music());
      }
      return true;
    }
    // Leaving the own cell toward the vehicle: 3 up, 2 right, 0 down, 1 left.
    static constexpr std::array<int, 4> kOutSide = {3, 2, 0, 1};
    // The party must be able to leave its own cell toward the vehicle's cell.
    if (!map->IsPassable(X(), Y(), kOutSide[static_cast<size_t>(dir)], ID)) return false;
    TZetgShip* vehicle = nullptr;
    // If both the boat and the ship stand on the target cell, the ship is the one chosen, since it
    // is checked last.
    for (TZetgShip* candidate : {ZetgBoat, ZetgShip}) {
      if (candidate != nullptr && candidate->MapId() == MapId() && candidate->X() == tx && candidate->Y() == ty)
        vehicle = candidate;
    }
    if (vehicle == nullptr) return false;
    // The step onto the vehicle ignores collision. Boarding then stays set until Update sees that
    // the step has ended.
    Through = true;
    Move(dir);
    Through = Hidden || RouteThrough;
    Boarding = true;
    WalkSpeed = Speed();
    VehicleKind = vehicle->VehicleKind;
    if (ZetgSystem != nullptr) {
      ZetgSystem->VehicleMusicMemo.Assign(ZetgSystem->CurrentMusic);
      ZetgSystem->PlayMusic(VehicleKind == TZetgShip::kBoat ? ZetgSystem->Vehicle1Music() : ZetgSystem->Vehicle2Music());
    }
    return true;
  }

  if (VehicleKind == TZetgShip::kAirship) {
    TZetgShip* airship = ZetgAirship;
    // Leaving the airship only starts its descent; whether it can land is decided by
    // UpdateAirshipHeight when the descent ends.
    if (airship == nullptr || airship->Ascent > 0 || airship->Descent > 0) return false;
    Facing = kLeft;
    airship->Descent = TZetgShip::kHeightSteps;
    return true;
  }

  // Entering the target from the party's side: 0 up, 1 right, 3 down, 2 left.
  static constexpr std::array<int, 4> kInSide = {0, 1, 3, 2};
  // Stepping off needs a valid cell that can be entered from the party's side and that has no
  // hero-layer event on it.
  if (!map->IsValidCell(tx, ty) || !map->IsPassable(tx, ty, kInSide[static_cast<size_t>(dir)], ID)) return false;
  if (EventStandsOn(tx, ty, true)) return false;
  if (TZetgShip* vehicle = RiddenVehicle()) vehicle->FaceLeft();
  Aboard = false;
  Leaving = true;
  SetSpeed(WalkSpeed);
  Through = true;
  Move(dir);
  Through = RouteThrough;
  VehicleKind = 0;
  PlayVehicleMemo();
  return true;
}

void TZetgParty::LeaveVehicleNow() {
  // Leaves at once, with no step: any airship descent is cancelled and the walking speed comes
  // back.
  if (!Aboard) return;
  if (ZetgAirship != nullptr) ZetgAirship->Descent = 0;
  Aboard = false;
  if (TZetgShip* vehicle = RiddenVehicle()) vehicle->FaceLeft();
  VehicleKind = 0;
  SetSpeed(WalkSpeed);
  Flying = false;
  if (ZetgAirship != nullptr) ZetgAirship->Flying = false;
  PlayVehicleMemo();
}

bool TZetgParty::CanLandAirship() const {
  const TZetgMap* map = ZetgMap;
  if (map == nullptr || map->ChipSet() == nullptr) return false;
  // Landing needs terrain that allows it, no event of any layer on the cell and no boat or ship on
  // it.
  if (!Terrain(TerrainId()).AirshipLand) return false;
  if (EventStandsOn(X(), Y(), false)) return false;
  for (const TZetgShip* vehicle : {ZetgBoat, ZetgShip}) {
    if (vehicle != nullptr && vehicle->MapId() == MapId() && vehicle->X() == X() && vehicle->Y() == Y()) return false;
  }
  const TZetChipSetItem& tiles = *map->ChipSet();
  // Both tile layers must be passable in at least one direction.
  return (tiles.UpperPassOf(map->UpperTileAt(X(), Y())) & kDirectionFlags) != 0 &&
         (tiles.LowerPassOf(map->LowerTileAt(X(), Y())) & kDirectionFlags) != 0;
}

bool TZetgParty::UpdateAirshipHeight() {
  TZetgShip* airship = ZetgAirship;
  // The return value is true while the airship's height change takes the frame.
  if (!Flying || airship == nullptr) return false;
  if (airship->Ascent >= 1) {
    airship->Ascent = std::max(airship->Ascent - TZetgShip::kHeightStepPerFrame, 0);
    return true;
  }
  if (airship->Descent < 1) return false;
  airship->Descent = std::max(airship->Descent - TZetgShip::kHeightStepPerFrame, 0);
  if (airship->Descent > 0) return true;
  // At the end of a descent, the party lands facing down. Where landing is not possible, the
  // airship rises again and the party stays aboard.
  if (CanLandAirship()) {
    Aboard = false;
    Facing = kDown;
    VehicleKind = 0;
    SetSpeed(WalkSpeed);
    Flying = false;
    airship->Flying = false;
    airship->FaceLeft();
    PlayVehicleMemo();
  } else {
    airship->Ascent = TZetgShip::kHeightSteps;
  }
  return true;
}

// --- Pan

void TZetgParty::Pan(int32_t direction, int32_t distance, int32_t speed) {
  // The distance is in tiles. Direction 0 pans up, 1 right, 2 down and 3 left; any other direction
  // only sets the speed.
  const int64_t units = int64_t{distance} * kTile;
  switch (direction) {
    case 0: PanTargetY = Saturate(PanTargetY + units); break;
    case 1: PanTargetX = Saturate(PanTargetX - units); break;
    case 2: PanTargetY = Saturate(PanTargetY - units); break;
    case 3: PanTargetX = Saturate(PanTargetX + units); break;
    default: break;
  }
  PanSpeed = PanSpeedFor(speed);
}

void TZetgParty::ResetPan(int32_t speed) {
  // The pan target returns to the centre at the given speed, and Update moves the camera back
  // there.
  PanTargetX = TZetgPartyLink::kCentrePanX;
  PanTargetY = TZetgPartyLink::kCentrePanY;
  PanSpeed = PanSpeedFor(speed);
}

int32_t TZetgParty::PanFramesLeft() const {
  const int64_t speed = std::max(PanSpeed, 1);
  const int64_t dx = std::llabs(int64_t{PanTargetX} - PanX);
  const int64_t dy = std::llabs(int64_t{PanTargetY} - PanY);
  // Each axis needs the ceiling of its distance over the speed, and the larger of the two is
  // returned. Example: dx 40 and dy 0 at speed 16 give 3.
  return Saturate(std::max((dx + speed - 1) / speed, (dy + speed - 1) / speed));
}

// Both setters move the pan at once without scrolling the map; Update then sees no gap to pan
// across.
void TZetgParty::SetPanX(int32_t value) { PanX = PanTargetX = value; }
void TZetgParty::SetPanY(int32_t value) { PanY = PanTargetY = value; }

// --- Encounters

void TZetgParty::UpdateEncounter() {
  if (CtrlThrough() || Flying || ZetgMap == nullptr) return;
  const int32_t steps = ZetgMap->EncounterSteps();
  // A map with no encounter steps set never starts encounters.
  if (steps <= 0) return;
  const int32_t rate = Terrain(TerrainId()).EncounterRate;
  // Each step adds the terrain's rate; a negative rate cannot take the count below 0.
  EncounterCount = std::max(Saturate(int64_t{EncounterCount} + rate), 0);
  const int64_t r = steps;
  const int64_t count = EncounterCount;
  double factor;
  if (count < r * 20) factor = 1.0 / 16;
  else if (count < r * 40) factor = 1.0 / 8;
  else if (count < r * 60) factor = 1.0 / 4;
  else if (count < r * 100) factor = 1.0 / 2;
  else if (count < r * 140) factor = 2;
  else if (count < r * 160) factor = 4;
  else if (count < r * 180) factor = 8;
  else factor = 16;
  // Example: 25 steps with a rate of 100 and a count of 600 gives a factor of 1/8. The chance is
  // then 0.005, so rolls of 0 to 327 start an encounter.
  const double chance = rate * (factor / steps) / 100.0;
  const int32_t roll = RandomSource ? RandomSource(65536) : Random(65536);
  if (chance * 65536.0 > roll) {
    EncounterCount = 0;
    EncounterPending = true;
  }
}

void TZetgParty::StartEncounter() {
  EncounterPending = false;
  if (MapTree == nullptr) return;
  const int32_t terrainId = TerrainId();
  std::vector<int32_t> troops;
  for (int i = 0; i < MapTree->Count(); ++i) {
    const TZetMapTreeItem& node = *MapTree->ItemByIndex(i);
    // The troops come from the map's own node, plus area nodes under the map that contain the
    // party's tile.
    const bool counts =
        node.ID == MapId() || (node.IsArea() && node.ParentId == MapId() && node.ContainsTile(X(), Y()));
    if (!counts) continue;
    for (int e = 0; e < node.Encounters.Count(); ++e) {
      const int32_t troopId = node.Encounters.ItemByIndex(e)->TroopId;
      const TZetMonGroupItem* troop = ZetMonGroup != nullptr ? ZetMonGroup->Find(troopId) : nullptr;
      // Each allowed entry is added separately, so a troop listed twice is twice as likely to be
      // drawn.
      if (troop != nullptr && troop->TerrainAllowed(terrainId)) troops.push_back(troopId);
    }
  }
  if (troops.empty()) return;
  const auto draw = [this](int32_t n) { return RandomSource ? RandomSource(n) : Random(n); };
  TZetgEncounterSetup setup;
  setup.TroopId = troops[static_cast<size_t>(std::clamp(draw(static_cast<int32_t>(troops.size())), 0,
                                                         static_cast<int32_t>(troops.size()) - 1))];
  // A backdrop set by name in the map tree overrides the terrain's backdrop and terrain id.
  if (ZetgSystem != nullptr && !ZetgSystem->BattleBackgroundName.empty()) {
    setup.BackgroundName = ZetgSystem->BattleBackgroundName;
    setup.Terrain = ZetgSystem->BattleTerrain;
  } else {
    setup.BackgroundName = Terrain(terrainId).Backdrop;
    setup.Terrain = terrainId;
  }
  // A first strike comes up on 1 draw in 32.
  setup.FirstStrike = draw(32) == 0;
  if (ZetgWorld.Encounter != nullptr) ZetgWorld.Encounter->StartEncounter(setup);
}

}  // namespace kestrel
