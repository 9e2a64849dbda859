/*
 * Puts optional MP3, MIDI and wave players behind one interface whose player calls turn exceptions
 * into false, -1 or 0 results. PlayMusic stops all music, then routes a file by its first four
 * bytes: "MThd" goes to MIDI and "RIFF" to the wave player's music buffer, and otherwise the
 * ".mp3" extension decides. The MP3 player is created in the constructor, while OpenMidi and
 * OpenWave must run before MIDI or wave files can play. Sounds use the wave channels, and
 * reserved_ marks channels pinned by LoadSound so that AllocChannel prefers other channels. Pump
 * drives the players' housekeeping.
 */
#include "audio/AudioCadenza.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace kestrel {

namespace {

// Reads the first four bytes of a file; raises when it has fewer or cannot be opened.
std::string FirstFourBytes(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw EFOpenError("Cannot open file \"" + path + "\"");
  char bytes[4];
  const size_t read = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  // Files shorter than four bytes raise here, and PlayMusic turns that into false.
  if (read != sizeof bytes) throw EReadError("Stream read error");
  return std::string(bytes, sizeof bytes);
}

std::string LowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // Lowercases only ASCII A–Z, so ".MP3" becomes ".mp3" whatever the locale, and other bytes are
  // left as they are.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return ext;
}

int32_t WholeSeconds(double seconds) {
  // NaN and infinities give 0. Other values are truncated toward zero and clamped to the int32
  // range: 3.9 gives 3, −1.5 gives −1, and 1e12 gives 2147483647.
  if (!std::isfinite(seconds)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(seconds), -2147483648.0, 2147483647.0));
}

}  // namespace

// Gives the normalized absolute form, so "a/../b.wav" run from /g becomes "/g/b.wav". Sound
// channels are matched on this form, so one file named two ways maps to the same channel. An empty
// name stays empty, and a name that cannot be made absolute is returned unchanged.
std::string ExpandFileName(const std::string& fileName) {
  if (fileName.empty()) return "";
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(fileName, error);
  if (error) return fileName;
  return full.lexically_normal().string();
}

// If the MP3 player cannot be created, mp3_ stays empty and PlayMusic then refuses MP3 files.
TAudioCadenza::TAudioCadenza() {
  try {
    mp3_ = CreateMP3Player();
  } catch (...) {
    mp3_.reset();
  }
}

TAudioCadenza::~TAudioCadenza() {
  mp3_.reset();
  CloseMidi();
  CloseWave();
}

bool TAudioCadenza::OpenMidi() {
  try {
    // Repeated calls keep the existing player and only report success.
    if (!midi_) midi_ = CreateMidiPlayer();
    return true;
  } catch (...) {
    return false;
  }
}

bool TAudioCadenza::OpenWave() {
  try {
    if (!wave_) wave_ = std::make_unique<TWavePlayer>();
    // The channel count is applied on every call, including calls that find the player already
    // open.
    wave_->SetChannelCount(kSoundChannelCount);
    return true;
  } catch (...) {
    return false;
  }
}

bool TAudioCadenza::CloseMidi() {
  midi_.reset();
  return true;
}

bool TAudioCadenza::CloseWave() {
  wave_.reset();
  // The reservations belonged to the sounds of the player just freed.
  std::fill(std::begin(reserved_), std::end(reserved_), false);
  return true;
}

bool TAudioCadenza::PlayMusic(const std::string& fileName) {
  try {
    StopMusic();
    const std::string path = ExpandFileName(fileName);
    const std::string head = FirstFourBytes(path);
    // The magic bytes are checked before the extension. For example, a file starting with "MThd"
    // while MIDI is closed falls through to the extension test and is refused unless its name ends
    // in ".mp3".
    if (head == "MThd" && midi_) {
      midi_->PlayFile(path);
      return true;
    }
    if (head == "RIFF" && wave_) {
      wave_->MusicBuffer().LoadFromFile(path);
      wave_->MusicBuffer().Play(100, 100, 50, true);
      return true;
    }
    if (LowerExtension(path) == ".mp3" && mp3_) {
      mp3_->PlayFile(path);
      return true;
    }
    return false;
  } catch (...) {
    return false;
  }
}

bool TAudioCadenza::StopMusic() {
  try {
    if (mp3_) mp3_->Stop();
    if (wave_) wave_->MusicBuffer().Stop();
    if (midi_) midi_->Stop();
    return true;
  } catch (...) {
    return false;
  }
}

bool TAudioCadenza::FadeInMusic(int32_t milliseconds) {
  try {
    if (mp3_) mp3_->FadeIn(milliseconds);
    if (wave_) wave_->MusicBuffer().FadeIn(milliseconds);
    if (midi_) midi_->FadeIn(milliseconds);
    return true;
  } catch (...) {
    return false;
  }
}

bool TAudioCadenza::FadeOutMusic(int32_t milliseconds) {
  try {
    if (mp3_) mp3_->FadeOut(milliseconds);
    if (wave_) wave_->MusicBuffer().FadeOut(milliseconds);
    if (midi_) midi_->FadeOut(milliseconds);
    return true;
  } catch (...) {
    return false;
  }
}

bool TAudioCadenza::SetMusicVolume(int32_t volume) {
  try {
    if (mp3_) mp3_->SetVolume(volume);
    if (wave_) wave_->MusicBuffer().SetVolume(TWaveBuffer::kAllBuffers, volume);
    if (midi_) midi_->SetVolume(volume);
    return true;
  } catch (...) {
    return false;
  }
}

