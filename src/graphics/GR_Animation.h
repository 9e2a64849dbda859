// The graphic of one playing battle animation: its cell image and a mirrored
// copy, the per-frame flash and shake tables built from its cues, the drawing
// of a frame's cells and the playing of a frame's sounds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/GlimmerSheet.h"

namespace kestrel {

class TZetAnimationItem;

// A flash per frame: colour 0..31 a channel and level 0..31.
struct TZetAnimationFlash {
  int32_t Red = 0;
  int32_t Green = 0;
  int32_t Blue = 0;
  int32_t Level = 0;
  bool operator==(const TZetAnimationFlash&) const = default;
};

// Plays one battle animation record: loads its cells from "Battle" (96-pixel
// cells) or "Battle2" (128-pixel cells), draws any frame's cells zoomed,
// toned and translucent, and answers the flash and shake of every frame.
class TZetAnimationGraphic {
 public:
  static constexpr int32_t kCellSize = 96;        // pixels
  static constexpr int32_t kLargeCellSize = 128;  // pixels
  static constexpr int kCellsPerRow = 5;
  // Frames the timing tables run on past the record's last frame.
  static constexpr int kTrailingFrames = 10;
  // LastTimingFrame never answers more than this.
  static constexpr int32_t kMaxTimingFrame = 20;

  // Both cell sheets, sized by their image and with index 0 see-through.
  TZetAnimationGraphic();
  TZetAnimationGraphic(const TZetAnimationGraphic&) = delete;
  TZetAnimationGraphic& operator=(const TZetAnimationGraphic&) = delete;

  // Forgets the image name and the mirror flag and clears both sheets.
  void Clear();
  // Binds a record (not owned, may be null) drawn mirrored or not, loads its
  // cells and builds the timing tables (all zero with noFlash).
  void SetAnimation(TZetAnimationItem* animation, bool mirror, bool noFlash);
  // Loads the cell image `name` of the bound record and its mirrored copy;
  // does nothing when the same image of the same cell size is loaded. Raises
  // when the file is missing or unreadable.
  void LoadCells(const std::string& name);
  // Fills the target-flash, screen-flash and shake tables from the record's cues.
  void BuildTimingTables(bool noFlash);
  // Draws cell `cellIndex` of frame `frame` (from 0) centred on (x, y) plus its offset.
  void DrawCell(TGlimmerBoard& board, int32_t x, int32_t y, int frame, int cellIndex, bool applyScreenFlash,
                bool large);
  // Draws every visible cell of a frame in list order, with the screen flash.
  void DrawFrame(TGlimmerBoard& board, int32_t x, int32_t y, int frame, bool large);
  // DrawCell with the cells flashed in the given colour (0..31) at
  // flashLevel (rounded to the nearest integer, halves to even).
  void DrawCellTinted(TGlimmerBoard& board, int32_t x, int32_t y, int frame, int cellIndex, int32_t flashRed,
                      int32_t flashGreen, int32_t flashBlue, double flashLevel, bool applyScreenFlash, bool large);
  // DrawFrame with the cells flashed in the given colour.
  void DrawFrameTinted(TGlimmerBoard& board, int32_t x, int32_t y, int frame, int32_t flashRed, int32_t flashGreen,
                       int32_t flashBlue, double flashLevel, bool large);
  // Plays the sounds of the cues of frame `frame` (from 0) except "(OFF)".
  void PlayFrameSounds(int frame) const;
  // The target's flash in a frame; no flash outside the tables.
  TZetAnimationFlash TargetFlashAt(int frame) const;
  // The screen's flash in a frame; no flash outside the tables.
  TZetAnimationFlash ScreenFlashAt(int frame) const;
  // The shake of a frame: 0 none, 1 the target, 2 the screen; 0 outside the tables.
  int32_t ShakeAt(int frame) const;
  // The frame number (from 1) of the last cue in list order, at most 20; 0 without cues.
  int32_t LastTimingFrame() const;

  // The bound record, or null.
  TZetAnimationItem* Animation() const { return fAnimation; }
  // The cell image name of the last load.
  const std::string& ImageName() const { return fImageName; }
  // Whether cells are drawn mirrored.
  bool Mirror() const { return fMirror; }
  // Draws the bound record's cells mirrored or not from now on.
  void SetMirror(bool mirror) { fMirror = mirror; }
  // The cell image and its mirrored copy.
  TGlimmerSheet& Cells() { return fCells; }
  TGlimmerSheet& MirroredCells() { return fMirroredCells; }
  // The number of entries of each timing table (frame count + 10 once built).
  int TableSize() const { return static_cast<int>(fShake.size()); }

 private:
  // Makes every cell of MirroredCells the left-to-right mirror of the same cell of Cells.
  void BuildMirroredCells(int32_t size);
  // The shared body of DrawCell and DrawCellTinted; a null tint means none.
  void DrawCellWith(TGlimmerBoard& board, int32_t x, int32_t y, int frame, int cellIndex, bool applyScreenFlash,
                    bool large, const TZetAnimationFlash* tint);

  TZetAnimationItem* fAnimation = nullptr;
  std::string fImageName;
  bool fLoadedLarge = false;  // the cell size the image was loaded for
  TGlimmerSheet fCells;
  TGlimmerSheet fMirroredCells;
  std::vector<TZetAnimationFlash> fTargetFlash;
  std::vector<TZetAnimationFlash> fScreenFlash;
  std::vector<int16_t> fShake;
  bool fMirror = false;
};

}  // namespace kestrel
