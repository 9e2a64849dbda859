// The common face of the music players that the audio dispatcher drives besides
// WAV music: the MIDI sequencer and the MP3 player.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kestrel {

// A player of one kind of music file. Every call comes from the main thread;
// failures are exceptions, which the dispatcher catches.
class TMusicPlayer {
 public:
  virtual ~TMusicPlayer() = default;

  // Stops what plays, loads `path` and plays it from its start, looping at its
  // end; raises on a file it cannot play.
  virtual void PlayFile(const std::string& path) = 0;
  // Stops playing; a stopped player is neither playing nor looped.
  virtual void Stop() = 0;
  // Fades from silence to full level over `milliseconds` (0: full level at once).
  virtual void FadeIn(int32_t milliseconds) = 0;
  // Fades from full level to silence over `milliseconds` (0: silent at once).
  virtual void FadeOut(int32_t milliseconds) = 0;
  // Volume 0..100, clamped by the player.
  virtual void SetVolume(int32_t volume) = 0;
  // Tempo in percent (1..10000), clamped by the player.
  virtual void SetTempo(int32_t tempo) = 0;
  // Balance 0..100 (50 is the centre), clamped by the player.
  virtual void SetBalance(int32_t balance) = 0;
  virtual bool IsPlaying() const = 0;
  // True once the piece has reached its end at least once since it started.
  virtual bool IsLooped() const = 0;
  // The music position: seconds for MP3, sequencer ticks for MIDI.
  virtual double GetPosition() const = 0;
  // Main-thread housekeeping (fades, completion notices, hand-overs from a
  // timer thread); run on every pass of the frame wait.
  virtual void Update() {}
};

// Makes the MIDI sequencer on the system's MIDI output; raises when there is none.
std::unique_ptr<TMusicPlayer> CreateMidiPlayer();
// Makes the MP3 player; raises when MP3 playback cannot be set up.
std::unique_ptr<TMusicPlayer> CreateMP3Player();

}  // namespace kestrel
