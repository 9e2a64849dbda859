/*
 * Keeps the live system state of a saved game: scene id, switches and variables, message and face
 * settings, music memories, and per-slot overrides of the database's musics, sounds, transitions
 * and system graphic. An override is emptied (or set to kNoTransition) when it equals the
 * database, and the getters then fall back to the database record, or to a cleared one when no
 * database is loaded. Audio goes through a replaceable port that defaults to Cadenza, and the
 * system graphic through an owned port. While a record is read, reading_ makes Clear skip the
 * graphic and face loads, which run once after NormalizeLoaded.
 */
#include "world/ZGD_System.h"

#include <algorithm>

#include "audio/Cadenza.h"
#include "data/HelperUtils.h"
#include "data/RuntimeData.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"

namespace kestrel {

TZetgSystem* ZetgSystem = nullptr;

namespace {

// Chunk ids of the music overrides by system music number - 1.
constexpr int kMusicOverrideChunks[TZetgSystem::kMusicCount] = {71, 72, 73, 74, 79, 80, 81, 82};
// Sound overrides use chunks 91 onward in slot order, so chunk 93 is slot 2.
constexpr int kFirstSoundChunk = 91;
// Transition overrides use chunks 111 onward, one byte each.
constexpr int kFirstTransitionChunk = 111;

class TCadenzaSystemAudio : public TZetgSystemAudio {
 public:
  // Each call forwards to the matching Cadenza function with the file as a C string.
  void PlayMusic(const std::string& file) override { CadenzaPlayMusic(file.c_str()); }
  void FadeInMusic(int32_t milliseconds) override { CadenzaFadeInMusic(milliseconds); }
  void FadeOutMusic(int32_t milliseconds) override { CadenzaFadeOutMusic(milliseconds); }
  void StopMusic() override { CadenzaStopMusic(); }
  void SetMusicVolume(int32_t volume) override { CadenzaSetMusicVolume(volume); }
  void SetMusicTempo(int32_t tempo) override { CadenzaSetMusicTempo(tempo); }
  void SetMusicBalance(int32_t balance) override { CadenzaSetMusicBalance(balance); }
  void PlaySound(const std::string& file, int32_t volume, int32_t tempo, int32_t balance) override {
    CadenzaPlaySound(file.c_str(), volume, tempo, balance);
  }
  void LoadSound(const std::string& file) override { CadenzaLoadSound(file.c_str()); }
  void ReleaseSound(const std::string& file) override { CadenzaReleaseSound(file.c_str()); }
};

// Owns the system graphic; Graphic returns the address of its member, valid while this port
// exists.
class TOwnedSystemGraphic : public TZetgSystemGraphicPort {
 public:
  void LoadGraphics(const std::string& systemName, const std::string& system2Name,
                    const std::string& frameName) override {
    graphic_.LoadGraphics(systemName, system2Name, frameName);
  }
  void SetWallpaper(int32_t mode) override { graphic_.Wallpaper = mode; }
  void SetFont(int32_t setting) override { graphic_.SetFont(setting); }
  TZetSystemGraphic* Graphic() override { return &graphic_; }

