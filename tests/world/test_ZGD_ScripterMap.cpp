/*
 * Tests the map interpreter's map, screen, audio and movement commands by dispatching script lines
 * against a ScripterWorld fixture, then checking the world's state, recorder objects and installed
 * globals. A recording field transfer and recording media object stand in for the scene's teleport
 * and media hooks. The fixture registers a trace command, clears its log and installs the transfer
 * before each test. Exec runs each given line once, in order, without honouring waits, so a test
 * sees only a command's immediate effect. Screen, picture and field-screen globals are installed
 * per test through ScopedGlobal and released when the test ends.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "data/ErrorMessage.h"
#include "world/PartyFixtures.h"
#include "world/ScripterFixtures.h"
#include "world/ZGD_Picture.h"
#include "world/ZGD_Screen.h"
#include "world/ZGD_ScripterMap.h"

namespace kestrel::testing {
namespace {

constexpr int32_t kTrace = 30101;  // appends p0 to the trace
// Shared by every test in this file; the fixture constructor empties it, so each test starts with
// an empty trace.
std::vector<int32_t> gTrace;
void Trace(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) { gTrace.push_back(line.Param(0)); }
// Builds a kTrace line whose first parameter is `value`, so the trace shows which lines actually
// ran.
L T(int32_t value) { return {kTrace, 0, {value}}; }

// The field scene's transfer: records requests and moves the party when carried out.
class RecordingTransfer : public TZetgFieldTransfer {
 public:
  explicit RecordingTransfer(RouteWalker& party) : party_(party) {}
  // Only records the request, laid out as map, x, y, direction, the order the tests compare
  // against.
  void SetTeleport(int32_t mapId, int32_t x, int32_t y, int32_t direction) override {
    requests.push_back({mapId, x, y, direction});
  }
  // Counts the execution and moves the party to the latest request's map and tile; the direction
  // is not applied. It reads requests.back(), so SetTeleport must come first.
  void ExecuteTeleport() override {
    ++executed;
    const auto& r = requests.back();
    party_.SetPosition(r[0], r[1], r[2]);
  }
  std::vector<std::array<int32_t, 4>> requests;
  int executed = 0;

 private:
  RouteWalker& party_;
};

class RecordingMedia : public TZetgScriptMedia {
 public:
  void RefreshInput() override { calls.push_back("input"); }
  void StopSounds() override { calls.push_back("stop sounds"); }
  void CloseWave() override { calls.push_back("close"); }
  void OpenWave() override { calls.push_back("open"); }
  void PlayMovie(const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h) override {
    // If the path has no slash, rfind returns npos and npos + 1 wraps to 0, so the whole path is
    // logged; "movies/Intro" logs as "Intro".
    calls.push_back("movie " + path.substr(path.rfind('/') + 1) + " " + std::to_string(x) + "," + std::to_string(y) +
                    " " + std::to_string(w) + "x" + std::to_string(h));
    // The call is logged before the throw, so a failing movie still appears in `calls`.
    if (fail) throw Exception("cannot decode");
  }
  std::vector<std::string> calls;
  bool fail = false;
};

class ScripterMapTest : public ::testing::Test {
 protected:
  ScripterMapTest() {
    // Registering here makes kTrace available to every test before any script runs.
    RegisterEventCommand(kTrace, &Trace);
    gTrace.clear();
    // The world's field transfer points at this fixture's recorder, so teleports in any test land
    // in `transfer`.
    ZetgWorld.FieldTransfer = &transfer;
  }
  // Runs each line's command in the map interpreter as event `eventId`, whatever waits they set.
  void Exec(std::initializer_list<L> lines, int32_t eventId = 0) {
    world.scripter.StartScript(eventId, Script(lines));
    // Dispatches exactly lines.size() times and reads TopFrame() afresh on each pass. A line that
    // pushes a frame therefore makes the next pass read from that frame.
    for (size_t i = 0; i < lines.size(); ++i) {
      TZetgScriptData& frame = world.scripter.TopFrame();
      // Pc is advanced before dispatch, so the command sees its frame already pointing at the
      // following line, as it would during a normal run.
      const TZetEventScriptLine line = frame.Script.At(frame.Pc++);
      world.scripter.Dispatch(frame, line);
    }
  }
  ScripterWorld world;
  // Declared after `world`; members are built in declaration order, so the party's walker exists
  // when the recorder takes its reference.
  RecordingTransfer transfer{world.party.walker};
  RecordingMedia media;
  // Installs `media` as ZetgScriptMedia for the fixture's lifetime; being declared after `media`,
  // it is destroyed first.
  ScopedGlobal<TZetgScriptMedia> mediaScope{ZetgScriptMedia, &media};
};

TEST_F(ScripterMapTest, EveryCommandOfTheMapScreenAudioAndMovementGroupIsBuilt) {
  for (int32_t code : {10810, 10820, 10830, 10840, 10850, 10860, 10870, 10910, 10920, 11010, 11020, 11030,
                       11040, 11050, 11060, 11070, 11110, 11120, 11130, 11210, 11310, 11320, 11330, 11340,
                       11350, 11410, 11510, 11520, 11530, 11540, 11550, 11560, 11610, 11710, 11720, 11740,
                       11750, 11810, 11820, 11830, 11840, 11910, 11930, 11950, 11960}) {
    // A code must be both recognised and have a handler built.
    EXPECT_TRUE(IsEventCommandCode(code)) << code;
    EXPECT_TRUE(IsEventCommandBuilt(code)) << code;
  }
}

TEST_F(ScripterMapTest, TeleportFromTheMapInterpreterLeavesTheOldMapsEvent) {
  world.AddEvent(4, 2, 2);
  world.EnterMap();
  // The same map: the frame still belongs to its event.
  world.scripter.StartScript(4, Script({{10810, 0, {1, 3, 4}}, T(1)}));
  // The pushed call runs first, so the recorded request is its {1, 5, 6, 2}; this Execute carries
  // out only one teleport.
  world.scripter.PushCall(Script({{10810, 0, {1, 5, 6, 2}}}), 4);
  world.scripter.Execute();
  ASSERT_EQ(transfer.executed, 1);
  EXPECT_EQ(transfer.requests.back(), (std::array<int32_t, 4>{1, 5, 6, 2}));
  EXPECT_EQ(world.scripter.TopFrame().EventId, 4);

  // Another map: every frame of the stack lets go of its event.
  world.scripter.StartScript(4, Script({{10810, 0, {2, 3, 4}}, T(1)}));
  world.scripter.PushCall(Script({{10810, 0, {2, 3, 4}}}), 4);
  world.scripter.Execute();
  EXPECT_EQ(transfer.executed, 2);
  // With no fourth parameter, the request's direction is 0.
  EXPECT_EQ(transfer.requests.back(), (std::array<int32_t, 4>{2, 3, 4, 0}));
  EXPECT_EQ(world.party.walker.MapId(), 2);
  EXPECT_EQ(world.scripter.Stack.Frames(0).EventId, 0);
  EXPECT_EQ(world.scripter.Stack.Frames(1).EventId, 0);

  // Recall from variables, with a direction.
  world.system.SetVariable(1, 3);
  world.system.SetVariable(2, 8);
  world.system.SetVariable(3, 9);
  // 10830 reads map, x and y from variables 1, 2 and 3 (3, 8, 9), and takes the direction 4 from
  // p3 itself.
  Exec({{10830, 0, {1, 2, 3, 4}}});
  EXPECT_EQ(transfer.requests.back(), (std::array<int32_t, 4>{3, 8, 9, 4}));
  EXPECT_EQ(transfer.executed, 3);
  // 10820 writes the party's current map and tile into variables 11 to 13; after the previous
  // teleport those are 3, 8 and 9.
  Exec({{10820, 0, {11, 12, 13}}});
  EXPECT_EQ(world.system.GetVariable(11), 3);
  EXPECT_EQ(world.system.GetVariable(12), 8);
  EXPECT_EQ(world.system.GetVariable(13), 9);
}

TEST_F(ScripterMapTest, TeleportInAParallelScriptOnlyRecordsTheTransferAndGoesOn) {
  TZetgRegularScripter parallel;
  parallel.StartScript(0, Script({{10810, 0, {2, 3, 4}}, T(1)}));
  // In a parallel interpreter the teleport is only requested. The party stays on map 1, and the
  // trace line after it still runs in the same update.
  parallel.Update();
  ASSERT_EQ(transfer.requests.size(), 1u);
  EXPECT_EQ(transfer.executed, 0);
  EXPECT_EQ(world.party.walker.MapId(), 1);
  EXPECT_EQ(gTrace, std::vector<int32_t>{1});
}

TEST_F(ScripterMapTest, KeyInputLayoutsByParameterCount) {
  struct Case {
    std::vector<int32_t> params;
    bool directions, digits, operators, shift, down, left, right, up, timing;
    int32_t timeVariable;
  };
  const std::vector<Case> cases = {
      // 5: directions, decision, cancel only.
      {{7, 0, 1, 1, 0}, true, false, false, false, false, false, false, false, false, 0},
      // 9: digits, operators, time variable, timing.
      {{7, 0, 0, 1, 1, 1, 1, 8, 1}, false, true, true, false, false, false, false, false, true, 8},
      // 10: single directions and shift; the direction group is off.
      {{7, 0, 1, 1, 1, 1, 1, 0, 1, 0}, false, false, false, true, true, false, true, false, false, 0},
      // 10 with all four directions: the group instead.
      {{7, 0, 0, 1, 1, 0, 1, 1, 1, 1}, true, false, false, false, false, false, false, false, false, 0},
      // 14: everything; three single directions.
      {{7, 0, 1, 1, 1, 1, 1, 9, 0, 1, 0, 1, 1, 1}, false, true, true, true, false, true, true, true, false, 9},
      // 14 with all four: the group.
      {{7, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1}, true, false, false, false, false, false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.size());
    // Preset to 99, so reading 0 afterwards shows the command wrote the held keys (none) into it.
    world.system.SetVariable(7, 99);
    // An empty script just gives Dispatch a top frame to run against.
    world.scripter.StartScript(0, Script({}));
    TZetEventScriptLine line;
    line.Code = 11610;
    line.Params = c.params;
    world.scripter.Dispatch(world.scripter.TopFrame(), line);
    const TZetgBaseScripter& s = world.scripter;
    EXPECT_EQ(s.KeyVariable, 7);
    EXPECT_EQ(s.KeyDirections, c.directions);
    EXPECT_TRUE(s.KeyDecision);
    EXPECT_EQ(s.KeyDigits, c.digits);
    EXPECT_EQ(s.KeyOperators, c.operators);
    EXPECT_EQ(s.KeyShift, c.shift);
    EXPECT_EQ(s.KeyDown, c.down);
    EXPECT_EQ(s.KeyLeft, c.left);
    EXPECT_EQ(s.KeyRight, c.right);
    EXPECT_EQ(s.KeyUp, c.up);
    EXPECT_EQ(s.KeyTiming, c.timing);
    EXPECT_EQ(s.TimeVariable, c.timeVariable);
    // No wait: the held keys (none) at once.
    EXPECT_FALSE(s.KeyWait);
    EXPECT_EQ(world.system.GetVariable(7), 0);
  }
  // The low byte of p1 asks for a wait and a fresh input state.
  Exec({{11610, 0, {7, 0x101, 1, 1, 0}}});
  EXPECT_TRUE(world.scripter.KeyWait);
  // The waiting form refreshes the input state exactly once.
  EXPECT_EQ(media.calls, std::vector<std::string>{"input"});
  world.scripter.KeyWait = false;
  Exec({{11610, 0, {7, 0x100, 1, 1, 0}}});
  EXPECT_FALSE(world.scripter.KeyWait);
}

TEST_F(ScripterMapTest, AMovieReopensTheSoundOutputAndReloadsTheInterfaceSoundsEvenWhenItFails) {
  world.system.SetVariable(5, 40);
  world.system.SetVariable(6, 30);
  // p0 = 1 takes the position from variables 5 and 6, giving 40,30; the size 320x240 is used as
  // given.
  Exec({{11560, 0, {1, 5, 6, 320, 240}, "Intro"}});
  ASSERT_GE(media.calls.size(), 4u);
  EXPECT_EQ(media.calls, (std::vector<std::string>{"close", "movie Intro 40,30 320x240", "input", "open"}));
  int loads = 0;
  // rfind with start position 0 only matches at index 0, so this counts the calls that begin with
  // "load ".
  for (const std::string& call : world.audio.calls) loads += call.rfind("load ", 0) == 0;
  EXPECT_EQ(loads, 4);

  media.calls.clear();
  world.audio.calls.clear();
  media.fail = true;
  // The decoder's exception leaves Exec, yet the sound output is still closed first and reopened
  // last, and all four loads still happen.
  EXPECT_THROW(Exec({{11560, 0, {0, 0, 0, 320, 240}, "Broken"}}), Exception);
  EXPECT_EQ(media.calls.front(), "close");
  EXPECT_EQ(media.calls.back(), "open");
  loads = 0;
  for (const std::string& call : world.audio.calls) loads += call.rfind("load ", 0) == 0;
  EXPECT_EQ(loads, 4);

  // A name that leaves the movie folder reaches the player as no file at all.
  media.calls.clear();
  media.fail = false;
  Exec({{11560, 0, {0, 0, 0, 320, 240}, "../../etc/passwd"}});
  // calls[0] is "close"; the double space in the movie entry is the empty file name the player
  // received.
  EXPECT_EQ(media.calls[1], "movie  0,0 320x240");
}

TEST_F(ScripterMapTest, AMoveRouteStoresEachParameterAsItsLowByte) {
  world.AddEvent(3, 4, 4);
  world.EnterMap();
  // The route entries keep only their low byte: 300 & 0xFF = 44, and 1 stays 1.
  Exec({{11330, 0, {3, 2, 0, 1, 300, 1}}});
  const TZetgEventItem& event = world.Live(3);
  EXPECT_TRUE(event.RouteForced);
  ASSERT_EQ(event.Route.Count(), 2);
  EXPECT_EQ(event.Route.Command(0).Code, 44);
  EXPECT_EQ(event.Route.Command(1).Code, 1);
  EXPECT_EQ(event.Frequency(), 2);

  // Stopping every route.
  Exec({{11350}});
  EXPECT_FALSE(world.Live(3).RouteForced);
}

TEST_F(ScripterMapTest, VehicleAndEventLocationsAndFacing) {
  // The party riding the boat moves instead of the boat; the move direction is applied.
  struct RidingParty : StampedParty {
    // Reports vehicle 1, the boat, so the vehicle-location command moves this party's walker.
    int32_t VehicleNumber() const override { return 1; }
  } riding;
  riding.walker.SetPosition(1, 0, 0);
  ZetgWorld.Party = &riding;
  riding.walker.MoveDirection = TZetgCharacter::kUp;
  // Vehicle 0 at fixed coordinates on map 1 goes to (6, 7). Direction 0 keeps the move direction
  // (up) as the facing; direction 3 gives down.
  Exec({{10850, 0, {0, 0, 1, 6, 7, 0}}});
  EXPECT_EQ(riding.walker.X(), 6);
  EXPECT_EQ(riding.walker.Y(), 7);
  EXPECT_EQ(riding.walker.Facing, TZetgCharacter::kUp);
  Exec({{10850, 0, {0, 0, 1, 6, 7, 3}}});
  EXPECT_EQ(riding.walker.Facing, TZetgCharacter::kDown);
  // Vehicles other than the three do nothing.
  Exec({{10850, 0, {3, 0, 1, 9, 9}}});
  EXPECT_EQ(riding.walker.X(), 6);
  // `riding` is a local, so the world's party pointer is restored before it goes out of scope.
  ZetgWorld.Party = &world.party;

  world.AddEvent(1, 2, 2);
  world.AddEvent(2, 8, 9);
  world.EnterMap();
  world.Live(1).Facing = TZetgCharacter::kLeft;
  // Direction 0 keeps event 1's left facing; direction 2 below sets it to 1, right.
  Exec({{10860, 0, {1, 0, 4, 5, 0}}});
  EXPECT_EQ(world.Live(1).X(), 4);
  EXPECT_EQ(world.Live(1).Facing, TZetgCharacter::kLeft);
  Exec({{10860, 0, {1, 0, 4, 5, 2}}});
  EXPECT_EQ(world.Live(1).Facing, 1);  // right
  // Swapping events 1 and 2 moves event 1 to 2's old (8, 9) and event 2 to 1's (4, 5).
  Exec({{10870, 0, {1, 2}}});
  EXPECT_EQ(world.Live(1).X(), 8);
  EXPECT_EQ(world.Live(2).Y(), 5);
  // Event 1 now stands at (8, 9), so its ID, 1, goes into variable 20.
  Exec({{10920, 0, {0, 8, 9, 20}}});
  EXPECT_EQ(world.system.GetVariable(20), 1);
  // A missing event raises its lookup message.
  try {
    Exec({{10860, 0, {77, 0, 1, 1}}});
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    // The exception text equals the string-table entry for a missing event.
    EXPECT_EQ(std::string(e.what()), LoadStr(strings::kMissingEvent));
  }
}

TEST_F(ScripterMapTest, WaitsScreenEffectsAndDurations) {
  TZetgScreen screen;
  ScopedGlobal<TZetgScreen> screenScope{ZetgScreen, &screen};
  // A duration of 0 still waits 1 frame; 5 tenths times 6 gives 30 frames.
  Exec({{11410, 0, {0}}});
  EXPECT_EQ(world.scripter.WaitCounter, 1);
  Exec({{11410, 0, {5}}});
  EXPECT_EQ(world.scripter.WaitCounter, 30);
  // Durations times 6 stay within 32 bits.
  Exec({{11410, 0, {std::numeric_limits<int32_t>::max()}}});
  EXPECT_EQ(world.scripter.WaitCounter, std::numeric_limits<int32_t>::max());
  world.scripter.WaitCounter = 0;
  Exec({{11410, 0, {5, 1}}});
  EXPECT_TRUE(world.scripter.AnyKeyWait);
  world.scripter.AnyKeyWait = false;

  // p4 = 1 shakes without end: ShakeFrames is 65535, and no wait is set.
  Exec({{11050, 0, {3, 4, 0, 0, 1}}});
  EXPECT_EQ(screen.ShakeFrames, 65535);
  EXPECT_EQ(screen.ShakeMode, 1);
  EXPECT_EQ(world.scripter.WaitCounter, 0);
  // 2 tenths times 6 gives 12 frames of shaking; p3 = 1 also waits for those 12.
  Exec({{11050, 0, {3, 4, 2, 1}}});
  EXPECT_EQ(screen.ShakeFrames, 12);
  EXPECT_EQ(world.scripter.WaitCounter, 12);
  world.scripter.WaitCounter = 0;
  // A duration of 1 tenth becomes 6 tint frames.
  Exec({{11030, 0, {50, 60, 70, 80, 1, 0}}});
  EXPECT_EQ(screen.TargetRed, 50);
  EXPECT_EQ(screen.TintFrames, 6);
  Exec({{11070, 0, {2, 1}}});
  EXPECT_EQ(screen.Weather, 2);
}

TEST_F(ScripterMapTest, SoundsMusicTargetsAndPermissions) {
  // The "(OFF)" name stops sounds instead of playing one.
  Exec({{11550, 0, {100, 100, 50}, "(OFF)"}});
  EXPECT_EQ(media.calls, std::vector<std::string>{"stop sounds"});

  world.system.EscapeAllowed = true;
  // Each line sets one permission; 0 forbids and 1 allows.
  Exec({{11840, 0, {0}}, {11820, 0, {1}}, {11930, 0, {0}}, {11960, 0, {1}}});
  EXPECT_FALSE(world.system.EscapeAllowed);
  EXPECT_TRUE(world.system.TeleportAllowed);
  EXPECT_FALSE(world.system.SaveAllowed);
  EXPECT_TRUE(world.system.MenuAllowed);

  // 11950 with no parameters switches the scene to ID 1.
  Exec({{11950}});
  EXPECT_EQ(world.system.SceneId, 1);
}

// A new index beyond the 144 tiles a substitution table covers leaves the
// entry as it was: the map never asks for a tile that does not exist.
TEST_F(ScripterMapTest, TileSubstitutionKeepsOnlyIndexesOfTheCoveredTiles) {
  world.current.LowerLayer.SetTile(0, 0, 5003);
  world.current.UpperLayer.SetTile(0, 0, 10003);
  // Includes negative values and both 32-bit extremes, none of which may change the table.
  for (int32_t index : {144, 200, 255, 256, 259, 300, -1, std::numeric_limits<int32_t>::min(),
                        std::numeric_limits<int32_t>::max()}) {
    Exec({{11750, 0, {0, 3, index}}, {11750, 0, {1, 3, index}}});
    EXPECT_EQ(world.map.LowerSubstitution[3], 3) << index;
    EXPECT_EQ(world.map.UpperSubstitution[3], 3) << index;
    EXPECT_EQ(world.map.LowerTileAt(0, 0), 5003) << index;
    EXPECT_EQ(world.map.UpperTileAt(0, 0), 10003) << index;
  }
  Exec({{11750, 0, {0, 3, 143}}, {11750, 0, {1, 3, 0}}});
  // The tile reads its substituted index added to the layer's base: with entry 3 now 143, 5003
  // becomes 5143, and the upper layer's 10003 becomes 10000.
  EXPECT_EQ(world.map.LowerTileAt(0, 0), 5143);
  EXPECT_EQ(world.map.UpperTileAt(0, 0), 10000);
}

TEST_F(ScripterMapTest, PictureBottomTransparencyIsReadWhenTheLineReachesIt) {
  TZetgPicture pictures;
  ScopedGlobal<TZetgPicture> picturesScope{ZetgPicture, &pictures};
  // Show: p14 is the bottom transparency as soon as the line has 15 parameters.
  Exec({{11110, 0, {1, 0, 10, 20, 0, 100, 10, 0, 100, 100, 100, 100, 0, 0, 70}}});
  EXPECT_EQ(pictures.Items(1)->BottomTransparency, 70.0);
  EXPECT_EQ(pictures.Items(1)->TopTransparency, 10.0);
  // With only 14 parameters there is no p14, and the bottom transparency takes the top value, 30.
  Exec({{11110, 0, {2, 0, 10, 20, 0, 100, 30, 0, 100, 100, 100, 100, 0, 0}}});
  EXPECT_EQ(pictures.Items(2)->BottomTransparency, 30.0);
  // Move: p16, after the duration and the wait flag.
  Exec({{11120, 0, {1, 0, 10, 20, 0, 100, 20, 0, 100, 100, 100, 100, 0, 0, 1, 1}}});
  EXPECT_EQ(pictures.Items(1)->TargetBottomTransparency, 20);
  EXPECT_EQ(world.scripter.WaitCounter, 6);
  Exec({{11120, 0, {1, 0, 10, 20, 0, 100, 20, 0, 100, 100, 100, 100, 0, 0, 1, 0, 90}}});
  EXPECT_EQ(pictures.Items(1)->TargetBottomTransparency, 90);
  // Numbers outside the list are ignored.
  Exec({{11130, 0, {51}}, {11130, 0, {1}}});
  EXPECT_TRUE(pictures.Items(1)->Name.empty());
}

TEST_F(ScripterMapTest, EraseAndShowScreenHideTheMessageWindow) {
  struct Screen : TZetgFieldScreen {
    int32_t Brightness() const override { return brightness; }
    // Hides are logged as -kind - 100, so they can be told apart from shows in one list.
    void HideWithTransition(int32_t kind) override { calls.push_back(-kind - 100); }
    void ShowWithTransition(int32_t kind) override { calls.push_back(kind); }
    int32_t brightness = 255;
    std::vector<int32_t> calls;
  } field;
  ScopedGlobal<TZetgFieldScreen> fieldScope{ZetgFieldScreen, &field};
  world.window.visible = true;
  Exec({{11010, 0, {3}}});
  EXPECT_FALSE(world.window.visible);
  field.brightness = 0;
  Exec({{11010, 0, {4}}, {11020, 0, {5}}});
  // At brightness 0 the erase with kind 4 logs nothing, so only the first erase (-103) and the
  // show (5) appear.
  EXPECT_EQ(field.calls, (std::vector<int32_t>{-103, 5}));
}

// Runs one line's command in an interpreter of its own.
void RunLine(TZetgBaseScripter& scripter, const L& l) {
  // Same steps as the fixture's Exec, but against a caller-supplied interpreter outside any
  // fixture.
  scripter.StartScript(0, Script({l}));
  TZetgScriptData& frame = scripter.TopFrame();
  const TZetEventScriptLine line = frame.Script.At(frame.Pc++);
  scripter.Dispatch(frame, line);
}

TEST(ScripterMapParty, PanWaitsForThePanAndBoardingUsesThePartysVehicleAction) {
  PartyWorld world;
  TZetgScripter scripter;
  world.Place(10, 7);
  RunLine(scripter, {11060, 0, {0}});
  EXPECT_FALSE(world.party().CameraFollows);
  RunLine(scripter, {11060, 0, {1}});
  EXPECT_TRUE(world.party().CameraFollows);
  // This pan waits 24 frames; world.Frames(24) lets it finish before the next pan starts.
  RunLine(scripter, {11060, 0, {2, 1, 3, 4, 1}});
  EXPECT_EQ(scripter.WaitCounter, 24);
  world.Frames(24);
  // Already there: no wait at all.
  scripter.WaitCounter = 0;
  RunLine(scripter, {11060, 0, {2, 1, 0, 4, 1}});
  EXPECT_EQ(scripter.WaitCounter, 0);
  // p4 = 0 sets no wait, yet the pan still has frames left to run.
  RunLine(scripter, {11060, 0, {3, 0, 0, 4, 0}});
  EXPECT_EQ(scripter.WaitCounter, 0);
  EXPECT_GT(world.party().PanFramesLeft(), 0);

  // Music: played, memorized, and played again from the start.
  world.hero.audio.calls.clear();
  RunLine(scripter, {11510, 0, {0, 90, 100, 50}, "Town"});
  EXPECT_EQ(ZetgSystem->CurrentMusic.Name, "Town");
  EXPECT_EQ(std::count(world.hero.audio.calls.begin(), world.hero.audio.calls.end(), "play Town"), 1);
  RunLine(scripter, {11530});
  EXPECT_EQ(ZetgSystem->MemorizedMusic.Name, "Town");
  RunLine(scripter, {11510, 0, {0, 90, 100, 50}, "Cave"});
  // Set by hand so the check below shows that replaying the memorized music resets its fade-in to
  // 0.
  ZetgSystem->MemorizedMusic.FadeIn = 500;
  RunLine(scripter, {11540});
  EXPECT_EQ(ZetgSystem->CurrentMusic.Name, "Town");
  EXPECT_EQ(ZetgSystem->MemorizedMusic.FadeIn, 0);
}

}  // namespace
}  // namespace kestrel::testing
