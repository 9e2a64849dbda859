// Feeds arbitrary bytes to the map reader (as a record stream or as a map
// file with its header), reads tiles everywhere around the layers, and checks
// that what loaded saves and reloads to the same bytes once the map's size
// and its layers agree; then runs the dungeon generator on small layers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/ErrorMessage.h"
#include "data/ZD_Map.h"

namespace {

using namespace kestrel;

std::vector<uint8_t> Save(const TZetMap& map) {
  TMemoryStream out;
  map.SaveToStream(out);
  return out.Data();
}

std::vector<uint8_t> Reloaded(const std::vector<uint8_t>& bytes) {
  TZetMap map;
  TMemoryStream in(bytes);
  map.LoadFromStream(in);
  return Save(map);
}

void ProbeLayer(const TZetMapLayer& layer) {
  const int32_t xs[] = {INT32_MIN, -1, 0, layer.Width() - 1, layer.Width(), 3 * layer.Width() + 1, INT32_MAX};
  const int32_t ys[] = {INT32_MIN, -1, 0, layer.Height() - 1, layer.Height(), 2 * layer.Height() + 5, INT32_MAX};
  int64_t sum = 0;
  for (int32_t x : xs)
    for (int32_t y : ys) {
      const int32_t tile = layer.GetTile(x, y);
      if (tile < -1 || tile > 65535) std::abort();
      sum += tile;
    }
  if (static_cast<size_t>(layer.Width()) * static_cast<size_t>(layer.Height()) != layer.Tiles().size()) std::abort();
  if (sum == INT64_MIN) std::abort();  // keeps the reads from being optimized away
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the form and the scroll type.
  TByteStream stream(data + 1, size - 1);
  try {
    TZetMap map;
    if (data[0] & 1) CheckFileHeader(stream, kMapUnitHeader);
    map.LoadFromStream(stream);
    map.SetScrollType(static_cast<uint8_t>(data[0] >> 1 & 3));
    ProbeLayer(map.LowerLayer);
    ProbeLayer(map.UpperLayer);
    for (int i = -1; i <= 18; ++i) map.GeneratorTile(i);
    // The first save may still carry layers of the cleared size; from the
    // second on every save must be stable.
    const std::vector<uint8_t> second = Reloaded(Save(map));
    if (Reloaded(second) != second) std::abort();
    // The dungeon generator with whatever settings and events were read, on
    // layers small enough to keep runs quick; it must stay inside the layers.
    if (map.LowerLayer.Tiles().size() <= 1024 && map.UpperLayer.Tiles().size() <= 1024) {
      const int32_t partyX = static_cast<int32_t>(map.PanoramaHSpeed);
      const int32_t partyY = static_cast<int32_t>(map.PanoramaVSpeed);
      map.UpperLayer.GenerateDungeon(true, map.GeneratorMode, map.GeneratorTiles, nullptr, &map.Events, partyX, partyY);
      map.LowerLayer.GenerateDungeon(false, map.GeneratorMode, map.GeneratorTiles, nullptr, &map.Events, partyX,
                                     partyY);
      ProbeLayer(map.LowerLayer);
      ProbeLayer(map.UpperLayer);
    }
  } catch (const kestrel::Exception&) {
  }
  return 0;
}
