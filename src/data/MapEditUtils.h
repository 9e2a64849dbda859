// Autotile shapes: the tables between the eight neighbour bits of a cell and
// the shape number an autotile id carries, and the limits the random dungeon
// generator keeps to. Placement and generation themselves are operations of
// TZetMapLayer (ZD_Map.h), defined in MapEditUtils.cpp.
#pragma once

#include <array>
#include <cstdint>

namespace kestrel {

// Neighbour bits of a cell: set where that neighbour is a different tile.
namespace autotile_bits {
constexpr uint8_t kUpperLeft = 0x01;
constexpr uint8_t kUpperRight = 0x02;
constexpr uint8_t kLowerRight = 0x04;
constexpr uint8_t kLowerLeft = 0x08;
constexpr uint8_t kLeft = 0x10;
constexpr uint8_t kAbove = 0x20;
constexpr uint8_t kRight = 0x40;
constexpr uint8_t kBelow = 0x80;
constexpr uint8_t kAll = 0xFF;
}  // namespace autotile_bits

// The shape (0..46) of an autotile whose different neighbours are `bits`.
extern const std::array<uint8_t, 256> ShapeOfBits;
// The neighbour bits a shape (0..49) stands for.
extern const std::array<uint8_t, 50> BitsOfShape;

// Limits of the dungeon generator, far beyond any real map, so that a damaged
// map file cannot make it run for minutes.
namespace dungeon_limits {
// Events beyond this many get no anchor, and a map this long gets no more
// random anchors for its size.
constexpr int32_t kMaxAnchors = 10000;
}  // namespace dungeon_limits

// The events that get an anchor of their own on a generated map.
int32_t DungeonEventAnchors(int32_t eventCount);
// The number of anchors the generator lays on a map of this size with this
// many events: one per event, one per 100 of width + height, and 5 more
// (the party, the three vehicles and one at random).
int32_t DungeonAnchorCount(int32_t width, int32_t height, int32_t eventCount);

}  // namespace kestrel
