// The battle scene's actions: one chosen action of one battler from the turn
// bookkeeping of its conditions to the damage, healing, conditions and
// attribute shifts it causes, with their sounds and popups. A monster's
// action runs here from start to end; a hero's action is prepared here and
// carried out by its battle sprite, which calls back for each hit and for
// the phases of a skill.
#include <algorithm>
#include <cstdint>
#include <string>

#include "data/ErrorMessage.h"
#include "data/GameRandom.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_Battle.h"
#include "data/ZD_Item.h"
#include "data/ZD_Skill.h"
#include "data/ZD_Status.h"
#include "data/ZD_System.h"
#include "data/ZD_Vocabulary.h"
#include "scenes/ZS_Battle.h"
#include "scenes/ZS_Base.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_System.h"
#include "world/ZGD_Unit.h"
#include "world/ZGD_World.h"

namespace kestrel {
namespace {

// The texts a monster shows for its basic actions 1..6.
constexpr int kMonsterActionText[] = {0, 65248, 65249, 65250, 65251, 65252, 65253};
// The battle animation of a plain attack.
constexpr int32_t kAttackAnimation = 1;
// The most HP one hit changes, and the most SP or parameter points.
constexpr int32_t kMaxHpChange = 9999;
// The cap on SP or parameter points moved by one change; LowerParameter, RaiseParameter and
// AbsorbSp clamp to it, while HP changes clamp to kMaxHpChange.
constexpr int32_t kMaxPointChange = 999;

// With no monster list the troop counts as empty, so every troop loop below runs zero times.
int32_t TroopSize() { return ZetgMonster != nullptr ? ZetgMonster->Count() : 0; }
// Any index outside 0..TroopSize()-1, such as a target index of -1, yields null, so callers test
// the pointer rather than the index.
TZetgMonsterItem* MonsterAt(int32_t index) {
  return index >= 0 && index < TroopSize() ? ZetgMonster->ItemByIndex(index) : nullptr;
}
// Zero without a status database, so the weapon, skill and medicine condition loops then do
// nothing.
int32_t ConditionCount() { return ZetStatus != nullptr ? ZetStatus->Count() : 0; }

// The normal damage spread: up to 40 % of the damage, centred on it.
int32_t Vary(int32_t damage) {
  // Zero or negative amounts pass through unchanged, so healing from negative attribute rates gets
  // no spread.
  if (damage <= 0) return damage;
  // The spread is 40 % of the damage and at least 1: for damage 50, v is 20; for damage 2, 8 / 10
  // is 0, so v becomes 1.
  const int32_t v = std::max(1, static_cast<int32_t>(int64_t{damage} * 4 / 10));
  // For damage 50 this gives 50 - 10 + Random(21); for damage 2 it gives 2 + Random(2). The sum is
  // computed in 64 bits and clamped back to the int32 range.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{damage} + Random(v + 1) - v / 2, INT32_MIN, INT32_MAX));
}

// The weapon in the slot of a hero's attacking hand, or null.
const TZetItemItem* AttackingWeapon(const TZetgPlayerItem& hero) {
  // Hand 1 selects equipment slot 1; any other value selects slot 0.
  const int32_t id = hero.EquipmentAt(hero.Hand == 1 ? 1 : 0);
  // An id of zero or below is an empty slot.
  if (id <= 0 || ZetItem == nullptr) return nullptr;
  const TZetItemItem* item = ZetItem->Find(id);
  // An item in the slot that is not a weapon, such as a shield, counts as no weapon, so Strike
  // lays no weapon conditions.
  return item != nullptr && item->IsWeapon() ? item : nullptr;
}

// A defending battler takes half (a quarter with a mighty guard).
int32_t DefendHalving(const TZetgUnitItem& t, int32_t amount) {
  // Basic kind 2 is the defend command (ExecuteBasicAction gives heroes the defend pose for it).
  // Integer halving: 101 becomes 50, or 25 with a mighty guard.
  if (t.Action.Kind == TZetgUnitActItem::kBasic && t.Action.BasicKind == 2) {
    amount /= 2;
    if (t.HasMightyGuard()) amount /= 2;
  }
  return amount;
}

// Whether the skill's condition list holds death (a revival skill).
bool Revives(const TZetSkillItem& skill) { return skill.StatusFlag(TZetgUnitItem::kDeath) != 0; }

}  // namespace

// --- The turn

bool TZetBattleScene::ExecuteAction(TZetgUnitItem& b) {
  // Nothing starts while either side's animation plays; false keeps this battler at the head of
  // the queue, so the call repeats on a later frame.
  if (ZetgPlayer->Animating || ZetgMonster->AnimationActive) return false;
  // A monster whose QueueState is 2 is still in the middle of its action, so this battler waits.
  for (int32_t i = 0; i < TroopSize(); ++i)
    if (ZetgMonster->ItemByIndex(i)->QueueState == 2) return false;

  // The value returned by the early exits below: false for a hero, which keeps it queued, and true
  // for a monster, which drops it.
  bool result;
  if (b.IsHero()) {
    auto& hero = static_cast<TZetgPlayerItem&>(b);
    // A hero who left the party or can no longer act at all is dropped from the queue without
    // acting.
    if (!ZetgPartyInfo->IsMember(hero.ID) || hero.IsPermanentlyDisabled()) return true;
    // Another member still performing (QueueState 2) blocks this hero. If that member has become
    // permanently disabled, its state is reset to 0 and RunEvents is raised, but this hero still
    // waits until the next call.
    for (int32_t i = 0; i < TZetBattleScene::PartySize(); ++i) {
      TZetgPlayerItem* member = ZetgPartyInfo->Member(i);
      if (member == nullptr || member == &b || member->QueueState != 2) continue;
      if (member->IsPermanentlyDisabled()) {
        member->QueueState = 0;
        RunEvents = true;
      }
      return false;
    }
    result = false;
  } else {
    // A monster waits while any party member is still carrying out an action.
    for (int32_t i = 0; i < TZetBattleScene::PartySize(); ++i)
      if (TZetgPlayerItem* member = ZetgPartyInfo->Member(i); member != nullptr && member->QueueState == 2)
        return false;
    // Under FirstStrike every monster action is dropped until the first executed action clears the
    // flag at the end of this method.
    if (FirstStrike) return true;
    result = true;
  }

  TZetgUnitActItem& action = b.Action;
  // The queued choice must still be doable: the skill usable, the item still in the inventory, and
  // an ally target index below the party size. For example, index 3 in a party of 3 fails.
  const bool possible = (action.Kind != TZetgUnitActItem::kSkill || b.CanUseSkill(action.SkillId)) &&
                        (action.Kind != TZetgUnitActItem::kItem || ZetgPartyInfo->HasItem(action.ItemId)) &&
                        (action.TargetKind != 1 || action.TargetIndex < TZetBattleScene::PartySize());
  // An action that cannot be done is given up: the battler's queue state returns to 0 and
  // RunEvents asks for the battle events to be checked.
  if (!possible) {
    b.QueueState = 0;
    RunEvents = true;
    return result;
  }

  // A monster skill aimed at a monster the skill cannot affect returns here without resetting
  // QueueState.
  if (!b.IsHero() && action.Kind == TZetgUnitActItem::kSkill && action.TargetKind == 3) {
    TZetgMonsterItem* target = MonsterAt(action.TargetIndex);
    if (target != nullptr && !target->IsSkillTargetValid(action.SkillId)) return result;
  }
  // Automatic actions and berserk or confused battlers pick a fresh action here, replacing the one
  // that was queued.
  if (action.Kind == TZetgUnitActItem::kAutomatic || b.IsBerserk() || b.IsConfused()) b.ChooseAction();
  // A monster flashes white as it begins; the kNone path below switches the flash off again.
  if (!b.IsHero()) b.SetFlash(31, 31, 31, 10, 10);

  // Each executed action advances the condition turns of every battler, the actor last, so
  // conditions count actions taken rather than rounds.
  for (int32_t i = 0; i < TZetBattleScene::PartySize(); ++i)
    if (TZetgPlayerItem* member = ZetgPartyInfo->Member(i); member != nullptr && member != &b)
      ProcessTurnStates(*member);
  for (int32_t i = 0; i < TroopSize(); ++i)
    if (TZetgMonsterItem* monster = ZetgMonster->ItemByIndex(i); monster != &b) ProcessTurnStates(*monster);
  ProcessTurnStates(b);

  // An empty action: a monster turns off its flash and is dropped; a hero whose QueueState is
  // already 0 is dropped as well.
  if (action.Kind == TZetgUnitActItem::kNone) {
    if (!b.IsHero()) {
      b.SetFlash(31, 31, 31, 0, 0);
      return result;
    }
    if (b.QueueState == 0) return true;
  }
  // QueueState 2 marks the hero as performing; while it stays 2, the other battlers' ExecuteAction
  // calls return false.
  if (b.IsHero()) b.QueueState = 2;

  // The per-action marks are reset so that a previous silent or item-driven skill does not carry
  // over; BeginSkill and UseItem set them again.
  b.ActionPhase = 0;
  b.SilentSkill = 0;
  b.SkillFromItem = 0;
  // ActionPhase and the pose fields set by these calls guide the hero's battle sprite. Transform
  // applies only to monsters, and any unknown kind simply ends the battler's queue state.
  switch (action.Kind) {
    case TZetgUnitActItem::kBasic: ExecuteBasicAction(b); break;
    case TZetgUnitActItem::kSkill: UseSkill(b); break;
    case TZetgUnitActItem::kTransform:
      if (!b.IsHero()) ExecuteTransform(static_cast<TZetgMonsterItem&>(b));
      break;
    case TZetgUnitActItem::kItem: UseItem(b); break;
    default: b.QueueState = 0; break;
  }

  // After the first executed action, FirstStrike no longer blocks monsters.
  FirstStrike = false;
  // The action's switches are set as soon as it is dispatched; for a hero this happens while its
  // sprite is still playing the action.
  if (action.SwitchOnId > 0) ZetgSystem->SetSwitch(action.SwitchOnId, 1);
  if (action.SwitchOffId > 0) ZetgSystem->SetSwitch(action.SwitchOffId, 0);
  return true;
}

// Goes through condition ids 1..States.size(); a positive HeldTurns value means the condition is
// held and gives its turn count so far.
void TZetBattleScene::ProcessTurnStates(TZetgUnitItem& b) {
  const int32_t count = static_cast<int32_t>(b.States.size());
  for (int32_t id = 1; id <= count; ++id) {
    const int32_t turns = b.HeldTurns(id);
    if (turns <= 0) continue;
    const TZetStatusItem* state = TZetStatus::GetByID(id);
    // A condition can wear off only after more than MinTurns turns. With MinTurns 2, turns 1 and 2
    // always count up; from turn 3 on, each turn removes it when Random(100) falls below
    // WearOffChance. A condition that wears off causes no HP or SP change that turn.
    if (turns > state->MinTurns && Random(100) < state->WearOffChance) {
      // Checked before removal, because only the loss of the condition that sets the hero's look
      // requires its pose to be refreshed.
      const bool wasTop = b.TopStateId() == id;
      b.RemoveState(id);
      if (wasTop && b.IsHero()) Links.RefreshHeroPose(static_cast<TZetgPlayerItem&>(b));
      continue;
    }
    b.SetStateTurns(id, turns + 1);
    // The per-turn HP change is fixed points plus a percent of maximum HP, worked in 64 bits: max
    // HP 500, 10 % and 5 points give 55.
    const int32_t hp = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{state->BattleHpPoints} + int64_t{b.GetMaxHp()} * state->BattleHpPercent / 100,
                            INT32_MIN, INT32_MAX));
    // HpEffect 0 deals damage that cannot kill and 1 heals (skipped at 0); any other value leaves
    // HP alone. SpEffect works the same way for SP.
    if (state->HpEffect == 0)
      b.DamageNonLethal(hp);
    else if (state->HpEffect == 1 && hp != 0)
      b.Heal(hp);
    const int32_t sp = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{state->BattleSpPoints} + int64_t{b.GetMaxSp()} * state->BattleSpPercent / 100,
                            INT32_MIN, INT32_MAX));
    if (state->SpEffect == 0)
      b.LoseSp(sp);
    else if (state->SpEffect == 1)
      b.GainSp(sp);
  }
}

