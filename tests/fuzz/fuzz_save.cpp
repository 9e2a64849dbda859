// Feeds arbitrary bytes to the save-file reader, as a full load or a header
// read, from a stream or through a slot's file (`Load`, `LoadHeader`). A load
// that fails must leave the running game exactly as it was; a header read
// must never change anything but the header; a load that succeeds must save
// and load again to the same bytes. Every input starts from a new game with
// a switch and a variable set, so no input depends on the ones before it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/ErrorMessage.h"
#include "data/RuntimeData.h"
#include "data/StreamUtils.h"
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

double FixedDateTime() { return 45000.5; }

// The whole save of the running game (the header filled from the live party).
std::vector<uint8_t> SaveBytes(TZetgSaveData& saveData) {
  TMemoryStream out;
  saveData.WriteToStream(out);
  return out.Data();
}

// The running game every input starts from.
void SetUpRunningGame() {
  ZetgSystem->SetSwitch(3, 1);
  ZetgSystem->SetVariable(5, 42);
}

// The chunks of a new running game's save, by id: the fuzzed chunk goes in
// among real ones, so that what is read after it has real data to work on.
const std::map<int32_t, std::vector<uint8_t>>& RealChunks() {
  static const std::map<int32_t, std::vector<uint8_t>> chunks = [] {
    std::map<int32_t, std::vector<uint8_t>> found;
    TZetgSaveData saveData(std::make_unique<NoSystemGraphic>());
    SetUpRunningGame();
    TMemoryStream file;
    saveData.WriteToStream(file);
    file.SetPosition(0);
    CheckFileHeader(file, kSaveDataHeader);
    while (file.Remaining() > 0) {
      const int32_t id = ReadPackedInt(file);
      const int64_t length = ReadPackedCount(file, file.Remaining());
      std::vector<uint8_t> body(static_cast<size_t>(length));
      if (length > 0) file.ReadBuffer(body.data(), body.size());
      found[id] = std::move(body);
    }
    return found;
  }();
  return chunks;
}

// The scratch game folder whose Save01.zsd the slot reads go through.
const std::string& SlotFolder() {
  // Never destroyed: the exit handler below still reads it.
  static const std::string& folder = *new std::string([] {
    char pattern[] = "/tmp/kestrel-fuzz-save-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    std::atexit([] { std::filesystem::remove_all(SlotFolder()); });
    return std::string(pattern) + "/";
  }());
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte: bit 0 a header read; bit 1 the magic is put in front;
  // bit 2 the rest is the body of one chunk (bits 3-6 pick which of
  // 100..114) in a save whose other chunks are a real game's; bit 7 the load
  // goes through the file of slot 1 (Load, LoadHeader) instead of a stream.
  const uint8_t select = data[0];
  const bool headerOnly = (select & 1) != 0;
  const bool wrapped = (select & 4) != 0;
  const int32_t fuzzedChunk = TZetgSaveData::kFirstChunk + ((select >> 3) & 15) % 15;
  const bool throughSlot = (select & 0x80) != 0;
  const std::map<int32_t, std::vector<uint8_t>>& real = RealChunks();

  TMemoryStream input;
  if ((select & 6) != 0) WritePackedString(input, kSaveDataHeader);
  if (wrapped) {
    for (const auto& [id, body] : real) {
      WritePackedInt(input, id);
      if (id == fuzzedChunk) {
        WritePackedInt(input, static_cast<int32_t>(size - 1));
        input.WriteBuffer(data + 1, size - 1);
      } else {
        WritePackedInt(input, static_cast<int32_t>(body.size()));
        input.WriteBuffer(body.data(), body.size());
      }
    }
  } else {
    input.WriteBuffer(data + 1, size - 1);
  }
  input.SetPosition(0);

  // Face names from the input are looked up in a game folder without faces.
  GameFolder = throughSlot ? SlotFolder() : "/nonexistent/kestrel-fuzz-save/";
  SetDateTimeSource(FixedDateTime);
  // One live game for the process, set back to a new game for each input as
  // the reset to the title does: building the live state is most of an input's cost.
  static TZetgSaveData& saveData = *new TZetgSaveData(std::make_unique<NoSystemGraphic>());
  saveData.HeaderOnly = false;
  saveData.ClearAll();
  SetUpRunningGame();
  const std::vector<uint8_t> running = SaveBytes(saveData);

  bool loaded = false;
  if (throughSlot) {
    input.SaveToFile(saveData.SaveFileName(1));
    if (headerOnly) {
      loaded = saveData.LoadHeader(1);
    } else {
      try {
        loaded = saveData.Load(1);
      } catch (const kestrel::Exception&) {
      }
    }
    // A read leaves no header-only mode behind.
    if (saveData.HeaderOnly) std::abort();
  } else {
    saveData.HeaderOnly = headerOnly;
    try {
      saveData.ReadFromStream(input);
      loaded = true;
    } catch (const kestrel::Exception&) {
    }
    saveData.HeaderOnly = false;
  }

  // The save written refills the header from the live party, so a header
  // read or a failed load shows as the same bytes.
  if (headerOnly || !loaded) {
    if (SaveBytes(saveData) != running) std::abort();
  } else {
    // What loaded saves and loads again to the same bytes.
    const std::vector<uint8_t> saved = SaveBytes(saveData);
    TMemoryStream file;
    file.WriteBuffer(saved.data(), saved.size());
    file.SetPosition(0);
    saveData.ReadFromStream(file);
    if (SaveBytes(saveData) != saved) std::abort();
  }
  SetDateTimeSource(nullptr);
  return 0;
}
