/*
 * Runs the save and load screen: fifteen slot windows, each filled from its slot's save header, of
 * which three show at a time below a help line. Start reads every header and places the cursor. In
 * load mode it picks the newest save; in save mode it picks the last slot saved to. Update eases
 * the list's scroll offset back to zero, takes arrow input only once the list is at rest, and
 * passes Decision to Decide. Decide either writes the running game, restoring the system counters
 * if the write throws, or fades the music out and loads the slot, returning to this screen with
 * the old music if the load fails.
 */
#include "scenes/ZS_SaveFile.h"

#include <algorithm>
#include <exception>
#include <string>

#include "data/RuntimeData.h"
#include "data/ZD_Vocabulary.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "scenes/GameMain.h"
#include "scenes/ZS_Field.h"
#include "world/SaveData.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_System.h"

namespace kestrel {

TZetSaveFileScene* SaveFileScene = nullptr;

namespace {

constexpr uint8_t kSceneField = 0;
constexpr uint8_t kSceneMenu = 1;
constexpr uint8_t kSceneTitle = 6;
// Frames waited after the music fade starts, before the music is stopped.
constexpr int kLoadFadeFrames = 48;
// Silent frames waited between stopping the music and loading the slot.
constexpr int kLoadSilentFrames = 16;
constexpr int32_t kFirstRowY = 40;
// The arrows show for 20 frames and hide for 20.
constexpr int32_t kArrowBlinkFrames = 20;

}  // namespace

// --- Slot window

TZetSaveFileWindow::TZetSaveFileWindow() {
  for (TGlimmerSheet& face : FaceSheets) {
    face.SetSize(kFaceSize, kFaceSize);
    face.Transparent = true;
  }
}

void TZetSaveFileWindow::Setup(int slot, bool saveMode) {
  const std::string fileWord = ZetVocabulary ? ZetVocabulary->File : std::string();
  // 1. One row; the cursor covers the slot label.
  TZetWindow::Setup(0, 0, 320, 64, false);
  ItemCount = 1;
  // The cursor spans the label, 6 pixels per byte of the vocabulary word plus 7: a 4-byte word
  // gives 31, and the width never goes past 300.
  ItemWidth = static_cast<int32_t>(std::min<size_t>(6 * fileWord.size() + 7, 300));
  // 2. The header, read alone; a missing or unreadable file leaves it cleared.
  Slot = slot;
  Timestamp = 0;
  bool loaded = false;
  if (GameSaveData && ZetgSaveHeader) {
    try {
      // A header that throws counts as not loaded, and the shared header is then cleared, so the
      // slot shows as empty.
      loaded = GameSaveData->LoadHeader(slot);
    } catch (const std::exception&) {
      loaded = false;
    }
    if (!loaded) ZetgSaveHeader->Clear();
    Timestamp = ZetgSaveHeader->Timestamp;
  }
  // The timestamp of a cleared header is taken as 0, and 0 or below means no save.
  const bool holdsSave = Timestamp > 0;
  // 3. The slot label.
  DrawText(8, 8, fileWord + '\x01' + FormatInt("%2d", slot), holdsSave || saveMode ? 0 : 3, true);
  // 4.
  for (TGlimmerSheet& face : FaceSheets) face.Clear();
  if (!holdsSave) return;
  const TZetgSaveHeader& header = *ZetgSaveHeader;
  // 5. The leader.
  DrawText(8, 24, header.LeaderName, 0, true);
  DrawText(8, 40, ZetVocabulary ? ZetVocabulary->LevelShort : std::string(), 1, true);
  DrawText(20, 40, FormatInt("%2d", header.LeaderLevel), 0, true);
  DrawText(50, 40, ZetVocabulary ? ZetVocabulary->HpShort : std::string(), 1, true);
  DrawText(62, 40, FormatInt("%3d", header.LeaderHp), 0, true);
  // 6. The faces; a face that cannot be loaded stays empty.
  for (int i = 0; i < kFaceCount; ++i) {
    const std::string name = header.FaceName(i);
    if (name.empty()) continue;
    const int32_t index = std::clamp(header.FaceIndex(i), 0, 4 * 1024);
    // Faces sit four to a row in the face set, so index 6 is cut from (96, 48).
    const TPoint origin{(index % 4) * kFaceSize, (index / 4) * kFaceSize};
    FaceSheets[static_cast<size_t>(i)].LoadFromFileAt(FindImageFile("FaceSet", name), origin, false);
    // A failed load can leave a sheet with no width, so its 48x48 size is set again.
    if (FaceSheets[static_cast<size_t>(i)].Width() == 0) FaceSheets[static_cast<size_t>(i)].SetSize(kFaceSize, kFaceSize);
  }
}

void TZetSaveFileWindow::Paint() {
  TZetWindow::Paint();
  if (!Visible() || !MainDraw || !MainDraw->Board) return;
  for (int i = 0; i < kFaceCount; ++i) {
    TGlimmerSheet& face = FaceSheets[static_cast<size_t>(i)];
    // Faces are drawn 56 pixels apart from X + 96: the fourth one starts at X + 264.
    if (face.Width() > 0) MainDraw->Board->Draw(X + 96 + 56 * i, Y + 8, face, face.BoundsRect());
  }
}

// --- Scene

TZetSaveFileScene::TZetSaveFileScene() {
  for (auto& window : SlotWindows) window = std::make_unique<TZetSaveFileWindow>();
  Reset();
}

void TZetSaveFileScene::Reset() {
  TZetScene::Reset();
  Started = false;
  HelpWindow.Hide();
  SaveMode = false;
  ReturnToMenu = false;
  TopSlot = 1;
  CursorSlot = 1;
  FrameCounter = 0;
  ScrollOffset = 0;
}

void TZetSaveFileScene::OpenForSaving() {
  SaveMode = true;
  ReturnToMenu = false;
}

void TZetSaveFileScene::Start() {
  if (MainDraw && MainDraw->Board) {
    MainDraw->Board->Clear();
    MainDraw->Flip();
  }
  Started = true;
  HelpWindow.Setup(0, 0, 320, 32, false);
  if (ZetVocabulary) HelpWindow.SetText(SaveMode ? ZetVocabulary->SavePrompt : ZetVocabulary->LoadPrompt);
  // Every header is read here, so the timestamps used to place the cursor below are the current
  // ones.
  for (int slot = 1; slot <= kSlotCount; ++slot) SlotWindow(slot).Setup(slot, SaveMode);
  if (SaveMode) {
    // A slot number from a damaged save cannot select a window that does not exist.
    CursorSlot = std::clamp<int>(ZetgSystem ? ZetgSystem->LastSaveSlot : 1, 1, kSlotCount);
  } else {
    CursorSlot = 1;
    // Starting from -1 means that when every slot is empty, slot 1 (timestamp 0) wins; on equal
    // timestamps the lowest slot is kept.
    double best = -1;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
      if (SlotWindow(slot).Timestamp > best) {
        best = SlotWindow(slot).Timestamp;
        CursorSlot = slot;
      }
    }
  }
  // This puts the cursor slot on the last visible row where it can: cursor 15 gives a top slot of
  // 13, and cursor 2 gives 1.
  TopSlot = std::max(1, CursorSlot - 2);
  // Only the cursor slot's window takes input; MoveCursor hides the old one's cursor before
  // enabling the new one.
  SlotWindow(CursorSlot).SetInputEnabled(true);
  FrameCounter = 0;
  FadeIn(20.0);
}

