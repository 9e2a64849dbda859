/*
 * Runs one battle as a scene, both as a per-frame state machine and as blocking sequences nested
 * inside it. Update starts the battle on its first call, steps the shared world state through
 * UpdateFrame, then dispatches on CommandState to the party command, the action queue or the
 * escape. Each menu, target choice, wait and window slide runs its own loop of input, UpdateFrame
 * and DrawAndWait until the player decides. While a battle runs, Links is hooked into ZetgWorld so
 * that world objects call back into this scene; Reset and the destructor restore the saved hooks.
 * Gauges fill each frame by agility share: full heroes enter ReadyQueue, full monsters go straight
 * onto ActionQueue, and ProcessActionQueue executes the queue's head.
 */
#include "scenes/ZS_Battle.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/HelperUtils.h"
#include "data/RuntimeData.h"
#include "data/StartupGlobals.h"
#include "data/ZD_Animation.h"
#include "data/ZD_Battle.h"
#include "data/ZD_Ground.h"
#include "data/ZD_Item.h"
#include "data/ZD_Skill.h"
#include "data/ZD_Vocabulary.h"
#include "graphics/GR_Animation.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "platform/Display.h"
#include "platform/VirtualKeys.h"
#include "scenes/ZS_Debug.h"
#include "scenes/ZS_Base.h"
#include "world/ZGD_BattleScripter.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_Panorama.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Picture.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_Screen.h"
#include "world/ZGD_System.h"

namespace kestrel {

TZetBattleScene* BattleScene = nullptr;

namespace {

// Scene ids as read by CurrentSceneId: the battle itself, the game-over scene that ends it from
// inside troop events, and the debug scene opened with F9.
constexpr uint8_t kSceneBattle = 2;
constexpr uint8_t kSceneGameOver = 7;
constexpr uint8_t kSceneDebug = 8;

// Both read 0 without MainInput, so every key test in this file fails instead of dereferencing a
// null input.
uint32_t Pressed() { return MainInput ? MainInput->Pressed : 0; }
uint32_t Held() { return MainInput ? MainInput->Held : 0; }

void InputUpdate() {
  if (MainInput) MainInput->Update();
}

void InputFlush() {
  if (MainInput) MainInput->Flush();
}

void ResetTiming() {
  if (MainDraw) MainDraw->ResetTiming();
}

// Loops over monsters below are bounded by this count, so they never touch ZetgMonster->ItemAt
// when there is no troop object.
int32_t MonsterCount() { return ZetgMonster ? ZetgMonster->Count() : 0; }

// Takes a pointer to a vocabulary member. Without ZetVocabulary it returns a static empty string,
// so the reference stays valid and callers can test empty(), as StartBattle does to skip the
// battle-start message.
const std::string& Vocab(std::string TZetVocabulary::*term) {
  static const std::string empty;
  return ZetVocabulary ? ZetVocabulary->*term : empty;
}

// Counts a nested menu as open for its lifetime.
class TMenuOpen {
 public:
  // Raises the counter on entry and lowers it in the destructor. The count therefore stays right
  // on every return path of a menu loop, including an EZetBattleEnd thrown through it.
  explicit TMenuOpen(int32_t& depth) : depth_(depth) { ++depth_; }
  ~TMenuOpen() { --depth_; }
  TMenuOpen(const TMenuOpen&) = delete;
  TMenuOpen& operator=(const TMenuOpen&) = delete;

