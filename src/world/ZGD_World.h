// The map world's objects refer to each other: the live map, the party, the
// vehicles, the live events, the parallax background, pictures, the screen
// and the field scene. This header names them once and holds the non-owning
// links between them, set at start-up, together with the small interfaces
// through which the live map reaches neighbours that are built elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/Catalog.h"

namespace kestrel {

class TZetEvent;

// The live game-state classes of the map world.
class TZetgCharacter;  // anything that walks on the map
class TZetgMap;
class TZetgPanorama;
class TZetgPicture;
class TZetgScreen;
class TZetgTeleport;
class TZetgTeleportItem;
// The battlers, the heroes and the party as a group.
class TZetgUnitItem;
class TZetgPlayer;
class TZetgPlayerItem;
class TZetgPartyInfo;
// The troop of the current battle and its monsters.
class TZetgMonster;
class TZetgMonsterItem;
// The party on the map and the three vehicles.
class TZetgParty;
class TZetgShip;

// A companion of the map camera (the parallax background, the pictures, the
// weather). The distances are the camera's requested move in 1/16 pixel,
// always positive, even when a clamp shortened the move.
class TZetgScrollListener {
 public:
  virtual ~TZetgScrollListener() = default;
  virtual void MapScrolledDown(int32_t distance) = 0;
  virtual void MapScrolledUp(int32_t distance) = 0;
  virtual void MapScrolledLeft(int32_t distance) = 0;
  virtual void MapScrolledRight(int32_t distance) = 0;
};

// How a transfer of the party reaches the field scene: request it, then carry
// it out. The field scene provides it; entering the new map rebuilds its live
// events, and the field scene runs the transitions around the move.
class TZetgFieldTransfer {
 public:
  virtual ~TZetgFieldTransfer() = default;
  // Requests a transfer; direction 0 keeps the facing, 1 up, 2 right, 3 down, 4 left.
  virtual void SetTeleport(int32_t mapId, int32_t x, int32_t y, int32_t direction) = 0;
  virtual void ExecuteTeleport() = 0;
};

// What the map world asks of the party.
class TZetgPartyLink {
 public:
  // The camera pan that centres the party: 9 and 7 tiles in 1/16 pixel.
  static constexpr int32_t kCentrePanX = 2304;
  static constexpr int32_t kCentrePanY = 1792;

