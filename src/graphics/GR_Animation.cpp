/*
 * Plays one battle animation record against two cell sheets. SetAnimation binds the record,
 * LoadCells fills a plain sheet and a copy that BuildMirroredCells flips, and BuildTimingTables
 * turns the cues into per-frame flash and shake tables. Every draw goes through DrawCellWith,
 * which picks the sheet by the mirror flag and cuts the cell from the five-column grid. Before
 * each draw it sets screen flash, tone, tint and opacity on that sheet, so these settings are
 * shared sheet state.
 */
#include "graphics/GR_Animation.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "audio/Cadenza.h"
#include "data/RuntimeData.h"
#include "data/ZD_Animation.h"

namespace kestrel {

namespace {

constexpr char kSilence[] = "(OFF)";

int32_t CellSize(bool large) { return large ? TZetAnimationGraphic::kLargeCellSize : TZetAnimationGraphic::kCellSize; }

// A real flash level rounded to the nearest integer, halves to even.
int32_t RoundLevel(double level) {
  if (!std::isfinite(level)) return 0;
  // Clamped before the cast because converting an out-of-range double to int32_t is undefined; by
  // default 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int32_t>(std::clamp(std::nearbyint(level), -2147483648.0, 2147483647.0));
}

}  // namespace

TZetAnimationGraphic::TZetAnimationGraphic() {
  fCells.AutoSize = true;
  fCells.Transparent = true;
  fMirroredCells.AutoSize = true;
  fMirroredCells.Transparent = true;
}

void TZetAnimationGraphic::Clear() {
  fImageName.clear();
  fMirror = false;
  fCells.Clear();
  fMirroredCells.Clear();
}

void TZetAnimationGraphic::SetAnimation(TZetAnimationItem* animation, bool mirror, bool noFlash) {
  fAnimation = animation;
  fMirror = mirror;
  // fAnimation is set first because LoadCells reads its LargeCells flag; a null record loads under
  // an empty name and leaves the sheets empty.
  LoadCells(animation != nullptr ? animation->Picture : std::string());
  BuildTimingTables(noFlash);
}

void TZetAnimationGraphic::LoadCells(const std::string& name) {
  // The same name is loaded again when the cell size changed: the image then
  // comes from the other folder.
  const bool large = fAnimation != nullptr && fAnimation->LargeCells;
  // Example: giving a record large cells under the same picture name reloads from Battle2 instead
  // of returning here.
  if (name == fImageName && large == fLoadedLarge) return;
  fImageName = name;
  fLoadedLarge = large;
  fCells.Clear();
  fMirroredCells.Clear();
  if (fAnimation == nullptr) return;
  std::string path;
  FindResourceFile(name, large ? "Battle2" : "Battle", ImageExtensions, 2, path);
  try {
    // Both sheets read the same file; BuildMirroredCells then overwrites the second cell by cell
    // with its mirror.
    fCells.LoadFromFile(path, true);
    fMirroredCells.LoadFromFile(path, true);
  } catch (...) {
    // On a failed load both sheets are emptied so neither keeps a half-loaded or older image, and
    // the error goes on to the caller.
    fCells.Clear();
    fMirroredCells.Clear();
    throw;
  }
  BuildMirroredCells(CellSize(large));
}

void TZetAnimationGraphic::BuildMirroredCells(int32_t size) {
  // Each of the five cell columns is reversed within itself, row by row, so
  // every cell stays at its own place, mirrored.
  const int32_t width = std::min(fCells.Width(), fMirroredCells.Width());
  const int32_t height = std::min(fCells.Height(), fMirroredCells.Height());
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* source = fCells.ScanLine(y);
    uint8_t* dest = fMirroredCells.ScanLine(y);
    for (int32_t column = 0; column < kCellsPerRow; ++column) {
      const int32_t left = column * size;
      // With 96-pixel cells, column 2 covers bytes 192..287 and byte 192 goes to 287. A 400-wide
      // image cuts column 4 to bytes 384..399, which are reversed on their own.
      if (left >= width) break;
      const int32_t right = std::min(left + size, width);
      std::reverse_copy(source + left, source + right, dest + left);
    }
  }
}

