/*
 * Runs the monsters of a battle. Each TZetgMonsterItem refers to a database monster record by
 * MonsterId, keeps its own HP and SP, two hue-rotated copies of its picture (one mirrored) and
 * counters for blinking, fading, vanishing and bobbing, and picks its turn's action from the
 * record's weighted action list. TZetgMonster is the troop: SetupTroop makes one item per troop
 * member, decides which appear, corrects the battle condition, and sets each member's place,
 * facing and gauge. The troop also plays one battle animation through its own player, and its
 * UpdateFrame advances every member, then applies the animation's flashes, shakes and sounds
 * through TZetgBattleAnimationStep. The record getters dereference
 * TZetMonster::GetByID(MonsterId), so MonsterId must name a record before they are used.
 */
#include "world/ZGD_Monster.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/AssertionFailure.h"
#include "data/ErrorMessage.h"
#include "data/GameRandom.h"
#include "data/RuntimeData.h"
#include "data/ZD_Animation.h"
#include "data/ZD_Battle.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Monster.h"
#include "data/ZD_Skill.h"
#include "graphics/GR_Animation.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_Screen.h"
#include "world/ZGD_System.h"
#include "world/ZGD_World.h"

namespace kestrel {

TZetgMonster* ZetgMonster = nullptr;

namespace {

constexpr char kMonsterFolder[] = "Monster";
constexpr int32_t kBobPhases = 64;
// Together with the next constant: a randomly appearing member stays when Random(15) is below 9.
constexpr int32_t kAppearOutOf = 15;
constexpr int32_t kAppearChances = 9;
// The most random draws made when picking a troop member as the target of a scope-3 skill.
constexpr int32_t kSkillTargetDraws = 100;
// How far left or right of the screen a troop record may place a monster.
constexpr int64_t kMonsterXLimit = 100000;

// These helpers answer 0 when the global is missing, so loops over party or troop simply do not
// run.
int32_t PartyCount() { return ZetgPartyInfo ? ZetgPartyInfo->MemberCount() : 0; }
int32_t TroopSize() { return ZetgMonster ? ZetgMonster->Count() : 0; }
int32_t Condition() { return ZetgWorld.Battle ? ZetgWorld.Battle->Condition() : 0; }

// value * 100 div max, 0 for a maximum of 0.
int32_t Percent(int32_t value, int32_t max) {
  // The product is taken wide and truncated: HP 30 of 120 gives 3000 / 120 = 25.
  return max > 0 ? static_cast<int32_t>(int64_t{value} * 100 / max) : 0;
}

bool Within(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

}  // namespace

// Condition 3 falls back to 1 and condition 4 to 2 unless the battle places automatically and
// there are at least two party members (for 3) or two present monsters (for 4). Example: condition
// 4 with one present monster becomes 2.
int32_t CorrectBattleCondition(int32_t condition, int32_t partyCount, int32_t presentMonsters) {
  const bool automatic = ZetBattle != nullptr && ZetBattle->AutoPlacement != 0;
  if (condition == 3 && (!automatic || partyCount < 2)) return 1;
  if (condition == 4 && (!automatic || presentMonsters < 2)) return 2;
  return condition;
}

// --- TZetgMonsterItem

TZetgMonsterItem::TZetgMonsterItem(int32_t id) : TZetgUnitItem(id) {
  picture_.Transparent = true;
  mirrored_.Transparent = true;
  picture_.AutoSize = true;
  mirrored_.AutoSize = true;
  Clear();
}

void TZetgMonsterItem::Clear() {
  TZetgUnitItem::Clear();
  MonsterId = 0;
  Hp = 0;
  Sp = 0;
  picture_.FreeImage();
  mirrored_.FreeImage();
  SetFlash(100, 100, 100, 0.0, 0);
  BlinkCounter = 0;
  ClassOverride = 0;
  Gauge = 0;
  // The bob phase starts at a random point of the 64-step cycle, giving each monster its own
  // starting phase.
  AnimationCounter = Random(kBobPhases);
}

// Every record getter below reads through this dereference of the record for MonsterId.
const TZetMonsterItem& TZetgMonsterItem::Record() const { return *TZetMonster::GetByID(MonsterId); }

std::string TZetgMonsterItem::GetName() const { return Record().Name; }
int32_t TZetgMonsterItem::GetMaxHp() const { return Record().MaxHp; }
int32_t TZetgMonsterItem::GetMaxSp() const { return Record().MaxSp; }
int32_t TZetgMonsterItem::GetBaseAtk() const { return Record().Attack; }
int32_t TZetgMonsterItem::GetBaseDef() const { return Record().Defense; }
int32_t TZetgMonsterItem::GetBaseSpi() const { return Record().Spirit; }
int32_t TZetgMonsterItem::GetBaseAgi() const { return Record().Agility; }
int32_t TZetgMonsterItem::GetAttributeRank(int32_t attributeId) const { return Record().AttribRank(attributeId); }
int32_t TZetgMonsterItem::GetStateRank(int32_t conditionId) const { return Record().StatusRank(conditionId); }

double TZetgMonsterItem::GetCriticalChance() const {
  // A "one in 0" rate gives no critical hit rather than a division by zero.
  return Record().CriticalChance();
}

// A monster whose record says it misses often hits at 70, any other at 90.
int32_t TZetgMonsterItem::GetHitRate() const { return Record().MissesOften ? 70 : 90; }

bool TZetgMonsterItem::IsAlly(const TZetgUnitItem& other) const {
  // Any monster counts as an ally, whatever troop it belongs to.
  return dynamic_cast<const TZetgMonsterItem*>(&other) != nullptr;
}

int32_t TZetgMonsterItem::Exp() const { return Record().Experience; }
int32_t TZetgMonsterItem::Gold() const { return Record().Gold; }
int32_t TZetgMonsterItem::DropItem() const { return Record().DropItem; }
int32_t TZetgMonsterItem::DropChance() const { return Record().DropChance; }

void TZetgMonsterItem::LoadPictures() {
  const TZetMonsterItem& record = Record();
  std::string path;
  // Both sheets load the same file and get the record's hue; only the second is then mirrored, and
  // Draw picks between them by Facing.
  FindResourceFile(record.Picture, kMonsterFolder, ImageExtensions, 2, path);
  picture_.LoadFromFile(path, false);
  mirrored_.LoadFromFile(path, false);
  picture_.RotateHue(record.Hue);
  mirrored_.RotateHue(record.Hue);
  mirrored_.Mirror();
}

void TZetgMonsterItem::Setup(int32_t monsterId) {
  Clear();
  MonsterId = monsterId;
  // Clear has reset everything, so HP and SP start full from the new record.
  Hp = GetMaxHp();
  Sp = GetMaxSp();
  LoadPictures();
}

void TZetgMonsterItem::Transform(int32_t monsterId) {
  // No Clear here: counters, gauge, position and presence stay, and HP is capped at the new
  // record's maximum.
  MonsterId = monsterId;
  Hp = std::min(Hp, GetMaxHp());
  Sp = std::max(Sp, GetMaxSp());
  LoadPictures();
  SetFlash(31, 31, 31, 31.0, 20);
}

int32_t TZetgMonsterItem::SortKey() const {
  // Y is the picture's centre, so the key is its bottom edge, plus 1000 while vanishing.
  return Y + picture_.Height() / 2 + (VanishCounter > 0 ? 1000 : 0);
}

void TZetgMonsterItem::UpdateFrame() {
  UpdateEffects();
  if (BlinkCounter > 0) --BlinkCounter;
  if (DeathFadeCounter > 0) --DeathFadeCounter;
  if (VanishCounter > 0) --VanishCounter;
  if (PopupTimer > 0) PopupTimer -= 4;
  ++AnimationCounter;
}

int32_t TZetgMonsterItem::DrawOpacity() const {
  // Example: DeathFadeCounter 10 gives opacity 70; a translucent record then scales it to 70 * 160
  // / 255 = 43.
  int32_t opacity = 255;
  if (DeathFadeCounter > 0)
    opacity = DeathFadeCounter * 7;
  else if (VanishCounter > 0)
    opacity = VanishCounter * 12;
  if (MonsterId != 0 && Record().Translucent) opacity = opacity * 160 / 255;
  return opacity;
}

double TZetgMonsterItem::DrawZoom() const {
  // The zoom grows from 1 toward 2 as VanishCounter counts down: at a quarter of kVanishFrames it
  // is 0.75 + 1 = 1.75.
  return VanishCounter > 0 ? static_cast<double>(kVanishFrames - VanishCounter) / kVanishFrames + 1.0 : 1.0;
}

void TZetgMonsterItem::Draw(TGlimmerBoard& board) {
  // Nothing is drawn when HP is 0 and the fade is over, or in the hidden half of a blink, where
  // BlinkCounter mod 10 is 5..9.
  if ((Hp == 0 && DeathFadeCounter <= 0) || BlinkCounter % 10 > 4) return;
  const int32_t opacity = DrawOpacity();
  const int32_t level = static_cast<int32_t>(std::nearbyint(FlashLevel));
  for (TGlimmerSheet* sheet : {&picture_, &mirrored_}) {
    sheet->Opacity = opacity;
    sheet->OwnColor.SetFlash(FlashRed, FlashGreen, FlashBlue, level, true);
  }
  // A floating record bobs by the table sine of AnimationCounter times 4, truncated toward zero.
  const int32_t bob = Record().Floats ? static_cast<int32_t>(std::trunc(TableSin(AnimationCounter) * 4)) : 0;
  int32_t shakeX = 0;
  int32_t shakeY = 0;
  if (ZetgWorld.Screen != nullptr) {
    const TZetgScreenLook look = ZetgWorld.Screen->Look();
    shakeX = look.ShakeX;
    shakeY = look.ShakeY;
  }
  // Facing 1 draws the mirrored sheet, any other value the plain one.
  TGlimmerSheet& sheet = Facing == 1 ? mirrored_ : picture_;
  board.DrawZoomed(shakeX + X + ShakeOffset, shakeY + Y + ShakeOffset2 + bob, sheet, sheet.BoundsRect(),
                   sheet.Width() / 2, sheet.Height() / 2, DrawZoom());
}

void TZetgMonsterItem::DrawAnimation(TGlimmerBoard& board, TZetAnimationGraphic& player, int32_t animationId,
                                     int frame) {
  const TZetAnimationItem* animation = TZetAnimation::GetByID(animationId);
  const int32_t h = picture_.Height();
  int32_t y = Y;
  // Position 0 draws at the picture's top edge, 2 at its bottom edge, any other value at its
  // centre.
  if (animation->Position == 0) y = Y - h / 2;
  if (animation->Position == 2) y = Y + h / 2;
  player.DrawFrame(board, X, y, frame, animation->LargeCells);
}

int32_t TZetgMonsterItem::ComputeFacing(int32_t condition, int32_t j) const {
  // Conditions 3 and 4 alternate by order among present members: j even faces 1, j odd faces 0.
  if (condition == 3 || condition == 4) return (j + 1) % 2;
  bool any = false;
  for (int32_t slot = 0; slot < PartyCount(); ++slot) {
    const TZetgPlayerItem* hero = ZetgPartyInfo->Member(slot);
    if (hero == nullptr || hero->Present == 0) continue;
    // Under condition 2 the monster looks for a present hero at or left of its x, otherwise at or
    // right of it; a match gives facing 1 under condition 2 and 0 otherwise.
    if (condition == 2 ? X >= hero->X : hero->X >= X) any = true;
  }
  if (condition == 2) return any ? 1 : 0;
  return any ? 0 : 1;
}

bool TZetgMonsterItem::TargetLivingHero() {
  // The draw is repeated until it meets a living member; with none alive
  // there is nothing to draw for, and the monster does nothing.
  bool anyAlive = false;
  for (int32_t slot = 0; slot < PartyCount(); ++slot) {
    const TZetgPlayerItem* hero = ZetgPartyInfo->Member(slot);
    anyAlive = anyAlive || (hero != nullptr && hero->IsAlive());
  }
  if (!anyAlive) {
    Action.Reset();
    return false;
  }
  // The pre-check found a living member, so this loop ends once a draw lands on one.
  for (;;) {
    const int32_t index = Random(PartyCount());
    const TZetgPlayerItem* hero = ZetgPartyInfo->Member(index);
    if (hero != nullptr && hero->IsAlive()) {
      Action.TargetKind = 1;
      Action.TargetIndex = index;
      return true;
    }
  }
}

void TZetgMonsterItem::ChooseAction() {
  Action.Reset();
  if (!CanAct()) return;
  // Berserk or charged: basic kind 0 at a random living hero, ignoring the action list.
  if (IsBerserk() || Charged != 0) {
    Action.Kind = TZetgUnitActItem::kBasic;
    Action.BasicKind = 0;
    TargetLivingHero();
    return;
  }
  if (IsConfused()) {
    Action.Kind = TZetgUnitActItem::kBasic;
    Action.BasicKind = 0;
    Action.TargetKind = 3;
    // Confused: basic kind 0 at any troop index, the monster's own included.
    Action.TargetIndex = Random(TroopSize());
    return;
  }
  ChooseFromList();
}

void TZetgMonsterItem::ChooseFromList() {
  const TZetMonsterAct& actions = Record().Actions;
  const int count = actions.Count();
  std::vector<int32_t> weights(static_cast<size_t>(count), 0);
  std::vector<bool> eligible(static_cast<size_t>(count), false);
  int32_t best = 0;
  bool anyEligible = false;
  // Each action's condition is tested; kinds outside 0..7 count as met.
  for (int i = 0; i < count; ++i) {
    const TZetMonsterActItem& act = *actions.ItemAt(i);
    const int32_t a = act.ConditionA;
    const int32_t b = act.ConditionB;
    bool met = true;
    switch (act.ConditionKind) {
      case 0: met = true; break;
      case 1: met = ZetgSystem != nullptr && ZetgSystem->GetSwitch(act.ConditionSwitch) != 0; break;
      case 2: met = ZetgPartyInfo != nullptr && ZetgPartyInfo->TurnMatches(a, b); break;
      case 3: met = Within(ZetgMonster ? ZetgMonster->AliveCount() : 0, a, b); break;
      case 4: met = Within(Percent(Hp, GetMaxHp()), a, b); break;
      case 5: met = Within(Percent(Sp, GetMaxSp()), a, b); break;
      case 6: met = Within(ZetgPartyInfo ? ZetgPartyInfo->AverageLevel() : 0, a, b); break;
      case 7: met = Within(ZetgPartyInfo ? ZetgPartyInfo->Fatigue() : 0, a, b); break;
      default: met = true; break;
    }
    if (!met) continue;
    // A skill the monster cannot use is dropped before it can raise best.
    if (act.Kind == TZetgUnitActItem::kSkill && !CanUseSkill(act.SkillId)) continue;
    eligible[static_cast<size_t>(i)] = true;
    weights[static_cast<size_t>(i)] = act.Rating;
    // best ends as the highest rating among eligible actions.
    best = anyEligible ? std::max(best, act.Rating) : act.Rating;
    anyEligible = true;
  }
  int64_t sum = 0;
  for (int i = 0; i < count; ++i) {
    int32_t& weight = weights[static_cast<size_t>(i)];
    if (!eligible[static_cast<size_t>(i)]) continue;
    // weight <= best, so the result fits; the sum is taken wide for ratings near the top.
    if (best > 0 && weight > 0) weight = static_cast<int32_t>(std::max<int64_t>(0, int64_t{weight} + 10 - best));
    const TZetMonsterActItem& act = *actions.ItemAt(i);
    if (weight > 0 && act.Kind == TZetgUnitActItem::kSkill) {
      const TZetSkillItem* skill = TZetSkill::GetByID(act.SkillId);
      if (skill->IsNormal()) {
        bool target = true;
        // A scope-2 skill keeps its weight only if this monster is a valid target; scopes 3 and 4
        // need at least one valid troop member; without one the weight becomes 0.
        if (skill->Scope == 2) {
          target = IsSkillTargetValid(act.SkillId);
        } else if (skill->Scope == 3 || skill->Scope == 4) {
          target = false;
          for (int m = 0; m < TroopSize() && !target; ++m)
            target = ZetgMonster->ItemByIndex(m)->IsSkillTargetValid(act.SkillId);
        }
        if (!target) weight = 0;
      }
    }
    sum += std::max(weight, 0);
  }
  // No weight left: the Action reset in ChooseAction stands and the monster does nothing.
  if (sum <= 0) return;
  const int32_t r = Random(static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX)));
  int64_t total = 0;
  int chosen = -1;
  // Walks the running total: weights 6, 0, 10 with r = 7 pick index 2; zero-weight and ineligible
  // entries can never match.
  for (int i = 0; i < count; ++i) {
    const int32_t weight = std::max(weights[static_cast<size_t>(i)], 0);
    if (r >= total && r < total + weight) {
      chosen = i;
      break;
    }
    total += weight;
  }
  AssertCheck(chosen >= 0, "ZGD_Monster", 644, kWorldAssertionMessage);
  const TZetMonsterActItem& act = *actions.ItemAt(chosen);
  Action.Kind = act.Kind;
  if (act.Kind == TZetgUnitActItem::kBasic) {
    Action.BasicKind = act.Basic;
    if (act.Basic == 0 || act.Basic == 1) {
      // With no living hero TargetLivingHero has reset the action, so returning here also skips
      // the switch settings below.
      if (!TargetLivingHero()) return;
    } else if (act.Basic == 5) {
      Action.TargetKind = 2;
    }
  } else if (act.Kind == TZetgUnitActItem::kSkill) {
    Action.SkillId = act.SkillId;
    const TZetSkillItem* skill = TZetSkill::GetByID(act.SkillId);
    if (skill->IsNormal()) {
      switch (skill->Scope) {
        case 0:
          if (!TargetLivingHero()) return;
          break;
        case 1: Action.TargetKind = 2; break;
        case 2:
          Action.TargetKind = 3;
          // SetupTroop gives items IDs 1..n by troop position, so ID - 1 is this monster's own
          // index.
          Action.TargetIndex = ID - 1;
          break;
        case 3: {
          Action.TargetKind = 3;
          Action.TargetIndex = 0;
          // If none of the 100 draws finds a valid member, index 0 stays the target.
          for (int draw = 0; draw < kSkillTargetDraws; ++draw) {
            const int32_t index = Random(TroopSize());
            const TZetgMonsterItem* target = ZetgMonster ? ZetgMonster->ItemByIndex(index) : nullptr;
            if (target != nullptr && target->IsSkillTargetValid(act.SkillId)) {
              Action.TargetIndex = index;
              break;
            }
          }
          break;
        }
        case 4: Action.TargetKind = 4; break;
        default: break;
      }
    }
  } else if (act.Kind == TZetgUnitActItem::kTransform) {
    Action.TransformId = act.TransformId;
  }
  // The switches are only set on paths that reach here; an early return above leaves them unset.
  if (act.SwitchOnAfter) Action.SwitchOnId = act.SwitchOnId;
  if (act.SwitchOffAfter) Action.SwitchOffId = act.SwitchOffId;
}

