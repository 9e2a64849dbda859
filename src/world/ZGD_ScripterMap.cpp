// The event commands that move the party and events, change the screen, show
// pictures and animations, play audio and movies, read keys and change the
// map's settings, targets, permissions and menus.
#include "world/ZGD_ScripterMap.h"

#include <algorithm>
#include <limits>

#include "audio/Cadenza.h"
#include "data/ErrorMessage.h"
#include "data/RuntimeData.h"
#include "data/ZD_Animation.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_System.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "world/ZGD_Character.h"
#include "world/ZGD_Event.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Party.h"
#include "world/ZGD_Picture.h"
#include "world/ZGD_Screen.h"
#include "world/ZGD_System.h"
#include "world/ZGD_Teleport.h"

namespace kestrel {

// These globals stay null until they are installed. Media() falls back to the default media, the
// screen commands return early, and the save command skips opening the menu.
TZetgFieldScreen* ZetgFieldScreen = nullptr;
TZetgScriptMedia* ZetgScriptMedia = nullptr;
TZetgSaveMenu* ZetgSaveMenu = nullptr;

namespace {

// The default media, which forwards input refreshes to MainInput, sound and wave calls to Cadenza,
// and movies to MainDraw. A movie with no MainDraw throws instead of being skipped.
class TProgramMedia : public TZetgScriptMedia {
 public:
  void RefreshInput() override {
    if (MainInput != nullptr) MainInput->Update();
  }
  void StopSounds() override { CadenzaStopSounds(); }
  void CloseWave() override { CadenzaCloseWave(); }
  void OpenWave() override { CadenzaOpenWave(); }
  void PlayMovie(const std::string& path, int32_t x, int32_t y, int32_t width, int32_t height) override {
    if (MainDraw == nullptr) throw Exception("There is no screen to play the movie on");
    MainDraw->PlayMovie(path, x, y, width, height);
  }
};

}  // namespace

// A function-local static, so one instance is built on the first call and shared afterward.
TZetgScriptMedia& DefaultScriptMedia() {
  static TProgramMedia media;
  return media;
}

namespace {

using Line = TZetEventScriptLine;
using Scripter = TZetgBaseScripter;
using Frame = TZetgScriptData;

constexpr int32_t kParty = 10001;
constexpr int32_t kFirstVehicle = 10002;
constexpr int32_t kLastVehicle = 10004;
constexpr int32_t kThisEvent = 10005;

// Returns the object, or throws an Exception whose text is what followed by " does not exist". The
// accessors below use it so commands fail loudly on missing parts.
template <class T>
T& Need(T* object, const char* what) {
  if (object == nullptr) throw Exception(std::string(what) + " does not exist");
  return *object;
}

// Uses the installed media when there is one, otherwise the default.
TZetgScriptMedia& Media() { return ZetgScriptMedia != nullptr ? *ZetgScriptMedia : DefaultScriptMedia(); }
TZetgSystem& System() { return Need(ZetgSystem, "The live system"); }
TZetgMap& Map() { return Need(ZetgMap, "The live map"); }
TZetgScreen& Screen() { return Need(ZetgScreen, "The screen effects"); }
TZetgParty& Party() { return Need(ZetgParty, "The party"); }

// Tenths of a second as frames, kept within the 32-bit range.
int32_t Frames(int32_t tenths) {
  // Converts tenths of a second to frames at 6 each, for example 15 tenths to 90 frames. The
  // product is computed in 64 bits and then clamped, so a huge count such as INT32_MAX stays at
  // INT32_MAX instead of wrapping.
  const int64_t frames = static_cast<int64_t>(tenths) * 6;
  return static_cast<int32_t>(std::clamp<int64_t>(frames, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Always waits at least one frame, so a zero or negative duration still pauses once.
void WaitFrames(Scripter& scripter, int32_t frames) { scripter.WaitCounter = std::max(1, frames); }

// Throws when there is no live system, because it goes through System().
int32_t Var(int32_t id) { return System().GetVariable(id); }

// A coordinate pair: the numbers themselves, or (flag not 0) the variables they name.
void Coordinates(int32_t flag, int32_t a, int32_t b, int32_t& x, int32_t& y) {
  // With flag 0 both numbers are used as they stand; otherwise each is a variable ID that is read.
  x = flag == 0 ? a : Var(a);
  y = flag == 0 ? b : Var(b);
}

// 10005 becomes the frame's own event ID before the lookup. A missing event list raises the
// missing-event message.
TZetgEventItem& FindEvent(int32_t id, const Frame& frame) {
  if (id == kThisEvent) id = frame.EventId;
  TZetgEvent* events = LiveEvents();
  if (events == nullptr) RaiseStr(strings::kMissingEvent);
  return events->Find(id);
}

// Up, right, down, left from 1..4.
uint8_t DirectionOf(int32_t value) { return static_cast<uint8_t>(value - 1); }

// --- Transfers and positions

int32_t PartyMap() { return ZetgWorld.Party != nullptr ? ZetgWorld.Party->MapId() : 0; }

// The interpreter carries out a transfer itself: on another map its frames no
// longer belong to events of the old map, and its script goes on there (the
// other interpreters' frames of the old map's events have ended).
void Teleport(Scripter& scripter, int32_t mapId, int32_t x, int32_t y, int32_t direction) {
  // The target is recorded before the early return, so the field scene's update can carry it out
  // later.
  TZetgFieldTransfer& transfer = Need(ZetgWorld.FieldTransfer, "The field scene");
  transfer.SetTeleport(mapId, x, y, direction);
  // A parallel interpreter leaves the move to the field scene's update.
  if (dynamic_cast<TZetgRegularScripter*>(&scripter) != nullptr) return;
  // Frames detach only when the party's map ID actually changed. A transfer on the same map keeps
  // the frames attached to their events.
  const int32_t before = PartyMap();
  transfer.ExecuteTeleport();
  if (PartyMap() != before) scripter.DetachFramesFromMap();
  RefreshPagesAfterCommand();
}

// The direction p3 is optional and is 0 when the line has only three parameters.
void CmdTeleport(Scripter& scripter, Frame&, const Line& line) {
  Teleport(scripter, line.Param(0), line.Param(1), line.Param(2), line.ParamCount() >= 4 ? line.Param(3) : 0);
}

// Stores the party's map ID, X and Y into the variables p0, p1 and p2, then refreshes pages
// because variables changed.
void CmdMemorizeLocation(Scripter&, Frame&, const Line& line) {
  TZetgPartyLink& party = Need(ZetgWorld.Party, "The party");
  TZetgSystem& system = System();
  system.SetVariable(line.Param(0), party.MapId());
  system.SetVariable(line.Param(1), party.X());
  system.SetVariable(line.Param(2), party.Y());
  RefreshPagesAfterCommand();
}

// Reads the map, X and Y from the variables p0 to p2 and transfers there as the teleport command
// does.
void CmdRecallLocation(Scripter& scripter, Frame&, const Line& line) {
  Teleport(scripter, Var(line.Param(0)), Var(line.Param(1)), Var(line.Param(2)),
           line.ParamCount() >= 4 ? line.Param(3) : 0);
}

void CmdBoardVehicle(Scripter&, Frame&, const Line&) { Party().BoardOrLeaveVehicle(); }

// The character a vehicle command moves: the party while it rides that vehicle.
TZetgCharacter* VehicleOrRider(Scripter& scripter, const Frame& frame, int32_t vehicle) {
  // vehicle is 0..2 and VehicleNumber counts from 1, so vehicle 1 matches VehicleNumber() == 2.
  // While the party rides that vehicle, the party's character is moved; otherwise the vehicle
  // character with ID 10002 + vehicle is moved.
  if (ZetgWorld.Party != nullptr && ZetgWorld.Party->VehicleNumber() == vehicle + 1)
    return ZetgWorld.Party->Character();
  return scripter.GetCharacter(kFirstVehicle + vehicle, frame);
}

void CmdSetVehicleLocation(Scripter& scripter, Frame& frame, const Line& line) {
  const int32_t vehicle = line.Param(0);
  // Any vehicle index outside 0..2 makes the command do nothing.
  if (vehicle < 0 || vehicle > 2) return;
  TZetgCharacter* character = VehicleOrRider(scripter, frame, vehicle);
  if (character == nullptr) RaiseStr(strings::kMissingEvent);
  // The party aboard is moved with its vehicle, to another map too: a
  // transfer this interpreter carries out itself, as its teleport.
  const int32_t before = PartyMap();
  // The variable form takes map, X and Y from variables and leaves the facing alone. The direct
  // form may also set a direction from p5 (1..4), and it turns to the move direction even when p5
  // gives none.
  if (line.Param(1) != 0) {
    character->SetPosition(Var(line.Param(2)), Var(line.Param(3)), Var(line.Param(4)));
  } else {
    character->SetPosition(line.Param(2), line.Param(3), line.Param(4));
    if (line.ParamCount() >= 6 && line.Param(5) >= 1 && line.Param(5) <= 4)
      character->MoveDirection = DirectionOf(line.Param(5));
    character->TurnToMoveDirection();
  }
  if (PartyMap() != before) scripter.DetachFramesFromMap();
  RefreshPagesAfterCommand();
}

// Only the direct form may change the facing, and only when p4 lies in 1..4. The variable form
// reads X and Y from the variables that p2 and p3 name.
void CmdSetEventLocation(Scripter&, Frame& frame, const Line& line) {
  TZetgEventItem& event = FindEvent(line.Param(0), frame);
  if (line.Param(1) != 0) {
    event.SetPosition(0, Var(line.Param(2)), Var(line.Param(3)));
  } else {
    event.SetPosition(0, line.Param(2), line.Param(3));
    if (line.ParamCount() >= 5 && line.Param(4) >= 1 && line.Param(4) <= 4) {
      event.MoveDirection = DirectionOf(line.Param(4));
      event.TurnToMoveDirection();
    }
  }
  RefreshPagesAfterCommand();
}

// a's coordinates are saved before it is moved. When both IDs name the same event, it ends where
// it began.
void CmdSwapEvents(Scripter&, Frame& frame, const Line& line) {
  TZetgEventItem& a = FindEvent(line.Param(0), frame);
  TZetgEventItem& b = FindEvent(line.Param(1), frame);
  const int32_t ax = a.X(), ay = a.Y();
  a.SetPosition(0, b.X(), b.Y());
  b.SetPosition(0, ax, ay);
  RefreshPagesAfterCommand();
}

// Stores into variable p3 the terrain of the lower-layer tile at the chosen spot, or 0 when the
// map has no chip set.
void CmdGetTerrainId(Scripter&, Frame&, const Line& line) {
  int32_t x = 0, y = 0;
  Coordinates(line.Param(0), line.Param(1), line.Param(2), x, y);
  const TZetgMap& map = Map();
  const TZetChipSetItem* chipSet = map.ChipSet();
  System().SetVariable(line.Param(3), chipSet != nullptr ? chipSet->TerrainOf(map.LowerTileAt(x, y)) : 0);
  RefreshPagesAfterCommand();
}

// Stores into variable p3 the ID that the map reports for the event at the chosen spot.
void CmdGetEventId(Scripter&, Frame&, const Line& line) {
  int32_t x = 0, y = 0;
  Coordinates(line.Param(0), line.Param(1), line.Param(2), x, y);
  System().SetVariable(line.Param(3), Map().EventIdAt(x, y));
  RefreshPagesAfterCommand();
}

// --- Screen

void HideMessageWindow() {
  if (ZetgWorld.MessagePort != nullptr) ZetgWorld.MessagePort->Hide();
}

// The message window is hidden even when nothing is erased. The erase is skipped when there is no
// field screen or when its brightness is already 0 or less. A negative p0 uses the system's
// teleport erase transition.
void CmdEraseScreen(Scripter&, Frame&, const Line& line) {
  HideMessageWindow();
  if (ZetgFieldScreen == nullptr || ZetgFieldScreen->Brightness() <= 0) return;
  ZetgFieldScreen->HideWithTransition(line.Param(0) < 0 ? System().TeleportEraseTransition() : line.Param(0));
}

// Unlike erasing, this does not check brightness first, so it runs even on a screen that is
// already shown. A negative p0 uses the system's teleport show transition.
void CmdShowScreen(Scripter&, Frame&, const Line& line) {
  HideMessageWindow();
  if (ZetgFieldScreen == nullptr) return;
  ZetgFieldScreen->ShowWithTransition(line.Param(0) < 0 ? System().TeleportShowTransition() : line.Param(0));
}

// p0 to p3 are passed to StartTint and p4 is the duration in tenths of a second. With p5 set, the
// interpreter waits for the same number of frames.
void CmdTintScreen(Scripter& scripter, Frame&, const Line& line) {
  const int32_t frames = Frames(line.Param(4));
  Screen().StartTint(line.Param(0), line.Param(1), line.Param(2), line.Param(3), frames);
  if (line.Param(5) != 0) WaitFrames(scripter, frames);
}

// The mode comes from p6 and is 0 on shorter lines. Modes 0 and 1 start a flash, but only mode 0
// can wait; mode 2 stops the flash, and other modes do nothing.
void CmdFlashScreen(Scripter& scripter, Frame&, const Line& line) {
  const int32_t mode = line.ParamCount() >= 7 ? line.Param(6) : 0;
  const int32_t frames = Frames(line.Param(4));
  if (mode == 0 || mode == 1) {
    Screen().StartFlash(line.Param(0), line.Param(1), line.Param(2), line.Param(3), frames, mode);
    if (mode == 0 && line.Param(5) != 0) WaitFrames(scripter, frames);
  } else if (mode == 2) {
    Screen().StopFlash();
  }
}

// Mode 0 shakes for p2 tenths and may wait. Mode 1 starts a shake with 65535 frames and never
// waits. Mode 2 stops the shake.
void CmdShakeScreen(Scripter& scripter, Frame&, const Line& line) {
  const int32_t mode = line.ParamCount() >= 5 ? line.Param(4) : 0;
  if (mode == 0) {
    const int32_t frames = Frames(line.Param(2));
    Screen().StartShake(line.Param(0), line.Param(1), frames, 0);
    if (line.Param(3) != 0) WaitFrames(scripter, frames);
  } else if (mode == 1) {
    Screen().StartShake(line.Param(0), line.Param(1), 65535, 1);
  } else if (mode == 2) {
    Screen().StopShake();
  }
}

// Modes 0 and 1 only switch camera following and return without waiting. Modes 2 and 3 pan or
// reset, and with p4 set the wait lasts the pan's remaining frames. An unknown mode of 4 or more
// does nothing but can still set that wait.
void CmdPanScreen(Scripter& scripter, Frame&, const Line& line) {
  TZetgParty& party = Party();
  switch (line.Param(0)) {
    case 0: party.CameraFollows = false; return;
    case 1: party.CameraFollows = true; return;
    case 2: party.Pan(line.Param(1), line.Param(2), line.Param(3)); break;
    case 3: party.ResetPan(line.Param(3)); break;
    default: break;
  }
  if (line.Param(0) >= 2 && line.Param(4) != 0) scripter.WaitCounter = party.PanFramesLeft();
}

void CmdWeather(Scripter&, Frame&, const Line& line) { Screen().SetWeather(line.Param(0), line.Param(1)); }

// --- Pictures and animations

TZetgPictureItem* Picture(int32_t id) { return Need(ZetgPicture, "The pictures").Items(id); }

// Throws when there is no picture list. An ID that the list does not return makes the command do
// nothing.
void CmdShowPicture(Scripter&, Frame&, const Line& line) {
  TZetgPictureItem* picture = Picture(line.Param(0));
  if (picture == nullptr) return;
  int32_t x = 0, y = 0;
  Coordinates(line.Param(1), line.Param(2), line.Param(3), x, y);
  // The bottom transparency is there whenever the line reaches p14.
  const int32_t bottom = line.ParamCount() > 14 ? line.Param(14) : line.Param(6);
  picture->Show(line.Text, x, y, line.Param(4) != 0, line.Param(5), line.Param(6), bottom, line.Param(7) != 0,
                line.Param(8), line.Param(9), line.Param(10), line.Param(11), line.Param(12), line.Param(13));
}

// The duration is in p14 and the wait flag is in p15. The bottom value is p16 when the line
// reaches it, and falls back to p6 otherwise.
void CmdMovePicture(Scripter& scripter, Frame&, const Line& line) {
  TZetgPictureItem* picture = Picture(line.Param(0));
  if (picture == nullptr) return;
  int32_t x = 0, y = 0;
  Coordinates(line.Param(1), line.Param(2), line.Param(3), x, y);
  const int32_t bottom = line.ParamCount() > 16 ? line.Param(16) : line.Param(6);
  const int32_t frames = Frames(line.Param(14));
  picture->Move(x, y, line.Param(5), line.Param(6), bottom, line.Param(8), line.Param(9), line.Param(10),
                line.Param(11), line.Param(12), line.Param(13), frames);
  if (line.Param(15) != 0) WaitFrames(scripter, frames);
}

void CmdErasePicture(Scripter&, Frame&, const Line& line) {
  if (TZetgPictureItem* picture = Picture(line.Param(0))) picture->Erase();
}

// 10005 is resolved to the running event's real ID. The wait is 2 per animation frame, so a
// 10-frame animation waits 20; an unknown animation sets the counter to 0.
void CmdShowAnimation(Scripter& scripter, Frame& frame, const Line& line) {
  int32_t target = line.Param(1);
  if (target == kThisEvent) target = FindEvent(kThisEvent, frame).ID;
  Screen().ShowAnimation(line.Param(0), false, target, line.Param(3) != 0);
  if (line.Param(2) != 0) {
    const TZetAnimationItem* animation = TZetAnimation::GetByID(line.Param(0));
    scripter.WaitCounter = animation != nullptr ? 2 * animation->FrameCount() : 0;
  }
}

// --- Characters and movement

void CmdHeroTransparency(Scripter& scripter, Frame& frame, const Line& line) {
  // p0 0 hides the hero; any other value shows it.
  TZetgCharacter* hero = scripter.GetCharacter(kParty, frame);
  hero->SetHidden(line.Param(0) == 0);
}

// p5 is the duration in tenths of a second, and with p6 set the interpreter waits for it.
void CmdFlashEvent(Scripter& scripter, Frame& frame, const Line& line) {
  const int32_t frames = Frames(line.Param(5));
  scripter.GetCharacter(line.Param(0), frame)
      ->Flash(line.Param(1), line.Param(2), line.Param(3), line.Param(4), frames);
  if (line.Param(6) != 0) WaitFrames(scripter, frames);
}

// IDs 10002 to 10004 name vehicles, so a ridden vehicle's command moves the party. Every parameter
// from p4 on is one move command.
void CmdSetMoveRoute(Scripter& scripter, Frame& frame, const Line& line) {
  const int32_t id = line.Param(0);
  TZetgCharacter* character = nullptr;
  if (id >= kFirstVehicle && id <= kLastVehicle)
    character = VehicleOrRider(scripter, frame, id - kFirstVehicle);
  else
    character = scripter.GetCharacter(id, frame);
  std::vector<uint8_t> commands;
  // Only the low byte of each command is kept, so 300 becomes 44.
  for (int i = 4; i < line.ParamCount(); ++i) commands.push_back(static_cast<uint8_t>(line.Param(i) & 0xFF));
  character->ForceMoveRoute(commands.data(), commands.size(), line.Param(1), line.Param(2) != 0,
                            line.Param(3) != 0);
}

void CmdWaitForMovement(Scripter& scripter, Frame&, const Line&) { scripter.MoveWait = true; }

// Cancels the forced route of every character on the map, skipping empty entries.
void CmdStopMovement(Scripter&, Frame&, const Line&) {
  const TZetgMap& map = Map();
  for (int i = 0; i < map.CharacterCount(); ++i)
    if (TZetgCharacter* character = map.CharacterAt(i)) character->CancelMoveRoute();
}

// With p1 set, the interpreter waits for any key and refreshes input first. Otherwise it waits p0
// tenths of a second, for at least one frame.
void CmdWait(Scripter& scripter, Frame&, const Line& line) {
  if (line.ParamCount() >= 2 && line.Param(1) != 0) {
    scripter.AnyKeyWait = true;
    Media().RefreshInput();
    return;
  }
  WaitFrames(scripter, Frames(line.Param(0)));
}

// --- Audio and movies

void CmdPlayMusic(Scripter&, Frame&, const Line& line) {
  // p0 to p3 become fade-in, volume, tempo and balance, and the name comes from the line's text.
  TZetMusic music;
  music.Name = line.Text;
  music.FadeIn = line.Param(0);
  music.Volume = line.Param(1);
  music.Tempo = line.Param(2);
  music.Balance = line.Param(3);
  System().PlayMusic(music, false);
}

void CmdFadeOutMusic(Scripter&, Frame&, const Line& line) { System().FadeOutMusic(line.Param(0)); }

// Copies the music that is playing now into the memorized slot.
void CmdMemorizeMusic(Scripter&, Frame&, const Line&) {
  TZetgSystem& system = System();
  system.MemorizedMusic.Assign(system.CurrentMusic);
}

// The stored fade-in is cleared before the copy, so the memorized music restarts without fading
// in, and the memorized entry keeps the cleared value.
void CmdPlayMemorizedMusic(Scripter&, Frame&, const Line&) {
  TZetgSystem& system = System();
  system.MemorizedMusic.FadeIn = 0;
  const TZetMusic music = system.MemorizedMusic;
  system.PlayMusic(music, false);
}

// The text "(OFF)" stops all sounds instead of playing a sound.
void CmdPlaySound(Scripter&, Frame&, const Line& line) {
  if (line.Text == "(OFF)") {
    Media().StopSounds();
    return;
  }
  TZetSound sound;
  sound.Name = line.Text;
  sound.Volume = line.Param(0);
  sound.Tempo = line.Param(1);
  sound.Balance = line.Param(2);
  System().PlaySound(sound);
}

// When the current music file is a RIFF file, it is stopped with a fade of 0 before the movie. The
// wave output stays closed while the movie plays.
void CmdPlayMovie(Scripter&, Frame&, const Line& line) {
  TZetgSystem& system = System();
  if (IsRiffFile(TZetgSystem::MusicFilePath(system.CurrentMusic.Name))) system.FadeOutMusic(0);
  int32_t x = 0, y = 0;
  Coordinates(line.Param(0), line.Param(1), line.Param(2), x, y);
  TZetgScriptMedia& media = Media();
  media.CloseWave();
  try {
    // The lookup keeps the name inside the game's movie folder.
    media.PlayMovie(FindMovieFile(line.Text), x, y, line.Param(3), line.Param(4));
  } catch (...) {
    media.OpenWave();
    system.PreloadUISounds();
    throw;
  }
  media.RefreshInput();
  media.OpenWave();
  system.PreloadUISounds();
  // The current music is restarted after the movie, and its fade-in is cleared first so it starts
  // at once.
  system.CurrentMusic.FadeIn = 0;
  const TZetMusic music = system.CurrentMusic;
  system.PlayMusic(music, false);
}

// --- Key input

void CmdKeyInput(Scripter& scripter, Frame&, const Line& line) {
  // The parameter count decides the layout. More than 10 parameters read digits, operators,
  // timing, shift and the four single directions from p5 to p13. Exactly 10 read shift and the
  // directions from p5 to p9. 6 to 9 read digits, operators, the time variable and timing from p5
  // to p8. Any single-direction layout clears the combined direction flag.
  const int32_t n = line.ParamCount();
  scripter.KeyVariable = line.Param(0);
  scripter.KeyDirections = line.Param(2) != 0;
  scripter.KeyDecision = line.Param(3) != 0;
  scripter.KeyCancel = line.Param(4) != 0;
  scripter.KeyDigits = scripter.KeyOperators = scripter.KeyShift = false;
  scripter.KeyDown = scripter.KeyLeft = scripter.KeyRight = scripter.KeyUp = false;
  scripter.KeyTiming = false;
  scripter.TimeVariable = 0;
  if (n > 10) {
    scripter.KeyDigits = line.Param(5) != 0;
    scripter.KeyOperators = line.Param(6) != 0;
    scripter.TimeVariable = line.Param(7);
    scripter.KeyTiming = line.Param(8) != 0;
    scripter.KeyDirections = false;
    scripter.KeyShift = line.Param(9) != 0;
    scripter.KeyDown = line.Param(10) != 0;
    scripter.KeyLeft = line.Param(11) != 0;
    scripter.KeyRight = line.Param(12) != 0;
    scripter.KeyUp = line.Param(13) != 0;
  } else if (n == 10) {
    scripter.KeyDirections = false;
    scripter.KeyShift = line.Param(5) != 0;
    scripter.KeyDown = line.Param(6) != 0;
    scripter.KeyLeft = line.Param(7) != 0;
    scripter.KeyRight = line.Param(8) != 0;
    scripter.KeyUp = line.Param(9) != 0;
  } else if (n >= 6) {
    scripter.KeyDigits = line.Param(5) != 0;
    scripter.KeyOperators = line.Param(6) != 0;
    scripter.TimeVariable = line.Param(7);
    scripter.KeyTiming = line.Param(8) != 0;
  }
  // When all four single directions are chosen, they are replaced by the single combined direction
  // flag.
  if (n > 5 && scripter.KeyDown && scripter.KeyLeft && scripter.KeyRight && scripter.KeyUp) {
    scripter.KeyDown = scripter.KeyLeft = scripter.KeyRight = scripter.KeyUp = false;
    scripter.KeyDirections = true;
  }
  if (scripter.KeyTiming) scripter.KeyTimeCounter = 0;
  // When the low byte of p1 is not 0, the interpreter waits for a key. Otherwise the keys are
  // polled once at once, the result goes to variable p0, and pages are refreshed.
  if ((line.Param(1) & 0xFF) != 0) {
    scripter.KeyWait = true;
    Media().RefreshInput();
    return;
  }
  System().SetVariable(scripter.KeyVariable, scripter.PollKeys(false));
  RefreshPagesAfterCommand();
}

// --- Map settings

void CmdChangeTileset(Scripter&, Frame&, const Line& line) { Map().SetChipSet(line.Param(0)); }

// p0 to p5 set horizontal and vertical looping, auto-scroll and speeds, and the text gives the
// picture name.
void CmdChangePanorama(Scripter&, Frame&, const Line& line) {
  TZetgMap& map = Map();
  map.SetPanoramaHLoop(line.Param(0) != 0);
  map.SetPanoramaVLoop(line.Param(1) != 0);
  map.SetPanoramaHAuto(line.Param(2) != 0);
  map.SetPanoramaHSpeed(line.Param(3));
  map.SetPanoramaVAuto(line.Param(4) != 0);
  map.SetPanoramaVSpeed(line.Param(5));
  map.SetPanoramaName(line.Text);
}

void CmdChangeEncounterRate(Scripter&, Frame&, const Line& line) { Map().SetEncounterSteps(line.Param(0)); }

// p0 to p2 are passed to SubstituteTile unchanged.
void CmdChangeTile(Scripter&, Frame&, const Line& line) {
  Map().SubstituteTile(line.Param(0), line.Param(1), line.Param(2));
}

// --- Teleport, escape, save and menu

TZetgTeleport& Targets() { return Need(ZetgTeleport, "The teleport targets"); }

// A non-zero p0 removes the target for p1; otherwise p1 to p5 set it.
void CmdTeleportTarget(Scripter&, Frame&, const Line& line) {
  if (line.Param(0) != 0)
    Targets().RemoveTarget(line.Param(1));
  else
    Targets().SetTarget(line.Param(1), line.Param(2), line.Param(3), line.Param(4) != 0, line.Param(5));
}

// The escape target is overwritten field by field from p0 to p4, with p3 as a flag.
void CmdEscapeTarget(Scripter&, Frame&, const Line& line) {
  TZetgTeleportItem& escape = Targets().EscapeTarget();
  escape.MapId = line.Param(0);
  escape.X = line.Param(1);
  escape.Y = line.Param(2);
  escape.SwitchOnArrival = line.Param(3) != 0;
  escape.SwitchId = line.Param(4);
}

// Each permission is a flag: any non-zero p0 allows, and 0 forbids.
void CmdEnableTeleport(Scripter&, Frame&, const Line& line) { System().TeleportAllowed = line.Param(0) != 0; }
void CmdEnableEscape(Scripter&, Frame&, const Line& line) { System().EscapeAllowed = line.Param(0) != 0; }
void CmdEnableSave(Scripter&, Frame&, const Line& line) { System().SaveAllowed = line.Param(0) != 0; }
void CmdEnableMenu(Scripter&, Frame&, const Line& line) { System().MenuAllowed = line.Param(0) != 0; }

// SceneId is set to 5 even when no save menu is installed, in which case only the menu call is
// skipped.
void CmdOpenSaveMenu(Scripter&, Frame&, const Line&) {
  TZetgSystem& system = System();
  if (ZetgSaveMenu != nullptr) ZetgSaveMenu->OpenForSaving();
  system.SceneId = 5;
}

void CmdOpenMenu(Scripter&, Frame&, const Line&) { System().SceneId = 1; }

}  // namespace

// Each handler is stored at its line code. std::vector::operator[] does not grow the table, so it
// must already hold more than 11960 entries.
void RegisterMapCommands(std::vector<TZetgCommandHandler>& table) {
  table[10810] = &CmdTeleport;
  table[10820] = &CmdMemorizeLocation;
  table[10830] = &CmdRecallLocation;
  table[10840] = &CmdBoardVehicle;
  table[10850] = &CmdSetVehicleLocation;
  table[10860] = &CmdSetEventLocation;
  table[10870] = &CmdSwapEvents;
  table[10910] = &CmdGetTerrainId;
  table[10920] = &CmdGetEventId;
  table[11010] = &CmdEraseScreen;
  table[11020] = &CmdShowScreen;
  table[11030] = &CmdTintScreen;
  table[11040] = &CmdFlashScreen;
  table[11050] = &CmdShakeScreen;
  table[11060] = &CmdPanScreen;
  table[11070] = &CmdWeather;
  table[11110] = &CmdShowPicture;
  table[11120] = &CmdMovePicture;
  table[11130] = &CmdErasePicture;
  table[11210] = &CmdShowAnimation;
  table[11310] = &CmdHeroTransparency;
  table[11320] = &CmdFlashEvent;
  table[11330] = &CmdSetMoveRoute;
  table[11340] = &CmdWaitForMovement;
  table[11350] = &CmdStopMovement;
  table[11410] = &CmdWait;
  table[11510] = &CmdPlayMusic;
  table[11520] = &CmdFadeOutMusic;
  table[11530] = &CmdMemorizeMusic;
  table[11540] = &CmdPlayMemorizedMusic;
  table[11550] = &CmdPlaySound;
  table[11560] = &CmdPlayMovie;
  table[11610] = &CmdKeyInput;
  table[11710] = &CmdChangeTileset;
  table[11720] = &CmdChangePanorama;
  table[11740] = &CmdChangeEncounterRate;
  table[11750] = &CmdChangeTile;
  table[11810] = &CmdTeleportTarget;
  table[11820] = &CmdEnableTeleport;
  table[11830] = &CmdEscapeTarget;
  table[11840] = &CmdEnableEscape;
  table[11910] = &CmdOpenSaveMenu;
  table[11930] = &CmdEnableSave;
  table[11950] = &CmdOpenMenu;
  table[11960] = &CmdEnableMenu;
}

}  // namespace kestrel
