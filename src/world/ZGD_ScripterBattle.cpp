// The battle command with its victory, escape and defeat cases, and the
// commands of troop battle pages: monster HP, SP and conditions, showing a
// monster, the backdrop, battle animations, battle branches, ending the
// battle, forced flight, combos, class and battle-command changes.
//
// Commands that only change battlers use the battler rules directly; what
// needs the running battle scene (escape chance and flight, the backdrop, the
// abort, the last hero command for the battle branches) goes through
// ZetgWorld.BattleControl: the battle scene installs it when a battle starts
// and removes it when the battle is reset at its end. Without it (no battle
// runs) those commands do nothing.
#include <algorithm>
#include <cstdint>

#include "data/ErrorMessage.h"
#include "data/ZD_Animation.h"
#include "data/ZD_Ground.h"
#include "world/ZGD_Character.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_ScripterCommands.h"
#include "world/ZGD_System.h"
#include "world/ZGD_World.h"

namespace kestrel {

namespace {

constexpr uint8_t kSlotDone = 255;
constexpr uint8_t kResultAborted = 3;
constexpr uint8_t kSceneBattle = 2;
// Battle conditions forced flight looks at.
constexpr int32_t kConditionSurround = 3;
constexpr int32_t kConditionPincer = 4;
// Target kinds of a hero's command that aim at monsters.
constexpr int32_t kTargetOneMonster = 3;
constexpr int32_t kTargetAllMonsters = 4;

int32_t Variable(int32_t id) { return ZetgSystem != nullptr ? ZetgSystem->GetVariable(id) : 0; }

// The troop's monster at a 0-based index; raises the missing-monster message.
TZetgMonsterItem& Monster(int32_t index) {
  if (ZetgMonster == nullptr) RaiseStr(strings::kMissingMonster);
  return ZetgMonster->ItemAt(index);
}

// The battle scene while a battle runs; null otherwise.
TZetgBattleControl* RunningBattle() {
  if (ZetgSystem == nullptr || ZetgSystem->SceneId != kSceneBattle) return nullptr;
  return ZetgWorld.BattleControl;
}

int32_t BattleCondition() { return ZetgWorld.Battle != nullptr ? ZetgWorld.Battle->Condition() : 0; }

// A number or the value of a variable (mode 0 or 1); 0 for any other mode.
int32_t Operand(int32_t mode, int32_t value) {
  switch (mode) {
    case 0: return value;
    case 1: return Variable(value);
    default: return 0;
  }
}

// The result slot of a branching line: 0 runs the block (and becomes 255), 1 skips to the next line of its indent.
void Branch(TZetgScriptData& frame, const TZetEventScriptLine& line, bool condition) {
  uint8_t& slot = frame.Slot(line.Indent);
  if (condition) {
    slot = kSlotDone;
  } else {
    slot = 1;
    TZetgBaseScripter::SkipToSibling(frame, line);
  }
}

// --- The battle command and its cases

void CmdStartBattle(TZetgBaseScripter& scripter, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  const int32_t condition = line.ParamCount() >= 7 ? line.Param(6) : 0;
  const int32_t layout = line.ParamCount() >= 8 ? line.Param(7) : 1;
  const int32_t terrain = line.ParamCount() >= 9 ? line.Param(8) : 1;
  TZetgEncounterSetup setup;
  setup.Condition = condition;
  setup.TroopId = line.Param(0) == 0 ? line.Param(1) : line.Param(0) == 1 ? Variable(line.Param(1)) : 0;
  switch (line.Param(2)) {
    case 0:  // as on the map
      if (ZetgSystem != nullptr && !ZetgSystem->BattleBackgroundName.empty()) {
        setup.BackgroundName = ZetgSystem->BattleBackgroundName;
        setup.Terrain = ZetgSystem->BattleTerrain;
      } else if (ZetgWorld.Party != nullptr && ZetgWorld.Party->Character() != nullptr) {
        setup.Terrain = ZetgWorld.Party->Character()->TerrainId();
        setup.BackgroundName = TZetGround::GetByID(setup.Terrain)->Backdrop;
      }
      break;
    case 1:  // a picture of its own
      setup.BackgroundName = line.Text;
      setup.Placement = layout;
      setup.Terrain = 0;
      break;
    case 2:  // a terrain's backdrop
      setup.Terrain = terrain;
      setup.BackgroundName = TZetGround::GetByID(terrain)->Backdrop;
      break;
    default: break;
  }
  setup.EscapeAllowed = line.Param(3) > 0;
  setup.DefeatSurvivable = line.Param(4) > 0;
  setup.FirstStrike = line.Param(5) != 0;
  setup.EventBattle = true;
  // Until the battle writes its result the slot reads "aborted": no case runs.
  frame.Slot(line.Indent) = kResultAborted;
  setup.ResultSlots = frame.BranchSlots;
  setup.ResultSlot = line.Indent;
  if (ZetgWorld.Encounter != nullptr) ZetgWorld.Encounter->StartEncounter(setup);
  scripter.EscapeEndsEvent = line.Param(3) == 1;
}

template <uint8_t kResult>
void CmdBattleCase(TZetgBaseScripter&, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  uint8_t& slot = frame.Slot(line.Indent);
  if (slot != kResult)
    TZetgBaseScripter::SkipToSibling(frame, line);
  else
    slot = kSlotDone;
}

// --- Monsters

void CmdChangeMonsterHp(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  TZetgMonsterItem& monster = Monster(line.Param(0));
  const bool wasAlive = monster.Hp > 0;
  int32_t amount = 0;
  switch (line.Param(2)) {
    case 0: amount = line.Param(3); break;
    case 1: amount = Variable(line.Param(3)); break;
    case 2: {
      const int64_t share = int64_t{line.Param(3)} * monster.Hp / 100;
      amount = static_cast<int32_t>(std::clamp<int64_t>(share, 1, INT32_MAX));
      break;
    }
    default: break;
  }
  if (line.Param(1) == 0)
    monster.Heal(amount);
  else if (line.Param(1) == 1)
    monster.ChangeHpByEvent(amount, line.Param(4) != 0);
  if (wasAlive && monster.Hp == 0) {
    if (ZetgSystem != nullptr) ZetgSystem->PlaySound(ZetgSystem->EnemyDefeatedSound());
    monster.StartDeathFade();
  }
}

void CmdChangeMonsterSp(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  TZetgMonsterItem& monster = Monster(line.Param(0));
  const int32_t amount = Operand(line.Param(2), line.Param(3));
  if (line.Param(1) == 0)
    monster.GainSp(amount);
  else if (line.Param(1) == 1)
    monster.LoseSp(amount);
}

void CmdChangeMonsterCondition(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  TZetgMonsterItem& monster = Monster(line.Param(0));
  if (line.Param(1) == 0)
    monster.AddState(line.Param(2));
  else if (line.Param(1) == 1)
    monster.RemoveState(line.Param(2));
}

void CmdShowMonster(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  Monster(line.Param(0)).Present = 1;
}

// --- The battle scene

void CmdChangeBattleBackground(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  if (ZetgWorld.BattleControl != nullptr) ZetgWorld.BattleControl->ChangeBackground(line.Text);
}

void CmdBattleAnimation(TZetgBaseScripter& scripter, TZetgScriptData&, const TZetEventScriptLine& line) {
  const int32_t animationId = line.Param(0);
  int32_t target = line.Param(1);
  if (line.ParamCount() >= 5 && line.Param(3) != 0) {
    if (target >= 0) {
      // A hero ID: its place in the party; a hero outside the party sees nothing and nobody waits.
      int32_t position = -1;
      for (int32_t slot = 0; ZetgPartyInfo != nullptr && slot < ZetgPartyInfo->MemberCount(); ++slot)
        if (ZetgPartyInfo->MemberId(slot) == target) {
          position = slot;
          break;
        }
      if (position < 0) return;
      target = position;
    }
    if (ZetgPlayer != nullptr) ZetgPlayer->PlayAnimation(animationId, false, target);
  } else if (ZetgMonster != nullptr) {
    ZetgMonster->PlayAnimation(animationId, false, target);
  }
  if ((line.Param(2) & 0xFF) != 0 && animationId > 0)
    scripter.WaitCounter = 2 * TZetAnimation::GetByID(animationId)->FrameCount();
}

bool BattleBranchHolds(const TZetEventScriptLine& line) {
  const int32_t p1 = line.Param(1), p2 = line.Param(2);
  TZetgBattleControl* battle = ZetgWorld.BattleControl;
  switch (line.Param(0)) {
    case 0: return ZetgSystem != nullptr && (ZetgSystem->GetSwitch(p1) != 0) == (p2 == 0);
    case 1: return Compare(Variable(p1), p2 == 0 ? line.Param(3) : Variable(line.Param(3)), line.Param(4));
    case 2: return LiveHero(p1).IsCommandable();
    case 3: return Monster(p1).IsCommandable();
    case 4:
      return battle != nullptr &&
             (battle->LastTargetKind() == kTargetOneMonster || battle->LastTargetKind() == kTargetAllMonsters) &&
             battle->LastTargetIndex() == p1;
    case 5: return battle != nullptr && battle->LastActorId() == p1 && LiveHero(p1).LastCommandId == p2;
    default: return false;
  }
}

void CmdBattleBranch(TZetgBaseScripter&, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  frame.EnsureBranchSlots(line.Indent + 1);
  Branch(frame, line, BattleBranchHolds(line));
}

void CmdBattleElse(TZetgBaseScripter&, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  uint8_t& slot = frame.Slot(line.Indent);
  if (slot == 1)
    slot = kSlotDone;
  else
    TZetgBaseScripter::SkipToSibling(frame, line);
}

void CmdEndBattle(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine&) {
  if (TZetgBattleControl* battle = RunningBattle()) battle->AbortBattle();
}

void CmdForceFlee(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  TZetgBattleControl* battle = RunningBattle();
  if (battle == nullptr || !battle->EscapeAllowed()) return;
  const bool strict = line.ParamCount() > 2 && line.Param(2) != 0;
  const int32_t condition = BattleCondition();
  switch (line.Param(0)) {
    case 0:  // the party
      if (condition == kConditionPincer && strict) return;
      battle->SetEscapeChance(100);
      battle->ClearRunning();
      for (int32_t slot = 0; ZetgPartyInfo != nullptr && slot < ZetgPartyInfo->MemberCount(); ++slot) {
        TZetgPlayerItem* hero = ZetgPartyInfo->Member(slot);
        if (hero != nullptr && !hero->IsPermanentlyDisabled()) battle->EscapeAction(*hero);
      }
      break;
    case 1:  // every monster
      if (condition == kConditionSurround && strict) return;
      battle->SetEscapeChance(100);
      for (int i = 0; ZetgMonster != nullptr && i < ZetgMonster->Count(); ++i) {
        TZetgMonsterItem& monster = ZetgMonster->ItemAt(i);
        if (monster.IsAlive()) battle->EscapeAction(monster);
      }
      break;
    case 2: {  // one monster
      if (condition == kConditionSurround) return;
      TZetgMonsterItem& monster = Monster(line.Param(1));
      battle->SetEscapeChance(100);
      if (monster.IsAlive()) battle->EscapeAction(monster);
      break;
    }
    default: break;
  }
}

// --- Heroes

void CmdEnableCombo(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  const int32_t heroes = ZetgPlayer != nullptr ? ZetgPlayer->Count() : 0;
  if (line.Param(0) > heroes) return;
  TZetgPlayerItem& hero = LiveHero(line.Param(0));
  hero.ComboCommandId = line.Param(1);
  hero.ComboCount = line.Param(2);
}

void ChangeClass(TZetgPlayerItem& hero, const TZetEventScriptLine& line) {
  hero.ChangeClass(line.Param(2), line.Param(3) != 0, line.Param(4), line.Param(5), line.Param(6) != 0);
}

void ChangeBattleCommand(TZetgPlayerItem& hero, const TZetEventScriptLine& line) {
  hero.ChangeBattleCommand(line.Param(2), line.Param(3) != 0);
}

}  // namespace

void RegisterBattleCommands(std::vector<TZetgCommandHandler>& table) {
  table[10710] = &CmdStartBattle;
  table[20710] = &CmdBattleCase<0>;
  table[20711] = &CmdBattleCase<1>;
  table[20712] = &CmdBattleCase<2>;
  table[13110] = &CmdChangeMonsterHp;
  table[13120] = &CmdChangeMonsterSp;
  table[13130] = &CmdChangeMonsterCondition;
  table[13150] = &CmdShowMonster;
  table[13210] = &CmdChangeBattleBackground;
  table[13260] = &CmdBattleAnimation;
  table[13310] = &CmdBattleBranch;
  table[23310] = &CmdBattleElse;
  table[13410] = &CmdEndBattle;
  table[1006] = &CmdForceFlee;
  table[1007] = &CmdEnableCombo;
  table[1008] = &PerHero<&ChangeClass, true>;  // the equipment goes to the inventory
  table[1009] = &PerHero<&ChangeBattleCommand>;
}

}  // namespace kestrel