// --- TZetgMonster

TZetgMonster::TZetgMonster() : player_(std::make_unique<TZetAnimationGraphic>()) {}

TZetgMonster::~TZetgMonster() {
  // The player goes before the catalog is cleared.
  player_.reset();
  TCatalog::Clear();
}

void TZetgMonster::Clear() {
  TCatalog::Clear();
  TroopId = 0;
  player_->Clear();
  AnimationId = 0;
  AnimationTarget = 0;
  AnimationCounter = 0;
  AnimationActive = false;
}

TZetgMonsterItem& TZetgMonster::ItemAt(int index) const {
  // A negative index or an absent item reports the missing-monster message instead of returning a
  // null reference.
  TZetgMonsterItem* monster = index >= 0 ? ItemByIndex(index) : nullptr;
  if (monster == nullptr) RaiseStr(strings::kMissingMonster);
  return *monster;
}

void TZetgMonster::SetupTroop(int32_t troopId) {
  TCatalog::Clear();
  const TZetMonGroupItem& troop = *TZetMonGroup::GetByID(troopId);
  TroopId = troopId;
  const int memberCount = troop.Members.Count();
  // 1. Members and their appearance.
  int32_t present = 0;
  for (int i = 0; i < memberCount; ++i) {
    const TZetMonGroupMonsterItem& member = *troop.Members.ItemAt(i);
    // Items are keyed 1..n by troop position, so the item at index i has ID i + 1.
    TZetgMonsterItem* monster = GetOrAdd(i + 1);
    monster->Setup(member.MonsterId);
    monster->Present = member.Hidden ? 0 : 1;
    // The first visible member is never drawn for, since present is still 0; later visible members
    // are when the troop asks for random appearance.
    if (present > 0 && monster->Present != 0 && troop.RandomAppearance)
      monster->Present = Random(kAppearOutOf) < kAppearChances ? 1 : 0;
    if (monster->Present != 0) ++present;
  }
  // 2. The condition the battle really has.
  int32_t condition = Condition();
  const int32_t corrected = CorrectBattleCondition(condition, PartyCount(), present);
  // The corrected condition is written back to the battle, so later callers of Condition() see it
  // too.
  if (corrected != condition && ZetgWorld.Battle != nullptr) ZetgWorld.Battle->SetCondition(corrected);
  condition = corrected;
  const int32_t formation = ZetgWorld.Battle ? ZetgWorld.Battle->Formation() : 0;
  const int32_t terrain = ZetgWorld.Battle ? ZetgWorld.Battle->Terrain() : 0;
  const bool firstStrike = ZetgWorld.Battle != nullptr && ZetgWorld.Battle->FirstStrike();
  // 3. Placement, facing and gauges.
  int32_t k = 0;
  for (int i = 0; i < memberCount; ++i) {
    const TZetMonGroupMonsterItem& member = *troop.Members.ItemAt(i);
    TZetgMonsterItem& monster = *ItemByIndex(i);
    const int32_t h = monster.Picture().Height();
    // n counts present members for a present monster and all members for a hidden one; k only
    // advances for present ones, so a hidden monster gets the slot of the next present one.
    const int32_t n = monster.Present != 0 ? present : memberCount;
    int32_t x;
    int32_t y;
    if (troop.AutoArrange != 0 || condition == 3 || condition == 4) {
      x = TZetBattle::MonsterScreenX(condition, formation, terrain, n, k, monster.Picture().Width() / 2);
      y = TZetBattle::MonsterScreenY(condition, formation, terrain, n, k) - h / 2;
    } else {
      // A troop record's x far off the screen stays far off it, within a range
      // the drawing and the projectiles can add to and multiply without overflow.
      const int64_t placed = condition == 2 ? 320 - int64_t{member.X} : member.X;
      // Under condition 2 the record's x is mirrored across 320 before clamping: member X 50 gives
      // 270.
      x = static_cast<int32_t>(std::clamp<int64_t>(placed, -kMonsterXLimit, kMonsterXLimit));
      y = member.Y;
    }
    // Keeps the picture within 0..230 vertically: a 64-pixel picture keeps its centre in 32..198,
    // and one taller than 230 is pinned at h / 2.
    y = std::clamp(y, h / 2, std::max(h / 2, 230 - h / 2));
    monster.X = x;
    monster.Y = y;
    monster.Facing = TZetBattle::MonsterFacing(condition, k);
    if (monster.Present != 0) {
      // Conditions 1 and 3 start empty, 2 and 4 full, others half; condition 0 with a first strike
      // starts empty; hidden monsters always start at 0.
      if (condition == 1 || condition == 3)
        monster.Gauge = 0;
      else if (condition == 2 || condition == 4)
        monster.Gauge = TZetgUnitItem::kFullGauge;
      else
        monster.Gauge = TZetgUnitItem::kFullGauge / 2;
      if (condition == 0 && firstStrike) monster.Gauge = 0;
      ++k;
    } else {
      monster.Gauge = 0;
    }
  }
}

