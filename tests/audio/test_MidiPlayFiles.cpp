// Real-world MIDI files that nobody here wrote (Debian's planetblupi-music-midi
// package): each one loads, and the merged event list agrees event by event
// with an independent reader's view of the same file (Debian's midicsv).
#include <gtest/gtest.h>

#include "fixtures/Require.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "audio/MidiPlay.h"
#include "platform/MidiOut.h"

namespace kestrel {
namespace {

// One event as both readers see it.
struct Event {
  int track = 0;
  int64_t tick = 0;
  uint32_t shortMessage = 0;
  std::vector<uint8_t> data;

  // Equality leaves out the track: the player's events are built with track 0, so only tick, short
  // message and data bytes must agree.
  bool operator==(const Event& o) const {
    return tick == o.tick && shortMessage == o.shortMessage && data == o.data;
  }
};

// After the message the stream stays in hex, so the data bytes print in hex too, while the tick
// and track before it print in decimal.
std::string Describe(const Event& e) {
  std::ostringstream text;
  text << "tick " << e.tick << " track " << e.track << " message " << std::hex << e.shortMessage << " data";
  for (const uint8_t b : e.data) text << ' ' << static_cast<int>(b);
  return text.str();
}

// The standard output of `command`, line by line; empty when it cannot run.
std::vector<std::string> RunLines(const std::string& command) {
  std::vector<std::string> lines;
  // pclose as the deleter closes the pipe when the function returns; if popen fails the pointer is
  // null and the result is empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return lines;
  std::string line;
  int c;
  // Carriage returns are dropped, so output with CRLF line ends gives the same lines as LF output.
  while ((c = std::fgetc(pipe.get())) != EOF) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += static_cast<char>(c);
    }
  }
  // A last line without a closing newline is still kept.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The fields of one midicsv line; a quoted text field comes back as its bytes
// ("" is a quote, \\ a backslash, \ooo an octal byte).
std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> fields;
  size_t i = 0;
  // The <= lets a trailing comma yield a final empty field, e.g. "a," gives {"a", ""}; an empty
  // line gives one empty field.
  while (i <= line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::string field;
    if (i < line.size() && line[i] == '"') {
      ++i;
      while (i < line.size()) {
        if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
          field += '"';
          i += 2;
        } else if (line[i] == '"') {
          ++i;
          break;
        } else if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '\\') {
          field += '\\';
          i += 2;
        } else if (line[i] == '\\' && i + 3 < line.size()) {
          field += static_cast<char>(std::stoi(line.substr(i + 1, 3), nullptr, 8));
          i += 4;
        } else {
          field += line[i++];
        }
      }
      while (i < line.size() && line[i] != ',') ++i;
    } else {
      while (i < line.size() && line[i] != ',') field += line[i++];
      while (!field.empty() && field.back() == ' ') field.pop_back();
    }
    fields.push_back(field);
    // At the end of the line this moves i past size, which ends the loop.
    ++i;  // past the comma
  }
  return fields;
}

// The meta type is the name's position plus one, e.g. "Lyric_t" gives 5; 0 means the name is not a
// text kind.
uint8_t MetaTypeOfText(const std::string& name) {
  static const char* const kTexts[] = {"Text_t", "Copyright_t", "Title_t", "Instrument_name_t",
                                       "Lyric_t", "Marker_t", "Cue_point_t"};
  for (uint8_t i = 0; i < 7; ++i) {
    if (name == kTexts[i]) return static_cast<uint8_t>(i + 1);
  }
  return 0;
}

