// The effects that act on the whole screen: a tint that moves toward a
// target, a flash that fades once or over and over, a horizontal shake, the
// weather (rain, snow, fog, sand) and one battle animation played on the map.
// The map's and the battle's drawing read the tint, flash and shake from here;
// this object draws only the weather and the map animation itself.
#pragma once

#include <array>
#include <cstdint>

#include "data/Catalog.h"
#include "graphics/GR_Animation.h"
#include "graphics/GlimmerSheet.h"
#include "world/ZGD_World.h"

namespace kestrel {

// One weather particle. Rain and snow use Life, X and Y; sand uses them all.
struct TZetgWeatherParticle {
  int32_t Life = 0;  // frames left; 0 is dead
  int32_t X = 0;     // pixels
  int32_t Y = 0;     // pixels
  int32_t Alpha = 0;
  double VelocityX = 0;
  double VelocityY = 0;
  double AccelX = 0;
  double AccelY = 0;
};

// The screen effects, saved as chunk 102.
class TZetgScreen : public TCatalogBaseItem,
                    public TZetgScrollListener,
                    public TZetgScreenLink,
                    public TZetgScreenFlash {
 public:
  static constexpr int kParticleCount = 255;  // numbered 1..255
  static constexpr int32_t kWeatherNone = 0;
  static constexpr int32_t kWeatherRain = 1;
  static constexpr int32_t kWeatherSnow = 2;
  static constexpr int32_t kWeatherFog = 3;
  static constexpr int32_t kWeatherSand = 4;
  static constexpr int32_t kFlashOnce = 0;
  static constexpr int32_t kFlashContinuous = 1;
  static constexpr int32_t kFlashStopped = 2;
  // Character ids of the animation's target; any other value is a live event.
  static constexpr int32_t kTargetParty = 10001;
  static constexpr int32_t kTargetBoat = 10002;
  static constexpr int32_t kTargetAirship = 10004;
  // The weather scroll wraps at 320 x 160 pixels (in 1/16 pixel).
  static constexpr int32_t kWeatherWidthUnits = 5120;
  static constexpr int32_t kWeatherHeightUnits = 2560;

  // Builds the rain streak, the snowflake and the fog and sand texture, then Clear.
  TZetgScreen();
  TZetgScreen(const TZetgScreen&) = delete;
  TZetgScreen& operator=(const TZetgScreen&) = delete;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Tint at 100 (target and current), every other saved field 0, the layer
  // opacities 0 and the particles scattered afresh. The flash repeat values
  // and the animation graphic stay as they are.
  void Clear() override;

  // What the drawing reads: the tint and the flash level rounded to integers.
  int32_t TintRed() const;
  int32_t TintGreen() const;
  int32_t TintBlue() const;
  int32_t TintSaturation() const;
  int32_t FlashLevel() const;  // 0..32 scale
  // The tint, flash and shake that characters on the map are drawn with.
  TZetgScreenLook Look() const override;
  // The weather strength taken within 0..2.
  int32_t Strength() const;

  // Moves the tint toward the targets over `frames` updates; 0 frames: at once.
  void StartTint(int32_t red, int32_t green, int32_t blue, int32_t saturation, int32_t frames);
  // A flash of colour 0..31 a channel at `level` (0..32) that fades over
  // `frames` updates; mode 0 once, 1 over and over, 2 stopped.
  void StartFlash(int32_t red, int32_t green, int32_t blue, int32_t level, int32_t frames, int32_t mode) override;
  // The flash drops to 0 at the next update and does not come back.
  void StopFlash();
  // A shake of `frames` updates (a continuous one is 65535 frames long).
  void StartShake(int32_t strength, int32_t speed, int32_t frames, int32_t mode);
  // The shake ends at the next update.
  void StopShake();
  // Stores the weather and its strength and prepares its colours.
  void SetWeather(int32_t kind, int32_t strength);
  // Plays battle animation `animationId` on the map: on character
  // `targetId` (10001 the party, 10002..10004 the vehicles, else a live
  // event), or over the whole screen. Raises the missing-animation message
  // for an unknown animation and the missing-event message for an unknown event.
  void ShowAnimation(int32_t animationId, bool mirror, int32_t targetId, bool wholeScreen);
  // After a load: binds a running animation to its record again.
  void ReloadAnimation();
  // The character the animation plays on, looked up now; null when it has none.
  TZetgCharacter* AnimationCharacter() const;

  // The weather stays fixed to the world while the camera moves; d in 1/16 pixel.
  void ShiftUp(int32_t d);
  void ShiftDown(int32_t d);
  void ShiftLeft(int32_t d);
  void ShiftRight(int32_t d);
  void MapScrolledDown(int32_t distance) override { ShiftUp(distance); }
  void MapScrolledUp(int32_t distance) override { ShiftDown(distance); }
  void MapScrolledLeft(int32_t distance) override { ShiftRight(distance); }
  void MapScrolledRight(int32_t distance) override { ShiftLeft(distance); }

  // Once a frame: tint, flash, shake, the map animation, then the weather.
  void Update();
  // Moves, kills and revives the weather particles.
  void UpdateWeather();
  // Draws the weather with the screen's tint, flash and shake.
  void DrawWeather(TGlimmerBoard& board);
  // Draws the running map animation's frame.
  void DrawAnimation(TGlimmerBoard& board);
  // The fog or sand palette and the opacities of their two layers.
  void PrepareWeatherColors();

  TZetAnimationGraphic& AnimationGraphic() { return animationGraphic_; }
  TGlimmerSheet& StreakSheet() { return streakSheet_; }
  TGlimmerSheet& NoiseSheet() { return noiseSheet_; }
  // Particle i of 1..255 (not checked).
  TZetgWeatherParticle& Particle(int i) { return particles_[static_cast<size_t>(i)]; }

  // --- Saved fields (chunk ids of the record)
  int32_t TargetRed;  // 0..200
  int32_t TargetGreen;
  int32_t TargetBlue;
  int32_t TargetSaturation;
  double CurrentRed;
  double CurrentGreen;
  double CurrentBlue;
  double CurrentSaturation;
  int32_t TintFrames;
  int32_t FlashMode;  // 0 once, 1 continuous, 2 stopped
  int32_t FlashRed;   // 0..31
  int32_t FlashGreen;
  int32_t FlashBlue;
  double CurrentFlashLevel;  // 0..32
  int32_t FlashFrames;
  int32_t ShakeMode;  // 0 timed, 1 continuous
  int32_t ShakeStrength;
  int32_t ShakeSpeed;
  int32_t ShakeX;  // pixels, added to everything drawn
  int32_t ShakeY;  // pixels; every update sets it to 0
  int32_t ShakeFrames;
  int32_t WeatherX;  // 1/16 pixel, 0..5119
  int32_t WeatherY;  // 1/16 pixel, 0..2559
  int32_t AnimationId;
  int32_t AnimationTarget;   // character id
  int32_t AnimationCounter;  // frames played; two frames per animation frame
  bool AnimationRunning;
  bool AnimationWholeScreen;
  int32_t Weather;  // 0 none, 1 rain, 2 snow, 3 fog, 4 sand
  int32_t WeatherStrength;  // 0 weak, 1 medium, 2 strong

  // --- Not saved
  double FlashRepeatLevel = 0;  // the level a continuous flash restarts from
  int32_t FlashRepeatFrames = 0;
  int32_t LayerOpacity1 = 0;  // the fog or sand layers
  int32_t LayerOpacity2 = 0;

 private:
  // The character with a script character id; `found` is false for a live
  // event that the map does not have.
  static TZetgCharacter* FindCharacter(int32_t id, bool& found);
  // Draws a source rectangle at the 12 places that tile the weather over the screen.
  void DrawTiled(TGlimmerBoard& board, TGlimmerSheet& sheet, const TRect& source, int64_t x, int64_t y);
  void DrawParticles(TGlimmerBoard& board, int32_t maxLife, int32_t opacityStep, const TRect& source);
  void DrawLayers(TGlimmerBoard& board);
  void DrawGrains(TGlimmerBoard& board);

  TZetAnimationGraphic animationGraphic_;
  TGlimmerSheet streakSheet_;
  TGlimmerSheet noiseSheet_;
  // The 16x16 texture of noiseSheet_ tiled over the area each fog or sand
  // layer covers, with its palette and colours: one draw lays a whole layer,
  // the same pixels as drawing the texture tile by tile.
  TGlimmerSheet layerSheet_;
  std::array<TZetgWeatherParticle, kParticleCount + 1> particles_{};
};

}  // namespace kestrel
