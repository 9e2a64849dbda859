/*
 * Implements map characters: position, stepping, jumping, animation, forced move routes, drawing
 * and saving. Update fades the flash, lets a resting character choose its own next move, and
 * advances a step or jump by a speed-dependent amount from kMapTimingTable. It also counts stopped
 * frames and steps the walking pattern; it then does nothing again until UpdatedThisFrame is
 * cleared. CanMoveTo asks the map's passability and the characters on the target cell. It finds
 * them through a cell index that SetCell keeps current, and that creation, destruction, Clear,
 * load and map changes mark for rebuilding. RunMoveRoute interprets a route command by command,
 * gated by StepProgress and by StopCount against WaitLimit.
 */
#include "world/ZGD_Character.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "data/GameRandom.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_Ground.h"
#include "data/ZD_System.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "graphics/GlimmerSheet.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_System.h"

namespace kestrel {

namespace {

// Save-record value that no real map, column, row or speed takes: the four
// fields are written whatever their value.
constexpr int32_t kAlwaysWritten = 2147483647;
// Frequency and speed a cleared character starts with.
constexpr int32_t kDefaultFrequency = 2;
constexpr int32_t kDefaultSpeed = 3;
constexpr int32_t kForcedRouteStart = 65535;  // the first command of a forced route runs at once
constexpr int32_t kFirstUpperTile = 10000;
constexpr int32_t kLastTileId = 65535;  // tile ids are 16-bit
constexpr int kJumpProgressBase = 31;   // table[31 + speed]: jump progress a frame
constexpr int kStepProgressBase = 25;   // table[25 + speed]: step progress a frame
constexpr int kStepPatternBase = 7;     // table[7 + speed]: pattern interval while stepping
constexpr int kStandPatternBase = 13;   // table[13 + speed]: pattern interval while standing
constexpr int kSpinBase = 19;           // table[19 + speed]: spin interval

// Route command codes.
enum RouteCode : int32_t {
  // Codes 0-7 step in that direction, and 8-10 step randomly, toward the hero or away from it.
  // Code 11 steps along MoveDirection without turning. Codes 12-22 only turn.
  kMoveForward = 11,
  kFaceUp = 12,
  kFaceAwayCode = 22,
  kWait = 23,
  kBeginJump = 24,
  kEndJump = 25,
  kLockFacing = 26,
  kUnlockFacing = 27,
  kSpeedUp = 28,
  kSpeedDown = 29,
  kFrequencyUp = 30,
  kFrequencyDown = 31,
  kSwitchOn = 32,
  kSwitchOff = 33,
  kChangeGraphic = 34,
  kPlaySound = 35,
  kThroughOn = 36,
  kThroughOff = 37,
  kStopAnimation = 38,
  kResumeAnimation = 39,
  kMoreTransparent = 40,
  kLessTransparent = 41,
};

// The tile step of a move direction 0-7.
constexpr std::array<int32_t, 8> kDeltaX = {0, 1, 0, -1, 1, 1, -1, -1};
// By their steps, entries 0-3 are up, right, down, left and 4-7 the diagonals up-right,
// down-right, down-left, up-left.
constexpr std::array<int32_t, 8> kDeltaY = {-1, 0, 1, 0, -1, 1, 1, -1};

// Unchecked lookup: callers keep the index in range by clamping speed and frequency first.
int32_t Table(int index) { return kMapTimingTable[static_cast<size_t>(index)]; }

// Keeps a coordinate within plus or minus kCoordinateLimit whatever the 64-bit input.
int32_t ClampCoordinate(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, -TZetgCharacter::kCoordinateLimit, TZetgCharacter::kCoordinateLimit));
}

int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Stops at INT32_MAX, so counters such as StopCount and AnimCount never wrap negative.
void CountUp(int32_t& counter) {
  if (counter < INT32_MAX) ++counter;
}

// v moved by whole sizes until it lies in [low, high] (left as it is when it
// does already); size must be positive.
int64_t BringInto(int64_t v, int64_t low, int64_t high, int64_t size) {
  // Rounds the distance up to whole sizes. Example: v = -20, low = -8, size = 320 gives
  // (12+319)/320 = 1 size, so v = 300.
  if (v < low) v += (low - v + size - 1) / size * size;
  if (v > high) v -= (v - high + size - 1) / size * size;
  return v;
}

// True while a map interpreter exists and runs; Update uses it to hold self-movement.
bool InterpreterRunning() {
  return ZetgWorld.MapInterpreter != nullptr && ZetgWorld.MapInterpreter->IsRunning();
}

// A default look when no screen exists, so drawing still works.
TZetgScreenLook ScreenLook() { return ZetgWorld.Screen != nullptr ? ZetgWorld.Screen->Look() : TZetgScreenLook{}; }

}  // namespace

// --- The cell index
//
// The characters of the live map (TZetgMap::CharacterAt) filed by the cell
// they stand on, so that a step asks only about the few characters on its
// target cell instead of walking the whole list. Every position change goes
// through SetCell, which refiles the character; a new or freed character, a
// map change of any character or a change of the map's links makes the index
// read the list again before its next answer.
class TZetgCharacterIndex {
 public:
  static TZetgCharacterIndex& Instance() {
    // Never destroyed: characters that outlive static destruction still reach it.
    static TZetgCharacterIndex* const index = new TZetgCharacterIndex();
    return *index;
  }

  void MarkDirty() { dirty_ = true; }

  // The character moved from where it was filed.
  void Moved(TZetgCharacter& c) {
    // Ignored while a rebuild is pending, or when the character was not filed in the current build
    // (its stamp is old). The next Rebuild files it then.
    if (dirty_ || c.indexStamp_ != stamp_) return;
    // Removes it from the bucket of the cell it was filed under, taken from indexX_/indexY_ and
    // not the new x_/y_, then files it under its new cell.
    std::vector<TZetgCharacter*>& old = buckets_[Bucket(c.indexX_, c.indexY_)];
    const auto at = std::find(old.begin(), old.end(), &c);
    if (at != old.end()) old.erase(at);
    c.indexX_ = c.x_;
    c.indexY_ = c.y_;
    buckets_[Bucket(c.x_, c.y_)].push_back(&c);
  }

