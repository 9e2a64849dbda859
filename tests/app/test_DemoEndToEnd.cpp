// The demo game played end to end: headless from the logo through the title
// to New Game, and in a real window under a virtual X server, where the title
// screen must look like the headless board of the same frame.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DemoGame.h"
#include "data/ErrorMessage.h"
#include "data/StartupGlobals.h"
#include "fixtures/HeadlessImage.h"
#include "fixtures/Require.h"
#include "fixtures/TempFolder.h"
#include "fixtures/WaveFiles.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "platform/AudioDevice.h"
#include "platform/Files.h"
#include "platform/HeadlessDisplay.h"
#include "platform/MidiOut.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameMain.h"
#include "scenes/ZS_Base.h"
#include "scenes/ZS_Battle.h"
#include "scenes/GameWindows.h"
#include "scenes/ZS_Debug.h"
#include "scenes/ZS_Field.h"
#include "scenes/ZS_Menu.h"
#include "scenes/ZS_Name.h"
#include "scenes/ZS_Shop.h"
#include "scenes/ZS_SaveFile.h"
#include "scenes/ZS_Title.h"
#include "data/ZD_Event.h"
#include "data/ZD_Map.h"
#include "data/ZD_Monster.h"
#include "graphics/GR_ChipSet.h"
#include "world/ZGD_Event.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_Party.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_Scripter.h"
#include "world/ZGD_System.h"

// Xlib last: its macros clash with Kestrel's headers.
#include "fixtures/XServer.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
namespace vk = platform::vk;
using Clock = std::chrono::steady_clock;

constexpr uint8_t kTitleSceneId = 6;
constexpr uint8_t kFieldSceneId = 0;
// Frames the title must stay fully open and lit before it counts as shown.
constexpr int kSettleFrames = 3;
// No run of the demo up to New Game comes near this many frames.
constexpr int kFrameCap = 6000;
constexpr char kDemoTitle[] = "Kestrel Demo";

// The headless display with a hook that runs at every frame wait, after the
// script's input for that wait is applied.
class ObservedDisplay : public platform::HeadlessDisplay {
 public:
  std::function<void()> OnFrameWait;
  std::vector<int> SceneAtMessage;  // the live scene id when each message box showed
  void FrameWaitBegins() override {
    HeadlessDisplay::FrameWaitBegins();
    if (OnFrameWait) OnFrameWait();
  }
  void ShowMessage(const std::string& caption, const std::string& text) override {
    SceneAtMessage.push_back(CurrentSceneId());
    HeadlessDisplay::ShowMessage(caption, text);
  }
};

// True when the title scene shows its picture with the command window fully
// open at full brightness, after the logo.
bool TitleIsShown() {
  return TitleScene && MainDraw && MainDraw->Board && CurrentSceneId() == kTitleSceneId && TitleScene->Started &&
         !LogoPending && TitleScene->CommandWindow.Ready() && MainDraw->Board->Brightness == 100;
}

// What the headless run saw once the title was shown.
struct TitleState {
  bool shown = false;
  bool logoSeen = false;  // the logo was pending while the title scene ran
  int frameWait = 0;      // the wait at which the title counted as shown
  bool continueEnabled = true;
  int32_t cursorIndex = -1;
  int32_t pictureWidth = 0, pictureHeight = 0;
  TRect cursorRow;  // the cursor's row on the board, where it blinks
  std::vector<uint16_t> image;
  int width = 0, height = 0;
};

// A demo game in a scratch folder, with a private home and config folder so
// no save or setting of the machine's user is read or written.
class DemoFolder {
 public:
  DemoFolder() : home_("HOME", folder_.Path() + "home"), config_("XDG_CONFIG_HOME", folder_.Path() + "config") {
    demo::WriteDemoGame(folder_.Path() + "game");
    fs::create_directories(folder_.Path() + "home/Documents");
    fs::create_directories(folder_.Path() + "config");
  }
  std::string Root() const { return folder_.Path(); }
  std::string Game() const { return folder_.Path() + "game/"; }
  std::string Program() const { return Game() + "kestrel"; }

 private:
  test::TempFolder folder_;
  test::ScopedEnv home_;
  test::ScopedEnv config_;
};

