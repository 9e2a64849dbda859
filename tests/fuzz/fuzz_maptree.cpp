// Feeds arbitrary bytes to the map-tree reader, then walks every node's
// inherited settings, areas and start positions, and checks that the nodes
// save and reload to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "data/ErrorMessage.h"
#include "data/ZD_MapTree.h"

namespace {

using namespace kestrel;

std::vector<uint8_t> SaveNodes(const TZetMapTree& tree) {
  TMemoryStream out;
  tree.SaveToStream(out);
  return out.Data();
}

void Probe(const TZetMapTree& tree) {
  int64_t sum = 0;
  const TMapTreeSetting settings[] = {TMapTreeSetting::Music, TMapTreeSetting::Backdrop, TMapTreeSetting::Teleport,
                                      TMapTreeSetting::Escape, TMapTreeSetting::Save};
  for (int i = 0; i < tree.Count() && i < 64; ++i) {
    const TZetMapTreeItem* node = tree.ItemByIndex(i);
    for (TMapTreeSetting setting : settings)
      if (const TZetMapTreeItem* decider = tree.DecidingNode(node->ID, setting)) sum += decider->ID;
    sum += static_cast<int64_t>(tree.EncounterNodes(node->ParentId, node->AreaRect.Left, node->AreaRect.Top).size());
  }
  for (const TZetMapTreeItem* node : tree.DisplayOrder)
    if (node == nullptr) std::abort();
  for (int kind = -1; kind <= 4; ++kind)
    sum += int64_t{tree.StartPositions.MapId(kind)} + tree.StartPositions.X(kind) + tree.StartPositions.Y(kind);
  if (sum == INT64_MIN) std::abort();  // keeps the reads from being optimized away
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TByteStream stream(data, size);
  try {
    TZetMapTree tree;
    tree.LoadTreeFromStream(stream);
    Probe(tree);
    // Troop 0 reads back as troop 1, so only the second save must be stable.
    TZetMapTree again;
    TMemoryStream first(SaveNodes(tree));
    again.LoadFromStream(first);
    const std::vector<uint8_t> second = SaveNodes(again);
    TZetMapTree third;
    TMemoryStream in(second);
    third.LoadFromStream(in);
    if (SaveNodes(third) != second) std::abort();
  } catch (const kestrel::Exception&) {
  }
  return 0;
}
