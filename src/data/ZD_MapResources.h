// The graphics a map owns, seen from the data layer: the tile-set graphic and
// the character-sheet cache. The graphics subsystem implements both and the
// map owns them through these interfaces, so the data layer builds and tests
// without graphics.
#pragma once

#include <cstdint>
#include <string>

namespace kestrel {

class TZetChipSetItem;

// The tile-set graphic of the current map, as the map record drives it.
class MapChipSetGraphic {
 public:
  virtual ~MapChipSetGraphic() = default;

  // Binds the graphic to a tile-set record (not owned); the graphic loads its
  // picture from the record's graphic name.
  virtual void SetChipSet(TZetChipSetItem* chipSet) = 0;
  // The first autotile (6..17) that joins autotile `index` in the bound
  // graphic, -1 when none or when index is outside 0..17; 0 for 0..5.
  virtual int32_t LinkedAutoTile(int index) const = 0;
};

// The cache of character sheets used by the current map's events.
class MapCharSetCache {
 public:
  virtual ~MapCharSetCache() = default;

  // Starts an update: every cached sheet becomes unused.
  virtual void ClearUsedMarks() = 0;
  // Marks the sheet of this "CharSet" graphic used, loading it when it is not
  // cached; returns its position in the cache. Raises when the load fails.
  virtual int Acquire(const std::string& name) = 0;
  // Ends an update: frees sheets not marked used since ClearUsedMarks,
  // keeping the cache to a small number of unused ones.
  virtual void Purge() = 0;
};

}  // namespace kestrel
