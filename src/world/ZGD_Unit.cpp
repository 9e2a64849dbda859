/*
 * Implements the shared behaviour of a battle unit: HP and SP changes with their popup numbers,
 * attack, defence, spirit and agility built from base, bonus and held conditions, condition and
 * attribute-shift arrays, damage and skill formulas, skill usability by scene, turn matching, and
 * flash and shake effects. Conditions live in States, where condition n is entry n - 1 holding its
 * turns and non-zero means held; the array grows lazily to the database's condition count.
 * Attribute shifts are stored as shift + 1. Damage and death run through AddState and RemoveState,
 * which also adjust action, charge and pose while the scene is a battle.
 */
#include "world/ZGD_Unit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/GameRandom.h"
#include "data/HelperUtils.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_Player.h"
#include "data/ZD_Skill.h"
#include "data/ZD_Status.h"
#include "data/ZD_System.h"
#include "data/ZD_Vocabulary.h"
#include "graphics/GR_System.h"
#include "world/ZGD_System.h"
#include "world/ZGD_Teleport.h"
#include "world/ZGD_World.h"

namespace kestrel {

namespace {

// Scene ids as SceneId uses them (1 menu, 2 battle); 9999 is the ceiling for attack, defence,
// spirit and agility before conditions halve or double them.
constexpr uint8_t kSceneMenu = 1;
constexpr uint8_t kSceneBattle = 2;
constexpr int32_t kMaxParameter = 9999;

// Sums of two int32 values are formed in 64 bits and clamped here, so they cannot wrap; low must
// not exceed high. Example: Hp 2147483000 + 1000 clamps to the max HP instead of turning negative.
int32_t Clamp64(int64_t value, int64_t low, int64_t high) {
  return static_cast<int32_t>(std::clamp(value, low, high));
}

// Counts are 0 while the database catalogs are absent, so the lazy growth below then adds nothing.
int32_t ConditionCount() { return ZetStatus ? ZetStatus->Count() : 0; }
int32_t AttributeCount() { return ZetAttrib ? ZetAttrib->Count() : 0; }

// The battle condition of the running battle; 0 outside a battle.
int32_t BattleCondition() { return ZetgWorld.Battle ? ZetgWorld.Battle->Condition() : 0; }

}  // namespace

// With no system state the scene counts as neither battle nor menu.
bool InBattleScene() { return ZetgSystem && ZetgSystem->SceneId == kSceneBattle; }
bool InMenuScene() { return ZetgSystem && ZetgSystem->SceneId == kSceneMenu; }

// Returns 1 usable, 0 not, and -1 for skills that are not special, so callers fall back to the
// general rules. Teleport needs more than one target because item 0, the escape point, always
// exists; escape needs an escape point on a map above 0. Flying blocks both.
int SpecialSkillUsableOnMap(const TZetSkillItem& skill) {
  const bool flying = ZetgWorld.Party != nullptr && ZetgWorld.Party->Flying();
  switch (skill.Kind) {
    case TZetSkillItem::kTeleport:
      return ZetgSystem->TeleportAllowed && ZetgTeleport != nullptr && ZetgTeleport->Count() > 1 && !flying;
    case TZetSkillItem::kEscape:
      return ZetgSystem->EscapeAllowed && ZetgTeleport != nullptr && ZetgTeleport->EscapeTarget().MapId > 0 &&
             !flying;
    case TZetSkillItem::kSwitch:
      return skill.SwitchOnMap ? 1 : 0;
    default:
      return -1;
  }
}

// --- TZetgUnitActItem

void TZetgUnitActItem::Reset() {
  Kind = kNone;
  BasicKind = 0;
  SkillId = 0;
  TransformId = 0;
  ItemId = 0;
  Extra = 0;
  SwitchOnId = 0;
  SwitchOffId = 0;
  TargetKind = 0;
  TargetIndex = 0;
}

// --- Lifecycle

TZetgUnitItem::TZetgUnitItem(int32_t id) : TCatalogItem(id) {
  // The popup background is filled with index 0, so a transparent sheet shows only the digits.
  PopupSheet.Transparent = true;
}

// Defines no save fields for a unit.
void TZetgUnitItem::DefineField(int, TCatalogVarData&, bool) {}

void TZetgUnitItem::Clear() {
  // Present starts at 1 and ClassOverride at -1, which makes ClassId read the database's class;
  // the arrays lose their memory and grow again on the next condition or attribute access.
  Present = 1;
  Action.Reset();
  Hp = 0;
  Sp = 0;
  AtkBonus = DefBonus = SpiBonus = AgiBonus = 0;
  AttributeShiftCount = 0;
  AttributeShifts.clear();
  AttributeShifts.shrink_to_fit();
  StateCount = 0;
  States.clear();
  States.shrink_to_fit();
  Charged = 0;
  RequestedRow = 0;
  Row = 0;
  PopupTimer = 0;
  ActionPhase = 0;
  QueueState = 0;
  ClassOverride = -1;
}

// --- Base answers

bool TZetgUnitItem::HasWeaponAttribute(int32_t) const { return false; }
// Neutral answers at this level: no equipment attributes, chances or flags.
int32_t TZetgUnitItem::GetWeaponStateChance(int32_t) const { return 0; }
int32_t TZetgUnitItem::GetArmorStateProtection(int32_t) const { return 0; }
bool TZetgUnitItem::HasMightyGuard() const { return false; }
bool TZetgUnitItem::HasPreemptive() const { return false; }
bool TZetgUnitItem::HasDoubleAttack() const { return false; }
bool TZetgUnitItem::AttacksAll() const { return false; }
bool TZetgUnitItem::IgnoresEvasion() const { return false; }
bool TZetgUnitItem::PreventsCritical() const { return false; }
bool TZetgUnitItem::RaisesEvasion() const { return false; }
bool TZetgUnitItem::HalvesSpCost() const { return false; }
bool TZetgUnitItem::NoTerrainDamage() const { return false; }
int32_t TZetgUnitItem::WeaponSpCost() const { return 0; }
bool TZetgUnitItem::CanUseItem(int32_t) const { return false; }
bool TZetgUnitItem::EquipmentKeepsState(int32_t) const { return false; }

// --- HP and SP

int32_t TZetgUnitItem::Heal(int32_t n) {
  // A dead unit cannot be healed. HP never falls below 1 here, so a negative n cannot kill.
  // Example: Hp 50, max 80, n 40 gives 80 and returns 30, while the popup shows 40.
  if (Hp == 0) return 0;
  const int32_t old = Hp;
  Hp = Clamp64(int64_t{Hp} + n, 1, std::max(GetMaxHp(), 1));
  ShowPopupNumber(n, 9);
  PopupTimer = kPopupHealed;
  return Hp - old;
}

// Example: Hp 30, n 50. With allowDeath the death condition zeroes HP and 30 is returned; without
// it HP stays at 1 and 29 is returned. The popup always shows n.
int32_t TZetgUnitItem::Damage(int32_t n, bool allowDeath) {
  if (Hp == 0) return 0;
  const int32_t old = Hp;
  const int32_t next = Clamp64(int64_t{Hp} - n, 0, std::max(GetMaxHp(), 0));
  ShowPopupNumber(n, 0);
  if (next > 0) {
    Hp = next;
    PopupTimer = kPopupHealed;
  } else {
    if (allowDeath)
      AddState(kDeath);  // sets HP to 0
    else
      Hp = 1;
    PopupTimer = kPopupDamaged;
  }
  return old - Hp;
}

// Like Damage but returns nothing and shows a popup only when HP really dropped: n with
// allowDeath, otherwise the actual loss. A negative n raises HP up to the maximum silently.
void TZetgUnitItem::ChangeHpByEvent(int32_t n, bool allowDeath) {
  if (Hp == 0) return;
  const int32_t old = Hp;
  const int32_t next = Clamp64(int64_t{Hp} - n, 0, std::max(GetMaxHp(), 0));
  if (next > 0) {
    Hp = next;
  } else if (allowDeath) {
    AddState(kDeath);
  } else {
    Hp = 1;
  }
  if (Hp < old) {
    ShowPopupNumber(allowDeath ? n : old - Hp, 0);
    PopupTimer = kPopupDamaged;
  }
}

// Never leaves less than 1 HP. Example: Hp 5, n 10 gives 1 and returns 4.
int32_t TZetgUnitItem::DamageNonLethal(int32_t n) {
  if (Hp == 0) return 0;
  const int32_t old = Hp;
  Hp = std::max(Clamp64(int64_t{Hp} - n, 0, std::max(GetMaxHp(), 0)), 1);
  if (Hp < old) {
    ShowPopupNumber(old - Hp, 0);
    PopupTimer = kPopupDamaged;
  }
  return old - Hp;
}

// Returns the change actually made. Example: Sp 10, max 30, n 50 gives 30 and returns 20.
int32_t TZetgUnitItem::GainSp(int32_t n) {
  const int32_t old = Sp;
  Sp = Clamp64(int64_t{Sp} + n, 0, std::max(GetMaxSp(), 0));
  return Sp - old;
}

int32_t TZetgUnitItem::LoseSp(int32_t n) {
  const int32_t old = Sp;
  Sp = Clamp64(int64_t{Sp} - n, 0, std::max(GetMaxSp(), 0));
  return old - Sp;
}

int32_t TZetgUnitItem::HpColor() const {
  // Colour 5 when dead, 4 at or below a quarter of the maximum by integer division (max 10 gives
  // threshold 2), else 0.
  if (Hp == 0) return 5;
  return Hp <= GetMaxHp() / 4 ? 4 : 0;
}

int32_t TZetgUnitItem::SpColor() const {
  const int32_t maxSp = GetMaxSp();
  // No warning colour for a unit whose maximum SP is 0.
  return maxSp > 0 && Sp <= maxSp / 4 ? 4 : 0;
}

// --- Parameters

int32_t TZetgUnitItem::HalfOrDouble(int32_t value, bool TZetStatusItem::*affects) const {
  // Every held condition flagged for this parameter is considered: ParamEffect 0 halves, 1
  // doubles, and holding both kinds cancels out. Halving never goes below 1, so 1 stays 1 and 9
  // becomes 4.
  bool halves = false;
  bool doubles = false;
  for (int32_t id = 1; id <= static_cast<int32_t>(States.size()); ++id) {
    if (States[static_cast<size_t>(id - 1)] == 0) continue;
    const TZetStatusItem* state = TZetStatus::GetByID(id);
    if (!(state->*affects)) continue;
    if (state->ParamEffect == 0) halves = true;
    if (state->ParamEffect == 1) doubles = true;
  }
  if (halves && !doubles) return std::max(value / 2, 1);
  if (doubles && !halves) return value * 2;
  return value;
}

// Unlike HalfOrDouble, only the lowest-ID held condition flagged for this parameter decides, even
// when its effect is neither halving nor doubling.
int32_t TZetgUnitItem::FirstEffect(int32_t value, bool TZetStatusItem::*affects) const {
  for (int32_t id = 1; id <= static_cast<int32_t>(States.size()); ++id) {
    if (States[static_cast<size_t>(id - 1)] == 0) continue;
    const TZetStatusItem* state = TZetStatus::GetByID(id);
    if (!(state->*affects)) continue;
    if (state->ParamEffect == 0) return std::max(value / 2, 1);
    if (state->ParamEffect == 1) return value * 2;
    return value;
  }
  return value;
}

int32_t TZetgUnitItem::GetAtk() const {
  // Base plus bonus is clamped to 1..9999 before conditions, so a doubled attack can reach 19998.
  return HalfOrDouble(Clamp64(int64_t{GetBaseAtk()} + AtkBonus, 1, kMaxParameter), &TZetStatusItem::AffectsAttack);
}

int32_t TZetgUnitItem::GetDef() const {
  return HalfOrDouble(Clamp64(int64_t{GetBaseDef()} + DefBonus, 1, kMaxParameter), &TZetStatusItem::AffectsDefense);
}

int32_t TZetgUnitItem::GetSpi() const {
  return FirstEffect(Clamp64(int64_t{GetBaseSpi()} + SpiBonus, 1, kMaxParameter), &TZetStatusItem::AffectsSpirit);
}

int32_t TZetgUnitItem::GetAgi() const {
  return FirstEffect(Clamp64(int64_t{GetBaseAgi()} + AgiBonus, 1, kMaxParameter), &TZetStatusItem::AffectsAgility);
}

// Only kinds 2 to 5 have a bonus; any other kind makes AddBonus change nothing and return 0.
int32_t* TZetgUnitItem::BonusOf(int32_t kind) {
  switch (kind) {
    case 2: return &AtkBonus;
    case 3: return &DefBonus;
    case 4: return &SpiBonus;
    case 5: return &AgiBonus;
    default: return nullptr;
  }
}

int32_t TZetgUnitItem::BaseOf(int32_t kind) const {
  switch (kind) {
    case 2: return GetBaseAtk();
    case 3: return GetBaseDef();
    case 4: return GetBaseSpi();
    default: return GetBaseAgi();
  }
}

int32_t TZetgUnitItem::AddBonus(int32_t kind, int32_t n) {
  int32_t* bonus = BonusOf(kind);
  if (bonus == nullptr) return 0;
  const int32_t base = BaseOf(kind);
  const int32_t old = *bonus;
  const auto low = static_cast<int32_t>(-int64_t{base} / 2);  // a monster's base may be -2147483648
  *bonus = Clamp64(int64_t{old} + n, std::min(low, base), std::max(low, base));
  return *bonus - old;
}

// --- Conditions

void TZetgUnitItem::SetStateCount(int32_t n) {
  // A negative count means empty; new entries hold 0 turns, i.e. not held.
  n = std::max(n, 0);
  States.resize(static_cast<size_t>(n), 0);
  StateCount = n;
}

int32_t TZetgUnitItem::HeldTurns(int32_t id) const {
  // Does not grow the array; ids outside it count as not held.
  if (id < 1 || id > static_cast<int32_t>(States.size())) return 0;
  return States[static_cast<size_t>(id - 1)];
}

int32_t TZetgUnitItem::StateTurns(int32_t id) {
  // Growing first lets ids valid in the database but past a short array be read and set.
  if (static_cast<int32_t>(States.size()) < ConditionCount()) SetStateCount(ConditionCount());
  return HeldTurns(id);
}

void TZetgUnitItem::SetStateTurns(int32_t id, int32_t turns) {
  if (static_cast<int32_t>(States.size()) < ConditionCount()) SetStateCount(ConditionCount());
  if (id < 1 || id > static_cast<int32_t>(States.size())) return;
  // Turns are kept as 16-bit values, clamped to 0..65535.
  States[static_cast<size_t>(id - 1)] = static_cast<uint16_t>(std::clamp(turns, 0, 65535));
}

void TZetgUnitItem::AddState(int32_t id) {
  // 1.
  SetStateTurns(id, 1);
  // Entering death by this route is what sets HP to 0 for Damage and ChangeHpByEvent.
  if (id == kDeath) Hp = 0;
  // 2. Conditions ten or more priority points below the strongest one give way.
  int32_t top = 0;
  for (int32_t c = 1; c <= static_cast<int32_t>(States.size()); ++c) {
    if (HasState(c)) top = std::max(top, TZetStatus::GetByID(c)->Priority);
  }
  for (int32_t c = 1; c <= static_cast<int32_t>(States.size()); ++c) {
    if (HasState(c) && TZetStatus::GetByID(c)->Priority <= top - 10) RemoveState(c);
  }
  // 3.
  if (InBattleScene()) {
    // Berserk or confusion cancels the charge and lets auto-controlled units choose a new action;
    // a unit that cannot act, or whose chosen skill is now refused (for example sealed), loses its
    // action.
    Pose = kPoseCondition;
    if ((IsBerserk() || IsConfused()) && Action.Kind != TZetgUnitActItem::kAutomatic) {
      Charged = 0;
      if (IsAutoControlled()) ChooseAction();
    }
    if (!CanAct()) {
      Charged = 0;
      Action.Kind = TZetgUnitActItem::kNone;
    }
    if (Action.Kind == TZetgUnitActItem::kSkill && !CanUseSkill(Action.SkillId)) {
      Charged = 0;
      Action.Kind = TZetgUnitActItem::kNone;
    }
  }
  // 4.
  if (Hp == 0) {
    // A dead unit loses its bonuses, attribute shifts, charge and gauge.
    Pose = kPoseDead;
    AtkBonus = DefBonus = SpiBonus = AgiBonus = 0;
    AttributeShiftCount = 0;
    AttributeShifts.clear();
    Charged = 0;
    Gauge = 0;
  }
}

void TZetgUnitItem::RemoveState(int32_t id) {
  // 1.
  if (EquipmentKeepsState(id)) return;
  // 2.
  const bool wasBerserk = IsBerserk();
  const bool wasConfused = IsConfused();
  SetStateTurns(id, 0);
  if (id == kDeath) Hp = std::max(Hp, 1);
  // 3.
  if (InBattleScene()) {
    // A forced action ends with the condition that forced it; the pose follows the remaining
    // conditions.
    if ((wasBerserk && !IsBerserk()) || (wasConfused && !IsConfused())) Action.Kind = TZetgUnitActItem::kNone;
    RefreshPose();
  }
}

void TZetgUnitItem::FullRecover() {
  // Everything is cleared first, death included, and equipment conditions are added back
  // afterwards so they are not lost.
  std::fill(States.begin(), States.end(), uint16_t{0});
  Hp = std::max(GetMaxHp(), 0);
  Sp = std::max(GetMaxSp(), 0);
  ReapplyEquipmentStates();
}

int32_t TZetgUnitItem::TopStateId() const {
  int32_t best = 0;
  // Starting at the lowest int32 lets any priority, negative ones too, win; 0 is returned when
  // nothing is held.
  int32_t bestPriority = std::numeric_limits<int32_t>::min();
  for (int32_t c = 1; c <= static_cast<int32_t>(States.size()); ++c) {
    if (!HasState(c)) continue;
    const int32_t priority = TZetStatus::GetByID(c)->Priority;
    if (priority >= bestPriority) {  // ties go to the higher ID
      bestPriority = priority;
      best = c;
    }
  }
  return best;
}

std::string TZetgUnitItem::TopStateName() const {
  const int32_t top = TopStateId();
  // No held condition shows the vocabulary's normal-condition word, or nothing without a
  // vocabulary.
  if (top == 0) return ZetVocabulary ? ZetVocabulary->NormalCondition : std::string();
  return TZetStatus::GetByID(top)->Name;
}

int32_t TZetgUnitItem::TopStateColor() const {
  const int32_t top = TopStateId();
  return top == 0 ? 0 : TZetStatus::GetByID(top)->Color;
}

void TZetgUnitItem::ListTopStates() {
  // Fills the slots in falling priority, ties to the higher ID, skipping ids already listed; 0 is
  // never a condition id, so empty slots cannot match. Example: held 2 and 5 at priority 10 and 7
  // at 30 give 7, 5, 2, then zeros.
  TopStates.fill(0);
  for (size_t slot = 0; slot < TopStates.size(); ++slot) {
    int32_t best = 0;
    int32_t bestPriority = std::numeric_limits<int32_t>::min();
    for (int32_t c = 1; c <= static_cast<int32_t>(States.size()); ++c) {
      if (!HasState(c) || std::find(TopStates.begin(), TopStates.end(), c) != TopStates.end()) continue;
      const int32_t priority = TZetStatus::GetByID(c)->Priority;
      if (priority >= bestPriority) {
        bestPriority = priority;
        best = c;
      }
    }
    if (best == 0) break;
    TopStates[slot] = best;
  }
}

int32_t TZetgUnitItem::StateHitRate() const {
  // 100 when nothing is held; otherwise the lowest HitRate among held conditions, so a single
  // condition's 120 gives 120 and rates 90 and 60 give 60.
  int32_t rate = 100;
  bool any = false;
  for (int32_t c = 1; c <= static_cast<int32_t>(States.size()); ++c) {
    if (!HasState(c)) continue;
    const int32_t r = TZetStatus::GetByID(c)->HitRate;
    rate = any ? std::min(rate, r) : r;
    any = true;
  }
  return rate;
}

namespace {

// True at the first held condition that passes the test, scanned in ID order.
template <typename Test>
bool AnyHeld(const std::vector<uint16_t>& states, Test test) {
  for (int32_t c = 1; c <= static_cast<int32_t>(states.size()); ++c) {
    if (states[static_cast<size_t>(c - 1)] > 0 && test(*TZetStatus::GetByID(c))) return true;
  }
  return false;
}

}  // namespace

bool TZetgUnitItem::EvadesAttacks() const {
  return AnyHeld(States, [](const TZetStatusItem& s) { return s.AttacksMiss; });
}

bool TZetgUnitItem::ReflectsSkills() const {
  return AnyHeld(States, [](const TZetStatusItem& s) { return s.ReflectsSkills; });
}

bool TZetgUnitItem::IsEquipLockedByState() const {
  return AnyHeld(States, [](const TZetStatusItem& s) { return s.EquipmentLocked; });
}

// Restriction 1 blocks acting, 2 marks berserk and 3 confusion; a block with no wear-off chance
// counts as permanent.
bool TZetgUnitItem::CanAct() const {
  return !AnyHeld(States, [](const TZetStatusItem& s) { return s.Restriction == 1; });
}

bool TZetgUnitItem::IsBerserk() const {
  return AnyHeld(States, [](const TZetStatusItem& s) { return s.Restriction == 2; });
}

bool TZetgUnitItem::IsConfused() const {
  return AnyHeld(States, [](const TZetStatusItem& s) { return s.Restriction == 3; });
}

bool TZetgUnitItem::IsPermanentlyDisabled() const {
  return AnyHeld(States, [](const TZetStatusItem& s) { return s.Restriction == 1 && s.WearOffChance == 0; });
}

// --- Attributes

void TZetgUnitItem::SetAttributeShiftCount(int32_t n) {
  // New entries are 1, the stored form of shift 0.
  n = std::max(n, 0);
  AttributeShifts.resize(static_cast<size_t>(n), 1);
  AttributeShiftCount = n;
}

// Out-of-range ids read as shift 0; stored values 0..2 read as -1..1.
int32_t TZetgUnitItem::AttributeShift(int32_t id) {
  if (static_cast<int32_t>(AttributeShifts.size()) < AttributeCount()) SetAttributeShiftCount(AttributeCount());
  if (id < 1 || id > static_cast<int32_t>(AttributeShifts.size())) return 0;
  return AttributeShifts[static_cast<size_t>(id - 1)] - 1;
}

void TZetgUnitItem::SetAttributeShift(int32_t id, int32_t shift) {
  if (static_cast<int32_t>(AttributeShifts.size()) < AttributeCount()) SetAttributeShiftCount(AttributeCount());
  if (id < 1 || id > static_cast<int32_t>(AttributeShifts.size())) return;
  // Any requested shift is forced into -1..1 before the +1 storage offset.
  AttributeShifts[static_cast<size_t>(id - 1)] = static_cast<uint16_t>(std::clamp(shift, -1, 1) + 1);
}

int32_t TZetgUnitItem::EffectiveAttributeRank(int32_t id) { return GetAttributeRank(id) + AttributeShift(id); }

// Refused when the rank is below 1 or the shift is already -1. Example: rank 2, shift 0 becomes
// shift -1, effective rank 1.
bool TZetgUnitItem::ShiftAttributeDown(int32_t id) {
  if (GetAttributeRank(id) < 1 || AttributeShift(id) <= -1) return false;
  SetAttributeShift(id, AttributeShift(id) - 1);
  return true;
}

bool TZetgUnitItem::ShiftAttributeUp(int32_t id) {
  // Refused when the rank is above 3 or the shift is already +1.
  if (GetAttributeRank(id) > 3 || AttributeShift(id) >= 1) return false;
  SetAttributeShift(id, AttributeShift(id) + 1);
  return true;
}

// --- Damage and skills

int32_t TZetgUnitItem::ApplyAttributeRates(int32_t base, TZetgUnitItem& target, int32_t skillId) {
  // Skill id 0 means a normal attack, which uses the weapon's attributes. Starting at -9999 lets
  // any flagged rate win the physical (Kind 0) and magical (Kind 1) maxima.
  const TZetSkillItem* skill = skillId > 0 ? TZetSkill::GetByID(skillId) : nullptr;
  int32_t phys = -9999;
  int32_t mag = -9999;
  bool hasPhys = false;
  bool hasMag = false;
  for (int32_t a = 1; a <= AttributeCount(); ++a) {
    const bool flagged = skill ? skill->AttribFlag(a) != 0 : HasWeaponAttribute(a);
    if (!flagged) continue;
    const TZetAttribItem* attribute = TZetAttrib::GetByID(a);
    const int32_t rate = attribute->Rate(target.EffectiveAttributeRank(a));
    if (attribute->Kind == 0) {
      phys = std::max(phys, rate);
      hasPhys = true;
    } else if (attribute->Kind == 1) {
      mag = std::max(mag, rate);
      hasMag = true;
    }
  }
  const int64_t b = base;
  int64_t result = b;
  if (hasPhys && hasMag) {
    // Rates come from the database: the second product may not fit in 64 bits.
    if (phys >= 0 && mag >= 0)
      result = MulSaturated(b * phys / 100, mag) / 100;
    else
      result = b * std::min(phys, mag) / 100;
  } else if (hasPhys) {
    // With both kinds, non-negative rates multiply: base 100, physical 150, magical 50 gives 150,
    // then 75; a negative rate instead uses the lower rate alone. With no flagged attribute the
    // base returns unchanged.
    result = b * phys / 100;
  } else if (hasMag) {
    result = b * mag / 100;
  }
  return Clamp64(result, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

int32_t TZetgUnitItem::AttackDamage(TZetgUnitItem& target) {
  // 1.
  int32_t base = std::max(0, GetAtk() / 2 - target.GetDef() / 4);
  // 2. The attacker's row.
  const int32_t condition = BattleCondition();
  if (IsHero()) {
    // The attacker's bonus applies to Row 0 under conditions 0 and 1, Row 1 under condition 2, and
    // any row under 3.
    const bool bonus = ((condition == 0 || condition == 1) && Row == 0) || (condition == 2 && Row == 1) ||
                       condition == 3;
    // Example: attack 100, target defence 80 gives 50 - 20 = 30, and the row bonus makes 37.
    if (bonus) base = base * 125 / 100;
  }
  // 3.
  int32_t damage = ApplyAttributeRates(base, target, 0);
  // 4. The target's row.
  if (target.IsHero()) {
    // The mirrored rule for the target: Row 1 under conditions 0 and 1, Row 0 under 2, any row
    // under 3 takes three quarters.
    const bool cover = ((condition == 0 || condition == 1) && target.Row == 1) ||
                       (condition == 2 && target.Row == 0) || condition == 3;
    if (cover) damage = static_cast<int32_t>(int64_t{damage} * 75 / 100);
  }
  return damage;
}

int32_t TZetgUnitItem::SkillEffect(int32_t skillId, TZetgUnitItem& target) {
  // Power + attack * PhysicalRate / 20 + spirit * MagicalRate / 40, less target defence *
  // PhysicalRate / 40 and spirit * MagicalRate / 80 for scopes 0 and 1 unless defence is ignored.
  // Example: power 10, attack 100, rate 10 gives 60; target defence 40 takes 10 off, leaving 50.
  const TZetSkillItem* skill = TZetSkill::GetByID(skillId);
  // 1.
  int64_t v = int64_t{skill->Power} + int64_t{GetAtk()} * skill->PhysicalRate / 20 +
              int64_t{GetSpi()} * skill->MagicalRate / 40;
  // 2.
  if (skill->Scope <= 1 && !skill->IgnoresDefense)
    v = v - int64_t{target.GetDef()} * skill->PhysicalRate / 40 - int64_t{target.GetSpi()} * skill->MagicalRate / 80;
  // 3.
  v = std::max<int64_t>(v, 0);
  // 4.
  int32_t result = ApplyAttributeRates(Clamp64(v, 0, std::numeric_limits<int32_t>::max()), target, skillId);
  // 5.
  if (result > 0 && skill->Variance > 0) {
    // Example: result 50, Variance 4 gives h 20, so Random(21) - 10 is added. h + 1 is not formed
    // at the int32 maximum, where it would overflow.
    const int32_t h = Clamp64(int64_t{result} * skill->Variance / 10, 1, std::numeric_limits<int32_t>::max());
    result = Clamp64(int64_t{result} + Random(h == std::numeric_limits<int32_t>::max() ? h : h + 1) - h / 2,
                     std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  }
  return result;
}

int32_t TZetgUnitItem::SkillSpCost(int32_t skillId) const {
  const TZetSkillItem* skill = TZetSkill::GetByID(skillId);
  // A non-zero SpCostType means a percentage of maximum SP, else the fixed SpCost.
  const bool percent = skill->SpCostType != 0;
  // A monster's maximum SP and the percentage are the database's: bounded, not wrapped.
  const int64_t share = int64_t{GetMaxSp()} * skill->SpCostPercent / 100;
  int32_t cost = percent ? Clamp64(share, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())
                         : skill->SpCost;
  // Halving rounds a percentage cost down and a fixed cost up: 7 becomes 3 and 4 respectively.
  if (HalvesSpCost()) cost = percent ? cost / 2 : static_cast<int32_t>((int64_t{cost} + 1) / 2);
  return cost;
}

bool TZetgUnitItem::CanUseSkill(int32_t skillId) const {
  // 1.
  if (skillId == 0) return false;
  const TZetSkillItem* skill = TZetSkill::GetByID(skillId);
  // 2.
  if (Sp < SkillSpCost(skillId)) return false;
  // 3. Sealed skills.
  int32_t sealPhys = 11;
  // The lowest limit among held sealing conditions applies; a skill whose rate reaches it is
  // refused, so limit 5 refuses rate 5 and allows 4.
  int32_t sealMag = 11;
  for (int32_t c = 1; c <= static_cast<int32_t>(States.size()); ++c) {
    if (!HasState(c)) continue;
    const TZetStatusItem* state = TZetStatus::GetByID(c);
    if (state->SealsPhysical) sealPhys = std::min(sealPhys, state->PhysicalSealLimit);
    if (state->SealsMagical) sealMag = std::min(sealMag, state->MagicalSealLimit);
  }
  if (skill->PhysicalRate >= sealPhys || skill->MagicalRate >= sealMag) return false;
  // 4. A hero's weapon must carry the skill's weapon attributes.
  if (IsHero() && !skill->AttribShift) {
    // Only physical attributes are required of a hero's weapon, and not for attribute-shift
    // skills.
    for (int32_t a = 1; a <= AttributeCount(); ++a) {
      if (skill->AttribFlag(a) != 0 && TZetAttrib::GetByID(a)->Kind == 0 && !HasWeaponAttribute(a)) return false;
    }
  }
  // 5. In the menu.
  if (InMenuScene()) {
    // Teleport, escape and switch skills are decided by SpecialSkillUsableOnMap alone.
    if (const int special = SpecialSkillUsableOnMap(*skill); special >= 0) return special == 1;
    // Other menu skills need scope 2 to 4 and either an HP or SP effect or a condition that lasts
    // after battle.
    if (skill->Scope < 2 || skill->Scope > 4) return false;
    if (skill->AffectsHp || skill->AffectsSp) return true;
    for (int32_t c = 1; c <= ConditionCount(); ++c) {
      if (skill->StatusFlag(c) != 0 && TZetStatus::GetByID(c)->LastsAfterBattle == 1) return true;
    }
    return false;
  }
  // 6. In battle.
  if (InBattleScene()) return skill->IsNormal() || (skill->Kind == TZetSkillItem::kSwitch && skill->SwitchInBattle);
  // 7.
  return false;
}

bool TZetgUnitItem::IsSkillTargetValid(int32_t skillId) const {
  const TZetSkillItem* skill = TZetSkill::GetByID(skillId);
  // Switch skills need no target; teleport and escape never take one.
  if (skill->Kind == TZetSkillItem::kSwitch) return true;
  if (skill->Kind == TZetSkillItem::kTeleport || skill->Kind == TZetSkillItem::kEscape) return false;
  if (skill->Scope <= 1) return IsAlive();
  // A dead target is valid only for a skill that touches the death condition.
  if (Hp == 0) return skill->StatusFlag(kDeath) != 0;
  if (skill->AffectsHp || skill->AffectsSp || skill->AffectsAttack || skill->AffectsDefense ||
      skill->AffectsSpirit || skill->AffectsAgility)
    return true;
  // Otherwise the skill must touch a held condition, or be an attribute-shift skill with any
  // attribute flagged.
  for (int32_t c = 1; c <= static_cast<int32_t>(States.size()); ++c) {
    if (HasState(c) && skill->StatusFlag(c) != 0) return true;
  }
  if (skill->AttribShift) {
    for (int32_t a = 1; a <= AttributeCount(); ++a) {
      if (skill->AttribFlag(a) != 0) return true;
    }
  }
  return false;
}

// --- Turns

bool TZetgUnitItem::TurnMatches(int32_t a, int32_t b) const {
  // In 64 bits: a record's -1 and -2147483648 must not trap.
  if (a == 0) return TurnCount == b;
  // Turn b exactly when a is 0; else turn b and every a turns after it. Example: a 3, b 2 matches
  // turns 2, 5, 8.
  return TurnCount >= b && int64_t{TurnCount} % a == int64_t{b} % a;
}

// --- Effects

void TZetgUnitItem::SetFlash(int32_t red, int32_t green, int32_t blue, double level, int32_t frames) {
  FlashRed = red;
  FlashGreen = green;
  FlashBlue = blue;
  FlashLevel = level;
  FlashFrames = frames;
}

void TZetgUnitItem::SetShake(int32_t power, int32_t speed, int32_t frames) {
  ShakePower = power;
  ShakeSpeed = speed;
  ShakeFrames = frames;
}

void TZetgUnitItem::UpdateEffects() {
  if (FlashFrames > 0) --FlashFrames;
  // The level loses a 1/(frames + 1) share each frame, reaching 0 with the frames. Example: level
  // 30, 3 frames gives 20, 10, 0.
  FlashLevel = FlashLevel - FlashLevel / (FlashFrames + 1);
  if (ShakeFrames > 0) {
    // The angle cycles with frames and speed modulo 256; the sine is scaled to 2 * power + 1
    // pixels.
    const int64_t angle = (int64_t{ShakeFrames} * (int64_t{ShakeSpeed} + 2) * 4) % 256;
    const int32_t target =
        static_cast<int32_t>(std::trunc(TableSin(static_cast<int32_t>(angle)) * (int64_t{ShakePower} * 2 + 1)));
    const int32_t step = ShakePower * ShakeSpeed / 4 + 1;
    // The offset moves toward the target by at most step per frame, and snaps back to 0 once the
    // shake ends.
    ShakeOffset = std::max(ShakeOffset - step, std::min(ShakeOffset + step, target));
    --ShakeFrames;
  }
  if (ShakeFrames == 0) ShakeOffset = 0;
}

void TZetgUnitItem::ShowPopupNumber(int32_t value, int32_t colour) {
  // The palette comes from the system graphic's sheet; without a system graphic
  // (a test's stand-in) the number is only not drawn.
  TZetSystemGraphic* graphic = ZetgSystem ? ZetgSystem->SystemGraphic() : nullptr;
  // Sized and cleared before the graphic check, so an old number never reappears; the timer is
  // left to the caller.
  PopupSheet.SetSize(kPopupWidth, kPopupHeight);
  PopupSheet.FillRect(PopupSheet.BoundsRect(), 0);
  if (graphic == nullptr) return;
  PopupSheet.Palette = graphic->SystemSheet.Palette;
  PopupSheet.UpdateColorTable();
  graphic->DrawText(PopupSheet, 0, 0, std::to_string(value), colour);
}

void TZetgUnitItem::ShowPopupText(const std::string& text) {
  TZetSystemGraphic* graphic = ZetgSystem ? ZetgSystem->SystemGraphic() : nullptr;
  PopupSheet.SetSize(kPopupWidth, kPopupHeight);
  PopupSheet.FillRect(PopupSheet.BoundsRect(), 0);
  if (graphic != nullptr) {
    PopupSheet.Palette = graphic->SystemSheet.Palette;
    PopupSheet.UpdateColorTable();
    graphic->DrawText(PopupSheet, 0, 0, text, 0);
  }
  // Unlike ShowPopupNumber, the text popup sets its own timer.
  PopupTimer = kPopupText;
}

void TZetgUnitItem::DrawPopup(TGlimmerBoard& board, int32_t x, int32_t y) {
  // Only timers 1..127 are drawn; the number rises by sine of the timer times 8, 18 pixels left of
  // X, and only the first 48 columns are copied.
  if (PopupTimer <= 0 || PopupTimer >= 128) return;
  const int32_t rise = static_cast<int32_t>(std::trunc(TableSin(PopupTimer) * 8));
  board.Draw(x + X - 18, y + Y - rise, PopupSheet, TRect{0, 0, 48, kPopupHeight});
}

int32_t TZetgUnitItem::MirrorFlag(bool inverse) const {
  // 0 unless the database mirrors battlers; inverse gives 1 - Facing.
  if (ZetSystem == nullptr || ZetSystem->MirrorBattlers == 0) return 0;
  return inverse ? 1 - Facing : Facing;
}

int32_t TZetgUnitItem::ClassId() const {
  // -1 means the database's player class for this ID.
  if (ClassOverride != -1) return ClassOverride;
  return TZetPlayer::GetByID(ID)->ClassID;
}

void TZetgUnitItem::EndBattle() {
  Action.Reset();
  AtkBonus = DefBonus = SpiBonus = AgiBonus = 0;
  for (int32_t c = 1; c <= static_cast<int32_t>(States.size()); ++c) {
    if (!HasState(c)) continue;
    const TZetStatusItem* state = TZetStatus::GetByID(c);
    // Conditions that end with the battle or can wear off are removed; permanent ones that last
    // after battle stay. Removal goes through RemoveState, so equipment-kept conditions remain.
    if (state->LastsAfterBattle == 0 || state->WearOffChance > 0) RemoveState(c);
  }
  AttributeShiftCount = 0;
  AttributeShifts.clear();
  Charged = 0;
  QueueState = 0;
}

}  // namespace kestrel
