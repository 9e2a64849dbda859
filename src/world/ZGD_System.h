// The running game's system state: scene id, frame counter, switches and
// variables, message and face options, the system musics, sounds, graphic and
// transitions that scripts may change, and the permission flags.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/Catalog.h"
#include "data/ZD_System.h"
#include "graphics/GlimmerSheet.h"

namespace kestrel {

class TZetSystemGraphic;

// The audio calls the live system makes. The default form forwards to the
// Cadenza functions; tests put a recorder in its place.
class TZetgSystemAudio {
 public:
  virtual ~TZetgSystemAudio() = default;
  virtual void PlayMusic(const std::string& file) = 0;
  virtual void FadeInMusic(int32_t milliseconds) = 0;
  virtual void FadeOutMusic(int32_t milliseconds) = 0;
  virtual void StopMusic() = 0;
  virtual void SetMusicVolume(int32_t volume) = 0;
  virtual void SetMusicTempo(int32_t tempo) = 0;
  virtual void SetMusicBalance(int32_t balance) = 0;
  virtual void PlaySound(const std::string& file, int32_t volume, int32_t tempo, int32_t balance) = 0;
  virtual void LoadSound(const std::string& file) = 0;
  virtual void ReleaseSound(const std::string& file) = 0;
};

// The audio calls forwarded to the Cadenza functions, whose results are ignored.
TZetgSystemAudio& CadenzaSystemAudio();

// What the live system needs of the system graphic it owns: loading the
// sheets by asset name (not yet resolved) and the wallpaper and font settings.
class TZetgSystemGraphicPort {
 public:
  virtual ~TZetgSystemGraphicPort() = default;
  // Loads the system, second system and (when not empty) frame graphics; raises on a missing file.
  virtual void LoadGraphics(const std::string& systemName, const std::string& system2Name,
                            const std::string& frameName) = 0;
  // Window background mode: 0 stretched, otherwise tiled.
  virtual void SetWallpaper(int32_t mode) = 0;
  virtual void SetFont(int32_t setting) = 0;
  // The system graphic that windows draw with, or null when there is none (a test's stand-in).
  virtual TZetSystemGraphic* Graphic() = 0;
};

// A port owning the game's real system graphic.
std::unique_ptr<TZetgSystemGraphicPort> MakeSystemGraphic();

// The live system state, saved as chunk 101 of a save file. Settings the
// database's system record defines are stored only as overrides: empty (or
// 255 for a transition) while they equal the database's value.
class TZetgSystem : public TCatalogBaseItem {
 public:
  static constexpr int kMusicCount = TZetSystem::kMusicCount;
  static constexpr int kSoundCount = TZetSystem::kSoundCount;
  static constexpr int kTransitionCount = TZetSystem::kTransitionCount;
  // Highest switch or variable id the arrays grow to; writes above it are ignored.
  static constexpr int32_t kMaxSwitchId = 100000;
  static constexpr int32_t kMaxVariableId = 100000;
  // A transition override that stands for the database's transition.
  static constexpr uint8_t kNoTransition = 255;
  static constexpr int32_t kFaceSize = 48;  // pixels
  static constexpr int32_t kMaxFaceRow = 100000;
  static constexpr uint8_t kLastSceneId = 8;
  static constexpr int32_t kSlotCount = 15;

  // Creates the owned objects and clears. Without a port it owns the real
  // system graphic (MakeSystemGraphic).
  explicit TZetgSystem(std::unique_ptr<TZetgSystemGraphicPort> systemGraphic = nullptr);
  TZetgSystem(const TZetgSystem&) = delete;
  TZetgSystem& operator=(const TZetgSystem&) = delete;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // The new-game state; then reloads the system graphic, preloads the four
  // interface sounds and reloads the face.
  void Clear() override;
  // Reads the record (clearing first), then reloads the system graphic and the face once.
  void LoadFromStream(TStream& stream) override;

  // Routes the audio calls to `audio`; null restores the Cadenza functions.
  void SetAudio(TZetgSystemAudio* audio);
  // The owned system graphic through which windows draw; null under a test's stand-in.
  TZetSystemGraphic* SystemGraphic() const { return systemGraphic_->Graphic(); }
  // The port the system graphic is reloaded through.
  TZetgSystemGraphicPort& SystemGraphicPort() const { return *systemGraphic_; }

  // --- System graphic and face
  // The override's name when set, else the database's system graphic.
  std::string SystemGraphicName() const;
  // The database's second system graphic.
  std::string System2GraphicName() const;
  // Chunk 22 while the override is set, else the database's wallpaper mode.
  int32_t WallpaperMode() const;
  // Chunk 23 while the override is set, else the database's font setting.
  int32_t FontSetting() const;
  // Stores the three values as an override (cleared when all equal the database's), then reloads the graphic.
  void SetSystemGraphic(const std::string& name, int32_t wallpaper, int32_t font);
  // Loads the face cell of FaceName / FaceIndex into FaceSheet (mirrored when
  // asked); clears the sheet when there is no face name.
  void LoadFace();
  // True when a face name is set and the message window was opened by a script.
  bool FaceVisible() const { return !FaceName.empty() && ScriptMessage; }