  virtual ~TZetgPartyLink() = default;
  // The party as a walking character.
  virtual TZetgCharacter* Character() = 0;
  virtual int32_t MapId() const = 0;
  virtual int32_t X() const = 0;  // tile column
  virtual int32_t Y() const = 0;  // tile row
  // The camera pan in 1/16 pixel: where the party stands on the screen.
  virtual int32_t PanX() const = 0;
  virtual int32_t PanY() const = 0;
  // Puts the pan back to kCentrePanX, kCentrePanY.
  virtual void ResetPan() = 0;
  // Takes the graphic of the party's leader again.
  virtual void RefreshGraphic() = 0;
  // Ends any vehicle ride at once.
  virtual void LeaveVehicleNow() = 0;
  // Turns the party down, move direction and facing, even when its facing is
  // fixed (a teleport or escape skill lands it so); by default on Character().
  virtual void FaceDown();
  // The party's sprite bottom edge on the screen, in board pixels; by
  // default where the pan puts it when the party stands still.
  virtual int32_t ScreenY() const { return PanY() / 16 + 16; }
  // Whether the party is airborne in the airship.
  virtual bool Flying() const { return false; }
  // The save counters of the map file and of the database the party's save
  // was made with; by default they match nothing.
  virtual int32_t MapStamp() const { return -1; }
  virtual int32_t DataBaseStamp() const { return -1; }
  // Boarding or leaving a vehicle, or the airship rising or landing.
  virtual bool ChangingVehicle() const { return false; }
  // The vehicle the party rides: 0 none, 1 boat, 2 ship, 3 airship.
  virtual int32_t VehicleNumber() const { return 0; }
};

// What the map world asks of a vehicle.
class TZetgVehicleLink {
 public:
  virtual ~TZetgVehicleLink() = default;
  virtual TZetgCharacter* Character() = 0;
  virtual int32_t MapId() const = 0;
};

// What the live map reads of one live event.
struct TZetgEventSpot {
  int32_t Id = 0;
  int32_t X = 0;           // tile column
  int32_t Y = 0;           // tile row
  bool Through = false;    // passes through everything
  int32_t Layer = 0;       // 0 below the hero, 1 same as the hero, 2 above
  bool ShowsTile = false;  // an empty sprite name: the event shows an upper tile
  int32_t TileIndex = 0;   // that upper tile's index
};

// The live events of the current map, owned by the live map (save field 11
// of its record). Until the events of the map exist, the map keeps an empty list.
class TZetgMapEvents : public TCatalogStreamObject {
 public:
  virtual int Count() const = 0;
  // The event at a list position 0..Count-1 (not checked).
  virtual TZetgEventSpot SpotAt(int index) const = 0;
  // The event at a list position as a walking character (not checked).
  virtual TZetgCharacter* CharacterAt(int index) = 0;
  // Frees every live event.
  virtual void Clear() = 0;
  // The live event of map event `id`, made when missing: it links its map
  // event, takes its start position and chooses its page.
  virtual void GetOrAdd(int32_t id) = 0;
  // Every live event chooses its page again, in list order.
  virtual void RefreshPages() = 0;
  // The refresh a script command asks for after changing what page conditions
  // may test: the pages RefreshPages gives, which a list may reach by asking
  // again only the events whose conditions changed their answer.
  virtual void RefreshChangedPages() { RefreshPages(); }
  // The live map's EventTileAt over this list: 10000 + the tile of the last
  // event in list order that stands on (x, y) below the hero showing a tile,
  // is not passing through and is not `exceptId`; 0 when none. This walks
  // every spot; a list of walking characters answers from the map's cell
  // index instead (TZetgCharacter's CharacterTileAt).
  virtual int32_t TileAt(int32_t x, int32_t y, int32_t exceptId) const;
};

// What the walking characters ask of the map interpreter.
class TZetgInterpreterLink {
 public:
  virtual ~TZetgInterpreterLink() = default;
  // A script is running (its call stack holds a frame).
  virtual bool IsRunning() const = 0;
};

// The screen-wide tint, flash and shake that every map drawing takes.
struct TZetgScreenLook {
  int32_t TintRed = 100;  // percent
  int32_t TintGreen = 100;
  int32_t TintBlue = 100;
  int32_t TintSaturation = 100;
  int32_t FlashRed = 0;  // 0..31
  int32_t FlashGreen = 0;
  int32_t FlashBlue = 0;
  int32_t FlashLevel = 0;  // 0..32
  int32_t ShakeX = 0;      // pixels
  int32_t ShakeY = 0;      // pixels
};

// What the map drawing reads of the screen effects.
class TZetgScreenLink {
 public:
  virtual ~TZetgScreenLink() = default;
  virtual TZetgScreenLook Look() const = 0;
};

// Where lines for the message pool go (level-up and learned-skill texts);
// the message pool provides it. An empty line ends a message page.
class TZetgMessageSink {
 public:
  virtual ~TZetgMessageSink() = default;
  virtual void Add(const std::string& line) = 0;
};

// The screen-wide flash of the live screen effects.
class TZetgScreenFlash {
 public:
  virtual ~TZetgScreenFlash() = default;
  // Colour 0..31 each, level 0..31, duration in frames, mode 0 once.
  virtual void StartFlash(int32_t red, int32_t green, int32_t blue, int32_t level, int32_t frames,
                          int32_t mode) = 0;
};

// What the battler rules read of the running battle; the battle scene provides it.
class TZetgBattleContext {
 public:
  virtual ~TZetgBattleContext() = default;
  // 0 normal, 1 initiative, 2 back attack, 3 surround, 4 pincer.
  virtual int32_t Condition() const = 0;
  // The corrected condition the troop's set-up hands back.
  virtual void SetCondition(int32_t condition) { (void)condition; }
  // The placement variant of the battle settings' formation formulas.
  virtual int32_t Formation() const { return 0; }
  // The battle's terrain ID, 0 for none.
  virtual int32_t Terrain() const { return 0; }
  // The party starts a normal battle with a first strike.
  virtual bool FirstStrike() const { return false; }
};

// What the battler rules ask the battle to do for a hero; the battle scene and
// the heroes' battle sprites provide it.
class TZetgBattleActions {
 public:
  virtual ~TZetgBattleActions() = default;
  // Shows the hero's pose for its conditions again.
  virtual void RefreshHeroPose(TZetgPlayerItem& hero) = 0;

