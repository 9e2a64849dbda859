// Screen effects: the tint, flash and shake over their frames, the weather's
// particles, layers and scroll, the map animation on a target looked up every
// frame, and the screen and pictures in a save.
#include "world/ZGD_Screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/ZD_Animation.h"
#include "data/ZD_Map.h"
#include "fixtures/ChunkBuilder.h"
#include "fixtures/RecordFixtures.h"
#include "fixtures/TileFixtures.h"
#include "world/LiveStateFixtures.h"
#include "world/MapWorldFixtures.h"
#include "world/SaveData.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Picture.h"

namespace kestrel {
namespace {

// The board colour of test::kUntouchedColour (pure blue) in RGB565.
constexpr uint16_t kUntouched = 0x001F;

using testing::AudioRecorder;
using testing::Bytes;
using testing::CallLog;
using testing::FakeEvents;
using testing::FakeParty;
using testing::QuietGraphic;
using testing::SaveBytes;
using testing::ScopedDataBaseSystem;
using testing::ScopedGlobal;
using testing::ScopedWorldLinks;

constexpr uint8_t kCellIndex = 37;

// True only when no pixel has been drawn on; it scans each row through ScanLine and stops at the
// first pixel that is no longer kUntouched.
bool Untouched(const TGlimmerBoard& board) {
  for (int32_t y = 0; y < board.Height(); ++y) {
    for (int32_t x = 0; x < board.Width(); ++x) {
      if (board.ScanLine(y)[x] != kUntouched) return false;
    }
  }
  return true;
}

// True only when every pixel was drawn over, as a layer that covers the whole screen must do; it
// stops at the first pixel still holding kUntouched.
bool AllTouched(const TGlimmerBoard& board) {
  for (int32_t y = 0; y < board.Height(); ++y) {
    for (int32_t x = 0; x < board.Width(); ++x) {
      if (board.ScanLine(y)[x] == kUntouched) return false;
    }
  }
  return true;
}

// Each test gets a fresh screen and a 320 by 240 board filled with the untouched blue, and
// ClearBoard restores that fill between cases that draw more than once.
class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() { ClearBoard(); }
  void ClearBoard() { board.FillRect(Rect(0, 0, 320, 240), test::kUntouchedColour); }
  uint16_t ColourAt(int x, int y) const { return board.ScanLine(y)[x]; }

