// Plays the whole program headless from a key log: a seeded random, a fixed
// save clock and the headless display's virtual clock make every run of the
// same log show the same boards and write the same save files.
//
// The key log is text, one entry a line:
//
//     # a comment; blank lines are skipped
//     120 tap Return       at frame wait 120, press and release Return
//     +30 hold Up          30 frame waits after the entry before, hold Up down
//     +24 release Up       let it go
//     +6 tap Return x40    40 taps of Return, 6 frame waits apart
//     +60 quit             close the window
//
// A frame is a frame wait of the program counted from its start; "+N" counts
// from the entry before, so steps can be appended to a log without knowing
// their absolute frames; "xK" after the key repeats a relative entry K times.
// Keys are named (Up, Return, Escape, F12, A..Z, 0..9, ...) or given as a
// number (0x0D).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/HeadlessDisplay.h"
#include "platform/MidiOut.h"

namespace kestrel::test {
class TempFolder;
class ScopedEnv;
}  // namespace kestrel::test

namespace kestrel::replay {

struct KeyEvent {
  enum class Action { kHold, kRelease, kTap, kQuit };
  int frame = 0;  // the frame wait it happens at (1 = the first)
  Action action = Action::kTap;
  int key = 0;  // a virtual key code; 0 for quit
  bool operator==(const KeyEvent&) const = default;
};

// The code of a key name; -1 for a name that is no key.
int KeyByName(const std::string& name);
// The name of a key code (its number in hex when it has no name).
std::string KeyName(int key);
// Reads the text form; raises std::invalid_argument naming the line for a bad
// entry or for frames that go backwards.
std::vector<KeyEvent> ParseKeyLog(const std::string& text);
// The text form with absolute frames, which ParseKeyLog reads back.
std::string FormatKeyLog(const std::vector<KeyEvent>& log);

// A demo game in a scratch folder, with a private home and config folder so
// no save or setting of the machine's user is read or written.
class DemoGameFolder {
 public:
  DemoGameFolder();
  ~DemoGameFolder();
  DemoGameFolder(const DemoGameFolder&) = delete;
  DemoGameFolder& operator=(const DemoGameFolder&) = delete;
  std::string Game() const;     // the game folder, ending with '/'
  std::string Program() const;  // the program file inside it
  // Removes the save files of the game folder, so that a run starts without any.
  void RemoveSaves() const;

 private:
  std::unique_ptr<test::TempFolder> folder_;
  std::unique_ptr<test::ScopedEnv> home_;
  std::unique_ptr<test::ScopedEnv> config_;
};

// While alive: every random draw comes from a generator seeded with `seed`,
// and the save clock stands at `dateTime` (days since 30 December 1899).
class ScopedDeterminism {
 public:
  explicit ScopedDeterminism(uint32_t seed, double dateTime = 46000.5);
  ~ScopedDeterminism();
  ScopedDeterminism(const ScopedDeterminism&) = delete;
  ScopedDeterminism& operator=(const ScopedDeterminism&) = delete;
};

// The headless display the harness plays on: it applies the key log at each
// frame wait and calls a hook after it.
class ReplayDisplay : public platform::HeadlessDisplay {
 public:
  std::function<void()> OnFrameWait;
  void FrameWaitBegins() override {
    HeadlessDisplay::FrameWaitBegins();
    if (OnFrameWait) OnFrameWait();
  }
};

struct ReplayOptions {
  uint32_t seed = 1;
  int hashEvery = 10;     // a board hash at every this many frame waits
  int frameCap = 20000;   // a run that passes it fails (FrameCapReached)
  double dateTime = 46000.5;  // the save clock, in days since 30 December 1899
  std::vector<std::string> arguments;  // after the program file
  // Makes the MIDI output the program opens; a silent one when empty.
  std::function<std::unique_ptr<platform::MidiOut>()> midiOut;
};

// What a run of a key log showed and wrote.
struct ReplayResult {
  int status = -1;
  bool frameCapReached = false;
  int frames = 0;
  std::vector<std::string> messages;        // the program's message boxes
  std::vector<uint64_t> boardHashes;        // of the presented image, every hashEvery frame waits
  std::vector<std::string> milestones;      // each scene entered ("title", "field", ...) and "message"
  std::map<std::string, std::string> saves;  // save file name -> its bytes, after the run
};

// The name of a scene id ("field", "menu", "battle", "shop", "name", "save",
// "title", "gameover", "debug").
std::string SceneName(int sceneId);
// A 64-bit FNV-1a hash of an image.
uint64_t HashImage(const std::vector<uint16_t>& pixels);

// Plays `log` on the demo in `folder` (its saves removed first) from the
// program's start until it ends; `onFrame`, when given, runs at every frame
// wait after the log's entries for that wait.
ReplayResult PlayKeyLog(const DemoGameFolder& folder, const std::vector<KeyEvent>& log, const ReplayOptions& options,
                        const std::function<void(ReplayDisplay&)>& onFrame = nullptr);

// The anonymous part of this process's resident set in KiB (the heap and the stacks).
long AnonymousKb();

}  // namespace kestrel::replay