// Only single targets, kind 1 (ally) and kind 3 (monster), are checked; group and self kinds
// always count as standing.
bool TZetBattleScene::ValidateTarget(TZetgUnitItem& b) {
  TZetgUnitActItem& action = b.Action;
  if (action.TargetKind == 1) {
    const TZetgPlayerItem* target = TZetBattleScene::Member(action.TargetIndex);
    if (target == nullptr || !target->IsAlive()) {
      // A dead or missing ally target moves to the first living member. If none lives, the index
      // stays as it is and the result is false.
      for (int32_t i = 0; i < TZetBattleScene::PartySize(); ++i) {
        if (ZetgPartyInfo->Member(i)->IsAlive()) {
          action.TargetIndex = i;
          break;
        }
      }
    }
    // The target is read again because the loop above may have changed the index.
    target = TZetBattleScene::Member(action.TargetIndex);
    return target != nullptr && target->IsAlive();
  }
  if (action.TargetKind == 3) {
    const TZetgMonsterItem* target = MonsterAt(action.TargetIndex);
    if (target == nullptr || !target->IsAlive()) {
      // The same retargeting for a monster target: the first living monster in troop order.
      for (int32_t i = 0; i < TroopSize(); ++i) {
        if (ZetgMonster->ItemByIndex(i)->IsAlive()) {
          action.TargetIndex = i;
          break;
        }
      }
    }
    target = MonsterAt(action.TargetIndex);
    return target != nullptr && target->IsAlive();
  }
  return true;
}

// --- Basic actions and normal attacks