  TZetgScreen screen;
  TGlimmerBoard board{320, 240};
};

// A zero frame count sets the tint at once. With n frames the current red must differ from the
// target for the first n - 1 updates, land on it exactly at update n and stay there after. Each n
// restarts from a grey 100 tint, so the move is never empty.
TEST_F(ScreenTest, TintChangesAtOnceOrReachesItsTargetInExactlyNUpdates) {
  screen.StartTint(37, 200, 0, 55, 0);
  EXPECT_EQ(screen.TintRed(), 37);
  EXPECT_EQ(screen.TintSaturation(), 55);

  for (int32_t n : {1, 3, 7, 20}) {
    SCOPED_TRACE(n);
    screen.StartTint(100, 100, 100, 100, 0);
    screen.StartTint(37, 200, 0, 55, n);
    for (int32_t i = 1; i < n; ++i) {
      screen.Update();
      EXPECT_NE(screen.CurrentRed, 37.0) << i;
    }
    screen.Update();
    EXPECT_EQ(screen.CurrentRed, 37.0);
    EXPECT_EQ(screen.CurrentGreen, 200.0);
    EXPECT_EQ(screen.CurrentBlue, 0.0);
    EXPECT_EQ(screen.CurrentSaturation, 55.0);
    screen.Update();
    EXPECT_EQ(screen.CurrentRed, 37.0);
  }
}

TEST_F(ScreenTest, FlashFadesOnceRepeatsWhenContinuousAndStops) {
  screen.StartFlash(31, 0, 0, 20, 0, TZetgScreen::kFlashOnce);
  EXPECT_EQ(screen.FlashLevel(), 20);  // drawn once before the update
  // A once flash with no frames is cleared by the first update.
  screen.Update();
  EXPECT_EQ(screen.FlashLevel(), 0);

  // Continuous with no frames: the full level in every drawn frame.
  screen.StartFlash(31, 0, 0, 20, 0, TZetgScreen::kFlashContinuous);
  for (int i = 0; i < 5; ++i) {
    screen.Update();
    EXPECT_EQ(screen.FlashLevel(), 20) << i;
  }
  // StopFlash takes effect at the next update, and the level then stays 0.
  screen.StopFlash();
  screen.Update();
  EXPECT_EQ(screen.FlashLevel(), 0);
  screen.Update();
  EXPECT_EQ(screen.FlashLevel(), 0);

  // Continuous over 4 frames: 15, 10, 5, then back to 20.
  screen.StartFlash(0, 0, 31, 20, 4, TZetgScreen::kFlashContinuous);
  // The level drops by 20 / 4 = 5 each update and, where it would reach 0, starts over at 20.
  std::vector<int32_t> levels;
  for (int i = 0; i < 5; ++i) {
    screen.Update();
    levels.push_back(screen.FlashLevel());
  }
  EXPECT_EQ(levels, (std::vector<int32_t>{15, 10, 5, 20, 15}));
}

TEST_F(ScreenTest, ShakeOfStrengthZeroSwingsBetweenMinusOneAndOneAndStopsAtTheNextUpdate) {
  screen.StartShake(0, 0, 60, 0);
  std::set<int32_t> seen;
  for (int i = 0; i < 60; ++i) {
    // ShakeY is set to 9 before every update to show that the update always zeroes the vertical
    // offset; only X swings.
    screen.ShakeY = 9;
    screen.Update();
    seen.insert(screen.ShakeX);
    EXPECT_EQ(screen.ShakeY, 0);
  }
  // Over 60 frames all three offsets appear, and after the 60th the shake's frames are used up, so
  // X is back at 0.
  EXPECT_EQ(seen, (std::set<int32_t>{-1, 0, 1}));
  EXPECT_EQ(screen.ShakeX, 0);  // the shake ran out

  // A shake whose last argument is 1 and whose frame count is large is still moving after eight
  // updates; StopShake then clears both offsets at the next update.
  screen.StartShake(9, 9, 65535, 1);
  for (int i = 0; i < 8; ++i) screen.Update();
  EXPECT_NE(screen.ShakeX, 0);
  screen.StopShake();
  screen.Update();
  EXPECT_EQ(screen.ShakeX, 0);
  EXPECT_EQ(screen.ShakeY, 0);
}

TEST_F(ScreenTest, RainDrawsOnlyTheParticlesItsStrengthCountsAndNoneOutOfItsLife) {
  // Kills every particle, then gives one particle the life and position under test, so any mark on
  // the board comes from it alone.
  auto onlyAlive = [this](int alive, int32_t life) {
    for (int i = 1; i <= TZetgScreen::kParticleCount; ++i) screen.Particle(i).Life = 0;
    screen.Particle(alive).Life = life;
    screen.Particle(alive).X = 100;
    screen.Particle(alive).Y = 50;
  };
  struct Case {
    int32_t strength;
    int alive;
    int32_t life;
    bool drawn;
  };
  const std::vector<Case> cases = {
      {0, 20, 12, true},  {0, 21, 12, false}, {0, 1, 13, false},   // a life above 12 is not drawn yet
      {1, 60, 1, true},   {1, 61, 5, false},  {2, 100, 5, true},
      {1000, 100, 5, true}, {1000, 101, 5, false}, {-4, 21, 5, false},  // strength taken within 0..2
  };
  // Strength 0 counts particles 1 to 20, strength 1 counts 1 to 60 and strength 2 counts 1 to 100.
  // A strength above 2 acts as 2 and a negative one as 0, so 1000 still stops at 100 and -4 leaves
  // particle 21 undrawn.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.strength) + " particle " + std::to_string(c.alive));
    screen.SetWeather(TZetgScreen::kWeatherRain, c.strength);
    onlyAlive(c.alive, c.life);
    ClearBoard();
    screen.DrawWeather(board);
    EXPECT_EQ(!Untouched(board), c.drawn);
    // A particle at (100, 50) starts its streak five pixels to its right on the same row.
    if (c.drawn) {
      EXPECT_NE(ColourAt(105, 50), kUntouched);  // the streak's top pixel
    }
  }
}