void TZetAnimationGraphic::BuildTimingTables(bool noFlash) {
  if (fAnimation == nullptr) return;
  const int n = fAnimation->FrameCount() + kTrailingFrames;
  // assign resets every table to zero on each call, sized to the frame count plus kTrailingFrames
  // so flashes starting near the last frame still fit.
  fTargetFlash.assign(static_cast<size_t>(n), TZetAnimationFlash{});
  fScreenFlash.assign(static_cast<size_t>(n), TZetAnimationFlash{});
  fShake.assign(static_cast<size_t>(n), 0);
  if (noFlash) return;
  for (int i = 0; i < fAnimation->Cues.Count(); ++i) {
    const TZetAnimationTimingItem* cue = fAnimation->Cues.ItemAt(i);
    const int64_t f = cue->Frame;
    // A cue at frame f (from 1) touches table entries f-1..f+4, the cue's own frame and the five
    // after it, clipped to the table.
    for (int64_t j = std::max<int64_t>(f - 1, 0); j <= f + 4 && j < n; ++j) {
      // The level fades by a sixth a frame from seven sixths of FlashLevel, capped at 31:
      // FlashLevel 24 at f=3 gives 28, 24, 20, 16, 12, 8.
      const int64_t level = std::min<int64_t>(31, int64_t{cue->FlashLevel} * (f - j + 6) / 6);
      const TZetAnimationFlash flash{cue->FlashRed, cue->FlashGreen, cue->FlashBlue, static_cast<int32_t>(level)};
      // Flash kind 1 writes the target table, 2 the screen table, and any other kind neither; a
      // later cue overwrites an earlier one on shared entries.
      if (cue->Flash == 1) fTargetFlash[static_cast<size_t>(j)] = flash;
      if (cue->Flash == 2) fScreenFlash[static_cast<size_t>(j)] = flash;
      // Shake is written for every cue whatever its flash kind, so a later cue's shake, even 0,
      // replaces an earlier one on overlapping entries.
      fShake[static_cast<size_t>(j)] = static_cast<int16_t>(cue->Shake);
    }
  }
}

void TZetAnimationGraphic::DrawCell(TGlimmerBoard& board, int32_t x, int32_t y, int frame, int cellIndex,
                                    bool applyScreenFlash, bool large) {
  DrawCellWith(board, x, y, frame, cellIndex, applyScreenFlash, large, nullptr);
}

void TZetAnimationGraphic::DrawCellTinted(TGlimmerBoard& board, int32_t x, int32_t y, int frame, int cellIndex,
                                          int32_t flashRed, int32_t flashGreen, int32_t flashBlue, double flashLevel,
                                          bool applyScreenFlash, bool large) {
  const TZetAnimationFlash tint{flashRed, flashGreen, flashBlue, RoundLevel(flashLevel)};
  DrawCellWith(board, x, y, frame, cellIndex, applyScreenFlash, large, &tint);
}

void TZetAnimationGraphic::DrawFrame(TGlimmerBoard& board, int32_t x, int32_t y, int frame, bool large) {
  if (fAnimation == nullptr) return;
  const TZetAnimationPatternItem* pattern = fAnimation->Frames.ItemAt(frame);
  if (frame < 0 || pattern == nullptr) return;
  for (int i = 0; i < pattern->Cells.Count(); ++i) {
    if (pattern->Cells.ItemAt(i)->Visible) DrawCellWith(board, x, y, frame, i, true, large, nullptr);
  }
}

void TZetAnimationGraphic::DrawFrameTinted(TGlimmerBoard& board, int32_t x, int32_t y, int frame, int32_t flashRed,
                                           int32_t flashGreen, int32_t flashBlue, double flashLevel, bool large) {
  if (fAnimation == nullptr) return;
  const TZetAnimationPatternItem* pattern = fAnimation->Frames.ItemAt(frame);
  if (frame < 0 || pattern == nullptr) return;
  const TZetAnimationFlash tint{flashRed, flashGreen, flashBlue, RoundLevel(flashLevel)};
  for (int i = 0; i < pattern->Cells.Count(); ++i) {
    if (pattern->Cells.ItemAt(i)->Visible) DrawCellWith(board, x, y, frame, i, true, large, &tint);
  }
}

