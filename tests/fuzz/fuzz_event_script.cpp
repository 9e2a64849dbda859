// Runs arbitrary event scripts in the map interpreter of a small live game:
// a 20x15 map with two events, a database with a hero, an item, a skill and a
// troop, the whole live state of a new game and a message window that answers
// every choice. The bytes are decoded into script lines of the interpreter's
// own command codes (so the fuzzer spends its time on commands, not on codes
// nobody reads, though any code can be given); the script runs for a few frames, each capped at the
// interpreter's steps per frame. A command may raise the game's error; it
// must never crash, hang or leave a state that cannot be saved and loaded
// again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "data/DataBaseObj.h"
#include "data/ErrorMessage.h"
#include "data/GameRandom.h"
#include "data/RuntimeData.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_Event.h"
#include "data/ZD_Item.h"
#include "data/ZD_Map.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Monster.h"
#include "data/ZD_Player.h"
#include "data/ZD_Skill.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "world/SaveData.h"
#include "world/ZGD_Party.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Scripter.h"
#include "world/ZGD_System.h"
#include "world/ZGD_World.h"

namespace {

using namespace kestrel;

// Frames a script runs: the first may stop at the step cap, the next go on from there.
constexpr int kFrames = 3;
constexpr int kMaxLines = 64;

class NoSystemGraphic : public TZetgSystemGraphicPort {
 public:
  void LoadGraphics(const std::string&, const std::string&, const std::string&) override {}
  void SetWallpaper(int32_t) override {}
  void SetFont(int32_t) override {}
  TZetSystemGraphic* Graphic() override { return nullptr; }
};

// The message window: shows at once, and the player takes the first choice
// (or the number 0) at the next frame.
class AnsweringWindow : public TZetgMessagePort {
 public:
  bool Visible() const override { return visible_; }
  int32_t CloseStep() const override { return 0; }
  bool KeptOpen() const override { return false; }
  int32_t LineCount() const override { return lines_; }
  void Open() override {
    visible_ = true;
    lines_ = 0;
  }
  void OpenSingleLine() override { Open(); }
  void Close() override { visible_ = false; }
  void AddLine(const std::string&) override { ++lines_; }
  void AddChoice(const std::string&) override { ++lines_; }
  void SetCancelValue(int32_t) override {}
  void SetResult(const std::shared_ptr<TZetBranchSlots>& slots, int32_t slot) override {
    slots_ = slots;
    slot_ = slot;
  }
  void SetNumberInput(int32_t, int32_t) override {}
  bool InnPending() const override { return false; }
  void ClearInnPending() override {}
  int32_t InnPrice() const override { return 0; }
  int32_t PooledLines() const override { return static_cast<int32_t>(pool_.size()); }
  std::string PopPooledLine() override {
    std::string line = pool_.back();
    pool_.pop_back();
    return line;
  }
  // The player's answer: the window closes.
  void Answer() {
    if (!visible_) return;
    if (auto slots = slots_.lock(); slots && slot_ >= 0 && static_cast<size_t>(slot_) < slots->size())
      (*slots)[static_cast<size_t>(slot_)] = 0;
    slots_.reset();
    visible_ = false;
  }

 private:
  bool visible_ = false;
  int32_t lines_ = 0;
  std::weak_ptr<TZetBranchSlots> slots_;
  int32_t slot_ = -1;
  std::vector<std::string> pool_;
};

// Transfers move the party at once (a missing map raises the game's error).
class Transfer : public TZetgFieldTransfer {
 public:
  void SetTeleport(int32_t mapId, int32_t x, int32_t y, int32_t) override {
    pending_ = true;
    map_ = mapId;
    x_ = x;
    y_ = y;
  }
  void ExecuteTeleport() override {
    if (!pending_ || ZetgParty == nullptr) return;
    pending_ = false;
    ZetgParty->SetPosition(map_, x_, y_);
  }