void TZetBattleScene::ExecuteBasicAction(TZetgUnitItem& b) {
  // Monsters show kMonsterActionText for basic kinds 1..6 for 10 to 40 frames; kind 0, the plain
  // attack, is not announced.
  const uint8_t kind = b.Action.BasicKind;
  if (!b.IsHero() && kind >= 1 && kind <= 6) AnnounceText(LoadStr(kMonsterActionText[kind]), 10, 40);
  auto* hero = b.IsHero() ? &static_cast<TZetgPlayerItem&>(b) : nullptr;
  switch (kind) {
    // Kind 1 also attacks, but AttackTarget gives it a second hit.
    case 0:
    case 1: ExecuteAttack(b); break;
    // Defending only changes a hero's pose here; for either side, the damage halving in
    // DefendHalving reads BasicKind 2 directly.
    case 2:
      if (hero != nullptr) hero->Pose = TZetgPlayerItem::kPoseDefend;
      break;
    // The charge doubles the next hit in Strike, which then clears it.
    case 4: b.Charged = 1; break;
    case 5:
      if (hero == nullptr) SelfDestruct(static_cast<TZetgMonsterItem&>(b));
      break;
    // Under condition 3 (surround) a monster cannot flee; its action becomes kind 7, the idle
    // case, instead.
    case 6:
      if (hero == nullptr && Condition == 3)
        b.Action.BasicKind = 7;
      else
        EscapeAction(b);
      break;
    case 7: b.Pose = TZetgPlayerItem::kPoseIdle; break;
    // A row change toggles PendingRow between 0 and 1 and starts the row-change pose.
    case 8:
      if (hero != nullptr) {
        hero->Pose = TZetgPlayerItem::kPoseRowChange;
        hero->PendingRow = hero->PendingRow == 0 ? 1 : 0;
      }
      break;
    default: break;
  }
}

// Only heroes move. The pose starts at the home spot, with all three after-image trail points
// reset there.
void TZetBattleScene::PrepareAttackPose(TZetgUnitItem& b) {
  if (!b.IsHero()) return;
  auto& hero = static_cast<TZetgPlayerItem&>(b);
  hero.Pose = TZetgPlayerItem::kPoseApproach;
  hero.PoseTimer = 0;
  hero.TrailX1 = hero.TrailX2 = hero.TrailX3 = hero.HomeX;
  hero.TrailY1 = hero.TrailY2 = hero.TrailY3 = hero.HomeY;

  int32_t move = 0;
  int32_t afterImage = 0;
  // ActionPhase 1 (set by BeginSkill) takes the movement from the skill's entry for this hero;
  // otherwise it comes from the held weapon's entry.
  if (hero.ActionPhase == 1) {
    const TZetSkillItem* skill = TZetSkill::GetByID(hero.Action.SkillId);
    if (const TZetCBADataItem* entry = skill->CBAData.Find(hero.ID)) {
      move = entry->Movement;
      afterImage = entry->AfterImage;
    }
    // Movement kinds above 2 are kept only for skills with scope 0.
    if (move > 2 && skill->Scope != 0) move = 0;
  } else {
    // A saved id the item list no longer holds is an empty hand.
    auto held = [&hero](int32_t slot) -> const TZetItemItem* {
      const int32_t id = hero.EquipmentAt(slot);
      return id > 0 && ZetItem != nullptr ? ZetItem->Find(id) : nullptr;
    };
    // The slot 0 item is used whatever its kind; slot 1 is consulted only when slot 0 is empty,
    // and only if it holds a weapon.
    const TZetItemItem* weapon = held(0);
    if (weapon == nullptr) {
      const TZetItemItem* second = held(1);
      if (second != nullptr && second->IsWeapon()) weapon = second;
    }
    if (weapon != nullptr) {
      if (const TZetCBADataItem* entry = weapon->CBAData.Find(hero.ID)) {
        move = entry->Movement;
        afterImage = entry->AfterImage;
      }
    }
  }
  // Movement kinds above 2 also require a single monster target; otherwise the hero does not move.
  if (move > 2 && hero.Action.TargetKind != 3) move = 0;
  hero.MoveKind = move;
  hero.AfterImage = afterImage;

  // The hero turns to face the monster and aims at its near edge: a monster at x 100 with width 40
  // gives 80 for a hero facing right, and 120 for one facing left.
  if (hero.Action.TargetKind == 3) {
    if (TZetgMonsterItem* monster = MonsterAt(hero.Action.TargetIndex)) {
      const int32_t mx = monster->X;
      const int32_t w = monster->Picture().Width();
      // Facing 0 looks left, 1 looks right.
      if (hero.Facing == 1 && mx < hero.HomeX)
        hero.Facing = 0;
      else if (hero.Facing == 0 && hero.HomeX < mx)
        hero.Facing = 1;
      hero.MoveTargetX = hero.Facing == 1 ? mx - w / 2 : mx + w / 2;
      // Movement 3 also travels to the monster's y; other kinds stay on the hero's home row.
      hero.MoveTargetY = move == 3 ? monster->Y : hero.HomeY;
    }
  }
  // Movements 1 and 2 take a 24-pixel step forward from home, overriding the monster position set
  // above.
  if (move == 1 || move == 2) {
    hero.MoveTargetX = hero.Facing == 0 ? hero.HomeX - 24 : hero.HomeX + 24;
    hero.MoveTargetY = hero.HomeY;
  }
}

// The target is validated (and retargeted) first. A hero only gets its approach pose here, and its
// sprite later calls ActorAttackTarget for each hit; a monster plays the animation and strikes at
// once.
void TZetBattleScene::ExecuteAttack(TZetgUnitItem& b) {
  if (!ValidateTarget(b)) return;
  if (b.IsHero()) {
    PrepareAttackPose(b);
    return;
  }
  PlayAttackAnimation(b);
  const TZetgUnitActItem& action = b.Action;
  // Target kinds: 1 one ally, 2 the whole party, 3 one monster, 4 the whole troop.
  switch (action.TargetKind) {
    case 1:
      if (TZetgPlayerItem* member = TZetBattleScene::Member(action.TargetIndex)) AttackTarget(b, *member);
      break;
    case 2:
      for (int32_t i = 0; i < TZetBattleScene::PartySize(); ++i) AttackTarget(b, *ZetgPartyInfo->Member(i));
      break;
    case 3:
      if (TZetgMonsterItem* monster = MonsterAt(action.TargetIndex)) AttackTarget(b, *monster);
      break;
    case 4:
      for (int32_t i = 0; i < TroopSize(); ++i) AttackTarget(b, *ZetgMonster->ItemByIndex(i));
      break;
    default: break;
  }
}

void TZetBattleScene::PlayAttackAnimation(TZetgUnitItem& b) {
  const uint8_t kind = b.Action.TargetKind;
  // The animation always plays on the party's animation player: at the ally index for kind 1, over
  // the whole party (-1) for kind 2, and with -2 for any other kind.
  const int32_t target = kind == 1 ? b.Action.TargetIndex : kind == 2 ? -1 : -2;
  ZetgPlayer->PlayAnimation(kAttackAnimation, b.MirrorFlag(false) != 0, target);
}

