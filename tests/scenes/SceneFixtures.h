// What the scene tests on the headless platform share: the key bits of the
// input's pressed and repeated masks, and a fixture holding the headless
// stage, a hero world whose database names the interface sounds "DbSound1"
// (cursor) .. "DbSound4" (buzzer), and the scene under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "graphics/MultiInput.h"
#include "scenes/WindowFixtures.h"
#include "world/HeroFixtures.h"
#include "world/ZGD_System.h"

namespace kestrel::test {

namespace keys {
inline constexpr uint32_t kDown = 0x1, kLeft = 0x2, kRight = 0x4, kUp = 0x8;
inline constexpr uint32_t kDecision = 0x10, kCancel = 0x20;
}  // namespace keys

template <class Scene>
class HeadlessSceneTest : public ::testing::Test {
 protected:
  HeadlessSceneTest() {
    for (int i = 0; i < TZetSystem::kSoundCount; ++i) ZetSystem->Sounds[i].Name = "DbSound" + std::to_string(i + 1);
  }

  // Starts the new game on the world's database, its sounds recorded.
  void NewGame() {
    world_.NewGame();
    ZetgSystem->SetAudio(&world_.audio);
  }
  // Runs `times` frames of the scene with `bits` repeated.
  void Repeat(uint32_t bits, int times = 1) {
    for (int i = 0; i < times; ++i) {
      MainInput->Repeat = bits;
      scene_.Update();
      MainInput->Repeat = 0;
    }
  }
  // Runs one frame of the scene with `bits` pressed.
  void Press(uint32_t bits) {
    MainInput->Pressed = bits;
    scene_.Update();
    MainInput->Pressed = 0;
  }
  int Sounds(const char* name) const { return HeadlessStage::SoundCount(world_.audio, name); }

  HeadlessStage stage_;
  kestrel::testing::HeroWorld world_;
  Scene scene_;
};

}  // namespace kestrel::test
