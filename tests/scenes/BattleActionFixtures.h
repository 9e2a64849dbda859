// What the battle action and battle end tests share: the headless stage, a
// small game of two heroes and a troop of two monsters in a running battle
// scene, and a scripted random source.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/GameRandom.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Monster.h"
#include "scenes/WindowFixtures.h"
#include "scenes/ZS_Battle.h"
#include "world/HeroFixtures.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_System.h"

namespace kestrel::testing {

// Answers the random draws from a script (0 once it runs out) and notes the
// range of every draw. kCentre answers the middle of the range.
class ScriptedRandom {
 public:
  static constexpr int32_t kCentre = -1;

  ScriptedRandom() { SetRandomSource(&ScriptedRandom::Draw, this); }
  ~ScriptedRandom() { SetRandomSource(nullptr, nullptr); }
  ScriptedRandom(const ScriptedRandom&) = delete;
  ScriptedRandom& operator=(const ScriptedRandom&) = delete;

  void Push(std::initializer_list<int32_t> values) { answers.insert(answers.end(), values); }
  // Forgets what is left of the script and the noted ranges, then scripts `values`.
  void Set(std::initializer_list<int32_t> values) {
    answers.assign(values);
    ranges.clear();
  }

  std::deque<int32_t> answers;
  std::vector<int32_t> ranges;

 private:
  static int32_t Draw(int32_t n, void* context) {
    auto* self = static_cast<ScriptedRandom*>(context);
    self->ranges.push_back(n);
    if (self->answers.empty()) return 0;
    const int32_t value = self->answers.front();
    self->answers.pop_front();
    return value == kCentre ? (n - 1) / 2 : value;
  }
};

// Heroes 1 and 2 (HP 100, SP 20, every other stat 10) against monsters 1
// and 2 of troop 1 (HP 100, attack 10, defence 10, agility 10); condition 1
// is death. System sounds are named "Sound1" .. "Sound12".
class BattleGame {
 public:
  BattleGame() {
    world.MakeHeroes(2);
    world.SetInitialParty({1, 2});
    TZetStatusItem& death = world.Condition(1);
    death.Name = "Dead";
    death.Restriction = 1;
    death.Priority = 100;
    for (int i = 0; i < TZetSystem::kSoundCount; ++i)
      ZetSystem->Sounds[static_cast<size_t>(i)].Name = "Sound" + std::to_string(i + 1);
    for (int id = 1; id <= 2; ++id) world.Monster(id).MaxSp = 30;
    for (int i = 0; i < 2; ++i) world.AddTroopMember(1, i + 1, 60 + 40 * i, 100);
  }

  // The new game, the battle's links and troop 1 in scene 2.
  void Start() {
    world.NewGame();
    ZetgSystem->SceneId = 2;
    scene.TroopId = 1;
    scene.InstallLinks();
    ZetgMonster->SetupTroop(1);
    ZetgPlayer->PrepareBattle();
  }

  TZetgPlayerItem& Hero(int32_t id) { return world.Hero(id); }
  TZetgMonsterItem& Monster(int index) { return *ZetgMonster->ItemByIndex(index); }
  // How often system sound n (1..12) played.
  int Sounds(int n) const { return test::HeadlessStage::SoundCount(world.audio, "Sound" + std::to_string(n)); }

  test::HeadlessStage stage;
  HeroWorld world;
  TZetBattleScene scene;
  ScriptedRandom random;
};

// System sounds by number.
constexpr int kEscapeSound = 6;
constexpr int kEnemyDamagedSound = 8;
constexpr int kAllyDamagedSound = 9;
constexpr int kEvasionSound = 10;
constexpr int kEnemyDefeatedSound = 11;

}  // namespace kestrel::testing