void TZetgMonster::RefreshFacing() {
  const int32_t condition = Condition();
  int32_t j = 0;
  // j counts only present monsters, matching the k used at placement.
  for (int i = 0; i < Count(); ++i) {
    TZetgMonsterItem& monster = *ItemByIndex(i);
    monster.Facing = monster.ComputeFacing(condition, j);
    if (monster.Present != 0) ++j;
  }
}

int32_t TZetgMonster::AverageAgility() const {
  // An empty troop, or an average that truncates to 0, gives 1, so the result is never 0; dead and
  // hidden members count too.
  if (Count() == 0) return 1;
  int64_t sum = 0;
  for (int i = 0; i < Count(); ++i) sum += ItemByIndex(i)->GetAgi();
  const int64_t average = sum / Count();
  return average == 0 ? 1 : static_cast<int32_t>(average);
}

int32_t TZetgMonster::AliveCount() const {
  int32_t alive = 0;
  for (int i = 0; i < Count(); ++i) alive += ItemByIndex(i)->IsAlive() ? 1 : 0;
  return alive;
}

void TZetgMonster::ResetTurnCounters() {
  for (int i = 0; i < Count(); ++i) ItemByIndex(i)->TurnCount = 0;
}

void TZetgMonster::PlayAnimation(int32_t animationId, bool mirrored, int32_t target) {
  AnimationId = animationId;
  AnimationTarget = target;
  AnimationCounter = 0;
  // Id 0 plays no animation; UpdateFrame then runs the plain attack timing instead.
  if (animationId > 0) {
    // The player's one flag besides the mirror is set for a whole-screen target.
    player_->SetAnimation(TZetAnimation::GetByID(animationId), mirrored, target == kTargetScreen);
  } else {
    player_->Clear();
  }
  AnimationActive = true;
}