// Runs the program headless from the demo folder with `arguments` after the
// program file. Records the title once shown; then `atTitle` acts (press a
// key, quit), and `afterTitle` runs at every later frame wait.
int RunDemoHeadless(const DemoFolder& demo, const std::vector<std::string>& arguments, ObservedDisplay& display,
                    TitleState& title, const std::function<void()>& atTitle,
                    const std::function<void()>& afterTitle) {
  int settled = 0;
  display.SetFrameCap(kFrameCap);
  display.OnFrameWait = [&] {
    if (title.shown) {
      if (afterTitle) afterTitle();
      return;
    }
    if (CurrentSceneId() == kTitleSceneId && LogoPending && TitleScene && TitleScene->Started) title.logoSeen = true;
    settled = TitleIsShown() ? settled + 1 : 0;
    if (settled < kSettleFrames) return;
    title.shown = true;
    title.frameWait = display.FrameWaits();
    title.continueEnabled = TitleScene->ContinueEnabled;
    title.cursorIndex = TitleScene->CommandWindow.CursorIndex;
    title.pictureWidth = TitleScene->Picture.Width();
    title.pictureHeight = TitleScene->Picture.Height();
    const TZetWindow& window = TitleScene->CommandWindow;
    TRect item;
    window.ItemRect(window.CursorIndex, item);
    title.cursorRow = TRect{window.X, window.Y + item.Top, window.X + window.Width, window.Y + item.Bottom};
    title.image = display.LastImage();
    title.width = display.LastImageWidth();
    title.height = display.LastImageHeight();
    if (atTitle) atTitle();
  };
  std::vector<std::string> all{demo.Program()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  platform::SetActiveDisplay(&display);
  const int status = RunGameMain(all);
  platform::SetActiveDisplay(nullptr);
  display.OnFrameWait = nullptr;
  return status;
}

// Hands the program's MIDI music to `out` while it lives: a silent output
// for runs that do not listen to music (no SoundFont to load), or FluidSynth
// on a headless device the test pulls.
class ScopedMidiOut {
 public:
  explicit ScopedMidiOut(std::function<std::unique_ptr<platform::MidiOut>()> factory) {
    platform::SetMidiOutFactory(std::move(factory));
  }
  ~ScopedMidiOut() { platform::SetMidiOutFactory(nullptr); }
  ScopedMidiOut(const ScopedMidiOut&) = delete;
  ScopedMidiOut& operator=(const ScopedMidiOut&) = delete;
};

std::unique_ptr<platform::MidiOut> Silent() { return std::make_unique<platform::SilentMidiOut>(); }

// Where the golden images of the demo's field live.
std::string GoldenPath(const std::string& name) {
  return std::string(KESTREL_SOURCE_DIR) + "/tests/app/golden/" + name;
}

// What the walk through the demo saw at each step.
struct WalkLog {
  std::vector<std::string> steps;  // the steps reached, in order
  void Reached(const std::string& step) { steps.push_back(step); }
};

// Where the party stands: map, column, row.
std::vector<int32_t> PartyAt() { return {ZetgParty->MapId(), ZetgParty->X(), ZetgParty->Y()}; }

// The demo in its own folder, played headless with silent music: New Game is
// taken at the title.
struct HeadlessDemo {
  ScopedMidiOut silent{Silent};
  DemoFolder demo;
  ObservedDisplay display;
  TitleState title;

  // Runs the program with `arguments`; `afterTitle` runs at every frame wait after New Game was taken.
  int PlayNewGame(const std::function<void()>& afterTitle, const std::vector<std::string>& arguments = {}) {
    return RunDemoHeadless(demo, arguments, display, title, [this] { display.Tap(vk::kReturn); }, afterTitle);
  }
};

// `hook` for a frame wait, left out at the waits that come while it runs (what
// it does may wait for frames itself).
std::function<void()> NotReentrant(std::function<void()> hook) {
  return [hook = std::move(hook), busy = std::make_shared<bool>(false)] {
    if (*busy) return;
    *busy = true;
    hook();
    *busy = false;
  };
}

// The party stands still on the fully lit field.
bool StillOnField() {
  return CurrentSceneId() == kFieldSceneId && FieldScene->Started && MainDraw->Board->Brightness == 100 &&
         ZetgParty->StepProgress == 0;
}

// The scene with this id runs, started, on a fully lit screen.
template <class Scene>
bool SceneLit(uint8_t sceneId, const Scene* scene) {
  return CurrentSceneId() == sceneId && scene != nullptr && scene->Started && MainDraw->Board->Brightness == 100;
}

// The frame count of a walk through the demo and what its steps share.
class DemoWalk {
 public:
  explicit DemoWalk(ObservedDisplay& display) : display_(display) {}

  int frame = 0;

  // Whether `state` held at `frames` frame waits in a row; counts anew once it did.
  bool Settled(bool state, int frames = kSettleFrames) {
    settled_ = state ? settled_ + 1 : 0;
    if (settled_ < frames) return false;
    settled_ = 0;
    return true;
  }
  // True while a message shows or the map's script runs; Return is tapped every 12 frames meanwhile.
  bool Talking() {
    if (!MessageWindow->Visible() && !ZetgScripter->IsRunning()) return false;
    if (frame % 12 == 0) display_.Tap(vk::kReturn);
    return true;
  }
  // Return every 12 frames while a message shows.
  void TapThroughMessages() {
    if (frame % 12 == 0 && MessageWindow->Visible()) display_.Tap(vk::kReturn);
  }

 private:
  ObservedDisplay& display_;
  int settled_ = 0;
};

// Makes the demo's monsters quick and hard-hitting, with more HP than any hero can take away.
void MakeMonstersDeadly() {
  for (int i = 0; i < ZetMonster->Count(); ++i) {
    TZetMonsterItem* monster = ZetMonster->ItemByIndex(i);
    monster->Attack = 999;
    monster->Agility = 999;
    monster->MaxHp = 9999;
  }
}

// Leaves every member of the party with 1 HP.
void WoundParty() {
  for (int32_t slot = 0; slot < ZetgPartyInfo->MemberCount(); ++slot) ZetgPartyInfo->Member(slot)->Hp = 1;
}

// The demo played from the title: New Game, up to the elder, his message and
// choice, his second page, then through the east gate to the meadow and back.
TEST(DemoEndToEnd, HeadlessFromTheTitleNewGameWalksTheTown) {
  HeadlessDemo run;
  ObservedDisplay& display = run.display;
  WalkLog log;
  enum class Step { kArrive, kWalkUp, kFaceElder, kTalk, kWalkDown, kWalkEast, kMeadow, kWalkWest, kBack, kDone };
  Step step = Step::kArrive;
  DemoWalk walk(display);
  const auto elderPage = [] {
    TZetgEvent* events = LiveEvents();
    for (int i = 0; events && i < events->Count(); ++i)
      if (events->SpotAt(i).Id == 1) return static_cast<TZetgEventItem*>(events->CharacterAt(i))->PageId();
    return -1;
  };
  const int status = run.PlayNewGame([&] {
    ++walk.frame;
    switch (step) {
      case Step::kArrive:
        // The first fully lit field frame: the town before any character moved.
        if (CurrentSceneId() != kFieldSceneId || MainDraw->Board->Brightness != 100) return;
        log.Reached("town");
        EXPECT_EQ(PartyAt(), (std::vector<int32_t>{1, 12, 12}));
        EXPECT_EQ(ZetgSystem->GetSwitch(1), 0);
        EXPECT_EQ(ZetgSystem->GetVariable(1), 0);
        EXPECT_EQ(elderPage(), 1);
        EXPECT_TRUE(test::MatchesGoldenImage(display, GoldenPath("demo_town.png")));
        display.Hold(vk::kUp, true);
        step = Step::kWalkUp;
        return;
      case Step::kWalkUp:
        if (ZetgParty->Y() != 7) return;
        display.Hold(vk::kUp, false);
        step = Step::kFaceElder;
        return;
      case Step::kFaceElder:
        if (!StillOnField()) return;
        log.Reached("before the elder");
        EXPECT_EQ(PartyAt(), (std::vector<int32_t>{1, 12, 7}));
        display.Tap(vk::kReturn);
        step = Step::kTalk;
        walk.frame = 0;
        return;
      case Step::kTalk:
        // Return every few frames: the pages, then the first answer
        // (about the town), then its message, until the script ends.
        if (walk.Talking()) {
          if (MessageWindow->Visible() && !log.steps.empty() && log.steps.back() != "message") log.Reached("message");
          return;
        }
        if (walk.frame < 20) return;
        log.Reached("answered");
        EXPECT_EQ(ZetgSystem->GetSwitch(1), 1);
        EXPECT_EQ(ZetgSystem->GetVariable(1), 1);
        EXPECT_EQ(elderPage(), 2);
        display.Hold(vk::kDown, true);
        step = Step::kWalkDown;
        return;
      case Step::kWalkDown:
        if (ZetgParty->Y() != 9) return;
        display.Hold(vk::kDown, false);
        display.Hold(vk::kRight, true);
        step = Step::kWalkEast;
        return;
      case Step::kWalkEast:
        if (ZetgParty->MapId() != 2) return;
        display.Hold(vk::kRight, false);
        step = Step::kMeadow;
        return;
      case Step::kMeadow:
        if (!walk.Settled(StillOnField(), 30)) return;
        log.Reached("meadow");
        EXPECT_EQ(PartyAt(), (std::vector<int32_t>{2, 1, 7}));
        EXPECT_EQ(ZetgParty->Facing, TZetgCharacter::kRight);
        EXPECT_TRUE(test::MatchesGoldenImage(display, GoldenPath("demo_meadow.png")));
        display.Hold(vk::kLeft, true);
        step = Step::kWalkWest;
        return;
      case Step::kWalkWest:
        if (ZetgParty->MapId() != 1) return;
        display.Hold(vk::kLeft, false);
        step = Step::kBack;
        return;
      case Step::kBack:
        if (!walk.Settled(StillOnField(), 5)) return;
        log.Reached("back in town");
        EXPECT_EQ(PartyAt(), (std::vector<int32_t>{1, 23, 9}));
        EXPECT_EQ(ZetgParty->Facing, TZetgCharacter::kLeft);
        EXPECT_EQ(ZetgSystem->GetSwitch(1), 1);
        EXPECT_EQ(elderPage(), 2);
        display.PostQuit();
        step = Step::kDone;
        return;
      case Step::kDone:
        return;
    }
  });

  const TitleState& title = run.title;
  ASSERT_TRUE(title.shown) << "the title never showed";
  EXPECT_TRUE(title.logoSeen);
  EXPECT_EQ(title.pictureWidth, 320);
  EXPECT_EQ(title.pictureHeight, 240);
  EXPECT_EQ(title.cursorIndex, TZetTitleScene::kNewGameRow);
  EXPECT_FALSE(title.continueEnabled);
  EXPECT_EQ(log.steps, (std::vector<std::string>{"town", "before the elder", "message", "answered", "meadow",
                                                 "back in town"}));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(display.Messages().empty());
  EXPECT_EQ(MainDraw, nullptr);
  EXPECT_EQ(TitleScene, nullptr);
}

// The output of the separate save reader (tests/tools/read_save.py) for a save file.
std::string ReadSaveIndependently(const std::string& path) {
  const std::string command =
      "python3 '" + std::string(KESTREL_SOURCE_DIR) + "/tests/tools/read_save.py' '" + path + "' 2>&1";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  return output;
}

bool PythonInstalled() { return std::system("python3 -c pass >/dev/null 2>&1") == 0; }

// A board the headless walk showed, and the rectangles a screenshot of the
// real window is checked in.
struct BoardShot {
  std::vector<uint16_t> image;  // 320x240 RGB565, empty until taken
  TRect area;                   // the window the check looks at
  std::vector<TRect> rows;      // a command window's rows, when the check finds its cursor
};

// What the headless walk showed at each step, for the run in a real window.
struct WalkBoards {
  BoardShot message;        // the elder's message window fully open
  BoardShot menu;           // the menu, cursor on its first row
  BoardShot menuAtSave;     // the menu, cursor on the save row
  BoardShot menuAtEnd;      // the menu, cursor on the end row
  BoardShot saveScreen;     // the save screen, cursor on slot 1
  BoardShot endQuestion;    // the end question
  BoardShot titleAtShutdown;  // the title again, cursor on Shut Down
  int32_t saveRow = 4, endRow = 0;
};

BoardShot TakeBoard(const ObservedDisplay& display, const TZetWindow* window) {
  BoardShot shot;
  shot.image = display.LastImage();
  if (window) shot.area = TRect{window->X, window->Y, window->X + window->Width, window->Y + window->Height};
  return shot;
}

// The rows of a command window on the board.
std::vector<TRect> RowsOf(const TZetWindow& window, int32_t count) {
  std::vector<TRect> rows;
  for (int32_t row = 0; row < count; ++row) {
    TRect item;
    window.ItemRect(row, item);
    rows.push_back(TRect{window.X + item.Left, window.Y + item.Top, window.X + item.Right, window.Y + item.Bottom});
  }
  return rows;
}

// Plays the demo headless up to the elder's message, saves from the menu in
// slot 1, goes back to the title through the end question and shuts down;
// `boards`, when given, keeps what the screen showed at each step.
int WalkAndSaveHeadless(HeadlessDemo& run, WalkLog& log, WalkBoards* boards,
                        const std::vector<std::string>& arguments = {}) {
  enum class Step { kArrive, kWalkUp, kFaceElder, kTalk, kOpenMenu, kToSave, kSave, kSaved, kToQuit, kYes, kTitle,
                    kShutDown, kDone };
  Step step = Step::kArrive;
  ObservedDisplay& display = run.display;
  DemoWalk walk(display);
  const auto menuReady = [] {
    return CurrentSceneId() == 1 && MenuScene->Started && MenuScene->CommandWindow.Ready() &&
           MenuScene->CommandWindow.InputEnabled && MainDraw->Board->Brightness == 100;
  };
  // Moves a window's cursor down to a row with real key presses: down is held
  // for one frame every few frames (the cursor follows held keys).
  const auto moveTo = [&](const TZetWindow& window, int32_t row) {
    display.Hold(vk::kDown, window.CursorIndex != row && walk.frame % 6 == 0);
    return window.CursorIndex == row && walk.frame % 6 != 0;
  };
  return run.PlayNewGame(
      [&] {
        ++walk.frame;
        switch (step) {
          case Step::kArrive:
            if (CurrentSceneId() != kFieldSceneId || MainDraw->Board->Brightness != 100) return;
            display.Hold(vk::kUp, true);
            step = Step::kWalkUp;
            return;
          case Step::kWalkUp:
            if (ZetgParty->Y() != 7) return;
            display.Hold(vk::kUp, false);
            step = Step::kFaceElder;
            return;
          case Step::kFaceElder:
            if (!StillOnField()) return;
            display.Tap(vk::kReturn);
            step = Step::kTalk;
            walk.frame = 0;
            return;
          case Step::kTalk:
            if (walk.Talking()) {
              if (MessageWindow->Visible() && log.steps.empty()) log.Reached("message");
              if (boards && boards->message.image.empty() && MessageWindow->Ready())
                boards->message = TakeBoard(display, MessageWindow);
              return;
            }
            if (walk.frame < 20 || !StillOnField()) return;
            display.Tap(vk::kEscape);
            step = Step::kOpenMenu;
            return;
          case Step::kOpenMenu:
            if (!menuReady()) return;
            log.Reached("menu");
            if (boards) {
              boards->menu = TakeBoard(display, &MenuScene->CommandWindow);
              boards->endRow = MenuScene->CommandCount();
              boards->menu.rows = RowsOf(MenuScene->CommandWindow, boards->endRow + 1);
            }
            step = Step::kToSave;
            walk.frame = 0;
            return;
          case Step::kToSave:
            if (!moveTo(MenuScene->CommandWindow, 4)) return;
            ASSERT_EQ(MenuScene->CommandAt(4), TZetMenuScene::kSave);
            if (boards) boards->menuAtSave = TakeBoard(display, &MenuScene->CommandWindow);
            display.Tap(vk::kReturn);
            step = Step::kSave;
            return;
          case Step::kSave:
            // A few frames after the fade-in, so the key reaches the scene's own update.
            if (!walk.Settled(SceneLit(5, SaveFileScene))) return;
            log.Reached("save screen");
            if (boards) boards->saveScreen = TakeBoard(display, nullptr);
            EXPECT_TRUE(SaveFileScene->SaveMode);
            EXPECT_EQ(SaveFileScene->CursorSlot, 1);
            display.Tap(vk::kReturn);
            step = Step::kSaved;
            return;
          case Step::kSaved:
            if (!menuReady()) return;
            log.Reached("saved");
            step = Step::kToQuit;
            walk.frame = 0;
            return;
          case Step::kToQuit:
            if (!moveTo(MenuScene->CommandWindow, MenuScene->CommandCount())) return;
            if (boards) boards->menuAtEnd = TakeBoard(display, &MenuScene->CommandWindow);
            display.Tap(vk::kReturn);
            step = Step::kYes;
            return;
          case Step::kYes:
            if (!walk.Settled(MenuScene->State == TZetMenuScene::kEndQuestion && MenuScene->EndWindow.Ready() &&
                              MainDraw->Board->Brightness == 100))
              return;
            log.Reached("end question");
            if (boards) boards->endQuestion = TakeBoard(display, &MenuScene->EndWindow);
            EXPECT_EQ(MenuScene->EndWindow.CursorIndex, 0);
            display.Tap(vk::kReturn);
            step = Step::kTitle;
            return;
          case Step::kTitle:
            if (!walk.Settled(TitleIsShown())) return;
            log.Reached("title");
            EXPECT_TRUE(TitleScene->ContinueEnabled);
            step = Step::kShutDown;
            walk.frame = 0;
            return;
          case Step::kShutDown:
            if (!moveTo(TitleScene->CommandWindow, TZetTitleScene::kShutdownRow)) return;
            if (boards) {
              boards->titleAtShutdown = TakeBoard(display, &TitleScene->CommandWindow);
              boards->titleAtShutdown.rows = RowsOf(TitleScene->CommandWindow, TZetTitleScene::kShutdownRow + 1);
            }
            display.Tap(vk::kReturn);
            step = Step::kDone;
            return;
          case Step::kDone:
            return;
        }
      },
      arguments);
}

// The demo played headless up to the elder's message, then saved from the
// menu in slot 1, back to the title through the menu's end question and shut
// down; the save file, read by a reader apart from the game's save code,
// holds what was played.
TEST(DemoEndToEnd, HeadlessSaveFromTheMenuHoldsWhatWasPlayed) {
  KESTREL_REQUIRE(PythonInstalled(), "python3 is not installed");
  HeadlessDemo run;
  WalkLog log;
  const int status = WalkAndSaveHeadless(run, log, nullptr);
  ASSERT_TRUE(run.title.shown) << "the title never showed";
  EXPECT_EQ(log.steps, (std::vector<std::string>{"message", "menu", "save screen", "saved", "end question", "title"}));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(run.display.Messages().empty());
  const std::string save = run.demo.Game() + "Save01.zsd";
  ASSERT_TRUE(fs::exists(save));
  // The elder's answer turned switch 1 on and set variable 1; the party stood before him.
  EXPECT_EQ(ReadSaveIndependently(save), "party 1 12 7\nswitches 1\nvariables 1=1\nsaves 1\nlast-slot 1\n");
}

// The 16x16 cell of the board at map cell (x, y) of the current view.
std::vector<uint16_t> BoardCell(int32_t x, int32_t y) {
  const TGlimmerBoard& board = *MainDraw->Board;
  const int32_t left = x * 16 - ZetgMap->ScrollX / 16, top = y * 16 - ZetgMap->ScrollY / 16;
  std::vector<uint16_t> cell;
  for (int32_t row = top; row < top + 16; ++row)
    for (int32_t column = left; column < left + 16; ++column)
      cell.push_back(row >= 0 && row < board.Height() && column >= 0 && column < board.Width()
                         ? board.ScanLine(row)[column]
                         : 0);
  return cell;
}

// Whether drawing the upper tile of map cell (x, y) again over the field's
// frame changes its pixels: it does only when something was drawn over it.
bool UpperTileWasCovered(int32_t x, int32_t y) {
  FieldScene->Draw();
  const std::vector<uint16_t> before = BoardCell(x, y);
  ZetgMap->ChipSetGraphic()->DrawTile(*MainDraw->Board, x * 16 - ZetgMap->ScrollX / 16,
                                      y * 16 - ZetgMap->ScrollY / 16, 16, ZetgMap->UpperTileAt(x, y),
                                      ZetgSystem->FrameCount);
  return BoardCell(x, y) != before;
}

// A star upper tile (the tree top) covers the party standing under it; a
// plain upper tile (the lamp post) is covered by the party's head.
TEST(DemoEndToEnd, AStarTileCoversThePartyAndAPlainUpperTileDoesNot) {
  HeadlessDemo run;
  bool checked = false;
  run.PlayNewGame([&] {
    if (checked || CurrentSceneId() != kFieldSceneId || !FieldScene->Started) return;
    checked = true;
    // Under the tree top at (8, 11): its cell shows the same with or
    // without the party, and redrawing the tile changes nothing, while
    // the party's head shows in the cell above.
    ZetgParty->SetPosition(1, 8, 11);
    FieldScene->Draw();
    const std::vector<uint16_t> withParty = BoardCell(8, 10);
    EXPECT_FALSE(UpperTileWasCovered(8, 11)) << "the party is drawn over the star tile";
    ZetgParty->SetPosition(1, 12, 12);
    FieldScene->Draw();
    EXPECT_NE(BoardCell(8, 10), withParty) << "the party is not drawn under the tree";
    // Below the lamp post at (9, 8): the party's head is drawn over it.
    ZetgParty->SetPosition(1, 9, 9);
    EXPECT_TRUE(UpperTileWasCovered(9, 8)) << "the plain upper tile covers the party";
    ZetgParty->SetPosition(1, 12, 12);
    EXPECT_FALSE(UpperTileWasCovered(9, 8));
    run.display.PostQuit();
  });
  EXPECT_TRUE(checked) << "the field never showed";
}

// A test play of the demo: F9 on the map opens the debug screen, and
// Escape leaves it for the map again.
TEST(DemoEndToEnd, InATestPlayF9OpensTheDebugScreenAndEscapeLeavesIt) {
  HeadlessDemo run;
  enum class Step { kField, kDebug, kBack, kDone } step = Step::kField;
  int frame = 0;
  run.PlayNewGame(
      [&] {
        ++frame;
        switch (step) {
          case Step::kField:
            run.display.Hold(vk::kF9, StillOnField());
            if (CurrentSceneId() != 8) return;
            run.display.Hold(vk::kF9, false);
            step = Step::kDebug;
            return;
          case Step::kDebug:
            if (CurrentSceneId() == kFieldSceneId) {
              step = Step::kBack;
              return;
            }
            if (SceneLit(8, DebugScene) && frame % 8 == 0) run.display.Tap(vk::kEscape);
            return;
          case Step::kBack:
            if (!StillOnField()) return;
            run.display.PostQuit();
            step = Step::kDone;
            return;
          case Step::kDone:
            return;
        }
      },
      {"TestPlay"});
  EXPECT_EQ(step, Step::kDone) << "the debug screen did not open and close";
}

// The field scene's blocking sequences on the demo town: transfers without
// an erase transition and on a dark screen, and the game-over check with a
// message open.
TEST(DemoEndToEnd, FieldTransfersAndTheGameOverCheck) {
  HeadlessDemo run;
  ObservedDisplay& display = run.display;
  bool checked = false;
  run.PlayNewGame(NotReentrant([&] {
    if (checked || CurrentSceneId() != kFieldSceneId || !FieldScene->Started) return;
    checked = true;
    // No erase transition: on the same map the walking pattern stays;
    // the facing is taken from the request.
    ZetgSystem->SetTeleportEraseTransition(TZetScene::kTransitionNone);
    ZetgParty->Pattern = 0;
    FieldScene->SetTeleport(1, 12, 10, 3);
    FieldScene->ExecuteTeleport();
    EXPECT_EQ(PartyAt(), (std::vector<int32_t>{1, 12, 10}));
    EXPECT_EQ(ZetgParty->Facing, TZetgCharacter::kDown);
    EXPECT_EQ(ZetgParty->Pattern, 0);
    EXPECT_FALSE(FieldScene->TeleportPending);
    // A dark screen: no transition at all, and the party stands still.
    MainDraw->Board->Brightness = 0;
    const int waits = display.FrameWaits();
    ZetgParty->Pattern = 0;
    FieldScene->SetTeleport(1, 12, 12, 0);
    FieldScene->ExecuteTeleport();
    EXPECT_EQ(display.FrameWaits(), waits);
    EXPECT_EQ(PartyAt(), (std::vector<int32_t>{1, 12, 12}));
    EXPECT_EQ(ZetgParty->Pattern, 1);
    MainDraw->Board->Brightness = 100;
    // Every hero down with a message open: the window closes, then game over.
    MessageWindow->Open();
    MessageWindow->AddLine("Ouch.");
    for (int32_t slot = 0; slot < ZetgPartyInfo->MemberCount(); ++slot) ZetgPartyInfo->Member(slot)->Hp = 0;
    FieldScene->CheckGameOver();
    EXPECT_FALSE(MessageWindow->Visible());
    EXPECT_EQ(CurrentSceneId(), 7);
    SetSceneId(kFieldSceneId);
    // A parallel event that counts and asks for a transfer on every
    // arrival: the chain of transfers ends after a bounded number.
    TZetEventItem* looper = CurrentMap->Events.GetOrAdd(99);
    TZetEventPageItem* page = looper->Pages.ItemByIndex(0);
    page->Trigger = 4;
    TZetEventScriptLine count, transfer;
    count.Code = 10220;
    count.Params = {0, 1, 1, 1, 0, 1};
    transfer.Code = 10810;
    transfer.Params = {1, 12, 12, 0};
    page->Script.Clear();
    page->Script.Add(count);
    page->Script.Add(transfer);
    page->Script.Add(TZetEventScriptLine{});
    ZetgMap->Events().GetOrAdd(99);
    const int32_t before = ZetgSystem->GetVariable(1);
    FieldScene->SetTeleport(1, 12, 12, 0);
    FieldScene->ExecuteTeleport();
    EXPECT_FALSE(FieldScene->TeleportPending);
    EXPECT_EQ(ZetgSystem->GetVariable(1) - before, TZetFieldScene::kMaxChainedTransfers);
    display.PostQuit();
  }));
  EXPECT_TRUE(checked) << "the field never showed";
}

bool HaveSoundFont() {
  for (const std::string& candidate : platform::SoundFontCandidates()) {
    if (fs::is_regular_file(candidate)) return true;
  }
  return false;
}

// Pulls the MIDI music's sound block by block at about the pace a sound card
// would, until a block is loud (`loud`) or silent, or a generous bound passes;
// true when such a block came.
bool PullUntil(platform::HeadlessAudioDevice& device, bool loud) {
  for (const auto until = Clock::now() + std::chrono::seconds(30); Clock::now() < until;) {
    const std::vector<int16_t> block = device.Pull(platform::kDeviceBlockFrames);
    const double rms = test::Rms(block, 0, 1);
    if (loud ? rms > 100.0 : rms == 0.0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The title's MIDI theme reaches the mixer while the title shows, and Shut
// Down fades it out to silence before the program ends.
TEST(DemoEndToEnd, HeadlessTitleMusicPlaysAndShutDownFadesItOut) {
  KESTREL_REQUIRE(HaveSoundFont(), "no General MIDI SoundFont installed");
  auto music = std::make_shared<platform::HeadlessAudioDevice>(platform::kDeviceSampleRate);
  ScopedMidiOut synth([music] {
    return platform::OpenFluidSynthMidiOut(music->GetMixer(), platform::SoundFontCandidates());
  });
  DemoFolder demo;
  ObservedDisplay display;
  TitleState title;
  bool musicAtTitle = false;
  bool shutDownChosen = false;
  bool silentAfterFade = false;
  const int status = RunDemoHeadless(
      demo, {}, display, title,
      [&] {
        musicAtTitle = PullUntil(*music, true);
        // Down past the greyed-out Continue to Shut Down, then Decision.
        std::vector<platform::HeadlessFrame> script(21);
        script[0].held = {vk::kDown};
        script[10].held = {vk::kDown};
        script[20].taps = {vk::kReturn};
        display.Script(script);
      },
      [&] {
        // The screen fades out after Shut Down: the music fades meanwhile.
        if (shutDownChosen || !TitleScene || TitleScene->CommandWindow.CursorIndex != TZetTitleScene::kShutdownRow ||
            !MainDraw || !MainDraw->Board || MainDraw->Board->Brightness == 100)
          return;
        shutDownChosen = true;
        silentAfterFade = PullUntil(*music, false);
      });
  ASSERT_TRUE(title.shown) << "the title never showed";
  EXPECT_TRUE(musicAtTitle) << "the title music never reached the mixer";
  ASSERT_TRUE(shutDownChosen) << "Shut Down was not chosen";
  EXPECT_TRUE(silentAfterFade) << "the music went on after Shut Down's fade-out";
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(display.Messages().empty());
}

// --- The real program under Xvfb -------------------------------------------

using test::FindWindow;
using test::PressCloseButton;
using test::ReadText;
using test::Spawn;
using test::Stop;
using test::Screenshot;
using test::WaitForExit;
using test::WaitUntil;
using test::Xlib;

// How a screenshot compares with the headless board.
struct Comparison {
  bool sized = false;    // the screenshot is exactly the board at the zoom
  int litPixels = 0;     // board pixels whose screen colour is not black
  int mismatches = 0;    // board pixels outside the cursor row that differ
};

// Compares the screenshot (the board at `zoom` times its size) with the
// headless board pixel by pixel at board scale, leaving out the cursor row.
// The window shows RGB565 colours widened to 24 bits, so each channel is
// compared at the board's own precision with a step of tolerance.
Comparison CompareWithBoard(const Screenshot& shot, const TitleState& title, int zoom) {
  Comparison result;
  result.sized = shot.width == title.width * zoom && shot.height == title.height * zoom;
  if (!result.sized) return result;
  for (int y = 0; y < title.height; ++y) {
    for (int x = 0; x < title.width; ++x) {
      const uint8_t* at = shot.At(x * zoom, y * zoom);
      const int r = at[0], g = at[1], b = at[2];
      if (r | g | b) ++result.litPixels;
      const bool inCursorRow = y >= title.cursorRow.Top && y < title.cursorRow.Bottom && x >= title.cursorRow.Left &&
                               x < title.cursorRow.Right;
      if (inCursorRow) continue;
      const uint16_t p =
          title.image[static_cast<size_t>(y) * static_cast<size_t>(title.width) + static_cast<size_t>(x)];
      const int dr = (r >> 3) - (p >> 11), dg = (g >> 2) - ((p >> 5) & 63), db = (b >> 3) - (p & 31);
      if (dr < -1 || dr > 1 || dg < -1 || dg > 1 || db < -1 || db > 1) ++result.mismatches;
    }
  }
  return result;
}

// The arguments the real program runs with: the title in a window.
const std::vector<std::string> kWindowArguments{"Play", "Title", "Window"};

// Starts the program from the demo's own folder, as a player starts it, in a
// window on the X server `displayName`; its output goes to `log`.
pid_t SpawnInWindow(const DemoFolder& demo, const std::string& displayName, const std::string& log) {
  std::vector<std::string> command{"./kestrel"};
  command.insert(command.end(), kWindowArguments.begin(), kWindowArguments.end());
  return Spawn(command,
               {"DISPLAY=" + displayName, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                // libdbus, loaded by SDL's X11 back end, keeps buffers until exit; the
                // program's own code is leak-checked by the headless runs.
                "ASAN_OPTIONS=detect_leaks=0"},
               log, demo.Game());
}

// The demo's window once it shows (0 when it did not within a minute), its attributes in `attributes`.
Window WaitForDemoWindow(const Xlib& x, Display* display, XWindowAttributes& attributes) {
  Window window = 0;
  WaitUntil([&] { return (window = FindWindow(x, display, DefaultRootWindow(display), kDemoTitle, attributes)) != 0; },
            60);
  return window;
}

TEST(DemoEndToEnd, TheTitleInARealWindowMatchesTheHeadlessBoard) {
  const std::string program = platform::ProgramFolder() + "../kestrel";
  KESTREL_REQUIRE(test::XvfbInstalled(), "Xvfb is not installed");
  KESTREL_REQUIRE(test::ImportInstalled(), "ImageMagick's import is not installed");
  KESTREL_REQUIRE(fs::exists(program), "the kestrel program is not built beside the tests");
  Xlib x;
  KESTREL_REQUIRE(x.Complete(), "libX11 is not available");

  DemoFolder demo;
  fs::copy_file(program, demo.Program());

  // The reference: the same command line headless, up to the shown title.
  ObservedDisplay headless;
  TitleState title;
  EXPECT_EQ(RunDemoHeadless(demo, kWindowArguments, headless, title, [&] { headless.PostQuit(); }, nullptr), 0);
  ASSERT_TRUE(title.shown) << "the title never showed headless";
  ASSERT_EQ(title.image.size(), static_cast<size_t>(320 * 240));
  test::SaveLastPresentedPng(headless, demo.Root() + "headless.png");

  test::XvfbServer xvfb(x, demo.Root() + "xvfb.log");
  KESTREL_REQUIRE(xvfb.Ready(), "Xvfb did not start on " << xvfb.Name() << "\n" << ReadText(demo.Root() + "xvfb.log"));
  Display* display = xvfb.XDisplay();
  const std::string displayName = xvfb.Name();

  const std::string programLog = demo.Root() + "kestrel.log";
  const pid_t kestrel = SpawnInWindow(demo, displayName, programLog);

  XWindowAttributes attributes{};
  const Window window = WaitForDemoWindow(x, display, attributes);
  EXPECT_NE(window, 0u) << ReadText(programLog);

  // The logo comes first; screenshots are taken until one shows the title
  // as the headless board does (or time runs out).
  Comparison best;
  best.mismatches = -1;
  int status = -1;
  bool ended = false;
  if (window) {
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 480);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(window));
    std::string failed;
    WaitUntil(
        [&] {
          Screenshot shot;
          failed = test::TakeScreenshot(displayName, id, demo.Root() + "window.ppm", shot);
          if (!failed.empty()) return true;  // a failing import ends the wait: it is the fault
          const Comparison now = CompareWithBoard(shot, title, 2);
          if (now.sized && (best.mismatches < 0 || now.mismatches < best.mismatches)) best = now;
          return now.sized && now.mismatches == 0;
        },
        60);
    EXPECT_EQ(failed, "");
    PressCloseButton(x, display, window);
    ended = WaitForExit(kestrel, 30, status);
  }
  if (!ended) Stop(kestrel);

  const std::string log = ReadText(programLog);
  ASSERT_TRUE(best.sized) << "no screenshot of the 640x480 window was taken\n" << log;
  // Not blank: most of the title picture is lit.
  EXPECT_GT(best.litPixels, 320 * 240 / 2);
  EXPECT_EQ(best.mismatches, 0) << "the window differs from the headless board (" << demo.Root()
                                << "headless.png)";
  ASSERT_TRUE(ended) << "the program did not end after the close\n" << log;
  ASSERT_TRUE(WIFEXITED(status)) << "the program ended by signal " << WTERMSIG(status) << "\n" << log;
  EXPECT_EQ(WEXITSTATUS(status), 0) << log;
  EXPECT_EQ(log.find(std::string(kDemoTitle) + ":"), std::string::npos) << log;
}

// Whether a screen pixel shows the board pixel, at the board's own precision.
bool SamePixel(const Screenshot& shot, const std::vector<uint16_t>& board, int x, int y) {
  const uint8_t* at = shot.At(x * 2, y * 2);
  const uint16_t p = board[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)];
  const int dr = (at[0] >> 3) - (p >> 11), dg = (at[1] >> 2) - ((p >> 5) & 63), db = (at[2] >> 3) - (p & 31);
  return dr >= -1 && dr <= 1 && dg >= -1 && dg <= 1 && db >= -1 && db <= 1;
}

// The share of the board pixels in `area` (less the `inner` rectangle, when
// given) that the 640x480 screenshot shows alike; 0 for a wrong size.
double MatchIn(const Screenshot& shot, const std::vector<uint16_t>& board, const TRect& area,
               const TRect* inner = nullptr) {
  if (shot.width != 640 || shot.height != 480 || board.size() != 320u * 240u) return 0;
  int same = 0, all = 0;
  for (int y = std::max(0, area.Top); y < std::min(240, area.Bottom); ++y)
    for (int x = std::max(0, area.Left); x < std::min(320, area.Right); ++x) {
      if (inner && x >= inner->Left && x < inner->Right && y >= inner->Top && y < inner->Bottom) continue;
      ++all;
      if (SamePixel(shot, board, x, y)) ++same;
    }
  return all ? static_cast<double>(same) / all : 0;
}

const TRect kWholeBoard{0, 0, 320, 240};

// The row of a command window whose cursor the screenshot shows: the row
// that differs most from a board without the cursor there. `withCursor` has
// the cursor on `cursorRow`, `elsewhere` has it on another row.
int CursorRow(const Screenshot& shot, const std::vector<TRect>& rows, const std::vector<uint16_t>& withCursor,
              int cursorRow, const std::vector<uint16_t>& elsewhere) {
  int best = -1;
  double most = -1;
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    const double differs =
        1 - MatchIn(shot, row == cursorRow ? elsewhere : withCursor, rows[static_cast<size_t>(row)]);
    if (differs > most) {
      most = differs;
      best = row;
    }
  }
  return best;
}

