// Walking characters: the base of everything that walks on the map (the live
// events, the party, the vehicles) with its position, direction, steps and
// jumps, passability, walking animation, flash, drawing, and the executor of
// move routes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/Catalog.h"
#include "data/ZD_MoveRoute.h"
#include "world/ZGD_World.h"

namespace kestrel {

class TGlimmerBoard;

// The speed and timing table of the map world.
inline constexpr std::array<int32_t, 44> kMapTimingTable = {
    256, 128, 64, 32, 16, 8, 4, 0,  // 0-7: wait limit by frequency 1-8
    12, 10, 8, 6, 5, 4,             // 8-13: pattern interval while stepping, speed 1-6
    16, 12, 10, 8, 7, 6,            // 14-19: pattern interval while standing
    24, 16, 12, 8, 6, 4,            // 20-25: spin interval
    4, 8, 16, 32, 64, 128,          // 26-31: step progress a frame
    8, 12, 16, 24, 32, 64,          // 32-37: jump progress a frame
    32, 64, 96, 64, 80, 160,        // 38-43: weather opacities
};

// The wait between route commands for a frequency (kept to 1..8).
int32_t WaitLimitFor(int32_t frequency);

// TZetgMapEvents::TileAt for a list of walking characters (the list at
// position i answers CharacterAt(i) and SpotAt(i) for the same event),
// answered from the live map's cell index: the cost does not grow with the
// number of events. A list that is not the live map's own is walked instead.
int32_t CharacterTileAt(const TZetgMapEvents& events, int32_t x, int32_t y, int32_t exceptId);

// Anything that walks on the map. The tile position already holds the
// destination while a step or jump is in progress; StepProgress counts the
// rest of it down from 256 (a whole tile) to 0.
//
// The base constructor clears the character's own fields; a subclass clears
// its own in its constructor (a base constructor cannot reach a subclass's Clear).
class TZetgCharacter : public TCatalogItem {
 public:
  // Move directions; 0-3 are also the facings.
  static constexpr int kUp = 0;
  static constexpr int kRight = 1;
  static constexpr int kDown = 2;
  static constexpr int kLeft = 3;
  static constexpr int kUpRight = 4;
  static constexpr int kDownRight = 5;
  static constexpr int kDownLeft = 6;
  static constexpr int kUpLeft = 7;
  // A whole tile of step or jump progress.
  static constexpr int32_t kTileProgress = 256;
  // CanMoveTo's origin column for a move that has none (jumps).
  static constexpr int32_t kNoOrigin = 2147483647;
  // Tile coordinates are kept within +-kCoordinateLimit, far beyond any map.
  static constexpr int32_t kCoordinateLimit = 1 << 24;
  static constexpr int32_t kMinSpeed = 1;
  static constexpr int32_t kMaxSpeed = 6;
  static constexpr int32_t kMinFrequency = 1;
  static constexpr int32_t kMaxFrequency = 8;
  static constexpr int32_t kMaxTransparency = 7;
  // Upper tiles a tile sprite may show (10000 + index).
  static constexpr int32_t kUpperTileCount = 144;

  explicit TZetgCharacter(int32_t id = 0);
  ~TZetgCharacter() override;
  TZetgCharacter(const TZetgCharacter&) = delete;
  TZetgCharacter& operator=(const TZetgCharacter&) = delete;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Every field to its default and an empty route.
  void Clear() override;
  // Reads the record (clearing first), then keeps the values the rules rely on
  // inside their ranges.
  void LoadFromStream(TStream& stream) override;

  // --- Virtual operations
  // Whether the sprite lies near the 320x240 screen.
  virtual bool IsNearScreen() const;
  // Whether the two characters block each other.
  virtual bool CollidesWith(const TZetgCharacter& other, bool alsoHeroLayer) const;
  // Whether a step from (fromX, fromY) to (toX, toY) is allowed; fromX =
  // kNoOrigin for a jump. Characters standing on the target are updated first.
  virtual bool CanMoveTo(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);
  // Turns toward `direction` and starts a step when the way is free.
  virtual void Move(int direction);
  // Takes `amount` off the step in progress.
  virtual void Advance(int32_t amount);
  virtual void UpdateAnimation();
  // The character's own movement, run while it stands still.
  virtual void UpdateSelfMovement() = 0;
  // Turns the facing toward the move direction unless it is fixed.
  virtual void TurnToMoveDirection();
  // Acquires the sheet in the map's character-sheet cache and shows cell
  // `index` of it; an empty name shows upper tile 10000 + index.
  virtual void SetGraphic(const std::string& name, int32_t index);
  virtual void SetPosition(int32_t mapId, int32_t x, int32_t y);
  // Once a frame: self movement, flash, step, stop count and animation.
  virtual void Update();
  virtual void Draw(TGlimmerBoard& board);

  // --- Position (every change goes through these, so that the map can find
  // the characters standing on a cell quickly)
  int32_t MapId() const { return mapId_; }
  int32_t X() const { return x_; }
  int32_t Y() const { return y_; }
  // Stores the map (no step change).
  void SetMapId(int32_t mapId);
  // Stores the tile (no step change); kept within +-kCoordinateLimit.
  void SetCell(int32_t x, int32_t y);

