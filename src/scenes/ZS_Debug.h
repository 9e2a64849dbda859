// The debug scene (scene id 8): in test play the designer looks at and
// changes the game's switches and variables, a page of 100 IDs at a time.
#pragma once

#include <cstdint>
#include <string>

#include "scenes/GameWindows.h"
#include "scenes/ZS_Base.h"

namespace kestrel {

// What the scene remembers from one visit to the next for the whole run
// (not saved, not touched by a reset).
extern uint8_t DebugMode;               // 0 switches, 1 variables
extern int32_t DebugSwitchPosition;     // page x 10 + the range row
extern int32_t DebugVariablePosition;   // the same for variables
extern int32_t DebugRightIndex;         // the right window's cursor row when last left

// The ten ranges of ten IDs of the current page.
class TZetDebugLeftWindow : public TZetWindow {
 public:
  void Setup();
  void Refresh() override;
};

// The ten switches or variables of the chosen range.
class TZetDebugRightWindow : public TZetWindow {
 public:
  void Setup();
  void Refresh() override;
};

// The editor of one variable: a sign and seven digits.
class TZetDebugValueWindow : public TZetWindow {
 public:
  void Setup();
  // The sign flips with Up or Down; a digit steps up or down, wrapping without a carry.
  void Update() override;
  void Paint() override;
  // The sign and the digits of Value ("-" or "+" and at least seven digits).
  std::string DigitText() const;

  int32_t Value = 0;
};

// The test-play screen of switches and variables.
class TZetDebugScene : public TZetScene {
 public:
  TZetDebugScene();

  // Not started, windows hidden (the value editor too); the remembered places stay.
  void Reset() override;
  // The soft reset of the program: the main loop does not reset this scene,
  // but an editor left open must not come back into the new game, so the
  // scene closes as a reset closes it, boards untouched.
  void CloseForRestart();
  // One frame: Start on the first, the windows, then the active window's keys.
  void Update() override;
  void Draw() override;
  void Start();
  // Back to the battle when a troop is present, else to the field.
  void Leave();

  bool Started = false;
  TZetDebugLeftWindow LeftWindow;
  TZetDebugRightWindow RightWindow;
  TZetDebugValueWindow ValueWindow;
};

// The program's debug scene.
extern TZetDebugScene* DebugScene;

}  // namespace kestrel