// Whether two screenshots differ anywhere in `area` of the board.
bool Differs(const Screenshot& a, const Screenshot& b, const TRect& area) {
  if (a.width != b.width || a.height != b.height) return true;
  for (int y = std::max(0, area.Top) * 2; y < std::min(240, area.Bottom) * 2; ++y)
    for (int x = std::max(0, area.Left) * 2; x < std::min(320, area.Right) * 2; ++x)
      if (std::memcmp(a.At(x, y), b.At(x, y), 3) != 0) return true;
  return false;
}

bool XdotoolInstalled() { return std::system("xdotool --version >/dev/null 2>&1") == 0; }

// The real program in a window under a virtual X server, played with real
// key presses: title, New Game, up to the elder, his talk read to its end,
// the menu, a save in slot 1, the end question, back to the title and Shut
// Down. What the screen shows is told from the boards of the same walk played
// headless; every key is held until the screen answers it (a press shorter
// than a frame moves no cursor) and pressed again when it does not. The save
// file, read apart from the game's save code, holds what was played.
TEST(DemoEndToEnd, InARealWindowKeyPressesPlayAndSave) {
  const std::string program = platform::ProgramFolder() + "../kestrel";
  KESTREL_REQUIRE(test::XvfbInstalled(), "Xvfb is not installed");
  KESTREL_REQUIRE(XdotoolInstalled(), "xdotool is not installed");
  KESTREL_REQUIRE(PythonInstalled(), "python3 is not installed");
  KESTREL_REQUIRE(fs::exists(program), "the kestrel program is not built beside the tests");
  Xlib x;
  KESTREL_REQUIRE(x.Complete(), "libX11 is not available");

  // The reference: the same walk headless, with what it showed at each step.
  WalkBoards boards;
  TitleState title;
  {
    HeadlessDemo reference;
    WalkLog log;
    ASSERT_EQ(WalkAndSaveHeadless(reference, log, &boards, kWindowArguments), 0);
    ASSERT_EQ(log.steps.size(), 6u) << "the headless walk did not get through";
    title = reference.title;
  }
  ASSERT_FALSE(boards.titleAtShutdown.image.empty());

  DemoFolder demo;
  fs::copy_file(program, demo.Program());
  test::XvfbServer xvfb(x, demo.Root() + "xvfb.log");
  KESTREL_REQUIRE(xvfb.Ready(), "Xvfb did not start on " << xvfb.Name() << "\n" << ReadText(demo.Root() + "xvfb.log"));
  Display* display = xvfb.XDisplay();
  const std::string displayName = xvfb.Name();
  const std::string programLog = demo.Root() + "kestrel.log";
  const pid_t kestrel = SpawnInWindow(demo, displayName, programLog);
  bool ended = false;
  int status = -1;
  struct StopGuard {
    pid_t pid;
    bool& ended;
    ~StopGuard() {
      if (!ended) Stop(pid);
    }
  } guard{kestrel, ended};

  XWindowAttributes attributes{};
  const Window window = WaitForDemoWindow(x, display, attributes);
  ASSERT_NE(window, 0u) << ReadText(programLog);
  const std::string id = std::to_string(static_cast<unsigned long>(window));
  const auto xdotool = [&](const std::string& command) {
    return std::system(("DISPLAY=" + displayName + " xdotool " + command + " >/dev/null 2>&1").c_str()) == 0;
  };
  ASSERT_TRUE(xdotool("windowfocus --sync " + id));

  Screenshot shot;
  const auto grab = [&] {
    shot = WindowImage(x, display, window, 640, 480);
    return shot.width == 640 && shot.height == 480;
  };
  // Holds `key` down until `answered` holds for a new screenshot, at most `seconds`.
  const auto press = [&](const std::string& key, const std::function<bool()>& answered, int seconds) {
    xdotool("keydown " + key);
    const bool ok = WaitUntil([&] { return grab() && answered(); }, seconds);
    xdotool("keyup " + key);
    return ok;
  };
  const auto titleShown = [&] { return MatchIn(shot, title.image, kWholeBoard) >= 0.97; };
  const TRect& box = boards.message.area;
  const TRect messageInner{box.Left + 4, box.Top + 4, box.Right - 4, box.Bottom - 4};
  const auto messageOpen = [&] { return MatchIn(shot, boards.message.image, box, &messageInner) >= 0.95; };
  const auto menuShown = [&] { return MatchIn(shot, boards.menu.image, kWholeBoard) >= 0.9; };
  const auto saveShown = [&] { return MatchIn(shot, boards.saveScreen.image, kWholeBoard) >= 0.9; };
  const auto endShown = [&] { return MatchIn(shot, boards.endQuestion.image, boards.endQuestion.area) >= 0.9; };
  const auto menuRow = [&] {
    return CursorRow(shot, boards.menu.rows, boards.menu.image, 0, boards.menuAtSave.image);
  };
  const auto titleRow = [&] {
    return CursorRow(shot, boards.titleAtShutdown.rows, boards.titleAtShutdown.image, TZetTitleScene::kShutdownRow,
                     title.image);
  };
  // Moves a cursor to `target`, one held key a row.
  const auto moveCursor = [&](const std::function<int()>& row, int target) {
    return WaitUntil(
        [&] {
          if (!grab()) return false;
          const int from = row();
          if (from == target) return true;
          press(from < target ? "Down" : "Up", [&] { return row() != from; }, 2);
          return false;
        },
        60);
  };
  const std::string save = demo.Game() + "Save01.zsd";

  ASSERT_TRUE(WaitUntil([&] { return grab() && titleShown(); }, 60)) << "the title never showed\n"
                                                                      << ReadText(programLog);
  ASSERT_TRUE(press("Return", [&] { return !titleShown(); }, 30)) << "New Game was not taken";
  // Up is held while Return is pressed again and again: the elder, standing
  // in the way, speaks once the party faces him.
  xdotool("keydown Up");
  const bool spoke = WaitUntil([&] { return press("Return", messageOpen, 1); }, 60);
  xdotool("keyup Up");
  ASSERT_TRUE(spoke) << "the elder never spoke";
  // Return while a message shows (in the choice it takes the first answer),
  // Escape once none does, until the menu shows: the menu is refused while
  // the talk still runs.
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (!grab()) return false;
        if (menuShown()) return true;
        if (messageOpen()) {
          const Screenshot before = shot;
          press("Return", [&] { return !messageOpen() || Differs(shot, before, box); }, 5);
        } else {
          press("Escape", [&] { return menuShown() || messageOpen(); }, 2);
        }
        return false;
      },
      120))
      << "the menu never opened";
  ASSERT_TRUE(moveCursor(menuRow, boards.saveRow)) << "the cursor never reached the save command";
  ASSERT_TRUE(WaitUntil([&] { return (grab() && saveShown()) || press("Return", saveShown, 2); }, 60))
      << "the save screen never showed";
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(save) || press("Return", [&] { return fs::exists(save); }, 2); }, 60))
      << "nothing was saved";
  ASSERT_TRUE(WaitUntil([&] { return grab() && menuShown() && !saveShown(); }, 60)) << "the menu did not come back";
  ASSERT_TRUE(moveCursor(menuRow, boards.endRow)) << "the cursor never reached the end command";
  ASSERT_TRUE(WaitUntil([&] { return (grab() && endShown()) || press("Return", endShown, 2); }, 60))
      << "the end question never showed";
  ASSERT_TRUE(WaitUntil([&] { return (grab() && titleShown()) || press("Return", titleShown, 5); }, 60))
      << "the title did not come back";
  ASSERT_TRUE(moveCursor(titleRow, TZetTitleScene::kShutdownRow)) << "the cursor never reached Shut Down";
  xdotool("keydown Return");
  ended = WaitForExit(kestrel, 60, status);
  xdotool("keyup Return");

  const std::string log = ReadText(programLog);
  ASSERT_TRUE(ended) << "the program did not end after Shut Down\n" << log;
  ASSERT_TRUE(WIFEXITED(status)) << "the program ended by signal " << WTERMSIG(status) << "\n" << log;
  EXPECT_EQ(WEXITSTATUS(status), 0) << log;
  EXPECT_EQ(ReadSaveIndependently(save), "party 1 12 7\nswitches 1\nvariables 1=1\nsaves 1\nlast-slot 1\n");
}

