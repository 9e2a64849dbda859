// The demo game builder: writes a small complete game folder (database, map
// tree, maps, graphics, music, sounds and the ini file) made entirely by code.
#pragma once

#include <string>

namespace kestrel::demo {

// Writes the whole demo game into `folder` (created when missing). Every run
// writes the same bytes. Raises kestrel::Exception or std::exception on a
// file that cannot be written.
void WriteDemoGame(const std::string& folder);

// Writes the graphics into the asset folders below `folder`.
void WriteDemoGraphics(const std::string& folder);
// Writes the music (standard MIDI files) and sound effects (WAV files).
void WriteDemoAudio(const std::string& folder);
// Writes the database, the map tree and the maps.
void WriteDemoData(const std::string& folder);

// Writes `bytes` to `folder`/`relativePath`, creating the parent folders.
void WriteDemoFile(const std::string& folder, const std::string& relativePath, const std::string& bytes);

}  // namespace kestrel::demo
