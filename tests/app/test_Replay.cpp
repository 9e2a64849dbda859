// The demo replayed from a key log: the same log, seed and save clock give
// the same boards and the same save file, byte for byte, run after run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ReplayHarness.h"
#include "fixtures/Require.h"
#include "fixtures/TempFolder.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameWindows.h"
#include "scenes/ZS_Base.h"
#include "scenes/ZS_Battle.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"

namespace kestrel {
namespace {

namespace vk = platform::vk;
using replay::KeyEvent;
using Action = KeyEvent::Action;

std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The demo's key log: title, walk, the elder's message, the guest book, the
// shop, the guard's battle won, a save.
std::vector<KeyEvent> DemoLog() {
  return replay::ParseKeyLog(ReadText(std::string(KESTREL_SOURCE_DIR) + "/tests/app/replay/demo.keys"));
}

TEST(Replay, KeyLogTextForm) {
  EXPECT_EQ(replay::ParseKeyLog("# title\n\n200 tap Return  # New Game\n+100 hold Up\n+38 release Up\n"
                                "400 tap F12\n+0 tap 0x41\n+1 tap Z\n+2 tap 7\n+3 tap Space x3\n+5 quit\n"),
            (std::vector<KeyEvent>{{200, Action::kTap, vk::kReturn},
                                   {300, Action::kHold, vk::kUp},
                                   {338, Action::kRelease, vk::kUp},
                                   {400, Action::kTap, vk::kF12},
                                   {400, Action::kTap, vk::Letter('A')},
                                   {401, Action::kTap, vk::Letter('Z')},
                                   {403, Action::kTap, vk::Digit(7)},
                                   {406, Action::kTap, vk::kSpace},
                                   {409, Action::kTap, vk::kSpace},
                                   {412, Action::kTap, vk::kSpace},
                                   {417, Action::kQuit, 0}}));
  // What the text form refuses, with the line it names.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"10 tap Return\n5 tap Up\n", "line 2: frame 5 is before"},
      {"0 tap Return\n", "line 1: frame 0 is before"},
      {"x tap Return\n", "line 1: \"x\" is no frame"},
      {"+ tap Return\n", "\"+\" is no frame"},
      {"-5 tap Return\n", "\"-5\" is no frame"},
      {"99999999999 tap Return\n", "is no frame"},
      {"999999999 tap Return\n+999999999 tap Up\n", "line 2: frame 1999999998 is past the last frame"},
      {"10 press Return\n", "\"press\" is no action"},
      {"10 tap\n", "\"\" is no key"},
      {"10 tap Enter\n", "\"Enter\" is no key"},
      {"10 tap 0x100\n", "\"0x100\" is no key"},
      {"10 tap 0xZ\n", "\"0xZ\" is no key"},
      {"10 tap a\n", "\"a\" is no key"},
      {"10 quit Return\n", "quit takes no key"},
      {"10 tap Return now\n", "too many words"},
      {"10 tap Return x2 now\n", "too many words"},
      {"10 tap Return x0\n", "\"x0\" is no repeat"},
      {"10 tap Return x\n", "\"x\" is no repeat"},
      {"10 tap Return x10000\n", "\"x10000\" is no repeat"},
      {"10 tap Return x-1\n", "\"x-1\" is no repeat"},
      {"10 tap Return x3\n", "line 1: a repeat needs a relative frame"},
      {"1 tap Return\n+999999 tap Up x9999\n", "line 2: frame 9998990002 is past the last frame"},
  };
  for (const auto& entry : bad) {
    try {
      replay::ParseKeyLog(entry.text);
      ADD_FAILURE() << "accepted: " << entry.text;
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(entry.error), std::string::npos) << error.what();
    }
  }
  // Every named key and the demo's log read back from their text form.
  std::vector<KeyEvent> all;
  for (int key = 1; key < vk::kCount; ++key) all.push_back({key, Action::kTap, key});
  all.push_back({vk::kCount, Action::kQuit, 0});
  EXPECT_EQ(replay::ParseKeyLog(replay::FormatKeyLog(all)), all);
  const std::vector<KeyEvent> demo = DemoLog();
  ASSERT_FALSE(demo.empty());
  EXPECT_EQ(replay::ParseKeyLog(replay::FormatKeyLog(demo)), demo);
}

// The output of the separate save reader (tests/tools/read_save.py) for save
// bytes, the party's gold, items and battles included.
std::string ReadSaveIndependently(const std::string& bytes) {
  test::TempFolder folder;
  const std::string path = folder.Write("Save01.zsd", bytes);
  const std::string command = "python3 '" + std::string(KESTREL_SOURCE_DIR) + "/tests/tools/read_save.py' --full '" +
                              path + "' 2>&1";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  return output;
}

// What the party held when the scene changed: "<scene> -> <scene>: gold G,
// potions P, exp E E E E" (the members' experience), with the battle's result
// when a battle ends, and the first message shown on the map after a battle.
class PartyWatch {
 public:
  void Frame() {
    const int scene = CurrentSceneId();
    if (lastScene_ >= 0 && scene != lastScene_) {
      std::string entry = replay::SceneName(lastScene_) + " -> " + replay::SceneName(scene) + ": gold " +
                          std::to_string(ZetgPartyInfo->Gold) + ", potions " +
                          std::to_string(ZetgPartyInfo->ItemCount(kPotion)) + ", exp";
      for (int32_t slot = 0; slot < ZetgPartyInfo->MemberCount(); ++slot)
        entry += " " + std::to_string(ZetgPartyInfo->Member(slot)->Exp());
      if (lastScene_ == kBattleScene) {
        entry += BattleScene->LastResult == TZetBattleScene::kResultVictory ? ", won" : ", not won";
        afterBattle_ = true;
      }
      changes.push_back(entry);
    }
    lastScene_ = scene;
    if (afterBattle_ && scene != kBattleScene && MessageWindow != nullptr && MessageWindow->Visible() &&
        !MessageWindow->Lines.empty()) {
      changes.push_back("message: " + MessageWindow->Lines.front());
      afterBattle_ = false;
    }
  }
  std::vector<std::string> changes;

