// The battler base shared by the heroes and the monsters of a battle: HP and
// SP, battle bonuses, held conditions, attribute shifts, the chosen action,
// the time gauge, popup numbers, flash and shake, and the rule book of
// battle (effective parameters, conditions by priority, damage and skills).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/Catalog.h"
#include "graphics/GlimmerSheet.h"

namespace kestrel {

class TGlimmerBoard;
class TZetStatusItem;

// The action a battler has chosen.
class TZetgUnitActItem {
 public:
  // Action kinds.
  static constexpr uint8_t kBasic = 0;
  static constexpr uint8_t kSkill = 1;
  static constexpr uint8_t kTransform = 2;
  static constexpr uint8_t kItem = 3;
  static constexpr uint8_t kNone = 4;
  static constexpr uint8_t kAutomatic = 5;

  TZetgUnitActItem() { Reset(); }
  // An empty action: kind 4, everything else 0.
  void Reset();

  uint8_t Kind;         // one of the kinds above
  uint8_t BasicKind;    // 0 attack, 1 double attack, 2 defend, 3 observe, 4 charge, 5 self-destruct, 6 escape, 7 nothing, 8 row
  int32_t SkillId;
  int32_t TransformId;  // monster ID
  int32_t ItemId;
  int32_t Extra;        // cleared with the action; nothing reads it
  int32_t SwitchOnId;   // turned on after the action; 0 none
  int32_t SwitchOffId;  // turned off after the action; 0 none
  uint8_t TargetKind;   // 1 one hero, 2 all heroes, 3 one monster, 4 all monsters
  int32_t TargetIndex;  // position in the party or the troop
};

// The battler base. Its ID is the hero ID for heroes and the troop position +
// 1 for monsters. The base saves nothing of its own: the heroes save the
// fields they keep between battles.
class TZetgUnitItem : public TCatalogItem {
 public:
  static constexpr int32_t kDeath = 1;            // condition 1
  static constexpr int32_t kFullGauge = 300000;
  static constexpr int32_t kPopupWidth = 64;
  static constexpr int32_t kPopupHeight = 16;
  static constexpr int32_t kTopStateCount = 5;
  // Popup timers: a number starts one frame late, a text 24 frames late.
  static constexpr int32_t kPopupHealed = 131;
  static constexpr int32_t kPopupDamaged = 127;
  static constexpr int32_t kPopupText = 223;
  // Poses this unit sets.
  static constexpr uint8_t kPoseDead = 7;
  static constexpr uint8_t kPoseCondition = 9;

  explicit TZetgUnitItem(int32_t id = 0);
  TZetgUnitItem(const TZetgUnitItem&) = delete;
  TZetgUnitItem& operator=(const TZetgUnitItem&) = delete;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Present; empty action; HP, SP, bonuses, shifts, conditions, charged, rows,
  // popup timer, action phase and queue state 0; class override -1.
  void Clear() override;

  // --- What every battler answers
  virtual std::string GetName() const = 0;
  virtual int32_t GetMaxHp() const = 0;
  virtual int32_t GetMaxSp() const = 0;
  virtual int32_t GetBaseAtk() const = 0;
  virtual int32_t GetBaseDef() const = 0;
  virtual int32_t GetBaseSpi() const = 0;
  virtual int32_t GetBaseAgi() const = 0;
  // The agility of the attacking hand (heroes only).
  virtual int32_t GetHandAgi() const = 0;
  virtual int32_t GetAttributeRank(int32_t attributeId) const = 0;
  virtual int32_t GetStateRank(int32_t conditionId) const = 0;
  virtual bool HasWeaponAttribute(int32_t attributeId) const;
  virtual int32_t GetWeaponStateChance(int32_t conditionId) const;
  virtual int32_t GetArmorStateProtection(int32_t conditionId) const;
  virtual double GetCriticalChance() const = 0;
  virtual int32_t GetHitRate() const = 0;
  virtual bool HasMightyGuard() const;
  virtual bool HasPreemptive() const;
  virtual bool HasDoubleAttack() const;
  virtual bool AttacksAll() const;
  virtual bool IgnoresEvasion() const;
  virtual bool PreventsCritical() const;
  virtual bool RaisesEvasion() const;
  virtual bool HalvesSpCost() const;
  virtual bool NoTerrainDamage() const;
  virtual int32_t WeaponSpCost() const;
  virtual bool IsAlly(const TZetgUnitItem& other) const = 0;
  virtual bool IsHero() const = 0;
  virtual bool IsAutoControlled() const = 0;
  virtual bool CanUseItem(int32_t itemId) const;
  virtual bool CanUseSkill(int32_t skillId) const;
  virtual void ChooseAction() = 0;

