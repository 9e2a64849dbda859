// The game-over scene (scene id 7).
#pragma once

#include "graphics/GlimmerSheet.h"
#include "scenes/ZS_Base.h"

namespace kestrel {

// Shows the game-over picture until Decision or Cancel, then restarts the
// program at the title.
class TZetGameOverScene : public TZetScene {
 public:
  // The picture sheet, then Reset.
  TZetGameOverScene();

  // Back to not started; frees the picture.
  void Reset() override;
  // One frame: Start on the first, then a Decision or Cancel press leaves.
  void Update() override;
  // Black, then the picture.
  void Draw() override;

  // Loads the game-over picture and fades it in over 100 frames.
  void Start();
  // Fades out over 100 frames, resets and raises the display's reset exception.
  [[noreturn]] void Leave();

  TGlimmerSheet Picture;
  bool Started = false;
};

// The program's game-over scene.
extern TZetGameOverScene* GameOverScene;

}  // namespace kestrel
