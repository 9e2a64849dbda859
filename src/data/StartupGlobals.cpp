/*
 * Storage and defaults for the start-up flags: a normal, writable, title-showing start.
 */
#include "data/StartupGlobals.h"

namespace kestrel {

bool BattleTestMode = false;
bool TestPlayMode = false;
bool LogoPending = true;
bool ShowTitleScreen = true;
bool ExeReadOnly = false;
std::string GameFolderName;

}  // namespace kestrel