void TZetSaveFileScene::Leave() {
  FadeOut(20.0);
  if (MainDraw && MainDraw->Board) {
    MainDraw->Board->Clear();
    MainDraw->Flip();
  }
  Started = false;
  HelpWindow.Hide();
  FrameCounter = 0;
  ScrollOffset = 0;
}

void TZetSaveFileScene::MoveCursor(int delta) {
  PlaySystemSound(&TZetgSystem::CursorSound);
  SlotWindow(CursorSlot).SetCursorVisible(false);
  CursorSlot += delta;
  SlotWindow(CursorSlot).SetInputEnabled(true);
  // Moving from slot 3 to 4 with top slot 1 gives 4 - 3 >= 1, so the top becomes 2. The offset of
  // -64 keeps each window drawn where it was, and Update then eases it to 0 in 8 frames of 8
  // pixels.
  if (delta > 0 && CursorSlot - kVisibleSlots >= TopSlot) {
    TopSlot += 1;
    ScrollOffset = -kSlotHeight;
  } else if (delta < 0 && CursorSlot < TopSlot) {
    TopSlot -= 1;
    ScrollOffset = kSlotHeight;
  }
}

void TZetSaveFileScene::Decide() {
  if (SaveMode) {
    PlaySystemSound(&TZetgSystem::DecisionSound);
    // The two counters are changed before Save is called and put back if it throws.
    const int32_t oldSlot = ZetgSystem ? ZetgSystem->LastSaveSlot : 1;
    const int32_t oldCount = ZetgSystem ? ZetgSystem->SaveCount : 0;
    if (ZetgSystem) {
      ZetgSystem->LastSaveSlot = CursorSlot;
      ZetgSystem->SaveCount += 1;
    }
    try {
      if (GameSaveData) GameSaveData->Save(CursorSlot);
    } catch (const std::exception& error) {
      // A full or read-only folder: the old file stays whole and the game runs on.
      std::fprintf(stderr, "Kestrel: the game could not be saved: %s\n", error.what());
      if (ZetgSystem) {
        ZetgSystem->LastSaveSlot = oldSlot;
        ZetgSystem->SaveCount = oldCount;
      }
      PlaySystemSound(&TZetgSystem::BuzzerSound);
      return;
    }
    Leave();
    SetSceneId(ReturnToMenu ? kSceneMenu : kSceneField);
    return;
  }
  // In load mode an empty slot only buzzes.
  if (SlotWindow(CursorSlot).Timestamp <= 0) {
    PlaySystemSound(&TZetgSystem::BuzzerSound);
    return;
  }
  PlaySystemSound(&TZetgSystem::DecisionSound);
  // What plays now comes back should the slot fail to load.
  TZetMusic playing;
  bool wasPlaying = false;
  if (ZetgSystem) {
    playing.Assign(ZetgSystem->CurrentMusic);
    wasPlaying = !ZetgSystem->MusicStopped;
    // Leave fades out the screen while the music fades. The waits below then run out the fade
    // before the music is stopped and the slot is loaded.
    ZetgSystem->FadeOutMusic(800);
  }
  Leave();
  for (int i = 0; i < kLoadFadeFrames; ++i) MainDraw->WaitFrame();
  if (ZetgSystem) ZetgSystem->StopMusic();
  for (int i = 0; i < kLoadSilentFrames; ++i) MainDraw->WaitFrame();
  bool loaded = false;
  try {
    loaded = GameSaveData && GameSaveData->Load(CursorSlot);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Kestrel: the saved game could not be loaded: %s\n", error.what());
    loaded = false;
  }
  if (!loaded) {
    // The running game is as it was: back to the load screen with the buzzer
    // and the music that played before.
    PlaySystemSound(&TZetgSystem::BuzzerSound);
    if (ZetgSystem && wasPlaying) ZetgSystem->PlayMusic(playing);
    // Leave cleared Started, so Start rebuilds the whole screen and rereads every header.
    Start();
    return;
  }
  SetSceneId(kSceneField);
  if (ZetgSystem) {
    // After a load, CurrentMusic belongs to the loaded game, and it is restarted with no fade-in.
    TZetMusic music = ZetgSystem->CurrentMusic;
    music.FadeIn = 0;
    ZetgSystem->PlayMusic(music, true);
  }
  // The map's event pages are refreshed to match the loaded state before the field fades in.
  if (ZetgMap) ZetgMap->Events().RefreshPages();
  if (FieldScene) FieldScene->FadeIn(3.0);
}

