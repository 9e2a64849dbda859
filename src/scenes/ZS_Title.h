// The title scene (scene id 6): the start-up logo once a run, the title
// picture and music, and the new game / continue / shutdown commands.
#pragma once

#include "graphics/GlimmerSheet.h"
#include "scenes/GameWindows.h"
#include "scenes/ZS_Base.h"

namespace kestrel {

// Shows the program's logo once per run, then the game's title picture with
// its music and a three-row command window, and acts on the chosen command.
class TZetTitleScene : public TZetScene {
 public:
  // Command rows.
  static constexpr int32_t kNewGameRow = 0;
  static constexpr int32_t kContinueRow = 1;
  static constexpr int32_t kShutdownRow = 2;

  // The picture sheet, the command window, then Reset.
  TZetTitleScene();

  // Back to not started and fresh; frees the picture and hides the window.
  void Reset() override;
  // One frame: Start on the first, then the command window and the chosen command.
  void Update() override;
  // The background colour, the picture while it is shown, the command window.
  void Draw() override;

  // The logo and the title screen, the save scan and the command window.
  void Start();
  // The logo: fade in, 20 frames, up to 60 more unless Decision is held, fade out.
  void ShowLogo();
  // Fades out to black and resets, remembering that the title was left.
  void Leave();

  TGlimmerSheet Picture;  // the logo, then the title picture
  TZetWindow CommandWindow;
  bool Started = false;
  bool Fresh = true;  // false once left, so a return skips the opening effects
  bool ContinueEnabled = false;  // a save slot holds a game
};

// The program's title scene.
extern TZetTitleScene* TitleScene;

}  // namespace kestrel
