/*
 * Tests hero unit rules of TZetgPlayerItem in a HeroWorld with two heroes, both in the starting
 * party. Condition 1 has priority 100, so it outranks every condition the tests add, and it acts
 * as death: adding it sets HP to 0. The tests cover condition priority and removal, HP and SP
 * bounds, stat bonuses, halving and doubling conditions, attack damage under battle conditions,
 * rows and weapon attributes, SP costs with armour, attribute rank shifts and the turn counter.
 */
#include "world/ZGD_Unit.h"

#include <gtest/gtest.h>

#include "world/HeroFixtures.h"

namespace kestrel {
namespace {

using testing::FixedBattle;
using testing::HeroWorld;
using testing::LoadFlags;
using testing::SetCurve;

class UnitTest : public ::testing::Test {
 protected:
  UnitTest() {
    world.MakeHeroes(2);
    world.SetInitialParty({1, 2});
    world.Condition(1).Priority = 100;
    world.NewGame();
  }
  TZetgPlayerItem& hero() { return world.Hero(1); }
  TZetgPlayerItem& other() { return world.Hero(2); }

  HeroWorld world;
};

// Condition 2 at 45 is the strongest here, so the cut-off is 35: 30 falls at or below it and is
// dropped, while 36 stays and TopStateId reports 2.
TEST_F(UnitTest, ConditionsTenPointsBelowTheStrongestGiveWay) {
  world.Condition(2).Priority = 45;
  world.Condition(3).Priority = 30;
  world.Condition(4).Priority = 36;
  hero().AddState(2);
  hero().AddState(3);  // 30 <= 45 - 10: dropped at once
  hero().AddState(4);  // 36 stays
  EXPECT_EQ(hero().StateTurns(2), 1);
  EXPECT_EQ(hero().StateTurns(3), 0);
  EXPECT_EQ(hero().StateTurns(4), 1);
  EXPECT_EQ(hero().TopStateId(), 2);
  // A stronger newcomer pushes the weaker ones out; death sets HP 0.
  hero().AddState(1);
  EXPECT_EQ(hero().Hp, 0);
  EXPECT_EQ(hero().StateTurns(2), 0);
  EXPECT_EQ(hero().StateTurns(4), 0);
  // Removing death brings HP back to 1.
  hero().RemoveState(1);
  EXPECT_EQ(hero().Hp, 1);
}

// Three conditions tie at 50 below one at 55. The list puts 5 first, then the tie from the higher
// ID down, with 0 filling the unused fifth entry.
TEST_F(UnitTest, TopStatesAreListedByPriorityTiesToTheHigherId) {
  for (int id : {2, 3, 4}) world.Condition(id).Priority = 50;
  world.Condition(5).Priority = 55;
  for (int id : {2, 3, 4, 5}) hero().AddState(id);
  hero().ListTopStates();
  EXPECT_EQ(hero().TopStates, (std::array<int32_t, 5>{5, 4, 3, 2, 0}));
}

// Non-lethal damage stops at HP 1 and returns the HP actually lost (9 from 10). Lethal damage
// takes the last point and adds condition 1. A negative heal also stops at 1. Healing 1000 from 1
// returns 99. After losing 5 SP, a gain of 50 restores only 5. HpColor is 0 at full HP and 4 at
// 25.
TEST_F(UnitTest, HpAndSpChangesStayInRange) {
  hero().Hp = 10;
  EXPECT_EQ(hero().Damage(999, false), 9);
  EXPECT_EQ(hero().Hp, 1);
  EXPECT_EQ(hero().Damage(999, true), 1);
  EXPECT_EQ(hero().Hp, 0);
  EXPECT_EQ(hero().StateTurns(1), 1);
  EXPECT_EQ(hero().Heal(50), 0);  // the dead are not healed
  other().Hp = 10;
  other().Heal(-500);
  EXPECT_EQ(other().Hp, 1);
  EXPECT_EQ(other().Heal(1000), 99);
  EXPECT_EQ(other().LoseSp(5), 5);
  EXPECT_EQ(other().GainSp(50), 5);
  EXPECT_EQ(other().HpColor(), 0);
  other().Hp = 25;
  EXPECT_EQ(other().HpColor(), 4);
}

// With base attack 100, the bonus keeps attack between 50 and 200. +1000 adds 100, then -1000
// moves the bonus by -150 to -50. Stat index 7 gets no bonus and returns 0.
TEST_F(UnitTest, BonusesStayWithinHalfTheBaseBelowAndTheBaseAbove) {
  SetCurve(*ZetPlayer->Find(1), 2, 100, 0);
  EXPECT_EQ(hero().AddBonus(2, 1000), 100);
  EXPECT_EQ(hero().AddBonus(2, -1000), -150);
  EXPECT_EQ(hero().AtkBonus, -50);
  EXPECT_EQ(hero().AddBonus(7, 5), 0);
}

// Condition 2 halves and condition 3 doubles both attack and spirit.
TEST_F(UnitTest, HalvingAndDoublingConditions) {
  SetCurve(*ZetPlayer->Find(1), 2, 100, 0);
  SetCurve(*ZetPlayer->Find(1), 4, 100, 0);
  TZetStatusItem& halves = world.Condition(2);
  halves.AffectsAttack = halves.AffectsSpirit = true;
  halves.ParamEffect = 0;
  TZetStatusItem& doubles = world.Condition(3);
  doubles.AffectsAttack = doubles.AffectsSpirit = true;
  doubles.ParamEffect = 1;
  hero().AddState(2);
  EXPECT_EQ(hero().GetAtk(), 50);
  hero().AddState(3);
  EXPECT_EQ(hero().GetAtk(), 100);  // both: unchanged
  EXPECT_EQ(hero().GetSpi(), 50);   // spirit follows the lower ID only
}

// Each case sets the battle condition and both rows, then compares the damage from hero 1 to hero
// 2. Under condition 0, damage is 43 with both rows 0, 35 with the attacker in row 1, and 32 with
// the target in row 1.
TEST_F(UnitTest, AttackDamageWithRows) {
  SetCurve(*ZetPlayer->Find(1), 2, 100, 0);
  SetCurve(*ZetPlayer->Find(2), 3, 60, 0);
  FixedBattle battle;
  ZetgWorld.Battle = &battle;
  struct Case {
    int32_t condition, attackerRow, targetRow, damage;
  };
  for (const Case& c : {Case{4, 0, 0, 35}, Case{0, 0, 0, 43}, Case{0, 1, 0, 35}, Case{0, 0, 1, 32},
                        Case{2, 1, 0, 32}, Case{3, 1, 1, 32}}) {
    battle.condition = c.condition;
    hero().Row = c.attackerRow;
    other().Row = c.targetRow;
    EXPECT_EQ(hero().AttackDamage(other()), c.damage)
        << "condition " << c.condition << " rows " << c.attackerRow << c.targetRow;
  }
}

TEST_F(UnitTest, WeaponAttributeRatesIncludingNegativeOnes) {
  SetCurve(*ZetPlayer->Find(1), 2, 100, 0);
  SetCurve(*ZetPlayer->Find(2), 3, 60, 0);
  FixedBattle battle;
  battle.condition = 4;  // no row changes: base 35
  ZetgWorld.Battle = &battle;
  world.Attribute(1).Kind = 0;
  world.Attribute(2).Kind = 1;
  TZetItemItem& sword = world.Item(2);
  LoadFlags(sword, 65, {1, 1});
  sword.Kind = TZetItemItem::kWeapon;
  hero().SetEquipmentRaw(0, 2);
  struct Case {
    int32_t phys, mag, damage;
  };
  // Negative rates carry through to the damage: -50 against 200 gives -17 from the base 35, and
  // 300 against -100 gives -35.
  for (const Case& c : {Case{200, 50, 35}, Case{-50, 200, -17}, Case{300, -100, -35}}) {
    // Rank C (2) of the target reads the third rate.
    world.Attribute(1).RankRates[2] = c.phys;
    world.Attribute(2).RankRates[2] = c.mag;
    EXPECT_EQ(hero().AttackDamage(other()), c.damage) << c.phys << " " << c.mag;
  }
}

TEST_F(UnitTest, SkillCostsAreHalvedByArmour) {
  ZetgSystem->SceneId = 2;
  TZetSkillItem& skill = world.Skill(1);
  skill.SpCost = 5;
  skill.MagicalRate = 0;
  TZetItemItem& ring = world.Item(2);
  ring.Kind = TZetItemItem::kAccessory;
  ring.HalfSpCost = true;
  hero().Sp = 3;
  // SceneId is set to 2 above so that skill use is checked here; at SP 3 the full cost of 5 is too
  // high.
  EXPECT_FALSE(hero().CanUseSkill(1));  // 5 SP
  hero().SetEquipmentRaw(4, 2);
  EXPECT_TRUE(hero().CanUseSkill(1));  // (5 + 1) div 2 = 3
  hero().Sp = 2;
  EXPECT_FALSE(hero().CanUseSkill(1));
  skill.SpCostType = 1;
  skill.SpCostPercent = 50;  // 20 * 50 div 100 = 10, halved 5
  hero().Sp = 4;
  EXPECT_FALSE(hero().CanUseSkill(1));
  hero().Sp = 5;
  EXPECT_TRUE(hero().CanUseSkill(1));
  // Skill 0 can never be used.
  EXPECT_FALSE(hero().CanUseSkill(0));
}

// From rank A (0) the rank cannot shift down, shifts up once to rank 1, and then stops.
TEST_F(UnitTest, AttributeShiftsStayWithinTheRanks) {
  world.Attribute(1);
  LoadFlags(*ZetPlayer->Find(1), 73, {0});  // rank A
  EXPECT_FALSE(hero().ShiftAttributeDown(1));
  EXPECT_TRUE(hero().ShiftAttributeUp(1));
  EXPECT_FALSE(hero().ShiftAttributeUp(1));
  EXPECT_EQ(hero().EffectiveAttributeRank(1), 1);
}

// TurnMatches(0, 0) holds at turn 0; after one IncTurn it fails, while TurnMatches(2, 1) holds.
TEST_F(UnitTest, TurnCounter) {
  EXPECT_TRUE(hero().TurnMatches(0, 0));
  hero().IncTurn();
  EXPECT_FALSE(hero().TurnMatches(0, 0));
  EXPECT_TRUE(hero().TurnMatches(2, 1));
}

}  // namespace
}  // namespace kestrel
