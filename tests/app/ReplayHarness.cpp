/*
 * Drives the whole program headless from a key log, with a fixed random source and save clock.
 * ParseKeyLog and FormatKeyLog convert between the text log and KeyEvent lists. PlayKeyLog removes
 * old saves, installs determinism and a MIDI factory, and hooks the display's frame wait. At each
 * wait the hook applies the entries that are due, records scene changes and message openings as
 * milestones, and hashes the board. After the run it removes the hooks and collects the frame
 * count, the message boxes and the bytes of each save.
 */
#include "ReplayHarness.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "DemoGame.h"
#include "data/GameRandom.h"
#include "fixtures/TempFolder.h"
#include "platform/Files.h"
#include "platform/MidiOut.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameMain.h"
#include "scenes/GameWindows.h"
#include "scenes/ZS_Base.h"
#include "world/SaveData.h"

namespace kestrel::replay {
namespace {

namespace fs = std::filesystem;
namespace vk = platform::vk;

// KeyByName and KeyName both search this one table in order. F2, F3, F6 to F8 and F11 are given as
// offsets from kF1.
const std::vector<std::pair<std::string, int>>& NamedKeys() {
  static const std::vector<std::pair<std::string, int>> keys = {
      {"Up", vk::kUp},         {"Down", vk::kDown},       {"Left", vk::kLeft},     {"Right", vk::kRight},
      {"Return", vk::kReturn}, {"Escape", vk::kEscape},   {"Space", vk::kSpace},   {"Shift", vk::kShift},
      {"Control", vk::kControl}, {"Alt", vk::kMenu},      {"Tab", vk::kTab},       {"Back", vk::kBack},
      {"Insert", vk::kInsert}, {"Delete", vk::kDelete},   {"Home", vk::kHome},     {"End", vk::kEnd},
      {"PageUp", vk::kPrior},  {"PageDown", vk::kNext},   {"Pause", vk::kPause},   {"F1", vk::kF1},
      {"F2", vk::kF1 + 1},     {"F3", vk::kF1 + 2},       {"F4", vk::kF4},         {"F5", vk::kF5},
      {"F6", vk::kF1 + 5},     {"F7", vk::kF1 + 6},       {"F8", vk::kF1 + 7},     {"F9", vk::kF9},
      {"F10", vk::kF10},       {"F11", vk::kF1 + 10},     {"F12", vk::kF12},
  };
  return keys;
}

// These words match what ParseKeyLog accepts. The "?" after the switch covers only a value outside
// the four enumerators.
const char* ActionName(KeyEvent::Action action) {
  switch (action) {
    case KeyEvent::Action::kHold: return "hold";
    case KeyEvent::Action::kRelease: return "release";
    case KeyEvent::Action::kTap: return "tap";
    case KeyEvent::Action::kQuit: return "quit";
  }
  return "?";
}

// The random source the harness installs: a generator of its own.
std::mt19937 gGenerator;
// Draws uniformly from 0..n-1 with the harness generator and ignores the context pointer, so n
// must be at least 1. For example, n = 6 gives 0 to 5.
int32_t DrawFromHarness(int32_t n, void*) {
  std::uniform_int_distribution<int32_t> range(0, n - 1);
  return range(gGenerator);
}

// The last frame a key log may name: far past any run, and far from overflow.
constexpr long long kLastFrame = 1000000000;

// The save clock that ScopedDeterminism sets; FixedDateTime hands it to whoever asks the date
// source.
double gDateTime = 0;
double FixedDateTime() { return gDateTime; }

}  // namespace

// Tries the table first, then one capital letter or digit, then a hex number after 0x or 0X. Any
// other name, such as a lower-case "a" or an empty name, gives -1.
int KeyByName(const std::string& name) {
  for (const auto& [keyName, code] : NamedKeys())
    if (keyName == name) return code;
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return vk::Letter(name[0]);
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return vk::Digit(name[0] - '0');
  if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    size_t used = 0;
    int code = -1;
    try {
      code = std::stoi(name.substr(2), &used, 16);
    } catch (const std::exception&) {
      return -1;
    }
    // Every character after the prefix must be hex, and the code must lie in 1..kCount-1. For
    // example, "0x0D" gives 13, while "0x0G" stops parsing after the 0 and is refused.
    if (used != name.size() - 2 || code <= 0 || code >= vk::kCount) return -1;
    return code;
  }
  return -1;
}

// Works the other way round from KeyByName: table names come first, then letters and digits, and
// otherwise it prints two hex digits of the code's low byte.
std::string KeyName(int key) {
  for (const auto& [keyName, code] : NamedKeys())
    if (code == key) return keyName;
  if (key >= vk::Letter('A') && key <= vk::Letter('Z')) return std::string(1, static_cast<char>('A' + key - vk::kLetterA));
  if (key >= vk::Digit(0) && key <= vk::Digit(9)) return std::string(1, static_cast<char>('0' + key - vk::kDigit0));
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", key & 0xFF);
  return hex;
}

