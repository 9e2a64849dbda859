// The base of the nine scenes: two work boards, the blocking frame step,
// brightness fades, the white flash and the screen transitions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GlimmerSheet.h"

namespace kestrel {

class TZetSound;
class TZetgSystem;

// The base class of every scene: gives it two full-screen work boards, the
// frame step for its own animations and waits, fades of the screen
// brightness, a white flash and the transition kinds 0..20 that erase and
// reveal the screen.
class TZetScene {
 public:
  // Transition kinds.
  static constexpr int kTransitionFade = 0;
  static constexpr int kTransitionRandomBlocks = 1;
  static constexpr int kTransitionBlocksDown = 2;
  static constexpr int kTransitionBlocksUp = 3;
  static constexpr int kTransitionBlinds = 4;
  static constexpr int kTransitionHorizontalComb = 5;
  static constexpr int kTransitionVerticalComb = 6;
  static constexpr int kTransitionClosingFrame = 7;
  static constexpr int kTransitionCentreRectangle = 8;
  static constexpr int kTransitionScrollUp = 9;
  static constexpr int kTransitionScrollDown = 10;
  static constexpr int kTransitionScrollLeft = 11;
  static constexpr int kTransitionScrollRight = 12;
  static constexpr int kTransitionSplitVertical = 13;
  static constexpr int kTransitionSplitHorizontal = 14;
  static constexpr int kTransitionSplitFourWays = 15;
  static constexpr int kTransitionZoom = 16;
  static constexpr int kTransitionMosaic = 17;
  static constexpr int kTransitionWave = 18;
  static constexpr int kTransitionInstant = 19;
  static constexpr int kTransitionNone = 20;
  // Steps of every animated transition (frame slots).
  static constexpr int kTransitionSteps = 41;

  // Creates both work boards at 320x240.
  TZetScene();
  // Frees both boards.
  virtual ~TZetScene();
  TZetScene(const TZetScene&) = delete;
  TZetScene& operator=(const TZetScene&) = delete;

  // Clears both boards to black; scenes extend it to return to their not-started state.
  virtual void Reset();
  // Draws the scene's current picture onto the main board.
  virtual void Draw() = 0;
  // One frame of the scene's logic, called by the frame loop for the current scene id.
  virtual void Update() {}

  // One frame of a blocking sequence: draws and presents unless the display
  // lags, then waits for the next frame time.
  void DrawAndWait();
  // Raises the main board's brightness to 100 by `step` a frame, then
  // presents the scene and forgets keys pressed meanwhile.
  void FadeIn(double step);
  // Lowers the main board's brightness to 0 by `step` a frame, then presents
  // the scene and forgets keys pressed meanwhile.
  void FadeOut(double step);
  // Two white flashes of 10 frames each, ending at brightness 100.
  void Flash();
  // Reveals the scene from the current screen with a transition kind.
  void ShowWithTransition(int32_t kind);
  // Erases the scene to black with a transition kind; the brightness is 0 afterwards.
  void HideWithTransition(int32_t kind);
  // The transition animation from OldFrame to NewFrame on the main board.
  void RunTransition(bool show, int32_t kind);
  // Blends OldFrame into NewFrame over 41 frames (kind 0 at full brightness).
  void CrossFade();

  // The picture a transition starts from.
  std::unique_ptr<TGlimmerBoard> OldFrame;
  // The picture a transition ends on.
  std::unique_ptr<TGlimmerBoard> NewFrame;

 private:
  // The animated kinds 1..18 and the empty kind 20.
  void RunSteppedTransition(bool show, int32_t kind);
  void DrawTransitionStep(bool show, int32_t kind, int32_t step, const std::vector<int32_t>& blocks);
  // Whether the display keeps up well enough to present this frame.
  bool ShouldPresent() const;
};

// The block order of kinds 1, 2 and 3 (indices of the 4800 4x4 blocks).
std::vector<int32_t> TransitionBlockOrder(int32_t kind);
// Copies block `block` (0..4799) of `source` onto `dest` at the same place.
void CopyTransitionBlock(TGlimmerBoard& dest, const TGlimmerBoard& source, int32_t block);
// Every pixel of `dest` := old * (256 - w) + new * (w + 1), shifted right 8,
// channel by channel in RGB565; w is 0..256.
void BlendBoards(TGlimmerBoard& dest, const TGlimmerBoard& oldFrame, const TGlimmerBoard& newFrame, int32_t weight);
// Draws `source` onto `dest` in squares of `size` pixels with a random phase.
void DrawMosaic(TGlimmerBoard& dest, const TGlimmerBoard& source, int32_t size);
// Draws `source` onto `dest` with every row shifted along a sine wave of amplitude `amplitude`.
void DrawWave(TGlimmerBoard& dest, const TGlimmerBoard& source, int32_t amplitude);
// Enlarges the rectangle `sourceRect` of `source` onto the whole of `dest`
// (nearest neighbour); an empty rectangle draws nothing.
void StretchBoard(TGlimmerBoard& dest, const TGlimmerBoard& source, const TRect& sourceRect);
// The rectangle that the zoom transition enlarges onto the screen at step
// 0..40, zooming on the screen point `focus`.
TRect ZoomSourceRect(bool show, int32_t step, TPoint focus);

// The scene id stored in the live system state (0 field .. 8 debug); 255,
// which selects no scene, while there is no live system state.
uint8_t CurrentSceneId();
// Writes the scene id into the live system state (switches the scene).
void SetSceneId(uint8_t id);
// Adds 1 to the live system state's frame counter.
void CountFrame();

// One number printed by a printf format ("%6d", "x %2d", ...).
std::string FormatInt(const char* format, int32_t value);
// Plays one of the live system state's sounds (its cursor, decision, cancel
// or buzzer sound, ...); nothing without a live system state.
void PlaySystemSound(const TZetSound& (TZetgSystem::*which)() const);

}  // namespace kestrel