TEST_F(ScreenTest, WeatherScrollWrapsWithTheCamera) {
  // Going left by 16 gives 5104, and going right by 20 from there gives 4, both consistent with a
  // span of 5120. Down by 32 from 2550 gives 22 and up by 30 from 22 gives 2552, a span of 2560.
  screen.ShiftLeft(16);
  EXPECT_EQ(screen.WeatherX, 5104);
  screen.WeatherY = 2550;
  screen.ShiftDown(32);
  EXPECT_EQ(screen.WeatherY, 22);
  screen.ShiftUp(30);
  EXPECT_EQ(screen.WeatherY, 2552);
  screen.ShiftRight(20);
  EXPECT_EQ(screen.WeatherX, 4);
  screen.ShiftLeft(20000);  // farther than a whole wrap still lands inside it
  EXPECT_GE(screen.WeatherX, 0);
  EXPECT_LT(screen.WeatherX, TZetgScreen::kWeatherWidthUnits);
}

TEST_F(ScreenTest, FogCoversTheScreenNoWeatherDrawsNothingAndDeadSandGrainsStayOpaque) {
  // No weather leaves every pixel as it was.
  screen.SetWeather(TZetgScreen::kWeatherNone, 0);
  screen.DrawWeather(board);
  EXPECT_TRUE(Untouched(board));

  screen.SetWeather(TZetgScreen::kWeatherFog, 9);
  EXPECT_EQ(screen.LayerOpacity1, 96);  // strength taken as 2
  EXPECT_EQ(screen.LayerOpacity2, 160);
  // For fog and sand, particle 1's X serves as the first layer's frame counter, and each
  // DrawWeather adds one to it.
  const int32_t counter = screen.Particle(1).X;
  screen.DrawWeather(board);
  EXPECT_TRUE(AllTouched(board));
  EXPECT_EQ(screen.Particle(1).X, counter + 1);

  screen.SetWeather(TZetgScreen::kWeatherSand, 0);
  // Sand at strength 0 gives the first layer 32, against 96 for fog at strength 2.
  EXPECT_EQ(screen.LayerOpacity1, 32);
  screen.LayerOpacity1 = screen.LayerOpacity2 = 0;  // layers that leave the board as it is
  // Grains other than 3 are moved off the left edge, so only grain 3 can mark the board.
  for (int i = 3; i <= TZetgScreen::kParticleCount; ++i) screen.Particle(i).X = -100;
  TZetgWeatherParticle& grain = screen.Particle(3);
  grain.Life = 0;
  // A dead grain (life 0) whose alpha is above 255 is still drawn, and drawn fully opaque.
  grain.Alpha = 340;
  grain.X = 10;
  grain.Y = 10;
  ClearBoard();
  screen.DrawWeather(board);
  // Grain 3 shows colour 7, (255, 32, 32), opaque.
  EXPECT_EQ(ColourAt(10, 10), 0xF904);
  EXPECT_EQ(ColourAt(10, 11), 0xF904);
  EXPECT_EQ(ColourAt(11, 10), kUntouched);
}

