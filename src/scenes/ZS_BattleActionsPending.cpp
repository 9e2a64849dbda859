// Temporary plain forms of the battle's action and battle-end operations, so
// that the battle flow runs before the real ones arrive: an action is done at
// once without effect, a target is always valid, and every end of a battle
// writes its result and leaves the battle.
#include "scenes/GameMain.h"
#include "scenes/ZS_Battle.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_System.h"
#include "world/ZGD_Unit.h"

namespace kestrel {

bool TZetBattleScene::ExecuteAction(TZetgUnitItem& battler) {
  battler.QueueState = 0;
  FirstStrike = false;
  return true;
}

bool TZetBattleScene::ValidateTarget(TZetgUnitItem& battler) {
  (void)battler;
  return true;
}

void TZetBattleScene::ClearMessageLines() {
  for (int32_t line = MessageLine; line >= 0 && line < 4; ++line) BattleMessageWindow.Lines[line].clear();
}

void TZetBattleScene::ActorAttackTarget(TZetgPlayerItem& hero, TZetgUnitItem& target) { (void)hero, (void)target; }

void TZetBattleScene::StartSkillAnimation(TZetgPlayerItem& hero) { (void)hero; }

bool TZetBattleScene::StartReflectedAnimation(TZetgPlayerItem& hero) {
  (void)hero;
  return false;
}

void TZetBattleScene::ApplySkillEffects(TZetgPlayerItem& hero) { (void)hero; }

void TZetBattleScene::Victory() {
  EndPhase = kVictorySequence;
  EndBattle(kResultVictory);
}

void TZetBattleScene::Defeat() {
  EndPhase = kDefeatSequence;
  EndBattle(kResultDefeat);
}

void TZetBattleScene::ShowMessagePool() { MessageLine = 0; }

void TZetBattleScene::BeginEscape() { SetCommandState(kEscaping); }

void TZetBattleScene::FinishEscape() { EndBattle(kResultEscape); }

bool TZetBattleScene::TryEscape() {
  BeginEscape();
  return true;
}

void TZetBattleScene::EndBattle(uint8_t result) {
  ResultTarget.Store(result);
  LastResult = result;
  const bool test = BattleTest;
  const bool gameOver = result == kResultDefeat && !DefeatContinues;
  Reset();
  EndPhase = kEnded;
  RemoveLinks();
  SetSceneId(test || gameOver ? 7 : 0);
  throw EZetBattleEnd();
}

}  // namespace kestrel