// The demo played from the title: the guest book at the inn renames the lead
// hero and gives gold, then the merchant sells a potion and the deal case runs.
TEST(DemoEndToEnd, HeadlessTheGuestBookRenamesTheHeroAndTheMerchantSellsAPotion) {
  HeadlessDemo run;
  ObservedDisplay& display = run.display;
  WalkLog log;
  enum class Step { kArrive, kWalkUp, kWalkEast, kFaceBook, kBook, kName, kThanked, kWalkWest,
                    kFaceMerchant, kMerchant, kShop, kDeal, kDone };
  Step step = Step::kArrive;
  DemoWalk walk(display);
  int32_t potions = 0;
  // Keys pressed one at a time, each held for one frame, 8 frames apart.
  std::vector<int> keys;
  size_t nextKey = 0;
  int held = 0;
  const auto pressKeys = [&] {
    if (held != 0) {
      display.Hold(held, false);
      held = 0;
      return nextKey >= keys.size();
    }
    if (nextKey >= keys.size()) return true;
    if (walk.frame % 8 != 0) return false;
    held = keys[nextKey++];
    display.Hold(held, true);
    return false;
  };
  const auto stillOnField = [] { return StillOnField() && !ZetgScripter->IsRunning() && !MessageWindow->Visible(); };
  // Up held until the party, standing still, faces up; true once it does.
  const auto faceUp = [&] {
    const bool still = stillOnField();
    display.Hold(vk::kUp, still && ZetgParty->Facing != TZetgCharacter::kUp);
    return still && ZetgParty->Facing == TZetgCharacter::kUp;
  };
  const int status =
      run.PlayNewGame([&] {
        ++walk.frame;
        switch (step) {
          case Step::kArrive:
            if (CurrentSceneId() != kFieldSceneId || MainDraw->Board->Brightness != 100) return;
            potions = ZetgPartyInfo->ItemCount(1);
            display.Hold(vk::kUp, true);
            step = Step::kWalkUp;
            return;
          case Step::kWalkUp:
            if (ZetgParty->Y() != 9) return;
            display.Hold(vk::kUp, false);
            display.Hold(vk::kRight, true);
            step = Step::kWalkEast;
            return;
          case Step::kWalkEast:
            if (ZetgParty->X() != 21) return;
            display.Hold(vk::kRight, false);
            step = Step::kFaceBook;
            return;
          case Step::kFaceBook:
            if (!faceUp()) return;
            log.Reached("before the guest book");
            display.Tap(vk::kReturn);
            step = Step::kBook;
            walk.frame = 0;
            return;
          case Step::kBook:
            walk.TapThroughMessages();
            if (!walk.Settled(SceneLit(4, NameScene))) return;
            log.Reached("name entry");
            EXPECT_EQ(NameScene->HeroId, 1);
            EXPECT_EQ(NameScene->NameView.Name, ZetgPlayer->FindById(1).GetName()) << "the current name shows";
            // Erase the name, type "Ada" and take OK.
            keys.assign(14, vk::kEscape);
            for (int key : {vk::kReturn, vk::kRight, vk::kRight, vk::kRight, vk::kRight, vk::kRight, vk::kRight,
                            vk::kRight, vk::kRight, vk::kReturn, vk::kLeft, vk::kLeft, vk::kLeft, vk::kReturn,
                            vk::kUp, vk::kRight, vk::kRight, vk::kReturn})
              keys.push_back(key);
            nextKey = 0;
            step = Step::kName;
            walk.frame = 0;
            return;
          case Step::kName:
            if (!pressKeys()) return;
            if (CurrentSceneId() != kFieldSceneId) return;
            log.Reached("named");
            EXPECT_EQ(ZetgPlayer->FindById(1).GetName(), "Ada");
            step = Step::kThanked;
            walk.frame = 0;
            return;
          case Step::kThanked:
            walk.TapThroughMessages();
            if (walk.frame < 20 || !stillOnField()) return;
            log.Reached("thanked");
            EXPECT_EQ(ZetgSystem->GetSwitch(3), 1);
            EXPECT_EQ(ZetgPartyInfo->Gold, 100);
            display.Hold(vk::kLeft, true);
            step = Step::kWalkWest;
            return;
          case Step::kWalkWest:
            // Back along the street to the middle of the shop's counter.
            if (ZetgParty->X() != 4) return;
            display.Hold(vk::kLeft, false);
            step = Step::kFaceMerchant;
            return;
          case Step::kFaceMerchant:
            // The action key reaches the merchant across the counter.
            if (!faceUp()) return;
            EXPECT_EQ(ZetgParty->Y(), 9);
            log.Reached("before the merchant");
            display.Tap(vk::kReturn);
            step = Step::kMerchant;
            walk.frame = 0;
            return;
          case Step::kMerchant:
            walk.TapThroughMessages();
            if (!walk.Settled(SceneLit(3, ShopScene))) return;
            log.Reached("shop");
            EXPECT_EQ(ShopScene->State, TZetShopScene::kCommand);
            // Buy, the first item (a potion for 20), one of it; after the
            // thanks, back to the choice and out.
            keys = {vk::kReturn, vk::kReturn, vk::kReturn, 0, 0, 0, 0, 0, vk::kEscape, vk::kEscape};
            nextKey = 0;
            step = Step::kShop;
            walk.frame = 0;
            return;
          case Step::kShop:
            if (nextKey < keys.size() && keys[nextKey] == 0 && walk.frame % 8 == 0) {
              ++nextKey;  // a pause
              return;
            }
            if (!pressKeys()) return;
            if (CurrentSceneId() != kFieldSceneId) return;
            log.Reached("left the shop");
            step = Step::kDeal;
            walk.frame = 0;
            return;
          case Step::kDeal:
            walk.TapThroughMessages();
            if (walk.frame < 20 || !stillOnField()) return;
            log.Reached("deal");
            EXPECT_EQ(ZetgPartyInfo->Gold, 80);
            EXPECT_EQ(ZetgPartyInfo->ItemCount(1), potions + 1);
            display.PostQuit();
            step = Step::kDone;
            return;
          case Step::kDone:
            return;
        }
      });
  ASSERT_TRUE(run.title.shown) << "the title never showed";
  EXPECT_EQ(log.steps, (std::vector<std::string>{"before the guest book", "name entry", "named", "thanked",
                                                 "before the merchant", "shop", "left the shop", "deal"}));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(display.Messages().empty());
}

