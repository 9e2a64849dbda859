/*
 * Shows a full-board game-over picture: the first Update only runs Start, which loads the picture
 * and fades in, and later Updates call Leave once a press matches either of the two input bits in
 * kDecisionOrCancel. Draw paints nothing until Start has set Started.
 */
#include "scenes/ZS_GameOver.h"

#include <string>

#include "data/ErrorMessage.h"
#include "data/RuntimeData.h"
#include "data/ZD_System.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"

namespace kestrel {

TZetGameOverScene* GameOverScene = nullptr;

namespace {

// Both bits are tested together, so either press alone is enough.
constexpr uint32_t kDecisionOrCancel = 0x10 | 0x20;

}  // namespace

TZetGameOverScene::TZetGameOverScene() { Reset(); }

void TZetGameOverScene::Reset() {
  TZetScene::Reset();
  Started = false;
  Picture.FreeImage();
}

void TZetGameOverScene::Start() {
  Picture.SetSize(kBoardWidth, kBoardHeight);
  // Without system data the name is empty, and the error message then names an empty file.
  const std::string name = ZetSystem ? ZetSystem->GameOverPicture : std::string();
  const std::string path = FindImageFile("GameOver", name);
  if (path.empty()) throw EFOpenError("Cannot open file \"" + name + "\"");
  Picture.LoadFromFile(path, true);
  Started = true;
  FadeIn(1.0);
}

void TZetGameOverScene::Leave() {
  FadeOut(1.0);
  Reset();
  MainDraw->Reset();
}

void TZetGameOverScene::Update() {
  if (!Started) {
    Start();
    return;
  }
  if (MainInput && (MainInput->Pressed & kDecisionOrCancel) != 0) Leave();
}

void TZetGameOverScene::Draw() {
  // Nothing is drawn before the picture is loaded or while there is no board.
  if (!Started || !MainDraw || !MainDraw->Board) return;
  TGlimmerBoard& board = *MainDraw->Board;
  board.FillRect(TRect{0, 0, kBoardWidth, kBoardHeight}, 0);
  board.Draw(0, 0, Picture, Picture.BoundsRect());
}

}  // namespace kestrel