  // The characters of the live map standing on (x, y), in list order.
  void CharactersOn(int32_t x, int32_t y, std::vector<TZetgCharacter*>& out) {
    out.clear();
    // The index is rebuilt lazily, on the first question after something changed.
    if (Stale()) Rebuild();
    for (TZetgCharacter* c : buckets_[Bucket(x, y)]) {
      // Different cells can share a bucket, so the exact cell is checked again.
      if (c->x_ == x && c->y_ == y) out.push_back(c);
    }
    // Moves append to buckets out of order; sorting by list slot gives back the map's list order.
    std::sort(out.begin(), out.end(),
              [](const TZetgCharacter* a, const TZetgCharacter* b) { return a->indexSlot_ < b->indexSlot_; });
  }

 private:
  static constexpr size_t kBucketCount = 512;

  TZetgCharacterIndex() : buckets_(kBucketCount) {}

  static size_t Bucket(int32_t x, int32_t y) {
    // Both coordinates feed one of 512 buckets; negative coordinates hash through their unsigned
    // bits.
    const uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
    return (h ^ (h >> 15)) % kBucketCount;
  }

  // What the list depends on besides the characters themselves.
  struct TKey {
    const TZetgMap* map = nullptr;
    const TZetgPartyLink* party = nullptr;
    std::array<const TZetgVehicleLink*, 3> vehicles{};
    int32_t partyMap = 0;
    int count = -1;
    bool operator==(const TKey&) const = default;
  };

  static TKey CurrentKey() {
    TKey key;
    key.map = ZetgMap;
    key.party = ZetgWorld.Party;
    for (size_t i = 0; i < key.vehicles.size(); ++i) key.vehicles[i] = ZetgWorld.Vehicles[i];
    key.partyMap = ZetgWorld.Party != nullptr ? ZetgWorld.Party->MapId() : 0;
    key.count = ZetgMap != nullptr ? ZetgMap->CharacterCount() : 0;
    return key;
  }

  // Stale when marked dirty, or when the map, party link, vehicle links, party's map id or
  // character count differ from the last build.
  bool Stale() const { return dirty_ || !(CurrentKey() == key_); }

  void Rebuild() {
    for (auto& bucket : buckets_) bucket.clear();
    // A new stamp tells which characters belong to this build. A character reached twice through
    // CharacterAt is filed only once.
    ++stamp_;
    key_ = CurrentKey();
    dirty_ = false;
    for (int i = 0; i < key_.count; ++i) {
      TZetgCharacter* c = ZetgMap->CharacterAt(i);
      if (c == nullptr || c->indexStamp_ == stamp_) continue;
      c->indexStamp_ = stamp_;
      c->indexSlot_ = i;
      c->indexX_ = c->x_;
      c->indexY_ = c->y_;
      buckets_[Bucket(c->x_, c->y_)].push_back(c);
    }
  }

  std::vector<std::vector<TZetgCharacter*>> buckets_;
  uint64_t stamp_ = 1;
  bool dirty_ = true;
  TKey key_;
};

int32_t CharacterTileAt(const TZetgMapEvents& events, int32_t x, int32_t y, int32_t exceptId) {
  // For any events list other than the live map's, the events' own TileAt is called directly, with
  // the qualified name bypassing virtual dispatch.
  if (ZetgMap == nullptr || &ZetgMap->Events() != &events) return events.TZetgMapEvents::TileAt(x, y, exceptId);
  thread_local std::vector<TZetgCharacter*> standing;
  TZetgCharacterIndex::Instance().CharactersOn(x, y, standing);
  const int count = events.Count();
  int32_t tile = 0;
  // In list order, the last event that counts wins.
  for (const TZetgCharacter* c : standing) {
    // standing is sorted by slot, so once a slot reaches events.Count() no later character is an
    // event of this list.
    if (c->indexSlot_ >= count) break;
    // Counts only a solid, lower-layer, tile-graphic character other than exceptId. The index
    // clamp keeps the result a 16-bit tile id: SpriteIndex 70000 clamps to 55535, giving 65535.
    if (!c->Through && c->Layer == 0 && c->SpriteName.empty() && c->ID != exceptId)
      tile = kFirstUpperTile + std::clamp(c->SpriteIndex, 0, kLastTileId - kFirstUpperTile);
  }
  return tile;
}

int32_t WaitLimitFor(int32_t frequency) {
  // Frequency is clamped first, then entry frequency-1 is read; frequency 2 reads entry 1.
  return Table(std::clamp(frequency, TZetgCharacter::kMinFrequency, TZetgCharacter::kMaxFrequency) - 1);
}

// --- Lifetime and stream

TZetgCharacter::TZetgCharacter(int32_t id) : TCatalogItem(id) {
  // Qualified so this class's Clear runs. Marking the index dirty makes it find the new character.
  TZetgCharacter::Clear();
  TZetgCharacterIndex::Instance().MarkDirty();
}

// The next index answer reads the list again, so a freed character is no longer filed.
TZetgCharacter::~TZetgCharacter() { TZetgCharacterIndex::Instance().MarkDirty(); }