// The demo's battles played headless through the program's frame loop: the
// guard's practice battle (an event battle whose defeat continues) and a
// meadow encounter (a random battle whose defeat ends the game), each won
// and lost. Enter is tapped every few frames throughout: it takes the first
// choice, Fight, Attack and the first target, and closes every message.
struct BattleRun {
  bool fromEvent = false;
  bool lose = false;
  bool sawBattle = false;
  bool ended = false;
  uint8_t result = 255;
  int sceneAfter = -1;
  int32_t goldGained = 0;
  std::vector<std::string> linesAfter;  // message lines shown on the map after the battle
};

// No battle of the demo, won or lost, comes near this many frames.
constexpr int kBattleFrames = 20000;

void PlayDemoBattle(BattleRun& run) {
  HeadlessDemo demo;
  ObservedDisplay& display = demo.display;
  bool started = false;
  int32_t goldBefore = 0;
  demo.PlayNewGame(NotReentrant([&] {
    if (run.ended) return;
    if (display.FrameWaits() % 4 == 0) display.Tap(vk::kReturn);
    const int scene = CurrentSceneId();
    if (!started && scene == kFieldSceneId && FieldScene->Started && !ZetgScripter->IsRunning()) {
      started = true;
      // Battles take longer than the walks: room for a few thousand frames more.
      display.SetFrameCap(display.FrameWaits() + kBattleFrames);
      goldBefore = ZetgPartyInfo->Gold;
      if (run.lose) {
        // Quick, hard-hitting monsters that outlast heroes at 1 HP.
        MakeMonstersDeadly();
        WoundParty();
      }
      if (run.fromEvent) {
        for (int i = 0; i < CurrentMap->Events.Count(); ++i) {
          TZetEventItem* event = CurrentMap->Events.ItemByIndex(i);
          if (event->Name == "Guard") ZetgScripter->StartScript(event->ID, event->Pages.ItemByIndex(0)->Script);
        }
      } else {
        TZetgEncounterSetup setup;
        setup.TroopId = 1;
        setup.BackgroundName = "Field";
        FieldScene->StartEncounter(setup);
      }
    }
    if (scene == 2) run.sawBattle = true;
    if (run.sawBattle && scene == kFieldSceneId && MessageWindow->Visible() && !MessageWindow->Lines.empty() &&
        (run.linesAfter.empty() || run.linesAfter.back() != MessageWindow->Lines.front()))
      run.linesAfter.push_back(MessageWindow->Lines.front());
    const bool backOnMap = scene == kFieldSceneId && !ZetgScripter->IsRunning() && !MessageWindow->Visible();
    if (run.sawBattle && scene != 2 && (backOnMap || scene == 7)) {
      run.ended = true;
      run.result = BattleScene->LastResult;
      run.sceneAfter = scene;
      run.goldGained = ZetgPartyInfo->Gold - goldBefore;
      display.PostQuit();
    }
  }));
}

