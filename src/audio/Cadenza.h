// The flat Cadenza functions through which the game plays all music and sound
// effects. They act on one dispatcher object, never raise, and return false
// (0 for the position) when there is no object or the operation failed.
#pragma once

#include <cstdint>

#include "audio/AudioCadenza.h"

namespace kestrel {

// The one dispatcher, between CadenzaInitialize and CadenzaFinalize.
extern TAudioCadenza* CadenzaInstance;

// Creates the dispatcher and installs its housekeeping as the platform's
// audio pump; true when it created it, false when one existed.
bool CadenzaInitialize();
// Frees the dispatcher and removes the audio pump; true when there was one.
bool CadenzaFinalize();
bool CadenzaOpenMidi();
// Opens the WAV output with 16 sound channels.
bool CadenzaOpenWave();
bool CadenzaCloseWave();
// Plays a music file (null counts as no name).
bool CadenzaPlayMusic(const char* file);
bool CadenzaFadeInMusic(int32_t milliseconds);
bool CadenzaFadeOutMusic(int32_t milliseconds);
// Volume 0..100.
bool CadenzaSetMusicVolume(int32_t volume);
// Tempo in percent.
bool CadenzaSetMusicTempo(int32_t tempo);
// Balance 0..100 (50 centre).
bool CadenzaSetMusicBalance(int32_t balance);
bool CadenzaStopMusic();
bool CadenzaIsMusicPlaying();
bool CadenzaIsMusicLooped();
// Plays a sound effect once.
bool CadenzaPlaySound(const char* file, int32_t volume, int32_t tempo, int32_t balance);
bool CadenzaStopSounds();
// Preloads a sound and reserves its channel.
bool CadenzaLoadSound(const char* file);
bool CadenzaReleaseSound(const char* file);
// Seconds for WAV and MP3 music, ticks for MIDI; 0 without a dispatcher.
int32_t CadenzaGetMusicPosition();

}  // namespace kestrel