 private:
  TZetSystemGraphic graphic_;
};

// The database's settings stand in for an absent database as cleared records,
// so that the live system never reads through a null global.
const TZetSystem& DataBaseSystem() {
  // A cleared record built once and shared by every caller.
  static const TZetSystem empty;
  return ZetSystem != nullptr ? *ZetSystem : empty;
}

void ClearMusicOverride(TZetMusic& music) {
  music.Clear();
  // The name is cleared as well, because an empty name is what MusicOf and SoundOf read as "no
  // override".
  music.Name.clear();
}

void ClearSoundOverride(TZetSound& sound) {
  sound.Clear();
  sound.Name.clear();
}

}  // namespace

// The port used when the constructor receives null.
std::unique_ptr<TZetgSystemGraphicPort> MakeSystemGraphic() { return std::make_unique<TOwnedSystemGraphic>(); }

TZetgSystemAudio& CadenzaSystemAudio() {
  // One instance, used by every system whose audio is not set.
  static TCadenzaSystemAudio audio;
  return audio;
}

// --- Lifetime and stream

TZetgSystem::TZetgSystem(std::unique_ptr<TZetgSystemGraphicPort> systemGraphic)
    : systemGraphic_(systemGraphic ? std::move(systemGraphic) : MakeSystemGraphic()) {
  // The face sheet is a square of kFaceSize; Clear then loads the graphic and the face.
  FaceSheet.SetSize(kFaceSize, kFaceSize);
  FaceSheet.Transparent = true;
  Clear();
}

void TZetgSystem::DefineField(int id, TCatalogVarData& data, bool) {
  // The ranges are checked before the switch, in this order: sounds, transitions, music chunks,
  // then the fixed ids.
  if (id >= kFirstSoundChunk && id < kFirstSoundChunk + kSoundCount) {
    data.DefineObject(&SoundOverrides[static_cast<size_t>(id - kFirstSoundChunk)]);
    return;
  }
  if (id >= kFirstTransitionChunk && id < kFirstTransitionChunk + kTransitionCount) {
    data.DefineBlock(&TransitionOverrides[static_cast<size_t>(id - kFirstTransitionChunk)], 1);
    return;
  }
  for (int i = 0; i < kMusicCount; ++i) {
    if (kMusicOverrideChunks[i] == id) {
      data.DefineObject(&MusicOverrides[static_cast<size_t>(i)]);
      return;
    }
  }
  // The second arguments match what Clear sets, for example 2 for the message position and 1 for
  // the last save slot.
  switch (id) {
    case 1: data.DefineBlock(&SceneId, 1); break;
    case 11: data.DefineInteger(&FrameCount, 0); break;
    case 21: data.DefineString(&SystemGraphicOverride, true); break;
    case 22: data.DefineInteger(&WallpaperOverride, 0); break;
    case 23: data.DefineInteger(&FontOverride, 0); break;
    case 31: data.DefineInteger(&SwitchCount, 0); break;
    case 32: data.DefineVector(&Switches); break;
    case 33: data.DefineInteger(&VariableCount, 0); break;
    case 34: data.DefineVector(&Variables); break;
    case 41: data.DefineInteger(&MessageTransparent, 0); break;
    case 42: data.DefineInteger(&MessagePosition, 2); break;
    case 43: data.DefineBoolean(&MessageAutoPosition, true); break;
    case 44: data.DefineBoolean(&MoveDuringScripts, false); break;
    case 51: data.DefineString(&FaceName, true); break;
    case 52: data.DefineInteger(&FaceIndex, 0); break;
    case 53: data.DefineInteger(&FaceRight, 0); break;
    case 54: data.DefineBoolean(&FaceMirrored, false); break;
    case 55: data.DefineBoolean(&ScriptMessage, false); break;
    case 61: data.DefineBoolean(&MusicStopped, false); break;
    case 75: data.DefineObject(&CurrentMusic); break;
    case 76: data.DefineObject(&VehicleMusicMemo); break;
    case 77: data.DefineObject(&BattleMusicMemo); break;
    case 78: data.DefineObject(&MemorizedMusic); break;
    case 121: data.DefineBoolean(&TeleportAllowed, true); break;
    case 122: data.DefineBoolean(&EscapeAllowed, true); break;
    case 123: data.DefineBoolean(&SaveAllowed, true); break;
    case 124: data.DefineBoolean(&MenuAllowed, true); break;
    case 125: data.DefineString(&BattleBackgroundName, true); break;
    case 131: data.DefineInteger(&SaveCount, 0); break;
    case 132: data.DefineInteger(&LastSaveSlot, 1); break;
    case 140: data.DefineBoolean(&BattleWaitMode, false); break;
    default: break;
  }
}

void TZetgSystem::Clear() {
  SceneId = 0;
  FrameCount = 0;
  SystemGraphicOverride.clear();
  WallpaperOverride = 0;
  FontOverride = 0;
  SwitchCount = 0;
  Switches.clear();
  // shrink_to_fit also gives back the arrays' memory.
  Switches.shrink_to_fit();
  VariableCount = 0;
  Variables.clear();
  Variables.shrink_to_fit();
  MessageTransparent = 0;
  MessagePosition = 2;
  MessageAutoPosition = true;
  MoveDuringScripts = false;
  FaceName.clear();
  FaceIndex = 0;
  FaceRight = 0;
  FaceMirrored = false;
  ScriptMessage = false;
  MusicStopped = false;
  CurrentMusic.Clear();
  VehicleMusicMemo.Clear();
  BattleMusicMemo.Clear();
  MemorizedMusic.Clear();
  for (TZetMusic& music : MusicOverrides) ClearMusicOverride(music);
  for (TZetSound& sound : SoundOverrides) ClearSoundOverride(sound);
  TransitionOverrides.fill(kNoTransition);
  TeleportAllowed = true;
  EscapeAllowed = true;
  SaveAllowed = true;
  MenuAllowed = true;
  BattleBackgroundName.clear();
  SaveCount = 0;
  LastSaveSlot = 1;
  BattleWaitMode = false;
  // The battle terrain has no chunk in DefineField, so only Clear sets it.
  BattleTerrain = 0;

  // While a record is read, the graphic and the face are loaded once, after it.
  if (!reading_) ReloadSystemGraphic();
  // With the overrides just emptied, the four interface sounds preloaded here are the database's.
  PreloadUISounds();
  if (!reading_) LoadFace();
}

void TZetgSystem::LoadFromStream(TStream& stream) {
  {
    const TScopedValue<bool> reading(reading_, true);
    TCatalogBaseItem::LoadFromStream(stream);
  }
  // The values are capped first; the graphic and the face are then loaded once for the whole
  // record.
  NormalizeLoaded();
  ReloadSystemGraphic();
  LoadFace();
}

void TZetgSystem::NormalizeLoaded() {
  // The blocks hold the entries; a count chunk that disagrees with its block
  // cannot make an array longer than what the file holds or than the caps.
  if (Switches.size() > static_cast<size_t>(kMaxSwitchId)) Switches.resize(static_cast<size_t>(kMaxSwitchId));
  if (Variables.size() > static_cast<size_t>(kMaxVariableId)) Variables.resize(static_cast<size_t>(kMaxVariableId));
  SwitchCount = static_cast<int32_t>(Switches.size());
  VariableCount = static_cast<int32_t>(Variables.size());
  // Values other units index with: a damaged save must not point them outside their range.
  if (SceneId > kLastSceneId) SceneId = 0;
  if (LastSaveSlot < 1 || LastSaveSlot > kSlotCount) LastSaveSlot = 1;
}

void TZetgSystem::SetAudio(TZetgSystemAudio* audio) { audio_ = audio; }

// With no audio set, the Cadenza port is used.
TZetgSystemAudio& TZetgSystem::Audio() const { return audio_ != nullptr ? *audio_ : CadenzaSystemAudio(); }

// --- System graphic and face

std::string TZetgSystem::SystemGraphicName() const {
  // A non-empty graphic name marks the override; wallpaper and font overrides count only while it
  // is set, so with an empty name a nonzero WallpaperOverride is ignored.
  return SystemGraphicOverride.empty() ? DataBaseSystem().SystemGraphic : SystemGraphicOverride;
}

// The second system graphic always comes from the database.
std::string TZetgSystem::System2GraphicName() const { return DataBaseSystem().System2Graphic; }

int32_t TZetgSystem::WallpaperMode() const {
  return SystemGraphicOverride.empty() ? DataBaseSystem().WallpaperMode : WallpaperOverride;
}

int32_t TZetgSystem::FontSetting() const {
  return SystemGraphicOverride.empty() ? DataBaseSystem().FontSetting : FontOverride;
}

void TZetgSystem::SetSystemGraphic(const std::string& name, int32_t wallpaper, int32_t font) {
  const TZetSystem& db = DataBaseSystem();
  // When all three equal the database's, the override is cleared so the getters fall back to the
  // database.
  if (name == db.SystemGraphic && wallpaper == db.WallpaperMode && font == db.FontSetting) {
    SystemGraphicOverride.clear();
    WallpaperOverride = 0;
    FontOverride = 0;
  } else {
    SystemGraphicOverride = name;
    WallpaperOverride = wallpaper;
    FontOverride = font;
  }
  ReloadSystemGraphic();
}

void TZetgSystem::ReloadSystemGraphic() {
  const TZetSystem& db = DataBaseSystem();
  // The frame picture is loaded only when the database's ShowFrame is nonzero.
  const std::string frame = db.ShowFrame != 0 ? db.FramePicture : std::string();
  systemGraphic_->LoadGraphics(SystemGraphicName(), System2GraphicName(), frame);
  systemGraphic_->SetWallpaper(WallpaperMode());
  systemGraphic_->SetFont(FontSetting());
}

void TZetgSystem::LoadFace() {
  if (FaceName.empty()) {
    FaceSheet.Clear();
    return;
  }
  // The face graphic holds 4 columns; a negative index (only from a damaged
  // save) is taken as cell 0 rather than a cell left of or above the image.
  // A row far below any image (only from a damaged save) stops at a bound that cannot overflow.
  const int32_t index = std::max(FaceIndex, 0);
  // Faces sit in 4 columns: index 5 is column 1, row 1, giving origin (kFaceSize, kFaceSize).
  const TPoint origin{(index % 4) * kFaceSize, std::min(index / 4, kMaxFaceRow) * kFaceSize};
  FaceSheet.LoadFromFileAt(FindImageFile("FaceSet", FaceName), origin, true);
  if (FaceMirrored) FaceSheet.Mirror();
}

// --- Switches and variables

uint8_t TZetgSystem::GetSwitch(int32_t id) const {
  // Id 0, or an id beyond the count or the array, reads as 0.
  if (id < 1 || id > SwitchCount || static_cast<size_t>(id) > Switches.size()) return 0;
  return Switches[static_cast<size_t>(id - 1)];
}

void TZetgSystem::SetSwitch(int32_t id, uint8_t value) {
  if (id < 1 || id > kMaxSwitchId) return;
  // Writing past the count grows both arrays: SetSwitch(30) with 20 switches zero-fills 21..29,
  // then sets 30. Ids above the cap are ignored.
  if (id > SwitchCount) SetSwitchCount(id);
  Switches[static_cast<size_t>(id - 1)] = value;
}

int32_t TZetgSystem::GetVariable(int32_t id) const {
  if (id < 1 || id > VariableCount || static_cast<size_t>(id) > Variables.size()) return 0;
  return Variables[static_cast<size_t>(id - 1)];
}

void TZetgSystem::SetVariable(int32_t id, int32_t value) {
  if (id < 1 || id > kMaxVariableId) return;
  if (id > VariableCount) SetVariableCount(id);
  Variables[static_cast<size_t>(id - 1)] = value;
}

void TZetgSystem::SetSwitchCount(int32_t n) {
  // Counts are clamped to 0..the cap, and new entries are 0.
  n = std::clamp(n, 0, kMaxSwitchId);
  Switches.resize(static_cast<size_t>(n), 0);
  SwitchCount = n;
}

void TZetgSystem::SetVariableCount(int32_t n) {
  n = std::clamp(n, 0, kMaxVariableId);
  Variables.resize(static_cast<size_t>(n), 0);
  VariableCount = n;
}

// --- Music and sound

std::string TZetgSystem::MusicFilePath(const std::string& name) { return FindMusicFile(name); }

std::string TZetgSystem::SoundFilePath(const std::string& name) { return FindSoundFile(name); }

void TZetgSystem::PlayMusic(const TZetMusic& music, bool force) {
  // Copied first: `music` may be CurrentMusic itself or one of the memories.
  TZetMusic next;
  next.Assign(music);
  TZetgSystemAudio& audio = Audio();
  // The file is restarted only when forced, stopped or differently named; otherwise the same track
  // keeps playing and only volume, tempo and balance change.
  if (force || MusicStopped || CurrentMusic.Name != next.Name) {
    // The kOff name stops the music instead of playing a file.
    if (next.Name != TZetMusic::kOff) {
      audio.PlayMusic(MusicFilePath(next.Name));
      audio.FadeInMusic(next.FadeIn);
    } else {
      audio.StopMusic();
    }
  }
  audio.SetMusicVolume(next.Volume);
  audio.SetMusicTempo(next.Tempo);
  audio.SetMusicBalance(next.Balance);
  CurrentMusic.Assign(next);
  MusicStopped = false;
  // Loading the file must not count as lag.
  if (MainDraw != nullptr) MainDraw->ResetTiming();
}

void TZetgSystem::FadeOutMusic(int32_t milliseconds) {
  // A second fade while the music is stopped does nothing.
  if (MusicStopped) return;
  Audio().FadeOutMusic(milliseconds);
  MusicStopped = true;
}

void TZetgSystem::StopMusic() {
  Audio().StopMusic();
  MusicStopped = true;
}

void TZetgSystem::PlaySound(const TZetSound& sound) {
  // The kOff name plays nothing.
  if (sound.Name == TZetMusic::kOff) return;
  Audio().PlaySound(SoundFilePath(sound.Name), sound.Volume, sound.Tempo, sound.Balance);
}

void TZetgSystem::PreloadUISounds() {
  TZetgSystemAudio& audio = Audio();
  // Slots 0 to 3 are the interface sounds, read through SoundOf so overrides count.
  for (int i = 0; i < 4; ++i) audio.LoadSound(SoundFilePath(SoundOf(i).Name));
}

// The index is not checked; it must be a valid slot.
const TZetMusic& TZetgSystem::MusicOf(int index) const {
  const TZetMusic& own = MusicOverrides[static_cast<size_t>(index)];
  return own.Name.empty() ? DataBaseSystem().Musics[static_cast<size_t>(index)] : own;
}

const TZetSound& TZetgSystem::SoundOf(int index) const {
  const TZetSound& own = SoundOverrides[static_cast<size_t>(index)];
  return own.Name.empty() ? DataBaseSystem().Sounds[static_cast<size_t>(index)] : own;
}

uint8_t TZetgSystem::TransitionOf(int index) const {
  const uint8_t own = TransitionOverrides[static_cast<size_t>(index)];
  return own == kNoTransition ? DataBaseSystem().Transitions[static_cast<size_t>(index)] : own;
}

void TZetgSystem::SetMusicOverride(int index, const TZetMusic& music) {
  TZetMusic& own = MusicOverrides[static_cast<size_t>(index)];
  // Music equal to the database's clears the override, so MusicOf falls back.
  if (music.Equals(DataBaseSystem().Musics[static_cast<size_t>(index)]))
    own.Name.clear();
  else
    own.Assign(music);
}

void TZetgSystem::SetSoundOverride(int index, const TZetSound& sound) {
  // The four interface sounds (cursor, decision, cancel, buzzer) stay preloaded.
  const bool preloaded = index < 4;
  // The old file is released before the change and the new one loaded after it, so the preloaded
  // set follows the current four sounds.
  if (preloaded) Audio().ReleaseSound(SoundFilePath(SoundOf(index).Name));
  TZetSound& own = SoundOverrides[static_cast<size_t>(index)];
  if (sound.Equals(DataBaseSystem().Sounds[static_cast<size_t>(index)])) {
    own.Name.clear();
  } else {
    own.Assign(sound);
  }
  if (preloaded) Audio().LoadSound(SoundFilePath(SoundOf(index).Name));
}

void TZetgSystem::SetTransitionOverride(int index, uint8_t kind) {
  // A kind equal to the database's is stored as kNoTransition, so TransitionOf falls back.
  TransitionOverrides[static_cast<size_t>(index)] =
      kind == DataBaseSystem().Transitions[static_cast<size_t>(index)] ? kNoTransition : kind;
}

}  // namespace kestrel