TEST(DemoEndToEnd, HeadlessBattlesFromTheGuardAndTheMeadowAreWonAndLost) {
  struct Case {
    bool fromEvent;
    bool lose;
    uint8_t result;
    int sceneAfter;  // an event battle's defeat continues; a random battle's ends the game
  };
  for (const Case c : {Case{true, false, 0, kFieldSceneId}, Case{true, true, 2, kFieldSceneId},
                       Case{false, false, 0, kFieldSceneId}, Case{false, true, 2, 7}}) {
    SCOPED_TRACE(std::string(c.fromEvent ? "guard" : "meadow") + (c.lose ? " lost" : " won"));
    BattleRun run;
    run.fromEvent = c.fromEvent;
    run.lose = c.lose;
    PlayDemoBattle(run);
    ASSERT_TRUE(run.sawBattle) << "no battle began";
    ASSERT_TRUE(run.ended) << "the battle never ended";
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.sceneAfter, c.sceneAfter);
    // Two slimes give 6 gold each.
    EXPECT_EQ(run.goldGained, c.lose ? 0 : 12);
    // The guard's result cases answer the battle's result.
    if (c.fromEvent) {
      EXPECT_EQ(run.linesAfter, std::vector<std::string>{c.lose ? "Rest at the inn, friend." : "Well fought!"});
    }
  }
}

