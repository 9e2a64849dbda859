// A byte array stored as two record fields: a length chunk and a block chunk.
//
// Hero, class, item and skill records keep their per-ID ranks, flags and
// usability bytes this way. The two chunks are read independently, so a
// damaged file may give a length that disagrees with the block; every read
// goes through the smaller of the two, never past the block.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kestrel {

// A counted byte array addressed by IDs from 1, with a neutral answer outside.
struct TCountedBytes {
  int32_t Count = 0;           // the stored length field
  std::vector<uint8_t> Bytes;  // the stored block

  // The number of bytes that can be read: the smaller of Count and the block.
  int32_t Length() const {
    const auto block = static_cast<int64_t>(Bytes.size());
    return static_cast<int32_t>(std::clamp<int64_t>(Count, 0, block));
  }

  // The byte for `id` (1 = first byte); `outside` when id is not 1..Length().
  uint8_t At(int32_t id, uint8_t outside) const {
    if (id < 1 || id > Length()) return outside;
    return Bytes[static_cast<size_t>(id - 1)];
  }

  // Empties the array.
  void Clear() {
    Count = 0;
    Bytes.clear();
  }

  // Resizes to n bytes (n below 0 counts as 0), keeping the readable bytes and
  // filling new ones with `fill`; the length field follows.
  void Resize(int32_t n, uint8_t fill) {
    const auto keep = static_cast<size_t>(Length());
    const auto size = static_cast<size_t>(std::max<int32_t>(n, 0));
    Bytes.resize(std::min(keep, size));
    Bytes.resize(size, fill);
    Count = static_cast<int32_t>(size);
  }

  // Drops trailing `neutral` bytes and everything past `limit` bytes (a
  // negative limit means no limit); the length field follows.
  void Trim(uint8_t neutral, int32_t limit) {
    int32_t n = Length();
    while (n > 0 && Bytes[static_cast<size_t>(n - 1)] == neutral) --n;
    if (limit >= 0) n = std::min(n, limit);
    Bytes.resize(static_cast<size_t>(n));
    Count = n;
  }
};

}  // namespace kestrel
