// The cache of character sheets (walking characters' graphics) and the
// drawing of one character cell with transparency, bush depth and grey tone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/ZD_MapResources.h"
#include "graphics/GlimmerSheet.h"

namespace kestrel {

// The loaded 288x256 "CharSet" sheets by name, with the marks of the ones the
// current map needs, and the drawing of one 24x32 character cell from them.
class TZetCharSetGraphic : public MapCharSetCache {
 public:
  static constexpr int32_t kSheetWidth = 288;   // pixels
  static constexpr int32_t kSheetHeight = 256;  // pixels
  static constexpr int32_t kCellWidth = 24;     // pixels
  static constexpr int32_t kCellHeight = 32;    // pixels
  // Purge frees unused sheets only while at least this many are cached.
  static constexpr int kPurgeThreshold = 20;

  TZetCharSetGraphic() = default;
  ~TZetCharSetGraphic() override;
  TZetCharSetGraphic(const TZetCharSetGraphic&) = delete;
  TZetCharSetGraphic& operator=(const TZetCharSetGraphic&) = delete;

  // Frees every sheet, empties the cache and resets Transparent, TransparencyLevel and Grey.
  void ClearAll();
  // The cache position of `name` (letter case ignored), or -1.
  int IndexOf(const std::string& name) const;
  // Marks the sheet of `name` used and returns its position; a name not yet
  // cached is appended and its file loaded. A failed load raises after the
  // entry was appended (its sheet stays blank).
  int Acquire(const std::string& name) override;
  // The cached sheet at a position; raises the list-index error outside the cache.
  TGlimmerSheet& Sheet(int position);
  // Marks every cached sheet unused.
  void ClearUsedMarks() override;
  // Frees unused sheets from the front while 20 or more are cached; the last
  // entry is never freed, so up to 19 unused sheets stay.
  void Purge() override;
  // Draws walking frame `frame` (3 counts as 1) facing `direction` of
  // `character` (0..7) of the sheet at `position`, centred on x with its
  // bottom line at y. bushKind 0 draws it whole, 1 and 2 draw the lower 11
  // or 16 rows half transparent, 3 draws it all half transparent, others nothing.
  void DrawCharacter(TGlimmerBoard& board, int32_t x, int32_t y, int position, int32_t character, int32_t direction,
                     int32_t frame, int32_t bushKind);

  // The number of cached sheets.
  int Count() const { return static_cast<int>(fNames.size()); }
  // The cached name at a position (not checked).
  const std::string& NameAt(int position) const { return fNames[static_cast<size_t>(position)]; }
  // Whether the sheet at a position is marked used (not checked).
  bool IsUsed(int position) const { return fUsedMarks[static_cast<size_t>(position)]; }

  // Copied into a sheet's Transparent before every draw.
  bool Transparent = false;
  // The drawing character's transparency level: opacity 255 - 30*level.
  int32_t TransparencyLevel = 0;
  // Draw with saturation 0.
  bool Grey = false;

 private:
  // Raises the list-index error unless position is inside the cache.
  void CheckPosition(int position) const;
  // Removes the entry at a position from all three lists.
  void RemoveAt(int position);

  std::vector<std::string> fNames;
  std::vector<std::unique_ptr<TGlimmerSheet>> fSheets;
  std::vector<bool> fUsedMarks;
};

}  // namespace kestrel
