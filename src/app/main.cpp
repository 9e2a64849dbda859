// Kestrel's entry point: puts the game on the SDL display and runs it.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/Display.h"
#include "platform/Files.h"
#include "scenes/GameMain.h"

int main(int argc, char** argv) {
  // Argument 0 is the program file itself, by its full path, so that the
  // game folder and the title ini are found wherever the program is started from.
  std::vector<std::string> arguments{kestrel::platform::ProgramPath()};
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

  kestrel::platform::EnsureUserSettings();
  std::unique_ptr<kestrel::platform::Display> display = kestrel::platform::CreateSdlDisplay();
  kestrel::platform::SetActiveDisplay(display.get());
  const int status = kestrel::RunGameMain(arguments);
  kestrel::platform::SetActiveDisplay(nullptr);
  display.reset();
  return status;
}