void TZetAnimationGraphic::DrawCellWith(TGlimmerBoard& board, int32_t x, int32_t y, int frame, int cellIndex,
                                        bool applyScreenFlash, bool large, const TZetAnimationFlash* tint) {
  // A frame or cell the record does not have draws nothing.
  if (fAnimation == nullptr || frame < 0 || cellIndex < 0) return;
  const TZetAnimationPatternItem* pattern = fAnimation->Frames.ItemAt(frame);
  if (pattern == nullptr) return;
  const TZetAnimationCellItem* cell = pattern->Cells.ItemAt(cellIndex);
  if (cell == nullptr) return;

  TGlimmerSheet& sheet = fMirror ? fMirroredCells : fCells;
  // Mirroring flips the horizontal offset around x: with x 160 and cell X 40 the cell sits at 200,
  // or at 120 when mirrored.
  const int64_t cellX = fMirror ? int64_t{x} - cell->X : int64_t{x} + cell->X;
  const int64_t cellY = int64_t{y} + cell->Y;
  const int32_t size = CellSize(large);
  const int64_t n = cell->Cell;
  if (n < 0) return;
  // Cell numbers run through a five-wide grid: cell 7 with 96-pixel cells is column 2, row 1, so
  // its source starts at (192, 96).
  const int64_t left = (n % kCellsPerRow) * size;
  const int64_t top = (n / kCellsPerRow) * size;
  if (top > INT32_MAX - size) return;
  const TRect source = Rect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left + size),
                            static_cast<int32_t>(top + size));

  // Frames past the screen-flash table, or draws without screen flash, reset the sheet's screen
  // colour so an earlier draw's flash does not carry over.
  if (applyScreenFlash && frame < static_cast<int>(fScreenFlash.size())) {
    const TZetAnimationFlash& flash = fScreenFlash[static_cast<size_t>(frame)];
    sheet.ScreenColor.SetFlash(flash.Red, flash.Green, flash.Blue, flash.Level, true);
  } else {
    sheet.ScreenColor.Reset(true);
  }
  // A plain draw sets the cell's tone only: a flash left by an earlier tinted
  // draw stays on the sheet, as the battle sprites that mix both draws expect.
  if (tint != nullptr)
    sheet.OwnColor.SetAll(cell->Red, cell->Green, cell->Blue, cell->Saturation, tint->Red, tint->Green, tint->Blue,
                          tint->Level, true);
  else
    sheet.OwnColor.SetTone(cell->Red, cell->Green, cell->Blue, cell->Saturation, true);
  // Transparency 0..100 maps to opacity 255..0: transparency 40 gives 60*255/100 = 153.
  sheet.Opacity = static_cast<int32_t>((100 - int64_t{cell->Transparency}) * 255 / 100);

  const int32_t half = size / 2;
  const auto clampPos = [](int64_t v) {
    // Positions are clamped to half the int32 range so a far-off cell cannot wrap around when
    // converted from 64 bits.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
  };
  board.DrawZoomed(clampPos(cellX), clampPos(cellY), sheet, source, half, half, cell->Zoom / 100.0);
}

void TZetAnimationGraphic::PlayFrameSounds(int frame) const {
  if (fAnimation == nullptr) return;
  for (int i = 0; i < fAnimation->Cues.Count(); ++i) {
    const TZetAnimationTimingItem* cue = fAnimation->Cues.ItemAt(i);
    // Cue frames count from 1 and frame from 0, so drawing frame 0 plays the cues set at frame 1.
    if (int64_t{cue->Frame} != int64_t{frame} + 1 || cue->Sound.Name == kSilence) continue;
    const std::string file = FindSoundFile(cue->Sound.Name);
    CadenzaPlaySound(file.c_str(), cue->Sound.Volume, cue->Sound.Tempo, cue->Sound.Balance);
  }
}

TZetAnimationFlash TZetAnimationGraphic::TargetFlashAt(int frame) const {
  if (frame < 0 || frame >= static_cast<int>(fTargetFlash.size())) return TZetAnimationFlash{};
  return fTargetFlash[static_cast<size_t>(frame)];
}

TZetAnimationFlash TZetAnimationGraphic::ScreenFlashAt(int frame) const {
  if (frame < 0 || frame >= static_cast<int>(fScreenFlash.size())) return TZetAnimationFlash{};
  return fScreenFlash[static_cast<size_t>(frame)];
}

int32_t TZetAnimationGraphic::ShakeAt(int frame) const {
  if (frame < 0 || frame >= static_cast<int>(fShake.size())) return 0;
  return fShake[static_cast<size_t>(frame)];
}

int32_t TZetAnimationGraphic::LastTimingFrame() const {
  if (fAnimation == nullptr || fAnimation->Cues.Count() == 0) return 0;
  return std::min(fAnimation->Cues.ItemAt(fAnimation->Cues.Count() - 1)->Frame, kMaxTimingFrame);
}

}  // namespace kestrel
