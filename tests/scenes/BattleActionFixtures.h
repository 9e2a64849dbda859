// What the battle action and battle end tests share: the headless stage, a
// small game of two heroes and a troop of two monsters in a running battle
// scene, and a scripted random source (world/RandomFixtures.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/ZD_MonGroup.h"
#include "data/ZD_Monster.h"
#include "scenes/WindowFixtures.h"
#include "scenes/ZS_Battle.h"
#include "world/HeroFixtures.h"
#include "world/RandomFixtures.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_System.h"

namespace kestrel::testing {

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
