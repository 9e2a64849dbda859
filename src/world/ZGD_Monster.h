// The monsters of a battle: each one a battler that answers from its
// database record, is drawn with fades, blinking, vanishing and a floating
// bob, can transform and chooses its action from its action list; and the
// troop, the list of them with the troop's battle animation player.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/Catalog.h"
#include "graphics/GR_Animation.h"
#include "graphics/GlimmerSheet.h"
#include "world/ZGD_Unit.h"

namespace kestrel {

class TZetAnimationGraphic;
class TZetMonsterItem;

class TZetgMonsterItem : public TZetgUnitItem {
 public:
  static constexpr int32_t kDeathFadeFrames = 36;
  static constexpr int32_t kVanishFrames = 20;

  explicit TZetgMonsterItem(int32_t id = 0);

  // Base clear; no record, empty pictures, neutral flash, a random bob phase.
  void Clear() override;

  // --- Battler answers
  std::string GetName() const override;
  int32_t GetMaxHp() const override;
  int32_t GetMaxSp() const override;
  int32_t GetBaseAtk() const override;
  int32_t GetBaseDef() const override;
  int32_t GetBaseSpi() const override;
  int32_t GetBaseAgi() const override;
  // Never asked of a monster; its agility.
  int32_t GetHandAgi() const override { return GetBaseAgi(); }
  int32_t GetAttributeRank(int32_t attributeId) const override;
  int32_t GetStateRank(int32_t conditionId) const override;
  double GetCriticalChance() const override;
  int32_t GetHitRate() const override;
  bool IsAlly(const TZetgUnitItem& other) const override;
  bool IsHero() const override { return false; }
  bool IsAutoControlled() const override { return true; }
  void ChooseAction() override;

  // The database record; raises the missing-monster message.
  const TZetMonsterItem& Record() const;
  // Becomes a fresh monster of this kind with full HP and SP and its picture.
  void Setup(int32_t monsterId);
  // Turns into another kind, keeping conditions, bonuses and gauge.
  void Transform(int32_t monsterId);
  int32_t Exp() const;
  int32_t Gold() const;
  int32_t DropItem() const;
  int32_t DropChance() const;

  void StartBlink(int32_t frames) { BlinkCounter = frames; }
  void StartDeathFade() { DeathFadeCounter = kDeathFadeFrames; }
  void StartVanish() { VanishCounter = kVanishFrames; }
  bool IsShown() const { return IsAlive() || DeathFadeCounter > 0 || VanishCounter > 0; }
  // The drawing order key.
  int32_t SortKey() const;
  // Effects, counters, popup and bob, once a frame.
  void UpdateFrame();
  void Draw(TGlimmerBoard& board);
  void DrawAnimation(TGlimmerBoard& board, TZetAnimationGraphic& player, int32_t animationId, int frame);
  // 0 the picture, 1 the mirrored one; j counts the present monsters before this one.
  int32_t ComputeFacing(int32_t condition, int32_t j) const;

  TGlimmerSheet& Picture() { return picture_; }
  TGlimmerSheet& MirroredPicture() { return mirrored_; }
  // The opacity Draw gives the pictures now.
  int32_t DrawOpacity() const;
  // The zoom Draw uses now.
  double DrawZoom() const;

  int32_t MonsterId = 0;
  int32_t BlinkCounter = 0;
  int32_t DeathFadeCounter = 0;
  int32_t VanishCounter = 0;

 private:
  void LoadPictures();
  // The action list's choice, after the restrictions were looked at.
  void ChooseFromList();
  // Fills the target with a random living party member; false when none lives.
  bool TargetLivingHero();

  TGlimmerSheet picture_;
  TGlimmerSheet mirrored_;
};

class TZetgMonster : public TCatalogOf<TZetgMonsterItem> {
 public:
  static constexpr int32_t kTargetAllMonsters = -1;
  static constexpr int32_t kTargetScreen = -2;
  static constexpr int32_t kPlainAttackFrames = 20;

  TZetgMonster();
  ~TZetgMonster() override;

  // Frees every monster, stops the animation.
  void Clear();
  // The monster at a list position; raises the missing-monster message past the end.
  TZetgMonsterItem& ItemAt(int index) const;
  // Builds the troop of a battle: appearance, corrected condition, placement,
  // facing and starting gauges.
  void SetupTroop(int32_t troopId);
  void RefreshFacing();
  int32_t AverageAgility() const;
  int32_t AliveCount() const;
  void ResetTurnCounters();
  void PlayAnimation(int32_t animationId, bool mirrored, int32_t target);
  void UpdateFrame();

  int32_t TroopId = 0;
  int32_t AnimationId = 0;
  int32_t AnimationTarget = 0;
  int32_t AnimationCounter = 0;
  bool AnimationActive = false;
  TZetAnimationGraphic& Player() { return *player_; }

 private:
  std::unique_ptr<TZetAnimationGraphic> player_;
};

// One step of a battle animation, for the troop's and the party's players
// alike: it starts the frame's screen flash; Hit gives each target the
// frame's flash and shake, and Finish shakes the screen and, on odd counters,
// plays the frame's sounds.
class TZetgBattleAnimationStep {
 public:
  TZetgBattleAnimationStep(TZetAnimationGraphic& graphic, int32_t counter);
  void Hit(TZetgUnitItem& target) const;
  void Finish() const;

 private:
  TZetAnimationGraphic& graphic_;
  int32_t counter_;
  TZetAnimationFlash flash_;
  int32_t shake_;
};

// The battle's condition as the troop set-up corrects it: surround needs
// automatic placement and two party members, pincer automatic placement and
// two present monsters.
int32_t CorrectBattleCondition(int32_t condition, int32_t partyCount, int32_t presentMonsters);

}  // namespace kestrel
