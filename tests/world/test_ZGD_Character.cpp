// Walking characters: step timing and screen positions, blocked and diagonal
// moves, collisions with other characters, jumps, forced routes with their
// save form, route commands, a frame-by-frame table of the animation types
// and route commands on live events, the flash, and drawing onto the board.
#include "world/ZGD_Character.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "data/ErrorMessage.h"
#include "fixtures/ChunkBuilder.h"
#include "fixtures/TileFixtures.h"
#include "world/CharacterFixtures.h"
#include "world/RandomFixtures.h"
#include "world/ScripterFixtures.h"

namespace kestrel {
namespace {

using testing::CharacterWorld;
using testing::Commands;
using testing::Frame;
using testing::RouteWalker;

void Force(TZetgCharacter& c, const std::vector<uint8_t>& route, int32_t frequency, bool repeat, bool skip) {
  c.ForceMoveRoute(route.data(), route.size(), frequency, repeat, skip);
}

TEST(CharacterSteps, SpeedFourStepsRightInEightFramesOfTwoPixels) {
  CharacterWorld world;
  world.Build(20, 15, TZetMap::kScrollNone, {{7, 5}});
  RouteWalker& c = world.events->Add(5, 5);
  c.SetSpeed(4);
  c.Move(TZetgCharacter::kRight);
  EXPECT_EQ(c.X(), 6);
  EXPECT_EQ(c.StepProgress, 256);
  std::vector<int32_t> xs;
  for (int frame = 0; frame < 8; ++frame) {
    Frame({&c});
    xs.push_back(c.ScreenX());
  }
  EXPECT_EQ(xs, (std::vector<int32_t>{90, 92, 94, 96, 98, 100, 102, 104}));
  EXPECT_EQ(c.StepProgress, 0);
  EXPECT_EQ(c.ScreenY(), 5 * 16 + 16);

  // Into the wall: the character turns toward it and starts no step.
  c.Facing = TZetgCharacter::kDown;
  c.Move(TZetgCharacter::kRight);
  EXPECT_EQ(c.Facing, TZetgCharacter::kRight);
  EXPECT_EQ(c.X(), 6);
  EXPECT_EQ(c.StepProgress, 0);
}

TEST(CharacterSteps, DiagonalStepNeedsOneFreeCornerOfTheL) {
  struct Case {
    const char* what;
    std::vector<std::array<int32_t, 2>> walls;
    bool moves;
  };
  const Case cases[] = {
      {"open ground", {}, true},
      {"vertical corner closed: round the horizontal one", {{5, 4}}, true},
      {"horizontal corner closed: round the vertical one", {{6, 5}}, true},
      {"both corners closed", {{5, 4}, {6, 5}}, false},
      {"target closed", {{6, 4}}, false},
  };
  for (const Case& k : cases) {
    CharacterWorld world;
    world.Build(20, 15, TZetMap::kScrollNone, k.walls);
    RouteWalker& c = world.events->Add(5, 5);
    c.Move(TZetgCharacter::kUpRight);
    EXPECT_EQ(c.X(), k.moves ? 6 : 5) << k.what;
    EXPECT_EQ(c.Y(), k.moves ? 4 : 5) << k.what;
    EXPECT_EQ(c.StepProgress, k.moves ? 256 : 0) << k.what;
    EXPECT_EQ(c.Facing, TZetgCharacter::kUp) << k.what;  // from down, an up-right step looks up
  }
}

TEST(CharacterSteps, OtherCharactersBlockByLayerAndAreUpdatedFirst) {
  CharacterWorld world;
  RouteWalker& a = world.events->Add(5, 5);
  RouteWalker& b = world.events->Add(6, 5);
  a.Move(TZetgCharacter::kRight);
  EXPECT_EQ(a.X(), 5) << "same layer blocks";

  b.SetPosition(1, 7, 5);  // the map finds it on its new cell at once
  a.Move(TZetgCharacter::kRight);
  EXPECT_EQ(a.X(), 6);
  a.StepProgress = 0;
  a.Move(TZetgCharacter::kRight);
  EXPECT_EQ(a.X(), 6) << "blocked again on the new cell";

  b.Layer = 0;
  a.Move(TZetgCharacter::kRight);
  EXPECT_EQ(a.X(), 7) << "a character below the hero lets it pass";

  // A tile shown below the hero whose tile has no open side blocks like a wall.
  a.SetPosition(1, 5, 5);
  b.SetPosition(1, 6, 5);
  b.SpriteName.clear();
  b.SpriteIndex = testing::kPillar - 10000;
  a.Move(TZetgCharacter::kRight);
  EXPECT_EQ(a.X(), 5);

  // A character that walks away during this frame frees the cell: the
  // blocker is updated before the test.
  b.SpriteName = "Hero";
  b.Layer = 1;
  Force(b, Commands({1}), 8, false, false);
  b.UpdatedThisFrame = false;  // a new frame
  a.Move(TZetgCharacter::kRight);
  EXPECT_EQ(b.X(), 7);
  EXPECT_TRUE(b.UpdatedThisFrame);
  EXPECT_EQ(a.X(), 6);
}

TEST(CharacterSteps, TileEventsFromTheCellIndexMatchAWalkOverEveryEvent) {
  CharacterWorld world;
  // Events on (3, 3): tile below the hero, tile passing through, tile on the
  // hero's level, a sheet, another tile below the hero; one elsewhere.
  struct Setup {
    int32_t x, y;
    bool showsTile, through;
    uint8_t layer;
    int32_t tile;
  };
  const Setup setups[] = {{3, 3, true, false, 0, 4},  {3, 3, true, true, 0, 5},  {3, 3, true, false, 1, 6},
                          {3, 3, false, false, 0, 7}, {3, 3, true, false, 0, 8}, {4, 3, true, false, 0, 9}};
  for (const Setup& s : setups) {
    RouteWalker& e = world.events->Add(s.x, s.y);
    if (s.showsTile) e.SpriteName.clear();
    e.Through = s.through;
    e.Layer = s.layer;
    e.SpriteIndex = s.tile;
  }
  const TZetgMapEvents& list = *world.events;
  for (int32_t except : {0, 1, 5, 6}) {
    for (const auto& [x, y] : {std::array<int32_t, 2>{3, 3}, {4, 3}, {5, 3}}) {
      EXPECT_EQ(list.TileAt(x, y, except), list.TZetgMapEvents::TileAt(x, y, except)) << x << "," << y << " " << except;
    }
  }
  EXPECT_EQ(world.map.EventTileAt(3, 3, 0), 10008);
  EXPECT_EQ(world.map.EventTileAt(3, 3, 5), 10004);
  world.events->walkers[4]->SetCell(5, 3);  // the index follows the move at once
  EXPECT_EQ(world.map.EventTileAt(3, 3, 0), 10004);
  EXPECT_EQ(world.map.EventTileAt(5, 3, 0), 10008);
}

TEST(CharacterSteps, FaceTowardPrefersTheVerticalAndTheNearWayRound) {
  struct Case {
    const char* what;
    uint8_t scrollType;
    int32_t x, y;
    int expected;
  };
  const Case cases[] = {
      {"own cell", TZetMap::kScrollNone, 5, 5, TZetgCharacter::kDown},
      {"tie goes vertical", TZetMap::kScrollNone, 8, 2, TZetgCharacter::kUp},
      {"farther across", TZetMap::kScrollNone, 9, 7, TZetgCharacter::kRight},
      {"25 right on a 30-wide looping map is 5 left", TZetMap::kScrollHorizontal, 30, 6, TZetgCharacter::kLeft},
      {"25 right without looping", TZetMap::kScrollNone, 30, 6, TZetgCharacter::kRight},
  };
  for (const Case& k : cases) {
    CharacterWorld world;
    world.Build(30, 15, k.scrollType);
    RouteWalker& c = world.events->Add(5, 5);
    c.FaceToward(k.x, k.y);
    EXPECT_EQ(c.MoveDirection, k.expected) << k.what;
  }
}

TEST(CharacterSteps, ScreenPositionsWrapOnLoopingMaps) {
  CharacterWorld world;
  world.Build(30, 15, TZetMap::kScrollBoth);
  RouteWalker& c = world.events->Add(0, 0);
  struct Case {
    int32_t x, y, scrollX, scrollY;
    int32_t screenX, screenY;
  };
  const Case cases[] = {
      {0, 0, 29 * 256, 14 * 256, 24, 32},  // just right of and below the edge tiles
      {29, 14, 0, 0, 472, 0},  // x inside -8 .. width*16 + 7 stays; the foot line 240 wraps to 0
      {5, 5, 0, 0, 88, 96},
  };
  for (const Case& k : cases) {
    c.SetCell(k.x, k.y);
    world.map.SetScrollX(k.scrollX);
    world.map.SetScrollY(k.scrollY);
    EXPECT_EQ(c.ScreenX(), k.screenX) << k.x << "," << k.y;
    EXPECT_EQ(c.ScreenY(), k.screenY) << k.x << "," << k.y;
  }

  // A jump across the looping edge lands wrapped and starts from beside it.
  world.map.SetScrollX(0);
  c.SetCell(29, 5);
  c.Jump(31, 5);
  EXPECT_EQ(c.X(), 1);
  EXPECT_EQ(c.JumpFromX, -1);
  c.StepProgress = 128;
  EXPECT_EQ(c.ScreenX(), 8) << "over column 0 half way";
}

TEST(CharacterJumps, JumpOverTwoTilesAndJumpInPlace) {
  CharacterWorld world;
  world.Build(20, 15, TZetMap::kScrollNone, {{6, 5}});
  RouteWalker& c = world.events->Add(5, 5);
  Force(c, Commands({24, 1, 1, 25}), 3, false, false);
  Frame({&c});
  EXPECT_EQ(c.X(), 7) << "the jump passes over the wall";
  EXPECT_TRUE(c.Jumping);
  EXPECT_EQ(c.JumpFromX, 5);
  EXPECT_EQ(c.Facing, TZetgCharacter::kRight);
  int peak = 0;
  int frames = 1;
  while (c.StepProgress > 0) {
    if (c.StepProgress == 128) {
      EXPECT_EQ(c.ScreenX(), 6 * 16 + 8) << "half way over the middle tile";
      EXPECT_EQ(c.Pattern, 1);
    }
    peak = std::max(peak, c.JumpHeight());
    Frame({&c});
    ++frames;
  }
  EXPECT_EQ(frames, 16);  // speed 3: 16 a frame
  EXPECT_EQ(peak, 16);
  EXPECT_FALSE(c.Jumping);
  EXPECT_FALSE(c.RouteForced) << "the route ended with its step";

  Force(c, Commands({24, 25}), 3, false, false);
  Frame({&c});
  EXPECT_EQ(c.X(), 7);
  EXPECT_TRUE(c.Jumping);
  EXPECT_EQ(c.Facing, TZetgCharacter::kRight) << "a jump in place keeps the facing";
  EXPECT_GT(c.StepProgress, 0);

  // A closed landing cell: without skipping, the whole jump waits at its code 24.
  c.SetPosition(1, 4, 5);
  c.Jumping = false;
  Force(c, Commands({12, 24, 1, 1, 25}), 8, false, false);
  Frame({&c});
  EXPECT_EQ(c.X(), 4);
  EXPECT_EQ(c.RouteIndex, 1);
  EXPECT_TRUE(c.RouteForced);
}

TEST(CharacterRoutes, SkipIfBlockedRunsOnWhereWaitingRetries) {
  for (bool skip : {true, false}) {
    CharacterWorld world;
    world.Build(20, 15, TZetMap::kScrollNone, {{6, 5}});
    RouteWalker& c = world.events->Add(5, 5);
    Force(c, Commands({1, 2}), 8, false, skip);
    for (int frame = 0; frame < 3 && c.StepProgress == 0; ++frame) Frame({&c});
    if (skip) {
      EXPECT_EQ(c.Y(), 6) << "the blocked step is skipped in the same frame";
      EXPECT_EQ(c.RouteIndex, 2);
      EXPECT_EQ(c.Facing, TZetgCharacter::kDown);
    } else {
      EXPECT_EQ(c.Y(), 5);
      EXPECT_EQ(c.X(), 5);
      EXPECT_EQ(c.RouteIndex, 0) << "the route waits on the blocked step";
      EXPECT_EQ(c.Facing, TZetgCharacter::kRight);
      EXPECT_TRUE(c.RouteForced);
    }
  }
}

TEST(CharacterRoutes, ForcedRouteSavedMidwayLoadsAndCancelsToTheOldFrequency) {
  CharacterWorld world;
  RouteWalker& c = world.events->Add(2, 5);
  c.SetSpeed(6);
  c.SetFrequency(3);
  Force(c, Commands({1, 1, 1, 1}), 6, false, false);
  while (c.RouteIndex < 2) Frame({&c});
  const testing::Bytes saved = testing::SaveBytes(c);

  RouteWalker loaded;
  testing::LoadBytes(loaded, saved);
  EXPECT_TRUE(loaded.RouteForced);
  EXPECT_EQ(loaded.RouteIndex, 2);
  EXPECT_EQ(loaded.Route.Count(), 4);
  EXPECT_FALSE(loaded.Route.Repeat);
  EXPECT_EQ(loaded.X(), c.X());
  EXPECT_EQ(loaded.StepProgress, c.StepProgress);
  EXPECT_EQ(loaded.Frequency(), 6);
  EXPECT_EQ(loaded.SavedFrequency(), 3);
  EXPECT_EQ(testing::SaveBytes(loaded), saved);

  loaded.CancelMoveRoute();
  EXPECT_FALSE(loaded.RouteForced);
  EXPECT_EQ(loaded.Frequency(), 3);
  EXPECT_EQ(loaded.WaitLimit, 64);

  // The route that runs to its end gives the frequency back with its last step.
  while (c.RouteForced) Frame({&c});
  EXPECT_EQ(c.X(), 6);
  EXPECT_EQ(c.Frequency(), 3);
  EXPECT_FALSE(c.RouteDone);

  // A damaged record cannot put speed or frequencies outside their tables.
  RouteWalker damaged;
  testing::LoadBytes(damaged,
                     testing::ChunkBuilder().Integer(32, 0).Integer(37, 99).Integer(45, -4).Integer(31, -7).End());
  EXPECT_EQ(damaged.Frequency(), 1);
  EXPECT_EQ(damaged.Speed(), 6);
  EXPECT_EQ(damaged.SavedFrequency(), 1);
  EXPECT_EQ(damaged.StepProgress, 0);
  damaged.RouteForced = true;
  damaged.CancelMoveRoute();
  EXPECT_EQ(damaged.WaitLimit, 256);
}

TEST(CharacterRoutes, ExtremeSavedValuesWalkAndDrawSafely) {
  test::ScopedGameFolder game;
  game.WriteImage("CharSet", "Hero", test::MakeIndexedBitmap(288, 256, [](int, int) { return uint8_t{1}; }));
  CharacterWorld world;
  world.Build(30, 15, TZetMap::kScrollBoth);
  testing::Bytes nan(8, 0xFF);  // a NaN double
  for (int32_t extreme : {INT32_MIN, -1, INT32_MAX}) {
    testing::ChunkBuilder record;
    for (int id : {11, 12, 13, 23, 24, 31, 43, 52, 53, 54, 62, 63, 74, 81, 85}) record.Integer(id, extreme);
    record.Block(21, {200}).Block(22, {9}).Block(35, {static_cast<uint8_t>(extreme & 7)}).Block(84, nan);
    record.Integer(42, 1).Integer(61, 1).String(73, "Hero");
    RouteWalker& c = world.events->Add(0, 0);
    testing::LoadBytes(c, record.End());
    c.Route.SetCommandData(Commands({24, 1, 1, 25, 8, 11, 16, 23}).data(), 8);
    TGlimmerBoard board(320, 240);
    for (int frame = 0; frame < 40; ++frame) {
      Frame({&c});
      c.Draw(board);
      c.Move(frame % 9);
    }
    EXPECT_LE(std::abs(c.X()), TZetgCharacter::kCoordinateLimit) << extreme;
    EXPECT_GE(c.StepProgress, 0) << extreme;
  }
}

TEST(CharacterRoutes, CommandsChangeSettingsWithinTheirBounds) {
  CharacterWorld world;
  RouteWalker& c = world.events->Add(5, 5);
  c.SetSpeed(9);
  EXPECT_EQ(c.Speed(), 6);
  c.SetFrequency(0);
  EXPECT_EQ(c.Frequency(), 1);

  // Frequency 8 waits nothing: three facing commands run in one frame.
  Force(c, Commands({12, 13, 16, 28, 30, 40, 36}), 12, false, false);
  EXPECT_EQ(c.Frequency(), 8);
  Frame({&c});
  EXPECT_EQ(c.Facing, TZetgCharacter::kDown);
  EXPECT_EQ(c.Speed(), 6);
  EXPECT_FALSE(c.RouteForced);
  EXPECT_EQ(c.Frequency(), 1) << "the frequency before the route";
  EXPECT_EQ(c.Transparency, 1);
  EXPECT_TRUE(c.Through);
  EXPECT_TRUE(c.RouteThrough);

  // Unlocking the facing does nothing for an animation that fixes it.
  c.AnimationType = 4;
  c.FixedFacing = true;
  Force(c, Commands({27}), 8, false, false);
  Frame({&c});
  EXPECT_TRUE(c.FixedFacing);

  // A switch command has the pages chosen again.
  const int before = world.events->refreshes;
  Force(c, {32, 5}, 8, false, false);
  Frame({&c});
  EXPECT_EQ(world.events->refreshes, before + 1);

  // A block that ends inside a command raises and changes nothing.
  const uint8_t broken[] = {1, 34, 5, 'a'};
  EXPECT_THROW(c.ForceMoveRoute(broken, sizeof broken, 3, true, false), EReadError);
  EXPECT_FALSE(c.RouteForced);
  EXPECT_EQ(c.Frequency(), 1);
}

// --- Animation types and route commands, frame by frame
//
// A live event walks its page's route as on the field: every frame each
// character of the map is updated once, then the map interpreter runs. The
// expected states were worked out from the rules, frame by frame. At speed 3
// a step takes 16 frames (16 a frame), the walking pattern moves every 8
// frames while stepping and every 10 while standing, and a spin turns every
// 12 frames; at frequency 8 route commands wait nothing (a page route starts
// with half the wait). A standing character of types 0 and 2 on pattern 1
// or 3 stops counting at 7 (the stepping interval less one).

struct RouteState {
  int frame;  // after this many frames
  int32_t x, y, stepProgress;
  int facing, pattern, animCount;
};

struct RouteCase {
  const char* what;
  uint8_t animationType;
  int32_t speed, frequency;
  uint8_t direction;
  std::vector<TZetMoveRouteItem> route;
  std::vector<RouteState> states;
  bool skipIfBlocked = false;
  std::vector<int32_t> draws = {};   // answers to the random draws
  std::vector<int32_t> ranges = {};  // the draws expected, by range
  int32_t pagePattern = 1;
  std::function<void(testing::ScripterWorld&)> setup = {};
  std::function<void(testing::ScripterWorld&, TZetgEventItem&)> check = {};
};

TZetMoveRouteItem Code(int32_t code) {
  TZetMoveRouteItem item;
  item.Code = code;
  return item;
}

std::vector<TZetMoveRouteItem> Codes(std::initializer_list<int32_t> codes) {
  std::vector<TZetMoveRouteItem> items;
  for (int32_t code : codes) items.push_back(Code(code));
  return items;
}

// A page on the hero's level showing a sheet, at frequency 8; it stands
// still unless given a movement.
void StandingPage(TZetEventPageItem& page) {
  page.SpriteName = "Hero";
  page.Layer = 1;
  page.Frequency = 8;
}

// One frame of the field: every map character updated once, then the map interpreter.
void FieldFrame(testing::ScripterWorld& world) {
  for (int i = 0; TZetgCharacter* c = ZetgMap->CharacterAt(i); ++i) c->UpdatedThisFrame = false;
  for (int i = 0; TZetgCharacter* c = ZetgMap->CharacterAt(i); ++i) c->Update();
  world.scripter.Update();
}

TEST(CharacterRoutes, AnimationTypesAndRouteCommandsFrameByFrame) {
  using testing::ScripterWorld;
  test::ScopedGameFolder game;
  for (const char* sheet : {"Hero", "Ghost"}) {
    game.WriteImage("CharSet", sheet, test::MakeIndexedBitmap(288, 256, [](int, int) { return uint8_t{1}; }));
  }
  constexpr int kUp = TZetgCharacter::kUp, kRight = TZetgCharacter::kRight;
  constexpr int kDown = TZetgCharacter::kDown, kLeft = TZetgCharacter::kLeft;
  TZetMoveRouteItem switchOff = Code(33);
  switchOff.SwitchId = 5;
  TZetMoveRouteItem graphic = Code(34);
  graphic.GraphicName = "Ghost";
  graphic.GraphicIndex = 3;
  TZetMoveRouteItem sound = Code(35);
  sound.SoundName = "Bell";
  sound.SoundVolume = 80;
  sound.SoundTempo = 120;
  sound.SoundBalance = 30;

  const RouteCase cases[] = {
      // Pattern 1 -> 2 at frame 8 and -> 3 at 16 (the step's end), 0 at 24,
      // 1 at 32; standing on pattern 1 the count stops at 7.
      {"type 0 walks two steps and rests", 0, 3, 8, kDown, Codes({1, 1}),
       {{8, 6, 5, 128, kRight, 2, 0},
        {16, 6, 5, 0, kRight, 3, 0},
        {20, 7, 5, 192, kRight, 3, 4},
        {32, 7, 5, 0, kRight, 1, 0},
        {50, 7, 5, 0, kRight, 1, 7}}},
      // Speed 4: 8 frames a step, pattern every 6 stepping, 8 standing. The
      // step ends on pattern 2, which keeps counting while standing (3..8)
      // and turns to 3 at frame 14; then the count stops at 5.
      {"type 0 at speed 4 stops on an even pattern", 0, 4, 8, kDown, Codes({1}),
       {{6, 6, 5, 64, kRight, 2, 0},
        {8, 6, 5, 0, kRight, 2, 2},
        {13, 6, 5, 0, kRight, 2, 7},
        {14, 6, 5, 0, kRight, 3, 0},
        {30, 6, 5, 0, kRight, 3, 5}}},
      // Type 1 keeps stepping in place while standing: every 10 frames.
      {"type 1 steps in place", 1, 3, 8, kDown, Codes({1}),
       {{16, 6, 5, 0, kRight, 3, 0},
        {25, 6, 5, 0, kRight, 3, 9},
        {26, 6, 5, 0, kRight, 0, 0},
        {40, 6, 5, 0, kRight, 1, 4}}},
      // Type 2 walks without turning; a facing command still turns it (code
      // 17 from down: right).
      {"type 2 keeps its facing, code 17 turns it", 2, 3, 8, kDown, Codes({1, 17}),
       {{16, 6, 5, 0, kDown, 3, 0},
        {17, 6, 5, 0, kRight, 3, 1},
        {30, 6, 5, 0, kRight, 3, 7}}},
      // Type 3: fixed facing, steps in place; code 18 from left: right.
      {"type 3 keeps its facing, code 18 turns it", 3, 3, 8, kLeft, Codes({1, 18}),
       {{16, 6, 5, 0, kLeft, 3, 0},
        {17, 6, 5, 0, kRight, 3, 1},
        {26, 6, 5, 0, kRight, 0, 0}}},
      // Type 4 keeps the page's pattern and facing.
      {"type 4 keeps one pattern", 4, 3, 8, kDown, Codes({1, 1}),
       {{8, 6, 5, 128, kDown, 0, 0},
        {32, 7, 5, 0, kDown, 0, 0}},
       false, {}, {}, 0},
      // Type 5 turns clockwise every 12 frames, also while walking, and a
      // step does not turn it.
      {"type 5 spins clockwise", 5, 3, 8, kDown, Codes({1}),
       {{11, 6, 5, 80, kDown, 2, 11},
        {12, 6, 5, 64, kLeft, 2, 0},
        {24, 6, 5, 0, kUp, 2, 0},
        {36, 6, 5, 0, kRight, 2, 0}},
       false, {}, {}, 2},
      // Code 8: draw 2 is left, draw 3 down.
      {"code 8 moves at random", 0, 3, 8, kDown, Codes({8, 8}),
       {{16, 4, 5, 0, kLeft, 3, 0},
        {32, 4, 6, 0, kDown, 1, 0}},
       false, {2, 3}, {4, 4}},
      // Frequency 6: facing commands wait 8 div 2 = 4 frames, so they run at
      // frames 5, 9, 13, 17, 21 and 25. From down: 17 left turn -> right, 18
      // -> left, 19 with draw 1 (right turn) -> up, 20 with draw 3 -> down,
      // 21 toward the party at (9,6) -> right, 22 away from it -> left.
      {"facing commands 17 to 22", 0, 3, 6, kDown, Codes({17, 18, 19, 20, 21, 22}),
       {{4, 5, 5, 0, kDown, 1, 4},
        {5, 5, 5, 0, kRight, 1, 5},
        {8, 5, 5, 0, kRight, 1, 7},
        {9, 5, 5, 0, kLeft, 1, 7},
        {13, 5, 5, 0, kUp, 1, 7},
        {17, 5, 5, 0, kDown, 1, 7},
        {21, 5, 5, 0, kRight, 1, 7},
        {25, 5, 5, 0, kLeft, 1, 7}},
       false, {1, 3}, {2, 4}, 1, [](ScripterWorld& w) { w.party.walker.SetPosition(1, 9, 6); }},
      // Code 23 at frequency 8 waits 0 div 2 + 20 frames from its own frame:
      // the second wait runs at frame 21, the step starts at frame 41, whose
      // stepping count (7 + 1) turns the pattern at once.
      {"code 23 waits twenty frames more", 0, 3, 8, kDown, Codes({23, 23, 1}),
       {{20, 5, 5, 0, kDown, 1, 7},
        {21, 5, 5, 0, kDown, 1, 7},
        {40, 5, 5, 0, kDown, 1, 7},
        {41, 6, 5, 240, kRight, 2, 0}}},
      // Speed 2 -> 1 (and no lower), frequency 8 -> 7: steps of 64 frames at 4
      // a frame, pattern every 12; then a wait of 4 frames standing (the even
      // pattern counts on) before the second step.
      {"codes 29 and 31 slow it down", 0, 2, 8, kDown, Codes({29, 29, 31, 1, 1}),
       {{12, 6, 5, 208, kRight, 2, 0},
        {64, 6, 5, 0, kRight, 2, 4},
        {68, 6, 5, 0, kRight, 2, 8},
        {69, 7, 5, 252, kRight, 2, 9}},
       false, {}, {}, 1, {},
       [](ScripterWorld&, TZetgEventItem& e) {
         EXPECT_EQ(e.Speed(), 1);
         EXPECT_EQ(e.Frequency(), 7);
       }},
      // Page 2 needs switch 5; code 33 turns it off, page 1 (facing up, route:
      // left) replaces it and this frame's run ends; page 1's route moves the
      // next frame.
      {"code 33 switches the page", 0, 3, 8, kDown, {switchOff, Code(1)},
       {{1, 5, 5, 0, kUp, 1, 1},
        {2, 4, 5, 240, kLeft, 1, 2}},
       false, {}, {}, 1,
       [](ScripterWorld& w) {
         TZetEventItem& event = w.Current(1);
         event.Pages.Resize(2);
         TZetEventPageItem& first = *event.Pages.Find(1);
         StandingPage(first);
         first.Direction = kUp;
         first.MoveKind = 6;
         first.Route.AddCommand(Code(3));
         first.Route.Repeat = false;
         TZetEventPageItem& second = *event.Pages.Find(2);
         second.Condition.Flags = TZetEventCondition::kSwitchA;
         second.Condition.SwitchA = 5;
         w.system.SetSwitch(5, 1);
       },
       [](ScripterWorld& w, TZetgEventItem& e) {
         EXPECT_EQ(w.system.GetSwitch(5), 0);
         EXPECT_EQ(e.PageId(), 1);
       }},
      {"codes 34 and 35 change the graphic and play a sound", 0, 3, 8, kDown, {graphic, sound},
       {{1, 5, 5, 0, kDown, 1, 1}},
       false, {}, {}, 1, {},
       [](ScripterWorld& w, TZetgEventItem& e) {
         EXPECT_EQ(e.SpriteName, "Ghost");
         EXPECT_EQ(e.SpriteIndex, 3);
         ASSERT_EQ(w.audio.calls.size(), 1u);
         EXPECT_EQ(w.audio.calls[0].substr(0, 6), "sound ");
         EXPECT_EQ(w.audio.calls[0].substr(w.audio.calls[0].size() - 10), " 80 120 30");
       }},
      // Through (36) it passes to (6,5); through off (37) an event on (7,5) on
      // the same level blocks it, and the route waits on the step.
      {"code 37 ends passing through", 0, 3, 8, kDown, Codes({36, 1, 37, 1}),
       {{16, 6, 5, 0, kRight, 3, 0},
        {17, 6, 5, 0, kRight, 3, 1},
        {40, 6, 5, 0, kRight, 3, 7}},
       false, {}, {}, 1,
       [](ScripterWorld& w) {
         w.AddEvent(2, 7, 5);
         StandingPage(w.Page(2, 1));
         w.AddEvent(3, 6, 5);  // passed through on the first step
         StandingPage(w.Page(3, 1));
       },
       [](ScripterWorld&, TZetgEventItem& e) {
         EXPECT_FALSE(e.Through);
         EXPECT_FALSE(e.RouteThrough);
         EXPECT_EQ(e.PageRouteIndex, 3);
       }},
      // Two events always collide when either forbids overlapping, whatever
      // their levels: the step right is skipped (facing given back) and the
      // step left passes an event below the hero in the same frame.
      {"an event that forbids overlapping blocks on any level", 0, 3, 8, kDown, Codes({1, 3}),
       {{1, 4, 5, 240, kLeft, 1, 1}},
       true, {}, {}, 1,
       [](ScripterWorld& w) {
         w.AddEvent(2, 6, 5);
         StandingPage(w.Page(2, 1));
         w.Page(2, 1).Layer = 0;
         w.Page(2, 1).ForbidOverlap = 1;
         w.AddEvent(3, 4, 5);
         StandingPage(w.Page(3, 1));
         w.Page(3, 1).Layer = 0;
       }},
      // Code 38 holds pattern 1 through the first step; after 39 the second
      // step animates again.
      {"codes 38 and 39 stop and resume the animation", 0, 3, 8, kDown, Codes({38, 1, 39, 1}),
       {{8, 6, 5, 128, kRight, 1, 0},
        {16, 6, 5, 0, kRight, 1, 0},
        {24, 7, 5, 128, kRight, 2, 0},
        {32, 7, 5, 0, kRight, 3, 0}}},
      // Started by the party (facing it, up) while scripts let others move:
      // locked, the event counts its standing frames only to 1. Its script
      // waits 30 frames and ends in frame 31, giving the facing back (down);
      // the route (frequency 3: a first wait of 32) then needs 32 frames more.
      {"a locked event counts no standing frames", 0, 3, 3, kDown, Codes({1}),
       {{30, 5, 5, 0, kUp, 1, 7},
        {40, 5, 5, 0, kDown, 1, 7},
        {62, 5, 5, 0, kDown, 1, 7},
        {63, 6, 5, 240, kRight, 2, 0}},
       false, {}, {}, 1,
       [](ScripterWorld& w) {
         w.system.MoveDuringScripts = true;
         w.Page(1, 1).Script = testing::Script({{11410, 0, {5}}});
       }},
  };

  for (const RouteCase& k : cases) {
    SCOPED_TRACE(k.what);
    ScripterWorld world;
    world.AddEvent(1, 5, 5);
    if (k.setup) k.setup(world);
    TZetEventItem& event = world.Current(1);
    TZetEventPageItem& page = *event.Pages.Find(event.Pages.Count());
    StandingPage(page);
    page.AnimationType = k.animationType;
    page.Speed = k.speed;
    page.Frequency = k.frequency;
    page.Direction = k.direction;
    page.Pattern = k.pagePattern;
    page.MoveKind = 6;
    for (const TZetMoveRouteItem& item : k.route) page.Route.AddCommand(item);
    page.Route.Repeat = false;
    page.Route.SkipIfBlocked = k.skipIfBlocked;
    testing::ScriptedRandom random;
    random.answers.assign(k.draws.begin(), k.draws.end());
    world.EnterMap();
    TZetgEventItem& live = world.Live(1);
    // An event given a script is started by the party before the first frame.
    if (page.Script.Count() > 1) live.Start();

    int frame = 0;
    for (const RouteState& s : k.states) {
      while (frame < s.frame) {
        FieldFrame(world);
        ++frame;
      }
      SCOPED_TRACE("frame " + std::to_string(frame));
      EXPECT_EQ(live.X(), s.x);
      EXPECT_EQ(live.Y(), s.y);
      EXPECT_EQ(live.StepProgress, s.stepProgress);
      EXPECT_EQ(live.Facing, s.facing);
      EXPECT_EQ(live.Pattern, s.pattern);
      EXPECT_EQ(live.AnimCount, s.animCount);
    }
    EXPECT_EQ(random.ranges, k.ranges);
    EXPECT_TRUE(random.answers.empty());
    if (k.check) k.check(world, live);
  }
}

TEST(CharacterFlash, FlashFadesEveryFrameEvenWhileSwitchedOff) {
  CharacterWorld world;
  RouteWalker& c = world.events->Add(5, 5);
  c.Active = false;
  c.Flash(31, 0, 0, 32, 4);
  std::vector<double> levels;
  for (int frame = 0; frame < 4; ++frame) {
    Frame({&c});
    c.Update();  // a second call in the same frame changes nothing
    levels.push_back(c.FlashLevel);
  }
  EXPECT_EQ(levels, (std::vector<double>{24, 16, 8, 0}));
}

// Every 8x8 block of the test character sheet has its own index.
uint8_t SheetIndex(int x, int y) { return static_cast<uint8_t>(1 + (x / 8 + (y / 8) * 36) % 255); }

TEST(CharacterDrawing, DrawsItsCellAndRebuildsColoursOnlyOnChange) {
  test::ScopedGameFolder game;
  game.WriteImage("CharSet", "Hero", test::MakeIndexedBitmap(288, 256, SheetIndex));
  CharacterWorld world;
  RouteWalker& c = world.events->Add(5, 5);
  c.SpriteIndex = 5;
  c.Facing = TZetgCharacter::kDown;
  c.Pattern = 3;
  TGlimmerBoard board(320, 240);
  board.FillRect(Rect(0, 0, 320, 240), test::kUntouchedColour);
  c.Draw(board);
  // Character 5, facing down, pattern 3 is the cell at (96, 192); its top-left
  // lands 12 left of the centre 88 and 32 above the bottom 96.
  EXPECT_EQ(test::BlockIndex(board, 76, 64, 8, 8), SheetIndex(96, 192));
  EXPECT_EQ(test::BlockIndex(board, 92, 88, 8, 8), SheetIndex(112, 216));
  EXPECT_EQ(test::BlockIndex(board, 68, 64, 8, 8), -1) << "nothing left of the cell";

  // Nothing changed: the colour table is not rebuilt.
  TZetCharSetGraphic& cache = *world.map.CharSetGraphic();
  TGlimmerSheet& sheet = cache.Sheet(cache.IndexOf("Hero"));
  sheet.SetPaletteEntry(SheetIndex(96, 192), 0, 0, 255);
  c.Draw(board);
  EXPECT_EQ(test::BlockIndex(board, 76, 64, 8, 8), SheetIndex(96, 192));
  // A new flash colour rebuilds it.
  c.Flash(0, 0, 0, 0, 0);
  c.Draw(board);
  EXPECT_EQ(test::BlockIndex(board, 76, 64, 8, 8), -1);

  c.Transparency = 7;
  c.Draw(board);
  EXPECT_EQ(sheet.Opacity, 45);
}

TEST(CharacterDrawing, ATileSpriteShowsOnlyTheTileGraphicsUpperTiles) {
  CharacterWorld world;
  RouteWalker& c = world.events->Add(5, 5);
  c.SpriteName.clear();
  for (int32_t index : {-1, 144, 500}) {
    TGlimmerBoard board(320, 240);
    board.FillRect(Rect(0, 0, 320, 240), test::kUntouchedColour);
    c.SpriteIndex = index;
    EXPECT_NO_THROW(c.Draw(board)) << index;
    EXPECT_EQ(board.ScanLine(90)[88], board.ScanLine(0)[0]) << index << ": nothing drawn";
  }
  TGlimmerBoard board(320, 240);
  board.FillRect(Rect(0, 0, 320, 240), test::kUntouchedColour);
  c.SpriteIndex = 143;
  c.Draw(board);
  EXPECT_NE(board.ScanLine(90)[88], board.ScanLine(0)[0]) << "an upper tile is drawn";
}

}  // namespace
}  // namespace kestrel