  // --- HP and SP
  // HP := clamp(HP + n, 1, max); popup n; the change. Nothing on a dead unit.
  int32_t Heal(int32_t n);
  // HP := clamp(HP - n, 0, max); at 0 death (allowDeath) or 1 HP; popup n; the loss.
  int32_t Damage(int32_t n, bool allowDeath);
  // The HP rule of Damage with the event commands' popup; no result.
  void ChangeHpByEvent(int32_t n, bool allowDeath);
  // HP := clamp(HP - n, 0, max), at least 1; popup the real loss; the loss.
  int32_t DamageNonLethal(int32_t n);
  int32_t GainSp(int32_t n);
  int32_t LoseSp(int32_t n);
  // Text colours: 5 dead, 4 at or below a quarter, else 0.
  int32_t HpColor() const;
  int32_t SpColor() const;

  // --- Parameters: base plus battle bonus, with the conditions' halving or doubling
  int32_t GetAtk() const;
  int32_t GetDef() const;
  int32_t GetSpi() const;
  int32_t GetAgi() const;
  // Kind 2 attack, 3 defence, 4 spirit, 5 agility; the real change.
  int32_t AddBonus(int32_t kind, int32_t n);
  int32_t SubBonus(int32_t kind, int32_t n) { return -AddBonus(kind, -n); }

  // --- Conditions (IDs from 1)
  int32_t StateTurns(int32_t id);
  void SetStateTurns(int32_t id, int32_t turns);
  // Resizes the turn counts to n entries (new ones 0).
  void SetStateCount(int32_t n);
  // The turn count without growing the array; 0 outside it.
  int32_t HeldTurns(int32_t id) const;
  bool HasState(int32_t id) const { return HeldTurns(id) > 0; }
  void AddState(int32_t id);
  void RemoveState(int32_t id);
  virtual void FullRecover();
  int32_t TopStateId() const;
  std::string TopStateName() const;
  int32_t TopStateColor() const;
  void ListTopStates();
  int32_t StateHitRate() const;
  bool EvadesAttacks() const;
  bool ReflectsSkills() const;
  bool IsEquipLockedByState() const;
  bool IsAlive() const { return Present != 0 && Hp > 0; }
  bool CanAct() const;
  bool IsBerserk() const;
  bool IsConfused() const;
  bool IsCommandable() const { return CanAct() && !IsBerserk() && !IsConfused(); }
  bool IsPermanentlyDisabled() const;

  // --- Attributes (IDs from 1)
  int32_t AttributeShift(int32_t id);
  void SetAttributeShift(int32_t id, int32_t shift);
  // Resizes the shifts to n entries (new ones without a shift).
  void SetAttributeShiftCount(int32_t n);
  int32_t EffectiveAttributeRank(int32_t id);
  bool ShiftAttributeDown(int32_t id);
  bool ShiftAttributeUp(int32_t id);

  // --- Damage and skills
  int32_t AttackDamage(TZetgUnitItem& target);
  int32_t SkillEffect(int32_t skillId, TZetgUnitItem& target);
  bool IsSkillTargetValid(int32_t skillId) const;
  // The SP a skill costs this unit now (halved with HalvesSpCost).
  int32_t SkillSpCost(int32_t skillId) const;

  // --- Turns
  void IncTurn() { ++TurnCount; }
  bool TurnMatches(int32_t a, int32_t b) const;

