// The placeholder for a scene whose screens are not part of the program yet.
#pragma once

#include <string>

#include "scenes/ZS_Base.h"

namespace kestrel {

// A scene that exists as an object and can be selected by its id, but draws
// nothing and does nothing; the first time it runs it says on stderr that it
// is not supported yet.
class TZetStandInScene : public TZetScene {
 public:
  // `sceneName` names the scene in the message ("title", "battle", ...).
  explicit TZetStandInScene(std::string sceneName);

  // One frame of the scene: says once that the scene is not supported yet.
  void Update() override;
  // Draws nothing.
  void Draw() override {}

  // True once the message was written.
  bool Reported() const { return reported_; }

 private:
  std::string sceneName_;
  bool reported_ = false;
};

}  // namespace kestrel
