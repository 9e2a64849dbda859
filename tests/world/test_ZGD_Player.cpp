/*
 * Tests the play-time hero against its database record: the experience curve and level cap,
 * level-up messages and learned skills, clamped stat modifiers, equipment rules for two-handed,
 * cursed and two-weapon cases, class changes, battle command lists, poison on the map, and the
 * save chunk round trip. The fixture builds two heroes, puts hero 1 alone in the party, names
 * skills 1 to 6 and starts a new game. Tests then edit the record through record() and watch the
 * effect through hero(). Messages and screen flashes are captured by the HeroWorld fixture and
 * compared as plain strings.
 */
#include "world/ZGD_Player.h"

#include <gtest/gtest.h>

#include "data/AssertionFailure.h"
#include "world/HeroFixtures.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::ChunkBuilder;
using testing::HeroWorld;
using testing::ListBytes;
using testing::LoadBytes;
using testing::LoadFlags;
using testing::SaveBytes;
using testing::SetCurve;
using testing::WordBytes;

// Shared fixture; every test starts from a fresh HeroWorld with hero 1 at its starting level.
class PlayerTest : public ::testing::Test {
 protected:
  PlayerTest() {
    world.MakeHeroes(2);
    world.SetInitialParty({1});
    // The names are set before NewGame, so learned-skill messages read "Skill<n> learned".
    for (int id = 1; id <= 6; ++id) world.Skill(id).Name = "Skill" + std::to_string(id);
    world.NewGame();
  }
  // hero() is the play-time hero with ID 1.
  TZetgPlayerItem& hero() { return world.Hero(1); }
  // record() is hero 1's database entry. It is dereferenced without a check, which holds only
  // because MakeHeroes(2) created it.
  TZetPlayerItem& record() { return *ZetPlayer->Find(1); }
  // Appends a level/skill pair to a learning list. Duplicates are kept, and the AddExp test relies
  // on that.
  void Learn(TZetPlayerLearning& list, int32_t level, int32_t skill) {
    auto* entry = list.Append();
    entry->Level = level;
    entry->SkillID = skill;
  }
  // Reads the skills in stored order, so comparisons also check the order in which they were
  // learned.
  std::vector<int32_t> SkillList() {
    std::vector<int32_t> skills;
    for (int i = 0; i < hero().SkillCount(); ++i) skills.push_back(hero().SkillAt(i));
    return skills;
  }

  HeroWorld world;
};

TEST_F(PlayerTest, ExperienceCurve) {
  struct Case {
    int32_t level, exp;
  };
  // On the default curve levels 0 and 1 both need 0 experience, and levels 2, 3 and 10 need 600,
  // 1500 and 16200.
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 600}, Case{3, 1500}, Case{10, 16200}})
    EXPECT_EQ(hero().ExpForLevel(c.level), c.exp) << c.level;
  // With the default curve the cap is 99.
  EXPECT_EQ(hero().MaxLevel(), 99);
  // A curve steep enough that level 60 is out of reach.
  record().ExpBase = 200000;
  EXPECT_LT(hero().MaxLevel(), 60);
  // Two billion is far past the experience limit. Exp stops at 9999999 and the level stops at the
  // curve's cap rather than at 99.
  hero().AddExp(2000000000, false);
  EXPECT_EQ(hero().Exp(), 9999999);
  EXPECT_EQ(hero().Level(), hero().MaxLevel());
  // Removing the whole maximum drops the hero back to level 1.
  hero().SubExp(9999999);
  EXPECT_EQ(hero().Level(), 1);
  // Nothing needed at all: AddExp(0) raises the hero to the top at once.
  record().ExpBase = record().ExpIncrease = record().ExpCorrection = 0;
  // FinalLevel bounds the climb, so a free curve lifts the hero to 40 and not to 99.
  record().FinalLevel = 40;
  hero().AddExp(0, false);
  EXPECT_EQ(hero().Level(), 40);
}

