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
#include "graphics/GlimmerXyz.h"
#include "world/SaveData.h"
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

// One script line in the form the event-script target decodes: the index of
// its code among the interpreter's codes, the indent, the parameters and the text.
struct ScriptLine {
  int32_t code;
  int32_t indent;
  std::vector<int32_t> params;
  std::string text;
};

Bytes EncodeScript(const std::vector<ScriptLine>& lines) {
  const std::vector<int32_t>& codes = EventCommandCodes();
  Bytes bytes;
  for (const ScriptLine& line : lines) {
    const auto pushNumber = [&bytes](int32_t value) {
      if (value >= -64 && value <= 175) {
        bytes.push_back(static_cast<uint8_t>(value + 64));
      } else {
        bytes.push_back(0xF0);
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
      }
    };
    // A code outside the table (a closing code) follows the pick past its end.
    size_t index = 0;
    while (index < codes.size() && codes[index] != line.code) ++index;
    bytes.push_back(static_cast<uint8_t>(index >> 8));
    bytes.push_back(static_cast<uint8_t>(index));
    if (index == codes.size()) pushNumber(line.code);
    bytes.push_back(static_cast<uint8_t>(line.indent));
    bytes.push_back(static_cast<uint8_t>(line.params.size()));
    for (int32_t value : line.params) pushNumber(value);
    bytes.push_back(static_cast<uint8_t>(line.text.size()));
    bytes.insert(bytes.end(), line.text.begin(), line.text.end());
  }
  return bytes;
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
    WriteScriptSeeds();
    WriteMediaSeeds();
    WriteDrawingSeeds();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestrel_fuzz_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