void TZetSaveFileScene::Update() {
  // 1.
  if (!Started) {
    Start();
    return;
  }
  // 2.
  HelpWindow.Update();
  for (auto& window : SlotWindows) window->Update();
  FrameCounter += 1;
  // 3. The list moves 8 pixels a frame towards rest.
  if (ScrollOffset > 0) ScrollOffset = std::max(0, ScrollOffset - kScrollStep);
  if (ScrollOffset < 0) ScrollOffset = std::min(0, ScrollOffset + kScrollStep);
  // 4. Input waits until the list is at rest.
  if (ScrollOffset != 0 || !MainInput) return;
  const uint32_t pressed = MainInput->Pressed;
  if ((pressed & kDownBit) && CursorSlot < kSlotCount) MoveCursor(+1);
  // Down sets a scroll offset when it scrolls the list, and this check stops an Up in the same
  // frame from moving the cursor back.
  if ((pressed & kUpBit) && CursorSlot > 1 && ScrollOffset == 0) MoveCursor(-1);
  // 5.
  if (pressed & kDecisionBit) {
    Decide();
    return;
  }
  // 6.
  if (pressed & kCancelBit) {
    PlaySystemSound(&TZetgSystem::CancelSound);
    // Cancel in load mode goes to the title; in save mode it returns where the save was opened
    // from.
    Leave();
    if (!SaveMode)
      SetSceneId(kSceneTitle);
    else
      SetSceneId(ReturnToMenu ? kSceneMenu : kSceneField);
  }
}

void TZetSaveFileScene::Draw() {
  if (!Started || !MainDraw || !MainDraw->Board) return;
  TGlimmerBoard& board = *MainDraw->Board;
  TZetSystemGraphic* graphic = ZetgSystem ? ZetgSystem->SystemGraphic() : nullptr;
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    TZetSaveFileWindow& window = SlotWindow(slot);
    // Rows start at y 40, 64 apart: with top slot 2 and no offset, slot 2 is at 40 and slot 4 at
    // 168.
    const int32_t y = (slot - TopSlot) * kSlotHeight + kFirstRowY - ScrollOffset;
    window.X = 0;
    window.Y = y;
    // Windows wholly above or below the board are positioned but not painted.
    if (y + kSlotHeight <= 0 || y >= kBoardHeight) continue;
    window.Paint();
  }
  HelpWindow.Paint();
  const uint32_t back = graphic ? graphic->BackColor() : 0;
  // The bands at y 32 to 40 and 232 to 240 cover any part of a slot window that scrolls under the
  // help line or off the foot of the list.
  board.FillRect(TRect{0, 32, kBoardWidth, 40}, back);
  board.FillRect(TRect{0, 232, kBoardWidth, 240}, back);
  if (graphic && (FrameCounter / kArrowBlinkFrames) % 2 == 0) {
    if (TopSlot > 1) graphic->DrawUpArrow(152, 32);
    // A top slot below 13 means slots remain under the last visible row.
    if (TopSlot < kSlotCount - kVisibleSlots + 1) graphic->DrawDownArrow(152, 232);
  }
}

}  // namespace kestrel