  // --- Effects
  void SetFlash(int32_t red, int32_t green, int32_t blue, double level, int32_t frames);
  void SetShake(int32_t power, int32_t speed, int32_t frames);
  void UpdateEffects();
  void ShowPopupNumber(int32_t value, int32_t colour);
  void ShowPopupText(const std::string& text);
  void DrawPopup(TGlimmerBoard& board, int32_t x, int32_t y);
  int32_t MirrorFlag(bool inverse) const;
  // The class override, else the hero record's class (heroes only).
  int32_t ClassId() const;

  // The end of a battle for a hero.
  void EndBattle();

  // --- Fields
  uint8_t Present = 1;
  TZetgUnitActItem Action;
  int32_t Hp = 0;
  int32_t Sp = 0;
  int32_t AtkBonus = 0;
  int32_t DefBonus = 0;
  int32_t SpiBonus = 0;
  int32_t AgiBonus = 0;
  int32_t AttributeShiftCount = 0;
  std::vector<uint16_t> AttributeShifts;  // shift + 1 per attribute ID - 1
  int32_t StateCount = 0;
  std::vector<uint16_t> States;  // turns held per condition ID - 1; 0 not held
  uint8_t Charged = 0;
  int32_t Gauge = 0;
  int32_t Facing = 0;  // 0 or 1
  int32_t X = 0, Y = 0;
  int32_t HomeX = 0, HomeY = 0;
  int32_t AnimationCounter = 0;  // a hero's pose timer (its battle sprite's), a monster's floating bob
  uint8_t Pose = 0;
  int32_t MoveTargetX = 0, MoveTargetY = 0;
  int32_t RequestedRow = 0;  // the row the change-row action asks for; the battle sprite's pending row
  int32_t Row = 0;  // 0 front, 1 back
  int32_t PopupTimer = 0;
  TGlimmerSheet PopupSheet;
  int32_t FlashRed = 0, FlashGreen = 0, FlashBlue = 0;
  double FlashLevel = 0.0;
  int32_t FlashFrames = 0;
  int32_t ShakePower = 0, ShakeSpeed = 0, ShakeOffset = 0, ShakeOffset2 = 0, ShakeFrames = 0;
  int32_t TurnCount = 0;
  uint8_t ActionPhase = 0;  // 0 basic action, 1 skill, 2 item
  int32_t QueueState = 0;
  int32_t ClassOverride = -1;
  uint8_t ReturnPose = 0;
  uint8_t SilentSkill = 0;  // a skill used through an item without its announcement (its pose shows row 0)
  // The action's skill is cast through an item or a piece of equipment, so it
  // costs no SP; kept until the battle sprite has applied the skill, after
  // the action itself is spent.
  uint8_t SkillFromItem = 0;
  std::array<int32_t, kTopStateCount> TopStates{};

 protected:
  // Whether equipment keeps condition `id` from being removed (heroes).
  virtual bool EquipmentKeepsState(int32_t id) const;
  // Puts the conditions the equipment gives back after a full recovery (heroes).
  virtual void ReapplyEquipmentStates() {}
  // The hero's battle pose is shown again (heroes, in battle).
  virtual void RefreshPose() {}
  // The attribute rates of the weapon (skillId 0) or of a skill's attributes, applied to `base`.
  int32_t ApplyAttributeRates(int32_t base, TZetgUnitItem& target, int32_t skillId);

 private:
  // The conditions' halving or doubling of a parameter they affect.
  int32_t HalfOrDouble(int32_t value, bool TZetStatusItem::*affects) const;
  // The first held condition in ID order that affects the parameter halves or doubles it.
  int32_t FirstEffect(int32_t value, bool TZetStatusItem::*affects) const;
  int32_t* BonusOf(int32_t kind);
  int32_t BaseOf(int32_t kind) const;
};

// The scene ids the battler rules look at.
bool InBattleScene();
bool InMenuScene();
class TZetSkillItem;
// Whether a teleport, escape or switch skill can be used on the map now:
// 1 yes, 0 no, -1 for a skill of any other kind (its scope decides).
int SpecialSkillUsableOnMap(const TZetSkillItem& skill);

}  // namespace kestrel