  // --- What the heroes' battle sprites ask of the battle scene
  // The battle interpreter waits (a wait counter or an any-key wait).
  virtual bool InterpreterWaiting() const { return false; }
  // 0 fighting, 2 the victory sequence.
  virtual int32_t EndPhase() const { return 0; }
  // The party fights automatically this battle.
  virtual bool AutoBattle() const { return false; }
  // The battle's set-up allows escaping (escaping heroes walk off only then);
  // the same answer as the battle control's.
  virtual bool EscapeAllowed() const { return false; }
  // Runs the battle event pages of a timing (2: after a hero's action).
  virtual void RunBattleEvents(TZetgPlayerItem& hero, int32_t timing) { (void)hero, (void)timing; }
  // One strike of the hero's attack on a target.
  virtual void ActorAttackTarget(TZetgPlayerItem& hero, TZetgUnitItem& target) { (void)hero, (void)target; }
  // Moves the hero's target to a living battler when it died.
  virtual void ValidateTarget(TZetgPlayerItem& hero) { (void)hero; }
  // The skill's battle animation starts.
  virtual void StartSkillAnimation(TZetgPlayerItem& hero) { (void)hero; }
  // A reflected skill's animation starts instead of the effect; true when it did.
  virtual bool StartReflectedAnimation(TZetgPlayerItem& hero) { (void)hero; return false; }
  // One application of the hero's skill on its targets.
  virtual void ApplySkillEffects(TZetgPlayerItem& hero) { (void)hero; }
};

// What the screen's map animation does to the character it plays on. The
// walking characters provide it; until they do, the animation flashes no
// character and is drawn on none.
class TZetgCharacterEffects {
 public:
  virtual ~TZetgCharacterEffects() = default;
  // The sprite's centre column and bottom row on the screen, in pixels.
  virtual int32_t ScreenX(const TZetgCharacter& character) const = 0;
  virtual int32_t ScreenY(const TZetgCharacter& character) const = 0;
  // Starts a flash of the character: colour 0..31 a channel, level 0..32, over `frames` frames.
  virtual void Flash(TZetgCharacter& character, int32_t red, int32_t green, int32_t blue, int32_t level,
                     int32_t frames) = 0;
};

// The branch-slot bytes of one interpreter frame (one per indent level).
using TZetBranchSlots = std::vector<uint8_t>;

// What the event interpreter asks of the scenes around it; by default nothing happens.
class TZetgScriptHost {
 public:
  virtual ~TZetgScriptHost() = default;
  // The battle scene's Running flag (cleared only by forced flight of the party).
  virtual bool BattleRunning() const { return true; }
  // The result of the last battle command: 0 victory, 1 escape, 2 defeat, 3 aborted.
  virtual uint8_t LastBattleResult() const { return 0; }
  // The field scene's inn rest, after the inn price was paid.
  virtual void InnRest() {}
  // The field scene's game-over check.
  virtual void GameOverCheck() {}
  // Fades out the scene with this id (2 battle, else the field) by `step`.
  virtual void FadeOutScene(uint8_t sceneId, double step) { (void)sceneId, (void)step; }
  // The test-play abort key (F10) is held.
  virtual bool AbortKeyHeld() const { return false; }
  // Ends the party's forced move route.
  virtual void CancelPartyRoute() {}
};

// What the event interpreter uses of the message window and the message pool;
// the scenes provide it over the program's window and pool.
class TZetgMessagePort {
 public:
  virtual ~TZetgMessagePort() = default;
  // --- The window
  virtual bool Visible() const = 0;
  virtual int32_t CloseStep() const = 0;  // 0 not closing, 1..8 closing
  virtual bool KeptOpen() const = 0;
  virtual int32_t LineCount() const = 0;
  virtual void Open() = 0;
  virtual void OpenSingleLine() = 0;
  virtual void Close() = 0;
  // Closes at once, without the closing animation.
  virtual void Hide() { Close(); }
  virtual void AddLine(const std::string& text) = 0;
  virtual void AddChoice(const std::string& text) = 0;
  // 0: Cancel does nothing; n: Cancel answers n - 1.
  virtual void SetCancelValue(int32_t value) = 0;
  // Where the window writes a choice's answer: one slot of a frame's branch slots.
  virtual void SetResult(const std::shared_ptr<TZetBranchSlots>& slots, int32_t slot) = 0;
  virtual void SetNumberInput(int32_t variable, int32_t digits) = 0;
  // Marks the answer as an inn's: InnPending := 1, InnPrice := price.
  virtual void SetInnPending(int32_t price) { (void)price; }
  virtual bool InnPending() const = 0;
  virtual void ClearInnPending() = 0;
  virtual int32_t InnPrice() const = 0;
  // --- The pool
  virtual int32_t PooledLines() const = 0;
  virtual std::string PopPooledLine() = 0;
};

// What a random encounter hands to the battle.
struct TZetgEncounterSetup {
  int32_t TroopId = 0;
  int32_t Placement = 0;
  int32_t Condition = 0;           // 0 normal
  std::string BackgroundName;      // folder "Backdrop"
  int32_t Terrain = 0;
  bool EscapeAllowed = true;
  bool DefeatSurvivable = false;   // false: game over
  // Started by the battle command: its Condition stands, the terrain rolls none.
  bool EventBattle = false;
  bool FirstStrike = false;
  // Where the battle writes its result (0 victory, 1 escape, 2 defeat, 3
  // aborted): slot ResultSlot of these branch slots; no slots for none.
  std::shared_ptr<TZetBranchSlots> ResultSlots;
  int32_t ResultSlot = -1;
};

// How the party starts a random encounter; the field scene provides it.
class TZetgEncounterStarter {
 public:
  virtual ~TZetgEncounterStarter() = default;
  virtual void StartEncounter(const TZetgEncounterSetup& setup) = 0;
};

// The battle scene's side of a party change by a script (set only while a battle runs).
class TZetgBattleParty {
 public:
  virtual ~TZetgBattleParty() = default;
  // The party position a ready-queue slot (0..3) points to; -1 for an empty slot.
  virtual int32_t GetReadyQueueEntry(int32_t slot) const = 0;
  virtual void SetReadyQueueEntry(int32_t slot, int32_t position) = 0;
  // Places the heroes again after a hero joined.
  virtual void RelayoutParty() = 0;
  // After the party became smaller: the status window hidden and set up again,
  // then the command state and windows of the battle layout.
  virtual void PartyShrank() = 0;
  // Reloads a hero's battle graphics after an equipment change.
  virtual void LoadBattleGraphics(TZetgPlayerItem& hero) = 0;
};

// What the battle event commands ask of the running battle scene; the battle
// scene provides it (set only while a battle runs). By default nothing happens.
class TZetgBattleControl {
 public:
  virtual ~TZetgBattleControl() = default;
  // The battle's set-up allows escaping (the battle command's or the encounter's choice).
  virtual bool EscapeAllowed() const { return false; }
  // The party's escape chance in percent from now on.
  virtual void SetEscapeChance(int32_t percent) { (void)percent; }
  // Clears the Running flag: no monster starts an action any more, and the
  // map interpreter idles until the battle's end sets it again.
  virtual void ClearRunning() {}
  // The battler's escape action: a monster leaves the fight, a hero tries to flee.
  virtual void EscapeAction(TZetgUnitItem& battler) { (void)battler; }
  // The backdrop name := `name`, the terrain := 0, then LoadBackground.
  virtual void ChangeBackground(const std::string& name) { (void)name; }
  // Ends the battle with result 3 (aborted) through the battle-end exception.
  virtual void AbortBattle() {}
  // The target kind (3 one monster, 4 all monsters ...), the target index and
  // the hero ID (-1 after a monster) of the last command entered for a hero.
  virtual int32_t LastTargetKind() const { return 0; }
  virtual int32_t LastTargetIndex() const { return -1; }
  virtual int32_t LastActorId() const { return 0; }
};

// The non-owning links of the map world, set at start-up by whoever creates
// the objects behind them; null while a neighbour does not exist.
struct TZetgWorldLinks {
  TZetgPartyLink* Party = nullptr;
  // Boat, ship and airship.
  std::array<TZetgVehicleLink*, 3> Vehicles{};
  TZetgFieldTransfer* FieldTransfer = nullptr;
  // Null: no script runs.
  TZetgInterpreterLink* MapInterpreter = nullptr;
  // Null: neutral tint, no flash, no shake.
  TZetgScreenLink* Screen = nullptr;
  // Null: flashes asked for by the world are not shown.
  TZetgScreenFlash* ScreenFlash = nullptr;
  TZetgMessageSink* Messages = nullptr;
  // Set only while a battle runs.
  TZetgBattleContext* Battle = nullptr;
  TZetgBattleActions* BattleActions = nullptr;
  TZetgCharacterEffects* CharacterEffects = nullptr;
  // Null: the defaults of TZetgScriptHost.
  TZetgScriptHost* ScriptHost = nullptr;
  // Null: no message window (message commands raise, waits on it pass).
  TZetgMessagePort* MessagePort = nullptr;
  // Null: a drawn encounter starts nothing.
  TZetgEncounterStarter* Encounter = nullptr;
  // Set only while a battle runs: party changes by scripts reach the battle scene here.
  TZetgBattleParty* BattleParty = nullptr;
  // Set only while a battle runs: the battle event commands reach the battle scene here.
  TZetgBattleControl* BattleControl = nullptr;
};

extern TZetgWorldLinks ZetgWorld;

// The live map state, the map's parallax background and the teleport
// targets, created by the save data.
extern TZetgMap* ZetgMap;
extern TZetgPanorama* ZetgPanorama;
extern TZetgTeleport* ZetgTeleport;
// The screen effects and the pictures, created by the save data.
extern TZetgScreen* ZetgScreen;
extern TZetgPicture* ZetgPicture;
// The live heroes and the party as a group, created by the save data.
extern TZetgPlayer* ZetgPlayer;
extern TZetgPartyInfo* ZetgPartyInfo;
// The troop of the current battle, created by the save data (not saved).
extern TZetgMonster* ZetgMonster;
// The party on the map and the boat, ship and airship, created by the save data.
extern TZetgParty* ZetgParty;
extern TZetgShip* ZetgBoat;
extern TZetgShip* ZetgShip;
extern TZetgShip* ZetgAirship;

}  // namespace kestrel