// Rebuilds the expected picture by drawing the noise texture tile by tile over the same green fill
// and demands that not one pixel differs, for fog and sand at three counter values.
TEST_F(ScreenTest, FogAndSandLayersShowTheTextureTiledAsIfDrawnTileByTile) {
  for (int32_t kind : {TZetgScreen::kWeatherFog, TZetgScreen::kWeatherSand}) {
    for (int32_t frames : {0, 200, 1000}) {
      SCOPED_TRACE(std::to_string(kind) + " after " + std::to_string(frames));
      screen.SetWeather(kind, 1);
      // Tint and flash are set, yet the expected picture ignores them, so they must not change the
      // layers' pixels. The shake's (3, -2) shifts every tile.
      screen.StartTint(150, 80, 100, 60, 0);
      screen.StartFlash(31, 0, 0, 8, 30, 0);
      screen.ShakeX = 3;
      screen.ShakeY = -2;
      // Particles 1 and 2 are the two layers' counters. DrawWeather adds one to each before
      // drawing, hence the + 1 in c1 and c2 below.
      screen.Particle(1).X = frames;
      screen.Particle(2).X = frames / 3;
      for (int i = 3; i <= TZetgScreen::kParticleCount; ++i) screen.Particle(i).Alpha = 0;  // grains leave no trace
      TGlimmerBoard expected(320, 240);
      expected.FillRect(Rect(0, 0, 320, 240), RGBColor(10, 200, 30));
      board.FillRect(Rect(0, 0, 320, 240), RGBColor(10, 200, 30));
      screen.DrawWeather(board);

      // The two layers as the texture's 16x16 tiles, one by one.
      TGlimmerSheet& noise = screen.NoiseSheet();
      const int32_t c1 = frames + 1;
      const int32_t c2 = frames / 3 + 1;
      // At 200 frames, c1 = 201 gives dx1 = (201 / 4) % 16 = 2, and c2 = 200 / 3 + 1 = 67 gives
      // dx2 = (67 / 8) % 16 = 8. The first layer slides right and the second left, both wrapping
      // at the 16 pixel tile.
      const int32_t dx1 = (c1 / 4) % 16;
      const int32_t dx2 = (c2 / 8) % 16;
      // The second layer also bobs vertically by the table sine of its slowed counter, scaled by 8
      // and lowered by 4.
      const int32_t bob = static_cast<int32_t>(TableSin((c1 / 32) % 256) * 8) - 4;
      noise.Opacity = screen.LayerOpacity1;
      // Fifteen rows of 16 pixels cover the 240 rows, and the columns start well left of 0 and end
      // past 320, so every shift leaves the screen covered.
      for (int i = 0; i <= 14; ++i) {
        for (int j = -16; j <= 19; ++j) expected.Draw(j * 16 + 3 + dx1, i * 16 - 2, noise, Rect(0, 0, 16, 16));
      }
      noise.Opacity = screen.LayerOpacity2;
      for (int i = -16; i <= 15; ++i) {
        for (int j = 0; j <= 20; ++j) expected.Draw(j * 16 + 3 - dx2, i * 16 - 2 + bob, noise, Rect(0, 0, 16, 16));
      }
      int differing = 0;
      for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) differing += board.ScanLine(y)[x] != expected.ScanLine(y)[x];
      }
      EXPECT_EQ(differing, 0);
    }
  }
}

// Sand grains are particles 3 and above. After 400 updates some are alive, none has more than 80
// life, and alpha grows as life falls: life 80 gives 180 and life 30 gives 280.
TEST_F(ScreenTest, SandParticlesComeAliveFlyOutwardAndDie) {
  screen.SetWeather(TZetgScreen::kWeatherSand, 2);
  for (int i = 0; i < 400; ++i) screen.UpdateWeather();
  int alive = 0;
  for (int i = 3; i <= TZetgScreen::kParticleCount; ++i) {
    const TZetgWeatherParticle& p = screen.Particle(i);
    EXPECT_LE(p.Life, 80);
    if (p.Life > 0) {
      ++alive;
      EXPECT_EQ(p.Alpha, 180 + 2 * (80 - p.Life));
    }
  }
  EXPECT_GT(alive, 0);
}