// Each id binds one member to the save record with its default. The reading flag is not used, and
// ids not listed are ignored.
void TZetgCharacter::DefineField(int id, TCatalogVarData& data, bool) {
  switch (id) {
    case 1: data.DefineBoolean(&Active, true); break;
    case 11: data.DefineInteger(&mapId_, kAlwaysWritten); break;
    case 12: data.DefineInteger(&x_, kAlwaysWritten); break;
    case 13: data.DefineInteger(&y_, kAlwaysWritten); break;
    case 21: data.DefineBlock(&MoveDirection, 1); break;
    case 22: data.DefineBlock(&Facing, 1); break;
    case 23: data.DefineInteger(&Pattern, 1); break;
    case 24: data.DefineInteger(&Transparency, 0); break;
    case 31: data.DefineInteger(&StepProgress, 0); break;
    case 32: data.DefineInteger(&frequency_, kDefaultFrequency); break;
    case 33: data.DefineBlock(&Layer, 1); break;
    case 34: data.DefineBoolean(&ForbidOverlap, false); break;
    case 35: data.DefineBlock(&AnimationType, 1); break;
    case 36: data.DefineBoolean(&FixedFacing, false); break;
    case 37: data.DefineInteger(&speed_, kAlwaysWritten); break;
    case 41: data.DefineObject(&Route); break;
    case 42: data.DefineBoolean(&RouteForced, false); break;
    case 43: data.DefineInteger(&RouteIndex, 0); break;
    case 44: data.DefineBoolean(&RouteDone, false); break;
    case 45: data.DefineInteger(&savedFrequency_, kDefaultFrequency); break;
    case 46: data.DefineBoolean(&Hidden, false); break;
    case 47: data.DefineBoolean(&RouteThrough, false); break;
    case 48: data.DefineBoolean(&AnimationStopped, false); break;
    case 51: data.DefineBoolean(&Through, false); break;
    case 52: data.DefineInteger(&StopCount, 0); break;
    case 53: data.DefineInteger(&AnimCount, 0); break;
    case 54: data.DefineInteger(&WaitLimit, 0); break;
    case 61: data.DefineBoolean(&Jumping, false); break;
    case 62: data.DefineInteger(&JumpFromX, 0); break;
    case 63: data.DefineInteger(&JumpFromY, 0); break;
    case 71: data.DefineBoolean(&Locked, false); break;
    case 72: data.DefineBoolean(&Flying, false); break;
    case 73: data.DefineString(&SpriteName, true); break;
    case 74: data.DefineInteger(&SpriteIndex, 0); break;
    case 75: data.DefineBoolean(&UpdatedThisFrame, false); break;
    case 81: data.DefineInteger(&FlashRed, 100); break;
    case 82: data.DefineInteger(&FlashGreen, 100); break;
    case 83: data.DefineInteger(&FlashBlue, 100); break;
    case 84: data.DefineDouble(&FlashLevel, 0.0); break;
    case 85: data.DefineInteger(&FlashFrames, 0); break;
    default: break;
  }
}

void TZetgCharacter::Clear() {
  Active = true;
  mapId_ = 0;
  x_ = 0;
  y_ = 0;
  MoveDirection = kDown;
  Facing = kDown;
  Pattern = 1;
  Transparency = 0;
  StepProgress = 0;
  frequency_ = kDefaultFrequency;
  savedFrequency_ = kDefaultFrequency;
  Layer = 1;
  ForbidOverlap = false;
  AnimationType = 0;
  FixedFacing = false;
  speed_ = kDefaultSpeed;
  Route.Clear();
  RouteForced = false;
  RouteIndex = 0;
  RouteDone = false;
  Hidden = false;
  RouteThrough = false;
  AnimationStopped = false;
  Through = false;
  StopCount = 0;
  AnimCount = 0;
  WaitLimit = 0;
  Jumping = false;
  JumpFromX = 0;
  JumpFromY = 0;
  Locked = false;
  Flying = false;
  SpriteName.clear();
  SpriteIndex = 0;
  UpdatedThisFrame = false;
  FlashRed = 100;
  FlashGreen = 100;
  FlashBlue = 100;
  FlashLevel = 0.0;
  FlashFrames = 0;
  // Clear moves the character without SetCell, so the index must read the list again.
  TZetgCharacterIndex::Instance().MarkDirty();
}

void TZetgCharacter::LoadFromStream(TStream& stream) {
  TCatalogBaseItem::LoadFromStream(stream);
  // A damaged save must not push the rules outside their tables or make a
  // character stand forever between two tiles.
  x_ = ClampCoordinate(x_);
  y_ = ClampCoordinate(y_);
  JumpFromX = ClampCoordinate(JumpFromX);
  JumpFromY = ClampCoordinate(JumpFromY);
  // SetSpeed and SetFrequency clamp into the ranges the timing table lookups need.
  SetSpeed(speed_);
  SetFrequency(frequency_);
  savedFrequency_ = std::clamp(savedFrequency_, kMinFrequency, kMaxFrequency);
  StepProgress = std::clamp(StepProgress, 0, kTileProgress);
  RouteIndex = std::max(RouteIndex, 0);
  Transparency = std::clamp(Transparency, 0, kMaxTransparency);
  FlashFrames = std::max(FlashFrames, 0);
  if (!std::isfinite(FlashLevel)) FlashLevel = 0.0;
  // The loaded position bypassed SetCell, so the index is stale.
  TZetgCharacterIndex::Instance().MarkDirty();
}

// --- Position, speed and frequency

void TZetgCharacter::SetMapId(int32_t mapId) {
  // Marks the index only on a real change of map.
  if (mapId == mapId_) return;
  mapId_ = mapId;
  TZetgCharacterIndex::Instance().MarkDirty();
}

void TZetgCharacter::SetCell(int32_t x, int32_t y) {
  // Clamped before the comparison, so a request that clamps onto the current cell changes nothing.
  x = ClampCoordinate(x);
  y = ClampCoordinate(y);
  if (x == x_ && y == y_) return;
  x_ = x;
  y_ = y;
  TZetgCharacterIndex::Instance().Moved(*this);
}

void TZetgCharacter::SetSpeed(int32_t speed) { speed_ = std::clamp(speed, kMinSpeed, kMaxSpeed); }

void TZetgCharacter::SetFrequency(int32_t frequency) {
  frequency_ = std::clamp(frequency, kMinFrequency, kMaxFrequency);
}

// --- Virtual operations

bool TZetgCharacter::IsNearScreen() const {
  const int32_t x = ScreenX();
  const int32_t y = ScreenY();
  // True when the screen position lies within 32 pixels around the 320 by 240 area.
  return x >= -32 && x <= 352 && y >= -32 && y <= 272;
}

bool TZetgCharacter::CollidesWith(const TZetgCharacter& other, bool alsoHeroLayer) const {
  // An inactive, flying or through character on either side never collides.
  if (!Active || !other.Active || Flying || other.Flying || Through || other.Through) return false;
  // Two events with positive ids collide on any layers when either forbids overlap.
  if (ID > 0 && other.ID > 0 && (ForbidOverlap || other.ForbidOverlap)) return true;
  // Otherwise equal layers collide; alsoHeroLayer also makes an other on layer 1 collide.
  return Layer == other.Layer || (alsoHeroLayer && other.Layer == 1);
}

