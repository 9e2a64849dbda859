// The battle's actions with a scripted random source: normal attacks at the
// edge of their miss chance, critical hits and charged attacks, the damage
// spread, the defending halvings and the damage cap, revival, reflected
// hero skills, the SP a skill costs from the queue and negative attribute
// rates.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/ZD_Attrib.h"
#include "data/ZD_Item.h"
#include "data/ZD_Skill.h"
#include "data/ZD_Status.h"
#include "scenes/BattleActionFixtures.h"

namespace kestrel {
namespace {

using testing::BattleGame;
using testing::ScriptedRandom;
constexpr int32_t kCentre = ScriptedRandom::kCentre;

class BattleActionsTest : public ::testing::Test, public BattleGame {};

TEST_F(BattleActionsTest, HitRateNinetyMissesBelowDrawOneThousand) {
  // Hit rate 90 (bare hands), equal agility: a 10 % miss chance, so a draw of
  // Random(10000) below 1000 misses. A target that cannot act is never
  // missed; one that holds an always-evade condition always is.
  world.Condition(2).Restriction = 1;  // cannot act
  world.Condition(3).AttacksMiss = true;
  Start();
  struct Case {
    int32_t draw;
    int32_t condition;  // held by the target; 0 none
    bool hits;
  };
  for (const Case c : {Case{999, 0, false}, Case{1000, 0, true}, Case{0, 2, true}, Case{9999, 3, false}}) {
    SCOPED_TRACE(std::to_string(c.draw) + " " + std::to_string(c.condition));
    TZetgMonsterItem& target = Monster(0);
    target.Hp = 100;
    target.States.assign(3, 0);
    if (c.condition != 0) target.AddState(c.condition);
    const int evasions = Sounds(testing::kEvasionSound);
    random.Set({c.draw, 9999, kCentre, 0, 9});
    scene.ApplyAttack(Hero(1), target);
    EXPECT_EQ(target.Hp < 100, c.hits);
    EXPECT_EQ(Sounds(testing::kEvasionSound) - evasions, c.hits ? 0 : 1);
  }
}

TEST_F(BattleActionsTest, CriticalTriplesAndChargeDoublesButNeverBoth) {
  // Bare-handed hero 1 (attack 10, front row) on a monster without defence:
  // 10 / 2 = 5, times 1.25 for the front row = 6; the spread is centred away.
  ZetMonster->Find(1)->Defense = 0;
  Start();
  struct Case {
    bool charged;
    bool critical;
    int32_t damage;
  };
  for (const Case c : {Case{false, false, 6}, Case{true, false, 12}, Case{false, true, 18}, Case{true, true, 18}}) {
    SCOPED_TRACE(std::to_string(c.charged) + " " + std::to_string(c.critical));
    TZetgMonsterItem& target = Monster(0);
    target.Hp = 100;
    Hero(1).Charged = c.charged ? 1 : 0;
    const size_t flashes = world.flashes.calls.size();
    random.Set({5000, c.critical ? 0 : 9999, kCentre, 0, 9});
    scene.ApplyAttack(Hero(1), target);
    EXPECT_EQ(100 - target.Hp, c.damage);
    EXPECT_EQ(Hero(1).Charged, 0);
    EXPECT_EQ(world.flashes.calls.size() - flashes, c.critical ? 1u : 0u);
    if (c.critical) {
      EXPECT_EQ(world.flashes.calls.back(), "28,28,28 20 8 0");
    }
  }
}

TEST_F(BattleActionsTest, DamageOfOneBecomesOneOrTwoAndDamageZeroHasNoSpread) {
  // A monster's attack on hero 1 (defence 10): attack 6 gives 6/2 - 10/4 = 1,
  // attack 4 gives 0.
  Start();
  struct Case {
    int32_t attack;
    int32_t spreadDraw;
    int32_t loss;
  };
  for (const Case c : {Case{6, 0, 1}, Case{6, 1, 2}, Case{4, 1, 0}}) {
    SCOPED_TRACE(std::to_string(c.attack) + " " + std::to_string(c.spreadDraw));
    ZetMonster->Find(1)->Attack = c.attack;
    TZetgPlayerItem& hero = Hero(1);
    hero.Hp = 100;
    hero.Pose = TZetgPlayerItem::kPoseStandby;
    if (c.loss > 0)
      random.Set({5000, 9999, c.spreadDraw, 0, 9});
    else
      random.Set({5000, 9999, 0, 9});
    const int hurt = Sounds(testing::kAllyDamagedSound);
    scene.ApplyAttack(Monster(0), hero);
    EXPECT_EQ(100 - hero.Hp, c.loss);
    // The spread draws from 0..v with v = max(1, 4 / 10 of the damage) = 1; no draw for 0.
    const bool spreadDrawn = random.ranges.size() > 2 && random.ranges[2] == 2;
    EXPECT_EQ(spreadDrawn, c.loss > 0);
    EXPECT_EQ(Sounds(testing::kAllyDamagedSound) - hurt, 1);
    EXPECT_EQ(hero.Pose, c.loss > 0 ? TZetgPlayerItem::kPoseDamaged : TZetgPlayerItem::kPoseStandby);
  }
}

TEST_F(BattleActionsTest, DefendingHalvesBeforeTheCapAndAMightyGuardHalvesAgain) {
  testing::SetCurve(*ZetPlayer->Find(1), 0, 9999, 0);
  Start();
  struct Case {
    int32_t amount;
    bool defending;
    bool mightyGuard;
    int32_t loss;
  };
  for (const Case c : {Case{30000, true, false, 9999}, Case{19996, true, false, 9998}, Case{12000, false, false, 9999},
                       Case{40, true, true, 10}, Case{43, true, true, 10}, Case{40, false, true, 40}}) {
    SCOPED_TRACE(c.amount);
    TZetgPlayerItem& hero = Hero(1);
    hero.States.assign(hero.States.size(), 0);
    hero.Hp = 9999;
    hero.Action.Reset();
    if (c.defending) {
      hero.Action.Kind = TZetgUnitActItem::kBasic;
      hero.Action.BasicKind = 2;
    }
    hero.MightyGuard = c.mightyGuard;
    random.Set({0, 9});
    EXPECT_TRUE(scene.DamageHp(hero, c.amount, 100, 0, 128));
    EXPECT_EQ(9999 - hero.Hp, c.loss);
  }
}

TEST_F(BattleActionsTest, AMonsterAttackWaitsOutTheFirstStrikeThenHitsAndSetsItsSwitch) {
  Start();
  for (const bool firstStrike : {true, false}) {
    SCOPED_TRACE(firstStrike);
    ZetgPlayer->StopAnimation();
    scene.FirstStrike = firstStrike;
    TZetgMonsterItem& monster = Monster(0);
    monster.Action.Reset();
    monster.Action.Kind = TZetgUnitActItem::kBasic;
    monster.Action.BasicKind = 0;
    monster.Action.TargetKind = 1;
    monster.Action.TargetIndex = 0;
    monster.Action.SwitchOnId = 5;
    Hero(1).Hp = 100;
    random.Set({5000, 9999, kCentre, 0, 9});
    EXPECT_TRUE(scene.ExecuteAction(monster));
    // Attack 10 on defence 10: 10 / 2 - 10 / 4 = 3.
    EXPECT_EQ(Hero(1).Hp, firstStrike ? 100 : 97);
    EXPECT_EQ(ZetgSystem->GetSwitch(5), firstStrike ? 0 : 1);
    // A dropped action leaves the first strike for the party.
    EXPECT_EQ(scene.FirstStrike, firstStrike);
  }
}

TEST_F(BattleActionsTest, AMonsterFleesUnlessTheBattleSurroundsIt) {
  for (const int32_t condition : {0, 3}) {
    SCOPED_TRACE(condition);
    Start();
    scene.Condition = condition;
    TZetgMonsterItem& monster = Monster(0);
    monster.Action.Reset();
    monster.Action.Kind = TZetgUnitActItem::kBasic;
    monster.Action.BasicKind = 6;
    const int escapes = Sounds(testing::kEscapeSound);
    EXPECT_TRUE(scene.ExecuteAction(monster));
    EXPECT_EQ(monster.Present, condition == 3 ? 1 : 0);
    EXPECT_EQ(monster.Action.BasicKind, condition == 3 ? 7 : 6);
    EXPECT_EQ(Sounds(testing::kEscapeSound) - escapes, condition == 3 ? 0 : 1);
  }
}

TEST_F(BattleActionsTest, AnAttackApproachesBesideItsMonsterOrStepsForward) {
  TZetItemItem& sword = world.Item(1);
  sword.Kind = TZetItemItem::kWeapon;
  TZetItemItem::SetCBADataCount(sword.CBAData, 1);  // an entry for hero 1
  Start();
  TZetgPlayerItem& hero = Hero(1);
  hero.SetEquipmentRaw(0, 1);
  TZetgMonsterItem& monster = Monster(0);
  monster.Picture().SetSize(40, 30);
  monster.Y = 100;
  struct Case {
    int32_t movement;  // the weapon's move kind for the hero
    uint8_t targetKind;
    int32_t monsterX;
    int32_t facing;  // 0 looks left, 1 right
    int32_t moveKind, facingAfter, x, y;
  };
  // The hero's home is (250, 120).
  for (const Case c : {Case{3, 3, 60, 0, 3, 0, 80, 100}, Case{3, 3, 60, 1, 3, 0, 80, 100},
                       Case{3, 3, 300, 0, 3, 1, 280, 100}, Case{1, 3, 60, 0, 1, 0, 226, 120},
                       Case{2, 3, 300, 0, 2, 1, 274, 120}, Case{3, 1, 60, 0, 0, 0, -1, -1}}) {
    SCOPED_TRACE(std::to_string(c.movement) + " " + std::to_string(c.targetKind) + " " + std::to_string(c.monsterX) +
                 " " + std::to_string(c.facing));
    sword.CBAData.Find(1)->Movement = c.movement;
    monster.X = c.monsterX;
    hero.HomeX = 250;
    hero.HomeY = 120;
    hero.Facing = c.facing;
    hero.MoveTargetX = hero.MoveTargetY = -1;
    hero.ActionPhase = 0;
    hero.Action.TargetKind = c.targetKind;
    hero.Action.TargetIndex = 0;
    scene.PrepareAttackPose(hero);
    EXPECT_EQ(hero.Pose, TZetgPlayerItem::kPoseApproach);
    EXPECT_EQ(hero.MoveKind, c.moveKind);
    EXPECT_EQ(hero.Facing, c.facingAfter);
    EXPECT_EQ(hero.MoveTargetX, c.x);
    EXPECT_EQ(hero.MoveTargetY, c.y);
    EXPECT_EQ(hero.TrailX3, 250);
  }
}

TEST_F(BattleActionsTest, HeldConditionsCountTurnsWearOffAndTakeHpEachTurn) {
  TZetStatusItem& poison = world.Condition(2);
  poison.MinTurns = 1;
  poison.WearOffChance = 50;
  poison.BattleHpPercent = 10;  // of 100
  poison.BattleHpPoints = 2;
  Start();
  struct Case {
    int32_t turns;  // held so far
    int32_t draw;   // the wear-off roll, made only past the minimum turns
    int32_t hp;
    bool holds;
    int32_t turnsAfter;
    int32_t hpAfter;
  };
  for (const Case c : {Case{1, 0, 100, true, 2, 88}, Case{2, 49, 100, false, 0, 100}, Case{2, 50, 100, true, 3, 88},
                       Case{1, 0, 5, true, 2, 1}}) {
    SCOPED_TRACE(std::to_string(c.turns) + " " + std::to_string(c.draw) + " " + std::to_string(c.hp));
    TZetgPlayerItem& hero = Hero(1);
    hero.Hp = c.hp;
    hero.SetStateCount(2);
    hero.SetStateTurns(2, c.turns);
    random.Set({c.draw});
    scene.ProcessTurnStates(hero);
    EXPECT_EQ(hero.HasState(2), c.holds);
    EXPECT_EQ(hero.HeldTurns(2), c.turnsAfter);
    EXPECT_EQ(hero.Hp, c.hpAfter);
  }
}

TEST_F(BattleActionsTest, InflictionChanceIsScaledByTheTargetsRank) {
  world.Condition(2).Name = "Sleep";  // rates A..E 100, 80, 60, 30, 0
  Start();
  struct Case {
    bool hero;  // heroes default to rank C (60), monsters to rank B (80)
    int32_t draw;
    bool inflicted;
  };
  for (const Case c : {Case{true, 59, true}, Case{true, 60, false}, Case{false, 79, true}, Case{false, 80, false}}) {
    SCOPED_TRACE(std::to_string(c.hero) + " " + std::to_string(c.draw));
    TZetgUnitItem& target = c.hero ? static_cast<TZetgUnitItem&>(Hero(1)) : Monster(0);
    target.States.assign(2, 0);
    random.Set({c.draw});
    EXPECT_EQ(scene.InflictState(target, 2, 100), c.inflicted);
    EXPECT_EQ(target.HasState(2), c.inflicted);
  }
  // A condition already held counts as taking effect, without a roll.
  Hero(1).AddState(2);
  random.Set({99});
  EXPECT_TRUE(scene.InflictState(Hero(1), 2, 0));
  EXPECT_EQ(random.ranges.size(), 0u);
}

TEST_F(BattleActionsTest, MedicineHealsAndRevivesOnlyWhereItMay) {
  TZetItemItem& medicine = world.Item(1);
  testing::LoadFlags(medicine, 61, {1, 0}, 63, {1});  // usable by hero 1 only; cures death
  medicine.Kind = TZetItemItem::kMedicine;
  medicine.HpPercent = 50;
  Start();
  struct Case {
    int32_t target;
    bool dead;
    bool deadOnly;
    int32_t hpAfter;
  };
  for (const Case c : {Case{1, false, false, 60}, Case{1, false, true, 10}, Case{1, true, true, 50},
                       Case{1, true, false, 50}, Case{2, false, false, 10}}) {
    SCOPED_TRACE(std::to_string(c.target) + " " + std::to_string(c.dead) + " " + std::to_string(c.deadOnly));
    medicine.DeadOnly = c.deadOnly;
    TZetgPlayerItem& target = Hero(c.target);
    target.States.assign(1, 0);
    target.Hp = 10;
    if (c.dead) target.AddState(1);
    Hero(1).Action.ItemId = 1;
    random.Set({});
    scene.ApplyMedicine(Hero(1), target);
    EXPECT_EQ(target.Hp, c.hpAfter);
  }
}

// Whether a medicine works on a hero asks one list: the hero's while the
// database goes by hero, the class's while it goes by class.
TEST_F(BattleActionsTest, MedicineAsksTheUsabilityListTheDatabaseNames) {
  Start();
  struct Case {
    int32_t byClass;
    uint8_t heroAllows;
    uint8_t classAllows;
    bool heals;
  };
  for (const Case c : {Case{0, 1, 1, true}, Case{0, 1, 0, true}, Case{0, 0, 1, false}, Case{1, 0, 1, true},
                       Case{1, 1, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.byClass) + " " + std::to_string(c.heroAllows) + std::to_string(c.classAllows));
    TZetItemItem& medicine = world.Item(1);
    // Hero 1's own entry, and the entry of its class.
    const int32_t classPosition = Hero(1).ClassId() + 1;
    testing::Bytes classes(static_cast<size_t>(classPosition), 1);
    classes.back() = c.classAllows;
    testing::LoadFlags(medicine, 61, {c.heroAllows}, 72, classes);
    medicine.Kind = TZetItemItem::kMedicine;
    medicine.HpPoints = 50;
    ZetSystem->UsabilityByClass = c.byClass;
    Hero(1).Hp = 10;
    Hero(1).Action.ItemId = 1;
    random.Set({});
    scene.ApplyMedicine(Hero(1), Hero(1));
    EXPECT_EQ(Hero(1).Hp, c.heals ? 60 : 10);
  }
}

// A skill with a fixed effect on HP: no rates, no spread, no cost, no animation.
TZetSkillItem& FixedSkill(testing::HeroWorld& world, int32_t id, uint8_t scope, int32_t power,
                          const testing::Bytes& conditions = {}, const testing::Bytes& attributes = {}) {
  TZetSkillItem& skill = world.Skill(id);
  testing::LoadFlags(skill, 41, conditions, 43, attributes);
  skill.Scope = scope;
  skill.Power = power;
  skill.PhysicalRate = 0;
  skill.MagicalRate = 0;
  skill.Variance = 0;
  skill.BattleAnimation = 0;
  skill.AffectsHp = true;
  return skill;
}

TEST_F(BattleActionsTest, ARevivalSkillCuresDeathAndLeavesHpAtItsValue) {
  FixedSkill(world, 1, 3, 40, {1});  // death in its list
  FixedSkill(world, 2, 3, 40);       // the same heal without it
  Start();
  for (const int32_t skillId : {1, 2}) {
    SCOPED_TRACE(skillId);
    TZetgPlayerItem& dead = Hero(2);
    dead.Hp = 100;
    dead.AddState(1);
    ASSERT_EQ(dead.Hp, 0);
    Hero(1).Action.SkillId = skillId;
    const bool took = scene.ApplySkillToTarget(Hero(1), dead);
    EXPECT_EQ(took, skillId == 1);
    EXPECT_EQ(dead.Hp, skillId == 1 ? 40 : 0);
    EXPECT_EQ(dead.HasState(1), skillId != 1);
  }
}

TEST_F(BattleActionsTest, AnEnemySkillThatFellsItsTargetLaysNoConditionOnIt) {
  FixedSkill(world, 1, 0, 0, {0, 1});  // inflicts condition 2
  world.Condition(2).Name = "Poison";
  world.Condition(2).Priority = 100;  // not given way to death
  Start();
  for (const int32_t power : {30, 150}) {
    SCOPED_TRACE(power);
    world.Skill(1).Power = power;
    TZetgMonsterItem& monster = Monster(0);
    monster.States.assign(2, 0);
    monster.Hp = 100;
    const int defeatedBefore = Sounds(testing::kEnemyDefeatedSound);
    Hero(1).Action.SkillId = 1;
    random.Set({});
    EXPECT_TRUE(scene.ApplySkillToTarget(Hero(1), monster));
    const bool fell = power >= 100;
    EXPECT_EQ(monster.Hp, fell ? 0 : 70);
    EXPECT_EQ(monster.HasState(2), !fell);
    EXPECT_EQ(Sounds(testing::kEnemyDefeatedSound) - defeatedBefore, fell ? 1 : 0);
  }
}

TEST_F(BattleActionsTest, AHeroSkillOnAReflectingMonsterStrikesTheHero) {
  FixedSkill(world, 1, 0, 30);
  world.Condition(2).ReflectsSkills = true;
  Start();
  for (const bool reflects : {false, true}) {
    SCOPED_TRACE(reflects);
    TZetgPlayerItem& hero = Hero(1);
    TZetgMonsterItem& monster = Monster(1);
    hero.Hp = 100;
    monster.Hp = 100;
    monster.States.assign(2, 0);
    if (reflects) monster.AddState(2);
    hero.ActionPhase = 1;
    hero.Action.Kind = TZetgUnitActItem::kSkill;
    hero.Action.SkillId = 1;
    hero.Action.TargetKind = 3;
    hero.Action.TargetIndex = 1;
    ZetgPlayer->AnimationTarget = -2;
    random.Set({0, 9, 0, 9});
    // The battle sprite's three phases.
    scene.StartSkillAnimation(hero);
    EXPECT_TRUE(scene.SkillAnimationPending);
    EXPECT_EQ(scene.StartReflectedAnimation(hero), reflects);
    EXPECT_EQ(scene.ReflectingUser, reflects ? &hero : nullptr);
    // A reflected animation plays on the hero's own party position.
    EXPECT_EQ(ZetgPlayer->AnimationTarget, reflects ? 0 : -2);
    scene.ApplySkillEffects(hero);
    EXPECT_EQ(hero.Hp, reflects ? 70 : 100);
    EXPECT_EQ(monster.Hp, reflects ? 100 : 70);
  }
}

// Queues a skill or item action of `b` (skill 1, item `itemId`) on the first
// battler of the other side and runs the battle's frames until it is over:
// the action queue executes it and a hero's battle sprite carries it out and
// stands again.
void RunQueuedAction(TZetBattleScene& scene, TZetgUnitItem& b, uint8_t kind, int32_t itemId) {
  b.Action.Reset();
  b.Action.Kind = kind;
  b.Action.SkillId = 1;
  b.Action.ItemId = itemId;
  b.Action.TargetKind = b.IsHero() ? 3 : 1;
  b.Action.TargetIndex = 0;
  b.QueueState = 1;
  scene.ActionQueue.push_back(&b);
  auto busy = [&] {
    return !scene.ActionQueue.empty() || b.QueueState != 0 || (b.IsHero() && b.Pose != TZetgPlayerItem::kPoseStand);
  };
  for (int frame = 0; frame < 1000 && busy(); ++frame) {
    scene.UpdateFrame();
    scene.ProcessActionQueue();
  }
  ASSERT_FALSE(busy()) << "the action never finished";
}

// A skill is paid for when it is cast with the skill command, not when an
// item casts it: a skill item, or a worn weapon or accessory used from the
// item command (never used up, and usable with too little SP for the skill).
// Where the skill came from lasts one action only.
TEST_F(BattleActionsTest, AHeroSkillCostsSpButTheSameSkillFromAnItemDoesNot) {
  FixedSkill(world, 1, 0, 30).SpCost = 5;
  TZetItemItem& scroll = world.Item(1);
  scroll.Kind = TZetItemItem::kSkillItem;
  scroll.SkillID = 1;
  scroll.Uses = 0;  // never used up
  TZetItemItem& sword = world.Item(2);
  sword.Kind = TZetItemItem::kWeapon;
  TZetItemItem& ring = world.Item(3);
  ring.Kind = TZetItemItem::kAccessory;
  ring.SkillAnnounce = 1;  // the skill shows its own name
  for (TZetItemItem* equipment : {&sword, &ring}) {
    equipment->SkillID = 1;
    equipment->UsableAsSkill = true;
  }
  Start();
  ZetgPartyInfo->AddItem(1, 1);
  TZetgPlayerItem& hero = Hero(1);
  hero.SetEquipmentRaw(0, 2);
  hero.SetEquipmentRaw(4, 3);
  struct Step {
    uint8_t kind;
    int32_t itemId;  // for the item command
    int32_t spAfter;
  };
  struct Case {
    const char* name;
    int32_t sp;
    std::vector<Step> steps;
  };
  constexpr uint8_t kSkill = TZetgUnitActItem::kSkill, kItem = TZetgUnitActItem::kItem;
  const Case cases[] = {
      {"the skill command", 20, {{kSkill, 0, 15}}},
      {"a skill item", 20, {{kItem, 1, 20}}},
      {"a skill item with too little SP for the skill", 3, {{kItem, 1, 3}}},
      {"a weapon", 20, {{kItem, 2, 20}}},
      {"an accessory", 20, {{kItem, 3, 20}}},
      {"a skill item, then the skill command", 20, {{kItem, 1, 20}, {kSkill, 0, 15}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hero.Sp = c.sp;
    hero.Hp = 100;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("action " + std::to_string(i + 1));
      TZetgMonsterItem& monster = Monster(0);
      monster.Hp = 100;
      random.Set({});
      RunQueuedAction(scene, hero, c.steps[i].kind, c.steps[i].itemId);
      EXPECT_EQ(monster.Hp, 70) << "the skill struck";
      EXPECT_EQ(hero.Sp, c.steps[i].spAfter);
    }
    EXPECT_TRUE(ZetgPartyInfo->HasItem(1));
    EXPECT_EQ(hero.EquipmentAt(0), 2);
    EXPECT_EQ(hero.EquipmentAt(4), 3);
  }
}

// A monster's skill is paid for when the monster's action runs from the queue.
TEST_F(BattleActionsTest, AMonsterSkillCostsItsSp) {
  FixedSkill(world, 1, 0, 30).SpCost = 5;
  Start();
  TZetgMonsterItem& monster = Monster(0);
  monster.Sp = 20;
  random.Set({});
  RunQueuedAction(scene, monster, TZetgUnitActItem::kSkill, 0);
  EXPECT_EQ(Hero(1).Hp, 70) << "the skill struck";
  EXPECT_EQ(monster.Sp, 15);
}

TEST_F(BattleActionsTest, ANegativeAttributeRateHealsOnceAndAbsorbsNothing) {
  world.Attribute(1).RankRates[2] = -100;  // rank C, the heroes' default
  TZetSkillItem& skill = FixedSkill(world, 1, 0, 20, {}, {1});
  Start();
  for (const bool absorbs : {false, true}) {
    SCOPED_TRACE(absorbs);
    skill.Absorbs = absorbs;
    TZetgPlayerItem& hero = Hero(1);
    TZetgMonsterItem& monster = Monster(0);
    hero.Hp = 50;
    monster.Hp = 60;
    monster.Action.Kind = TZetgUnitActItem::kSkill;
    monster.Action.SkillId = 1;
    ASSERT_EQ(monster.SkillEffect(1, hero), -20);
    random.Set({0, 0, 9});
    scene.ApplySkillToTarget(monster, hero);
    EXPECT_EQ(hero.Hp, absorbs ? 50 : 70);
    EXPECT_EQ(monster.Hp, 60);
  }
}

// Hit rates at the 32-bit limit from the database: the rate times the
// conditions' rate is worked out in 64 bits (it once wrapped to a certain miss).
TEST_F(BattleActionsTest, TheHighestHitRatesHitEvenAtTheLowestDraw) {
  TZetItemItem& spear = world.Item(1);
  spear.Kind = TZetItemItem::kWeapon;
  spear.HitRate = INT32_MAX;
  TZetSkillItem& skill = FixedSkill(world, 1, 0, 20);
  skill.FailureKind = 3;  // evadable
  skill.SuccessRate = INT32_MAX;
  Start();
  Hero(1).SetEquipmentRaw(0, 1);
  TZetgMonsterItem& monster = Monster(0);
  monster.Hp = 100;
  random.Set({0, 9999, kCentre, 0, 9});
  scene.ApplyAttack(Hero(1), monster);
  EXPECT_LT(monster.Hp, 100);
  EXPECT_EQ(Sounds(testing::kEvasionSound), 0);

  TZetgPlayerItem& hero = Hero(2);
  hero.Hp = 100;
  monster.Action.Kind = TZetgUnitActItem::kSkill;
  monster.Action.SkillId = 1;
  random.Set({0, 0, 0, 9});
  scene.ApplySkillToTarget(monster, hero);
  EXPECT_EQ(hero.Hp, 80);
}

// Chances and shares whose 64-bit products do not fit the 32-bit result are
// bounded, not wrapped: the highest chance through a rate of 200 % still
// inflicts (it once wrapped to a negative chance), and a revival's share of
// a large maximum HP still revives to the full (it once wrapped to a few HP).
TEST_F(BattleActionsTest, ChancesAndSharesBeyondThirtyTwoBitsAreBoundedNotWrapped) {
  world.Condition(2).Name = "Sleep";
  for (int32_t& rate : world.Condition(2).RankRates) rate = 200;
  TZetSkillItem& revive = FixedSkill(world, 1, 3, 429497, {1});
  revive.AffectsHp = false;  // revives to a share of the maximum HP
  world.Monster(1).MaxHp = 1000000;
  Start();
  random.Set({99});
  EXPECT_TRUE(scene.InflictState(Monster(1), 2, INT32_MAX));
  EXPECT_TRUE(Monster(1).HasState(2));

  TZetgMonsterItem& dead = Monster(0);
  dead.AddState(1);
  ASSERT_EQ(dead.Hp, 0);
  random.Set({});
  Monster(1).Action.SkillId = 1;
  EXPECT_TRUE(scene.ApplySkillToTarget(Monster(1), dead));
  EXPECT_EQ(dead.Hp, 1000000);  // 429497 % of it
}

}  // namespace
}  // namespace kestrel
