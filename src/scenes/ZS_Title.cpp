/*
 * Runs the title scene. The first Update calls Start, which may show the logo (once per run),
 * checks the save slots to enable Continue, loads the title picture and music, and sizes and fills
 * the command window. Later Updates pass input to that window and act when Decision is pressed.
 * Leave fades to black, clears the board, resets the scene and clears Fresh, so a later return
 * skips the opening fade and opens on Continue. Draw paints the background, the picture and the
 * window each frame.
 */
#include "scenes/ZS_Title.h"

#include <algorithm>
#include <string>

#include "data/ErrorMessage.h"
#include "data/RuntimeData.h"
#include "data/StartupGlobals.h"
#include "data/ZD_System.h"
#include "data/ZD_Vocabulary.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "scenes/GameMain.h"
#include "scenes/ZS_Field.h"
#include "scenes/ZS_SaveFile.h"
#include "world/SaveData.h"
#include "world/ZGD_System.h"

namespace kestrel {

TZetTitleScene* TitleScene = nullptr;

namespace {

// Scene ids passed to SetSceneId for the two commands that hand over to another scene.
constexpr uint8_t kSceneField = 0;
constexpr uint8_t kSceneSaveFile = 5;
constexpr int kLogoDarkFrames = 10;     // the screen is still dark after the restart
constexpr int kLogoFixedFrames = 20;    // the logo's frames that cannot be skipped
constexpr int kLogoOptionalFrames = 60;
constexpr int kNewGameFadeFrames = 48;  // waits while the music fades out
constexpr int kNewGameSilentFrames = 16;
constexpr int32_t kWindowHeight = 64;

// Loads a picture of an asset folder into a sheet; a name that finds no file raises.
void LoadPicture(TGlimmerSheet& sheet, const std::string& folder, const std::string& name) {
  const std::string path = FindImageFile(folder, name);
  // The exception leaves Start before the command window is set up.
  if (path.empty()) throw EFOpenError("Cannot open file \"" + name + "\"");
  sheet.LoadFromFile(path, true);
}

}  // namespace

TZetTitleScene::TZetTitleScene() { Reset(); }

void TZetTitleScene::Reset() {
  TZetScene::Reset();
  Started = false;
  Fresh = true;
  Picture.FreeImage();
  CommandWindow.Hide();
}

void TZetTitleScene::ShowLogo() {
  FadeIn(10.0);
  MainDraw->ResetTiming();
  for (int i = 0; i < kLogoFixedFrames; ++i) DrawAndWait();
  for (int i = 0; i < kLogoOptionalFrames; ++i) {
    // Without an input object, all 60 optional frames run.
    if (MainInput) {
      MainInput->Update();
      // Held, not Pressed, so a Decision key already down when the logo appears also skips it.
      if (MainInput->Held & kDecisionBit) break;
    }
    DrawAndWait();
  }
  // Flushing keeps the Decision that skipped the logo from reaching the command window.
  if (MainInput) MainInput->Flush();
  FadeOut(10.0);
}

void TZetTitleScene::Start() {
  // 1.
  Started = true;
  Picture.SetSize(kBoardWidth, kBoardHeight);
  // 2. The logo, once a run.
  if (Fresh && LogoPending) {
    for (int i = 0; i < kLogoDarkFrames; ++i) DrawAndWait();
    Picture.LoadFromXyzResource("LOGO1", true);
    ShowLogo();
    LogoPending = false;
  }
  // 3. Continue needs a slot with a saved game; an unreadable slot counts as empty.
  ContinueEnabled = false;
  if (GameSaveData && ZetgSaveHeader) {
    // The loop stops at the first slot whose header has a positive Timestamp. LoadHeader clears
    // the header before reading and reports failure by returning false, so a missing or unreadable
    // file leaves Timestamp at 0.
    for (int slot = 1; slot <= TZetgSaveData::kSlotCount && !ContinueEnabled; ++slot) {
      GameSaveData->LoadHeader(slot);
      ContinueEnabled = ZetgSaveHeader->Timestamp > 0;
    }
  }
  // 4.-5. The title picture and music, only when the title screen shows.
  if (ShowTitleScreen) {
    LoadPicture(Picture, "Title", ZetSystem ? ZetSystem->TitlePicture : std::string());
    if (ZetgSystem) ZetgSystem->PlayMusic(ZetgSystem->TitleMusic());
  } else {
    Picture.FreeImage();
  }
  // 6. Window width from the longest command word.
  const std::string newGame = ZetVocabulary ? ZetVocabulary->NewGame : std::string();
  const std::string continueWord = ZetVocabulary ? ZetVocabulary->Continue : std::string();
  const std::string shutdown = ZetVocabulary ? ZetVocabulary->Shutdown : std::string();
  const size_t longest = std::max({newGame.size(), continueWord.size(), shutdown.size()});
  // At most the board's width, so a long word cannot make the window absurd.
  const int32_t width = static_cast<int32_t>(std::min<size_t>(6 * longest + 16, kBoardWidth));
  // 7.
  if (ShowTitleScreen && Fresh) FadeIn(3.0);
  // 8.-9. The command window.
  if (ShowTitleScreen)
    CommandWindow.Setup(160 - width / 2, 148, width, kWindowHeight, Fresh);
  else
    CommandWindow.Setup(160 - width / 2, 88, width, kWindowHeight, false);
  // The rows at y 8, 24 and 40 match kNewGameRow, kContinueRow and kShutdownRow in that order;
  // Continue gets a different colour index when no slot holds a game.
  CommandWindow.DrawText(8, 8, newGame, 0, true);
  CommandWindow.DrawText(8, 24, continueWord, ContinueEnabled ? 0 : 3, true);
  CommandWindow.DrawText(8, 40, shutdown, 0, true);
  // 10.
  CommandWindow.SetInputEnabled(true);
  if (!Fresh) CommandWindow.SetIndex(kContinueRow);
  // 11.
  FadeIn(20.0);
}

// Reset sets Fresh back to true, so clearing Fresh must come after it.
void TZetTitleScene::Leave() {
  FadeOut(20.0);
  MainDraw->Board->Clear();
  MainDraw->Flip();
  Reset();
  Fresh = false;
}

void TZetTitleScene::Update() {
  if (!Started) {
    Start();
    return;
  }
  CommandWindow.Update();
  // Only a fresh press counts, and only once the window reports Ready.
  if (!CommandWindow.Ready() || !MainInput || (MainInput->Pressed & kDecisionBit) == 0) return;
  switch (CommandWindow.CursorIndex) {
    case kNewGameRow:
      if (ZetgSystem) {
        ZetgSystem->PlaySound(ZetgSystem->DecisionSound());
        ZetgSystem->FadeOutMusic(800);
      }
      Leave();
      // The music fades over these 48 frames after the screen is already dark, then stops, and 16
      // silent frames pass before the field takes over.
      for (int i = 0; i < kNewGameFadeFrames; ++i) MainDraw->WaitFrame();
      if (ZetgSystem) ZetgSystem->StopMusic();
      for (int i = 0; i < kNewGameSilentFrames; ++i) MainDraw->WaitFrame();
      SetSceneId(kSceneField);
      // NewGame clears every saved object and teleports to the start position; it raises when the
      // map tree has no start position.
      if (GameSaveData) GameSaveData->NewGame();
      if (FieldScene) FieldScene->FadeIn(3.0);
      break;
    case kContinueRow:
      // A disabled Continue only buzzes; the scene stays as it is.
      if (!ContinueEnabled) {
        if (ZetgSystem) ZetgSystem->PlaySound(ZetgSystem->BuzzerSound());
        break;
      }
      if (ZetgSystem) ZetgSystem->PlaySound(ZetgSystem->DecisionSound());
      Leave();
      SetSceneId(kSceneSaveFile);
      if (SaveFileScene) {
        // The save-file scene is opened for loading, with ReturnToMenu off.
        SaveFileScene->SaveMode = false;
        SaveFileScene->ReturnToMenu = false;
      }
      break;
    case kShutdownRow:
      if (ZetgSystem) {
        ZetgSystem->PlaySound(ZetgSystem->DecisionSound());
        ZetgSystem->FadeOutMusic(400);
      }
      FadeOut(4.0);
      // The form closes at the next frame wait.
      MainDraw->Terminate();
      break;
    default:
      break;
  }
}

void TZetTitleScene::Draw() {
  // Nothing is drawn before Start has run or while there is no board.
  if (!Started || !MainDraw || !MainDraw->Board) return;
  TGlimmerBoard& board = *MainDraw->Board;
  TZetSystemGraphic* graphic = ZetgSystem ? ZetgSystem->SystemGraphic() : nullptr;
  board.FillRect(TRect{0, 0, kBoardWidth, kBoardHeight}, graphic ? graphic->BackColor() : 0);
  // The sheet holds the logo while LogoPending is set and the title picture when ShowTitleScreen
  // is set; otherwise Start has freed it.
  if (LogoPending || ShowTitleScreen) board.Draw(0, 0, Picture, Picture.BoundsRect());
  CommandWindow.Paint();
}

}  // namespace kestrel