// Writes the int32 limits and non-finite doubles into the saved fields, for known weathers and for
// 99 and -1. Drawing, updating and shifting must keep the weather offsets inside their spans.
TEST_F(ScreenTest, ExtremeSavedValuesNeitherOverflowNorReachPastTheTables) {
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  for (int32_t weather : {1, 2, 3, 4, 99, -1}) {
    SCOPED_TRACE(weather);
    screen.Weather = weather;
    // Even kinds get the maximum strength and odd ones the minimum; in C++ -1 % 2 is -1, so -1
    // also gets the minimum.
    screen.WeatherStrength = weather % 2 == 0 ? kMax : kMin;
    screen.PrepareWeatherColors();
    screen.WeatherX = kMin;
    screen.WeatherY = kMax;
    screen.ShakeX = kMax;
    screen.ShakeY = kMin;
    screen.ShakeStrength = kMax;
    screen.ShakeSpeed = kMax;
    screen.ShakeFrames = kMax;
    screen.TintFrames = kMax;
    screen.CurrentRed = std::numeric_limits<double>::infinity();
    screen.CurrentFlashLevel = std::nan("");
    screen.Particle(1).X = kMax;
    screen.DrawWeather(board);
    screen.Update();
    screen.DrawWeather(board);
    screen.ShiftLeft(kMax);
    screen.ShiftDown(kMax);
    EXPECT_GE(screen.WeatherX, 0);
    EXPECT_LT(screen.WeatherY, TZetgScreen::kWeatherHeightUnits);
  }
  TZetgPictureItem picture(1);
  picture.Show("", 0, 0, false, 100, 0, 0, false, 100, 100, 100, 100, TZetgPictureItem::kEffectWave, 1);
  picture.WavePhase = kMax;
  picture.Angle = 1e300;
  picture.Update();
  // The wave phase grows by 8 each update and wraps in two's complement, so kMax + 8 ends at kMin
  // + 7.
  EXPECT_EQ(picture.WavePhase, kMin + 7);
  picture.Effect = TZetgPictureItem::kEffectNone;
  // An angle of 1e300 still yields a draw angle that is not negative.
  EXPECT_GE(picture.DrawAngle(), 0);
}

// Every cut of the saved bytes must throw EReadError, and a failed picture load must still leave
// the list's 50 items.
TEST(ScreenRecord, EveryCutOfABusyScreenOrPictureListFailsToLoad) {
  TZetgScreen screen;
  screen.StartTint(30, 40, 50, 60, 9);
  screen.StartFlash(1, 2, 3, 4, 5, 1);
  screen.StartShake(6, 7, 8, 1);
  screen.SetWeather(TZetgScreen::kWeatherSnow, 2);
  screen.AnimationRunning = true;
  screen.AnimationId = 3;
  testing::ExpectEveryTruncationFails<TZetgScreen>(SaveBytes(screen));

  TZetgPicture pictures;
  pictures.Items(7)->Show("", 5, 6, true, 50, 1, 2, false, 3, 4, 5, 6, 1, 2);
  const Bytes list = SaveBytes(pictures);
  for (size_t cut = 0; cut < list.size(); ++cut) {
    TZetgPicture loaded;
    EXPECT_THROW(testing::LoadBytes(loaded, Bytes(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(cut))),
                 EReadError)
        << cut;
    EXPECT_EQ(loaded.Count(), 50) << cut;
  }
}

// Flashes and screen positions of the stand-in characters, by their tokens.
class CharacterEffectsRecorder : public TZetgCharacterEffects {
 public:
  // at throws std::out_of_range for a character the test never registered, so an unexpected lookup
  // fails the test instead of reading a default.
  int32_t ScreenX(const TZetgCharacter& character) const override { return positions.at(&character).first; }
  int32_t ScreenY(const TZetgCharacter& character) const override { return positions.at(&character).second; }
  void Flash(TZetgCharacter& character, int32_t red, int32_t green, int32_t blue, int32_t level,
             int32_t frames) override {
    // Records each flash as the character's name followed by colour, level and frames, so tests
    // compare plain strings in call order.
    flashes.push_back(names.at(&character) + " " + std::to_string(red) + " " + std::to_string(green) + " " +
                      std::to_string(blue) + " " + std::to_string(level) + " " + std::to_string(frames));
  }

  std::map<const TZetgCharacter*, std::pair<int32_t, int32_t>> positions;
  std::map<const TZetgCharacter*, std::string> names;
  std::vector<std::string> flashes;
};