TEST_F(PlayerTest, AddExpPoolsTheLevelLineThenTheSkillsThenAPageBreak) {
  Learn(record().Learning, 5, 2);
  Learn(record().Learning, 6, 3);
  Learn(record().Learning, 6, 2);  // known by then: learned once, still announced
  Learn(record().Learning, 9, 4);
  // The amount is exactly what level 6 needs plus 10. The hero passes level 5 and stops at 6, so
  // the level-9 entry (skill 4) is never reached.
  hero().AddExp(hero().ExpForLevel(6) - hero().Exp() + 10, true);
  EXPECT_EQ(hero().Level(), 6);
  // The expected lines are one level line for the final level only, then one line per learning
  // entry passed, in list order and including the duplicate for skill 2, then an empty string as
  // the page break.
  EXPECT_EQ(world.messages.lines, (std::vector<std::string>{"Hero1 Level 6\x01up!", "Skill2 learned",
                                                            "Skill3 learned", "Skill2 learned", ""}));
  // The duplicate entry announces skill 2 again but stores it only once.
  EXPECT_EQ(SkillList(), (std::vector<int32_t>{2, 3}));
  world.messages.lines.clear();
  // When no level is gained, nothing at all is written, not even the page break.
  hero().AddExp(1, true);
  EXPECT_TRUE(world.messages.lines.empty());
  // Losing experience loses levels, never skills, and caps HP and SP.
  hero().AddStatMod(0, 50);
  hero().Hp = 150;
  hero().AddStatMod(0, -50);
  EXPECT_EQ(hero().Hp, 100);
  hero().SubExp(9999999);
  EXPECT_EQ(hero().Level(), 1);
  EXPECT_EQ(SkillList(), (std::vector<int32_t>{2, 3}));
}

// Modifiers are clamped to 9999 at the top and -999 at the bottom. Base attack never falls below 1
// even with -5000 applied.
TEST_F(PlayerTest, StatModifiersStayInRange) {
  hero().AddStatMod(0, 20000);
  EXPECT_EQ(hero().Mods[0], 9999);
  EXPECT_EQ(hero().GetMaxHp(), 9999);
  hero().AddStatMod(2, -5000);
  EXPECT_EQ(hero().GetBaseAtk(), 1);
  // Index 7 is past the six modifiers and changes nothing, as the full array check below shows.
  hero().AddStatMod(7, 3);
  EXPECT_EQ(hero().Mods, (std::array<int32_t, 6>{9999, 0, -999, 0, 0, 0}));
}

// Adds a one-handed sword (item 2, attack 5), a two-handed greatsword (item 3, attack 20), a
// shield (item 4) and a cursed two-handed weapon (item 5), with one of each in the party
// inventory.
class EquipmentTest : public PlayerTest {
 protected:
  EquipmentTest() {
    TZetItemItem& sword = world.Item(2);
    sword.Kind = TZetItemItem::kWeapon;
    sword.Attack = 5;
    TZetItemItem& greatsword = world.Item(3);
    greatsword.Kind = TZetItemItem::kWeapon;
    greatsword.TwoHanded = 1;
    greatsword.Attack = 20;
    TZetItemItem& shield = world.Item(4);
    shield.Kind = TZetItemItem::kShield;
    TZetItemItem& cursed = world.Item(5);
    cursed.Kind = TZetItemItem::kWeapon;
    cursed.TwoHanded = 1;
    cursed.Cursed = true;
    for (int id = 2; id <= 5; ++id) ZetgPartyInfo->AddItem(id, 1);
  }
  // Returns the contents of equipment slots 0 and 1, the two hands.
  std::vector<int32_t> Hands() { return {hero().EquipmentAt(0), hero().EquipmentAt(1)}; }
};

TEST_F(EquipmentTest, TwoHandedWeaponsEmptyTheOtherHand) {
  // Equipping moves the shield out of the inventory, leaving its count at 0.
  hero().Equip(1, 4);
  EXPECT_EQ(ZetgPartyInfo->ItemCount(4), 0);
  hero().Equip(0, 3);  // the shield goes back to the inventory
  EXPECT_EQ(Hands(), (std::vector<int32_t>{3, 0}));
  EXPECT_EQ(ZetgPartyInfo->ItemCount(4), 1);
  // The greatsword's Attack of 20 counts toward this 30.
  EXPECT_EQ(hero().GetBaseAtk(), 30);
  hero().Equip(1, 4);  // the two-handed weapon goes back instead
  EXPECT_EQ(Hands(), (std::vector<int32_t>{0, 4}));
  EXPECT_EQ(ZetgPartyInfo->ItemCount(3), 1);
  EXPECT_EQ(ZetgPartyInfo->ItemCount(4), 0);
}