void TZetgMonster::UpdateFrame() {
  for (int i = 0; i < Count(); ++i) ItemByIndex(i)->UpdateFrame();
  if (!AnimationActive) return;
  // Plain attack: lasts kPlainAttackFrames counts, with the enemy attack sound on the first count.
  if (AnimationId == 0) {
    ++AnimationCounter;
    if (AnimationCounter == 1 && ZetgSystem != nullptr) ZetgSystem->PlaySound(ZetgSystem->EnemyAttackSound());
    if (AnimationCounter >= kPlainAttackFrames) AnimationActive = false;
    return;
  }
  ++AnimationCounter;
  const TZetAnimationItem* animation = player_->Animation();
  const int64_t frames = animation ? animation->FrameCount() : 0;
  // The counter runs at twice the frame rate (frame = counter / 2): 10 frames end at count 20. A
  // whole-screen target can end sooner, at twice the last timing frame.
  bool lasts = AnimationCounter < 2 * frames;
  if (AnimationTarget == kTargetScreen && AnimationCounter >= 2 * player_->LastTimingFrame()) lasts = false;
  if (!lasts) {
    AnimationActive = false;
    return;
  }
  const TZetgBattleAnimationStep step(*player_, AnimationCounter);
  // A target index of 0 or more hits one monster, kTargetAllMonsters hits each one, and other
  // targets get only the screen effects.
  if (AnimationTarget >= 0) {
    if (TZetgMonsterItem* monster = ItemByIndex(AnimationTarget)) step.Hit(*monster);
  } else if (AnimationTarget == kTargetAllMonsters) {
    for (int i = 0; i < Count(); ++i) step.Hit(*ItemByIndex(i));
  }
  step.Finish();
}