bool TAudioCadenza::SetMusicTempo(int32_t tempo) {
  try {
    if (mp3_) mp3_->SetTempo(tempo);
    if (wave_) wave_->MusicBuffer().SetTempo(TWaveBuffer::kAllBuffers, tempo);
    if (midi_) midi_->SetTempo(tempo);
    return true;
  } catch (...) {
    return false;
  }
}

bool TAudioCadenza::SetMusicBalance(int32_t balance) {
  try {
    if (mp3_) mp3_->SetBalance(balance);
    if (wave_) wave_->MusicBuffer().SetBalance(TWaveBuffer::kAllBuffers, balance);
    if (midi_) midi_->SetBalance(balance);
    return true;
  } catch (...) {
    return false;
  }
}

bool TAudioCadenza::IsMusicPlaying() {
  try {
    return (mp3_ && mp3_->IsPlaying()) || (wave_ && wave_->MusicBuffer().IsPlaying()) ||
           (midi_ && midi_->IsPlaying());
  } catch (...) {
    return false;
  }
}

bool TAudioCadenza::IsMusicLooped() {
  try {
    // Only the MP3 and MIDI players are asked, so looping music in the wave buffer is not reported
    // here.
    return (mp3_ && mp3_->IsLooped()) || (midi_ && midi_->IsLooped());
  } catch (...) {
    return false;
  }
}

int TAudioCadenza::FindSound(const std::string& expandedName) {
  try {
    if (!wave_) return -1;
    // The loop is bounded both by the constant and by the player's real channel count, so a player
    // with fewer channels is never indexed past its end.
    for (int c = 0; c < kSoundChannelCount && c < wave_->ChannelCount(); ++c) {
      const std::string& held = wave_->GetChannel(c).FileName();
      // Channels with no file are skipped, so an unloaded channel never matches.
      if (!held.empty() && held == expandedName) return c;
    }
    return -1;
  } catch (...) {
    return -1;
  }
}

int TAudioCadenza::FindReservedSound(const std::string& expandedName) {
  try {
    if (!wave_) return -1;
    for (int c = 0; c < kSoundChannelCount && c < wave_->ChannelCount(); ++c) {
      const std::string& held = wave_->GetChannel(c).FileName();
      if (reserved_[c] && !held.empty() && held == expandedName) return c;
    }
    return -1;
  } catch (...) {
    return -1;
  }
}

// The first pass returns the lowest channel that is neither reserved nor playing. If every channel
// is busy, it cycles from the last channel handed out, for example 3 → 4, wrapping to 0, and this
// fallback does not check reserved_.
int TAudioCadenza::AllocChannel() {
  try {
    if (!wave_ || wave_->ChannelCount() < kSoundChannelCount) return -1;
    for (int c = 0; c < kSoundChannelCount; ++c) {
      if (!reserved_[c] && !wave_->GetChannel(c).IsPlaying()) {
        lastChannel_ = c;
        return c;
      }
    }
    lastChannel_ = (lastChannel_ + 1) % kSoundChannelCount;
    return lastChannel_;
  } catch (...) {
    return -1;
  }
}

bool TAudioCadenza::PlaySound(const std::string& fileName, int32_t volume, int32_t tempo, int32_t balance) {
  try {
    const std::string path = ExpandFileName(fileName);
    // A channel already holding this file is reused without reloading, and that includes one
    // pinned by LoadSound.
    int channel = FindSound(path);
    if (channel < 0) {
      channel = AllocChannel();
      if (channel < 0) return false;
      wave_->GetChannel(channel).LoadFromFile(path);
    }
    wave_->GetChannel(channel).Play(volume, tempo, balance, false);
    return true;
  } catch (...) {
    return false;
  }
}

bool TAudioCadenza::StopSounds() {
  try {
    if (wave_) {
      for (int c = 0; c < kSoundChannelCount && c < wave_->ChannelCount(); ++c) wave_->GetChannel(c).Stop();
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool TAudioCadenza::LoadSound(const std::string& fileName) {
  try {
    // Returns true even when no channel could be had, and nothing is then loaded.
    const int channel = AllocChannel();
    if (channel >= 0) {
      wave_->GetChannel(channel).LoadFromFile(ExpandFileName(fileName));
      // The reservation is set only after a successful load, so a failed load leaves the channel
      // unpinned.
      reserved_[channel] = true;
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool TAudioCadenza::ReleaseSound(const std::string& fileName) {
  try {
    const int channel = FindReservedSound(ExpandFileName(fileName));
    // Only the pin is dropped. The sound stays loaded, so PlaySound can still find and reuse it.
    if (channel >= 0) reserved_[channel] = false;
    return true;
  } catch (...) {
    return false;
  }
}

int32_t TAudioCadenza::GetMusicPosition() {
  int32_t position = 0;
  try {
    // Later players override earlier ones: if the MP3, wave and MIDI players are all playing, the
    // MIDI position is returned.
    if (mp3_ && mp3_->IsPlaying()) position = WholeSeconds(mp3_->GetPosition());
    if (wave_ && wave_->MusicBuffer().IsPlaying()) position = WholeSeconds(wave_->MusicBuffer().GetPosition());
  } catch (...) {
    return 0;
  }
  try {
    if (midi_ && midi_->IsPlaying()) position = WholeSeconds(midi_->GetPosition());
  } catch (...) {
    return 0;
  }
  return position;
}

void TAudioCadenza::Pump() {
  try {
    // An exception from one player skips the players after it for this call.
    if (wave_) wave_->Pump();
    if (midi_) midi_->Update();
    if (mp3_) mp3_->Update();
  } catch (...) {
    // Housekeeping failures leave the players as they are; the game never sees them.
  }
}

}  // namespace kestrel
