// The program's spine: start-up, the main form with its frame loop, the soft
// reset and the battle-test set-up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/StartupGlobals.h"

namespace kestrel {

class TGlimmerDraw;
class TZetDataBase;
class TZetgSaveData;

// The main form: creates the display, reads the command line and the ini
// file, creates every long-lived global in a fixed order, runs the frame loop
// that updates and draws the scene named by the live scene id, and frees the
// globals again at the end.
class TFormZetGameMain {
 public:
  // `arguments` is the command line with the program file's path first.
  explicit TFormZetGameMain(std::vector<std::string> arguments);
  // Runs FormDestroy when FormCreate ran and FormDestroy has not.
  ~TFormZetGameMain();
  TFormZetGameMain(const TFormZetGameMain&) = delete;
  TFormZetGameMain& operator=(const TFormZetGameMain&) = delete;

  // Creates the display component, reads the command line, the program
  // file's write protection and the window title, and opens the window.
  void FormCreate();
  // Starts audio, seeds the random generator and creates (and loads) every global.
  void FormShow();
  // Blanks the screen and ends audio; `canClose` stays true.
  void FormCloseQuery(bool& canClose);
  // Ends audio and frees every global in order, the display component last.
  void FormDestroy();
  // The frame loop, entered from the display component's idle pass; returns
  // only when a battle test is over.
  void GlimmerDrawMain();
  // The soft reset: silence, black screen, a new game's state, every scene
  // reset, a wait for F12 to be released, then the title (or the battle test).
  void Restart();

  // Command-line argument `index` (0 is the program file); "" when missing.
  std::string ParamStr(size_t index) const;

  // The window title ("GameTitle" of the program's ini file).
  std::string Caption;

 private:
  std::vector<std::string> arguments_;
  std::unique_ptr<TGlimmerDraw> mainDraw_;  // the form's own display component
  bool needsDestroy_ = false;
};

// Sets up the battle test from command-line arguments 4 to 7 and switches to
// the battle scene; raises the missing-troop message for a missing, malformed
// or out-of-range argument.
void StartBattleTest();

// The program: stores the game folder, checks for the AssetKit, creates and
// runs the main form on the active display, and frees everything again.
// Returns the process exit status (0 after a normal close).
int RunGameMain(const std::vector<std::string>& arguments);

// The main form while the program runs.
extern TFormZetGameMain* GameMainForm;
// The game database, created and loaded when the form is first shown.
extern TZetDataBase* GameDataBase;
// The save data, which owns every live-state object; created when the form is first shown.
extern TZetgSaveData* GameSaveData;

}  // namespace kestrel