TZetgBattleAnimationStep::TZetgBattleAnimationStep(TZetAnimationGraphic& graphic, int32_t counter)
    : graphic_(graphic), counter_(counter), flash_(graphic.TargetFlashAt(counter / 2)),
      shake_(graphic.ShakeAt(counter / 2)) {
  // The screen flash for this frame is started at each step, whatever the target.
  const TZetAnimationFlash screen = graphic.ScreenFlashAt(counter / 2);
  if (ZetgWorld.ScreenFlash != nullptr)
    ZetgWorld.ScreenFlash->StartFlash(screen.Red, screen.Green, screen.Blue, screen.Level, 0, 0);
}

void TZetgBattleAnimationStep::Hit(TZetgUnitItem& target) const {
  target.SetFlash(flash_.Red, flash_.Green, flash_.Blue, flash_.Level, 0);
  // Shake kind 1 shakes each hit target; kind 2 shakes the screen in Finish instead.
  if (shake_ == 1) target.SetShake(3, 4, 30);
}

void TZetgBattleAnimationStep::Finish() const {
  if (shake_ == 2 && ZetgScreen != nullptr) ZetgScreen->StartShake(3, 4, 30, 0);
  // Sounds play only on odd counts, so each frame's sounds play once although the frame lasts two
  // counts.
  if (counter_ % 2 == 1) graphic_.PlayFrameSounds(counter_ / 2);
}

}  // namespace kestrel