// Line numbers start at 1 and appear in the error messages. `last` holds the frame of the entry
// pushed most recently, and relative frames and the order check build on it.
std::vector<KeyEvent> ParseKeyLog(const std::string& text) {
  std::vector<KeyEvent> log;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  int last = 0;
  while (std::getline(lines, line)) {
    ++number;
    const size_t comment = line.find('#');
    if (comment != std::string::npos) line.erase(comment);
    std::istringstream words(line);
    std::string when, action, key, extra;
    if (!(words >> when)) continue;
    const auto fail = [&](const std::string& why) {
      throw std::invalid_argument("key log line " + std::to_string(number) + ": " + why);
    };
    std::string repeat;
    // A fifth word refuses the line. On a quit line, a stray word lands in `key` and is refused
    // further down.
    words >> action >> key >> repeat >> extra;
    if (!extra.empty()) fail("too many words");
    // "xK" after the key: K entries, each the frames of a relative entry
    // after the one before (taps through a battle, say).
    int times = 1;
    if (!repeat.empty()) {
      // Accepts "x" followed by one to four digits with a value of at least 1, which means x1 to
      // x9999.
      if (repeat.size() < 2 || repeat.size() > 5 || repeat[0] != 'x' ||
          repeat.find_first_not_of("0123456789", 1) != std::string::npos || std::stoi(repeat.substr(1)) < 1)
        fail("\"" + repeat + "\" is no repeat (x1 to x9999) or too many words");
      if (when[0] != '+') fail("a repeat needs a relative frame");
      times = std::stoi(repeat.substr(1));
    }
    const bool relative = when[0] == '+';
    const std::string digits = relative ? when.substr(1) : when;
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
      fail("\"" + when + "\" is no frame");
    const long long step = std::stoll(digits);
    // This is the frame of the last repeat, checked before anything is pushed. For example, with
    // last = 100, "+6 tap Return x40" reaches 100 + 240 = 340.
    const long long wanted = (relative ? last : 0) + step * times;
    if (wanted > kLastFrame) fail("frame " + std::to_string(wanted) + " is past the last frame a log may name");
    // The first copy's frame. A relative "+0" repeats the frame above and is allowed, but it fails
    // on the first entry because frame 0 is below 1.
    const int frame = static_cast<int>((relative ? last : 0) + step);
    if (frame < last || frame < 1) fail("frame " + std::to_string(frame) + " is before the entry above");
    KeyEvent event;
    event.frame = frame;
    if (action == "hold") event.action = KeyEvent::Action::kHold;
    else if (action == "release") event.action = KeyEvent::Action::kRelease;
    else if (action == "tap") event.action = KeyEvent::Action::kTap;
    else if (action == "quit") event.action = KeyEvent::Action::kQuit;
    else fail("\"" + action + "\" is no action (hold, release, tap, quit)");
    if (event.action == KeyEvent::Action::kQuit) {
      if (!key.empty()) fail("quit takes no key");
    } else {
      // An unknown name gives -1, and a line with only a frame and an action gives -1 too.
      event.key = KeyByName(key);
      if (event.key <= 0) fail("\"" + key + "\" is no key");
    }
    // Pushes `times` copies, each one `step` frames after the one before. A following relative
    // entry counts from the last copy.
    for (int i = 0; i < times; ++i, event.frame += static_cast<int>(step)) log.push_back(event);
    last = log.back().frame;
  }
  return log;
}

// Every entry goes on its own line with its absolute frame, so logs that used repeats come back
// expanded.
std::string FormatKeyLog(const std::vector<KeyEvent>& log) {
  std::string text;
  for (const KeyEvent& event : log) {
    text += std::to_string(event.frame) + " " + ActionName(event.action);
    if (event.action != KeyEvent::Action::kQuit) text += " " + KeyName(event.key);
    text += "\n";
  }
  return text;
}

// HOME and XDG_CONFIG_HOME point into the scratch folder before the demo is written, and
// home/Documents and config are made to exist.
DemoGameFolder::DemoGameFolder() : folder_(std::make_unique<test::TempFolder>()) {
  home_ = std::make_unique<test::ScopedEnv>("HOME", folder_->Path() + "home");
  config_ = std::make_unique<test::ScopedEnv>("XDG_CONFIG_HOME", folder_->Path() + "config");
  demo::WriteDemoGame(folder_->Path() + "game");
  fs::create_directories(folder_->Path() + "home/Documents");
  fs::create_directories(folder_->Path() + "config");
}

// Restores config first, then HOME, before the scratch folder goes.
DemoGameFolder::~DemoGameFolder() {
  config_.reset();
  home_.reset();
  folder_.reset();
}

std::string DemoGameFolder::Game() const { return folder_->Path() + "game/"; }
std::string DemoGameFolder::Program() const { return Game() + "kestrel"; }

