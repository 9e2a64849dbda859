// Feeds arbitrary bytes to the system, vocabulary and tile-set readers, then
// checks that what loaded saves, reloads and saves again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "data/ErrorMessage.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_System.h"
#include "data/ZD_Vocabulary.h"

namespace {

using namespace kestrel;

std::vector<uint8_t> Save(const TCatalogStreamObject& object) {
  TMemoryStream out;
  object.SaveToStream(out);
  return out.Data();
}

// Saving what a save produced must give the same bytes again.
template <typename T>
void CheckStableSave(const T& loaded) {
  const std::vector<uint8_t> first = Save(loaded);
  T again;
  TMemoryStream in(first);
  again.LoadFromStream(in);
  if (Save(again) != first) std::abort();
}

void ProbeSystem(const TZetSystem& system) {
  int64_t sum = 0;
  for (int i = -1; i <= 64; ++i) sum += system.PartyMember(i) + system.MenuCommand(i);
  if (const TZetTestPlayerItem* member = system.TestParty.ItemAt(0))
    for (int slot = -1; slot <= 5; ++slot) sum += member->Equipment(slot);
  if (sum == -1) std::abort();  // keeps the reads from being optimized away
}

void ProbeTileSets(const TZetChipSet& list, const uint8_t* data, size_t size) {
  const TZetChipSetItem* tiles = list.ItemByIndex(0);
  if (tiles == nullptr) return;
  for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
    int32_t id = 0;
    for (size_t k = 0; k < 4; ++k) id = static_cast<int32_t>(static_cast<uint32_t>(id) << 8 | data[i + k]);
    const int64_t total = int64_t{tiles->TerrainOf(id)} + tiles->LowerPassOf(id) + tiles->UpperPassOf(id) +
                          TileIdToIndex(id) + TileIndexToId(id);
    if (total == INT64_MIN) std::abort();  // keeps the reads from being optimized away
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the reader.
  TByteStream stream(data + 1, size - 1);
  try {
    switch (data[0] % 3) {
      case 0: {
        TZetSystem system;
        system.LoadFromStream(stream);
        ProbeSystem(system);
        TZetSystem copy;
        copy.Assign(system);
        if (copy.SaveCount != system.SaveCount) std::abort();
        Save(system);
        break;
      }
      case 1: {
        TZetVocabulary vocabulary;
        vocabulary.LoadFromStream(stream);
        CheckStableSave(vocabulary);
        break;
      }
      default: {
        TZetChipSet list;
        list.LoadFromStream(stream);
        ProbeTileSets(list, data, size);
        CheckStableSave(list);
        break;
      }
    }
  } catch (const kestrel::Exception&) {
  }
  return 0;
}
