// Drawing a full 20x15-tile screen of the map: the lower layer (water with
// shores and edges, autotiles in every shape, plain lower tiles) and the upper
// layer (half of it the empty upper tile), from a chip-set graphic loaded and
// analysed as a map loads it; beside a memcpy of the 320x240 board as the baseline.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "data/RuntimeData.h"
#include "data/StreamUtils.h"
#include "data/ZD_ChipSet.h"
#include "graphics/GR_ChipSet.h"
#include "graphics/GlimmerPng.h"

namespace {

using namespace kestrel;

constexpr int kColumns = 20;
constexpr int kRows = 15;

// A chip-set graphic of scattered indices where the upper tile 0 and about a
// quarter of the upper tiles are empty, as in a real tile set.
void WriteChipSet(const std::string& path) {
  TBitmap bitmap;
  bitmap.SetSize(480, 256, 8);
  uint32_t seed = 12345;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 480; ++x) {
      seed = seed * 1103515245u + 12345u;
      bitmap.Row(y)[x] = static_cast<uint8_t>(1 + (seed >> 16) % 255);
    }
  }
  for (int k = 0; k < 144; k += 4) {  // every fourth upper tile empty, upper 0 included
    const int m = k + 48;
    const int cellX = ((m / 96) * 12 + 36 + (k % 6) * 2) * 8;
    const int cellY = ((m % 96) / 6) * 2 * 8;
    for (int r = 0; r < 16; ++r) std::memset(bitmap.Row(cellY + r) + cellX, 0, 16);
  }
  for (int i = 0; i < 256; ++i) {
    bitmap.Palette[static_cast<size_t>(i)] =
        TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 7)};
  }
  TMemoryStream stream;
  SavePngToStream(bitmap, stream);
  stream.SaveToFile(path);
}

// Tile ids of one screen, row by row: a lake of water with shores and edge
// quarters, a band of autotiles in all shapes, and plain lower tiles.
std::vector<int32_t> LowerLayer() {
  std::vector<int32_t> ids;
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      const int i = y * kColumns + x;
      if (y < 5) {
        ids.push_back((i % 3) * 1000 + ((i * 7) % 16) * 50 + (i * 11) % 50);  // water, edges and shapes
      } else if (y < 10) {
        ids.push_back(4000 + (i % 12) * 50 + (i * 13) % 50);  // autotiles
      } else {
        ids.push_back(5000 + (i * 17) % 144);  // plain lower tiles
      }
    }
  }
  return ids;
}

std::vector<int32_t> UpperLayer() {
  std::vector<int32_t> ids;
  for (int i = 0; i < kColumns * kRows; ++i) ids.push_back(i % 2 == 0 ? 10000 : 10000 + (i * 5) % 144);
  return ids;
}

void BM_MemcpyBoard(benchmark::State& state) {
  const size_t bytes = size_t{kBoardWidth} * kBoardHeight * sizeof(uint16_t);
  std::vector<uint16_t> from(bytes / 2, 0x1234), to(bytes / 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyBoard);

void BM_DrawTileScreen(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kestrel-bench-tiles-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "ChipSet");
  WriteChipSet((folder / "ChipSet" / "bench.png").string());
  const std::string savedFolder = GameFolder;
  GameFolder = folder.string() + "/";

  TZetChipSetItem chipSet;
  chipSet.GraphicName = "bench";
  TZetChipSetGraphic graphic;
  graphic.SetChipSet(&chipSet);
  graphic.SetTransparent(true);
  const std::vector<int32_t> lower = LowerLayer();
  const std::vector<int32_t> upper = UpperLayer();
  TGlimmerBoard board(kBoardWidth, kBoardHeight);
  int32_t counter = 0;
  for (auto _ : state) {
    for (int y = 0; y < kRows; ++y) {
      for (int x = 0; x < kColumns; ++x) {
        graphic.DrawTile(board, x * 16, y * 16, 16, lower[static_cast<size_t>(y * kColumns + x)], counter);
      }
    }
    for (int y = 0; y < kRows; ++y) {
      for (int x = 0; x < kColumns; ++x) {
        graphic.DrawTile(board, x * 16, y * 16, 16, upper[static_cast<size_t>(y * kColumns + x)], counter);
      }
    }
    ++counter;
    benchmark::ClobberMemory();
  }
  GameFolder = savedFolder;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DrawTileScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
