// How the program was started: the command-line modes and the facts about
// the program file that the main form finds at start-up. Every layer reads
// them; only the main form writes them.
#pragma once

#include <string>

namespace kestrel {

// Argument 1 is "BattleTest": the program runs one battle and ends.
extern bool BattleTestMode;
// Argument 1 is "TestPlay", or BattleTestMode: the designer's test aids are on.
extern bool TestPlayMode;
// The title scene still has to show the start-up logo (cleared once shown).
extern bool LogoPending;
// Argument 2 is not "HideTitle": the title scene shows its picture and plays its music.
extern bool ShowTitleScreen;
// The program file cannot be written: save files go to the documents folder.
extern bool ExeReadOnly;
// The game folder's own name (the last component of GameFolder); "" for a root folder.
extern std::string GameFolderName;

}  // namespace kestrel