class MapAnimationTest : public ScreenTest {
 protected:
  MapAnimationTest() {
    folder.WriteImage("Battle", "burst", test::MakeIndexedBitmap(480, 96, [](int, int) { return kCellIndex; }));
    // Animation 1 has three frames of one cell each, a screen flash cue on frame 1 and a target
    // flash cue on frame 2. Events 5 and 7 stand at (60, 60) and the party at (100, 150).
    TZetAnimationItem& animation = *animations.GetOrAdd(1);
    animation.Picture = "burst";
    animation.Frames.Clear();
    for (int i = 0; i < 3; ++i) animation.Frames.Append()->Cells.Append();
    TZetAnimationTimingItem& screenCue = *animation.Cues.Append();
    screenCue.Frame = 1;
    screenCue.Flash = 2;
    screenCue.FlashRed = 31;
    screenCue.FlashGreen = 16;
    screenCue.FlashBlue = 0;
    screenCue.FlashLevel = 24;
    TZetAnimationTimingItem& targetCue = *animation.Cues.Append();
    targetCue.Frame = 2;
    targetCue.Flash = 1;
    targetCue.FlashLevel = 12;

    // The map takes the fake events; the raw pointer is kept so SetEvents can replace their spots
    // later.
    auto owned = std::make_unique<FakeEvents>(log);
    events = owned.get();
    map.SetEvents(std::move(owned));
    SetEvents({5, 7});
    effects.names[party.Character()] = "party";
    effects.positions[party.Character()] = {100, 150};
  }
  // The map's live events become these, as a transfer to another map would make them.
  void SetEvents(const std::vector<int32_t>& ids) {
    events->spots.clear();
    events->spots.reserve(ids.size());
    for (int32_t id : ids) events->spots.push_back(TZetgEventSpot{id});
    // Each new spot gives a new character pointer, so names and positions are registered again for
    // the recorder to find.
    for (int i = 0; i < events->Count(); ++i) {
      effects.names[events->CharacterAt(i)] = "event " + std::to_string(events->spots[static_cast<size_t>(i)].Id);
      effects.positions[events->CharacterAt(i)] = {60, 60};
    }
  }

  test::ScopedGameFolder folder;
  TZetAnimation animations;
  ScopedGlobal<TZetAnimation> animationScope{ZetAnimation, &animations};
  CallLog log;
  FakeParty party{log};
  CharacterEffectsRecorder effects;
  ScopedWorldLinks links{TZetgWorldLinks{.Party = &party, .CharacterEffects = &effects}};
  TZetgMap map;
  ScopedGlobal<TZetgMap> mapScope{ZetgMap, &map};
  FakeEvents* events = nullptr;
};

TEST_F(MapAnimationTest, PlaysTwoUpdatesAFrameWithScreenAndTargetFlashes) {
  screen.ShowAnimation(1, false, 7, false);
  EXPECT_TRUE(screen.AnimationRunning);
  // The first update shows frame 1 and fires the screen cue.
  screen.Update();
  EXPECT_EQ(screen.FlashLevel(), 28);  // the screen cue at 7/6 of its strength
  EXPECT_EQ(screen.FlashRed, 31);
  screen.Update();
  EXPECT_EQ(screen.FlashLevel(), 24);
  // The target cue's level 12 reaches event 7 as 14, again 7/6 of it.
  EXPECT_EQ(effects.flashes, (std::vector<std::string>{"event 7 0 0 0 0 0", "event 7 31 31 31 14 0"}));
  // Three frames at two updates each: the fifth update still runs, and the sixth ends the
  // animation with the counter at 6.
  for (int i = 0; i < 3; ++i) screen.Update();
  EXPECT_TRUE(screen.AnimationRunning);
  screen.Update();
  EXPECT_FALSE(screen.AnimationRunning);
  EXPECT_EQ(screen.AnimationCounter, 6);
}

TEST_F(MapAnimationTest, TargetIsLookedUpEveryFrameSoAnotherMapsEventsNeverSeeAStaleOne) {
  screen.ShowAnimation(1, false, 7, false);
  screen.Update();
  SetEvents({9});  // the map changed: event 7 is gone and its old record freed
  screen.Update();
  // With event 7 gone, the animation has no target, so it draws nothing and flashes no one.
  screen.DrawAnimation(board);
  EXPECT_TRUE(Untouched(board));
  // An event 7 on the new map is found again at the next frame and gets the flash.
  SetEvents({2, 7});
  screen.Update();
  EXPECT_EQ(effects.flashes.size(), 2u);
  EXPECT_EQ(effects.flashes.back().substr(0, 7), "event 7");
}