bool TZetgCharacter::CanMoveTo(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
  TZetgMap* map = ZetgMap;
  if (map == nullptr || !map->IsValidCell(toX, toY)) return false;
  // A through character may enter any valid cell, with no tiles or characters asked.
  if (Through) return true;

  bool alsoHeroLayer = false;
  // kNoOrigin as fromX marks a jump: there is no cell being left, so no leaving side is checked.
  const bool hasOrigin = fromX != kNoOrigin;
  if (hasOrigin) {
    fromX = map->WrapX(fromX);
    fromY = map->WrapY(fromY);
    const int out = SideBetween(fromX, fromY, toX, toY);
    if (Layer == 0 && SpriteName.empty()) {
      // A tile shown below the hero also blocks hero-level characters on the
      // sides its own tile does not open. Only real upper tiles have flags.
      const TZetChipSetItem* tiles = map->ChipSet();
      const uint8_t flags = tiles != nullptr ? tiles->UpperPassAt(SpriteIndex) : 0;
      // The bit for the leaving side in the upper tile's pass flags; a clear bit blocks hero-layer
      // characters.
      alsoHeroLayer = (flags & (1u << out)) == 0;
    }
    // The origin cell must let the character out on the side facing the target.
    if (!map->IsPassable(fromX, fromY, out, ID)) return false;
  }

  toX = map->WrapX(toX);
  toY = map->WrapY(toY);
  // The cell's characters are asked in the map's list order; a character that
  // moves away during its update frees the cell.
  std::vector<TZetgCharacter*> standing;
  TZetgCharacterIndex::Instance().CharactersOn(toX, toY, standing);
  for (TZetgCharacter* other : standing) {
    // Updating each occupant first lets it step off. Update does nothing for one already updated
    // this frame.
    other->Update();
    if (other->x_ == toX && other->y_ == toY && CollidesWith(*other, alsoHeroLayer)) return false;
  }

  // The target is entered on its side facing the origin; without an origin, any side counts.
  const int side = hasOrigin ? SideBetween(toX, toY, fromX, fromY) : TZetgMap::kAnySide;
  return map->IsPassable(toX, toY, side, ID);
}

void TZetgCharacter::Move(int direction) {
  // No new step starts while one is under way.
  if (StepProgress > 0) return;
  MoveDirection = static_cast<uint8_t>(direction);
  TurnToMoveDirection();
  // A direction outside 0-7 only turns and then spends one step's time in place.
  if (direction < 0 || direction > kUpLeft) {
    StepProgress = kTileProgress;
    return;
  }
  const int32_t dx = kDeltaX[static_cast<size_t>(direction)];
  const int32_t dy = kDeltaY[static_cast<size_t>(direction)];
  const int32_t x = x_;
  const int32_t y = y_;
  bool free;
  if (direction <= kLeft) {
    free = CanMoveTo(x, y, x + dx, y + dy);
  } else {
    // A diagonal needs one L-shaped path free: vertical then horizontal, or horizontal then
    // vertical, each leg checked by CanMoveTo.
    free = (CanMoveTo(x, y, x, y + dy) && CanMoveTo(x, y + dy, x + dx, y + dy)) ||
           (CanMoveTo(x, y, x + dx, y) && CanMoveTo(x + dx, y, x + dx, y + dy));
  }
  if (!free) return;
  const TZetgMap* map = ZetgMap;
  // The cell is taken at once; StepProgress then counts down the drawn offset toward it.
  SetCell(map->WrapX(x + dx), map->WrapY(y + dy));
  StepProgress = kTileProgress;
}

void TZetgCharacter::Advance(int32_t amount) {
  // Saturated so a huge amount cannot wrap the progress.
  StepProgress = Saturate(int64_t{StepProgress} - amount);
  if (StepProgress <= 0) {
    StepProgress = 0;
    Jumping = false;
    // A forced route whose last step just ended is done and starts over at 0; a non-repeating one
    // is cancelled here.
    if (RouteForced && RouteIndex >= Route.Count()) {
      RouteDone = true;
      RouteIndex = 0;
      if (!Route.Repeat) CancelMoveRoute();
    }
  }
  // Any frame spent moving resets the stopped count.
  StopCount = 0;
}

void TZetgCharacter::UpdateAnimation() {
  const int type = AnimationType;
  switch (type) {
    case 0:
    case 2: {
      if (Jumping) break;
      // For types 0 and 2, while stopped on pattern 1 or 3, the count is held one short of the
      // step interval, so the pattern changes soon after moving resumes.
      const bool resting = StopCount > 0 && (Pattern == 1 || Pattern == 3);
      if (!(resting && AnimCount >= Table(kStepPatternBase + speed_) - 1)) CountUp(AnimCount);
      break;
    }
    case 1:
    case 3:
      // Types 1 and 3 keep animating while standing, except in a jump.
      if (!Jumping) CountUp(AnimCount);
      break;
    case 5:
      CountUp(AnimCount);
      break;
    default:
      break;
  }
  if (type <= 3) {
    const bool stepping = StopCount == 0;
    if ((stepping && AnimCount >= Table(kStepPatternBase + speed_)) ||
        (!stepping && AnimCount >= Table(kStandPatternBase + speed_))) {
      // Cycles 1, 2, 3, 0, 1: for example (3%4+1)%4 = 0 and (0%4+1)%4 = 1.
      Pattern = (Pattern % 4 + 1) % 4;
      AnimCount = 0;
    }
    // A jump or a stopped animation always shows pattern 1.
    if (Jumping || AnimationStopped) {
      Pattern = 1;
      AnimCount = 0;
    }
  } else if (type == 5 && AnimCount >= Table(kSpinBase + speed_)) {
    // Type 5 spins through facings 0-3.
    Facing = static_cast<uint8_t>((Facing + 1) % 4);
    AnimCount = 0;
  }
}

void TZetgCharacter::SetDirection(uint8_t direction) {
  // Only the two low bits are kept, so any value becomes one of the four straight directions.
  MoveDirection = static_cast<uint8_t>(direction & 3);
  Facing = MoveDirection;
}