// Only regular files ending in .zsd are removed; other files and subfolders stay.
void DemoGameFolder::RemoveSaves() const {
  for (const fs::directory_entry& entry : fs::directory_iterator(Game()))
    if (entry.is_regular_file() && entry.path().extension() == ".zsd") fs::remove(entry.path());
}

ScopedDeterminism::ScopedDeterminism(uint32_t seed, double dateTime) {
  gGenerator.seed(seed);
  SetRandomSource(DrawFromHarness, nullptr);
  gDateTime = dateTime;
  SetDateTimeSource(FixedDateTime);
}

// Passing null hands both sources back; the generator keeps its state until the next constructor
// seeds it.
ScopedDeterminism::~ScopedDeterminism() {
  SetRandomSource(nullptr, nullptr);
  SetDateTimeSource(nullptr);
}

// Ids 0 to 8 have names; any other id reads as "scene N".
std::string SceneName(int sceneId) {
  static const char* const names[] = {"field", "menu", "battle", "shop", "name", "save", "title", "gameover", "debug"};
  return sceneId >= 0 && sceneId < 9 ? names[sceneId] : "scene " + std::to_string(sceneId);
}

// Each pixel feeds its low byte and then its high byte into FNV-1a, so the hash does not depend on
// the machine's byte order. For example, 0x1234 feeds 0x34 and then 0x12.
uint64_t HashImage(const std::vector<uint16_t>& pixels) {
  uint64_t hash = 14695981039346656037ull;
  for (uint16_t pixel : pixels) {
    for (int shift = 0; shift < 16; shift += 8) {
      hash ^= static_cast<uint8_t>(pixel >> shift);
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

ReplayResult PlayKeyLog(const DemoGameFolder& folder, const std::vector<KeyEvent>& log, const ReplayOptions& options,
                        const std::function<void(ReplayDisplay&)>& onFrame) {
  folder.RemoveSaves();
  ScopedDeterminism determinism(options.seed, options.dateTime);
  if (options.midiOut) platform::SetMidiOutFactory(options.midiOut);
  else platform::SetMidiOutFactory([] { return std::make_unique<platform::SilentMidiOut>(); });
  ReplayDisplay display;
  display.SetFrameCap(options.frameCap);
  ReplayResult result;
  size_t next = 0;
  int lastScene = -1;
  bool messageShown = false;
  // Entries are taken in log order while their frame is at most the current frame-wait count, so
  // several entries on one frame apply in the order they appear.
  display.OnFrameWait = [&] {
    const int frame = display.FrameWaits();
    for (; next < log.size() && log[next].frame <= frame; ++next) {
      const KeyEvent& event = log[next];
      switch (event.action) {
        case KeyEvent::Action::kHold: display.Hold(event.key, true); break;
        case KeyEvent::Action::kRelease: display.Hold(event.key, false); break;
        case KeyEvent::Action::kTap: display.Tap(event.key); break;
        case KeyEvent::Action::kQuit: display.PostQuit(); break;
      }
    }
    const int scene = CurrentSceneId();
    // lastScene starts at -1, so the first wait records the starting scene.
    if (scene != lastScene) {
      result.milestones.push_back(SceneName(scene));
      lastScene = scene;
    }
    const bool message = MessageWindow != nullptr && MessageWindow->Visible();
    // Only an opening adds a milestone: a window that stays visible counts once, and each new
    // opening counts again.
    if (message && !messageShown) result.milestones.push_back("message");
    messageShown = message;
    // With hashEvery 10, waits 10, 20, 30 and so on are hashed; a value of 0 or less hashes none.
    if (options.hashEvery > 0 && frame % options.hashEvery == 0) result.boardHashes.push_back(HashImage(display.LastImage()));
    if (onFrame) onFrame(display);
  };
  std::vector<std::string> arguments{folder.Program()};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  platform::SetActiveDisplay(&display);
  // A run that passes the frame cap ends in FrameCapReached, and its status keeps the default -1.
  try {
    result.status = RunGameMain(arguments);
  } catch (const platform::FrameCapReached&) {
    result.frameCapReached = true;
  }
  platform::SetActiveDisplay(nullptr);
  platform::SetMidiOutFactory(nullptr);
  display.OnFrameWait = nullptr;
  result.frames = display.FrameWaits();
  result.messages = display.Messages();
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.Game())) {
    if (!entry.is_regular_file() || entry.path().extension() != ".zsd") continue;
    std::vector<uint8_t> bytes;
    platform::ReadWholeFile(entry.path().string(), bytes);
    result.saves[entry.path().filename().string()] = std::string(bytes.begin(), bytes.end());
  }
  return result;
}

// Reads /proc/self/status word by word until the RssAnon: key, then returns the number after it.
// Any other word skips the rest of its line, up to 4096 characters. It gives 0 when the file or
// the key is missing.
long AnonymousKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "RssAnon:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

}  // namespace kestrel::replay