TEST_F(MapAnimationTest, DrawnOnTheTargetAtItsPositionOnceCentredOrTiledOverTheScreen) {
  screen.ShowAnimation(1, false, TZetgScreen::kTargetParty, false);
  screen.DrawAnimation(board);  // bottom: centred on the sprite's bottom (100, 150)
  // The 96 pixel cell centred on (100, 150) spans x 52 to 147 and y 102 to 197, so one pixel
  // beyond either edge stays blue.
  EXPECT_NE(ColourAt(52, 102), kUntouched);
  EXPECT_NE(ColourAt(147, 197), kUntouched);
  EXPECT_EQ(ColourAt(51, 150), kUntouched);
  EXPECT_EQ(ColourAt(100, 198), kUntouched);

  animations.GetOrAdd(1)->Position = 0;  // top: 24 pixels higher
  ClearBoard();
  screen.DrawAnimation(board);
  // Top puts the cell's top edge at 102 - 24 = 78.
  EXPECT_NE(ColourAt(100, 78), kUntouched);
  EXPECT_EQ(ColourAt(100, 77), kUntouched);

  animations.GetOrAdd(1)->Scope = 1;  // once for the whole screen, at its centre
  ClearBoard();
  screen.DrawAnimation(board);
  // Centred on the screen's middle, (160, 120), the cell's left edge is 160 - 48 = 112 and its top
  // edge is 120 - 48 = 72.
  EXPECT_NE(ColourAt(112, 72), kUntouched);
  EXPECT_EQ(ColourAt(111, 72), kUntouched);

  screen.ShowAnimation(1, false, TZetgScreen::kTargetParty, true);
  ClearBoard();
  screen.DrawAnimation(board);  // copies centred on (0, 0), (320, 0), (0, 160) ...
  // A copy centred on (320, 0) reaches (300, 20) and one centred on (0, 160) reaches (10, 200),
  // while the screen's centre lies between copies.
  EXPECT_NE(ColourAt(0, 0), kUntouched);
  EXPECT_NE(ColourAt(300, 20), kUntouched);
  EXPECT_NE(ColourAt(10, 200), kUntouched);
  EXPECT_EQ(ColourAt(160, 120), kUntouched);
}

TEST_F(MapAnimationTest, UnknownAnimationOrEventRaisesItsLookupMessage) {
  try {
    screen.ShowAnimation(99, false, 7, false);
    ADD_FAILURE() << "no error for animation 99";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), LoadStr(strings::kMissingAnimation));
  }
  try {
    screen.ShowAnimation(1, false, 42, false);
    ADD_FAILURE() << "no error for event 42";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), LoadStr(strings::kMissingEvent));
  }
  // A start that throws leaves no animation running.
  EXPECT_FALSE(screen.AnimationRunning);
  screen.ShowAnimation(1, false, 10003, false);  // a vehicle that is not linked: nothing to flash
  screen.Update();
  EXPECT_TRUE(effects.flashes.empty());
}

// The screen and the pictures inside the save data, with the live map's camera.
class ScreenSaveTest : public ::testing::Test {
 protected:
  ScreenSaveTest() {
    ZetgSystem->SetAudio(&audio);
    folder.WriteImage("Picture", "sign", test::MakeIndexedBitmap(30, 12, [](int, int) { return kCellIndex; }));
    folder.WriteImage("Battle", "burst", test::MakeIndexedBitmap(480, 96, [](int, int) { return kCellIndex; }));
    animations.GetOrAdd(1)->Picture = "burst";
  }

  test::ScopedGameFolder folder;
  ScopedDataBaseSystem db;
  AudioRecorder audio;
  TZetAnimation animations;
  ScopedGlobal<TZetAnimation> animationScope{ZetAnimation, &animations};
  CallLog log;
  FakeParty party{log};
  ScopedWorldLinks links{TZetgWorldLinks{.Party = &party}};
  TZetgSaveData saveData{QuietGraphic()};
};

