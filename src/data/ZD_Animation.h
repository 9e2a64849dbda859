// Battle animations of the database: cell animations played on battlers or
// over the screen, with their frames, cells and timed cues.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/Catalog.h"
#include "data/ZD_System.h"

namespace kestrel {

// One timed cue of an animation: a sound, a flash and a shake at one frame.
class TZetAnimationTimingItem : public TCatalogItem {
 public:
  explicit TZetAnimationTimingItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Frame 0, silent sound, no flash (full white at full level), no shake.
  void Clear() override;

  int32_t Frame = 0;       // frame number, from 1
  TZetSound Sound;         // "(OFF)" plays nothing
  uint8_t Flash = 0;       // 0 none, 1 the target, 2 the whole screen
  int32_t FlashRed = 31;   // 0..31
  int32_t FlashGreen = 31; // 0..31
  int32_t FlashBlue = 31;  // 0..31
  int32_t FlashLevel = 31; // 0..31
  int32_t Shake = 0;       // 0 none, 1 the target, 2 the whole screen
};

// The cues of an animation.
class TZetAnimationTiming : public TCatalogOf<TZetAnimationTimingItem> {
 public:
  // The cue at a list position, or null at or past the end.
  TZetAnimationTimingItem* ItemAt(int index) const { return ItemByIndex(index); }
};

// One cell drawn in a frame.
class TZetAnimationCellItem : public TCatalogItem {
 public:
  explicit TZetAnimationCellItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Visible cell 0 at the anchor, neutral zoom and tone, opaque.
  void Clear() override;

  bool Visible = true;
  int32_t Cell = 0;           // cell number in the image, 5 cells per row
  int32_t X = 0;              // pixels from the anchor
  int32_t Y = 0;              // pixels from the anchor
  int32_t Zoom = 100;         // percent
  int32_t Red = 100;          // tone, percent
  int32_t Green = 100;        // tone, percent
  int32_t Blue = 100;         // tone, percent
  int32_t Saturation = 100;   // percent
  int32_t Transparency = 0;   // percent
};

// The cells of one frame, drawn in list order.
class TZetAnimationCell : public TCatalogOf<TZetAnimationCellItem> {
 public:
  // The cell at a list position, or null at or past the end.
  TZetAnimationCellItem* ItemAt(int index) const { return ItemByIndex(index); }
};

// One frame of an animation: its cells.
class TZetAnimationPatternItem : public TCatalogItem {
 public:
  explicit TZetAnimationPatternItem(int32_t id = 0);
  TZetAnimationPatternItem(const TZetAnimationPatternItem&) = delete;
  TZetAnimationPatternItem& operator=(const TZetAnimationPatternItem&) = delete;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // No cells.
  void Clear() override;

  TZetAnimationCell Cells;
};

// The frames of an animation.
class TZetAnimationPattern : public TCatalogOf<TZetAnimationPatternItem> {
 public:
  // The frame at a list position, or null at or past the end.
  TZetAnimationPatternItem* ItemAt(int index) const { return ItemByIndex(index); }
};

// One battle animation. It keeps the exact bytes it was loaded from, so that
// loading the same database again skips it instead of parsing it.
class TZetAnimationItem : public TCatalogItem {
 public:
  static constexpr int kDefaultFrames = 20;

  explicit TZetAnimationItem(int32_t id = 0);
  TZetAnimationItem(const TZetAnimationItem&) = delete;
  TZetAnimationItem& operator=(const TZetAnimationItem&) = delete;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Table defaults with 20 empty frames; the next load parses the record.
  void Clear() override;
  // Parses the record when asked to (or when its bytes differ from the kept
  // ones); otherwise steps over the kept record's bytes.
  void LoadFromStream(TStream& stream) override;
  // Writes the kept bytes, serialising the record first when asked to.
  void SaveToStream(TStream& stream) const override;

  // The number of frames.
  int FrameCount() const { return Frames.Count(); }
  // Makes the next load parse the record and the next save serialise it afresh.
  void RequestParse() { parse_ = true; }

  std::string Picture;       // cell image in the asset folder "Battle" or "Battle2"
  bool LargeCells = false;   // 128-pixel cells from "Battle2" instead of 96-pixel ones
  TZetAnimationTiming Cues;
  uint8_t Scope = 0;         // 0 drawn on each target, 1 once for the whole screen
  uint8_t Position = 2;      // on a target: 0 top, 1 middle, 2 bottom
  TZetAnimationPattern Frames;

 private:
  mutable std::vector<uint8_t> raw_;  // the record's bytes as last loaded or saved
  mutable bool parse_ = true;
};

// The battle animations of the database, ID = animation ID from 1.
class TZetAnimation : public TCatalogOf<TZetAnimationItem> {
 public:
  // The animation with this ID from the database; raises the missing-animation message when absent.
  static TZetAnimationItem* GetByID(int32_t animationId);
  // The animation at a list position of the database; raises the missing-animation message when absent.
  static TZetAnimationItem* GetByIndex(int index);

  // Loads or saves the record at a list position, always parsing or serialising it afresh.
  void LoadItemFromStream(int index, TStream& stream) override;
  void SaveItemToStream(int index, TStream& stream) const override;
  // Loads the list, keeping items of the same ID so that unchanged records
  // are skipped; items beyond the stream's count are removed. A failed load
  // leaves the list empty.
  void LoadFromStream(TStream& stream) override;
};

extern TZetAnimation* ZetAnimation;

}  // namespace kestrel