void TZetBattleScene::AttackTarget(TZetgUnitItem& attacker, TZetgUnitItem& t) {
  // A dead target takes no first hit.
  if (t.IsAlive()) ApplyAttack(attacker, t);
  // A second hit follows for double attackers or basic kind 1, as long as the target survived and
  // the action was not cleared. The loop waits for the first animation to end, running nested
  // frames.
  if ((attacker.HasDoubleAttack() || attacker.Action.BasicKind == 1) && t.IsAlive() &&
      attacker.Action.Kind != TZetgUnitActItem::kNone) {
    while (ZetgPlayer->Animating) NestedFrame();
    PlayAttackAnimation(attacker);
    ApplyAttack(attacker, t);
  }
}

void TZetBattleScene::ActorAttackTarget(TZetgPlayerItem& hero, TZetgUnitItem& t) {
  // Checked again on every sprite hit, because the target may have fallen between hits.
  if (ValidateTarget(hero) && t.IsAlive()) ApplyActorAttack(hero, t);
}

void TZetBattleScene::ApplyAttack(TZetgUnitItem& a, TZetgUnitItem& t) { Strike(a, t, false); }

void TZetBattleScene::ApplyActorAttack(TZetgPlayerItem& hero, TZetgUnitItem& t) { Strike(hero, t, true); }

void TZetBattleScene::Strike(TZetgUnitItem& a, TZetgUnitItem& t, bool actor) {
  if (!actor) {
    MessageLine = 1;
    ClearMessageLines();
  }
  // A target that evades attacks is always missed, before any roll.
  if (t.EvadesAttacks()) {
    ShowMiss(t);
    t.ShowPopupText(ZetVocabulary->Miss);
    return;
  }
  // For example, a hit rate of 90 with a state rate of 100 leaves a miss chance of 10.
  double miss = 100 - (int64_t{a.GetHitRate()} * a.StateHitRate() / 100);  // database rates: in 64 bits
  if (!a.IgnoresEvasion()) {
    // The miss chance scales with half the agility ratio: target 60 against attacker 40 gives a
    // factor of 1.25, so 10 becomes 12.5.
    miss *= 1 + (static_cast<double>(t.GetAgi()) / a.GetAgi() - 1) * 0.5;
    if (t.RaisesEvasion()) miss += 25;
    // The back-row bonus applies only to sprite hits or hero targets. Under conditions 0 and 1,
    // row 1 is the back; under 2 (back attack), row 0; under 3 (surround), every row; under 4,
    // none.
    if (actor || t.IsHero()) {
      bool back = false;
      switch (Condition) {
        case 0:
        case 1: back = t.Row == 1; break;
        case 2: back = t.Row == 0; break;
        case 3: back = true; break;
        default: break;
      }
      if (back) miss += 25;
    }
  }
  // A target that cannot act is always hit.
  if (!t.CanAct()) miss = 0;
  // The miss percent is compared with two decimals: a miss of 12.5 misses when Random(10000) is
  // below 1250.
  if (Random(10000) < miss * 100) {
    ShowMiss(t);
    t.ShowPopupText(ZetVocabulary->Miss);
    return;
  }

  double crit = a.GetCriticalChance();
  // No critical hits against targets that prevent them or against one's own side.
  if (t.PreventsCritical() || a.IsAlly(t)) crit = 0;
  const bool critical = Random(10000) < crit * 100;
  if (critical && ZetgWorld.ScreenFlash != nullptr) ZetgWorld.ScreenFlash->StartFlash(28, 28, 28, 20, 8, 0);

  // A critical hit triples the damage and a charge doubles it; the two never stack. Because a miss
  // returns earlier, the charge is cleared only when the hit lands.
  int64_t damage = actor ? static_cast<TZetgPlayerItem&>(a).HandAttackDamage(t) : a.AttackDamage(t);
  if (critical)
    damage *= 3;
  else if (a.Charged != 0)
    damage *= 2;
  a.Charged = 0;
  const int32_t dealt = Vary(static_cast<int32_t>(std::clamp<int64_t>(damage, INT32_MIN, INT32_MAX)));
  // Full chance, and releaseTenths 10, so the damage-release roll in DamageHp always runs for a
  // normal hit.
  DamageHp(t, dealt, 100, 10, 128);

  // Weapon conditions apply only to hero attackers whose target survived.
  if (!a.IsHero() || t.Hp <= 0) return;
  auto& hero = static_cast<TZetgPlayerItem&>(a);
  const TZetItemItem* weapon = AttackingWeapon(hero);
  if (weapon == nullptr) return;
  for (int32_t k = 1; k <= ConditionCount(); ++k) {
    const int32_t chance = actor ? hero.HandWeaponStateChance(k) : hero.GetWeaponStateChance(k);
    if (chance <= 0) continue;
    // ArmorStatusMode 0 inflicts conditions the target lacks; mode 1 cures those it holds, using
    // the weapon's StatusChance, so the per-condition chance then only decides whether the
    // condition counts at all.
    if (weapon->ArmorStatusMode == 0 && !t.HasState(k))
      InflictState(t, k, chance);
    else if (weapon->ArmorStatusMode == 1 && t.HasState(k))
      CureState(t, k, weapon->StatusChance);
  }
}

// The monster leaves the battle before the blast. Each living member then takes the monster's
// attack minus half the member's defence, at least 0: attack 100 against defence 60 gives 70
// before the spread.
void TZetBattleScene::SelfDestruct(TZetgMonsterItem& m) {
  m.Present = 0;
  PlaySystemSound(&TZetgSystem::EnemyDefeatedSound);
  m.StartVanish();
  for (int32_t i = 0; i < TZetBattleScene::PartySize(); ++i) {
    TZetgPlayerItem* p = ZetgPartyInfo->Member(i);
    if (p == nullptr || !p->IsAlive()) continue;
    MessageLine = 1;
    ClearMessageLines();
    const int32_t damage = std::max(0, m.GetAtk() - p->GetDef() / 2);
    DamageHp(*p, Vary(damage), 100, 10, 128);
  }
}

// A fleeing monster plays the escape sound, leaves the battle and fades. A hero's flight depends
// on TryEscape; on failure its action becomes idle kind 7 in the standby pose.
void TZetBattleScene::EscapeAction(TZetgUnitItem& b) {
  if (!b.IsHero()) {
    PlaySystemSound(&TZetgSystem::EscapeSound);
    b.Present = 0;
    static_cast<TZetgMonsterItem&>(b).StartDeathFade();
    return;
  }
  if (!TryEscape()) {
    b.Action.BasicKind = 7;
    b.Pose = TZetgPlayerItem::kPoseStandby;
  }
}

// --- Skills

void TZetBattleScene::UseSkill(TZetgUnitItem& b) { BeginSkill(b, true); }

void TZetBattleScene::UseSkillSilently(TZetgUnitItem& b) { BeginSkill(b, false); }

