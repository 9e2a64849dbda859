/*
 * Runs the map scene: each frame updates the events, common events, message window, timers, screen
 * effects, pictures, scripter and panorama in a fixed order, then performs any pending transfer.
 * Drawing puts the lower tiles first, then characters in three sorted layers, with star-passage
 * tiles drawn over the middle layer. The pass flags are shared between the two DrawTiles calls of
 * one frame. The constructor registers the scene in the world's hooks, and the destructor removes
 * it only where it is still the registered object. Encounters, the inn rest, the game-over check
 * and transfers run as blocking sequences that draw and wait inside the call.
 */
#include "scenes/ZS_Field.h"

#include <algorithm>
#include <cstdio>

#include "audio/Cadenza.h"
#include "data/DataBaseObj.h"
#include "data/GameRandom.h"
#include "data/HelperUtils.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_Ground.h"
#include "data/ZD_System.h"
#include "graphics/GR_ChipSet.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"
#include "platform/Display.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameMain.h"
#include "scenes/GameWindows.h"
#include "scenes/ZS_Battle.h"
#include "world/SaveData.h"
#include "world/ZGD_Character.h"
#include "world/ZGD_CmnEvent.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Panorama.h"
#include "world/ZGD_Party.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Picture.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_Screen.h"
#include "world/ZGD_Scripter.h"
#include "world/ZGD_Ship.h"
#include "world/ZGD_System.h"

