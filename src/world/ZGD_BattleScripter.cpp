/*
 * Runs a troop's battle event pages. CheckPages picks the first page that has not run yet, whose
 * trigger flags fit the timing and whose conditions all hold against the live switches, variables,
 * party, monsters and heroes; it pushes that page's script and marks it as ran. Update then steps
 * the pushed scripts once a frame. The flags in pageRan_ stay set until ClearPageFlags or Clear,
 * so a page runs at most once between clears. Update stops stepping while a wait counts down, a
 * pooled message is shown or waits for its window, or no monster lives.
 */
#include "world/ZGD_BattleScripter.h"

#include <algorithm>

#include "data/ZD_MonGroup.h"
#include "graphics/MultiInput.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_System.h"
#include "world/ZGD_World.h"

namespace kestrel {

TZetgBattleScripter* ZetgBattleScripter = nullptr;

namespace {

// False with no monster group; otherwise true as soon as one member is alive.
bool AnyMonsterAlive() {
  if (ZetgMonster == nullptr) return false;
  for (int i = 0; i < ZetgMonster->Count(); ++i)
    if (ZetgMonster->ItemAt(i).IsAlive()) return true;
  return false;
}

bool PercentWithin(const TZetgUnitItem& unit, int32_t low, int32_t high) {
  const int32_t maxHp = unit.GetMaxHp();
  // HP as a whole percent of max HP, truncated. Hp is widened to 64 bits so Hp*100 cannot
  // overflow, and a max HP of 0 or less reads as 0 percent. Example: 37 of 120 HP gives 3700/120 =
  // 30.
  const int64_t percent = maxHp > 0 ? int64_t{unit.Hp} * 100 / maxHp : 0;
  return percent >= low && percent <= high;
}

// Whether a page's flags fit the timing of the call.
bool FitsTiming(uint16_t flags, int32_t timing) {
  using T = TZetBattleEventTrigger;
  // Timing 1 accepts only pages with a turn or command trigger, and timing 2 only pages with a
  // switch, variable, fatigue or HP trigger. A page carrying both kinds of flag fits both timings.
  if (timing == 1) return (flags & (T::kPartyTurn | T::kMonsterTurn | T::kHeroTurn | T::kHeroCommand)) != 0;
  if (timing == 2)
    return (flags & (T::kSwitchA | T::kSwitchB | T::kVariable | T::kFatigue | T::kMonsterHp | T::kHeroHp)) != 0;
  return true;
}

bool ConditionsHold(const TZetBattleEventTrigger& t, const TZetgUnitItem* unit) {
  using T = TZetBattleEventTrigger;
  // Each set flag is one condition that must hold, and unset flags are ignored. A missing global
  // makes the condition that needs it fail, except fatigue, which then reads as 0.
  const uint16_t f = t.Flags;
  if ((f & T::kSwitchA) && (ZetgSystem == nullptr || ZetgSystem->GetSwitch(t.SwitchA) == 0)) return false;
  if ((f & T::kSwitchB) && (ZetgSystem == nullptr || ZetgSystem->GetSwitch(t.SwitchB) == 0)) return false;
  // The variable condition holds when the variable is at least the page's value.
  if ((f & T::kVariable) && (ZetgSystem == nullptr || ZetgSystem->GetVariable(t.VariableId) < t.VariableValue))
    return false;
  if ((f & T::kPartyTurn) && (ZetgPartyInfo == nullptr || !ZetgPartyInfo->TurnMatches(t.PartyTurnA, t.PartyTurnB)))
    return false;
  if (f & T::kFatigue) {
    const int32_t fatigue = ZetgPartyInfo ? ZetgPartyInfo->Fatigue() : 0;
    if (fatigue < t.FatigueMin || fatigue > t.FatigueMax) return false;
  }
  if (f & T::kMonsterHp) {
    // HP conditions need an acting battler: with a null unit the page cannot fire on them.
    if (unit == nullptr || ZetgMonster == nullptr) return false;
    if (!PercentWithin(ZetgMonster->ItemAt(t.MonsterIndex), t.MonsterHpMin, t.MonsterHpMax)) return false;
  }
  if (f & T::kHeroHp) {
    if (unit == nullptr) return false;
    const TZetgPlayerItem& hero = LiveHero(t.HeroId);
    if (ZetgPartyInfo == nullptr || !ZetgPartyInfo->IsMember(t.HeroId)) return false;
    if (!PercentWithin(hero, t.HeroHpMin, t.HeroHpMax)) return false;
  }
  if (f & T::kMonsterTurn) {
    if (ZetgMonster == nullptr) return false;
    const TZetgMonsterItem& monster = ZetgMonster->ItemAt(t.MonsterTurnIndex);
    // With an acting battler, the condition holds only when that battler is the named monster.
    // With a null unit, a matching turn is enough.
    if (unit != nullptr && unit != &monster) return false;
    if (!monster.TurnMatches(t.MonsterTurnA, t.MonsterTurnB)) return false;
  }
  if (f & T::kHeroTurn) {
    const TZetgPlayerItem& hero = LiveHero(t.HeroTurnId);
    if (unit != nullptr && unit != &hero) return false;
    if (!hero.TurnMatches(t.HeroTurnA, t.HeroTurnB)) return false;
  }
  if (f & T::kHeroCommand) {
    if (unit == nullptr) return false;
    const TZetgPlayerItem& hero = LiveHero(t.CommandHeroId);
    // The acting battler must be the named hero, and its last command must equal the page's
    // command id.
    if (unit != &hero || hero.LastCommandId != t.CommandId) return false;
  }
  return true;
}

}  // namespace

void TZetgBattleScripter::Clear() {
  TZetgBaseScripter::Clear();
  pageRan_.clear();
}

void TZetgBattleScripter::EndFrame() {
  TZetgBaseScripter::EndFrame();
  if (MainInput != nullptr) MainInput->Update();
}

bool TZetgBattleScripter::Update() {
  if (Busy()) return true;
  TZetgMessagePort* window = ZetgWorld.MessagePort;
  // At most kMaxStepsPerFrame steps a frame. Each early return ends this frame's stepping but
  // still reports that events keep running.
  for (int step = 0; step < kMaxStepsPerFrame; ++step) {
    if (Stack.Count() == 0) return true;
    if (WaitCounter > 0) {
      --WaitCounter;
      return true;
    }
    if (window != nullptr && window->PooledLines() > 0) {
      // Pooled lines wait until an open window reaches close step 1. They are then shown, and the
      // frame ends.
      if (window->Visible() && window->CloseStep() != 1) return true;
      ShowPooledLines(*window, true);
      return true;
    }
    if (MessageShown && window != nullptr && window->Visible()) return true;
    MessageShown = false;
    if (KeyTiming) ++KeyTimeCounter;
    if (!AnyMonsterAlive()) return true;  // with every monster dead nothing runs
    // A false from Execute is passed up so the battle scene stops running events.
    if (!Execute()) return false;
  }
  return true;
}

bool TZetgBattleScripter::CheckPages(int32_t troopId, int32_t timing, const TZetgUnitItem* unit) {
  const TZetMonGroupItem* troop = TZetMonGroup::GetByID(troopId);
  const int count = troop->Pages.Count();
  // Sized to count+1 so pages index from 1. It never shrinks, so a smaller troop leaves the extra
  // flags in place.
  if (pageRan_.size() < static_cast<size_t>(count) + 1) pageRan_.resize(static_cast<size_t>(count) + 1, 0);
  for (int i = 1; i <= count; ++i) {
    const TZetBattleEventPageItem& page = *troop->Pages.ItemByIndex(i - 1);
    const uint16_t flags = page.Trigger.Flags;
    // A page that already ran, or one with no trigger flags at all, is never chosen.
    if (pageRan_[static_cast<size_t>(i)] != 0 || flags == 0) continue;
    if (!FitsTiming(flags, timing)) continue;
    if (!ConditionsHold(page.Trigger, unit)) continue;
    // Only one page is pushed per call; the caller calls again to find the next.
    PushCall(page.Script, 0);
    pageRan_[static_cast<size_t>(i)] = 1;
    return true;
  }
  return false;
}

void TZetgBattleScripter::ClearPageFlags() { std::fill(pageRan_.begin(), pageRan_.end(), 0); }

bool TZetgBattleScripter::PageRan(int32_t page) const {
  // Pages below 1 or beyond the flags held read as not ran.
  return page >= 1 && static_cast<size_t>(page) < pageRan_.size() && pageRan_[static_cast<size_t>(page)] != 0;
}

}  // namespace kestrel
