/*
 * Keeps the whole-screen effects as plain fields and advances them once per frame. The command
 * methods store targets, levels and frame counts. Update counts the frames down, eases the tint
 * and flash, steps the shake and the map animation, and then calls UpdateWeather. DrawWeather and
 * DrawAnimation read that state but do not advance it; the exception is DrawLayers, which uses
 * particles 1 and 2 as scroll counters and bumps them on every draw. SetWeather must run before
 * fog or sand is drawn, because it loads their palette and layer opacities. DefineField maps the
 * saved fields to record ids.
 */
#include "world/ZGD_Screen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/ErrorMessage.h"
#include "data/GameRandom.h"
#include "data/ZD_Animation.h"
#include "world/ZGD_Map.h"

namespace kestrel {

TZetgScreen* ZetgScreen = nullptr;

namespace {

// Rain and snow use particles 1..100; sand grains 3..255.
constexpr int kFallingParticles = 100;
// Grains start at 3 because DrawLayers uses the X of particles 1 and 2 as its frame counters.
constexpr int kFirstGrain = 3;
// The weather texture tiles the screen in 320 x 160 pixel blocks.
constexpr int32_t kTileWidth = 320;
constexpr int32_t kTileHeight = 160;
// DrawParticles draws a particle only while its Life is 1..maxLife, at opacity Life times the
// step. For example, a rain streak born at 12 with strength 1 (step 6) starts at 72 and loses 6
// each update.
constexpr int32_t kRainLife = 12;
constexpr int32_t kSnowLife = 30;
constexpr int32_t kSandLife = 80;
// Grains gain 2 alpha per update and DrawGrains caps the opacity at 255, so one born at 180
// reaches the cap after 38 of its 80 updates.
constexpr int32_t kSandAlpha = 180;
// The opacities of the lower and upper fog or sand layer by strength 0..2.
constexpr std::array<int32_t, 3> kLayerOpacity1 = {32, 64, 96};
// PrepareWeatherColors picks one entry of each array by Strength.
constexpr std::array<int32_t, 3> kLayerOpacity2 = {64, 80, 160};
// The screen position a whole-screen-scope animation is centred on.
constexpr int32_t kScreenCentreX = 160;
// Used for animations of scope 1 that are not marked whole-screen.
constexpr int32_t kScreenCentreY = 120;
// Where an animation on a character sits above the sprite's bottom, by position 0 top, 1 middle.
constexpr int32_t kAnimationRaiseTop = 24;
constexpr int32_t kAnimationRaiseMiddle = 12;
// The fog and sand texture, and the layers it is tiled into: the lower layer
// spans texture columns -16..19 and rows 0..14, the upper columns 0..20 and rows -16..15.
constexpr int32_t kNoiseSize = 16;
// The lower layer is drawn from x = -256 and is 576 px wide and 240 px tall. The upper layer is
// drawn from y = -256 and is 336 px wide and 512 px tall. layerSheet_ is sized to the larger of
// each dimension, 576 x 512.
constexpr int32_t kLowerFirstColumn = -16;
constexpr int32_t kLowerColumns = 36;
constexpr int32_t kLowerRows = 15;
constexpr int32_t kUpperColumns = 21;
constexpr int32_t kUpperFirstRow = -16;
constexpr int32_t kUpperRows = 32;

// Draw positions are kept well inside the 32-bit range so that the board's
// arithmetic cannot overflow; anything that far out is off the board anyway.
int32_t DrawPos(int64_t value) {
  // The limit is 536870911, so the board can add offsets of that size to a position without
  // leaving int32.
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max() / 4;
  return static_cast<int32_t>(std::clamp(value, -kLimit, kLimit));
}

int32_t RoundToInt(double value) {
  if (std::isnan(value)) return 0;
  // nearbyint follows the current rounding mode, which by default rounds halves to even (2.5 gives
  // 2). The clamp comes before the cast because converting an out-of-range double to int is
  // undefined.
  return static_cast<int32_t>(std::clamp(std::nearbyint(value), -2147483648.0, 2147483647.0));
}

int32_t TruncToInt(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A 32-bit value plus a step, wrapping around instead of overflowing.
int32_t WrapAdd(int32_t value, int32_t step) {
  // The addition is done in unsigned arithmetic, where wrap-around is defined. For example,
  // INT32_MAX plus 1 comes back as INT32_MIN.
  return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(step));
}

// value mod size, never negative.
int32_t WrapInto(int64_t value, int32_t size) {
  // % truncates toward zero, so -3 % 5120 is -3; adding the size gives 5117.
  const int64_t r = value % size;
  return static_cast<int32_t>(r < 0 ? r + size : r);
}

// One frame of a smooth change over framesLeft more frames (counted down
// already); the target is reached exactly on the last one.
double Approach(double value, double target, int32_t framesLeft) {
  // For example, StartTint with 4 frames moves 100 toward 200 like this. Update first counts down
  // to 3, giving 100 + 100/4 = 125. The next updates give 150 and 175, and at 0 frames the value
  // is 200.
  if (framesLeft <= 0) return target;
  return value + (target - value) / (static_cast<double>(framesLeft) + 1.0);
}

}  // namespace

TZetgScreen::TZetgScreen() {
  // The rain streak slants down to the left, one column every four rows;
  // below it lies the 2x2 snowflake.
  streakSheet_.SetSize(6, 26);
  streakSheet_.SetPaletteEntry(1, 255, 255, 255);
  // Rows 0..3 set column 5, and rows 20..23 set column 0. Palette entry 1 is white and 0 is left
  // as the transparent background.
  for (int32_t row = 0; row < 24; ++row) streakSheet_.ScanLine(row)[5 - row / 4] = 1;
  for (int32_t row = 24; row < 26; ++row) {
    streakSheet_.ScanLine(row)[0] = 1;
    streakSheet_.ScanLine(row)[1] = 1;
  }
  streakSheet_.UpdateColorTable();
  streakSheet_.Transparent = true;

  // A 16x16 noise texture of colours 1..3, then the four grain colours 4..7.
  noiseSheet_.SetSize(16, 18);
  for (int32_t row = 0; row < 16; ++row) {
    for (int32_t column = 0; column < 16; ++column)
      noiseSheet_.ScanLine(row)[column] = static_cast<uint8_t>(1 + Random(3));
  }
  for (int32_t row = 16; row < 18; ++row) {
    for (int32_t column = 0; column < 4; ++column) noiseSheet_.ScanLine(row)[column] = static_cast<uint8_t>(4 + column);
  }
  noiseSheet_.Transparent = false;
  // The noise is baked into the layer once, here. Later palette changes reach it only through the
  // Palette copy in PrepareWeatherColors.
  layerSheet_.SetSize(kLowerColumns * kNoiseSize, kUpperRows * kNoiseSize);
  for (int32_t y = 0; y < layerSheet_.Height(); ++y) {
    const uint8_t* texture = noiseSheet_.ScanLine(y % kNoiseSize);
    uint8_t* row = layerSheet_.ScanLine(y);
    for (int32_t x = 0; x < layerSheet_.Width(); ++x) row[x] = texture[x % kNoiseSize];
  }
  layerSheet_.Transparent = false;
  // Sets the saved fields to their defaults and scatters the particles, so a new screen needs no
  // separate reset.
  Clear();
}

// Each case binds a field to its record id with the default it takes when absent. Unknown ids are
// ignored and the reading flag is not consulted.
void TZetgScreen::DefineField(int id, TCatalogVarData& data, bool) {
  switch (id) {
    case 1: data.DefineInteger(&TargetRed, 100); break;
    case 2: data.DefineInteger(&TargetGreen, 100); break;
    case 3: data.DefineInteger(&TargetBlue, 100); break;
    case 4: data.DefineInteger(&TargetSaturation, 100); break;
    case 11: data.DefineDouble(&CurrentRed, 100.0); break;
    case 12: data.DefineDouble(&CurrentGreen, 100.0); break;
    case 13: data.DefineDouble(&CurrentBlue, 100.0); break;
    case 14: data.DefineDouble(&CurrentSaturation, 100.0); break;
    case 15: data.DefineInteger(&TintFrames, 0); break;
    case 20: data.DefineInteger(&FlashMode, 0); break;
    case 21: data.DefineInteger(&FlashRed, 0); break;
    case 22: data.DefineInteger(&FlashGreen, 0); break;
    case 23: data.DefineInteger(&FlashBlue, 0); break;
    case 24: data.DefineDouble(&CurrentFlashLevel, 0.0); break;
    case 25: data.DefineInteger(&FlashFrames, 0); break;
    case 30: data.DefineInteger(&ShakeMode, 0); break;
    case 31: data.DefineInteger(&ShakeStrength, 0); break;
    case 32: data.DefineInteger(&ShakeSpeed, 0); break;
    case 33: data.DefineInteger(&ShakeX, 0); break;
    case 34: data.DefineInteger(&ShakeY, 0); break;
    case 35: data.DefineInteger(&ShakeFrames, 0); break;
    case 41: data.DefineInteger(&WeatherX, 0); break;
    case 42: data.DefineInteger(&WeatherY, 0); break;
    case 43: data.DefineInteger(&AnimationId, 0); break;
    case 44: data.DefineInteger(&AnimationTarget, 0); break;
    case 45: data.DefineInteger(&AnimationCounter, 0); break;
    case 46: data.DefineBoolean(&AnimationRunning, false); break;
    case 47: data.DefineBoolean(&AnimationWholeScreen, false); break;
    case 48: data.DefineInteger(&Weather, 0); break;
    case 49: data.DefineInteger(&WeatherStrength, 0); break;
    default: break;
  }
}

void TZetgScreen::Clear() {
  TargetRed = TargetGreen = TargetBlue = TargetSaturation = 100;
  CurrentRed = CurrentGreen = CurrentBlue = CurrentSaturation = 100.0;
  TintFrames = 0;
  FlashMode = 0;
  FlashRed = FlashGreen = FlashBlue = 0;
  CurrentFlashLevel = 0.0;
  FlashFrames = 0;
  ShakeMode = ShakeStrength = ShakeSpeed = 0;
  ShakeX = ShakeY = 0;
  ShakeFrames = 0;
  WeatherX = WeatherY = 0;
  AnimationId = AnimationTarget = AnimationCounter = 0;
  AnimationRunning = false;
  AnimationWholeScreen = false;
  Weather = 0;
  WeatherStrength = 0;
  LayerOpacity1 = LayerOpacity2 = 0;
  // Index 0 of particles_ is never used. The random Life of 0..39 staggers the revivals. Particles
  // above a kind's maxLife keep counting down undrawn until they fall within range.
  for (int i = 1; i <= kParticleCount; ++i) {
    TZetgWeatherParticle& particle = particles_[static_cast<size_t>(i)];
    particle = TZetgWeatherParticle{};
    particle.Life = Random(40);
    particle.X = Random(kTileWidth);
    particle.Y = Random(kTileHeight);
  }
}

int32_t TZetgScreen::TintRed() const { return RoundToInt(CurrentRed); }
int32_t TZetgScreen::TintGreen() const { return RoundToInt(CurrentGreen); }
int32_t TZetgScreen::TintBlue() const { return RoundToInt(CurrentBlue); }
int32_t TZetgScreen::TintSaturation() const { return RoundToInt(CurrentSaturation); }
TZetgScreenLook TZetgScreen::Look() const {
  TZetgScreenLook look;
  look.TintRed = TintRed();
  look.TintGreen = TintGreen();
  look.TintBlue = TintBlue();
  look.TintSaturation = TintSaturation();
  look.FlashRed = FlashRed;
  look.FlashGreen = FlashGreen;
  look.FlashBlue = FlashBlue;
  look.FlashLevel = FlashLevel();
  look.ShakeX = ShakeX;
  look.ShakeY = ShakeY;
  return look;
}

int32_t TZetgScreen::FlashLevel() const { return RoundToInt(CurrentFlashLevel); }
// Keeps the indexes into kLayerOpacity1 and kLayerOpacity2 and the particle counts valid; a
// strength of 5 acts as 2.
int32_t TZetgScreen::Strength() const { return std::clamp(WeatherStrength, 0, 2); }

// --- Commands

void TZetgScreen::StartTint(int32_t red, int32_t green, int32_t blue, int32_t saturation, int32_t frames) {
  TargetRed = red;
  TargetGreen = green;
  TargetBlue = blue;
  TargetSaturation = saturation;
  TintFrames = frames;
  if (frames == 0) {
    CurrentRed = red;
    CurrentGreen = green;
    CurrentBlue = blue;
    CurrentSaturation = saturation;
  }
}

// The level shows at once. Update fades it over the frames, and continuous mode restores both from
// the repeat copies stored here. With frames 0 the flash lasts only until the next Update, which
// drops it to 0.
void TZetgScreen::StartFlash(int32_t red, int32_t green, int32_t blue, int32_t level, int32_t frames, int32_t mode) {
  FlashRed = red;
  FlashGreen = green;
  FlashBlue = blue;
  CurrentFlashLevel = level;
  FlashFrames = frames;
  FlashRepeatLevel = level;
  FlashRepeatFrames = frames;
  FlashMode = mode;
}

// Mode kFlashStopped keeps Update from restarting a continuous flash, and frames 0 makes the next
// Approach return 0.
void TZetgScreen::StopFlash() {
  FlashMode = kFlashStopped;
  FlashFrames = 0;
}

void TZetgScreen::StartShake(int32_t strength, int32_t speed, int32_t frames, int32_t mode) {
  ShakeStrength = strength;
  ShakeSpeed = speed;
  ShakeFrames = frames;
  ShakeMode = mode;
}

// With no frames left, the next Update takes the else branch and zeroes ShakeX.
void TZetgScreen::StopShake() { ShakeFrames = 0; }

// Only fog and sand change colours; for the other kinds PrepareWeatherColors returns at once.
void TZetgScreen::SetWeather(int32_t kind, int32_t strength) {
  Weather = kind;
  WeatherStrength = strength;
  PrepareWeatherColors();
}

// --- The map animation

TZetgCharacter* TZetgScreen::FindCharacter(int32_t id, bool& found) {
  found = true;
  if (id == kTargetParty) return ZetgWorld.Party != nullptr ? ZetgWorld.Party->Character() : nullptr;
  if (id >= kTargetBoat && id <= kTargetAirship) {
    TZetgVehicleLink* vehicle = ZetgWorld.Vehicles[static_cast<size_t>(id - kTargetBoat)];
    return vehicle != nullptr ? vehicle->Character() : nullptr;
  }
  if (ZetgMap != nullptr) {
    TZetgMapEvents& events = ZetgMap->Events();
    for (int i = 0; i < events.Count(); ++i) {
      if (events.SpotAt(i).Id == id) return events.CharacterAt(i);
    }
  }
  found = false;
  return nullptr;
}

TZetgCharacter* TZetgScreen::AnimationCharacter() const {
  bool found = false;
  return FindCharacter(AnimationTarget, found);
}

// Only the target id is kept, and AnimationCharacter looks it up again each frame. The counter
// restarts at 0, so the first Update moves it to 1, which shows frame 0.
void TZetgScreen::ShowAnimation(int32_t animationId, bool mirror, int32_t targetId, bool wholeScreen) {
  TZetAnimationItem* animation = TZetAnimation::GetByID(animationId);
  bool found = false;
  FindCharacter(targetId, found);
  if (!found) RaiseStr(strings::kMissingEvent);
  AnimationId = animationId;
  AnimationTarget = targetId;
  AnimationCounter = 0;
  AnimationRunning = false;
  animationGraphic_.SetAnimation(animation, mirror, false);
  AnimationRunning = true;
  AnimationWholeScreen = wholeScreen;
}

void TZetgScreen::ReloadAnimation() {
  if (!AnimationRunning || AnimationId <= 0) return;
  // The target is looked up every frame, so only the record is bound here.
  animationGraphic_.SetAnimation(TZetAnimation::GetByID(AnimationId), false, false);
}

// --- Camera

void TZetgScreen::ShiftUp(int32_t d) { WeatherY = WrapInto(int64_t{WeatherY} - d, kWeatherHeightUnits); }
void TZetgScreen::ShiftDown(int32_t d) { WeatherY = WrapInto(int64_t{WeatherY} + d, kWeatherHeightUnits); }
void TZetgScreen::ShiftLeft(int32_t d) { WeatherX = WrapInto(int64_t{WeatherX} - d, kWeatherWidthUnits); }
void TZetgScreen::ShiftRight(int32_t d) { WeatherX = WrapInto(int64_t{WeatherX} + d, kWeatherWidthUnits); }

// --- Frame

void TZetgScreen::Update() {
  // The counts go down before easing, so Approach sees the frames left after this one.
  if (TintFrames > 0) --TintFrames;
  if (FlashFrames > 0) --FlashFrames;
  if (ShakeFrames > 0) --ShakeFrames;

  CurrentRed = Approach(CurrentRed, TargetRed, TintFrames);
  CurrentGreen = Approach(CurrentGreen, TargetGreen, TintFrames);
  CurrentBlue = Approach(CurrentBlue, TargetBlue, TintFrames);
  CurrentSaturation = Approach(CurrentSaturation, TargetSaturation, TintFrames);

  CurrentFlashLevel = Approach(CurrentFlashLevel, 0.0, FlashFrames);
  // A continuous flash reloads its level and frames each time they run out. With a repeat length
  // of 0 it reloads on every update and holds a steady level.
  if (FlashFrames < 1 && FlashMode == kFlashContinuous) {
    CurrentFlashLevel = FlashRepeatLevel;
    FlashFrames = FlashRepeatFrames;
  }

  if (ShakeFrames > 0) {
    // The phase comes from the frames left, masked into 0..255. For example, speed 3 with 10
    // frames left gives 5 * 10 * 4 = 200. The arithmetic is unsigned so the product cannot
    // overflow a signed type.
    const auto angle = static_cast<int32_t>((static_cast<uint64_t>(int64_t{ShakeSpeed} + 2) *
                                             static_cast<uint64_t>(int64_t{ShakeFrames}) * 4u) & 0xFFu);
    const int64_t target = TruncToInt(TableSin(angle) * (2.0 * ShakeStrength + 1.0));
    // ShakeX moves toward the target by at most this step per update. For example, strength 4 and
    // speed 5 give 4 * 5 / 4 + 1 = 6 pixels.
    const int64_t step = int64_t{ShakeStrength} * ShakeSpeed / 4 + 1;
    ShakeX = Saturate(std::max(int64_t{ShakeX} - step, std::min(int64_t{ShakeX} + step, target)));
    ShakeY = 0;
  } else {
    ShakeX = 0;
    ShakeY = 0;
  }

  if (AnimationRunning) {
    AnimationCounter = WrapAdd(AnimationCounter, 1);
    const int frameCount = TZetAnimation::GetByID(AnimationId)->FrameCount();
    // Counter c shows frame c / 2. With 3 frames, counters 1..5 show frames 0, 1, 1, 2 and 2, and
    // counter 6 ends the animation.
    if (AnimationCounter >= 0 && int64_t{AnimationCounter} < 2 * int64_t{frameCount}) {
      const int frame = AnimationCounter / 2;
      const TZetAnimationFlash screen = animationGraphic_.ScreenFlashAt(frame);
      // A screen flash of 0 frames lasts one update, and each animation frame replaces any flash
      // already running.
      StartFlash(screen.Red, screen.Green, screen.Blue, screen.Level, 0, kFlashOnce);
      const TZetAnimationFlash target = animationGraphic_.TargetFlashAt(frame);
      TZetgCharacter* character = AnimationCharacter();
      if (character != nullptr && ZetgWorld.CharacterEffects != nullptr)
        ZetgWorld.CharacterEffects->Flash(*character, target.Red, target.Green, target.Blue, target.Level, 0);
      // Each frame's sounds play once, on the first of its two updates.
      if (AnimationCounter % 2 == 1) animationGraphic_.PlayFrameSounds(frame);
    } else {
      AnimationRunning = false;
    }
  }

  UpdateWeather();
}

// Rain falls 4 px and drifts 1 px left per update, so a streak covers 48 px over its 12 updates. A
// dead particle revives only when Random returns 0. All 100 falling particles move whatever the
// strength; only drawing depends on strength.
void TZetgScreen::UpdateWeather() {
  switch (Weather) {
    case kWeatherRain:
      for (int i = 1; i <= kFallingParticles; ++i) {
        TZetgWeatherParticle& p = particles_[static_cast<size_t>(i)];
        if (p.Life != 0) {
          --p.Life;
          --p.X;
          p.Y += 4;
        } else if (Random(10) == 0) {
          p.Life = kRainLife;
          p.X = Random(kTileWidth);
          p.Y = Random(kTileHeight);
        }
      }
      break;
    case kWeatherSnow:
      for (int i = 1; i <= kFallingParticles; ++i) {
        TZetgWeatherParticle& p = particles_[static_cast<size_t>(i)];
        if (p.Life != 0) {
          --p.Life;
          p.X -= Random(2);
          p.Y += Random(2) + 2;
        } else if (Random(20) == 0) {
          p.Life = kSnowLife;
          p.X = Random(kTileWidth);
          p.Y = Random(kTileHeight);
        }
      }
      break;
    case kWeatherSand:
      for (int i = kFirstGrain; i <= kParticleCount; ++i) {
        TZetgWeatherParticle& p = particles_[static_cast<size_t>(i)];
        if (p.Life != 0) {
          --p.Life;
          p.VelocityX += p.AccelX;
          p.VelocityY += p.AccelY;
          p.X += TruncToInt(p.VelocityX);
          p.Y += TruncToInt(p.VelocityY);
          p.Alpha += 2;
        } else if (Random(10) == 0) {
          // The grain starts e pixels out along the two random table angles, offset 160 px to the
          // right. Its velocity gains (2c, 2s) every update, so it speeds up along the same axes.
          const double c = TableCos(1 + Random(127));
          const double s = TableSin(1 + Random(127));
          const int32_t e = 16 + Random(80);
          p.Life = kSandLife;
          p.X = TruncToInt(e * c * 2) + kTileWidth / 2;
          p.Y = TruncToInt(e * s);
          p.Alpha = kSandAlpha;
          p.VelocityX = p.VelocityY = 0;
          p.AccelX = c * 2;
          p.AccelY = s * 2;
        }
      }
      break;
    default:
      break;
  }
}

// --- Drawing

void TZetgScreen::DrawTiled(TGlimmerBoard& board, TGlimmerSheet& sheet, const TRect& source, int64_t x, int64_t y) {
  // Draws 3 columns by 4 rows of 320 x 160 tiles, offset from the base position. A base anywhere
  // in 0..319 x 0..159 therefore still leaves copies on every side of it.
  for (int r = -1; r <= 2; ++r) {
    for (int c = -1; c <= 1; ++c)
      board.Draw(DrawPos(x + int64_t{c} * kTileWidth), DrawPos(y + int64_t{r} * kTileHeight), sheet, source);
  }
}

void TZetgScreen::DrawParticles(TGlimmerBoard& board, int32_t maxLife, int32_t opacityStep, const TRect& source) {
  // 20, 60 or 100 particles for strength 0, 1 or 2; at strength 2 this is every falling particle.
  const int count = Strength() * 40 + 20;
  // WeatherX is in 1/16 pixel, so the division gives a pixel offset of 0..319.
  const int64_t baseX = int64_t{WeatherX / 16} + ShakeX;
  const int64_t baseY = int64_t{WeatherY / 16} + ShakeY;
  for (int i = 1; i <= count; ++i) {
    const TZetgWeatherParticle& p = particles_[static_cast<size_t>(i)];
    if (p.Life < 1 || p.Life > maxLife) continue;
    // The sheet is shared, so its opacity is set again for every particle.
    streakSheet_.Opacity = p.Life * opacityStep;
    DrawTiled(board, streakSheet_, source, baseX + p.X, baseY + p.Y);
  }
}

void TZetgScreen::DrawLayers(TGlimmerBoard& board) {
  TZetgWeatherParticle& counter1 = particles_[1];
  TZetgWeatherParticle& counter2 = particles_[2];
  // These counters advance once per draw, not per Update. dx1 moves one pixel every 4 draws and
  // dx2 one every 8, and both repeat after 16 px, one texture tile, so the scroll loops without a
  // seam.
  counter1.X = WrapAdd(counter1.X, 1);
  counter2.X = WrapAdd(counter2.X, 1);
  const int32_t dx1 = (counter1.X / 4) % 16;
  const int32_t dx2 = (counter2.X / 8) % 16;
  const int32_t bob = TruncToInt(TableSin((counter1.X / 32) % 256) * 8) - 4;

  // The layers take the texture's colours; the copy only follows when they change.
  const TGlimmerColorControl& colour = noiseSheet_.ScreenColor;
  layerSheet_.ScreenColor.SetAll(colour.ToneRed(), colour.ToneGreen(), colour.ToneBlue(), colour.Saturation(),
                                 colour.FlashRed(), colour.FlashGreen(), colour.FlashBlue(), colour.FlashLevel(), true);
  // The lower layer scrolls right by dx1; the upper one scrolls left by dx2 and bobs vertically.
  layerSheet_.Opacity = LayerOpacity1;
  board.Draw(DrawPos(int64_t{kLowerFirstColumn} * kNoiseSize + ShakeX + dx1), DrawPos(ShakeY), layerSheet_,
             Rect(0, 0, kLowerColumns * kNoiseSize, kLowerRows * kNoiseSize));
  layerSheet_.Opacity = LayerOpacity2;
  board.Draw(DrawPos(int64_t{ShakeX} - dx2), DrawPos(int64_t{kUpperFirstRow} * kNoiseSize + ShakeY + bob), layerSheet_,
             Rect(0, 0, kUpperColumns * kNoiseSize, kUpperRows * kNoiseSize));
}

void TZetgScreen::DrawGrains(TGlimmerBoard& board) {
  // Draws grains 3..127, 3..191 or 3..255 for strength 0, 1 or 2. The colour i % 4 picks one of
  // the four grain colours.
  const int last = Strength() * 64 + 127;
  for (int i = kFirstGrain; i <= last; ++i) {
    const TZetgWeatherParticle& p = particles_[static_cast<size_t>(i)];
    noiseSheet_.Opacity = std::min(255, p.Alpha);
    board.Draw(DrawPos(int64_t{p.X} + ShakeX), DrawPos(int64_t{p.Y} + ShakeY), noiseSheet_, Rect(i % 4, 16, i % 4 + 1, 18));
  }
}

void TZetgScreen::DrawWeather(TGlimmerBoard& board) {
  // Returns for no weather or an unknown kind. The tint and flash are set on the sheet for every
  // draw, and DrawLayers copies them onto layerSheet_.
  if (Weather < kWeatherRain || Weather > kWeatherSand) return;
  TGlimmerSheet& sheet = Weather <= kWeatherSnow ? streakSheet_ : noiseSheet_;
  sheet.ScreenColor.SetAll(TintRed(), TintGreen(), TintBlue(), TintSaturation(), FlashRed, FlashGreen, FlashBlue,
                           FlashLevel(), true);
  switch (Weather) {
    case kWeatherRain:
      // The rain source rectangle is the 6 x 24 streak; the snow source is the 2 x 2 flake in rows
      // 24..25.
      DrawParticles(board, kRainLife, Strength() + 5, Rect(0, 0, 6, 24));
      break;
    case kWeatherSnow:
      DrawParticles(board, kSnowLife, Strength() + 7, Rect(0, 24, 2, 26));
      break;
    case kWeatherFog:
      DrawLayers(board);
      break;
    case kWeatherSand:
      DrawLayers(board);
      DrawGrains(board);
      break;
    default:
      break;
  }
}

void TZetgScreen::DrawAnimation(TGlimmerBoard& board) {
  const TZetAnimationItem* animation = animationGraphic_.Animation();
  if (!AnimationRunning || animation == nullptr) return;
  const int frame = AnimationCounter / 2;
  const bool large = animation->LargeCells;
  // Whole-screen animations are tiled in the same 12 places as the weather and follow its scroll.
  if (AnimationWholeScreen) {
    const int64_t x = int64_t{WeatherX / 16} + ShakeX;
    const int64_t y = int64_t{WeatherY / 16} + ShakeY;
    for (int r = -1; r <= 2; ++r) {
      for (int c = -1; c <= 1; ++c)
        animationGraphic_.DrawFrame(board, DrawPos(x + int64_t{c} * kTileWidth), DrawPos(y + int64_t{r} * kTileHeight),
                                    frame, large);
    }
    return;
  }
  if (animation->Scope == 1) {
    animationGraphic_.DrawFrame(board, DrawPos(int64_t{kScreenCentreX} + ShakeX),
                                DrawPos(int64_t{kScreenCentreY} + ShakeY), frame, large);
    return;
  }
  TZetgCharacter* character = AnimationCharacter();
  if (character == nullptr || ZetgWorld.CharacterEffects == nullptr) return;
  // For example, a character drawn at screen y 100 with position 0 gets the animation at y 76,
  // plus ShakeY.
  const int32_t raise = animation->Position == 0   ? kAnimationRaiseTop
                        : animation->Position == 1 ? kAnimationRaiseMiddle
                                                   : 0;
  const int64_t x = int64_t{ZetgWorld.CharacterEffects->ScreenX(*character)} + ShakeX;
  const int64_t y = int64_t{ZetgWorld.CharacterEffects->ScreenY(*character)} + ShakeY - raise;
  animationGraphic_.DrawFrame(board, DrawPos(x), DrawPos(y), frame, large);
}

// Fog sets only texture colours 1..3; sand also sets the grain colours 4..7. Any other kind keeps
// the previous palette and layer opacities.
void TZetgScreen::PrepareWeatherColors() {
  if (Weather == kWeatherFog) {
    noiseSheet_.SetPaletteEntry(1, 255, 255, 255);
    noiseSheet_.SetPaletteEntry(2, 240, 240, 240);
    noiseSheet_.SetPaletteEntry(3, 230, 230, 230);
  } else if (Weather == kWeatherSand) {
    noiseSheet_.SetPaletteEntry(1, 240, 240, 180);
    noiseSheet_.SetPaletteEntry(2, 230, 230, 170);
    noiseSheet_.SetPaletteEntry(3, 220, 220, 160);
    noiseSheet_.SetPaletteEntry(4, 255, 255, 240);
    noiseSheet_.SetPaletteEntry(5, 255, 255, 32);
    noiseSheet_.SetPaletteEntry(6, 255, 180, 32);
    noiseSheet_.SetPaletteEntry(7, 255, 32, 32);
  } else {
    return;
  }
  // layerSheet_ holds palette indexes, so it needs the same palette, and each sheet rebuilds its
  // colour table after the change.
  layerSheet_.Palette = noiseSheet_.Palette;
  layerSheet_.UpdateColorTable();
  LayerOpacity1 = kLayerOpacity1[static_cast<size_t>(Strength())];
  LayerOpacity2 = kLayerOpacity2[static_cast<size_t>(Strength())];
  noiseSheet_.UpdateColorTable();
}

}  // namespace kestrel