// The battle test of the demo's troop 1 played headless: the program starts
// straight in the battle with the system record's test party, and the end of
// the battle, won (Enter taps) or lost, ends the program by itself.
struct BattleTestRun {
  bool lose = false;
  int status = -1;
  bool sawBattle = false;
  int32_t members = 0, level = 0, weapon = 0, potions = 0;
  std::string music;
  uint8_t result = 255;
  int endingFrames = 0;         // frames shown after the battle ended
  bool mapShown = false;        // a frame of the map after the battle began
};

void PlayBattleTest(BattleTestRun& run) {
  ScopedMidiOut silent(Silent);
  DemoFolder demo;
  ObservedDisplay display;
  display.SetFrameCap(kBattleFrames);
  display.OnFrameWait = NotReentrant([&] {
    if (display.FrameWaits() % 4 == 0) display.Tap(vk::kReturn);
    // Quick, hard-hitting monsters that outlast the heroes (set before the troop is).
    if (run.lose && display.FrameWaits() == 1) MakeMonstersDeadly();
    if (CurrentSceneId() != 2) {
      run.mapShown = run.mapShown || (run.sawBattle && CurrentSceneId() == kFieldSceneId);
    } else if (!run.sawBattle) {
      run.sawBattle = true;
      run.members = ZetgPartyInfo->MemberCount();
      run.level = ZetgPartyInfo->Member(0)->Level();
      run.weapon = ZetgPartyInfo->Member(0)->EquipmentAt(0);
      run.potions = ZetgPartyInfo->ItemCount(1);
      run.music = ZetgSystem->CurrentMusic.Name;
      if (run.lose) WoundParty();
    } else if (BattleScene->EndPhase == TZetBattleScene::kEnded) {
      ++run.endingFrames;
      run.result = BattleScene->LastResult;
    }
  });
  platform::SetActiveDisplay(&display);
  run.status = RunGameMain({demo.Program(), "BattleTest", "HideTitle", "Window", "1", "0", "0", "0"});
  platform::SetActiveDisplay(nullptr);
  display.OnFrameWait = nullptr;
  EXPECT_TRUE(display.Messages().empty()) << display.Messages().front();
}

TEST(DemoEndToEnd, HeadlessBattleTestOfTroop1EndsTheProgramWonOrLost) {
  for (const bool lose : {false, true}) {
    SCOPED_TRACE(lose ? "lost" : "won");
    BattleTestRun run;
    run.lose = lose;
    PlayBattleTest(run);
    EXPECT_EQ(run.status, 0) << "the form closed by itself";
    ASSERT_TRUE(run.sawBattle);
    // The test party: three heroes at level 5 with their equipment, 99 of
    // every item usable in battle, the battle music.
    EXPECT_EQ(run.members, 3);
    EXPECT_EQ(run.level, 5);
    EXPECT_EQ(run.weapon, 3);
    EXPECT_EQ(run.potions, 99);
    EXPECT_EQ(run.music, "Battle");
    EXPECT_EQ(run.result, lose ? TZetBattleScene::kResultDefeat : TZetBattleScene::kResultVictory);
    // A battle test goes back to no map: 30 more battle frames, then the
    // game-over scene id ends the frame loop.
    EXPECT_EQ(run.endingFrames, 30);
    EXPECT_FALSE(run.mapShown);
  }
}

}  // namespace
}  // namespace kestrel
