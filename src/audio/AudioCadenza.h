// The audio dispatcher: owns the MIDI, WAV and MP3 players, picks the player
// for each piece of music and hands out the sixteen sound-effect channels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/MusicPlayer.h"
#include "audio/WavePlayer.h"

namespace kestrel {

// Every operation catches every exception and reports failure as false (0
// for the position): no audio failure reaches the game.
class TAudioCadenza {
 public:
  static constexpr int kSoundChannelCount = 16;

  // Makes the MP3 player (left absent when that fails); MIDI and WAV open later.
  TAudioCadenza();
  // Frees the MP3 player, then closes MIDI and WAV.
  ~TAudioCadenza();
  TAudioCadenza(const TAudioCadenza&) = delete;
  TAudioCadenza& operator=(const TAudioCadenza&) = delete;

  // Makes the MIDI player when absent; false when there is no MIDI output.
  bool OpenMidi();
  // Makes the WAV player when absent and gives it 16 sound channels.
  bool OpenWave();
  bool CloseMidi();
  // Frees the WAV player with its sounds and clears every reservation.
  bool CloseWave();
  // Plays a music file, chosen by its first bytes ("MThd", "RIFF") and else by a ".mp3" extension.
  bool PlayMusic(const std::string& fileName);
  bool StopMusic();
  bool FadeInMusic(int32_t milliseconds);
  bool FadeOutMusic(int32_t milliseconds);
  // Volume 0..100 on every music player.
  bool SetMusicVolume(int32_t volume);
  // Tempo in percent on every music player.
  bool SetMusicTempo(int32_t tempo);
  // Balance 0..100 (50 centre) on every music player.
  bool SetMusicBalance(int32_t balance);
  bool IsMusicPlaying();
  // True when MIDI or MP3 music has reached its end at least once.
  bool IsMusicLooped();
  // The first channel holding `expandedName` (compared exactly), else -1; an empty channel holds no name.
  int FindSound(const std::string& expandedName);
  // The first reserved channel holding `expandedName`, else -1.
  int FindReservedSound(const std::string& expandedName);
  // A free channel, else the one after the last handed out; -1 without a WAV player.
  int AllocChannel();
  // Plays a sound effect once (volume 0..100, tempo percent, balance 0..100).
  bool PlaySound(const std::string& fileName, int32_t volume, int32_t tempo, int32_t balance);
  bool StopSounds();
  // Preloads a sound into a channel and reserves the channel.
  bool LoadSound(const std::string& fileName);
  // Ends the reservation of the channel that holds the sound; the sound stays loaded.
  bool ReleaseSound(const std::string& fileName);
  // Seconds for WAV and MP3 music, sequencer ticks for MIDI; 0 when nothing plays.
  int32_t GetMusicPosition();
  // The 50 ms housekeeping of every player (fades); run from the frame wait.
  void Pump();

  // The WAV player, or null while it is closed.
  TWavePlayer* WavePlayer() { return wave_.get(); }
  bool IsReserved(int channel) const { return reserved_[channel]; }
  int LastChannel() const { return lastChannel_; }

 private:
  std::unique_ptr<TMusicPlayer> midi_;
  std::unique_ptr<TWavePlayer> wave_;
  std::unique_ptr<TMusicPlayer> mp3_;
  bool reserved_[kSoundChannelCount] = {};
  int lastChannel_ = 0;
};

// The full path of `fileName` (relative names are taken from the current folder); "" stays "".
std::string ExpandFileName(const std::string& fileName);

}  // namespace kestrel
