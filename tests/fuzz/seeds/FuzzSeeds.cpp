// Writes a small seed corpus for every fuzz target into <folder>/<target>/,
// built with the test fixtures and the engine's own writers, so each fuzzer
// starts from well-formed files in the form its target reads them (e.g. with
// the target's leading selector byte) instead of from nothing.
//   kestrel_fuzz_seeds <folder>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/RuntimeData.h"
#include "data/StreamUtils.h"
#include "data/ZD_Animation.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_Battle.h"
#include "data/ZD_BattleMyCharacter.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_CmnEvent.h"
#include "data/ZD_Event.h"
#include "data/ZD_Ground.h"
#include "data/ZD_Item.h"
#include "data/ZD_Job.h"
#include "data/ZD_Map.h"
#include "data/ZD_MapTree.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Monster.h"
#include "data/ZD_MoveRoute.h"
#include "data/ZD_Player.h"
#include "data/ZD_Skill.h"
#include "data/ZD_Status.h"
#include "data/ZD_System.h"
#include "data/ZD_Vocabulary.h"
#include "fixtures/ChunkBuilder.h"
#include "fixtures/DataBaseFile.h"
#include "fixtures/ImageFixtures.h"
#include "fixtures/MapFiles.h"
#include "fixtures/MidiFiles.h"
#include "fixtures/WaveFiles.h"
#include "fuzz/FuzzLiveEdits.h"
#include "fuzz/FuzzNumbers.h"
#include "graphics/GlimmerXyz.h"
#include "world/SaveData.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_Scripter.h"
#include "world/ZGD_System.h"

namespace {

using namespace kestrel;
using Bytes = std::vector<uint8_t>;

std::filesystem::path gRoot;

void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  const std::filesystem::path folder = gRoot / target;
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + (folder / name).string());
}

Bytes FromString(const std::string& s) { return Bytes(s.begin(), s.end()); }