TEST_F(ScreenSaveTest, PicturesAndScreenComeBackFromASaveWithTheirImagesAndWeatherColours) {
  TZetgPictureItem& sign = *ZetgPicture->Items(4);
  sign.Show("sign", 40, 50, true, 120, 10, 20, true, 80, 90, 100, 110, TZetgPictureItem::kEffectRotation, 6);
  sign.Move(140, 60, 60, 0, 0, 100, 100, 100, 100, TZetgPictureItem::kEffectRotation, 12, 30);
  ZetgPicture->UpdateAll();
  ZetgScreen->StartTint(50, 60, 70, 80, 12);
  ZetgScreen->StartFlash(31, 20, 10, 30, 40, TZetgScreen::kFlashOnce);
  ZetgScreen->StartShake(3, 4, 100, 0);
  ZetgScreen->SetWeather(TZetgScreen::kWeatherSand, 1);
  ZetgScreen->ShowAnimation(1, false, TZetgScreen::kTargetParty, false);
  // Every saved part is busy: a rotating picture mid-move, tint, flash, shake, sand weather and a
  // running animation, advanced three updates so the counters are not at their start.
  for (int i = 0; i < 3; ++i) ZetgScreen->Update();
  // These bytes are the reference: loading the save must give back identical bytes.
  const Bytes screenBytes = SaveBytes(*ZetgScreen);
  const Bytes pictureBytes = SaveBytes(*ZetgPicture);
  saveData.Save(1);

  // Clearing empties picture 4, keeps 50 items and resets the weather, and the animation graphic
  // is unbound too, so each check after Load shows what Load restored.
  saveData.ClearAll();
  EXPECT_EQ(ZetgPicture->Items(4)->Name, "");
  EXPECT_EQ(ZetgPicture->Count(), 50);
  EXPECT_EQ(ZetgScreen->Weather, 0);
  EXPECT_EQ(ZetgScreen->LayerOpacity1, 0);
  ZetgScreen->AnimationGraphic().SetAnimation(nullptr, false, false);

  ASSERT_TRUE(saveData.Load(1));
  EXPECT_EQ(SaveBytes(*ZetgScreen), screenBytes);
  EXPECT_EQ(SaveBytes(*ZetgPicture), pictureBytes);
  EXPECT_EQ(ZetgPicture->Items(4)->UpperSheet().Width(), 30);  // the image is loaded again
  EXPECT_TRUE(ZetgPicture->Items(4)->LowerSheet().IsRectSolid(Rect(0, 6, 30, 12)));
  // Sand at strength 1 prepares a first layer of 64, and palette entry 7 is the same (255, 32, 32)
  // that the grains use.
  EXPECT_EQ(ZetgScreen->LayerOpacity1, 64);  // the weather colours are prepared again
  EXPECT_EQ(ZetgScreen->NoiseSheet().Palette[7], (TPaletteEntry{255, 32, 32, 0}));
  EXPECT_EQ(ZetgScreen->AnimationGraphic().Animation(), animations.GetOrAdd(1));  // bound again
  EXPECT_TRUE(ZetgScreen->AnimationRunning);
}

TEST_F(ScreenSaveTest, MapFixedPicturesAndTheWeatherFollowTheLiveMapsCamera) {
  // A live 40 by 30 map gives the camera room to scroll.
  TZetMap current{1};
  current.Width = 40;
  current.Height = 30;
  ScopedGlobal<TZetMap> currentScope{CurrentMap, &current};
  ZetgPicture->Items(1)->Show("", 100, 100, true, 100, 0, 0, false, 100, 100, 100, 100, 0, 0);
  ZetgPicture->Items(2)->Show("", 100, 100, false, 100, 0, 0, false, 100, 100, 100, 100, 0, 0);
  // Scrolling right by 16 moves map-fixed picture 1 left by one, from 100 to 99, while picture 2,
  // which is not fixed, stays. The weather also moves: 0 - 16 wraps to 5104.
  ASSERT_TRUE(ZetgMap->ScrollRight(16));
  EXPECT_EQ(ZetgPicture->Items(1)->CurrentX, 99.0);
  EXPECT_EQ(ZetgPicture->Items(2)->CurrentX, 100.0);
  EXPECT_EQ(ZetgScreen->WeatherX, 5104);
  // Scrolling down by 32 raises picture 1 by two and wraps the weather from 0 - 32 to 2528.
  ASSERT_TRUE(ZetgMap->ScrollDown(32));
  EXPECT_EQ(ZetgPicture->Items(1)->CurrentY, 98.0);
  EXPECT_EQ(ZetgScreen->WeatherY, 2528);
}

}  // namespace
}  // namespace kestrel