void TZetgCharacter::TurnToMoveDirection() {
  if (FixedFacing) return;
  switch (MoveDirection) {
    case kUp:
    case kRight:
    case kDown:
    case kLeft:
      Facing = MoveDirection;
      break;
    // On a diagonal, a facing that shares a component is kept, and only the opposite one flips.
    // Example: up-right turns a down facing to up and leaves right or up alone.
    case kUpRight:
      if (Facing == kDown) Facing = kUp;
      else if (Facing == kLeft) Facing = kRight;
      break;
    case kDownRight:
      if (Facing == kUp) Facing = kDown;
      else if (Facing == kLeft) Facing = kRight;
      break;
    case kDownLeft:
      if (Facing == kUp) Facing = kDown;
      else if (Facing == kRight) Facing = kLeft;
      break;
    case kUpLeft:
      if (Facing == kRight) Facing = kLeft;
      else if (Facing == kDown) Facing = kUp;
      break;
    default:
      break;
  }
}

void TZetgCharacter::SetGraphic(const std::string& name, int32_t index) {
  if (!name.empty() && ZetgMap != nullptr) {
    // The sheet is loaded into the map's cache as soon as the graphic is set.
    if (TZetCharSetGraphic* cache = ZetgMap->CharSetGraphic()) cache->Acquire(name);
  }
  SpriteName = name;
  SpriteIndex = index;
}

void TZetgCharacter::SetPosition(int32_t mapId, int32_t x, int32_t y) {
  SetMapId(mapId);
  SetCell(x, y);
  StepProgress = 0;
}

void TZetgCharacter::Update() {
  if (UpdatedThisFrame) return;
  UpdatedThisFrame = true;
  // The flash fades every frame, also while the character is switched off.
  UpdateFlash();
  if (!Active) return;
  // Self-movement runs only at rest; a step it starts is advanced in the same frame.
  if (StepProgress == 0) UpdateSelfMovement();
  if (StepProgress > 0) {
    Advance(Table((Jumping ? kJumpProgressBase : kStepProgressBase) + speed_));
  } else {
    // The stopped count rises while a forced route runs or the character may move on its own.
    // Otherwise it stays where it is, raised to 1 from 0 so the character counts as stopped.
    const bool movesOnItsOwn = !Locked && (!InterpreterRunning() || (ZetgSystem != nullptr && ZetgSystem->MoveDuringScripts));
    if (RouteForced || movesOnItsOwn) {
      CountUp(StopCount);
    } else if (StopCount == 0) {
      StopCount = 1;
    }
  }
  UpdateAnimation();
}

void TZetgCharacter::Draw(TGlimmerBoard& board) {
  if (!Active || ZetgMap == nullptr) return;
  const TZetgMap& map = *ZetgMap;
  const TZetgScreenLook look = ScreenLook();
  const int64_t x = int64_t{ScreenX()} + look.ShakeX;
  // The jump height lifts the sprite; shake offsets the whole screen.
  const int64_t y = int64_t{ScreenY()} + look.ShakeY - JumpHeight();

  if (SpriteName.empty()) {
    // Only the tile graphic's upper tiles can be shown.
    TZetChipSetGraphic* tiles = map.ChipSetGraphic();
    // SpriteIndex must name one of the upper tiles. It is drawn as tile kFirstUpperTile + index, 8
    // pixels left and 16 up of the anchor.
    if (tiles == nullptr || tiles->ChipSet() == nullptr || SpriteIndex < 0 || SpriteIndex >= kUpperTileCount) return;
    const int32_t frame = ZetgSystem != nullptr ? ZetgSystem->FrameCount : 0;
    // The shared tile graphic's transparency is set only for this draw, then reset to 0.
    tiles->SetTransparency(std::clamp(Transparency, 0, kMaxTransparency));
    tiles->DrawTile(board, Saturate(x - 8), Saturate(y - 16), 16, kFirstUpperTile + SpriteIndex, frame);
    tiles->SetTransparency(0);
    return;
  }

  TZetCharSetGraphic* cache = map.CharSetGraphic();
  if (cache == nullptr) return;
  int position = cache->IndexOf(SpriteName);
  // A sheet not yet in the cache is acquired on first draw.
  if (position < 0) position = cache->Acquire(SpriteName);
  TGlimmerSheet& sheet = cache->Sheet(position);

  // The colour table is rebuilt once, and only when the flash or the screen's
  // tint or flash differ from what the sheet holds.
  const auto level = static_cast<int32_t>(std::clamp(std::nearbyint(FlashLevel), 0.0, 32.0));
  bool changed = false;
  TGlimmerColorControl& own = sheet.OwnColor;
  if (own.FlashRed() != FlashRed || own.FlashGreen() != FlashGreen || own.FlashBlue() != FlashBlue ||
      own.FlashLevel() != level) {
    own.SetFlash(FlashRed, FlashGreen, FlashBlue, level, false);
    changed = true;
  }
  TGlimmerColorControl& screen = sheet.ScreenColor;
  if (screen.ToneRed() != look.TintRed || screen.ToneGreen() != look.TintGreen || screen.ToneBlue() != look.TintBlue ||
      screen.Saturation() != look.TintSaturation || screen.FlashRed() != look.FlashRed ||
      screen.FlashGreen() != look.FlashGreen || screen.FlashBlue() != look.FlashBlue ||
      screen.FlashLevel() != look.FlashLevel) {
    screen.SetAll(look.TintRed, look.TintGreen, look.TintBlue, look.TintSaturation, look.FlashRed, look.FlashGreen,
                  look.FlashBlue, look.FlashLevel, false);
    changed = true;
  }
  if (changed) sheet.UpdateColorTable();

  cache->TransparencyLevel = std::clamp(Transparency, 0, kMaxTransparency);
  const int32_t bush = BushDepth();
  auto drawAt = [&](int64_t atX, int64_t atY) {
    cache->DrawCharacter(board, Saturate(atX), Saturate(atY), position, SpriteIndex, Facing, Pattern, bush);
  };
  drawAt(x, y);
  const int64_t mapWidth = int64_t{map.Width()} * 16;
  const int64_t mapHeight = int64_t{map.Height()} * 16;
  // On a looping map no wider than 21 tiles or taller than 16, copies are drawn one map size to
  // the right, below, or both, so the character also shows at the wrapped edge.
  const bool copyAcross = map.LoopsHorizontally() && map.Width() <= 21;
  const bool copyDown = map.LoopsVertically() && map.Height() <= 16;
  if (copyAcross) {
    drawAt(x + mapWidth, y);
    if (copyDown) drawAt(x + mapWidth, y + mapHeight);
  }
  if (copyDown) drawAt(x, y + mapHeight);
}