 private:
  int32_t& depth_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Lifecycle

TZetBattleScene::TZetBattleScene()
    : BackdropSheet(std::make_unique<TGlimmerSheet>()),
      BackgroundLayer1(std::make_unique<TZetgPanorama>()),
      BackgroundLayer2(std::make_unique<TZetgPanorama>()),
      Links(*this) {
  StatusWindow.CustomInputFlag = true;
  // The backdrop takes the size of its picture (drawn 320 wide, its own height).
  BackdropSheet->AutoSize = true;
  // Puts every field into its not-started state, so the first Update call runs StartBattle.
  Reset();
}

// Restores the world's hooks, so none of them is left pointing at the Links member of a destroyed
// scene.
TZetBattleScene::~TZetBattleScene() { RemoveLinks(); }

// Clamped so that any stored value maps to a layout 0..2 (5 becomes 2); without a battle record
// the layout is 0.
int32_t TZetBattleScene::Layout() { return ZetBattle ? std::clamp(ZetBattle->Layout, 0, 2) : 0; }

int32_t TZetBattleScene::WindowStyle() { return ZetBattle ? ZetBattle->WindowStyle : 0; }

bool TZetBattleScene::Translucent() { return ZetBattle && ZetBattle->TranslucentWindows; }

int32_t TZetBattleScene::ShakeX() { return ZetgScreen ? ZetgScreen->Look().ShakeX : 0; }

int32_t TZetBattleScene::ShakeY() { return ZetgScreen ? ZetgScreen->Look().ShakeY : 0; }

int32_t TZetBattleScene::PartySize() { return ZetgPartyInfo ? ZetgPartyInfo->MemberCount() : 0; }

// Returns null for any index outside the party, so callers can pass a cursor of -1 or a computed
// offset without their own range check.
TZetgPlayerItem* TZetBattleScene::Member(int32_t partyIndex) {
  if (ZetgPartyInfo == nullptr || partyIndex < 0 || partyIndex >= ZetgPartyInfo->MemberCount()) return nullptr;
  return ZetgPartyInfo->Member(partyIndex);
}

void TZetBattleScene::Reset() {
  // The base step comes first and clears the boards. RemoveLinks then also restores the database's
  // translucency setting saved by StartBattle.
  TZetScene::Reset();
  // Out of a battle the world's hooks and the database record are the world's own again.
  RemoveLinks();
  // -1 marks a free slot. Slots 0..3 hold party indices in the order the heroes became ready; slot
  // 4 stays -1, so the shift in QueueActorAction can read one past slot 3.
  ReadyQueue.fill(-1);
  Started = false;
  CommandState = kPartyCommand;
  if (BackdropSheet) BackdropSheet->FreeImage();
  StatusWindow.Hide();
  PartyCommandWindow.Hide();
  ActorCommandWindow.Hide();
  SkillWindow.Hide();
  ItemWindow.Hide();
  AllyTargetWindow.Hide();
  MonsterTargetWindow.Hide();
  BattleMessageWindow.Hide();
  StatusWindow.CancelRequest = false;
  ActorIndex = 0;
  Actor = nullptr;
  ItemTopRow = 0;
  ItemCursor = 0;
  EscapeChance = 0;
  ActionQueue.clear();
  EndPhase = kRunning;
  EndCountdown = 0;
  DefeatPending = false;
  VictoryPending = false;
  TargetSelecting = false;
  AutoBattle = false;
  LastTargetKind = 0;
  LastTargetIndex = -1;
  LastActorId = 0;
  // Cleared through the hooks by ClearRunning; while it is false, TickMonsterGauges queues no
  // monster action.
  Running = true;
  CancelHeld = false;
  RunEvents = false;
  MenuDepth = 0;
  ReflectingUser = nullptr;
  SkillAnimationPending = false;
  if (ZetgPlayer) ZetgPlayer->StopAnimation();
  if (ZetgMonster) ZetgMonster->Clear();
  if (ZetgBattleScripter) ZetgBattleScripter->Clear();
  if (BackgroundLayer1) BackgroundLayer1->Clear();
  if (BackgroundLayer2) BackgroundLayer2->Clear();
  LayeredBackground = false;
  SecondLayer = false;
}

void TZetBattleScene::InstallLinks() {
  // Guarded so that a second call cannot overwrite the saved originals with pointers to Links
  // itself.
  if (linksInstalled_) return;
  // The whole world record is copied, so RemoveLinks can put back the four battle hooks exactly as
  // they were.
  savedLinks_ = ZetgWorld;
  ZetgWorld.Battle = &Links;
  ZetgWorld.BattleActions = &Links;
  ZetgWorld.BattleParty = &Links;
  ZetgWorld.BattleControl = &Links;
  linksInstalled_ = true;
}

void TZetBattleScene::RemoveLinks() {
  // Runs whether or not links are installed: savedTranslucent_ is -1 when nothing was saved,
  // otherwise 1 for a record that had translucent windows.
  if (savedTranslucent_ >= 0 && ZetBattle != nullptr) ZetBattle->TranslucentWindows = savedTranslucent_ != 0;
  savedTranslucent_ = -1;
  if (!linksInstalled_) return;
  // Each hook is restored only while it still points at Links; a hook that someone else replaced
  // during the battle is left as it is.
  if (ZetgWorld.Battle == &Links) ZetgWorld.Battle = savedLinks_.Battle;
  if (ZetgWorld.BattleActions == &Links) ZetgWorld.BattleActions = savedLinks_.BattleActions;
  if (ZetgWorld.BattleParty == &Links) ZetgWorld.BattleParty = savedLinks_.BattleParty;
  if (ZetgWorld.BattleControl == &Links) ZetgWorld.BattleControl = savedLinks_.BattleControl;
  linksInstalled_ = false;
}

// ---------------------------------------------------------------------------
// The frame step

void TZetBattleScene::NestedFrame() {
  // One frame of a blocking wait: fresh input, the world's logic, then draw and wait for the frame
  // time.
  InputUpdate();
  UpdateFrame();
  DrawAndWait();
}

// Runs at most maxFrames frames. From frame index minFrames on, a held decision or shift key ends
// the wait early; with (10, 80) the earliest exit comes after the 11th frame.
void TZetBattleScene::WaitFrames(int32_t minFrames, int32_t maxFrames) {
  CancelHeld = false;
  ResetTiming();
  for (int32_t frame = 0; frame < maxFrames; ++frame) {
    NestedFrame();
    if (frame >= minFrames && (Held() & (kDecisionBit | kShiftBit)) != 0) break;
  }
  // While cancel is held the wait goes on, and CancelHeld keeps UpdateFrame from letting the
  // windows read that key; the flush afterwards drops what was pressed meanwhile.
  while ((Held() & kCancelBit) != 0) {
    CancelHeld = true;
    NestedFrame();
  }
  CancelHeld = false;
  InputFlush();
}

// Each call is one frame. In layouts 1 and 2, a cancel request from the status window during
// member selection returns to the party command; otherwise the queue advances.
void TZetBattleScene::Update() {
  try {
    if (!Started) StartBattle();
    UpdateFrame();
    switch (CommandState) {
      case kPartyCommand: PartyCommandStep(); break;
      case kMemberSelect:
        if (StatusWindow.CancelRequest && Layout() > 0)
          CancelToPartyCommand();
        else
          ProcessActionQueue();
        break;
      case kActorCommand: ProcessActionQueue(); break;
      case kEscaping: FinishEscape(); break;
      default: break;
    }
  } catch (const EZetBattleEnd&) {
    if (CurrentSceneId() != kSceneBattle) RemoveLinks();
  }
}

bool TZetBattleScene::InterpreterWaiting() const {
  // Counts both kinds of interpreter wait, a timed wait and a wait for any key.
  return ZetgBattleScripter != nullptr && (ZetgBattleScripter->IsWaiting() || ZetgBattleScripter->AnyKeyWait);
}

bool TZetBattleScene::HeroAnimationPlaying() const { return ZetgPlayer != nullptr && ZetgPlayer->Animating; }

bool TZetBattleScene::AnimationPlaying() const {
  // True while either the heroes' or the troop's battle animation plays; gauges and troop events
  // pause during it.
  return HeroAnimationPlaying() || (ZetgMonster != nullptr && ZetgMonster->AnimationActive);
}

void TZetBattleScene::UpdateFrame() {
  // The screen, pictures and both battler groups advance on every frame, including frames spent in
  // nested menus and waits.
  if (ZetgScreen) ZetgScreen->Update();
  // Pictures shown over the map stay and move over the battle too.
  if (ZetgPicture) ZetgPicture->UpdateAll();
  if (ZetgPlayer) ZetgPlayer->UpdateFrame();
  if (ZetgMonster) ZetgMonster->UpdateFrame();

  bool stepEnded = false;
  if (EndPhase == kRunning) {
    // While defeat or victory is pending, the countdown runs down and the rest of the frame is
    // skipped: no window updates, messages, events, scrolling, timers or debug key. With a
    // countdown of N, Defeat or Victory runs on the N-th frame.
    if (DefeatPending) {
      if (--EndCountdown < 1) Defeat();
      ++StatusWindow.FrameCounter;
      stepEnded = true;
    } else if (VictoryPending) {
      if (--EndCountdown < 1) Victory();
      stepEnded = true;
    } else {
      CheckBattleEnd();
      // Windows take no input while a message or an interpreter wait needs the keys, or while
      // WaitFrames holds a cancel key, so one key press never acts twice.
      const bool messageReady = MessageWindow != nullptr && MessageWindow->Ready();
      if (!InterpreterWaiting() && !messageReady && !CancelHeld) {
        // The target list is refreshed before its update, so the window works on the monsters that
        // are alive now.
        MonsterTargetWindow.RefreshTargets();
        MonsterTargetWindow.Update();
        ActorCommandWindow.Update();
        StatusWindow.Update();
        PartyCommandWindow.Update();
        SkillWindow.Update();
        ItemWindow.Update();
        AllyTargetWindow.Update();
      }
    }
  } else if (EndPhase == kVictorySequence) {
    StatusWindow.Update();
  }
  if (stepEnded) return;

  // Message windows are frozen only while the interpreter is in a wait of its own.
  if (ZetgBattleScripter == nullptr || !ZetgBattleScripter->IsWaiting()) {
    BattleMessageWindow.Update();
    if (MessageWindow) MessageWindow->Update();
  }
  // Troop events advance only between animations; the interpreter's Update returning false ends
  // event running until RunEvents is set again.
  if (RunEvents && !AnimationPlaying() && ZetgBattleScripter != nullptr) {
    if (!ZetgBattleScripter->Update()) RunEvents = false;
  }
  if (BackgroundLayer1) BackgroundLayer1->UpdateAutoScroll();
  if (BackgroundLayer2) BackgroundLayer2->UpdateAutoScroll();

  // Timers that run in battle: the abort flag is read before the update can
  // stop a timer (stopping clears it).
  if (ZetgPartyInfo != nullptr) {
    const bool inBattle[2] = {ZetgPartyInfo->Timer(0).InBattle, ZetgPartyInfo->Timer(1).InBattle};
    // Either in-battle timer that reaches 0 seconds ends the battle with the aborted result.
    if (inBattle[0] || inBattle[1]) {
      ZetgPartyInfo->UpdateTimers();
      if ((inBattle[0] && ZetgPartyInfo->Timer1Seconds() == 0) ||
          (inBattle[1] && ZetgPartyInfo->Timer2Seconds() == 0))
        EndBattle(kResultAborted);
    }
  }

  // In test play, F9 enters the debug scene inside this frame. That loop runs until the scene id
  // changes, and it presents only while the lag count is below half the allowed maximum.
  if (TestPlayMode) {
    platform::Display* display = platform::ActiveDisplay();
    if (display != nullptr && display->IsKeyDown(platform::vk::kF9) && DebugScene != nullptr) {
      SetSceneId(kSceneDebug);
      while (true) {
        InputUpdate();
        DebugScene->Update();
        if (CurrentSceneId() != kSceneDebug) break;
        if (MainDraw != nullptr) {
          if (MainDraw->LagCount() < MainDraw->MaxLag() / 2) {
            DebugScene->Draw();
            MainDraw->Flip();
          }
          MainDraw->WaitFrame();
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Start and background

void TZetBattleScene::StartBattle() {
  // Reset clears any previous battle's state. Started is set right after, so the following Update
  // calls do not start the battle again.
  Reset();
  Started = true;
  // The hooks go in before anything below calls into world objects that may reach the battle
  // through them.
  InstallLinks();
  // Layout 0 has no translucent windows; the database record gets its own
  // value back when the battle is reset at its end.
  if (Layout() == 0 && ZetBattle != nullptr && ZetBattle->TranslucentWindows) {
    savedTranslucent_ = 1;
    ZetBattle->TranslucentWindows = false;
  }
  LoadBackground();
  // Conditions 2 and 4 clear FirstStrike, which also rules out the party escape that
  // CanPartyEscape grants through it.
  if (Condition == 2 || Condition == 4) FirstStrike = false;
  if (ZetgMonster) ZetgMonster->SetupTroop(TroopId);
  if (ZetgPlayer) ZetgPlayer->PrepareBattle();
  if (ZetgPartyInfo) ZetgPartyInfo->ResetTurnCount();
  if (ZetgPlayer) ZetgPlayer->ResetTurnCounters();
  if (ZetgMonster) ZetgMonster->ResetTurnCounters();
  if (ZetgScreen) ZetgScreen->StartFlash(0, 0, 0, 0, 0, 0);
  {
    // Both averages are at least 1, so the division below never divides by zero.
    const int32_t troopAgi = std::max(ZetgMonster ? ZetgMonster->AverageAgility() : 1, 1);
    const int32_t partyAgi = std::max(ZetgPartyInfo ? ZetgPartyInfo->AverageAgility() : 1, 1);
    // troop / party * 100 rounded to the nearest integer, ties to even, in
    // integers: an exact half such as 57.5 (23 / 40) has no exact binary
    // fraction and would land just off it.
    const int64_t numerator = int64_t{troopAgi} * 100;
    int64_t r = numerator / partyAgi;
    const int64_t twiceRemainder = 2 * (numerator % partyAgi);
    if (twiceRemainder > partyAgi || (twiceRemainder == partyAgi && r % 2 != 0)) ++r;
    // Example: troop 23, party 40 gives 2300 / 40 = 57 remainder 20; twice the remainder equals 40
    // and 57 is odd, so r = 58 and the chance is 150 - 58 = 92. A troop twice as quick gives 150 -
    // 200, clamped to 0.
    EscapeChance = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(100, 150 - r)));
  }
  ShowWithTransition(ZetgSystem ? ZetgSystem->BattleStartShowTransition() : kTransitionNone);
  // The battle-start line shows for 10 to 80 frames, and only when the vocabulary has one.
  if (!Vocab(&TZetVocabulary::BattleStart).empty()) {
    BattleMessageWindow.Open();
    BattleMessageWindow.SetLine(0, Vocab(&TZetVocabulary::BattleStart));
    WaitFrames(10, 80);
    BattleMessageWindow.Hide();
  }
  // The first-strike message shows for conditions 1 and 3, or for condition 0 with FirstStrike;
  // any other positive condition waits 30 to 70 frames without a message.
  if (Condition == 1 || Condition == 3 || (FirstStrike && Condition == 0)) {
    BattleMessageWindow.Open();
    BattleMessageWindow.SetLine(0, Vocab(&TZetVocabulary::FirstStrike));
    WaitFrames(30, 70);
    BattleMessageWindow.Hide();
  } else {
    BattleMessageWindow.Hide();
    if (Condition > 0) WaitFrames(30, 70);
  }
  if (ZetgPlayer) ZetgPlayer->RefreshFacing();
  if (ZetgMonster) ZetgMonster->RefreshFacing();
  // The battle then enters the party command, and Update takes over frame by frame.
  OpenPartyCommand();
}

void TZetBattleScene::LoadBackground() {
  // Cleared first, so a ChangeBackground that drops the terrain switches a layered background back
  // to a backdrop picture.
  LayeredBackground = false;
  SecondLayer = false;
  const TZetGroundItem* terrain = TerrainId > 0 ? TZetGround::GetByID(TerrainId) : nullptr;
  // Background kind 1 draws from one or two scrolling panoramas, each 320x240, and the backdrop
  // picture is left untouched.
  if (terrain != nullptr && terrain->BackgroundKind == 1) {
    LayeredBackground = true;
    BackgroundLayer1->Setup(terrain->Layer1Picture, true, terrain->Layer1LoopX, terrain->Layer1LoopY,
                            terrain->Layer1SpeedX != 0, terrain->Layer1SpeedY != 0, false, false, false, false,
                            terrain->Layer1SpeedX, terrain->Layer1SpeedY, 320, 240);
    BackgroundLayer1->LoadFrame(terrain->Layer1Picture);
    if (terrain->Layer2Present) {
      SecondLayer = true;
      BackgroundLayer2->Setup(terrain->Layer2Picture, true, terrain->Layer2LoopX, terrain->Layer2LoopY,
                              terrain->Layer2SpeedX != 0, terrain->Layer2SpeedY != 0, false, false, true, false,
                              terrain->Layer2SpeedX, terrain->Layer2SpeedY, 320, 240);
      BackgroundLayer2->LoadFrame(terrain->Layer2Picture);
    }
    return;
  }
  BackdropSheet->Transparent = true;
  // An empty backdrop name leaves the cleared sheet, and Draw shows a backdrop only when the sheet
  // has a width.
  BackdropSheet->Clear();
  if (BackdropName.empty()) return;
  BackdropSheet->LoadFromFile(FindImageFile("Backdrop", BackdropName), false);
}

void TZetBattleScene::AbortBattle() { EndBattle(kResultAborted); }

// ---------------------------------------------------------------------------
// Party command

void TZetBattleScene::OpenPartyCommand() {
  // Timing-3 troop events run to completion before any command window opens.
  RunEvents = true;
  RunBattleEvents(nullptr, 3);
  BattleMessageWindow.Hide();
  ActorCommandWindow.SetCursorVisible(false);
  StatusWindow.Setup();
  const int32_t layout = Layout();
  // Layout 0 has no party command window: the monster list is shown without a cursor, and
  // PartyCommandStep moves straight on to member selection.
  if (layout == 0) {
    MonsterTargetWindow.Setup();
    MonsterTargetWindow.SetCursorVisible(false);
  }
  // Layout 1 moves the status window 76 pixels right, beside the 76-wide party command window.
  if (layout == 1) StatusWindow.X = 76;
  if (layout > 0) {
    const bool compact = WindowStyle() == 1;
    // Both sizes end at the screen's bottom edge: 172 + 68 = 160 + 80 = 240.
    if (compact)
      PartyCommandWindow.Setup(0, 172, 76, 68, false);
    else
      PartyCommandWindow.Setup(0, 160, 76, 80, false);
    PartyCommandWindow.TextTop = compact ? 2 : 8;
    PartyCommandWindow.LinePitch = compact ? 15 : 16;
    PartyCommandWindow.ItemCount = 3;
    DrawPartyCommands();
    PartyCommandWindow.SetInputEnabled(true);
  }
  // Goes through SetCommandState, so an escape already under way is not overridden.
  SetCommandState(kPartyCommand);
}

// Draws the three lines at TextTop plus 0, 1 and 2 pitches (compact style: 2, 17, 32). Escape is
// drawn in color 3 while CanPartyEscape is false.
void TZetBattleScene::DrawPartyCommands() {
  PartyCommandWindow.Refresh();
  const int32_t top = PartyCommandWindow.TextTop, pitch = PartyCommandWindow.LinePitch;
  PartyCommandWindow.DrawText(8, top, Vocab(&TZetVocabulary::Fight), 0, true);
  PartyCommandWindow.DrawText(8, top + pitch, Vocab(&TZetVocabulary::Auto), 0, true);
  PartyCommandWindow.DrawText(8, top + 2 * pitch, Vocab(&TZetVocabulary::Escape), CanPartyEscape() ? 0 : 3, true);
}

void TZetBattleScene::FightCommand() {
  AutoBattle = false;
  // Each hero returns to its own AutoBattle setting, whereas AutoCommand makes every hero act
  // automatically.
  for (int32_t i = 0; i < PartySize(); ++i)
    if (TZetgPlayerItem* hero = Member(i)) hero->ActsAutomatically = hero->AutoBattle;
}

void TZetBattleScene::AutoCommand() {
  AutoBattle = true;
  for (int32_t i = 0; i < PartySize(); ++i)
    if (TZetgPlayerItem* hero = Member(i)) hero->ActsAutomatically = true;
}

void TZetBattleScene::PartyCommandStep() {
  // A decision counts only while the party window accepts input. Fight and Auto both slide the
  // windows in and begin member selection, with ActorIndex set to -1 for no chosen actor.
  if ((Pressed() & kDecisionBit) != 0 && PartyCommandWindow.InputEnabled) {
    switch (PartyCommandWindow.CursorIndex) {
      case 0:
      case 1:
        PlaySystemSound(&TZetgSystem::DecisionSound);
        if (PartyCommandWindow.CursorIndex == 0)
          FightCommand();
        else
          AutoCommand();
        ActorIndex = -1;
        SlideWindowsIn();
        BeginMemberSelect();
        break;
      case 2:
        if (CanPartyEscape()) {
          PlaySystemSound(&TZetgSystem::DecisionSound);
          BeginEscape();
        } else {
          PlaySystemSound(&TZetgSystem::BuzzerSound);
        }
        break;
      default: break;
    }
    return;
  }
  // Without a party window (layout 0) there is nothing to pick here, so member selection begins on
  // the first frame in this state.
  if (Layout() == 0) {
    ActorIndex = -1;
    SlideWindowsIn();
    BeginMemberSelect();
  }
}

void TZetBattleScene::CancelToPartyCommand() {
  PlaySystemSound(&TZetgSystem::CancelSound);
  // The commands are redrawn because the escape line's color depends on the turn count, which may
  // have changed.
  if (PartyCommandWindow.Visible()) DrawPartyCommands();
  StatusWindow.SetCursorVisible(false);
  if (Layout() == 2) ActorCommandWindow.Hide();
  SlideWindowsOut();
  PartyCommandWindow.SetInputEnabled(true);
  // Assigned directly rather than through SetCommandState.
  CommandState = kPartyCommand;
  StatusWindow.CancelRequest = false;
}

// Example: on the first of 9 frames (framesLeft 8, step -8), party is at -76 + 64 = -12, status at
// 64 and actor at 308; the last frame lands exactly on -76, 0 and 244.
void TZetBattleScene::SlideWindowsIn() { SlideWindows(-76, 0, 244, -8); }

// Reverse slide: party goes from -64 to 0, status from 12 to 76 and actor from 256 off the right
// edge at 320.
void TZetBattleScene::SlideWindowsOut() { SlideWindows(0, 76, 320, 8); }

void TZetBattleScene::SlideWindows(int32_t partyX, int32_t statusX, int32_t actorX, int32_t step) {
  ResetTiming();
  // Only layouts 1 and 2 animate. Every layout ends by flushing input, so a key held through the
  // slide is not read by the next window.
  if (Layout() > 0) {
    for (int32_t framesLeft = 8; framesLeft >= 0; --framesLeft) {
      PartyCommandWindow.X = partyX - step * framesLeft;
      StatusWindow.X = statusX - step * framesLeft;
      ActorCommandWindow.X = actorX - step * framesLeft;
      UpdateFrame();
      DrawAndWait();
    }
  }
  InputFlush();
}

// ---------------------------------------------------------------------------
// Member selection and actor commands

void TZetBattleScene::BeginMemberSelect() {
  PartyCommandWindow.SetInputEnabled(false);
  StatusWindow.SetCursorVisible(false);
  // The status cursor starts on the first ready hero when there is one.
  if (ReadyQueue[0] >= 0) StatusWindow.CursorIndex = ReadyQueue[0];
  // Layout 1 shows the command window at 244,160 for that hero (or member 0) with its cursor
  // hidden, as a preview.
  if (Layout() == 1) {
    const int32_t member = ReadyQueue[0] >= 0 ? ReadyQueue[0] : 0;
    const TZetgPlayerItem* hero = Member(member);
    SetupActorCommands(hero ? hero->ID : 0, 244, 160);
    ActorCommandWindow.SetCursorVisible(false);
  }
  SetCommandState(kMemberSelect);
}

void TZetBattleScene::OpenCommandsForCursor() {
  const int32_t layout = Layout();
  // A negative cursor falls back to member 0. The windows go at 0,80 in layout 2, 244,160 in
  // layout 1 and 16,160 in layout 0.
  const int32_t cursor = StatusWindow.CursorIndex < 0 ? 0 : StatusWindow.CursorIndex;
  const TZetgPlayerItem* hero = Member(cursor);
  SetupActorCommands(hero ? hero->ID : 0, layout == 2 ? 0 : layout == 1 ? 244 : 16, layout == 2 ? 80 : 160);
}

void TZetBattleScene::OpenCommandsForMember(int32_t partyIndex) {
  // When the command window already takes input, it is left as it is and only the state changes.
  if (!ActorCommandWindow.InputEnabled) {
    const int32_t layout = Layout();
    PartyCommandWindow.SetInputEnabled(false);
    StatusWindow.SetInputEnabled(false);
    if (layout == 0) {
      StatusWindow.SetIndex(partyIndex);
      StatusWindow.SetCursorVisible(true);
    }
    const TZetgPlayerItem* hero = Member(partyIndex);
    // In layout 0 the commands open at x 28, beside the status cursor, rather than at the x 16
    // used by OpenCommandsForCursor.
    SetupActorCommands(hero ? hero->ID : 0, layout == 0 ? 28 : layout == 1 ? 244 : 0, layout == 2 ? 80 : 160);
    ActorCommandWindow.SetInputEnabled(true);
  }
  SetCommandState(kActorCommand);
}

void TZetBattleScene::SetupActorCommands(int32_t heroId, int32_t x, int32_t y) {
  ActorCommandWindow.Hide();
  ActorCommandWindow.HeroId = heroId;
  // The compact style sits 12 pixels lower and is 12 pixels shorter, so both end at y + 80.
  if (WindowStyle() == 1)
    ActorCommandWindow.Setup(x, y + 12, 76, 68, false);
  else
    ActorCommandWindow.Setup(x, y, 76, 80, false);
  int32_t count = 0;
  if (ZetgPlayer != nullptr && heroId > 0) {
    const TZetgPlayerItem* hero = ZetgPlayer->Find(heroId);
    while (hero != nullptr && count < 6 && hero->BattleCommand(count) > 0) ++count;
  }
  // One entry more than the counted commands; a hero with 4 commands gets 5 entries, and heroId 0
  // gets 1.
  ActorCommandWindow.ItemCount = count + 1;
  ActorCommandWindow.Refresh();
}

// ---------------------------------------------------------------------------
// Nested menus

bool TZetBattleScene::ChooseMonsterTarget() {
  // Loops its own frames until a monster is chosen (TargetKind 3 with its index) or the choice is
  // cancelled; TargetSelecting makes Draw show the marker and state line meanwhile.
  const TMenuOpen open(MenuDepth);
  MonsterTargetWindow.Setup();
  // Layout 1 resets the status window to x 0 and reopens the cursor hero's commands beside it.
  if (Layout() == 1) {
    StatusWindow.Setup();
    StatusWindow.X = 0;
    OpenCommandsForCursor();
  }
  ResetTiming();
  TargetSelecting = true;
  MonsterTargetWindow.SetCursorVisible(true);
  MonsterTargetWindow.SetInputEnabled(true);
  while (true) {
    InputUpdate();
    UpdateFrame();
    const uint32_t pressed = Pressed();
    if ((pressed & kCancelBit) != 0) {
      PlaySystemSound(&TZetgSystem::CancelSound);
      StatusWindow.Hide();
      MonsterTargetWindow.SetCursorVisible(false);
      TargetSelecting = false;
      InputFlush();
      MonsterTargetWindow.Hide();
      return false;
    }
    // An empty list (the last monster fell meanwhile; the victory countdown
    // runs) offers nothing to choose.
    if ((pressed & kDecisionBit) != 0 && MonsterTargetWindow.SelectedMonster() < 0) {
      PlaySystemSound(&TZetgSystem::BuzzerSound);
    } else if ((pressed & kDecisionBit) != 0) {
      TargetSelecting = false;
      PlaySystemSound(&TZetgSystem::DecisionSound);
      if (Actor != nullptr) {
        Actor->Action.TargetKind = 3;
        Actor->Action.TargetIndex = MonsterTargetWindow.SelectedMonster();
      }
      InputFlush();
      MonsterTargetWindow.Hide();
      return true;
    }
    DrawAndWait();
  }
}

bool TZetBattleScene::ChooseAllyTarget() {
  // Same loop shape as the monster choice; a decision sets TargetKind 1 with the ally window's
  // cursor as the party index.
  const TMenuOpen open(MenuDepth);
  ResetTiming();
  AllyTargetWindow.Setup();
  // In layouts 1 and 2 the ally window is placed at the left edge.
  if (Layout() == 1) {
    AllyTargetWindow.X = 0;
    OpenCommandsForCursor();
  }
  if (Layout() == 2) AllyTargetWindow.X = 0;
  AllyTargetWindow.SetInputEnabled(true);
  while (true) {
    InputUpdate();
    UpdateFrame();
    const uint32_t pressed = Pressed();
    if ((pressed & kCancelBit) != 0) {
      PlaySystemSound(&TZetgSystem::CancelSound);
      InputFlush();
      AllyTargetWindow.Hide();
      return false;
    }
    if ((pressed & kDecisionBit) != 0) {
      PlaySystemSound(&TZetgSystem::DecisionSound);
      if (Actor != nullptr) {
        Actor->Action.TargetKind = 1;
        Actor->Action.TargetIndex = AllyTargetWindow.CursorIndex;
      }
      InputFlush();
      AllyTargetWindow.Hide();
      return true;
    }
    DrawAndWait();
  }
}

bool TZetBattleScene::ChooseSkillTarget(int32_t skillId) {
  const TZetSkillItem* skill = TZetSkill::GetByID(skillId);
  if (Actor == nullptr) return false;
  // A skill that is not normal needs no target: TargetKind 0 and success.
  if (!skill->IsNormal()) {
    Actor->Action.TargetKind = 0;
    return true;
  }
  const int32_t layout = Layout();
  if (layout > 0) SkillWindow.Hide();
  bool chosen = false;
  // Scope 0 and 3 open a choice (monster, kind 3; ally, kind 1); scope 2 targets the actor itself
  // by ActorIndex; scopes 1 and 4 set kinds 4 and 2 without a choice; any other scope fails.
  switch (skill->Scope) {
    case 0: chosen = ChooseMonsterTarget(); break;
    case 1:
      Actor->Action.TargetKind = 4;
      chosen = true;
      break;
    case 2:
      Actor->Action.TargetKind = 1;
      Actor->Action.TargetIndex = ActorIndex;
      chosen = true;
      break;
    case 3: chosen = ChooseAllyTarget(); break;
    case 4:
      Actor->Action.TargetKind = 2;
      chosen = true;
      break;
    default: chosen = false; break;
  }
  // In layout 0 the skill window stays visible under the target choice and is hidden only
  // afterwards; other layouts hide it before the choice.
  if (layout == 0) SkillWindow.Hide();
  return chosen;
}

bool TZetBattleScene::SkillMenu(int32_t commandId) {
  // Returns true once a usable skill and its target are set on the actor's action; cancel returns
  // false.
  const TMenuOpen open(MenuDepth);
  if (Actor == nullptr) return false;
  BattleMessageWindow.Hide();
  StatusWindow.Hide();
  MonsterTargetWindow.Hide();
  SkillWindow.Setup(Actor->ID, commandId);
  ResetTiming();
  // The previous skill and its list scroll (kept in Action.Extra) are restored, so reopening lands
  // on the last choice.
  if (Actor->Action.SkillId > 0) {
    SkillWindow.SetTopRow(Actor->Action.Extra);
    SkillWindow.SelectSkill(Actor->Action.SkillId);
  }
  while (true) {
    InputUpdate();
    UpdateFrame();
    const uint32_t pressed = Pressed();
    if ((pressed & kDecisionBit) != 0) {
      Actor->Action.Extra = SkillWindow.TopRow;
      Actor->Action.SkillId = SkillWindow.SelectedSkill();
      if (Actor->Action.SkillId > 0 && Actor->CanUseSkill(Actor->Action.SkillId)) {
        PlaySystemSound(&TZetgSystem::DecisionSound);
        SkillWindow.SetInputEnabled(false);
        if (ChooseSkillTarget(Actor->Action.SkillId)) {
          InputFlush();
          SkillWindow.Hide();
          return true;
        }
        // The target choice may have reopened the command window (layout 1), so it is hidden and
        // the skill list rebuilt before the player picks again.
        ActorCommandWindow.Hide();
        SkillWindow.Setup(Actor->ID, commandId);
        SkillWindow.SelectSkill(Actor->Action.SkillId);
        SkillWindow.SetInputEnabled(true);
      } else {
        PlaySystemSound(&TZetgSystem::BuzzerSound);
      }
    } else if ((pressed & kCancelBit) != 0) {
      PlaySystemSound(&TZetgSystem::CancelSound);
      InputFlush();
      SkillWindow.Hide();
      return false;
    }
    DrawAndWait();
  }
}

bool TZetBattleScene::ChooseItemTarget(int32_t itemId) {
  const TZetItemItem* item = TZetItem::GetByID(itemId);
  const int32_t layout = Layout();
  if (layout > 0) ItemWindow.Hide();
  bool chosen = true;
  // Medicine with a nonzero scope takes TargetKind 2 without a choice; scope 0 asks for an ally.
  if (item->Kind == TZetItemItem::kMedicine) {
    if (item->MedicineScope != 0) {
      if (Actor != nullptr) Actor->Action.TargetKind = 2;
    } else {
      chosen = ChooseAllyTarget();
    }
  } else if ((item->Kind >= 1 && item->Kind <= 5) || item->Kind == TZetItemItem::kSkillItem) {
    chosen = ChooseSkillTarget(item->SkillID);
  }
  if (layout == 0) ItemWindow.Hide();
  return chosen;
}

bool TZetBattleScene::ItemMenu() {
  const TMenuOpen open(MenuDepth);
  if (Actor == nullptr) return false;
  BattleMessageWindow.Hide();
  Actor->BuildBattleItemList();
  // Layout 2 keeps the status window visible under the item list.
  if (Layout() < 2) StatusWindow.Hide();
  MonsterTargetWindow.Hide();
  ItemWindow.Setup(Actor->ID);
  ResetTiming();
  // Scroll and cursor are remembered across item menus of one battle (Reset zeroes them); a saved
  // cursor of 0 keeps the window's defaults.
  if (ItemCursor > 0) {
    ItemWindow.SetTopRow(ItemTopRow);
    ItemWindow.SetIndex(ItemCursor);
  }
  while (true) {
    InputUpdate();
    UpdateFrame();
    const uint32_t pressed = Pressed();
    if ((pressed & kDecisionBit) != 0) {
      ItemTopRow = ItemWindow.TopRow;
      ItemCursor = ItemWindow.CursorIndex;
      const int32_t itemId = ItemWindow.SelectedItemId();
      Actor->Action.ItemId = itemId;
      // All three checks must hold: a real item, usable by this actor, and the cursor still on
      // that item.
      if (itemId > 0 && Actor->CanUseItem(itemId) && ItemWindow.CursorOnItem(itemId)) {
        PlaySystemSound(&TZetgSystem::DecisionSound);
        ItemWindow.SetInputEnabled(false);
        if (ChooseItemTarget(itemId)) {
          InputFlush();
          ItemWindow.Hide();
          return true;
        }
        ActorCommandWindow.Hide();
        ItemWindow.Setup(Actor->ID);
        ItemWindow.SetTopRow(ItemTopRow);
        ItemWindow.SetIndex(ItemCursor);
        ItemWindow.SetInputEnabled(true);
      } else {
        PlaySystemSound(&TZetgSystem::BuzzerSound);
      }
    } else if ((pressed & kCancelBit) != 0) {
      PlaySystemSound(&TZetgSystem::CancelSound);
      ItemWindow.Hide();
      InputFlush();
      return false;
    }
    DrawAndWait();
  }
}

// ---------------------------------------------------------------------------
// Gauges, queues and the action queue

int32_t TZetBattleScene::GaugeAgilitySum() const {
  // Sums in 64 bits over present heroes and present monsters. The clamp keeps the result at least
  // 1, so GaugeStep sees a positive total.
  int64_t sum = 0;
  for (int32_t i = 0; i < PartySize(); ++i)
    if (const TZetgPlayerItem* hero = Member(i); hero != nullptr && hero->Present != 0) sum += hero->GetAgi();
  for (int32_t i = 0; i < MonsterCount(); ++i)
    if (const TZetgMonsterItem& m = ZetgMonster->ItemAt(i); m.Present != 0) sum += m.GetAgi();
  return static_cast<int32_t>(std::clamp<int64_t>(sum, 1, INT32_MAX / 100));
}

namespace {

// The gauge gain of one frame for a battler of agility `agi`.
int32_t GaugeStep(int32_t sumAgi, int32_t agi) {
  // The larger a battler's share of the total agility, the smaller the divisor and the bigger the
  // step. With a total of 100 and agility 49, the divisor is 10000 / 50 = 200, so the gauge fills
  // in about 200 frames; a divisor of 0 fills it in one step.
  const int64_t divisor = int64_t{sumAgi} * 100 / (int64_t{agi} + 1);
  return divisor > 0 ? static_cast<int32_t>(TZetBattleScene::kFullGauge / divisor) : TZetBattleScene::kFullGauge;
}

// In wait mode, gauges freeze while a command or target menu is open and run only during member
// selection.
bool WaitMode() { return ZetgSystem != nullptr && ZetgSystem->BattleWaitMode; }

}  // namespace

void TZetBattleScene::TickPartyGauges(int32_t sumAgi) {
  const bool animation = AnimationPlaying();
  for (int32_t j = 0; j < PartySize(); ++j) {
    TZetgPlayerItem* hero = Member(j);
    if (hero == nullptr || !hero->CanAct()) continue;
    // Only idle heroes (QueueState 0) gain, never during the party command or an animation. The
    // addition saturates at INT32_MAX instead of overflowing.
    if (hero->QueueState == 0 && CommandState != kPartyCommand && !animation &&
        (!WaitMode() || CommandState == kMemberSelect))
      hero->Gauge = static_cast<int32_t>(std::min<int64_t>(int64_t{hero->Gauge} + GaugeStep(sumAgi, hero->GetAgi()),
                                                           INT32_MAX));
    // A full gauge is capped and the hero takes the first free ReadyQueue slot. The scan stops at
    // the hero's own entry, so a hero never appears twice; while the heroes' animation plays,
    // joining waits for a later frame.
    if (hero->Gauge > kFullGauge) {
      hero->Gauge = kFullGauge;
      if (!HeroAnimationPlaying()) {
        for (int32_t k = 0; k < 4; ++k) {
          if (ReadyQueue[static_cast<size_t>(k)] == j) break;
          if (ReadyQueue[static_cast<size_t>(k)] == -1) {
            ReadyQueue[static_cast<size_t>(k)] = j;
            break;
          }
        }
      }
    }
  }
}

void TZetBattleScene::TickMonsterGauges(int32_t sumAgi) {
  // Nothing moves while any animation plays.
  if (AnimationPlaying()) return;
  for (int32_t i = 0; i < MonsterCount(); ++i) {
    TZetgMonsterItem& monster = ZetgMonster->ItemAt(i);
    if (!monster.IsAlive()) continue;
    // The first live monster past full is queued and the tick ends, so at most one monster acts
    // per frame and the monsters after it gain nothing that frame.
    if (monster.Gauge > kFullGauge && Running) {
      monster.Gauge = 0;
      monster.QueueState = 1;
      LastActorId = -1;
      QueueMonsterAction(i);
      return;
    }
    if (CommandState != kPartyCommand && monster.QueueState == 0 && (!WaitMode() || CommandState == kMemberSelect))
      monster.Gauge = static_cast<int32_t>(
          std::min<int64_t>(int64_t{monster.Gauge} + GaugeStep(sumAgi, monster.GetAgi()), INT32_MAX));
  }
}

void TZetBattleScene::TickGauges() {
  const int32_t sumAgi = GaugeAgilitySum();
  TickPartyGauges(sumAgi);
  TickMonsterGauges(sumAgi);
}

bool TZetBattleScene::PartyDisabled() const {
  // Also true for an empty party, since no member can prove it able to act.
  for (int32_t i = 0; i < PartySize(); ++i)
    if (const TZetgPlayerItem* hero = Member(i); hero != nullptr && !hero->IsPermanentlyDisabled()) return false;
  return true;
}

void TZetBattleScene::QueueActorAction(int32_t partyIndex) {
  TZetgPlayerItem* hero = Member(partyIndex);
  // The party turn count rises even when the index names no member.
  if (ZetgPartyInfo) ZetgPartyInfo->IncTurnCount();
  if (hero == nullptr) return;
  hero->IncTurn();
  const TZetgUnitActItem& action = hero->Action;
  const uint8_t sub = action.BasicKind;
  // The hero is queued when a target is set, when it acts automatically, or for basic kinds 0, 2,
  // 6, 7 and 8.
  const bool queued = action.TargetKind != 0 || action.Kind == TZetgUnitActItem::kAutomatic || sub == 0 || sub == 2 ||
                      sub == 6 || sub == 7 || sub == 8;
  if (queued) {
    ActionQueue.push_back(hero);
    if (action.Kind == TZetgUnitActItem::kAutomatic) hero->ChooseAction();
    ActorCommandWindow.SetCursorVisible(false);
    for (int32_t k = 0; k < 4; ++k) {
      if (ReadyQueue[static_cast<size_t>(k)] != partyIndex) continue;
      // Closes the gap. Example: [2,0,1,-1,-1] with hero 0 in slot 1 becomes [2,1,-1,-1,-1]. The
      // gauge reset and QueueState 1 happen only for a hero found in the ready queue.
      for (int32_t m = k; m < 4; ++m) ReadyQueue[static_cast<size_t>(m)] = ReadyQueue[static_cast<size_t>(m) + 1];
      ReadyQueue[3] = -1;
      ReadyQueue[4] = -1;
      hero->Gauge = 0;
      hero->QueueState = 1;
      break;
    }
  }
  if (ZetgBattleScripter) ZetgBattleScripter->ClearPageFlags();
}

void TZetBattleScene::QueueMonsterAction(int32_t monsterIndex) {
  if (ZetgPartyInfo) ZetgPartyInfo->IncTurnCount();
  TZetgMonsterItem& monster = ZetgMonster->ItemAt(monsterIndex);
  monster.IncTurn();
  // Only a present monster is pushed.
  if (monster.Present != 0) ActionQueue.push_back(&monster);
  if (!ActionQueue.empty()) ActionQueue.back()->ChooseAction();
  if (ZetgBattleScripter) ZetgBattleScripter->ClearPageFlags();
}

void TZetBattleScene::ProcessActionQueue() {
  if (VictoryPending || DefeatPending || ActionQueue.empty()) return;
  TZetgUnitItem* head = ActionQueue.front();
  // Timing-1 events may reorder or empty the queue; when the head has changed, this frame does
  // nothing more.
  RunBattleEvents(head, 1);
  if (ActionQueue.empty() || ActionQueue.front() != head) return;
  // A false result leaves the head queued, so the next frame runs its timing-1 events and
  // ExecuteAction again.
  if (!ExecuteAction(*head)) return;
  // A hero dropped from the queue (gone from the party or unable to act for
  // good) goes back to idle, so that its gauge runs again once it recovers.
  if (head->IsHero() && head->QueueState == 1) {
    const bool member = ZetgPartyInfo != nullptr && ZetgPartyInfo->IsMember(head->ID);
    if (!member || head->IsPermanentlyDisabled()) head->QueueState = 0;
  }
  // Timing-2 events follow only a monster's action.
  if (!head->IsHero()) RunBattleEvents(head, 2);
  // A basic action of kind 2 stays set after it runs; every other action is cleared.
  if (!(head->Action.Kind == TZetgUnitActItem::kBasic && head->Action.BasicKind == 2))
    head->Action.Kind = TZetgUnitActItem::kNone;
  // Monsters go back to idle here and their gauges run again; heroes keep QueueState 1 unless the
  // check above reset it.
  if (!head->IsHero()) {
    head->QueueState = 0;
    RunEvents = true;
  }
  // Erased only if it is still the front, since the events or the action may have changed the
  // queue.
  if (!ActionQueue.empty() && ActionQueue.front() == head) ActionQueue.erase(ActionQueue.begin());
  CheckBattleEnd();
}

// ---------------------------------------------------------------------------
// Troop events and the end check

void TZetBattleScene::RunBattleEvents(TZetgUnitItem* battler, int32_t timing) {
  // Timing-2 events wait while any message is showing or the interpreter is waiting.
  if (timing == 2) {
    if (BattleMessageWindow.Ready() || InterpreterWaiting() || (MessageWindow != nullptr && MessageWindow->Ready()))
      return;
  }
  if (ZetgBattleScripter == nullptr) return;
  CheckBattleEnd();
  // Runs the current event to its end, then starts the next page that matches this troop, timing
  // and battler, until no page matches.
  while (true) {
    while (ZetgBattleScripter->IsRunning()) {
      // The interpreter is advanced on every frame of this loop, also while
      // it waits for a key, so such a wait cannot hold the battle forever.
      RunEvents = true;
      InputUpdate();
      UpdateFrame();
      if (ZetgBattleScripter->IsRunning()) DrawAndWait();
    }
    // A game over set by an event unwinds every nested loop to the catch in Update.
    if (CurrentSceneId() == kSceneGameOver) throw EZetBattleEnd();
    CheckBattleEnd();
    if (!ZetgBattleScripter->CheckPages(TroopId, timing, battler)) break;
  }
}

void TZetBattleScene::CheckBattleEnd() {
  bool anyPresent = false;
  for (int32_t i = 0; i < PartySize(); ++i)
    if (const TZetgPlayerItem* hero = Member(i); hero != nullptr && hero->Present != 0) anyPresent = true;
  // With no present member, the battle ends with the escape result.
  if (!anyPresent) EndBattle(kResultEscape);
  // Defeat is checked before victory and stops the check. While either holds, every call restarts
  // the countdown at kEndCountdownFrames.
  DefeatPending = PartyDisabled();
  if (DefeatPending) {
    EndCountdown = kEndCountdownFrames;
    return;
  }
  bool anyAlive = false;
  for (int32_t i = 0; i < MonsterCount(); ++i)
    if (ZetgMonster->ItemAt(i).IsAlive()) anyAlive = true;
  // Also true for a troop with no monsters at all.
  VictoryPending = !anyAlive;
  if (VictoryPending) {
    EndCountdown = kEndCountdownFrames;
    // Rebuilds the target list without the fallen monsters, so a target menu open meanwhile has
    // nothing to choose.
    MonsterTargetWindow.Setup();
  }
}

// ---------------------------------------------------------------------------
// Small operations

int TZetBattleScene::CompareDrawOrder(const TOrder& a, const TOrder& b) {
  // Ascending key; on equal keys the larger index draws first. With stable_sort, entries equal in
  // both keep insertion order, monsters before heroes.
  if (a.Key < b.Key) return -1;
  if (a.Key > b.Key) return 1;
  if (a.Index > b.Index) return -1;
  if (a.Index < b.Index) return 1;
  return 0;
}

bool TZetBattleScene::CanPartyEscape() const {
  // Only before the first turn is counted, and only with a first strike or condition 1 or 3.
  const int32_t turns = ZetgPartyInfo ? ZetgPartyInfo->TurnCount : 0;
  return EscapeAllowed && turns == 0 && (FirstStrike || Condition == 1 || Condition == 3);
}

bool TZetBattleScene::CanActorEscape() const { return EscapeAllowed && Condition >= 0 && Condition <= 3; }

int32_t TZetBattleScene::GetReadyQueueEntry(int32_t i) const {
  // Slot 4 can be read (always -1) but, below, only slots 0..3 can be written.
  return i >= 0 && i < 5 ? ReadyQueue[static_cast<size_t>(i)] : -1;
}

void TZetBattleScene::SetReadyQueueEntry(int32_t i, int32_t value) {
  if (i >= 0 && i < 4) ReadyQueue[static_cast<size_t>(i)] = value;
}

void TZetBattleScene::SetCommandState(uint8_t state) {
  // Once the escape begins, no other state can replace it through this call.
  if (CommandState != kEscaping) CommandState = state;
}

// ---------------------------------------------------------------------------
// Drawing

bool TZetBattleScene::ActorCommandsPainted() const {
  // Only the acts-automatically flag hides them: a berserk or confused member's
  // commands still show while the cursor rests on it.
  const TZetgPlayerItem* cursorHero = Member(StatusWindow.CursorIndex);
  // This applies only in layout 2, to the hero under the status cursor.
  return !(Layout() == 2 && cursorHero != nullptr && cursorHero->ActsAutomatically);
}

void TZetBattleScene::Draw() {
  // With no main board there is nothing to draw on.
  if (MainDraw == nullptr || !MainDraw->Board) return;
  TGlimmerBoard& board = *MainDraw->Board;
  board.Clear();
  const TZetgScreenLook look = ZetgScreen ? ZetgScreen->Look() : TZetgScreenLook{};
  // Every background sheet takes the screen's current tint and flash before being drawn.
  auto tone = [&look](TGlimmerSheet& sheet) {
    sheet.ScreenColor.SetAll(look.TintRed, look.TintGreen, look.TintBlue, look.TintSaturation, look.FlashRed,
                             look.FlashGreen, look.FlashBlue, look.FlashLevel, true);
  };
  tone(*BackdropSheet);
  tone(BackgroundLayer1->Sheet());
  tone(BackgroundLayer2->Sheet());

  // Background.
  if (LayeredBackground) {
    // Cells of 16 pixels over a 22x17 grid from column and row -1, offset by the shake modulo 16,
    // so a shaken screen never shows an uncovered edge. A shake of 21 gives cells at x = -11, 5,
    // 21, ...
    const int32_t sx = look.ShakeX % 16, sy = look.ShakeY % 16;
    for (int32_t row = -1; row <= 15; ++row) {
      for (int32_t column = -1; column <= 20; ++column) {
        const int32_t x = 16 * column + sx, y = 16 * row + sy;
        BackgroundLayer1->DrawCell(board, x, y, look.ShakeX, look.ShakeY);
        if (SecondLayer) BackgroundLayer2->DrawCell(board, x, y, look.ShakeX, look.ShakeY);
      }
    }
  } else if (BackdropSheet->Width() > 0) {
    board.Draw(look.ShakeX, look.ShakeY, *BackdropSheet, TRect{0, 0, 320, BackdropSheet->Height()});
  }

  // Battlers in draw order.
  std::vector<TOrder>& order = DrawOrder;
  // DrawOrder is reused as the buffer each frame. Monsters enter with their monster index (kind 0)
  // and heroes with their hero ID (kind 1), which Find turns back into the hero.
  order.clear();
  for (int32_t i = 0; i < MonsterCount(); ++i)
    if (const TZetgMonsterItem& m = ZetgMonster->ItemAt(i); m.IsShown()) order.push_back(TOrder{i, m.SortKey(), 0});
  for (int32_t i = 0; i < PartySize(); ++i)
    if (const TZetgPlayerItem* hero = Member(i)) order.push_back(TOrder{hero->ID, hero->BattleBaseY(), 1});
  std::stable_sort(order.begin(), order.end(),
                   [](const TOrder& a, const TOrder& b) { return CompareDrawOrder(a, b) < 0; });
  for (const TOrder& entry : order) {
    if (entry.Kind == 1) {
      if (TZetgPlayerItem* hero = ZetgPlayer ? ZetgPlayer->Find(entry.Index) : nullptr) hero->DrawBattler(board);
    } else {
      ZetgMonster->ItemAt(entry.Index).Draw(board);
    }
  }

  // Battle animations: the troop's player, then the heroes'.
  if (ZetgMonster != nullptr && ZetgMonster->AnimationActive && ZetgMonster->AnimationId > 0 &&
      ZetgMonster->AnimationTarget >= -1) {
    // Each animation frame lasts two counter steps. Scope 1 draws once at screen point 160,80;
    // scope 0 draws on each shown monster targeted, where -1 means every one.
    const int frame = ZetgMonster->AnimationCounter / 2;
    const TZetAnimationItem* animation = TZetAnimation::GetByID(ZetgMonster->AnimationId);
    if (animation->Scope == 1) {
      ZetgMonster->Player().DrawFrame(board, 160, 80, frame, animation->LargeCells);
    } else if (animation->Scope == 0) {
      for (const TOrder& entry : order) {
        if (entry.Kind != 0) continue;
        if (ZetgMonster->AnimationTarget == -1 || ZetgMonster->AnimationTarget == entry.Index)
          ZetgMonster->ItemAt(entry.Index).DrawAnimation(board, ZetgMonster->Player(), ZetgMonster->AnimationId, frame);
      }
    }
  }
  if (ZetgPlayer != nullptr && ZetgPlayer->Animating && ZetgPlayer->AnimationId > 0 &&
      ZetgPlayer->AnimationTarget >= -1) {
    const int frame = ZetgPlayer->AnimationCounter / 2;
    const TZetAnimationItem* animation = TZetAnimation::GetByID(ZetgPlayer->AnimationId);
    if (animation->Scope == 1) {
      ZetgPlayer->AnimationGraphic().DrawFrame(board, 160, 80, frame, animation->LargeCells);
    } else if (animation->Scope == 0) {
      // The heroes' animation target is a party index, and -1 means every member.
      for (int32_t i = 0; i < PartySize(); ++i) {
        if (ZetgPlayer->AnimationTarget != -1 && ZetgPlayer->AnimationTarget != i) continue;
        if (TZetgPlayerItem* hero = Member(i))
          hero->DrawAnimation(board, ZetgPlayer->AnimationGraphic(), ZetgPlayer->AnimationId, frame);
      }
    }
  }

  // Damage popups.
  for (const TOrder& entry : order) {
    if (entry.Kind == 1) {
      if (TZetgPlayerItem* hero = ZetgPlayer ? ZetgPlayer->Find(entry.Index) : nullptr)
        hero->DrawPopup(board, look.ShakeX, look.ShakeY);
    } else {
      ZetgMonster->ItemAt(entry.Index).DrawPopup(board, look.ShakeX, look.ShakeY);
    }
  }

  // The screen's weather, in the screen's tint and flash.
  if (ZetgScreen) ZetgScreen->DrawWeather(board);
  // Pictures, as on the map: over the battlers, their animations and the
  // weather, under the windows.
  if (ZetgPicture) ZetgPicture->DrawAll(board);

  // Windows.
  StatusWindow.Paint();
  PartyCommandWindow.Paint();
  SkillWindow.Paint();
  ItemWindow.Paint();
  AllyTargetWindow.Paint();
  MonsterTargetWindow.Paint();
  if (ActorCommandsPainted()) ActorCommandWindow.Paint();
  // The battle message is left out while a target is being chosen and the target window has states
  // to show.
  if (!(TargetSelecting && MonsterTargetWindow.HasStatesToShow())) BattleMessageWindow.Paint();
  if (MessageWindow) MessageWindow->Paint();

  // The target marker and the selected monster's conditions.
  if (TargetSelecting) {
    MonsterTargetWindow.DrawStateLine();
    const int32_t selected = MonsterTargetWindow.SelectedMonster();
    // Indices past the monsters address the party: with 3 monsters, index 4 is member 1, and the
    // marker goes 24 pixels left of that hero. When nothing matches (-1), the marker keeps its
    // last position.
    if (selected >= 0 && selected < MonsterCount()) {
      TZetgMonsterItem& monster = ZetgMonster->ItemAt(selected);
      TargetMarkerX = monster.X + monster.Picture().Width() / 2;
      TargetMarkerY = monster.Y;
    } else if (const TZetgPlayerItem* hero = Member(selected - MonsterCount())) {
      TargetMarkerX = hero->X - 24;
      TargetMarkerY = hero->Y;
    }
    if (TZetSystemGraphic* graphic = ZetgSystem ? ZetgSystem->SystemGraphic() : nullptr)
      graphic->DrawTargetMarker(TargetMarkerX, TargetMarkerY, MonsterTargetWindow.FrameCounter);
  }

  // Timers.
  if (ZetgPartyInfo != nullptr) {
    if (TZetSystemGraphic* graphic = ZetgSystem ? ZetgSystem->SystemGraphic() : nullptr) {
      const TZetgPartyTimer& t1 = ZetgPartyInfo->Timer(0);
      const TZetgPartyTimer& t2 = ZetgPartyInfo->Timer(1);
      // Only timers that run in battle and are visible are drawn, the first at 4,140 and the
      // second at 276,140.
      if (t1.InBattle && t1.Visible) graphic->DrawTimer(4, 140, t1.Frames);
      if (t2.InBattle && t2.Visible) graphic->DrawTimer(276, 140, t2.Frames);
    }
  }
}

// ---------------------------------------------------------------------------
// The world's hooks

int32_t TZetBattleLinks::Condition() const { return scene_.Condition; }
// The written condition feeds CanPartyEscape, CanActorEscape and, at the next start, the
// first-strike message.
void TZetBattleLinks::SetCondition(int32_t condition) { scene_.Condition = condition; }
int32_t TZetBattleLinks::Formation() const { return scene_.Formation; }
int32_t TZetBattleLinks::Terrain() const { return scene_.TerrainId; }
bool TZetBattleLinks::FirstStrike() const { return scene_.FirstStrike; }

void TZetBattleLinks::RefreshHeroPose(TZetgPlayerItem& hero) { hero.ShowConditionPose(); }
bool TZetBattleLinks::InterpreterWaiting() const { return scene_.InterpreterWaiting(); }
int32_t TZetBattleLinks::EndPhase() const { return scene_.EndPhase; }
bool TZetBattleLinks::AutoBattle() const { return scene_.AutoBattle; }
bool TZetBattleLinks::EscapeAllowed() const { return scene_.EscapeAllowed; }
// Can throw EZetBattleEnd through the caller when an event sets the game-over scene.
void TZetBattleLinks::RunBattleEvents(TZetgPlayerItem& hero, int32_t timing) { scene_.RunBattleEvents(&hero, timing); }
void TZetBattleLinks::ActorAttackTarget(TZetgPlayerItem& hero, TZetgUnitItem& target) {
  scene_.ActorAttackTarget(hero, target);
}
void TZetBattleLinks::ValidateTarget(TZetgPlayerItem& hero) { scene_.ValidateTarget(hero); }
void TZetBattleLinks::StartSkillAnimation(TZetgPlayerItem& hero) { scene_.StartSkillAnimation(hero); }
bool TZetBattleLinks::StartReflectedAnimation(TZetgPlayerItem& hero) { return scene_.StartReflectedAnimation(hero); }
void TZetBattleLinks::ApplySkillEffects(TZetgPlayerItem& hero) { scene_.ApplySkillEffects(hero); }

int32_t TZetBattleLinks::GetReadyQueueEntry(int32_t slot) const { return scene_.GetReadyQueueEntry(slot); }
void TZetBattleLinks::SetReadyQueueEntry(int32_t slot, int32_t position) {
  scene_.SetReadyQueueEntry(slot, position);
}
void TZetBattleLinks::RelayoutParty() {
  if (ZetgPlayer) ZetgPlayer->RelayoutParty();
}
void TZetBattleLinks::PartyShrank() {
  // The status window is rebuilt for the smaller party; layout 0 returns to member selection
  // (unless escaping) and hides the party commands, while other layouts move it to the left edge.
  scene_.StatusWindow.Hide();
  scene_.StatusWindow.Setup();
  if (TZetBattleScene::Layout() == 0) {
    scene_.SetCommandState(TZetBattleScene::kMemberSelect);
    scene_.StatusWindow.SetCursorVisible(false);
    scene_.PartyCommandWindow.Hide();
  } else {
    scene_.StatusWindow.X = 0;
  }
}
void TZetBattleLinks::LoadBattleGraphics(TZetgPlayerItem& hero) { hero.LoadBattleGraphics(); }

// Replaces the value StartBattle computed from the agility averages.
void TZetBattleLinks::SetEscapeChance(int32_t percent) { scene_.EscapeChance = percent; }
// Stops TickMonsterGauges from queuing further monster actions for the rest of the battle.
void TZetBattleLinks::ClearRunning() { scene_.Running = false; }
void TZetBattleLinks::EscapeAction(TZetgUnitItem& battler) { scene_.EscapeAction(battler); }
void TZetBattleLinks::ChangeBackground(const std::string& name) {
  scene_.BackdropName = name;
  // Terrain 0 makes LoadBackground take the backdrop path with the new name.
  scene_.TerrainId = 0;
  scene_.LoadBackground();
}
void TZetBattleLinks::AbortBattle() { scene_.AbortBattle(); }
int32_t TZetBattleLinks::LastTargetKind() const { return scene_.LastTargetKind; }
int32_t TZetBattleLinks::LastTargetIndex() const { return scene_.LastTargetIndex; }
int32_t TZetBattleLinks::LastActorId() const { return scene_.LastActorId; }

}  // namespace kestrel
