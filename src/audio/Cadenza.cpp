/*
 * Puts the single TAudioCadenza behind flat functions that never let an exception out.
 * CadenzaInitialize creates the object and registers its Pump with the platform; every other
 * function reaches it through WithInstance, which returns false when there is no object or when
 * anything is thrown. CadenzaFinalize removes the pump before it deletes the object. After that,
 * every call returns false, or 0 for the position, until the next CadenzaInitialize.
 */
#include "audio/Cadenza.h"

#include <string>

#include "platform/AudioPump.h"

namespace kestrel {

TAudioCadenza* CadenzaInstance = nullptr;

namespace {

// A null C string becomes an empty name, because building a std::string from null is undefined.
std::string NameOf(const char* file) { return file ? std::string(file) : std::string(); }

// Runs `action` on the dispatcher; false without one or when anything escapes.
template <typename Action>
bool WithInstance(Action action) {
  if (CadenzaInstance == nullptr) return false;
  try {
    return action(*CadenzaInstance);
  } catch (...) {
    return false;
  }
}

}  // namespace

bool CadenzaInitialize() {
  // A second initialize keeps the existing dispatcher and reports false.
  if (CadenzaInstance != nullptr) return false;
  try {
    CadenzaInstance = new TAudioCadenza();
    // The pump checks the global on each run, so after Finalize clears it a late pump call does
    // nothing.
    platform::SetAudioPump([] {
      if (CadenzaInstance != nullptr) CadenzaInstance->Pump();
    });
    return true;
  } catch (...) {
    return false;
  }
}

bool CadenzaFinalize() {
  if (CadenzaInstance == nullptr) return false;
  // The pump goes first and the global is cleared before the delete, so no pump call can reach an
  // object being freed.
  platform::SetAudioPump(nullptr);
  TAudioCadenza* instance = CadenzaInstance;
  CadenzaInstance = nullptr;
  delete instance;
  return true;
}

bool CadenzaOpenMidi() {
  return WithInstance([](TAudioCadenza& a) { return a.OpenMidi(); });
}
bool CadenzaOpenWave() {
  return WithInstance([](TAudioCadenza& a) { return a.OpenWave(); });
}
bool CadenzaCloseWave() {
  return WithInstance([](TAudioCadenza& a) { return a.CloseWave(); });
}
bool CadenzaPlayMusic(const char* file) {
  return WithInstance([file](TAudioCadenza& a) { return a.PlayMusic(NameOf(file)); });
}
bool CadenzaFadeInMusic(int32_t milliseconds) {
  return WithInstance([milliseconds](TAudioCadenza& a) { return a.FadeInMusic(milliseconds); });
}
bool CadenzaFadeOutMusic(int32_t milliseconds) {
  return WithInstance([milliseconds](TAudioCadenza& a) { return a.FadeOutMusic(milliseconds); });
}
bool CadenzaSetMusicVolume(int32_t volume) {
  return WithInstance([volume](TAudioCadenza& a) { return a.SetMusicVolume(volume); });
}
bool CadenzaSetMusicTempo(int32_t tempo) {
  return WithInstance([tempo](TAudioCadenza& a) { return a.SetMusicTempo(tempo); });
}
bool CadenzaSetMusicBalance(int32_t balance) {
  return WithInstance([balance](TAudioCadenza& a) { return a.SetMusicBalance(balance); });
}
bool CadenzaStopMusic() {
  return WithInstance([](TAudioCadenza& a) { return a.StopMusic(); });
}
bool CadenzaIsMusicPlaying() {
  return WithInstance([](TAudioCadenza& a) { return a.IsMusicPlaying(); });
}
bool CadenzaIsMusicLooped() {
  return WithInstance([](TAudioCadenza& a) { return a.IsMusicLooped(); });
}
bool CadenzaPlaySound(const char* file, int32_t volume, int32_t tempo, int32_t balance) {
  // Capturing by reference is fine here because WithInstance runs the lambda before this function
  // returns.
  return WithInstance([&](TAudioCadenza& a) { return a.PlaySound(NameOf(file), volume, tempo, balance); });
}
bool CadenzaStopSounds() {
  return WithInstance([](TAudioCadenza& a) { return a.StopSounds(); });
}
bool CadenzaLoadSound(const char* file) {
  return WithInstance([file](TAudioCadenza& a) { return a.LoadSound(NameOf(file)); });
}
bool CadenzaReleaseSound(const char* file) {
  return WithInstance([file](TAudioCadenza& a) { return a.ReleaseSound(NameOf(file)); });
}
// Written out by hand because the failure value is 0 rather than false.
int32_t CadenzaGetMusicPosition() {
  if (CadenzaInstance == nullptr) return 0;
  try {
    return CadenzaInstance->GetMusicPosition();
  } catch (...) {
    return 0;
  }
}

}  // namespace kestrel