TEST_F(EquipmentTest, ACursedTwoHandedWeaponRefusesTheShieldButStillTakesBothHands) {
  // The two-handed cursed weapon still pushes the shield out of slot 1 into the inventory.
  hero().Equip(1, 4);
  hero().Equip(0, 5);  // the shield still leaves
  EXPECT_EQ(Hands(), (std::vector<int32_t>{5, 0}));
  EXPECT_EQ(ZetgPartyInfo->ItemCount(4), 1);
  // While the cursed weapon holds both hands, a shield in slot 1 is refused, and the inventory
  // count stays 1.
  hero().Equip(1, 4);  // refused
  EXPECT_EQ(Hands(), (std::vector<int32_t>{5, 0}));
  EXPECT_EQ(ZetgPartyInfo->ItemCount(4), 1);
  // Items outside the inventory are still stored; a slot past 4 is ignored.
  hero().Equip(0, 2);
  EXPECT_EQ(Hands(), (std::vector<int32_t>{2, 0}));
  // Equip quietly ignores slot 7, while CanEquip with slot 5 raises an assertion failure instead.
  hero().Equip(7, 2);
  EXPECT_THROW(hero().CanEquip(5, 2), EAssertionFailed);
}

TEST_F(EquipmentTest, ATwoHandedInitialWeaponLeavesTheSecondHandEmptyAndTheRecordAsItWas) {
  // The record asks for the greatsword in hand 0 and the shield in hand 1.
  record().SetInitialEquipment(0, 3);
  record().SetInitialEquipment(1, 4);
  // Clear rebuilds the hero from the record. The two-handed weapon wins hand 1, but the record's
  // own entry stays 4.
  hero().Clear();
  EXPECT_EQ(Hands(), (std::vector<int32_t>{3, 0}));
  EXPECT_EQ(record().InitialEquipment(1), 4);
}

TEST_F(EquipmentTest, TwoWeaponHeroesHoldAWeaponInTheSecondHand) {
  hero().TwoWeapons = true;
  // With TwoWeapons set, slot 1 accepts the sword but no longer the shield.
  EXPECT_TRUE(hero().CanEquip(1, 2));
  EXPECT_FALSE(hero().CanEquip(1, 4));
  EXPECT_EQ(hero().EquipCandidateCount(1), 4);  // empty, sword, greatsword, cursed
  EXPECT_EQ(hero().EquipCandidateAt(1, 1), 3);
  // An index past the four candidates reads 0.
  EXPECT_EQ(hero().EquipCandidateAt(1, 5), 0);
}

TEST_F(EquipmentTest, ArmourThatGivesAConditionKeepsItWhileWorn) {
  TZetStatusItem& guard = world.Condition(2);
  guard.LastsAfterBattle = 1;
  TZetItemItem& helmet = world.Item(6);
  // LoadFlags sets the helmet's condition flags. Together with ArmorStatusMode 1, wearing the
  // helmet gives condition 2.
  LoadFlags(helmet, 63, {0, 1});
  helmet.Kind = TZetItemItem::kHelmet;
  helmet.ArmorStatusMode = 1;
  hero().Equip(3, 6);
  // Equipping grants condition 2 at once.
  EXPECT_EQ(hero().StateTurns(2), 1);
  // Removing the condition while the helmet is worn leaves it in place. Only taking the helmet off
  // ends it.
  hero().RemoveState(2);
  EXPECT_EQ(hero().StateTurns(2), 1);
  hero().Unequip(3);
  EXPECT_EQ(hero().StateTurns(2), 0);
}

class ClassChangeTest : public PlayerTest {
 protected:
  ClassChangeTest() {
    // The hero's own HP curve gives 290 at level 20 and the class's gives 295. The stat-mode cases
    // below pick between these.
    SetCurve(record(), 0, 100, 10);  // level 20: 290
    // The hero learns skill 1 at level 1 and skill 2 at level 10, and class 1 teaches skill 3 at
    // 1, skill 4 at 15 and skill 5 at 30. At level 20 the class's list is therefore skills 3 and
    // 4.
    Learn(record().Learning, 1, 1);
    Learn(record().Learning, 10, 2);
    TZetJobItem& job = world.Job(1);
    SetCurve(job, 0, 200, 5);  // level 20: 295
    SetCurve(job, 1, 20, 0);
    for (int stat = 2; stat < 6; ++stat) SetCurve(job, stat, 10, 0);
    Learn(job.Learning, 1, 3);
    Learn(job.Learning, 15, 4);
    Learn(job.Learning, 30, 5);
    TZetItemItem& sword = world.Item(2);
    sword.Kind = TZetItemItem::kWeapon;
    // Clear then a silent LevelUpBy(19) puts the hero at level 20 with skills 1 and 2. The sword
    // is equipped so the tests can see class changes take it off, and messages are cleared so only
    // the class change's own lines count.
    hero().Clear();
    hero().LevelUpBy(19, false);
    hero().Equip(0, 2);
    world.messages.lines.clear();
  }
};