// midicsv's records turned into our event form; records that are no events
// (header, track start, end of file) are left out. Unknown kinds fail the test.
std::vector<Event> MidicsvEvents(const std::vector<std::string>& lines) {
  std::vector<Event> events;
  for (const std::string& line : lines) {
    const std::vector<std::string> f = SplitCsv(line);
    // Lines with fewer than three fields, such as blank ones, carry no record.
    if (f.size() < 3) continue;
    const std::string& kind = f[2];
    if (kind == "Header" || kind == "Start_track" || kind == "End_of_file") continue;
    Event e;
    e.track = std::stoi(f[0]);
    e.tick = std::stoll(f[1]);
    // f.at throws when a record has fewer fields than its kind needs.
    auto n = [&f](size_t i) { return static_cast<uint32_t>(std::stol(f.at(i))); };
    // The channel number in field 3 is ORed into the status, e.g. Note_on_c on channel 2 gives
    // 0x92.
    auto channel = [&](uint32_t status) { e.shortMessage = status | n(3); };
    auto meta = [&e](uint8_t type) { e.data = {0xFF, type}; };
    if (kind == "Note_on_c") {
      // Note and velocity go into the second and third bytes: channel 1, note 60, velocity 100
      // gives 0x643C91.
      channel(0x90), e.shortMessage |= n(4) << 8 | n(5) << 16;
    } else if (kind == "Note_off_c") {
      channel(0x80), e.shortMessage |= n(4) << 8 | n(5) << 16;
    } else if (kind == "Poly_aftertouch_c") {
      channel(0xA0), e.shortMessage |= n(4) << 8 | n(5) << 16;
    } else if (kind == "Control_c") {
      channel(0xB0), e.shortMessage |= n(4) << 8 | n(5) << 16;
    } else if (kind == "Program_c") {
      channel(0xC0), e.shortMessage |= n(4) << 8;
    } else if (kind == "Channel_aftertouch_c") {
      channel(0xD0), e.shortMessage |= n(4) << 8;
    } else if (kind == "Pitch_bend_c") {
      // The 14-bit bend value is split into seven-bit halves: 8192 gives low 0 and high 64, so
      // 0x4000E0 on channel 0.
      channel(0xE0), e.shortMessage |= (n(4) & 0x7F) << 8 | (n(4) >> 7) << 16;
    } else if (const uint8_t text = MetaTypeOfText(kind); text != 0) {
      meta(text);
      // The text bytes follow 0xFF and the type directly, with no length byte.
      e.data.insert(e.data.end(), f[3].begin(), f[3].end());
    } else if (kind == "End_track") {
      meta(0x2F);
    } else if (kind == "Tempo") {
      meta(0x51);
      // The tempo is stored as three big-endian bytes: 500000 gives 07 A1 20.
      e.data.insert(e.data.end(), {static_cast<uint8_t>(n(3) >> 16), static_cast<uint8_t>(n(3) >> 8),
                                   static_cast<uint8_t>(n(3))});
    } else if (kind == "Time_signature") {
      meta(0x58);
      for (size_t i = 3; i < 7; ++i) e.data.push_back(static_cast<uint8_t>(n(i)));
    } else if (kind == "Key_signature") {
      meta(0x59);
      e.data.push_back(static_cast<uint8_t>(std::stoi(f[3])));
      // The mode byte is 1 when field 4 contains "minor", otherwise 0.
      e.data.push_back(f[4].find("minor") != std::string::npos ? 1 : 0);
    } else if (kind == "MIDI_port" || kind == "Channel_prefix") {
      meta(kind == "MIDI_port" ? 0x21 : 0x20);
      e.data.push_back(static_cast<uint8_t>(n(3)));
    } else if (kind == "Sequence_number") {
      meta(0x00);
      e.data.insert(e.data.end(), {static_cast<uint8_t>(n(3) >> 8), static_cast<uint8_t>(n(3))});
    } else if (kind == "SMPTE_offset") {
      meta(0x54);
      for (size_t i = 3; i < 8; ++i) e.data.push_back(static_cast<uint8_t>(n(i)));
    } else if (kind == "Sequencer_specific" || kind == "Unknown_meta_event") {
      // A Sequencer_specific record has its length in field 3 and bytes from field 4; an unknown
      // meta record has its type in field 3, length in 4 and bytes from 5.
      size_t first = 4;
      if (kind == "Sequencer_specific") {
        meta(0x7F);
      } else {
        meta(static_cast<uint8_t>(n(3)));
        first = 5;
      }
      for (size_t i = first; i < f.size(); ++i) e.data.push_back(static_cast<uint8_t>(n(i)));
    } else if (kind == "System_exclusive" || kind == "System_exclusive_packet") {
      // Only the bytes after the length field follow the leading F0 or F7.
      e.data = {static_cast<uint8_t>(kind == "System_exclusive" ? 0xF0 : 0xF7)};
      for (size_t i = 4; i < f.size(); ++i) e.data.push_back(static_cast<uint8_t>(n(i)));
    } else {
      ADD_FAILURE() << "midicsv record of a kind this test does not know: " << line;
      continue;
    }
    events.push_back(e);
  }
  // Our merge order: by tick, then by track, each track in its own order.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    // stable_sort keeps each track's records in file order when tick and track are equal.
    return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
  });
  return events;
}

std::vector<std::string> PackageMidiFiles() {
  std::vector<std::string> files;
  for (const std::string& path : RunLines("dpkg -L planetblupi-music-midi 2>/dev/null")) {
    // The suffix test is case-sensitive, so ".MID" files are not taken.
    const bool mid = path.size() > 4 && path.compare(path.size() - 4, 4, ".mid") == 0;
    // Only plain paths go into a shell command.
    if (mid && path.find_first_of("'\\$`\"") == std::string::npos) files.push_back(path);
  }
  return files;
}

TEST(MidiRealFiles, EveryPackagedFileMergesAsMidicsvReadsIt) {
  const std::vector<std::string> files = PackageMidiFiles();
  KESTREL_REQUIRE(!files.empty(), "planetblupi-music-midi is not installed");
  KESTREL_REQUIRE(!RunLines("command -v midicsv").empty(), "midicsv is not installed");
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    TMidiPlayer player(std::make_unique<platform::RecordingMidiOut>(), [] { return int64_t{0}; }, false);
    ASSERT_NO_THROW(player.LoadFromFile(path));
    // An empty event list would leave theirs.back() below without an element.
    ASSERT_GT(player.Events().Count(), 0);

    const std::vector<Event> theirs = MidicsvEvents(RunLines("midicsv '" + path + "'"));
    // The counts must match before theirs is indexed by our positions.
    ASSERT_EQ(player.Events().Count(), static_cast<int32_t>(theirs.size()));
    int mismatches = 0;
    // Reporting stops after five mismatches so one bad file does not flood the output.
    for (int32_t i = 0; i < player.Events().Count() && mismatches < 5; ++i) {
      const TMidiEvent& ours = *player.Events().Items(i);
      Event mine{0, ours.Tick, ours.ShortMessage, ours.Data};
      if (!(mine == theirs[static_cast<size_t>(i)])) {
        ++mismatches;
        ADD_FAILURE() << "event " << i << ": ours " << Describe(mine) << ", midicsv "
                      << Describe(theirs[static_cast<size_t>(i)]);
      }
    }
    // theirs has at least one event here because its size equals our nonzero count; the song end
    // must be the tick of the last merged event.
    EXPECT_EQ(player.SongEnd(), theirs.back().tick);
  }
}

}  // namespace
}  // namespace kestrel
