// demogame: writes the demo game into the folder named on the command line.
#include <cstdio>
#include <exception>

#include "DemoGame.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argc > 0 ? argv[0] : "demogame");
    return 2;
  }
  try {
    kestrel::demo::WriteDemoGame(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demogame: %s\n", e.what());
    return 1;
  }
  return 0;
}