 private:
  bool pending_ = false;
  int32_t map_ = 0, x_ = 0, y_ = 0;
};

// Reads the input front to back; past its end every read is 0.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return position_ >= size_; }
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  int32_t Number() {
    // Mostly small numbers (ids, counts, switches); now and then a whole 32-bit value.
    const uint8_t kind = Byte();
    if (kind < 0xF0) return kind - 0x40;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
    return static_cast<int32_t>(value);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

TZetEventScriptList DecodeScript(const uint8_t* data, size_t size) {
  const std::vector<int32_t>& codes = EventCommandCodes();
  Reader in(data, size);
  TZetEventScriptList script;
  for (int count = 0; count < kMaxLines && !in.AtEnd(); ++count) {
    TZetEventScriptLine line;
    const uint16_t pick = static_cast<uint16_t>(in.Byte() << 8 | in.Byte());
    // One pick past the table takes the code from the input: closing codes,
    // codes nobody knows, any number.
    const size_t index = pick % (codes.size() + 1);
    line.Code = index < codes.size() ? codes[index] : in.Number();
    line.Indent = in.Byte() % 4;
    const int params = in.Byte() % 12;
    for (int i = 0; i < params; ++i) line.Params.push_back(in.Number());
    const int letters = in.Byte() % 8;
    for (int i = 0; i < letters; ++i) line.Text += static_cast<char>(in.Byte());
    script.Add(std::move(line));
  }
  script.Add(TZetEventScriptLine{});
  return script;
}

// The game folder with the two maps, written once.
std::string GameFolderOnce() {
  static std::string folder;
  if (!folder.empty()) return folder;
  char pattern[] = "/tmp/kestrel-fuzz-script-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  folder = std::string(pattern) + "/";
  std::atexit([] { std::filesystem::remove_all(folder); });
  for (int32_t id = 1; id <= 2; ++id) {
    TZetMap map(id);
    map.TileSetId = 1;
    map.Width = 20;
    map.Height = 15;
    map.LowerLayer.Resize(20, 15);
    map.LowerLayer.Fill();
    map.UpperLayer.Resize(20, 15);
    map.UpperLayer.Fill();
    for (int32_t event = 1; event <= 2; ++event) {
      TZetEventItem& item = *map.Events.GetOrAdd(event);
      item.X = 4 * event;
      item.Y = 3 * event;
      item.Pages.Resize(1);
    }
    char name[32];
    std::snprintf(name, sizeof name, "Map%04d.zmu", id);
    map.SaveToFile(folder + name);
  }
  return folder;
}

std::vector<uint8_t> SaveBytes(TZetgSaveData& saveData) {
  TMemoryStream stream;
  saveData.WriteToStream(stream);
  return stream.Data();
}

double FixedDateTime() { return 46000.25; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  GameFolder = GameFolderOnce();
  SetDateTimeSource(FixedDateTime);
  RandomSeed(static_cast<uint32_t>(size));
  // The database, the map and the live game live for the process; each input
  // starts from a new game, as the reset to the title does (building the live
  // state is most of an input's cost).
  static TZetDataBase& database = *new TZetDataBase();
  static TZetMap& current = *new TZetMap(0, std::make_unique<TZetChipSetGraphic>(), std::make_unique<TZetCharSetGraphic>());
  static TZetgSaveData& saveData = *new TZetgSaveData(std::make_unique<NoSystemGraphic>());
  (void)database;
  ZetPlayer->GetOrAdd(1)->Name = "Hero";
  ZetItem->GetOrAdd(1)->Name = "Potion";
  ZetSkill->GetOrAdd(1)->Name = "Heal";
  ZetMonster->GetOrAdd(1)->Name = "Slime";
  ZetMonGroup->GetOrAdd(1);
  ZetChipSet->GetOrAdd(1);
  CurrentMap = &current;
  AnsweringWindow window;
  Transfer transfer;
  ZetgWorld.MessagePort = &window;
  ZetgWorld.FieldTransfer = &transfer;
  {
    saveData.HeaderOnly = false;
    saveData.ClearAll();
    ZetgPartyInfo->AddMember(1);
    ZetgParty->SetPosition(1, 10, 7);
    const TZetEventScriptList script = DecodeScript(data, size);
    bool stopped = false;
    try {
      ZetgScripter->StartScript(1, script);
      for (int frame = 0; frame < kFrames && ZetgScripter->IsRunning(); ++frame) {
        ZetgScripter->Update();
        transfer.ExecuteTeleport();
        window.Answer();
      }
    } catch (const kestrel::Exception&) {
      // The game's own error for a bad command (or a missing file): the game
      // stops here with its message, so nothing of it is saved.
      stopped = true;
    }
    // Whatever a script that ran without an error left must save and load
    // again to the same bytes. Loading enters the party's map again, which
    // brings a panned camera back to the party: the pan is centred first, as
    // the load will find it.
    if (!stopped) {
      ZetgParty->SetPanX(TZetgPartyLink::kCentrePanX);
      ZetgParty->SetPanY(TZetgPartyLink::kCentrePanY);
      const std::vector<uint8_t> saved = SaveBytes(saveData);
      TMemoryStream file;
      file.WriteBuffer(saved.data(), saved.size());
      file.SetPosition(0);
      saveData.ReadFromStream(file);
      if (SaveBytes(saveData) != saved) std::abort();
    }
  }
  ZetgWorld.MessagePort = nullptr;
  ZetgWorld.FieldTransfer = nullptr;
  CurrentMap = nullptr;
  SetDateTimeSource(nullptr);
  return 0;
}
