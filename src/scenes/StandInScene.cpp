#include "scenes/StandInScene.h"

#include <cstdio>
#include <utility>

namespace kestrel {

TZetStandInScene::TZetStandInScene(std::string sceneName) : sceneName_(std::move(sceneName)) {}

void TZetStandInScene::Update() {
  if (reported_) return;
  reported_ = true;
  std::fprintf(stderr, "Kestrel: the %s scene is not supported yet.\n", sceneName_.c_str());
}

}  // namespace kestrel
