// Feeds arbitrary bytes to the save-file reader, as a full load or a header
// read. A load that fails must leave the running game exactly as it was; a
// header read must never change the live system; a load that succeeds must
// save and load again to the same system chunk. Every input starts from a
// fresh running game, so no input depends on the ones before it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/ErrorMessage.h"
#include "data/RuntimeData.h"
#include "world/SaveData.h"

namespace {

using namespace kestrel;

// The system graphic is not what is tested here: accept every name.
class NoSystemGraphic : public TZetgSystemGraphicPort {
 public:
  void LoadGraphics(const std::string&, const std::string&, const std::string&) override {}
  void SetWallpaper(int32_t) override {}
  void SetFont(int32_t) override {}
  TZetSystemGraphic* Graphic() override { return nullptr; }
};

std::vector<uint8_t> Save(const TCatalogStreamObject& object) {
  TMemoryStream out;
  object.SaveToStream(out);
  return out.Data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Face names from the input are looked up in a game folder that does not exist.
  GameFolder = "/nonexistent/kestrel-fuzz-save/";
  TZetgSaveData saveData(std::make_unique<NoSystemGraphic>());
  ZetgSystem->SetSwitch(3, 1);
  ZetgSystem->SetVariable(5, 42);
  // The live system before the load.
  std::vector<uint8_t> running = Save(*ZetgSystem);

  // The first byte picks a header read (bit 0), whether the magic is
  // supplied (bit 1), and whether the rest is wrapped as a system chunk after
  // an empty header and before empty map-world chunks (bit 2), so that the
  // fuzzer spends its time on the chunks.
  TMemoryStream input;
  if ((data[0] & 6) != 0) WritePackedString(input, kSaveDataHeader);
  if ((data[0] & 4) != 0) {
    const uint8_t emptyHeader[] = {100, 1, 0, 101};
    input.WriteBuffer(emptyHeader, sizeof emptyHeader);
    WritePackedInt(input, static_cast<int32_t>(size - 1));
  }
  input.WriteBuffer(data + 1, size - 1);
  if ((data[0] & 4) != 0) {
    // Empty chunks 102..114 (screen, pictures, party, vehicles, heroes, party
    // record, teleport, map, panorama, interpreter, common events) complete
    // the save.
    std::vector<uint8_t> emptyWorld;
    for (uint8_t id = 102; id <= 114; ++id) emptyWorld.insert(emptyWorld.end(), {id, 1, 0});
    input.WriteBuffer(emptyWorld.data(), emptyWorld.size());
  }
  input.SetPosition(0);
  saveData.HeaderOnly = (data[0] & 1) != 0;
  bool loaded = false;
  try {
    saveData.ReadFromStream(input);
    loaded = true;
  } catch (const kestrel::Exception&) {
  }
  const bool headerOnly = saveData.HeaderOnly;
  saveData.HeaderOnly = false;

  if (headerOnly || !loaded) {
    if (Save(*ZetgSystem) != running) std::abort();
    return 0;
  }
  // What loaded saves and loads again to the same system chunk.
  running = Save(*ZetgSystem);
  TMemoryStream file;
  saveData.WriteToStream(file);
  file.SetPosition(0);
  saveData.ReadFromStream(file);
  if (Save(*ZetgSystem) != running) std::abort();
  return 0;
}