// --- Plain operations

void TZetgCharacter::Flash(int32_t red, int32_t green, int32_t blue, int32_t level, int32_t frames) {
  FlashRed = red;
  FlashGreen = green;
  FlashBlue = blue;
  FlashLevel = level;
  // Negative frame counts become 0.
  FlashFrames = std::max(frames, 0);
}

void TZetgCharacter::UpdateFlash() {
  if (FlashFrames > 0) --FlashFrames;
  // The level falls by level/(frames+1) each frame. Example: level 30 over 2 frames gives 30-15 =
  // 15, then 15-15 = 0. With no frames left, it drops to 0 at once.
  FlashLevel -= FlashLevel / (static_cast<double>(FlashFrames) + 1.0);
}

void TZetgCharacter::ForceMoveRoute(const uint8_t* commands, size_t length, int32_t frequency, bool repeat,
                                    bool skipIfBlocked) {
  // A block that cannot be read raises here, before anything changed.
  TZetMoveRoute check;
  check.SetCommandData(commands, length);

  // Only the frequency from before the first forced route is kept, so cancelling a route forced
  // over another restores the original.
  if (!RouteForced) savedFrequency_ = frequency_;
  Locked = false;
  RouteIndex = 0;
  RouteForced = true;
  RouteDone = false;
  // Large enough that RunMoveRoute's StopCount < WaitLimit gate passes for the first command.
  StopCount = kForcedRouteStart;
  SetFrequency(frequency);
  // The wait limit is recomputed only when the route's frequency differs from the saved one.
  if (frequency_ != savedFrequency_) WaitLimit = WaitLimitFor(frequency_);
  Route.Repeat = repeat;
  Route.SkipIfBlocked = skipIfBlocked;
  Route.SetCommandData(commands, length);
  // An empty route is cancelled at once, restoring the frequency.
  if (Route.Count() == 0) CancelMoveRoute();
}

void TZetgCharacter::CancelMoveRoute() {
  // Only a forced route restores the saved frequency and its wait limit.
  if (RouteForced) {
    SetFrequency(savedFrequency_);
    WaitLimit = WaitLimitFor(frequency_);
  }
  RouteForced = false;
  RouteDone = false;
}

void TZetgCharacter::FaceToward(int32_t x, int32_t y) {
  int64_t tx = x;
  int64_t ty = y;
  const int64_t ox = x_;
  const int64_t oy = y_;
  if (ZetgMap != nullptr) {
    const int64_t width = ZetgMap->Width();
    const int64_t height = ZetgMap->Height();
    if (ZetgMap->LoopsHorizontally()) {
      // On a looping map, the nearer copy of the target is used. Example: width 20, ox 1, tx 19:
      // 19-20 = -1 is 2 away instead of 18, so the character faces left.
      if (std::llabs(tx + width - ox) < std::llabs(tx - ox)) tx += width;
      if (std::llabs(tx - width - ox) < std::llabs(tx - ox)) tx -= width;
    }
    if (ZetgMap->LoopsVertically()) {
      if (std::llabs(ty + height - oy) < std::llabs(ty - oy)) ty += height;
      if (std::llabs(ty - height - oy) < std::llabs(ty - oy)) ty -= height;
    }
  }
  // When the distances are equal, a vertical facing wins.
  if (std::llabs(oy - ty) < std::llabs(ox - tx)) {
    MoveDirection = tx < ox ? kLeft : kRight;
  } else {
    MoveDirection = ty < oy ? kUp : kDown;
  }
}

void TZetgCharacter::TurnLeft90() {
  switch (MoveDirection) {
    case kUp: MoveDirection = kLeft; break;
    case kRight: MoveDirection = kUp; break;
    case kDown: MoveDirection = kRight; break;
    // The default covers left, and turns diagonals to down as well.
    default: MoveDirection = kDown; break;
  }
}

void TZetgCharacter::TurnRight90() {
  switch (MoveDirection) {
    case kUp: MoveDirection = kRight; break;
    case kDown: MoveDirection = kLeft; break;
    case kLeft: MoveDirection = kUp; break;
    default: MoveDirection = kDown; break;
  }
}

void TZetgCharacter::Turn180() {
  switch (MoveDirection) {
    case kRight: MoveDirection = kLeft; break;
    case kDown: MoveDirection = kUp; break;
    case kLeft: MoveDirection = kRight; break;
    default: MoveDirection = kDown; break;
  }
}

void TZetgCharacter::TurnRandom90() {
  // Random(2) equal to 1 turns right; the other result turns left.
  if (Random(2) == 1) {
    TurnRight90();
  } else {
    TurnLeft90();
  }
}

void TZetgCharacter::FaceRandom() {
  static constexpr std::array<uint8_t, 4> kDirections = {kUp, kRight, kLeft, kDown};
  MoveDirection = kDirections[static_cast<size_t>(Random(4))];
}

void TZetgCharacter::FaceHero() {
  if (ZetgWorld.Party != nullptr) FaceToward(ZetgWorld.Party->X(), ZetgWorld.Party->Y());
}

void TZetgCharacter::FaceAwayFromHero() {
  FaceHero();
  Turn180();
}