// `selector` followed by `body`: the targets whose first byte picks a reader.
Bytes Selected(uint8_t selector, const Bytes& body) {
  Bytes out{selector};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A whole file for the targets that read a FuzzedDataProvider: the last byte
// (read first) 0 makes them take the rest of the input as the file.
Bytes RawFileForProvider(const std::string& file) {
  Bytes out = FromString(file);
  out.push_back(0);
  return out;
}

template <typename T>
Bytes Saved(const T& object) {
  TMemoryStream out;
  object.SaveToStream(out);
  return out.Data();
}

// A list with two named items.
template <typename TList>
Bytes TwoItemList() {
  TList list;
  list.GetOrAdd(1)->Name = "First";
  list.GetOrAdd(3)->Name = "Third";
  return Saved(list);
}

// An 8-bit uncompressed BMP of `bitmap` (bottom-up rows, 256-colour palette).
std::string Bmp8(const TBitmap& bitmap) {
  auto le = [](std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(i < 4 ? static_cast<char>(v >> (8 * i)) : '\0');
  };
  const uint32_t stride = (static_cast<uint32_t>(bitmap.Width) + 3u) & ~3u;
  const uint32_t pixelStart = 14 + 40 + 256 * 4;
  std::string file = "BM";
  le(file, pixelStart + stride * static_cast<uint32_t>(bitmap.Height), 4);
  le(file, 0, 4);
  le(file, pixelStart, 4);
  le(file, 40, 4);
  le(file, static_cast<uint32_t>(bitmap.Width), 4);
  le(file, static_cast<uint32_t>(bitmap.Height), 4);
  le(file, 1, 2);
  le(file, 8, 2);
  le(file, 0, 4);   // no compression
  le(file, 0, 12);  // image size and resolution
  le(file, 0, 8);   // colours used and important
  for (int i = 0; i < 256; ++i) {
    const auto& c = bitmap.Palette[static_cast<size_t>(i)];
    file.push_back(static_cast<char>(c.b));
    file.push_back(static_cast<char>(c.g));
    file.push_back(static_cast<char>(c.r));
    file.push_back('\0');
  }
  for (int y = bitmap.Height - 1; y >= 0; --y) {
    std::string row(reinterpret_cast<const char*>(bitmap.Row(y)), static_cast<size_t>(bitmap.Width));
    row.resize(stride, '\0');
    file += row;
  }
  return file;
}

// Byte patterns for the targets that take every parameter from the input.
void WritePatterns(const std::string& target) {
  Bytes zeros(96, 0), ramp, alternating;
  for (int i = 0; i < 96; ++i) ramp.push_back(static_cast<uint8_t>(i * 7 + 3));
  for (int i = 0; i < 96; ++i) alternating.push_back(i % 2 != 0 ? 0xFF : 0x01);
  Write(target, "zeros", zeros);
  Write(target, "ramp", ramp);
  Write(target, "alternating", alternating);
}

class NoSystemGraphic : public TZetgSystemGraphicPort {
 public:
  void LoadGraphics(const std::string&, const std::string&, const std::string&) override {}
  void SetWallpaper(int32_t) override {}
  void SetFont(int32_t) override {}
  TZetSystemGraphic* Graphic() override { return nullptr; }
};

void WriteRecordSeeds() {
  {
    // The database after its header, which the target writes itself.
    TZetDataBase defaults;
    ZetSystem->SystemGraphic = "Frames";
    Bytes file = test::DataBaseFileBytes({11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 29, 30, 32});
    TMemoryStream header;
    WritePackedString(header, kDataBaseHeader);
    file.erase(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(header.Data().size()));
    Write("fuzz_database", "defaults", file);
  }
  {
    TZetMapTree nodes;
    nodes.GetOrAdd(1)->Name = "First map";
    nodes.GetOrAdd(2)->Name = "Second map";
    TZetMapStartPosition start;
    start.PartyMapId = 1;
    start.PartyX = 5;
    start.PartyY = 5;
    Write("fuzz_maptree", "two-maps", test::MapTreeFileBytes(nodes, {1, 2}, 1, start));
  }
  {
    TZetMap map(1);
    map.Name = "Map";
    const Bytes record = Saved(map);
    Write("fuzz_map", "record", Selected(0, record));
    Write("fuzz_map", "file", Selected(1, test::MapFileBytes(record)));
  }
  {
    // A small generated cave map with events at its edges.
    TZetMap map(1);
    map.Width = 24;
    map.Height = 18;
    map.LowerLayer.Resize(24, 18);
    map.UpperLayer.Resize(24, 18);
    map.GeneratorEnabled = true;
    map.GeneratorMode = 1;
    map.PassageWidth = 1;
    map.PanoramaHSpeed = 4;
    map.PanoramaVSpeed = 9;
    for (size_t i = 0; i < map.GeneratorTiles.size(); ++i) {
      map.GeneratorTiles[i] = static_cast<uint16_t>(i < 6 ? 4000 + 50 * i : 10000 + i);
    }
    map.Events.GetOrAdd(1)->X = 23;
    map.Events.GetOrAdd(2)->Y = 17;
    Write("fuzz_map", "generated", Selected(0, Saved(map)));
  }
  Write("fuzz_system_records", "system", Selected(0, Saved(TZetSystem())));
  Write("fuzz_system_records", "vocabulary", Selected(1, Saved(TZetVocabulary())));
  Write("fuzz_system_records", "tile-sets", Selected(2, TwoItemList<TZetChipSet>()));

  Write("fuzz_hero_records", "heroes", Selected(0, TwoItemList<TZetPlayer>()));
  Write("fuzz_hero_records", "classes", Selected(1, TwoItemList<TZetJob>()));
  Write("fuzz_hero_records", "items", Selected(2, TwoItemList<TZetItem>()));
  Write("fuzz_hero_records", "skills", Selected(3, TwoItemList<TZetSkill>()));
  Write("fuzz_hero_records", "conditions", Selected(4, TwoItemList<TZetStatus>()));
  Write("fuzz_hero_records", "attributes", Selected(5, TwoItemList<TZetAttrib>()));
  Write("fuzz_hero_records", "terrains", Selected(6, TwoItemList<TZetGround>()));

  Write("fuzz_battle_records", "monsters", Selected(0, TwoItemList<TZetMonster>()));
  Write("fuzz_battle_records", "troops", Selected(1, TwoItemList<TZetMonGroup>()));
  Write("fuzz_battle_records", "animations", Selected(2, TwoItemList<TZetAnimation>()));
  Write("fuzz_battle_records", "poses", Selected(3, TwoItemList<TZetAnimation2>()));
  Write("fuzz_battle_records", "battle", Selected(4, Saved(TZetBattle())));

  Write("fuzz_event_records", "events", Selected(0, TwoItemList<TZetEvent>()));
  Write("fuzz_event_records", "common-events", Selected(1, TwoItemList<TZetCommonEvent>()));
  Write("fuzz_event_records", "move-route", Selected(2, Saved(TZetMoveRoute())));

  {
    using testing::ChunkBuilder;
    const Bytes inner = ChunkBuilder().Integer(1, 5).String(2, "inner").End();
    const Bytes record = ChunkBuilder()
                             .String(1, "Name")
                             .Integer(2, 7)
                             .Integer(3, 1)
                             .Integer(4, 200)
                             .Block(7, testing::WordBytes({1, 2, 3}))
                             .Block(8, testing::WordBytes({4, 5}))
                             .Block(9, inner)
                             .End();
    Write("fuzz_record_stream", "record", Selected(0, record));
    Write("fuzz_record_stream", "list", Selected(1, testing::ListBytes({{3, record}, {1, record}})));
  }
  {
    GameFolder = "/nonexistent/kestrel-fuzz-seeds/";
    TZetgSaveData saveData(std::make_unique<NoSystemGraphic>());
    ZetgSystem->SetSwitch(3, 1);
    ZetgSystem->SetVariable(5, 42);
    TMemoryStream file;
    saveData.WriteToStream(file);
    Write("fuzz_save", "save", Selected(0, file.Data()));
    Write("fuzz_save", "header", Selected(1, file.Data()));
    // Through the file of slot 1, as a load and as a header read.
    Write("fuzz_save", "slot-save", Selected(0x80, file.Data()));
    Write("fuzz_save", "slot-header", Selected(0x81, file.Data()));
    // Each chunk's body in a save of real chunks (the target adds the rest).
    file.SetPosition(0);
    CheckFileHeader(file, kSaveDataHeader);
    while (file.Remaining() > 0) {
      const int32_t id = ReadPackedInt(file);
      Bytes body(static_cast<size_t>(ReadPackedCount(file, file.Remaining())));
      if (!body.empty()) file.ReadBuffer(body.data(), body.size());
      const uint8_t select = static_cast<uint8_t>(4 | (id - TZetgSaveData::kFirstChunk) << 3);
      Write("fuzz_save", "chunk-" + std::to_string(id), Selected(select, body));
    }
  }
}

// Seeds of the save target's edits (first byte 6: a real game's save, edited
// and read from a stream), one for each kind of value the target edits, each
// with an ordinary value that the fuzzer then turns into others (or, with
// `how` fuzz::RecordValues::kFresh, drawn afresh on every run: the seeds
// named "-fresh"): the map
// interpreter's program counter, a lower tile substitution and the camera of
// the live map, the leader's face index, timer 1's remaining frames, the
// gold and the party's first member.
void WriteSaveEditSeeds(uint8_t how, const std::string& suffix) {
  GameFolder = "/nonexistent/kestrel-fuzz-seeds/";
  TZetgSaveData saveData(std::make_unique<NoSystemGraphic>());
  TZetgScriptData frame;
  TZetgPlayerItem hero(1);
  const auto chunk = [](int32_t id) { return static_cast<uint8_t>(id - TZetgSaveData::kFirstChunk); };
  const auto edits = [](int count) {
    Bytes bytes{6};
    bytes.push_back(static_cast<uint8_t>(count - 1));
    return bytes;
  };
  // One edit: where its value comes from, its path, its value (none when drawn afresh).
  const auto append = [how](Bytes& bytes, std::initializer_list<uint8_t> picks, int32_t value) {
    bytes.push_back(how);
    bytes.insert(bytes.end(), picks);
    if ((how & fuzz::RecordValues::kFresh) == 0) fuzz::PushNumber(bytes, value);
  };
  {
    // Chunk 113, the frames (field 1), the first frame, its counter (field 11).
    Bytes bytes = edits(1);
    append(bytes, {chunk(TZetgSaveData::kMapInterpreterChunk), fuzz::FieldPick(*ZetgScripter, 1), 0,
                   fuzz::FieldPick(frame, 11)},
           1);
    Write("fuzz_save", "edit-program-counter" + suffix, bytes);
  }
  {
    // Chunk 111: entry 7 of the lower substitution (field 21), then the scroll (fields 1 and 2).
    Bytes bytes = edits(3);
    append(bytes, {chunk(TZetgSaveData::kMapChunk), fuzz::FieldPick(*ZetgMap, 21), 0, 7}, 9);
    append(bytes, {chunk(TZetgSaveData::kMapChunk), fuzz::FieldPick(*ZetgMap, 1)}, 16);
    append(bytes, {chunk(TZetgSaveData::kMapChunk), fuzz::FieldPick(*ZetgMap, 2)}, 32);
    Write("fuzz_save", "edit-substitution-scroll" + suffix, bytes);
  }
  {
    // Chunk 108, the first hero, its face index (field 22).
    Bytes bytes = edits(1);
    append(bytes, {chunk(TZetgSaveData::kHeroChunk), 0, fuzz::FieldPick(hero, 22)}, 3);
    Write("fuzz_save", "edit-face-index" + suffix, bytes);
  }
  {
    // Chunk 109: timer 1's frames (field 23), the gold (21), the first member (2).
    Bytes bytes = edits(3);
    append(bytes, {chunk(TZetgSaveData::kPartyInfoChunk), fuzz::FieldPick(*ZetgPartyInfo, 23)}, 600);
    append(bytes, {chunk(TZetgSaveData::kPartyInfoChunk), fuzz::FieldPick(*ZetgPartyInfo, 21)}, 500);
    append(bytes, {chunk(TZetgSaveData::kPartyInfoChunk), fuzz::FieldPick(*ZetgPartyInfo, 2), 0, 0}, 2);
    Write("fuzz_save", "edit-timer-gold-member" + suffix, bytes);
  }
}

// One script line in the form the event-script target decodes: the pick of
// its code (among the focus codes or all the interpreter's codes), the
// indent, the parameters and the text.
struct ScriptLine {
  int32_t code;
  int32_t indent;
  std::vector<int32_t> params;
  std::string text;
};

// The commands the event-script target draws half of its lines from, in its order.
const std::vector<int32_t> kFocusCodes = {
    10220, 10230, 10310, 10320, 10330, 10410, 10420, 10430, 10440, 10450, 10460, 10470,
    10480, 10490, 10500, 1008,  1009,  10720, 20720, 20721, 10730, 20730, 20731, 10810,
    10820, 10830, 10850, 10860, 10910, 11060, 11710, 11720, 11740, 11750,
};

// The event-script target's input: the number of lines, the prices of its
// three items, then the lines (the shop keys that follow read 0: Decision).
// With `fresh` every line draws its parameters from the target's generator
// (only their number is kept).
Bytes EncodeScript(const std::vector<ScriptLine>& lines, std::initializer_list<int32_t> prices = {10, 20, 30},
                   bool fresh = false) {
  const std::vector<int32_t>& codes = EventCommandCodes();
  Bytes bytes;
  bytes.push_back(static_cast<uint8_t>(lines.size() - 1));
  for (int32_t price : prices) fuzz::PushNumber(bytes, price);
  for (const ScriptLine& line : lines) {
    size_t focus = 0;
    while (focus < kFocusCodes.size() && kFocusCodes[focus] != line.code) ++focus;
    if (focus < kFocusCodes.size()) {
      bytes.push_back(0);
      bytes.push_back(static_cast<uint8_t>(focus));
    } else {
      // A code outside the table (a closing code) follows the pick past its end.
      size_t index = 0;
      while (index < codes.size() && codes[index] != line.code) ++index;
      bytes.push_back(static_cast<uint8_t>(0x80 | index >> 8));
      bytes.push_back(static_cast<uint8_t>(index));
      if (index == codes.size()) fuzz::PushNumber(bytes, line.code);
    }
    bytes.push_back(static_cast<uint8_t>(line.indent | (fresh ? 0x80 : 0)));
    bytes.push_back(static_cast<uint8_t>(line.params.size()));
    if (!fresh)
      for (int32_t value : line.params) fuzz::PushNumber(bytes, value);
    bytes.push_back(static_cast<uint8_t>(line.text.size()));
    bytes.insert(bytes.end(), line.text.begin(), line.text.end());
  }
  return bytes;
}

// A seed of the event-script target, and its variant whose lines draw fresh parameters.
void WriteScriptSeed(const std::string& name, const std::vector<ScriptLine>& lines) {
  Write("fuzz_event_script", name, EncodeScript(lines));
  Write("fuzz_event_script", name + "-fresh", EncodeScript(lines, {10, 20, 30}, true));
}

void WriteScriptSeeds() {
  Write("fuzz_event_script", "message-choice",
        EncodeScript({{10110, 0, {}, "Hello"},
                      {10140, 0, {2}, ""},
                      {20140, 0, {0}, "Yes"},
                      {10210, 1, {0, 1, 1, 0}, ""},
                      {20140, 0, {1}, "No"},
                      {10220, 1, {0, 1, 1, 1, 0, 1}, ""},
                      {20141, 0, {}, ""}}));
  // A loop without end: each frame stops at the interpreter's step cap.
  Write("fuzz_event_script", "endless-loop",
        EncodeScript({{12210, 0, {}, ""}, {10220, 1, {0, 2, 2, 1, 0, 1}, ""}, {22210, 0, {}, ""}}));
  Write("fuzz_event_script", "label-jump", EncodeScript({{12110, 0, {1}, ""}, {12120, 0, {1}, ""}}));
  Write("fuzz_event_script", "items-transfer",
        EncodeScript({{10320, 0, {0, 0, 1, 0, 3}, ""}, {10810, 0, {2, 5, 5}, ""}, {10810, 0, {9, 1, 1}, ""}}));
  // Gold directly and through a variable, items, a member removed and added again.
  WriteScriptSeed("gold-items-party",
                  {{10310, 0, {0, 0, 500}, ""},
                   {10220, 0, {0, 3, 3, 0, 0, 40}, ""},
                   {10310, 0, {1, 1, 3}, ""},
                   {10320, 0, {0, 0, 2, 0, 5}, ""},
                   {10320, 0, {1, 0, 2, 0, 1}, ""},
                   {10330, 0, {1, 0, 1}, ""},
                   {10330, 0, {0, 0, 1}, ""}});
  // The hero's experience, level, a parameter, HP, a simulated attack, a full heal.
  WriteScriptSeed("hero-changes",
                  {{10410, 0, {0, 0, 0, 0, 50, 0}, ""},
                   {10420, 0, {0, 0, 0, 0, 2, 0}, ""},
                   {10430, 0, {0, 0, 0, 2, 0, 5}, ""},
                   {10460, 0, {0, 0, 1, 0, 30, 0}, ""},
                   {10500, 0, {0, 0, 50, 10, 10, 3, 1, 4}, ""},
                   {10490, 0, {0, 0}, ""}});
  // A timer set and started, then an inn whose stay is taken.
  WriteScriptSeed("timer-inn",
                  {{10230, 0, {0, 0, 5, 0, 0, 0}, ""},
                   {10230, 0, {1, 0, 0, 1, 0, 0}, ""},
                   {10310, 0, {0, 0, 50}, ""},
                   {10730, 0, {0, 20}, ""},
                   {20730, 0, {}, ""},
                   {10310, 1, {0, 0, 1}, ""},
                   {20731, 0, {}, ""},
                   {10310, 1, {0, 0, 2}, ""}});
  // A shop selling the three items to a party with gold; its keys buy the first.
  WriteScriptSeed("shop",
                  {{10310, 0, {0, 0, 100}, ""},
                   {10320, 0, {0, 0, 3, 0, 2}, ""},
                   {10720, 0, {0, 0, 0, 0, 1, 2, 3}, ""},
                   {20720, 0, {}, ""},
                   {10310, 1, {0, 0, 1}, ""},
                   {20721, 0, {}, ""}});
  // A tile substituted on each layer, another tile set and panorama, the camera held and let go.
  WriteScriptSeed("map-tiles-camera",
                  {{11750, 0, {0, 3, 10}, ""},
                   {11750, 0, {1, 5, 7}, ""},
                   {11710, 0, {1}, ""},
                   {11720, 0, {1, 0, 1, 2, 0, 0}, ""},
                   {11060, 0, {0}, ""},
                   {11060, 0, {1}, ""},
                   {10820, 0, {1, 2, 3}, ""},
                   {10830, 0, {1, 2, 3}, ""}});
}

// The input of a target that reads its values with fuzz::NumberReader.
class NumberInput {
 public:
  NumberInput& Byte(uint8_t b) {
    bytes_.push_back(b);
    return *this;
  }
  NumberInput& Flag(bool on) { return Byte(on ? 1 : 0); }
  // A choice read with Below(n): the byte itself.
  NumberInput& Choice(int value) { return Byte(static_cast<uint8_t>(value)); }
  NumberInput& Number(int32_t value) {
    fuzz::PushNumber(bytes_, value);
    return *this;
  }
  // An ID read with Id(n) (1..n), and a list index read with Index(n).
  NumberInput& Id(int32_t id) { return Byte(static_cast<uint8_t>(id - 1)); }
  NumberInput& Index(int32_t index) { return Byte(static_cast<uint8_t>(index)); }
  NumberInput& Numbers(std::initializer_list<int32_t> values) {
    for (int32_t value : values) Number(value);
    return *this;
  }
  const Bytes& Data() const { return bytes_; }

 private:
  Bytes bytes_;
};

// A monster record in the order the battle target reads it: stats, rewards,
// then its actions as {kind, basic, skill, condition kind, a, b, rating}.
struct SeedAction {
  int kind, basic;
  int32_t skill;
  int condition;
  int32_t a, b, rating;
};

void PushMonster(NumberInput& in, uint8_t how, int32_t hp, int32_t agility, int32_t gold,
                 const std::vector<SeedAction>& actions) {
  in.Byte(how);
  if ((how & fuzz::RecordValues::kFresh) != 0) return;  // drawn by the target
  in.Numbers({hp, 30, 20, 10, 10, agility, 10, gold, 0, 100}).Flag(false).Number(30).Flag(false).Flag(false);
  in.Choice(static_cast<int>(actions.size()) - 1);
  for (const SeedAction& act : actions) {
    in.Choice(act.kind).Choice(act.basic).Id(act.skill).Id(2).Choice(act.condition);
    in.Numbers({act.a, act.b, 1}).Flag(false).Number(1).Flag(false).Number(1).Number(act.rating);
  }
}

// A skill: kind, cost, scope, animation, rates, power and the effect bits.
void PushSkill(NumberInput& in, uint8_t how, int scope, int32_t power, uint8_t effects) {
  in.Byte(how);
  if ((how & fuzz::RecordValues::kFresh) != 0) return;  // drawn by the target
  in.Choice(0).Choice(0).Numbers({0, 5}).Choice(scope).Number(1).Choice(0).Choice(0);
  in.Numbers({0, 3, 4, power, 100}).Byte(effects);
}

// A troop-page trigger: the flags, then every value of the trigger in order
// (the monster indexes and the hero IDs among them in their own form).
void PushTrigger(NumberInput& in, uint8_t how, uint16_t flags, std::initializer_list<int32_t> values) {
  in.Byte(how);
  if ((how & fuzz::RecordValues::kFresh) != 0) return;  // drawn by the target
  in.Byte(static_cast<uint8_t>(flags >> 8)).Byte(static_cast<uint8_t>(flags));
  int position = 0;
  for (int32_t value : values) {
    switch (position++) {
      case 8:
      case 14: in.Index(value); break;  // monster indexes
      case 11:
      case 17:
      case 20: in.Id(value); break;  // hero IDs
      default: in.Number(value); break;
    }
  }
}

// The battle target's input: the first byte picks a fight (1) or the queued
// rounds (0); each monster, skill and page condition begins with the byte
// `how` that says where its values come from (0 these, fuzz::RecordValues::kFresh
// drawn afresh: the seeds named "-fresh").
void WriteBattleSeeds(uint8_t how, const std::string& suffix) {
  // Two monsters that attack and use a skill every second party turn; a page
  // on the party's turns and one on a monster's and a hero's turns.
  {
    NumberInput in;
    in.Flag(false).Byte(1);
    PushMonster(in, how, 100, 20, 20, {{0, 0, 1, 0, 0, 0, 50}, {1, 0, 1, 2, 2, 1, 60}});
    PushMonster(in, how, 80, 30, 15, {{0, 1, 1, 4, 0, 50, 50}, {0, 2, 1, 3, 1, 2, 40}});
    PushMonster(in, how, 60, 10, 5, {{1, 0, 2, 6, 1, 99, 50}, {0, 5, 1, 7, 0, 100, 10}});
    PushSkill(in, how, 0, 30, 1);
    PushSkill(in, how, 1, 20, 1 | 4);
    in.Choice(1);  // two members
    in.Id(1).Numbers({60, 100}).Flag(false).Id(2).Numbers({120, 100}).Flag(false);
    in.Choice(0).Flag(false).Choice(2);
    //                 switches  variable  party turn  fatigue  monster HP    hero HP     monster turn  hero turn  command
    PushTrigger(in, how, 0x0008, {1, 1, 1, 0, 2, 1, 0, 100, 0, 0, 100, 1, 0, 100, 0, 0, 0, 1, 0, 0, 1, 1});
    in.Flag(true).Numbers({1, 1}).Choice(2);
    PushTrigger(in, how, 0x0180, {1, 1, 1, 0, 0, 0, 0, 100, 0, 0, 100, 1, 0, 100, 0, 3, 0, 1, 2, 2, 1, 1});
    in.Flag(false);
    in.Choice(1).Choice(0).Flag(false).Choice(0).Flag(false).Flag(true).Choice(0);
    Write("fuzz_battle", "two-monsters-turn-pages" + suffix, in.Data());
    Bytes fought = in.Data();
    fought[0] = 1;
    Write("fuzz_battle", "two-monsters-turn-pages-fought" + suffix, fought);
  }
  // Three members placed by the formation, four heroes, layout 1, a back attack.
  {
    NumberInput in;
    in.Flag(true).Byte(7);
    PushMonster(in, how, 300, 50, 100, {{0, 0, 1, 1, 0, 0, 50}, {1, 0, 2, 5, 0, 100, 50}});
    PushMonster(in, how, 50, 5, 0, {{2, 0, 1, 0, 0, 0, 20}, {0, 6, 1, 0, 0, 0, 5}});
    PushMonster(in, how, 120, 40, 30, {{0, 4, 1, 0, 0, 0, 50}});
    PushSkill(in, how, 4, 40, 2);
    PushSkill(in, how, 3, 10, 1 | 64);
    in.Choice(2);  // three members
    in.Id(1).Numbers({0, 0}).Flag(false).Id(3).Numbers({0, 0}).Flag(false).Id(2).Numbers({0, 0}).Flag(true);
    in.Choice(1).Flag(true).Choice(1);
    PushTrigger(in, how, 0x0031, {1, 1, 1, 0, 0, 0, 0, 100, 1, 0, 50, 1, 0, 100, 0, 0, 0, 1, 0, 0, 1, 1});
    in.Flag(false);
    in.Choice(3).Choice(1).Flag(true).Choice(2).Flag(false).Flag(false).Choice(1);
    Write("fuzz_battle", "formation-back-attack" + suffix, in.Data());
    Bytes queued = in.Data();
    queued[0] = 0;
    Write("fuzz_battle", "formation-back-attack-queued" + suffix, queued);
  }
}

void WriteMediaSeeds() {
  const TBitmap indexed = test::MakePatternBitmap(16, 8, 8);
  const TBitmap rgb = test::MakePatternBitmap(8, 5, 24, 3);
  Write("fuzz_png", "indexed", RawFileForProvider(test::PngWithIdatSplits(indexed, {20}, {0, 1, 2, 3, 4})));
  Write("fuzz_png", "rgb", RawFileForProvider(test::PngWithIdatSplits(rgb, {})));
  Write("fuzz_bmp", "indexed", RawFileForProvider(Bmp8(indexed)));
  {
    TMemoryStream xyz;
    SaveXyzToStream(indexed, xyz);
    const Bytes bytes = xyz.Data();
    Write("fuzz_xyz", "indexed", RawFileForProvider(std::string(bytes.begin(), bytes.end())));
  }

  Write("fuzz_wave", "pcm16-mono",
        FromString(test::PcmWave(1, 22050, 16, test::Sine(256, 22050, 440, 8000))));
  Write("fuzz_wave", "pcm8-stereo",
        FromString(test::PcmWave(2, 11025, 8, test::Sine(128, 11025, 440, 8000, 2))));

  {
    using test::MidiTrack;
    MidiTrack conductor;
    conductor.Tempo(0, 500000).End();
    MidiTrack notes;
    notes.Program(0, 0, 1)
        .Controller(0, 0, 7, 100)
        .NoteOn(0, 0, 60, 100)
        .Running(48, 64, 90)
        .NoteOff(48, 0, 60)
        .NoteOff(0, 0, 64)
        .SysEx(0, 0xF0, std::string("\x7E\x7F\x09\x01\xF7", 5))
        .End(96);
    Write("fuzz_midi", "two-tracks", FromString(test::MidiFile(96, {conductor, notes})));
    Write("fuzz_midi", "one-track", FromString(test::MidiFile(480, {notes}, 0)));
  }

  // Even first bytes patch the targets' own valid files.
  Write("fuzz_mp3", "silent-frames", Bytes{0});
  Write("fuzz_mp3", "silent-frames-fast", Bytes{6, 0, 2, 0x92});
  Write("fuzz_movie", "small-avi", Bytes{0});
  Write("fuzz_movie", "small-avi-patched", Bytes{0, 0, 200, 0x7F, 0, 40, 3});
}

void WriteDrawingSeeds() {
  WritePatterns("fuzz_board_draw");
  WritePatterns("fuzz_system_text");
  WritePatterns("fuzz_tile_drawing");
  WritePatterns("fuzz_message_text");
  // Text with message codes, in the middle of inputs the provider reads from both ends.
  const std::string codes = "Hello \\N[1], \\C[2]you have \\V[3] \\$.\\.\\|\\^ \\S[5]fast\\> \x82\xA0!";
  Bytes text(32, 0x41);
  text.insert(text.end(), codes.begin(), codes.end());
  text.insert(text.end(), 32, 0x15);
  Write("fuzz_message_text", "codes", text);
  Write("fuzz_system_text", "codes", text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  gRoot = argv[1];
  try {
    WriteRecordSeeds();
    WriteSaveEditSeeds(0, "");
    WriteSaveEditSeeds(fuzz::RecordValues::kFresh, "-fresh");
    WriteScriptSeeds();
    WriteBattleSeeds(0, "");
    WriteBattleSeeds(fuzz::RecordValues::kFresh, "-fresh");
    WriteMediaSeeds();
    WriteDrawingSeeds();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestrel_fuzz_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