 private:
  static constexpr int32_t kPotion = 1;
  static constexpr int kBattleScene = 2;
  int lastScene_ = -1;
  bool afterBattle_ = false;
};

// The demo's log played twice in one process: the same scenes, boards and
// save bytes; the save holds what the log did and the time of the harness's
// save clock. A run with another save clock stamps its save with that time:
// the harness, not the machine, sets it.
TEST(Replay, TheSameLogGivesTheSameBoardsAndSaveRunAfterRun) {
  KESTREL_REQUIRE(std::system("python3 -c pass >/dev/null 2>&1") == 0, "python3 is not installed");
  const std::vector<KeyEvent> log = DemoLog();
  replay::DemoGameFolder demo;
  replay::ReplayOptions options;
  options.seed = 1;
  options.hashEvery = 10;
  PartyWatch watchFirst, watchSecond;
  const replay::ReplayResult first = replay::PlayKeyLog(demo, log, options, [&](replay::ReplayDisplay&) { watchFirst.Frame(); });
  const replay::ReplayResult second =
      replay::PlayKeyLog(demo, log, options, [&](replay::ReplayDisplay&) { watchSecond.Frame(); });

  for (const replay::ReplayResult* run : {&first, &second}) {
    EXPECT_EQ(run->status, 0);
    EXPECT_FALSE(run->frameCapReached);
    EXPECT_TRUE(run->messages.empty()) << run->messages.front();
    EXPECT_EQ(run->milestones,
              (std::vector<std::string>{"field", "title", "field", "message", "message", "message", "message", "name",
                                        "field", "message", "message", "shop", "field", "message", "message", "battle",
                                        "message", "message", "message", "message", "message", "field", "message",
                                        "menu", "save", "menu"}));
  }
  // The guest book's 100 gold less the Potion's 20 when the shop closes; the
  // two slimes give 12 gold, 8 experience to every hero and, with this seed,
  // a Potion; the guard's victory case answers.
  EXPECT_EQ(watchFirst.changes,
            (std::vector<std::string>{
                "field -> title: gold 0, potions 0, exp 0 0 0", "title -> field: gold 0, potions 0, exp 0 0 0",
                "field -> name: gold 0, potions 0, exp 0 0 0", "name -> field: gold 0, potions 0, exp 0 0 0",
                "field -> shop: gold 100, potions 0, exp 0 0 0", "shop -> field: gold 80, potions 1, exp 0 0 0",
                "field -> battle: gold 80, potions 1, exp 0 0 0",
                "battle -> field: gold 92, potions 2, exp 8 8 8, won", "message: Well fought!",
                "field -> menu: gold 92, potions 2, exp 8 8 8", "menu -> save: gold 92, potions 2, exp 8 8 8",
                "save -> menu: gold 92, potions 2, exp 8 8 8"}));
  EXPECT_EQ(watchSecond.changes, watchFirst.changes);
  ASSERT_EQ(first.saves.size(), 1u);
  ASSERT_EQ(first.saves.count("Save01.zsd"), 1u);
  // The elder's answer turned switch 1 on, and variable 1 counts the three
  // talks; the guest book turned switch 3 on; the party stood above the
  // guard, with the gold, the Potions and the battle won.
  EXPECT_EQ(ReadSaveIndependently(first.saves.at("Save01.zsd")),
            "party 1 22 10\nswitches 1 3\nvariables 1=3\nsaves 1\nlast-slot 1\nsaved-at 46000.5\ngold 92\nitems 1*2\n"
            "battles 1 won 1\n");

  EXPECT_EQ(first.frames, second.frames);
  ASSERT_EQ(first.boardHashes.size(), second.boardHashes.size());
  for (size_t i = 0; i < first.boardHashes.size(); ++i)
    ASSERT_EQ(first.boardHashes[i], second.boardHashes[i]) << "the boards part at frame " << (i + 1) * 10;
  // The hashes follow the picture: the walk shows many different boards.
  EXPECT_GT(std::set<uint64_t>(first.boardHashes.begin(), first.boardHashes.end()).size(), 20u);
  EXPECT_TRUE(first.saves == second.saves) << "the save files differ";

  // A short log (New Game, then a save from the menu) under another save
  // clock, kept short to stay cheap under the sanitizers.
  const std::vector<KeyEvent> quickSave = replay::ParseKeyLog(
      "200 tap Return\n+160 tap Escape\n+60 hold Down\n+1 release Down\n+10 hold Down\n+1 release Down\n"
      "+10 hold Down\n+1 release Down\n+10 hold Down\n+1 release Down\n+10 tap Return\n+60 tap Return\n+90 quit\n");
  options.dateTime += 1.25;
  const replay::ReplayResult later = replay::PlayKeyLog(demo, quickSave, options);
  EXPECT_EQ(later.status, 0);
  ASSERT_EQ(later.saves.count("Save01.zsd"), 1u);
  EXPECT_EQ(ReadSaveIndependently(later.saves.at("Save01.zsd")),
            "party 1 12 12\nswitches \nvariables \nsaves 1\nlast-slot 1\nsaved-at 46001.75\ngold 0\nitems \n"
            "battles 0 won 0\n");
}

}  // namespace
}  // namespace kestrel