int32_t TZetgCharacter::ScreenX() const {
  const int64_t p = StepProgress;
  const int64_t scroll = ZetgMap != nullptr ? ZetgMap->ScrollX / 16 : 0;
  int64_t v;
  if (p > 0 && Jumping) {
    // Interpolates between the jump's start and target cells. Example: progress 128, x_ 10,
    // JumpFromX 8 gives (1280+1024)/16 = 144, halfway at tile 9.
    v = ((256 - p) * x_ + p * JumpFromX) / 16 - scroll + 8;
  } else {
    v = int64_t{x_} * 16 - scroll + 8;
    if (p > 0) {
      // While stepping, the sprite lags behind the target cell by the remaining progress in
      // sixteenths. Example: progress 128 moving right draws 8 pixels left of the cell.
      if (MoveDirection == kRight || MoveDirection == kUpRight || MoveDirection == kDownRight) v -= (p + 15) / 16;
      if (MoveDirection == kLeft || MoveDirection == kDownLeft || MoveDirection == kUpLeft) v += p / 16;
    }
  }
  if (ZetgMap != nullptr && ZetgMap->LoopsHorizontally() && ZetgMap->Width() > 0) {
    const int64_t size = int64_t{ZetgMap->Width()} * 16;
    // Looping maps bring the position into -8..size+7 by whole map widths.
    v = BringInto(v, -8, size + 7, size);
  }
  return Saturate(v);
}

int32_t TZetgCharacter::ScreenY() const {
  const int64_t p = StepProgress;
  const int64_t scroll = ZetgMap != nullptr ? ZetgMap->ScrollY / 16 : 0;
  int64_t v;
  if (p > 0 && Jumping) {
    v = ((256 - p) * y_ + p * JumpFromY) / 16 - scroll + 16;
  } else {
    v = int64_t{y_} * 16 - scroll + 16;
    if (p > 0) {
      if (MoveDirection == kUp || MoveDirection == kUpRight || MoveDirection == kUpLeft) v += p / 16;
      if (MoveDirection == kDown || MoveDirection == kDownRight || MoveDirection == kDownLeft) v -= (p + 15) / 16;
    }
  }
  if (ZetgMap != nullptr && ZetgMap->LoopsVertically() && ZetgMap->Height() > 0) {
    const int64_t size = int64_t{ZetgMap->Height()} * 16;
    // Looping maps bring the position into 0..size-1 by whole map heights.
    v = BringInto(v, 0, size - 1, size);
  }
  return Saturate(v);
}

int32_t TZetgCharacter::TerrainId() const {
  if (ZetgMap == nullptr || ZetgMap->ChipSet() == nullptr) return 0;
  // Terrain of the lower tile under the cell; 0 without a map or tile set.
  return ZetgMap->ChipSet()->TerrainOf(ZetgMap->LowerTileAt(x_, y_));
}

int32_t TZetgCharacter::JumpHeight() const {
  if (!Jumping) return 0;
  const int32_t d = std::abs(StepProgress - 128);
  // A parabola over the progress: 0 pixels at progress 0 or 256, and 16 at progress 128 (16 -
  // 128*128/1024).
  return 16 - d * d / 1024;
}

int32_t TZetgCharacter::BushDepth() const {
  // Only an earthbound character on layer 1 sinks into bushes.
  if (Jumping || Flying || Layer != 1) return 0;
  const TZetGroundItem* terrain = ZetGround != nullptr ? ZetGround->Find(TerrainId()) : nullptr;
  return terrain != nullptr ? terrain->BushDepth : 0;
}

bool TZetgCharacter::IsRestingOn(const TZetgCharacter& other) const {
  // Both are on the same cell and neither is mid-step.
  return x_ == other.x_ && y_ == other.y_ && StepProgress == 0 && other.StepProgress == 0;
}

int TZetgCharacter::SideBetween(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) const {
  int64_t dx = int64_t{toX} - fromX;
  int64_t dy = int64_t{toY} - fromY;
  const int64_t width = ZetgMap != nullptr ? ZetgMap->Width() : 0;
  const int64_t height = ZetgMap != nullptr ? ZetgMap->Height() : 0;
  // Differences across a looping edge are folded back: going from x 0 to x width-1 reads as -1, to
  // the left.
  if (dx < -1) dx += width;
  if (dx > 1) dx -= width;
  if (dy < -1) dy += height;
  if (dy > 1) dy -= height;
  // A diagonal or zero difference has no single side.
  if ((dx != 0) == (dy != 0)) return TZetgMap::kAnySide;
  if (dy > 0) return TZetgMap::kSideDown;
  if (dy < 0) return TZetgMap::kSideUp;
  return dx > 0 ? TZetgMap::kSideRight : TZetgMap::kSideLeft;
}

void TZetgCharacter::Jump(int32_t x, int32_t y) {
  if (ZetgMap == nullptr) return;
  FaceToward(x, y);
  // A jump in place skips the passability check.
  if (x != x_ || y != y_) {
    if (!FixedFacing) Facing = MoveDirection;
    if (!CanMoveTo(kNoOrigin, kNoOrigin, x, y)) return;
  }
  const int32_t wx = ZetgMap->WrapX(x);
  const int32_t wy = ZetgMap->WrapY(y);
  // The start is shifted by the same wrap as the target, so the arc stays continuous on a looping
  // map.
  JumpFromX = ClampCoordinate(int64_t{wx} + x_ - x);
  JumpFromY = ClampCoordinate(int64_t{wy} + y_ - y);
  Jumping = true;
  StepProgress = kTileProgress;
  SetCell(wx, wy);
}

void TZetgCharacter::SetHidden(bool value) {
  Hidden = value;
  // Through is reset from RouteThrough, dropping any change not made by a route command.
  Through = RouteThrough;
}

// --- Move routes

void TZetgCharacter::RunMoveRoute(TZetMoveRoute& route, int32_t& index, bool isForced) {
  // A forced run stops as soon as the route was cancelled.
  if ((isForced && !RouteForced) || route.Count() == 0) return;
  if (index < 0) index = 0;
  const int32_t start = index;
  for (;;) {
    // Each command waits until the step ends and the stopped count reaches the wait limit.
    if (StepProgress > 0 || StopCount < WaitLimit) return;
    if (index >= route.Count()) {
      if (isForced) RouteDone = true;
      if (!route.Repeat) {
        if (isForced) CancelMoveRoute();
        return;
      }
      index = 0;
      // A repeating route that wraps back to the run's start stops, so one call never loops
      // endlessly.
      if (index == start) return;
    }
    const int32_t commandIndex = index;
    if (!ExecuteRouteCommand(route, index, isForced)) return;
    // Stops when the command did not advance (a blocked step) or came back round to the start.
    if (index == commandIndex || index == start) return;
  }
}