namespace kestrel {

TZetFieldScene* FieldScene = nullptr;

namespace {

constexpr uint8_t kSceneField = 0;
constexpr uint8_t kSceneBattle = 2;
constexpr uint8_t kSceneGameOver = 7;
constexpr uint8_t kSceneDebug = 8;
constexpr int32_t kTile = 16;
constexpr int32_t kFirstRow = -1, kLastRow = 15;
constexpr int32_t kFirstColumn = -1, kLastColumn = 20;
constexpr int32_t kColumns = kLastColumn - kFirstColumn + 1;
constexpr int32_t kRows = kLastRow - kFirstRow + 1;
constexpr int32_t kMessageClosingForcesDraw = 7;
constexpr int32_t kInnFadeMs = 800;
constexpr int kInnMaxFrames = 600;
constexpr int32_t kTimer1X = 4, kTimer2X = 276, kTimerY = 4, kTimerLowY = 220;

// A missing draw board also counts as dark, so flashes and transitions are skipped when there is
// nothing to draw on.
bool ScreenIsDark() { return MainDraw == nullptr || MainDraw->Board == nullptr || MainDraw->Board->Brightness <= 0; }

void CloseMessageWindow() {
  if (MessageWindow) MessageWindow->Close();
}

bool IsParty(const TZetgCharacter* character) { return character != nullptr && character == ZetgParty; }

// Truncating division, as the view origin is computed.
int32_t Div(int64_t a, int64_t b) { return static_cast<int32_t>(a / b); }

}  // namespace

int CompareCharacterDrawOrder(const TZetgCharacter& a, const TZetgCharacter& b) {
  if (a.Layer != b.Layer) return a.Layer < b.Layer ? -1 : 1;
  const int32_t ay = a.ScreenY(), by = b.ScreenY();
  if (ay != by) return ay < by ? -1 : 1;
  const bool ap = IsParty(&a), bp = IsParty(&b);
  // At the same layer and ScreenY, the party sorts after other characters, so it is drawn over
  // them.
  if (ap != bp) return ap ? 1 : -1;
  const int32_t ax = a.ScreenX(), bx = b.ScreenX();
  if (ax != bx) return ax < bx ? -1 : 1;
  // Equal characters compare as 0, which keeps the order strict for std::sort.
  return 0;
}

TZetFieldScene::TZetFieldScene() {
  ZetgWorld.FieldTransfer = this;
  ZetgWorld.Encounter = this;
  ZetgWorld.ScriptHost = this;
  ZetgFieldScreen = this;
  if (GameSaveData) GameSaveData->SetFieldTransfer(this);
  // One flag per drawn cell: 22 columns (-1 to 20) by 17 rows (-1 to 15), 374 in all.
  lowerStar_.assign(static_cast<size_t>(kColumns * kRows), 0);
  upperStar_.assign(static_cast<size_t>(kColumns * kRows), 0);
}

TZetFieldScene::~TZetFieldScene() {
  // Each hook is cleared only if it still points here, so a newer scene that replaced it is left
  // registered.
  if (ZetgWorld.FieldTransfer == this) ZetgWorld.FieldTransfer = nullptr;
  if (ZetgWorld.Encounter == this) ZetgWorld.Encounter = nullptr;
  if (ZetgWorld.ScriptHost == this) ZetgWorld.ScriptHost = nullptr;
  if (ZetgFieldScreen == this) ZetgFieldScreen = nullptr;
  if (GameSaveData) GameSaveData->SetFieldTransfer(nullptr);
}

void TZetFieldScene::Reset() {
  TZetScene::Reset();
  Started = false;
  TeleportPending = false;
  TeleportMap = TeleportX = TeleportY = TeleportDirection = 0;
}

int32_t TZetFieldScene::Brightness() const {
  return MainDraw && MainDraw->Board ? static_cast<int32_t>(MainDraw->Board->Brightness) : 0;
}

void TZetFieldScene::Update() {
  if (!Started) {
    // Every entry to the field, including a return from another scene, fades in once, because
    // leaving clears Started.
    FadeIn(10);
    Started = true;
  }
  if (MessageWindow && MessageWindow->CloseStep > 0) MessageWindow->KeptOpen = false;
  if (ZetgMap) {
    // The per-frame flags are cleared before parallel common events run. Characters those events
    // update in this frame are then marked before the main update loop below.
    for (int i = 0; TZetgCharacter* c = ZetgMap->CharacterAt(i); ++i) c->UpdatedThisFrame = false;
  }
  if (ZetgCommonEvent) ZetgCommonEvent->UpdateParallel();
  if (ZetgMap) {
    for (int i = 0; TZetgCharacter* c = ZetgMap->CharacterAt(i); ++i) c->Update();
  }
  if (MessageWindow) MessageWindow->Update();
  if (ZetgPartyInfo) ZetgPartyInfo->UpdateTimers();
  if (ZetgScreen) ZetgScreen->Update();
  if (ZetgPicture) ZetgPicture->UpdateAll();
  if (ZetgScripter) ZetgScripter->Update();
  if (ZetgPanorama) ZetgPanorama->UpdateAutoScroll();
  // A transfer requested by any update above is carried out within the same frame.
  ExecuteTeleport();
  if (MessageWindow && MessageWindow->CloseStep == kMessageClosingForcesDraw) ForceDraw = true;
  // If something above changed the scene, the field fades out and clears Started, so the next
  // visit fades in again.
  if (CurrentSceneId() != kSceneField) {
    FadeOut(10);
    Started = false;
  } else if (TestPlayMode) {
    platform::Display* display = platform::ActiveDisplay();
    if (display && display->IsKeyDown(platform::vk::kF9)) SetSceneId(kSceneDebug);
  }
}

void TZetFieldScene::DrawTiles(bool starPass) {
  TZetChipSetGraphic* graphic = ZetgMap->ChipSetGraphic();
  if (graphic == nullptr || MainDraw == nullptr) return;
  TGlimmerBoard& board = *MainDraw->Board;
  const TZetgScreenLook look = ZetgScreen ? ZetgScreen->Look() : TZetgScreenLook{};
  // Scroll is counted in sixteenths of a pixel, so 256 units make one tile. The shake is in
  // pixels, hence the factor 16.
  const int64_t vx = ZetgMap->ScrollX - int64_t{look.ShakeX} * 16;
  const int64_t vy = ZetgMap->ScrollY - int64_t{look.ShakeY} * 16;
  const int32_t tx = Div(vx, 256), ty = Div(vy, 256);
  // Pixel offset within the tile. For example, vx 1000 gives tile column 3 and a pixel offset of
  // (1000/16=62)%16 = 14.
  const int32_t ox = Div(vx, 16) % 16, oy = Div(vy, 16) % 16;
  const int32_t counter = ZetgSystem ? ZetgSystem->FrameCount : 0;
  const TZetChipSetItem* chipSet = ZetgMap->ChipSet();
  // Cells are counted row by row in the same order in both passes, so the second pass reads the
  // flags the first pass wrote.
  size_t cell = 0;
  for (int32_t i = kFirstRow; i <= kLastRow; ++i) {
    for (int32_t j = kFirstColumn; j <= kLastColumn; ++j, ++cell) {
      const int32_t x = j * kTile - ox, y = i * kTile - oy;
      const int32_t lower = ZetgMap->LowerTileAt(tx + j, ty + i);
      const int32_t upper = ZetgMap->UpperTileAt(tx + j, ty + i);
      if (!starPass) {
        // The first pass stores which tiles carry the star flag. Those are held back here and
        // drawn by the second pass over the middle-layer characters.
        lowerStar_[cell] = lower >= 0 && chipSet && (chipSet->LowerPassOf(lower) & passage::kStar) != 0;
        upperStar_[cell] = upper >= 0 && chipSet && (chipSet->UpperPassOf(upper) & passage::kStar) != 0;
        // The panorama shows only through cells with no lower tile or a lower tile that is not
        // opaque.
        if (ZetgPanorama && (lower < 0 || !graphic->IsOpaqueTile(lower)))
          ZetgPanorama->DrawCell(board, x, y, look.ShakeX, look.ShakeY);
        if (lower >= 0 && !lowerStar_[cell]) graphic->DrawTile(board, x, y, kTile, lower, counter);
        if (upper >= 0 && !upperStar_[cell]) graphic->DrawTile(board, x, y, kTile, upper, counter);
      } else {
        if (lower >= 0 && lowerStar_[cell]) graphic->DrawTile(board, x, y, kTile, lower, counter);
        if (upper >= 0 && upperStar_[cell]) graphic->DrawTile(board, x, y, kTile, upper, counter);
      }
    }
  }
}

void TZetFieldScene::Draw() {
  ForceDraw = false;
  if (MainDraw == nullptr || MainDraw->Board == nullptr) return;
  TGlimmerBoard& board = *MainDraw->Board;
  below_.clear();
  same_.clear();
  above_.clear();
  TZetgCharacter* flyingAirship = nullptr;
  if (ZetgMap) {
    for (int i = 0; TZetgCharacter* c = ZetgMap->CharacterAt(i); ++i) {
      // The party is always drawn in the middle layer, whatever its own layer and even when not
      // near the screen.
      if (IsParty(c)) {
        same_.push_back(c);
        continue;
      }
      if (!c->IsNearScreen()) continue;
      // The flying airship is kept out of the layers and drawn later, above every layer.
      if (c == ZetgAirship && c->Flying) {
        flyingAirship = c;
        continue;
      }
      (c->Layer == 0 ? below_ : c->Layer == 1 ? same_ : above_).push_back(c);
    }
  }
  // Sorting by the draw order puts lower ScreenY first, so nearer characters cover farther ones.
  const auto order = [](const TZetgCharacter* a, const TZetgCharacter* b) {
    return CompareCharacterDrawOrder(*a, *b) < 0;
  };
  std::sort(below_.begin(), below_.end(), order);
  std::sort(same_.begin(), same_.end(), order);
  std::sort(above_.begin(), above_.end(), order);

  board.Clear();
  if (ZetgMap == nullptr) return;
  const TZetgScreenLook look = ZetgScreen ? ZetgScreen->Look() : TZetgScreenLook{};
  // The colour tables are rebuilt only when the tint or the flash changed.
  if (TZetChipSetGraphic* graphic = ZetgMap->ChipSetGraphic())
    graphic->Sheet().ScreenColor.SetAll(look.TintRed, look.TintGreen, look.TintBlue, look.TintSaturation,
                                        look.FlashRed, look.FlashGreen, look.FlashBlue, look.FlashLevel, true);
  if (ZetgPanorama)
    ZetgPanorama->Sheet().ScreenColor.SetAll(look.TintRed, look.TintGreen, look.TintBlue, look.TintSaturation,
                                             look.FlashRed, look.FlashGreen, look.FlashBlue, look.FlashLevel, true);

  // Order matters: lower and upper tiles, then the below layer, then the middle layer band by
  // band, then the star tiles, then the above layer.
  DrawTiles(false);
  for (TZetgCharacter* c : below_) c->Draw(board);
  const int64_t vy = ZetgMap->ScrollY - int64_t{look.ShakeY} * 16;
  const int32_t oy = Div(vy, 16) % 16;
  // The middle layer is drawn in tile-row bands from -1 to 16. A character belongs to the band
  // whose top is below its ScreenY and whose bottom is at or above it.
  for (int32_t i = -1; i <= 16; ++i) {
    const int32_t top = i * kTile - oy, bottom = top + kTile;
    for (TZetgCharacter* c : same_) {
      const int32_t y = c->ScreenY();
      if (y > top && y <= bottom) c->Draw(board);
    }
  }
  DrawTiles(true);
  for (TZetgCharacter* c : above_) c->Draw(board);
  if (flyingAirship && flyingAirship->IsNearScreen()) flyingAirship->Draw(board);
  if (ZetgScreen) ZetgScreen->DrawWeather(board);
  if (ZetgPicture) ZetgPicture->DrawAll(board);
  if (ZetgScreen) ZetgScreen->DrawAnimation(board);
  if (MessageWindow && MessageWindow->Visible()) MessageWindow->Paint();
  TZetSystemGraphic* system = ZetgSystem ? ZetgSystem->SystemGraphic() : nullptr;
  if (system && ZetgPartyInfo) {
    // With the message window at the top, the timers move to the low position so they do not
    // overlap it.
    const bool low = MessageWindow && MessageWindow->Visible() && MessageWindow->Position == 0;
    const int32_t y = low ? kTimerLowY : kTimerY;
    if (ZetgPartyInfo->Timer(0).Visible) system->DrawTimer(kTimer1X, y, ZetgPartyInfo->Timer(0).Frames);
    if (ZetgPartyInfo->Timer(1).Visible) system->DrawTimer(kTimer2X, y, ZetgPartyInfo->Timer(1).Frames);
  }
  if (system && ZetSystem && ZetSystem->ShowFrame != 0) system->DrawFrameOverlay();
}

void TZetFieldScene::RefreshEvents() {
  if (ZetgMap == nullptr) return;
  TZetgMapEvents& events = ZetgMap->Events();
  // The same clear-then-update pattern as Update, limited to the map's events.
  for (int i = 0; i < events.Count(); ++i) events.CharacterAt(i)->UpdatedThisFrame = false;
  if (ZetgCommonEvent) ZetgCommonEvent->UpdateParallel();
  for (int i = 0; i < events.Count(); ++i) events.CharacterAt(i)->Update();
}

void TZetFieldScene::StartEncounter(const TZetgEncounterSetup& setup) {
  if (BattleScene != nullptr) {
    BattleScene->TroopId = setup.TroopId;
    BattleScene->BackdropName = setup.BackgroundName;
    BattleScene->EscapeAllowed = setup.EscapeAllowed;
    BattleScene->DefeatContinues = setup.DefeatSurvivable;
    BattleScene->FirstStrike = setup.FirstStrike;
    BattleScene->Formation = setup.Placement;
    BattleScene->Condition = setup.Condition;
    BattleScene->TerrainId = setup.Terrain;
    BattleScene->EventBattle = setup.EventBattle;
    BattleScene->BattleTest = false;
    // A result handle is built only when the set-up provides result slots; otherwise it is the
    // empty handle.
    BattleScene->ResultTarget = setup.ResultSlots ? TZetResultHandle(setup.ResultSlots, setup.ResultSlot)
                                                  : TZetResultHandle();
  }
  CloseMessageWindow();
  // The party's animation is reset unless there is a system and its battle erase transition is
  // none.
  if (ZetgSystem == nullptr || ZetgSystem->BattleStartEraseTransition() != kTransitionNone)
    if (ZetgParty) ZetgParty->ResetAnimation();
  DrawAndWait();
  if (ZetgSystem) {
    // The current music is stored before the battle music replaces it.
    ZetgSystem->BattleMusicMemo = ZetgSystem->CurrentMusic;
    CadenzaStopSounds();
    ZetgSystem->PlaySound(ZetgSystem->BattleStartSound());
    ZetgSystem->PlayMusic(ZetgSystem->BattleMusic());
    ZetgSystem->FaceName.clear();
    ZetgSystem->LoadFace();
  }
  const bool dark = ScreenIsDark();
  if (!dark) Flash();
  // The battle scene is told whether the screen was already dark, i.e. whether the flash was
  // skipped.
  if (BattleScene != nullptr) BattleScene->StartedInDark = dark;
  HideWithTransition(ZetgSystem ? ZetgSystem->BattleStartEraseTransition() : kTransitionNone);
  SetSceneId(kSceneBattle);
  // A random battle on a terrain may begin with a special condition; a
  // battle command keeps the condition it gave.
  if (BattleScene != nullptr && !setup.EventBattle && BattleScene->Condition == 0 && BattleScene->TerrainId >= 1) {
    const TZetGroundItem* terrain = TZetGround::GetByID(BattleScene->TerrainId);
    const int32_t flags = terrain->SpecialConditions;
    int32_t condition = 0;
    // The conditions are tried in order: initiative 1, back attack 2, surround 3, pincer 4. The
    // first allowed roll that succeeds wins, and each later one is rolled only if all earlier ones
    // fail.
    if ((flags & TZetGroundItem::kAllowInitiative) && Random(100) < terrain->InitiativeChance)
      condition = 1;
    else if ((flags & TZetGroundItem::kAllowBackAttack) && Random(100) < terrain->BackAttackChance)
      condition = 2;
    else if ((flags & TZetGroundItem::kAllowSurround) && Random(100) < terrain->SurroundChance)
      condition = 3;
    else if ((flags & TZetGroundItem::kAllowPincer) && Random(100) < terrain->PincerChance)
      condition = 4;
    BattleScene->Condition = condition;
  }
}

// With no battle scene, this reports a running battle.
bool TZetFieldScene::BattleRunning() const { return BattleScene == nullptr || BattleScene->Running; }

uint8_t TZetFieldScene::LastBattleResult() const { return BattleScene ? BattleScene->LastResult : 0; }

void TZetFieldScene::InnRest() {
  // The field music is stored first and played again after the rest.
  const TZetMusic music = ZetgSystem ? ZetgSystem->CurrentMusic : TZetMusic();
  if (ZetgSystem) ZetgSystem->FadeOutMusic(kInnFadeMs);
  CloseMessageWindow();
  if (ZetgParty) ZetgParty->ResetAnimation();
  FadeOut(3);
  if (ZetgSystem) ZetgSystem->PlayMusic(ZetgSystem->InnMusic());
  if (ZetgPartyInfo) {
    for (int32_t slot = 0; slot < ZetgPartyInfo->MemberCount(); ++slot)
      if (TZetgPlayerItem* hero = ZetgPartyInfo->Member(slot)) hero->FullRecover();
  }
  if (MainDraw) {
    // The rest waits for the inn music to stop or loop, at most 600 frames.
    for (int frame = 0; frame < kInnMaxFrames; ++frame) {
      MainDraw->Flip();
      MainDraw->WaitFrame();
      if (!CadenzaIsMusicPlaying() || CadenzaIsMusicLooped()) break;
    }
  }
  if (ZetgSystem) ZetgSystem->PlayMusic(music);
  FadeIn(3);
}

void TZetFieldScene::CheckGameOver() {
  // An empty party never causes a game over.
  if (ZetgPartyInfo == nullptr || ZetgPartyInfo->MemberCount() == 0) return;
  for (int32_t slot = 0; slot < ZetgPartyInfo->MemberCount(); ++slot) {
    const TZetgPlayerItem* hero = ZetgPartyInfo->Member(slot);
    if (hero && hero->IsAlive()) return;
  }
  if (CurrentSceneId() == kSceneField && MessageWindow) {
    // Only the closing window moves: the map interpreter that called this
    // must not run again inside itself.
    MessageWindow->Close();
    // The window is stepped and drawn until it is no longer visible.
    while (MessageWindow->Visible()) {
      MessageWindow->Update();
      DrawAndWait();
    }
  }
  if (ZetgSystem) ZetgSystem->PlayMusic(ZetgSystem->GameOverMusic());
  SetSceneId(kSceneGameOver);
  FadeOut(3);
}

void TZetFieldScene::FadeOutScene(uint8_t sceneId, double step) {
  // A fade toward the battle is done by the battle scene itself; any other fade is done by the
  // field.
  if (sceneId == kSceneBattle && BattleScene != nullptr)
    BattleScene->FadeOut(step);
  else
    FadeOut(step);
}

void TZetFieldScene::SetTeleport(int32_t mapId, int32_t x, int32_t y, int32_t direction) {
  TeleportMap = mapId;
  TeleportX = x;
  TeleportY = y;
  TeleportDirection = direction;
  // Only the request is stored here. ExecuteTeleport performs it at the end of the frame's update.
  TeleportPending = true;
}

void TZetFieldScene::ExecuteTeleport() {
  // A transfer asked for while one is carried out joins the running one.
  if (!TeleportPending || ZetgParty == nullptr || ZetgParty->Leaving || teleporting_) return;
  // Sets teleporting_ for the rest of the call and restores it on every exit, so nested calls
  // return at the guard.
  const TScopedValue<bool> teleporting(teleporting_, true);
  CloseMessageWindow();
  const bool wasDark = ScreenIsDark();
  const int32_t erase = ZetgSystem ? ZetgSystem->TeleportEraseTransition() : kTransitionNone;
  // The erase transition runs once, before the chain, and only on a lit screen with a transition
  // chosen.
  if (!wasDark && erase != kTransitionNone) {
    ZetgParty->ResetAnimation();
    HideWithTransition(erase);
  }
  // A parallel event that transfers on every arrival would chain transfers
  // without a frame wait: the chain is bounded, and the display keys (F12)
  // are handled at every step.
  for (int chained = 0; TeleportPending && chained < kMaxChainedTransfers; ++chained) {
    // Pending is cleared before the move, so a transfer requested during RefreshEvents below sets
    // it again and chains.
    TeleportPending = false;
    const int32_t oldMap = ZetgParty->MapId();
    ZetgParty->SetPosition(TeleportMap, TeleportX, TeleportY);
    // A change of map resets the flash, stops the screen animation and erases the pictures. A move
    // within the same map keeps them.
    if (ZetgParty->MapId() != oldMap) {
      if (ZetgScreen) {
        ZetgScreen->StartFlash(0, 0, 0, 0, 0, 0);
        ZetgScreen->AnimationRunning = false;
      }
      if (ZetgPicture) ZetgPicture->EraseAll();
    }
    if (ScreenIsDark()) ZetgParty->ResetAnimation();
    static constexpr int kDirections[] = {TZetgCharacter::kUp, TZetgCharacter::kRight, TZetgCharacter::kDown,
                                          TZetgCharacter::kLeft};
    // Direction 0 or any value outside 1-4 keeps the party's facing. Otherwise 1 is up, 2 right, 3
    // down and 4 left.
    if (TeleportDirection >= 1 && TeleportDirection <= 4) {
      ZetgParty->MoveDirection = static_cast<uint8_t>(kDirections[TeleportDirection - 1]);
      ZetgParty->TurnToMoveDirection();
    }
    RefreshEvents();
    if (MainDraw) MainDraw->ProcessMessages();
  }
  // A request still pending after 1000 chained transfers is dropped.
  TeleportPending = false;
  // The show transition runs only if the screen was lit before the transfer.
  if (!wasDark && ZetgSystem) ShowWithTransition(ZetgSystem->TeleportShowTransition());
}

}  // namespace kestrel