  // --- Switches and variables (ids from 1)
  // The switch's byte; 0 for an id outside 1..SwitchCount.
  uint8_t GetSwitch(int32_t id) const;
  // Stores a switch, growing the array to `id` entries; ids below 1 or above kMaxSwitchId are ignored.
  void SetSwitch(int32_t id, uint8_t value);
  // The variable's value; 0 for an id outside 1..VariableCount.
  int32_t GetVariable(int32_t id) const;
  // Stores a variable, growing the array to `id` entries; ids below 1 or above kMaxVariableId are ignored.
  void SetVariable(int32_t id, int32_t value);
  // Resizes the switch array to n entries (0..kMaxSwitchId), new entries 0.
  void SetSwitchCount(int32_t n);
  // Resizes the variable array to n entries (0..kMaxVariableId), new entries 0.
  void SetVariableCount(int32_t n);

  // --- Music and sound
  // The music file found for the name in folder "Music".
  static std::string MusicFilePath(const std::string& name);
  // The sound file found for the name in folder "Sound".
  static std::string SoundFilePath(const std::string& name);
  // Plays a music: restarts it only when forced, stopped, or another piece;
  // always applies its volume, tempo and balance.
  void PlayMusic(const TZetMusic& music, bool force = false);
  // Starts a fade-out unless the music is already stopped.
  void FadeOutMusic(int32_t milliseconds);
  void StopMusic();
  // Plays a sound effect unless its name is exactly "(OFF)".
  void PlaySound(const TZetSound& sound);
  // Preloads the cursor, decision, cancel and buzzer sounds.
  void PreloadUISounds();

  // System musics: the override while its name is set, else the database's.
  const TZetMusic& TitleMusic() const { return MusicOf(0); }
  const TZetMusic& BattleMusic() const { return MusicOf(1); }
  const TZetMusic& VictoryMusic() const { return MusicOf(2); }
  const TZetMusic& InnMusic() const { return MusicOf(3); }
  const TZetMusic& Vehicle1Music() const { return MusicOf(4); }
  const TZetMusic& Vehicle2Music() const { return MusicOf(5); }
  const TZetMusic& Vehicle3Music() const { return MusicOf(6); }
  const TZetMusic& GameOverMusic() const { return MusicOf(7); }
  // Setters: a music equal to the database's clears the override's name only.
  void SetBattleMusic(const TZetMusic& music) { SetMusicOverride(1, music); }
  void SetVictoryMusic(const TZetMusic& music) { SetMusicOverride(2, music); }
  void SetInnMusic(const TZetMusic& music) { SetMusicOverride(3, music); }
  void SetVehicle1Music(const TZetMusic& music) { SetMusicOverride(4, music); }
  void SetVehicle2Music(const TZetMusic& music) { SetMusicOverride(5, music); }
  void SetVehicle3Music(const TZetMusic& music) { SetMusicOverride(6, music); }
  void SetGameOverMusic(const TZetMusic& music) { SetMusicOverride(7, music); }

  // System sounds: the override while its name is set, else the database's.
  const TZetSound& CursorSound() const { return SoundOf(0); }
  const TZetSound& DecisionSound() const { return SoundOf(1); }
  const TZetSound& CancelSound() const { return SoundOf(2); }
  const TZetSound& BuzzerSound() const { return SoundOf(3); }
  const TZetSound& BattleStartSound() const { return SoundOf(4); }
  const TZetSound& EscapeSound() const { return SoundOf(5); }
  const TZetSound& EnemyAttackSound() const { return SoundOf(6); }
  const TZetSound& EnemyDamagedSound() const { return SoundOf(7); }
  const TZetSound& AllyDamagedSound() const { return SoundOf(8); }
  const TZetSound& EvasionSound() const { return SoundOf(9); }
  const TZetSound& EnemyDefeatedSound() const { return SoundOf(10); }
  const TZetSound& ItemUseSound() const { return SoundOf(11); }
  // Setters: a sound equal to the database's clears the override's name only.
  // The four interface sounds are released and preloaded again.
  void SetCursorSound(const TZetSound& sound) { SetSoundOverride(0, sound); }
  void SetDecisionSound(const TZetSound& sound) { SetSoundOverride(1, sound); }
  void SetCancelSound(const TZetSound& sound) { SetSoundOverride(2, sound); }
  void SetBuzzerSound(const TZetSound& sound) { SetSoundOverride(3, sound); }
  void SetBattleStartSound(const TZetSound& sound) { SetSoundOverride(4, sound); }
  void SetEscapeSound(const TZetSound& sound) { SetSoundOverride(5, sound); }
  void SetEnemyAttackSound(const TZetSound& sound) { SetSoundOverride(6, sound); }
  void SetEnemyDamagedSound(const TZetSound& sound) { SetSoundOverride(7, sound); }
  void SetAllyDamagedSound(const TZetSound& sound) { SetSoundOverride(8, sound); }
  void SetEvasionSound(const TZetSound& sound) { SetSoundOverride(9, sound); }
  void SetEnemyDefeatedSound(const TZetSound& sound) { SetSoundOverride(10, sound); }
  void SetItemUseSound(const TZetSound& sound) { SetSoundOverride(11, sound); }