void TZetgCharacter::ApplyDirectionCode(int32_t code) {
  if (code >= 0 && code <= kUpLeft) {
    MoveDirection = static_cast<uint8_t>(code);
    return;
  }
  switch (code) {
    case 8: FaceRandom(); break;
    case 9: FaceHero(); break;
    case 10: FaceAwayFromHero(); break;
    // Codes 12-15 give directions 0-3.
    case 12: case 13: case 14: case 15: MoveDirection = static_cast<uint8_t>(code - kFaceUp); break;
    case 16: TurnRight90(); break;
    case 17: TurnLeft90(); break;
    case 18: Turn180(); break;
    case 19: TurnRandom90(); break;
    case 20: FaceRandom(); break;
    case 21: FaceHero(); break;
    case 22: FaceAwayFromHero(); break;
    default: break;
  }
}

bool TZetgCharacter::ExecuteRouteCommand(TZetMoveRoute& route, int32_t& index, bool /*isForced*/) {
  const uint8_t savedDirection = MoveDirection;
  const uint8_t savedFacing = Facing;
  const int32_t code = route.Command(index).Code;

  if (code >= 0 && code <= kMoveForward) {
    if (code != kMoveForward) ApplyDirectionCode(code);
    Move(MoveDirection);
    const bool started = StepProgress > 0;
    // A blocked step stays on the same command unless SkipIfBlocked. Skipping restores the
    // direction, and for turning codes also the facing.
    if (started || route.SkipIfBlocked) ++index;
    if (!started && route.SkipIfBlocked) {
      MoveDirection = savedDirection;
      if (code != kMoveForward) Facing = savedFacing;
    }
    // Move forward never changes the facing.
    if (code == kMoveForward) Facing = savedFacing;
    WaitLimit = WaitLimitFor(frequency_);
    return true;
  }
  if (code >= kFaceUp && code <= kFaceAwayCode) {
    // Turns start from the current facing, not the last move direction.
    MoveDirection = Facing;
    ApplyDirectionCode(code);
    Facing = MoveDirection;
    WaitLimit = WaitLimitFor(frequency_) / 2;
    StopCount = 0;
    ++index;
    return true;
  }
  if (code == kBeginJump) return ExecuteRouteJump(route, index, savedDirection, savedFacing);

  // The index is advanced first, so these commands read their parameters at index-1.
  ++index;
  switch (code) {
    case kWait:
      WaitLimit = WaitLimitFor(frequency_) / 2 + 20;
      StopCount = 0;
      break;
    case kLockFacing:
      FixedFacing = true;
      break;
    case kUnlockFacing:
      // Facing stays locked for animation types 2, 3 and 4.
      if (AnimationType != 2 && AnimationType != 3 && AnimationType != 4) FixedFacing = false;
      break;
    case kSpeedUp: SetSpeed(std::min(speed_ + 1, kMaxSpeed)); break;
    case kSpeedDown: SetSpeed(std::max(speed_ - 1, kMinSpeed)); break;
    case kFrequencyUp: SetFrequency(std::min(frequency_ + 1, kMaxFrequency)); break;
    case kFrequencyDown: SetFrequency(std::max(frequency_ - 1, kMinFrequency)); break;
    case kSwitchOn:
    case kSwitchOff: {
      const int32_t switchId = route.Command(index - 1).SwitchId;
      if (ZetgSystem != nullptr) ZetgSystem->SetSwitch(switchId, code == kSwitchOn ? 1 : 0);
      if (ZetgMap != nullptr) ZetgMap->Events().RefreshPages();
      // A new page's route starts over: this run is over.
      if (index == 0) return false;
      break;
    }
    case kChangeGraphic: {
      const TZetMoveRouteItem item = route.Command(index - 1);
      SetGraphic(item.GraphicName, item.GraphicIndex);
      break;
    }
    case kPlaySound: {
      const TZetMoveRouteItem& item = route.Command(index - 1);
      TZetSound sound;
      sound.Name = item.SoundName;
      sound.Volume = item.SoundVolume;
      sound.Tempo = item.SoundTempo;
      sound.Balance = item.SoundBalance;
      if (ZetgSystem != nullptr) ZetgSystem->PlaySound(sound);
      break;
    }
    case kThroughOn: RouteThrough = Through = true; break;
    case kThroughOff: RouteThrough = Through = false; break;
    case kStopAnimation: AnimationStopped = true; break;
    case kResumeAnimation: AnimationStopped = false; break;
    case kMoreTransparent: Transparency = std::min(Transparency + 1, kMaxTransparency); break;
    case kLessTransparent: Transparency = std::max(Transparency - 1, 0); break;
    default: break;  // code 25 outside a jump, unknown codes
  }
  return true;
}

bool TZetgCharacter::ExecuteRouteJump(TZetMoveRoute& route, int32_t& index, uint8_t savedDirection,
                                      uint8_t savedFacing) {
  const int32_t jumpStart = index;
  ++index;
  int64_t tx = x_;
  int64_t ty = y_;
  for (;; ++index) {
    // Without an end code, the run ends with index at the route's end.
    if (index >= route.Count()) return false;  // no end: no jump
    const int32_t code = route.Command(index).Code;
    if (code == kEndJump) break;
    // Codes inside a jump only turn or add one tile each. Example: three move-right commands give
    // a target of x_+3.
    if ((code >= 0 && code <= 10) || (code >= kFaceUp && code <= kFaceAwayCode)) ApplyDirectionCode(code);
    if (code >= 0 && code <= kMoveForward && MoveDirection <= kUpLeft) {
      tx += kDeltaX[MoveDirection];
      ty += kDeltaY[MoveDirection];
    }
  }
  ++index;
  WaitLimit = WaitLimitFor(frequency_);
  Jump(ClampCoordinate(tx), ClampCoordinate(ty));
  // StepProgress still 0 means the jump was blocked.
  if (StepProgress == 0) {
    if (route.SkipIfBlocked) {
      MoveDirection = savedDirection;
      Facing = savedFacing;
    } else {
      index = jumpStart;  // the whole jump is tried again later
    }
  }
  return true;
}

}  // namespace kestrel