// ActionPhase 1 makes PrepareAttackPose read the skill's movement. A hero's move, hit count and
// ranged flag are reset before the skill's entry is applied.
void TZetBattleScene::BeginSkill(TZetgUnitItem& b, bool announce) {
  b.ActionPhase = 1;
  if (!announce) b.SilentSkill = 1;
  const TZetSkillItem* skill = TZetSkill::GetByID(b.Action.SkillId);
  if (b.IsHero()) {
    auto& hero = static_cast<TZetgPlayerItem&>(b);
    hero.MoveKind = 0;
    hero.AfterImage = 0;
    hero.ExtraHits = 1;
    hero.Ranged = false;
    if (const TZetCBADataItem* entry = skill->CBAData.Find(hero.ID)) {
      hero.MoveKind = entry->Movement;
      hero.AfterImage = entry->AfterImage;
    }
    PrepareAttackPose(b);
  }
  // The skill name shows for 20 to 30 frames unless the skill runs silently from an item.
  if (announce) AnnounceText(skill->Name, 20, 30);
  // A hero stops here; its sprite carries on through StartSkillAnimation, StartReflectedAnimation
  // and ApplySkillEffects.
  if (b.IsHero()) return;

  // A monster pays the SP cost unless the skill came from an item, then resolves the whole skill
  // at once.
  if (b.SkillFromItem == 0) b.LoseSp(b.SkillSpCost(skill->ID));
  ApplySkill(b);
}

// partySide selects which side's animation player is used. -1 covers the whole side, and -2, for
// self or unknown kinds, plays on the user's own side.
int32_t TZetBattleScene::SkillAnimationTarget(const TZetgUnitItem& u, bool& partySide) {
  switch (u.Action.TargetKind) {
    case 1: partySide = true; return u.Action.TargetIndex;
    case 2: partySide = true; return -1;
    case 3: partySide = false; return u.Action.TargetIndex;
    case 4: partySide = false; return -1;
    default: partySide = u.IsHero(); return -2;
  }
}

bool TZetBattleScene::SkillTargetStands(TZetgUnitItem& u, int32_t skillId) {
  const TZetSkillItem* skill = TZetSkill::GetByID(skillId);
  // An ally-scope skill that lists death may aim at a fallen ally, so no living target is
  // required; every other skill is validated and retargeted.
  if (skill->Scope > 1 && Revives(*skill)) return true;
  return ValidateTarget(u);
}

void TZetBattleScene::ApplySkill(TZetgUnitItem& u) {
  const TZetSkillItem* skill = TZetSkill::GetByID(u.Action.SkillId);
  if (skill->IsNormal()) {
    // The mirror flag is taken before the reflection check, which may replace it with the
    // reflecting member's flag.
    bool mirror = u.MirrorFlag(u.IsHero()) != 0;
    if (!SkillTargetStands(u, skill->ID)) return;
    bool partySide = false;
    const int32_t target = SkillAnimationTarget(u, partySide);
    if (partySide)
      ZetgPlayer->PlayAnimation(skill->BattleAnimation, mirror, target);
    else
      ZetgMonster->PlayAnimation(skill->BattleAnimation, mirror, target);
    while (ZetgPlayer->Animating) NestedFrame();

    // A monster's skill aimed at the party is reflected by the first reflecting member among its
    // targets; for kind 1 only the targeted member counts.
    ReflectingUser = nullptr;
    const uint8_t kind = u.Action.TargetKind;
    if (!u.IsHero() && (kind == 1 || kind == 2)) {
      for (int32_t i = 0; i < TZetBattleScene::PartySize(); ++i) {
        if (kind == 1 && i != u.Action.TargetIndex) continue;
        TZetgPlayerItem* member = ZetgPartyInfo->Member(i);
        if (member != nullptr && member->ReflectsSkills()) {
          ReflectingUser = &u;
          mirror = member->MirrorFlag(true) != 0;
          break;
        }
      }
    }
    // A reflected kind 1 skill becomes kind 3 aimed at the user itself (monster index u.ID - 1);
    // kind 2 becomes kind 4, the whole troop. The reflected animation is awaited before the
    // effects apply.
    if (ReflectingUser != nullptr) {
      ReflectedTargetKind = ReflectedKind(kind);
      ZetgMonster->PlayAnimation(skill->BattleAnimation, mirror,
                                 ReflectedTargetKind == 3 ? u.ID - 1 : TZetgMonster::kTargetAllMonsters);
      while (ZetgMonster->AnimationActive) NestedFrame();
      if (ReflectedTargetKind == 3) {
        ApplySkillToTarget(u, u);
      } else {
        for (int32_t i = 0; i < TroopSize(); ++i) ApplySkillToTarget(u, *ZetgMonster->ItemByIndex(i));
      }
    } else {
      ApplySkillToTargets(u, kind);
    }
    return;
  }
  // A switch skill plays its sound, turns its switch on, hides the messages and runs the troop's
  // battle events with timing 2; other non-normal kinds do nothing here.
  if (skill->Kind == TZetSkillItem::kSwitch) {
    if (ZetgSystem != nullptr) ZetgSystem->PlaySound(skill->Sound);
    ZetgSystem->SetSwitch(skill->SwitchID, 1);
    BattleMessageWindow.Hide();
    RunBattleEvents(&u, 2);
  }
}

// Reflection swaps sides but keeps the scope: one ally becomes one monster and back, the party
// becomes the troop and back.
uint8_t TZetBattleScene::ReflectedKind(uint8_t kind) {
  switch (kind) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 1;
    case 4: return 2;
    default: return 0;
  }
}

void TZetBattleScene::ApplySkillToTargets(TZetgUnitItem& u, uint8_t kind) {
  switch (kind) {
    case 1:
      if (TZetgPlayerItem* member = TZetBattleScene::Member(u.Action.TargetIndex)) ApplySkillToTarget(u, *member);
      break;
    case 2:
      for (int32_t i = 0; i < TZetBattleScene::PartySize(); ++i) ApplySkillToTarget(u, *ZetgPartyInfo->Member(i));
      break;
    case 3:
      if (TZetgMonsterItem* monster = MonsterAt(u.Action.TargetIndex)) ApplySkillToTarget(u, *monster);
      break;
    case 4:
      for (int32_t i = 0; i < TroopSize(); ++i) ApplySkillToTarget(u, *ZetgMonster->ItemByIndex(i));
      break;
    default: break;
  }
}

// The first of the hero sprite's three skill phases. It starts the animation without waiting and
// arms SkillAnimationPending so that the second phase may reflect it.
void TZetBattleScene::StartSkillAnimation(TZetgPlayerItem& h) {
  const TZetSkillItem* skill = TZetSkill::GetByID(h.Action.SkillId);
  if (skill->IsNormal()) {
    if (!SkillTargetStands(h, skill->ID)) return;
    bool partySide = false;
    int32_t target = SkillAnimationTarget(h, partySide);
    const bool mirror = h.MirrorFlag(true) != 0;
    if (partySide)
      ZetgPlayer->PlayAnimation(skill->BattleAnimation, mirror, target);
    else
      ZetgMonster->PlayAnimation(skill->BattleAnimation, mirror, target);
    // Cleared here so that a reflection left from an earlier skill does not redirect this skill's
    // effects.
    ReflectingUser = nullptr;
    SkillAnimationPending = true;
    return;
  }
  // A switch skill only plays its sound in this phase; the switch itself is set in
  // ApplySkillEffects.
  if (skill->Kind == TZetSkillItem::kSwitch && ZetgSystem != nullptr) ZetgSystem->PlaySound(skill->Sound);
}