  // Screen transitions: the override unless it is 255, else the database's.
  uint8_t TeleportEraseTransition() const { return TransitionOf(0); }
  uint8_t TeleportShowTransition() const { return TransitionOf(1); }
  uint8_t BattleStartEraseTransition() const { return TransitionOf(2); }
  uint8_t BattleStartShowTransition() const { return TransitionOf(3); }
  uint8_t BattleEndEraseTransition() const { return TransitionOf(4); }
  uint8_t BattleEndShowTransition() const { return TransitionOf(5); }
  // Setters: the database's kind is stored as 255.
  void SetTeleportEraseTransition(uint8_t kind) { SetTransitionOverride(0, kind); }
  void SetTeleportShowTransition(uint8_t kind) { SetTransitionOverride(1, kind); }
  void SetBattleStartEraseTransition(uint8_t kind) { SetTransitionOverride(2, kind); }
  void SetBattleStartShowTransition(uint8_t kind) { SetTransitionOverride(3, kind); }
  void SetBattleEndEraseTransition(uint8_t kind) { SetTransitionOverride(4, kind); }
  void SetBattleEndShowTransition(uint8_t kind) { SetTransitionOverride(5, kind); }

  // --- Fields (chunk ids in the save record)
  uint8_t SceneId;  // 0 field, 1 menu, 2 battle, 3 shop, 4 name, 5 save/load, 6 title, 7 game over, 8 debug
  int32_t FrameCount;  // passes of the main loop
  std::string SystemGraphicOverride;
  int32_t WallpaperOverride;
  int32_t FontOverride;
  int32_t SwitchCount;
  std::vector<uint8_t> Switches;  // switch n is byte n - 1
  int32_t VariableCount;
  std::vector<int32_t> Variables;  // variable n is entry n - 1
  int32_t MessageTransparent;
  int32_t MessagePosition;  // 0 top, 1 middle, 2 bottom
  bool MessageAutoPosition;
  bool MoveDuringScripts;
  std::string FaceName;  // folder "FaceSet"
  int32_t FaceIndex;     // column FaceIndex mod 4, row FaceIndex div 4
  int32_t FaceRight;     // non-zero: the face at the window's right side
  bool FaceMirrored;
  TGlimmerSheet FaceSheet;  // 48x48, index 0 transparent; not saved
  bool ScriptMessage;
  bool MusicStopped;
  TZetMusic CurrentMusic;
  TZetMusic VehicleMusicMemo;
  TZetMusic BattleMusicMemo;
  TZetMusic MemorizedMusic;
  // Overrides by system music number - 1 (chunks 71-74, 79-82).
  std::array<TZetMusic, kMusicCount> MusicOverrides;
  // Overrides by system sound number - 1 (chunks 91-102).
  std::array<TZetSound, kSoundCount> SoundOverrides;
  // Overrides by transition number - 1 (chunks 111-116); 255 = the database's.
  std::array<uint8_t, kTransitionCount> TransitionOverrides;
  bool TeleportAllowed;
  bool EscapeAllowed;
  bool SaveAllowed;
  bool MenuAllowed;
  std::string BattleBackgroundName;
  int32_t SaveCount;     // saves made in this game
  int32_t LastSaveSlot;  // 1..15
  bool BattleWaitMode;
  int32_t BattleTerrain;  // not saved

 private:
  const TZetMusic& MusicOf(int index) const;
  const TZetSound& SoundOf(int index) const;
  uint8_t TransitionOf(int index) const;
  void SetMusicOverride(int index, const TZetMusic& music);
  void SetSoundOverride(int index, const TZetSound& sound);
  void SetTransitionOverride(int index, uint8_t kind);
  // Gives the system graphic the names, wallpaper mode and font in effect.
  void ReloadSystemGraphic();
  // After a load: makes each array's count its length within the caps, and
  // puts a scene id above 8 back to the field and a save slot outside 1..15 back to 1.
  void NormalizeLoaded();
  TZetgSystemAudio& Audio() const;

  std::unique_ptr<TZetgSystemGraphicPort> systemGraphic_;
  TZetgSystemAudio* audio_ = nullptr;
  bool reading_ = false;  // inside LoadFromStream
};

// The live system state, created by the save data.
extern TZetgSystem* ZetgSystem;

}  // namespace kestrel