  // --- Speed and frequency, kept to 1..6 and 1..8 on every write
  int32_t Speed() const { return speed_; }
  int32_t Frequency() const { return frequency_; }
  int32_t SavedFrequency() const { return savedFrequency_; }
  void SetSpeed(int32_t speed);
  void SetFrequency(int32_t frequency);

  // --- Plain operations
  // Starts a flash of a colour (0..31 a channel) at `level` (0..32) fading over `frames`.
  void Flash(int32_t red, int32_t green, int32_t blue, int32_t level, int32_t frames);
  // The flash fades by one frame; Update runs it on every first call of a frame.
  void UpdateFlash();
  // Runs a route of packed commands as the character's forced route. Raises
  // the stream read error for a block that ends inside a command, changing nothing.
  void ForceMoveRoute(const uint8_t* commands, size_t length, int32_t frequency, bool repeat, bool skipIfBlocked);
  // Ends the forced route and gives back the frequency it replaced.
  void CancelMoveRoute();
  // Sets the move direction toward a cell (the nearer way round on a looping map).
  void FaceToward(int32_t x, int32_t y);
  // Sets both the move direction and the facing to `direction` (0-3), also
  // when the facing is fixed.
  void SetDirection(uint8_t direction);
  void TurnLeft90();
  void TurnRight90();
  void Turn180();
  void TurnRandom90();
  void FaceRandom();
  void FaceHero();
  void FaceAwayFromHero();
  // The sprite's centre column and bottom row on the board.
  int32_t ScreenX() const;
  int32_t ScreenY() const;
  // The terrain of the lower tile under the character; 0 without a tile set.
  int32_t TerrainId() const;
  // Pixels above the ground during a jump.
  int32_t JumpHeight() const;
  // How much of the sprite the ground covers (bush kind of the sheet drawing).
  int32_t BushDepth() const;
  // Same cell and neither is stepping.
  bool IsRestingOn(const TZetgCharacter& other) const;
  // The side of the origin a step leaves by: 0 down, 1 left, 2 right, 3 up, 4 none or diagonal.
  int SideBetween(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) const;
  // Jumps onto a cell (in place when it is the own cell).
  void Jump(int32_t x, int32_t y);
  // Runs route commands from `index` until a step starts or a wait is due.
  void RunMoveRoute(TZetMoveRoute& route, int32_t& index, bool isForced);
  void SetHidden(bool value);

  // --- Fields (chunk ids of the save record)
  bool Active;                   // 1: false: not updated, not drawn, never collides
  uint8_t MoveDirection;         // 21: 0-7
  uint8_t Facing;                // 22: 0-3
  int32_t Pattern;               // 23: walking pattern 0-3, 1 at rest
  int32_t Transparency;          // 24: 0-7
  int32_t StepProgress;          // 31: 256 = a tile
  uint8_t Layer;                 // 33: 0 below the hero, 1 same level, 2 above
  bool ForbidOverlap;            // 34
  uint8_t AnimationType;         // 35: 0-5
  bool FixedFacing;              // 36
  TZetMoveRoute Route;           // 41: the forced route
  bool RouteForced;              // 42
  int32_t RouteIndex;            // 43
  bool RouteDone;                // 44
  bool Hidden;                   // 46
  bool RouteThrough;             // 47
  bool AnimationStopped;         // 48
  bool Through;                  // 51
  int32_t StopCount;             // 52
  int32_t AnimCount;             // 53
  int32_t WaitLimit;             // 54
  bool Jumping;                  // 61
  int32_t JumpFromX;             // 62
  int32_t JumpFromY;             // 63
  bool Locked;                   // 71
  bool Flying;                   // 72
  std::string SpriteName;        // 73: folder "CharSet"; empty: an upper tile
  int32_t SpriteIndex;           // 74
  bool UpdatedThisFrame;         // 75
  int32_t FlashRed;              // 81
  int32_t FlashGreen;            // 82
  int32_t FlashBlue;             // 83
  double FlashLevel;             // 84
  int32_t FlashFrames;           // 85

 private:
  friend class TZetgCharacterIndex;
  friend int32_t CharacterTileAt(const TZetgMapEvents& events, int32_t x, int32_t y, int32_t exceptId);

  // Runs the command at `index`; false when the run must stop.
  bool ExecuteRouteCommand(TZetMoveRoute& route, int32_t& index, bool isForced);
  // Reads a jump from the command after code 24; false when the run must stop.
  bool ExecuteRouteJump(TZetMoveRoute& route, int32_t& index, uint8_t savedDirection, uint8_t savedFacing);
  // The move direction a direction command gives (codes 0-10, 12-22), applied to MoveDirection.
  void ApplyDirectionCode(int32_t code);

  int32_t mapId_;           // 11
  int32_t x_;               // 12
  int32_t y_;               // 13
  int32_t frequency_;       // 32
  int32_t speed_;           // 37
  int32_t savedFrequency_;  // 45: the frequency before the forced route

  // Where the cell index filed the character.
  uint64_t indexStamp_ = 0;
  int indexSlot_ = 0;
  int32_t indexX_ = 0;
  int32_t indexY_ = 0;
};

}  // namespace kestrel