bool TZetBattleScene::StartReflectedAnimation(TZetgPlayerItem& h) {
  // The second phase runs only after a normal skill's animation was started, and only once, since
  // a successful reflection clears the mark.
  if (!SkillAnimationPending) return false;
  const TZetSkillItem* skill = TZetSkill::GetByID(h.Action.SkillId);
  if (!skill->IsNormal()) return false;
  const uint8_t kind = h.Action.TargetKind;
  TZetgMonsterItem* reflector = nullptr;
  // A single monster target reflects only if it reflects skills itself; against the whole troop,
  // the first reflecting monster bounces the skill.
  if (kind == 3) {
    TZetgMonsterItem* monster = MonsterAt(h.Action.TargetIndex);
    if (monster != nullptr && monster->ReflectsSkills()) reflector = monster;
  } else if (kind == 4) {
    for (int32_t i = 0; i < TroopSize() && reflector == nullptr; ++i)
      if (ZetgMonster->ItemByIndex(i)->ReflectsSkills()) reflector = ZetgMonster->ItemByIndex(i);
  }
  if (reflector == nullptr) return false;
  // The reflection is decided here, so the hero's own effects phase finds it.
  ReflectingUser = &h;
  ReflectedTargetKind = ReflectedKind(kind);
  // The bounced animation plays on the party: at the hero's own position when reflected to kind 1,
  // otherwise over the whole party.
  ZetgPlayer->PlayAnimation(skill->BattleAnimation, reflector->MirrorFlag(false) != 0,
                            ReflectedTargetKind == 1 ? h.PartyPosition() : -1);
  SkillAnimationPending = false;
  return true;
}

// The third phase: reflected effects land on the hero alone or on the whole party; otherwise the
// original targets are affected.
void TZetBattleScene::ApplySkillEffects(TZetgPlayerItem& h) {
  const TZetSkillItem* skill = TZetSkill::GetByID(h.Action.SkillId);
  if (skill->IsNormal()) {
    if (!SkillTargetStands(h, skill->ID)) return;
    if (ReflectingUser != nullptr) {
      if (ReflectedTargetKind == 1) {
        ApplySkillToTarget(h, h);
      } else {
        for (int32_t i = 0; i < TZetBattleScene::PartySize(); ++i) ApplySkillToTarget(h, *ZetgPartyInfo->Member(i));
      }
    } else {
      ApplySkillToTargets(h, h.Action.TargetKind);
    }
    return;
  }
  if (skill->Kind == TZetSkillItem::kSwitch) {
    ZetgSystem->SetSwitch(skill->SwitchID, 1);
    BattleMessageWindow.Hide();
    RunBattleEvents(&h, 2);
  }
}

bool TZetBattleScene::ApplySkillToTarget(TZetgUnitItem& u, TZetgUnitItem& t) {
  // A battler no longer present is not affected at all.
  if (t.Present == 0) return false;
  const TZetSkillItem* skill = TZetSkill::GetByID(u.Action.SkillId);
  // The effect value is worked out again for every target through SkillEffect, so each target of a
  // group skill may take a different amount.
  const int32_t value = u.SkillEffect(skill->ID, t);
  int32_t hit = skill->SuccessRate;
  const bool wasDead = t.Hp == 0;
  // Scopes 0..1 hit enemies and 2..4 aid allies; any other scope skips both parts and reaches only
  // the condition step.
  const bool allyScope = skill->Scope >= 2 && skill->Scope <= 4;
  const bool enemyScope = skill->Scope <= 1;
  // Only failure kind 3 on enemy skills uses the attack's evasion formula, without the back-row
  // bonus.
  const bool evadable = skill->FailureKind == 3 && enemyScope;

  if (evadable) {
    double miss = 100 - (int64_t{hit} * u.StateHitRate() / 100);  // database rates: in 64 bits
    if (!u.IgnoresEvasion()) {
      miss *= 1 + (static_cast<double>(t.GetAgi()) / u.GetAgi() - 1) * 0.5;
      if (t.RaisesEvasion()) miss += 25;
    }
    if (!t.CanAct()) miss = 0;
    // Far beyond 100 either way it is a certain miss or hit: bounded before the conversion.
    hit = 100 - static_cast<int32_t>(std::clamp(miss, -1e9, 1e9));
  }

  bool took = false;
  if (allyScope) {
    // A fallen ally is affected only by a skill that revives.
    if (t.Hp == 0 && !Revives(*skill)) return false;
    ClearMessageLines();
    if (skill->AffectsHp) took |= HealHp(t, value, hit);
    // Indexed by kind - 1, so the order must follow the kinds 1..5: SP, attack, defence, spirit,
    // agility.
    const bool raises[5] = {skill->AffectsSp, skill->AffectsAttack, skill->AffectsDefense, skill->AffectsSpirit,
                            skill->AffectsAgility};
    for (int32_t kind = 1; kind <= 5; ++kind)
      if (raises[kind - 1]) took |= RaiseParameter(t, kind, hit, value);
    if (skill->AttribShift) {
      for (int32_t a = 1; ZetAttrib != nullptr && a <= ZetAttrib->Count(); ++a)
        if (skill->AttribFlag(a) != 0) took |= RaiseAttributeDefence(t, a, hit);
    }
  } else if (enemyScope) {
    if (t.Hp == 0) return false;
    ClearMessageLines();
    // A target that falls ends the skill on it: no further effect and no
    // condition is laid on the fallen.
    if (skill->AffectsHp && skill->Absorbs) {
      took |= AbsorbHp(u, t, hit, value);
      if (t.Hp == 0) return took;
    }
    if (skill->AffectsSp && skill->Absorbs) took |= AbsorbSp(u, t, hit, value);
    if (skill->AffectsHp && !skill->Absorbs) {
      took |= DamageHp(t, value, hit, skill->PhysicalRate, 128);
      if (t.Hp == 0) return took;
    }
    if (skill->AffectsSp && !skill->Absorbs) took |= LowerParameter(t, 1, hit, value);
    // Parameter drops and attribute shifts follow only if the HP or SP part took effect, or if the
    // skill has neither part; a damage skill that missed lowers nothing.
    if (took || (!skill->AffectsHp && !skill->AffectsSp)) {
      const bool lowers[4] = {skill->AffectsAttack, skill->AffectsDefense, skill->AffectsSpirit,
                              skill->AffectsAgility};
      for (int32_t kind = 2; kind <= 5; ++kind)
        if (lowers[kind - 2]) took |= LowerParameter(t, kind, hit, value);
      if (t.Hp == 0) return took;
      if (skill->AttribShift) {
        for (int32_t a = 1; ZetAttrib != nullptr && a <= ZetAttrib->Count(); ++a)
          if (skill->AttribFlag(a) != 0) took |= LowerAttributeDefence(t, a, hit);
      }
    }
  }

  // Ally-scope skills cure the listed conditions and enemy-scope skills inflict them;
  // ReverseStatus flips both.
  const bool cure = (skill->Scope > 1) != (skill->ReverseStatus != 0);
  if (cure) {
    for (int32_t s = 1; s <= ConditionCount(); ++s)
      if (skill->StatusFlag(s) != 0) took |= CureState(t, s, hit);
    // A target brought back by the cure gets extra healing: value - 1 when the skill affects HP,
    // otherwise value percent of maximum HP minus 1. For example, value 50 with max HP 200 gives
    // 99.
    if (wasDead && t.Hp > 0) {
      // A monster's maximum HP comes from the database: the share is bounded, not wrapped.
      const int64_t share = int64_t{value} * t.GetMaxHp() / 100 - 1;
      const int32_t amount =
          skill->AffectsHp ? value - 1 : static_cast<int32_t>(std::clamp<int64_t>(share, INT32_MIN, INT32_MAX));
      t.Heal(amount);
    }
  } else {
    for (int32_t s = 1; s <= ConditionCount(); ++s)
      if (skill->StatusFlag(s) != 0) took |= InflictState(t, s, hit);
  }

  // A skill that changed nothing shows the miss popup; the evasion sound plays only for evadable
  // skills.
  if (!took) {
    ClearMessageLines();
    t.ShowPopupText(ZetVocabulary->Miss);
    if (evadable) PlaySystemSound(&TZetgSystem::EvasionSound);
  }
  return took;
}

