// The save and load scene (scene id 5): fifteen slot windows, three visible
// at a time under a help line, scrolling smoothly.
#pragma once

#include <array>
#include <memory>

#include "graphics/GlimmerSheet.h"
#include "scenes/GameWindows.h"
#include "scenes/ZS_Base.h"
#include "world/ZGD_ScripterMap.h"

namespace kestrel {

// One save slot: the slot number, the leader's name, level and HP and up to four faces.
class TZetSaveFileWindow : public TZetWindow {
 public:
  static constexpr int kFaceCount = 4;
  static constexpr int32_t kFaceSize = 48;

  // The base window and the four transparent 48x48 face sheets.
  TZetSaveFileWindow();

  // Shows what the header of `slot`'s save file holds; an empty slot shows
  // only its label (grey in load mode).
  void Setup(int slot, bool saveMode);
  // The base paint, then the faces while the window is visible.
  void Paint() override;

  std::array<TGlimmerSheet, kFaceCount> FaceSheets;
  int Slot = 1;
  double Timestamp = 0;  // above 0: the slot holds a save
};

// Picks one of the fifteen slots to save the running game to or to load a game from.
class TZetSaveFileScene : public TZetScene, public TZetgSaveMenu {
 public:
  static constexpr int kSlotCount = 15;
  static constexpr int kVisibleSlots = 3;
  static constexpr int32_t kSlotHeight = 64;
  static constexpr int32_t kScrollStep = 8;

  TZetSaveFileScene();

  // Back to load mode without menu return, not started, the first slot.
  void Reset() override;
  // One frame: Start on the first, then scrolling, cursor, decision and cancel.
  void Update() override;
  // The visible slot windows, the help line, the masking bands and the arrows.
  void Draw() override;
  // Save mode, back to the map afterwards (an event script's save command).
  void OpenForSaving() override;

  // Sets up the help line and every slot window and places the cursor.
  void Start();
  // Fades out and clears the screen; the mode stays.
  void Leave();
  // The slot window of a slot 1..15.
  TZetSaveFileWindow& SlotWindow(int slot) { return *SlotWindows[static_cast<size_t>(slot - 1)]; }

  TZetHelpWindow HelpWindow;
  std::array<std::unique_ptr<TZetSaveFileWindow>, kSlotCount> SlotWindows;
  bool Started = false;
  bool SaveMode = false;
  bool ReturnToMenu = false;
  int TopSlot = 1;
  int CursorSlot = 1;
  int32_t FrameCounter = 0;
  int32_t ScrollOffset = 0;

 private:
  void MoveCursor(int delta);
  void Decide();
};

// The program's save and load scene.
extern TZetSaveFileScene* SaveFileScene;

}  // namespace kestrel
