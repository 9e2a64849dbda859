// The event commands that act on the map, the screen, pictures, audio, movies
// and movement, and the scene services they need that live outside the world.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/ZGD_Scripter.h"

namespace kestrel {

// The field scene's screen transitions; the field scene provides it.
class TZetgFieldScreen {
 public:
  virtual ~TZetgFieldScreen() = default;
  // The main board's brightness (0 or less: the screen is already erased).
  virtual int32_t Brightness() const = 0;
  virtual void HideWithTransition(int32_t kind) = 0;
  virtual void ShowWithTransition(int32_t kind) = 0;
};

// Null: erasing and showing the screen only hide the message window.
extern TZetgFieldScreen* ZetgFieldScreen;

// The input, sound output and movie calls of the commands. The default form
// forwards to the program's input, the Cadenza functions and the main
// drawing; tests put a recorder in its place.
class TZetgScriptMedia {
 public:
  virtual ~TZetgScriptMedia() = default;
  virtual void RefreshInput() = 0;
  virtual void StopSounds() = 0;
  virtual void CloseWave() = 0;
  virtual void OpenWave() = 0;
  // Plays a resolved movie file; returns when it ends, raises when it cannot play.
  virtual void PlayMovie(const std::string& path, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
};

TZetgScriptMedia& DefaultScriptMedia();
// Null: DefaultScriptMedia.
extern TZetgScriptMedia* ZetgScriptMedia;

// The save scene's set-up for a script's save menu; the save scene provides it.
class TZetgSaveMenu {
 public:
  virtual ~TZetgSaveMenu() = default;
  // Saving mode, and the scene returns to the map rather than the main menu.
  virtual void OpenForSaving() = 0;
};

// Null: the save scene opens as it is (a stand-in scene reports that it is not supported yet).
extern TZetgSaveMenu* ZetgSaveMenu;

// Transfers, positions, screen, pictures, animations, movement, waits, audio,
// movies, key input, map settings, teleport and escape targets, permissions and menus.
void RegisterMapCommands(std::vector<TZetgCommandHandler>& table);

}  // namespace kestrel