// --- Transformation and items

void TZetBattleScene::ExecuteTransform(TZetgMonsterItem& m) {
  // The monster turns into the troop entry named by its action's TransformId.
  ClearMessageLines();
  m.Transform(m.Action.TransformId);
}

// ActionPhase 2 marks an item action, and a hero takes the item pose. The item is used up before
// any effect is resolved.
void TZetBattleScene::UseItem(TZetgUnitItem& b) {
  b.ActionPhase = 2;
  if (b.IsHero()) {
    auto& hero = static_cast<TZetgPlayerItem&>(b);
    hero.Pose = TZetgPlayerItem::kPoseItem;
    hero.PoseTimer = 0;
  }
  const TZetItemItem* item = TZetItem::GetByID(b.Action.ItemId);
  ZetgPartyInfo->ConsumeItemUse(item->ID);
  // The item's name is shown unless it is a skill item with its own announcement, in which case
  // UseSkill shows the skill's name instead.
  if (!(item->Kind == TZetItemItem::kSkillItem && item->SkillAnnounce != 0)) AnnounceText(item->Name, 10, 40);

  // Equipment and skill items cast their skill. SkillFromItem makes BeginSkill skip the SP cost,
  // and SkillAnnounce chooses whether the skill name is shown.
  if ((item->Kind >= TZetItemItem::kWeapon && item->Kind <= TZetItemItem::kAccessory) ||
      item->Kind == TZetItemItem::kSkillItem) {
    b.Action.SkillId = item->SkillID;
    b.SkillFromItem = 1;
    if (item->SkillAnnounce != 0)
      UseSkill(b);
    else
      UseSkillSilently(b);
  } else if (item->Kind == TZetItemItem::kMedicine) {
    PlaySystemSound(&TZetgSystem::ItemUseSound);
    // Medicine reaches one ally (kind 1) or the whole party (kind 2); other target kinds get
    // nothing.
    if (b.Action.TargetKind == 1) {
      if (TZetgPlayerItem* member = TZetBattleScene::Member(b.Action.TargetIndex)) ApplyMedicine(b, *member);
    } else if (b.Action.TargetKind == 2) {
      for (int32_t i = 0; i < TZetBattleScene::PartySize(); ++i) ApplyMedicine(b, *ZetgPartyInfo->Member(i));
    }
  } else if (item->Kind == TZetItemItem::kSwitchItem) {
    PlaySystemSound(&TZetgSystem::ItemUseSound);
    ZetgSystem->SetSwitch(item->SwitchID, 1);
    BattleMessageWindow.Hide();
    RunBattleEvents(&b, 2);
  }
}

void TZetBattleScene::ApplyMedicine(TZetgUnitItem& u, TZetgUnitItem& t) {
  ClearMessageLines();
  const TZetItemItem* item = TZetItem::GetByID(u.Action.ItemId);
  // Items flagged DeadOnly do nothing to living targets.
  if (item->DeadOnly && t.Hp > 0) return;
  // The usability list is by hero or by class, as the database says.
  if (t.IsHero() && !static_cast<TZetgPlayerItem&>(t).IsItemUsable(*item)) return;
  const bool wasDead = t.Hp == 0;
  // Healing is a percent of maximum HP plus fixed points: 50 % of 300 plus 20 gives 170.
  const int32_t hp =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{t.GetMaxHp()} * item->HpPercent / 100 + item->HpPoints,
                                               INT32_MIN, INT32_MAX));
  // HealHp skips targets at 0 HP, so a fallen target is not healed here; it can only be revived by
  // the cure loop below.
  if (item->HpPercent > 0 || item->HpPoints > 0) HealHp(t, hp, 100);
  if (item->SpPercent > 0 || item->SpPoints > 0)
    RaiseParameter(t, 1, 100,
                   static_cast<int32_t>(std::clamp<int64_t>(
                       int64_t{t.GetMaxSp()} * item->SpPercent / 100 + item->SpPoints, INT32_MIN, INT32_MAX)));
  for (int32_t s = 1; s <= ConditionCount(); ++s)
    if (item->StatusFlag(s) != 0) CureState(t, s, 100);
  // A target the cure loop brought above 0 HP then gets the healing less 1, but never a negative
  // amount.
  if (wasDead && t.Hp > 0) t.Heal(std::max(0, hp - 1));
}

// --- The primitive effects

bool TZetBattleScene::DamageHp(TZetgUnitItem& t, int32_t amount, int32_t chance, int32_t releaseTenths,
                               int32_t popupTimer) {
  // One roll against the percent chance decides the whole hit; the defend halving applies before
  // the 9999 cap.
  if (Random(100) >= chance) return false;
  ClearMessageLines();
  amount = std::min(kMaxHpChange, DefendHalving(t, amount));
  if (!t.IsHero()) {
    PlaySystemSound(&TZetgSystem::EnemyDamagedSound);
    static_cast<TZetgMonsterItem&>(t).StartBlink(20);
  } else {
    auto& hero = static_cast<TZetgPlayerItem&>(t);
    // Only real damage switches a hero into the damaged pose, remembering the pose it was in to
    // return to.
    if (amount > 0) {
      hero.ReturnPose = hero.Pose;
      hero.Pose = TZetgPlayerItem::kPoseDamaged;
      hero.PoseTimer = 0;
    }
    PlaySystemSound(&TZetgSystem::AllyDamagedSound);
  }
  // A negative amount (a negative attribute rate) heals once, through HealHp.
  if (amount >= 0) {
    // The popup timer comes from the caller; every caller in this file passes 128.
    t.Damage(amount, true);
    t.PopupTimer = popupTimer;
  } else {
    // HealHp rolls the same chance once more for this heal.
    HealHp(t, -amount, chance);
  }
  // A fall triggers the defeat handling; otherwise releaseTenths out of 10 is the chance that
  // damage shakes off conditions (10 always runs the roll, and skills pass PhysicalRate).
  if (t.Hp == 0)
    UnitDefeated(t);
  else if (Random(10) < releaseTenths)
    ReleaseStatesByDamage(t);
  // Any landed hit counts as an effect, even when it deals 0.
  return true;
}