TEST_F(ClassChangeTest, MatrixOnALevelTwentyHero) {
  ASSERT_EQ(hero().Level(), 20);
  ASSERT_EQ(SkillList(), (std::vector<int32_t>{1, 2}));
  struct Case {
    bool stay;
    int32_t skillMode, statMode;
    int32_t level;
    std::vector<int32_t> skills;
    int32_t maxHp;
    size_t lines;
  };
  // Skill mode 0 keeps the old skills, 1 replaces them with the class's, and 2 joins both. Stat
  // mode 0 keeps 290, 1 halves it to 145, 2 takes the class's level-1 value of 200, and 3 the
  // class's level-20 value of 295. With stay set, the hero drops to level 1.
  const std::vector<Case> cases = {
      {false, 1, 3, 20, {3, 4}, 295, 4},          // level, two skills, page break
      {false, 0, 0, 20, {1, 2}, 290, 0},          // old skills, old numbers, no messages
      {false, 2, 1, 20, {1, 2, 3, 4}, 145, 4},    // union; halved
      {false, 1, 2, 20, {3, 4}, 200, 4},          // the class's level-1 values
      {true, 1, 3, 1, {3}, 200, 1},               // level 1: only the level-1 skills
      {true, 0, 0, 1, {1, 2}, 290, 0},
  };
  for (const Case& c : cases) {
    // Each case rebuilds the level-20 hero so no case sees another's result. HP is set to 250 so
    // the check below shows it is capped at the new maximum, for example 145 under halving.
    hero().Clear();
    hero().LevelUpBy(19, false);
    hero().Equip(0, 2);
    hero().Hp = 250;
    world.messages.lines.clear();
    hero().ChangeClass(1, c.stay, c.skillMode, c.statMode, true);
    const std::string what = std::string(c.stay ? "stay" : "keep level") + " skills " +
                             std::to_string(c.skillMode) + " stats " + std::to_string(c.statMode);
    EXPECT_EQ(hero().Level(), c.level) << what;
    EXPECT_EQ(hero().Exp(), hero().ExpForLevel(c.level)) << what;
    EXPECT_EQ(SkillList(), c.skills) << what;
    EXPECT_EQ(hero().GetMaxHp(), c.maxHp) << what;
    EXPECT_EQ(hero().Hp, std::min(250, c.maxHp)) << what;
    // Every case here leaves hand 0 empty, so the class change took the sword off.
    EXPECT_EQ(hero().EquipmentAt(0), 0) << what;
    EXPECT_EQ(world.messages.lines.size(), c.lines) << what;
    // ClassOverride records the new class in every case.
    EXPECT_EQ(hero().ClassOverride, 1) << what;
  }
  // The first case's messages in full.
  hero().Clear();
  hero().LevelUpBy(19, false);
  world.messages.lines.clear();
  hero().ChangeClass(1, false, 1, 3, true);
  EXPECT_EQ(world.messages.lines,
            (std::vector<std::string>{"Hero1 Level 20\x01up!", "Skill3 learned", "Skill4 learned", ""}));
}

