// Hostile arguments for the map and battle graphic resources: tile ids,
// counters, sizes and positions for the tile-set graphic; characters,
// directions, frames and bush kinds for the character sheets; cell numbers,
// offsets, zooms, tones and frames for the battle animation. The sanitizers
// check that nothing reads or writes outside a table, sheet or board.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "data/AssertionFailure.h"
#include "data/RuntimeData.h"
#include "data/StreamUtils.h"
#include "data/ZD_Animation.h"
#include "data/ZD_ChipSet.h"
#include "graphics/GR_Animation.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "graphics/GlimmerPng.h"

namespace {

using namespace kestrel;

void WriteImage(const std::filesystem::path& path, int width, int height) {
  TBitmap bitmap;
  bitmap.SetSize(width, height, 8);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bitmap.Row(y)[x] = static_cast<uint8_t>((x * 7 + y * 3) % 5 == 0 ? 0 : x + y);
  }
  std::filesystem::create_directories(path.parent_path());
  TMemoryStream stream;
  SavePngToStream(bitmap, stream);
  stream.SaveToFile(path.string());
}

// A game folder of the graphics, written once per fuzzing process (the
// files are only read) and removed when the process ends.
const std::string& ImageFolder() {
  // Never destroyed: the exit handler below still reads it.
  static const std::string& folder = *new std::string([] {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kestrel-fuzz-tiles-" + std::to_string(getpid()));
    WriteImage(path / "ChipSet" / "tiles.png", 480, 256);
    WriteImage(path / "CharSet" / "hero.png", 288, 256);
    WriteImage(path / "Battle" / "cells.png", 480, 200);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ImageFolder(), ignored);
    });
    return path.string() + "/";
  }());
  return folder;
}

// The graphics, loaded fresh for every input so that no input depends on
// the ones before it.
struct Resources {
  Resources() {
    GameFolder = ImageFolder();
    chipSet.GraphicName = "tiles";
    tiles.SetChipSet(&chipSet);
    hero = characters.Acquire("hero");
    animation.Picture = "cells";
    cells.SetAnimation(&animation, false, false);  // loads the cells; later calls keep them
  }
  TZetChipSetItem chipSet;
  TZetChipSetGraphic tiles;
  TZetCharSetGraphic characters;
  int hero = 0;
  TZetAnimationItem animation;
  TZetAnimationGraphic cells;
};

int32_t Small(FuzzedDataProvider& input, int32_t low, int32_t high) {
  if (input.ConsumeIntegralInRange<int>(0, 7) != 0) return input.ConsumeIntegralInRange<int32_t>(low, high);
  return input.ConsumeIntegral<int32_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Resources r;
  FuzzedDataProvider input(data, size);
  TGlimmerBoard board(64, 64);

  r.chipSet.AnimationKind = input.ConsumeIntegralInRange<int32_t>(0, 1);
  r.chipSet.AnimationSpeed = input.ConsumeIntegralInRange<int32_t>(0, 1);
  r.tiles.SetTransparent(input.ConsumeBool());
  try {
    r.tiles.DrawTile(board, Small(input, -40, 80), Small(input, -40, 80), Small(input, -4, 40),
                     Small(input, -10, 25000), Small(input, -100, 1000));
  } catch (const EAssertionFailed&) {
  }
  try {
    r.tiles.IsOpaqueTile(Small(input, -10, 110000));
  } catch (const EAssertionFailed&) {
  }
  (void)r.tiles.LinkedAutoTile(Small(input, -2, 20));

  r.characters.TransparencyLevel = Small(input, 0, 8);
  r.characters.Grey = input.ConsumeBool();
  r.characters.DrawCharacter(board, Small(input, -40, 80), Small(input, -40, 80), r.hero, Small(input, -2, 9),
                             Small(input, -1, 5), Small(input, -1, 4), Small(input, -1, 4));

  r.animation.Cues.Clear();
  for (int i = input.ConsumeIntegralInRange<int>(0, 3); i > 0; --i) {
    TZetAnimationTimingItem* cue = r.animation.Cues.Append();
    cue->Frame = Small(input, -3, 40);
    cue->Flash = input.ConsumeIntegralInRange<uint8_t>(0, 3);
    cue->FlashLevel = Small(input, 0, 31);
    cue->Shake = Small(input, 0, 2);
  }
  TZetAnimationCellItem* cell = r.animation.Frames.ItemAt(0)->Cells.Count() > 0
                                    ? r.animation.Frames.ItemAt(0)->Cells.ItemAt(0)
                                    : r.animation.Frames.ItemAt(0)->Cells.Append();
  cell->Cell = Small(input, -2, 30);
  cell->X = Small(input, -200, 200);
  cell->Y = Small(input, -200, 200);
  cell->Zoom = Small(input, -10, 400);
  cell->Transparency = Small(input, -10, 110);
  cell->Red = Small(input, 0, 200);
  cell->Saturation = Small(input, 0, 200);
  r.cells.SetAnimation(&r.animation, input.ConsumeBool(), input.ConsumeBool());
  const int frame = Small(input, -2, 35);
  r.cells.DrawFrame(board, 32, 32, frame, input.ConsumeBool());
  r.cells.DrawCellTinted(board, 32, 32, frame, Small(input, -1, 2), 31, 0, 0, input.ConsumeFloatingPoint<double>(),
                         input.ConsumeBool(), input.ConsumeBool());
  (void)r.cells.TargetFlashAt(frame);
  (void)r.cells.ScreenFlashAt(frame);
  (void)r.cells.ShakeAt(frame);
  return 0;
}