bool TZetBattleScene::HealHp(TZetgUnitItem& t, int32_t amount, int32_t chance) {
  if (Random(100) >= chance) return false;
  ClearMessageLines();
  amount = std::min(kMaxHpChange, amount);
  // Healing never affects fallen battlers, and a zero amount counts as no effect.
  if (t.Hp == 0 || amount == 0) return false;
  t.Heal(amount);
  return true;
}

bool TZetBattleScene::LowerParameter(TZetgUnitItem& t, int32_t kind, int32_t chance, int32_t amount) {
  if (Random(100) >= chance) return false;
  amount = std::min(kMaxPointChange, amount);
  // The change counts only if points were actually removed; a stat already at its floor reports 0,
  // so the action shows a miss.
  const int32_t changed = kind == 1 ? t.LoseSp(amount) : t.SubBonus(kind, amount);
  if (changed == 0) return false;
  ClearMessageLines();
  return true;
}

bool TZetBattleScene::RaiseParameter(TZetgUnitItem& t, int32_t kind, int32_t chance, int32_t amount) {
  if (Random(100) >= chance) return false;
  amount = std::min(kMaxPointChange, amount);
  if (kind == 1) {
    // SP gain counts as an effect even when SP is already full; the other parameters need AddBonus
    // to report a change.
    t.GainSp(amount);
  } else if (t.AddBonus(kind, amount) == 0) {
    return false;
  }
  ClearMessageLines();
  return true;
}

bool TZetBattleScene::AbsorbHp(TZetgUnitItem& u, TZetgUnitItem& t, int32_t chance, int32_t amount) {
  if (Random(100) >= chance) return false;
  // The drain is halved for a defending target and capped by its HP: 300 against a target with 120
  // HP drains 120, and the user gains the same 120.
  amount = std::min(kMaxHpChange, DefendHalving(t, amount));
  const int32_t d = std::min(t.Hp, amount);
  // A negative amount takes nothing (and so does not hurt the user).
  if (d <= 0) return false;
  ClearMessageLines();
  t.Damage(d, true);
  u.Heal(d);
  if (t.Hp == 0) UnitDefeated(t);
  return true;
}

bool TZetBattleScene::AbsorbSp(TZetgUnitItem& u, TZetgUnitItem& t, int32_t chance, int32_t amount) {
  if (Random(100) >= chance) return false;
  // The SP drain gets no defend halving and is capped at 999 and at the target's SP.
  const int32_t d = std::min(t.Sp, std::min(kMaxPointChange, amount));
  if (d <= 0) return false;
  t.LoseSp(d);
  u.GainSp(d);
  ClearMessageLines();
  return true;
}

bool TZetBattleScene::InflictState(TZetgUnitItem& t, int32_t state, int32_t chance) {
  const TZetStatusItem* record = TZetStatus::GetByID(state);
  // A condition the target already holds counts as a success; message lines are cleared only when
  // that condition has a third message.
  if (t.HasState(state)) {
    if (!record->Messages[2].empty()) ClearMessageLines();
    return true;
  }
  const int32_t rank = t.GetStateRank(state);
  // Resistance ranks 0..4 scale the chance by the condition's RankRates: 80 with a rate of 50
  // gives 40.
  if (rank >= 0 && rank <= 4) {
    const int64_t ranked = int64_t{chance} * record->RankRates[rank] / 100;
    chance = static_cast<int32_t>(std::clamp<int64_t>(ranked, INT32_MIN, INT32_MAX));
  }
  // Armor protection is a percent taken off the chance: 40 with 25 protection gives 30.
  if (Random(100) >= int64_t{chance} * (100 - t.GetArmorStateProtection(state)) / 100) return false;
  t.AddState(state);
  // AddState may still refuse the condition, so it is checked again.
  if (!t.HasState(state)) return false;
  ClearMessageLines();
  // A condition that leaves the target at 0 HP, such as death, runs the defeat handling.
  if (t.Hp == 0) UnitDefeated(t);
  return true;
}

bool TZetBattleScene::CureState(TZetgUnitItem& t, int32_t state, int32_t chance) {
  // The roll comes first; a condition the target does not hold is never a success.
  if (Random(100) >= chance || !t.HasState(state)) return false;
  t.RemoveState(state);
  ClearMessageLines();
  return true;
}

bool TZetBattleScene::LowerAttributeDefence(TZetgUnitItem& t, int32_t attribute, int32_t chance) {
  if (Random(100) >= chance || !t.ShiftAttributeDown(attribute)) return false;
  ClearMessageLines();
  return true;
}

bool TZetBattleScene::RaiseAttributeDefence(TZetgUnitItem& t, int32_t attribute, int32_t chance) {
  if (Random(100) >= chance || !t.ShiftAttributeUp(attribute)) return false;
  ClearMessageLines();
  return true;
}

void TZetBattleScene::ClearMessageLines() {
  for (int32_t line = std::max(MessageLine, 0); line < 4; ++line)
    BattleMessageWindow.Lines[static_cast<size_t>(line)].clear();
}

// Blocks the action in WaitFrames' nested loop, 10 to 40 frames for actions and items and 20 to 30
// for skills, then hides the window again.
void TZetBattleScene::AnnounceText(const std::string& text, int32_t minFrames, int32_t maxFrames) {
  BattleMessageWindow.Open();
  BattleMessageWindow.SetLine(0, text);
  WaitFrames(minFrames, maxFrames);
  BattleMessageWindow.Hide();
}

// Only the sound and the cleared lines; each caller shows the miss popup itself.
void TZetBattleScene::ShowMiss(TZetgUnitItem& t) {
  (void)t;
  ClearMessageLines();
  PlaySystemSound(&TZetgSystem::EvasionSound);
}

// Monsters get the defeat sound and a fade; heroes get nothing here. The result is always true.
bool TZetBattleScene::UnitDefeated(TZetgUnitItem& t) {
  if (!t.IsHero()) {
    PlaySystemSound(&TZetgSystem::EnemyDefeatedSound);
    static_cast<TZetgMonsterItem&>(t).StartDeathFade();
  }
  return true;
}

// Every held condition rolls its own DamageReleaseChance to be removed by the hit.
void TZetBattleScene::ReleaseStatesByDamage(TZetgUnitItem& t) {
  const int32_t count = static_cast<int32_t>(t.States.size());
  for (int32_t id = 1; id <= count; ++id) {
    if (t.HeldTurns(id) < 1) continue;
    if (Random(100) < TZetStatus::GetByID(id)->DamageReleaseChance) t.RemoveState(id);
  }
}

}  // namespace kestrel
