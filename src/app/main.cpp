// Kestrel's entry point.
#include <cstdio>

#include "data/HelperUtils.h"
#include "data/RuntimeData.h"

int main(int, char**) {
  kestrel::GameFolder = kestrel::GetExeDir();
  std::fprintf(stderr, "Kestrel: the game player is not supported yet; only its data layer is built.\n");
  return 0;
}