TEST_F(ClassChangeTest, TheSameClassKeepsEquipmentSkillsAndNumbers) {
  // The first change makes the hero a class-1 hero. The second, to the same class, is then checked
  // to change nothing: it keeps the re-equipped sword, skills 3 and 4, max HP and level, and
  // writes no messages.
  hero().ChangeClass(1, false, 1, 0, true);
  hero().Equip(0, 2);
  const int32_t maxHp = hero().GetMaxHp();
  world.messages.lines.clear();
  hero().ChangeClass(1, false, 1, 0, true);
  EXPECT_EQ(hero().EquipmentAt(0), 2);
  EXPECT_EQ(SkillList(), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(hero().GetMaxHp(), maxHp);
  EXPECT_EQ(hero().Level(), 20);
  EXPECT_TRUE(world.messages.lines.empty());
}

TEST_F(ClassChangeTest, PassingEffectsDoNotBecomePermanentAndTheFallenStayFallen) {
  // AtkBonus and condition 2 are temporary boosts, one a flat bonus and one a parameter effect on
  // defense. After the change, modifiers 2 and 3 are still 0, so neither was folded into the
  // permanent values.
  hero().AtkBonus = 5;
  TZetStatusItem& rage = world.Condition(2);
  rage.Priority = 95;
  rage.AffectsDefense = true;
  rage.ParamEffect = 1;
  hero().AddState(2);
  // Condition 1 drops HP to 0, and the class change neither revives the hero nor clears that
  // condition.
  hero().AddState(1);
  ASSERT_EQ(hero().Hp, 0);
  hero().ChangeClass(1, false, 1, 0, false);
  EXPECT_EQ(hero().Mods[2], 0);
  EXPECT_EQ(hero().Mods[3], 0);
  EXPECT_EQ(hero().Hp, 0);
  EXPECT_EQ(hero().StateTurns(1), 1);
  // Class 9 does not exist, so the change throws.
  EXPECT_THROW(hero().ChangeClass(9, false, 1, 0, false), Exception);
}

TEST_F(EquipmentTest, CriticalChanceAndHitRateComeFromTheRecordAndTheHandsWeapon) {
  record().CriticalChance = 30;
  // A CriticalChance of 30 on the record yields 100/30, about 3.33. With empty hands the hit rate
  // is 90.
  EXPECT_NEAR(hero().GetCriticalChance(), 100.0 / 30, 1e-9);
  EXPECT_EQ(hero().GetHitRate(), 90);
  record().CriticalChance = 0;  // "one in 0": never
  // A record value of 0 gives a chance of exactly 0 rather than a division by zero.
  EXPECT_EQ(hero().GetCriticalChance(), 0.0);
  world.Item(2).CriticalBonus = 7;
  world.Item(2).HitRate = 75;
  hero().Equip(0, 2);
  // With the record at 0, the weapon's CriticalBonus of 7 is the whole chance, and the hit rate
  // comes from the weapon.
  EXPECT_EQ(hero().GetCriticalChance(), 7.0);
  EXPECT_EQ(hero().GetHitRate(), 75);
  // Hand 1 reads the second slot, which is empty, so the hit rate falls back to 90.
  hero().Hand = 1;  // the other hand holds nothing
  EXPECT_EQ(hero().GetHitRate(), 90);
}

TEST_F(PlayerTest, BattleCommandsAreAddedOnceAndRemovedClosingTheGap) {
  // Eight commands exist, so 9 is not a valid command.
  TZetBattle::SetCommandCount(ZetBattle->Commands, 8);
  auto commands = [this] {
    std::vector<int32_t> list;
    // Reads at most seven slots and stops at the first value below 1.
    for (int i = 0; i <= 6 && hero().BattleCommand(i) >= 1; ++i) list.push_back(hero().BattleCommand(i));
    return list;
  };
  EXPECT_EQ(hero().CustomCommands, 0);
  for (int32_t command : {3, 2, 3, 9}) hero().ChangeBattleCommand(command, true);  // 3 twice; 9 is no command
  // The first addition switches the hero to a custom list.
  EXPECT_EQ(hero().CustomCommands, 1);
  EXPECT_EQ(commands(), (std::vector<int32_t>{3, 2}));
  // Removing 3 closes the gap so 2 moves to the front. Removing 5, which is absent, changes
  // nothing.
  hero().ChangeBattleCommand(3, false);
  hero().ChangeBattleCommand(5, false);
  EXPECT_EQ(commands(), (std::vector<int32_t>{2}));
  for (int32_t command : {1, 4, 5, 6, 7, 8}) hero().ChangeBattleCommand(command, true);
  EXPECT_EQ(commands(), (std::vector<int32_t>{2, 1, 4, 5, 6, 7}));  // six at most
  // The seventh slot reads -1 once the list is full.
  EXPECT_EQ(hero().BattleCommand(6), -1);
  // Removing command 0 empties the whole list, after which slot 0 reads 0.
  hero().ChangeBattleCommand(0, false);
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(hero().BattleCommand(0), 0);
}

TEST_F(PlayerTest, PoisonOnTheMapHurtsEveryFifthStepWithOneFlash) {
  // Conditions 2 to 4 each take 10 HP every 5 steps. Condition 5 has MapHpSteps 0, so it never
  // acts despite its 50 points.
  for (int id = 2; id <= 4; ++id) {
    TZetStatusItem& poison = world.Condition(id);
    poison.Priority = 50;
    poison.HpEffect = 0;
    poison.MapHpSteps = 5;
    poison.MapHpPoints = 10;
    hero().AddState(id);
  }
  TZetStatusItem& calm = world.Condition(5);
  calm.HpEffect = 1;
  calm.MapHpSteps = 0;  // never
  calm.MapHpPoints = 50;
  hero().AddState(5);
  // Steps 1 to 4 leave HP at 100. At step 5 all three poisons strike together, costing 30, so HP
  // falls to 70 with a single flash.
  for (int step = 1; step <= 5; ++step) {
    ZetgPartyInfo->IncSteps();
    hero().ApplyStepStateEffects();
    if (step < 5) {
      EXPECT_EQ(hero().Hp, 100) << step;
    }
  }
  EXPECT_EQ(hero().Hp, 70);
  EXPECT_EQ(world.flashes.calls, (std::vector<std::string>{"31,10,10 20 6 0"}));
  // From 15 HP, the next fifth step would cost 30. HP stops at 1, so map poison never kills.
  hero().Hp = 15;
  for (int step = 6; step <= 10; ++step) {
    ZetgPartyInfo->IncSteps();
    hero().ApplyStepStateEffects();
  }
  EXPECT_EQ(hero().Hp, 1);
}

TEST_F(PlayerTest, SaveChunkKeepsOnlyDatabaseHeroesAndCapsWhatChanged) {
  hero().SetName("Zed");
  hero().Hp = 60;
  hero().LearnSkill(3);
  // NewGame between saving and loading makes sure the name, HP and skill come from the bytes and
  // not from leftover state.
  const Bytes bytes = SaveBytes(*ZetgPlayer);
  world.NewGame();
  LoadBytes(*ZetgPlayer, bytes);
  EXPECT_EQ(hero().GetName(), "Zed");
  EXPECT_EQ(hero().Hp, 60);
  EXPECT_EQ(SkillList(), (std::vector<int32_t>{3}));
  // Saving again reproduces the same bytes.
  EXPECT_EQ(SaveBytes(*ZetgPlayer), bytes);

  // A save from another database: hero 7 is gone, HP above the maximum,
  // a weapon past the item list, skill and condition counts past their blocks.
  const Bytes hero1 = ChunkBuilder()
                          .Integer(31, 1)
                          .Integer(51, 9)
                          .Block(52, WordBytes({2}))
                          .Block(61, WordBytes({40, 0, 0, 0, 0}))
                          .Integer(71, 5000)
                          .Integer(72, -3)
                          .Integer(81, 12)
                          .Block(82, WordBytes({0}))
                          .End();
  // ListBytes pairs a hero ID with its chunk. Hero 7 is not in the database and is dropped, and
  // hero 2 is absent from the save.
  LoadBytes(*ZetgPlayer, ListBytes({{1, hero1}, {7, ChunkBuilder().Integer(31, 3).End()}}));
  EXPECT_EQ(ZetgPlayer->Count(), 2);
  EXPECT_EQ(ZetgPlayer->Find(7), nullptr);
  // The loaded values are corrected on load: HP capped at the maximum of 100, SP not negative, the
  // weapon slot emptied, one skill and one condition kept.
  EXPECT_EQ(hero().Hp, 100);
  EXPECT_EQ(hero().Sp, 0);
  EXPECT_EQ(hero().EquipmentAt(0), 0);
  EXPECT_EQ(SkillList(), (std::vector<int32_t>{2}));
  EXPECT_EQ(hero().StateCount, 1);
  EXPECT_EQ(world.Hero(2).Level(), 1);  // missing from the save: a fresh hero
  // Find returns null for an unknown ID, while FindById throws.
  EXPECT_THROW(ZetgPlayer->FindById(7), Exception);
}

}  // namespace
}  // namespace kestrel
