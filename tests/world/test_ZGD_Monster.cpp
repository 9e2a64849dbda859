#include "world/ZGD_Monster.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "data/ZD_MonGroup.h"
#include "data/ZD_Monster.h"
#include "fixtures/TileFixtures.h"
#include "world/HeroFixtures.h"
#include "world/RandomFixtures.h"

namespace kestrel {
namespace {

using testing::HeroWorld;
using testing::LoadFlags;
using testing::ScriptedRandom;
using testing::SetCurve;

// A battle whose condition the troop set-up may correct.
class StubBattle : public TZetgBattleContext {
 public:
  int32_t Condition() const override { return condition; }
  void SetCondition(int32_t c) override { condition = c; }
  int32_t Formation() const override { return formation; }
  bool FirstStrike() const override { return firstStrike; }
  int32_t condition = 0;
  int32_t formation = 0;
  bool firstStrike = false;
};

class MonsterTest : public ::testing::Test {
 protected:
  MonsterTest() {
    world.MakeHeroes(2);
    world.SetInitialParty({1, 2});
    for (int id = 1; id <= 3; ++id) world.Monster(id).MaxSp = 30;
    world.NewGame();
    ZetgWorld.Battle = &battle;
    ZetgSystem->SceneId = 2;
  }
  ~MonsterTest() override { ZetgWorld.Battle = nullptr; }

  // Troop 1 with members (monster ID, x, y, hidden).
  TZetMonGroupItem& Troop(const std::vector<std::array<int32_t, 4>>& members) {
    ZetMonGroup->Resize(1);
    for (const auto& m : members) world.AddTroopMember(1, m[0], m[1], m[2]).Hidden = m[3] != 0;
    return *ZetMonGroup->Find(1);
  }
  TZetgMonster& troop() { return *ZetgMonster; }
  TZetgMonsterItem& monster(int i) { return troop().ItemAt(i); }
  TZetMonsterItem& record(int id) { return *ZetMonster->Find(id); }
  // Monster 1's action list made of plain attacks with these ratings.
  void Ratings(const std::vector<int32_t>& ratings) {
    record(1).Actions.Resize(static_cast<int>(ratings.size()));
    for (size_t i = 0; i < ratings.size(); ++i) record(1).Actions.ItemAt(static_cast<int>(i))->Rating = ratings[i];
  }

  HeroWorld world;
  StubBattle battle;
  ScriptedRandom random;
};

TEST_F(MonsterTest, SetupDrawsTheBobPhaseTwiceAMemberThenItsAppearance) {
  TZetMonGroupItem& t = Troop({{1, 50, 100, 0}, {2, 100, 100, 0}, {3, 150, 100, 0}, {1, 200, 100, 1}});
  t.RandomAppearance = true;
  random.ranges.clear();
  // Member 1: bob 5 (creation) and 7 (set-up), always present. Member 2:
  // bob 1, 2, appearance 8 (present). Member 3: bob 3, 4, appearance 9
  // (absent). Member 4 is hidden: no appearance draw.
  random.Push({5, 7, 1, 2, 8, 3, 4, 9, 6, 6});
  troop().SetupTroop(1);
  EXPECT_EQ(random.ranges, (std::vector<int32_t>{64, 64, 64, 64, 15, 64, 64, 15, 64, 64}));
  EXPECT_EQ(monster(0).AnimationCounter, 7);
  EXPECT_EQ(monster(1).AnimationCounter, 2);
  std::vector<int> present;
  for (int i = 0; i < 4; ++i) present.push_back(monster(i).Present);
  EXPECT_EQ(present, (std::vector<int>{1, 1, 0, 0}));
  EXPECT_EQ(monster(0).Hp, 100);
  EXPECT_EQ(monster(0).Sp, 30);
  EXPECT_EQ(monster(0).Gauge, 150000);
  EXPECT_EQ(monster(2).Gauge, 0);  // absent
  EXPECT_THROW(troop().ItemAt(4), Exception);
}

TEST_F(MonsterTest, SurroundAndPincerPlaceByTheFormulasOrFallBack) {
  struct Case {
    int32_t condition, autoPlacement, partySize;
    std::vector<std::array<int32_t, 4>> members;
    int32_t corrected, gauge;
  };
  const std::vector<Case> cases = {
      {3, 1, 2, {{1, 40, 80, 0}, {2, 60, 90, 1}, {3, 80, 100, 0}}, 3, 0},
      {3, 1, 1, {{1, 40, 80, 0}, {2, 60, 90, 0}}, 1, 0},  // one hero: initiative
      {3, 0, 2, {{1, 40, 80, 0}, {2, 60, 90, 0}}, 1, 0},  // no automatic placement
      {4, 1, 2, {{1, 40, 80, 0}, {2, 60, 90, 1}, {3, 80, 100, 0}}, 4, TZetgUnitItem::kFullGauge},
      {4, 1, 2, {{1, 40, 80, 0}, {2, 60, 90, 1}}, 2, TZetgUnitItem::kFullGauge},  // one present: back attack
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition * 100 + c.autoPlacement * 10 + c.partySize);
    ZetMonGroup->Resize(0);
    Troop(c.members);
    ZetBattle->AutoPlacement = c.autoPlacement;
    if (c.partySize == 1) ZetgPartyInfo->RemoveMember(2);
    battle.condition = c.condition;
    battle.formation = 1;
    troop().SetupTroop(1);
    EXPECT_EQ(battle.condition, c.corrected);
    const int32_t n = static_cast<int32_t>(c.members.size());
    int32_t present = 0;
    for (const auto& m : c.members) present += m[3] == 0 ? 1 : 0;
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
      const TZetgMonsterItem& m = monster(i);
      const auto& member = c.members[static_cast<size_t>(i)];
      if (c.corrected >= 3) {
        const int32_t count = m.Present ? present : n;
        EXPECT_EQ(m.X, TZetBattle::MonsterScreenX(c.corrected, 1, 0, count, k, 0));
        EXPECT_EQ(m.Y, TZetBattle::MonsterScreenY(c.corrected, 1, 0, count, k));
      } else {
        EXPECT_EQ(m.X, c.corrected == 2 ? 320 - member[1] : member[1]);
        EXPECT_EQ(m.Y, member[2]);
      }
      EXPECT_EQ(m.Facing, TZetBattle::MonsterFacing(c.corrected, k));
      EXPECT_EQ(m.Gauge, m.Present ? c.gauge : 0);
      if (m.Present) ++k;
    }
    if (c.partySize == 1) ZetgPartyInfo->AddMember(2);
  }
}

// A troop record's x at the 32-bit limits (320 - x once overflowed in a
// back attack) stays far off the screen, within a range the drawing and the
// projectiles can work with.
TEST_F(MonsterTest, ATroopRecordsExtremeXStaysFarOffTheScreen) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t condition, x, placed;
  };
  const Case cases[] = {{0, kMin, -100000}, {0, kMax, 100000}, {2, kMin, 100000}, {2, kMax, -100000},
                        {2, -99680, 100000},  {0, 99999, 99999}, {2, 100, 220}};
  for (const Case& c : cases) {
    ZetMonGroup->Resize(0);
    Troop({{1, c.x, 100, 0}});
    battle.condition = c.condition;
    troop().SetupTroop(1);
    EXPECT_EQ(monster(0).X, c.placed) << c.condition << " " << c.x;
  }
}

TEST_F(MonsterTest, ATallPictureIsKeptOnTheBattlefield) {
  test::ScopedGameFolder folder;
  folder.WriteImage("Monster", "tall", test::MakeIndexedBitmap(40, 64, [](int, int) { return uint8_t{1}; }));
  record(1).Picture = "tall";
  Troop({{1, 100, 5, 0}, {1, 150, 220, 0}, {1, 200, 120, 0}});
  troop().SetupTroop(1);
  ASSERT_EQ(monster(0).Picture().Height(), 64);
  EXPECT_EQ(monster(0).Y, 32);
  EXPECT_EQ(monster(1).Y, 198);
  EXPECT_EQ(monster(2).Y, 120);
  EXPECT_EQ(monster(0).SortKey(), 64);
  // The mirrored picture is the same picture reversed.
  EXPECT_EQ(monster(0).MirroredPicture().Width(), 40);
}

TEST_F(MonsterTest, RatingsWithinTenOfTheBestShareTheDraw) {
  Troop({{1, 100, 100, 0}});
  struct Case {
    std::vector<int32_t> ratings;
    int32_t sum;
    int32_t draw;
    uint8_t chosenBasic;
  };
  // Each action is a different basic kind so that the choice shows.
  for (const Case& c : std::vector<Case>{{{50, 45, 40, 30}, 15, 9, 0},
                                         {{50, 45, 40, 30}, 15, 10, 1},
                                         {{1, 1}, 20, 19, 1},
                                         // Ratings at the top of the range weigh as any others.
                                         {{INT32_MAX, INT32_MAX - 5}, 15, 12, 1},
                                         {{0, 0}, 0, 0, 4}}) {
    Ratings(c.ratings);
    for (int i = 0; i < record(1).Actions.Count(); ++i) record(1).Actions.ItemAt(i)->Basic = static_cast<uint8_t>(i);
    troop().SetupTroop(1);
    random.ranges.clear();
    random.Push({c.draw, 1});
    monster(0).ChooseAction();
    if (c.sum == 0) {
      EXPECT_TRUE(random.ranges.empty());
      EXPECT_EQ(monster(0).Action.Kind, TZetgUnitActItem::kNone);
      continue;
    }
    ASSERT_GE(random.ranges.size(), 1u);
    EXPECT_EQ(random.ranges[0], c.sum);
    EXPECT_EQ(monster(0).Action.Kind, TZetgUnitActItem::kBasic);
    EXPECT_EQ(monster(0).Action.BasicKind, c.chosenBasic);
    if (c.chosenBasic <= 1) {
      EXPECT_EQ(monster(0).Action.TargetKind, 1);
      EXPECT_EQ(monster(0).Action.TargetIndex, 1);  // the second draw: party member 2
    }
  }
}

TEST_F(MonsterTest, WithoutALivingHeroAMonsterDoesNothing) {
  Troop({{1, 100, 100, 0}});
  Ratings({50});
  world.Condition(1).Priority = 100;
  world.Condition(2).Restriction = 2;  // berserk
  troop().SetupTroop(1);
  world.Hero(1).AddState(1);
  world.Hero(2).AddState(1);
  random.ranges.clear();
  monster(0).ChooseAction();  // an attack with nobody to attack
  EXPECT_EQ(monster(0).Action.Kind, TZetgUnitActItem::kNone);
  monster(0).AddState(2);  // berserk chooses again
  EXPECT_EQ(monster(0).Action.Kind, TZetgUnitActItem::kNone);
  EXPECT_EQ(random.ranges, (std::vector<int32_t>{10}));  // the list's one draw; no target draws
  // A living hero is found however often the draw meets a dead one.
  world.Hero(2).RemoveState(1);
  random.Push({0, 0, 0, 1});
  monster(0).ChooseAction();
  EXPECT_EQ(monster(0).Action.Kind, TZetgUnitActItem::kBasic);
  EXPECT_EQ(monster(0).Action.TargetIndex, 1);
}

TEST_F(MonsterTest, AnAllySkillThatWouldChangeNoMonsterIsNotChosen) {
  TZetSkillItem& heal = world.Skill(1);
  heal.Scope = 3;  // one ally
  heal.AffectsHp = true;
  heal.SpCost = 0;
  Troop({{1, 100, 100, 0}, {2, 150, 100, 0}});
  record(1).Actions.Resize(2);
  record(1).Actions.ItemAt(0)->Kind = TZetgUnitActItem::kSkill;
  record(1).Actions.ItemAt(0)->SkillId = 1;
  record(1).Actions.ItemAt(0)->Rating = 50;
  record(1).Actions.ItemAt(1)->Rating = 45;
  troop().SetupTroop(1);
  // Healing any ally would do: the skill keeps its weight 10.
  random.ranges.clear();
  random.Push({0, 1});
  monster(0).ChooseAction();
  EXPECT_EQ(random.ranges.front(), 15);
  EXPECT_EQ(monster(0).Action.Kind, TZetgUnitActItem::kSkill);
  EXPECT_EQ(monster(0).Action.TargetKind, 3);
  EXPECT_EQ(monster(0).Action.TargetIndex, 1);
  // Nothing it could change: only the attack remains, weight 5.
  heal.AffectsHp = false;
  random.ranges.clear();
  monster(0).ChooseAction();
  EXPECT_EQ(random.ranges.front(), 5);
  EXPECT_EQ(monster(0).Action.Kind, TZetgUnitActItem::kBasic);
}

TEST_F(MonsterTest, TransformKeepsHpWithinTheNewMaximumAndRaisesSp) {
  Troop({{1, 100, 100, 0}});
  troop().SetupTroop(1);
  record(2).MaxHp = 150;
  record(2).MaxSp = 40;
  record(3).MaxHp = 500;
  record(3).MaxSp = 3;
  monster(0).Hp = 200;
  monster(0).Sp = 5;
  monster(0).Transform(3);
  EXPECT_EQ(monster(0).Hp, 200);
  EXPECT_EQ(monster(0).Sp, 5);  // above the new maximum: kept
  monster(0).Transform(2);
  EXPECT_EQ(monster(0).Hp, 150);
  EXPECT_EQ(monster(0).Sp, 40);
  EXPECT_EQ(monster(0).FlashFrames, 20);
  EXPECT_EQ(monster(0).MonsterId, 2);
}

TEST_F(MonsterTest, FadesAndVanishingSetOpacityAndZoom) {
  Troop({{1, 100, 100, 0}});
  troop().SetupTroop(1);
  TZetgMonsterItem& m = monster(0);
  m.StartDeathFade();
  EXPECT_EQ(m.DrawOpacity(), 252);
  m.UpdateFrame();
  EXPECT_EQ(m.DrawOpacity(), 245);
  m.DeathFadeCounter = 0;
  m.StartVanish();
  EXPECT_EQ(m.DrawOpacity(), 240);
  EXPECT_DOUBLE_EQ(m.DrawZoom(), 1.0);
  for (int i = 0; i < 19; ++i) m.UpdateFrame();
  EXPECT_DOUBLE_EQ(m.DrawZoom(), 1.95);
  record(1).Translucent = true;
  EXPECT_EQ(m.DrawOpacity(), 12 * 160 / 255);
}

TEST_F(MonsterTest, RecordAnswersIncludingANeverCriticalRateOfZero) {
  Troop({{1, 100, 100, 0}});
  troop().SetupTroop(1);
  struct Case {
    bool critical;
    int32_t rate;
    bool missesOften;
    double chance;
    int32_t hit;
  };
  for (const Case& c : {Case{false, 20, false, 0.0, 90}, Case{true, 20, true, 5.0, 70}, Case{true, 0, false, 0.0, 90}}) {
    record(1).CriticalHits = c.critical;
    record(1).CriticalRate = c.rate;
    record(1).MissesOften = c.missesOften;
    EXPECT_DOUBLE_EQ(monster(0).GetCriticalChance(), c.chance);
    EXPECT_EQ(monster(0).GetHitRate(), c.hit);
  }
  EXPECT_TRUE(monster(0).IsAutoControlled());
  EXPECT_FALSE(monster(0).IsAlly(world.Hero(1)));
  EXPECT_TRUE(world.Hero(1).IsAlly(world.Hero(2)));
}

TEST_F(MonsterTest, ActionConditionsSwitchesAndAConfusedMonstersTarget) {
  Troop({{1, 100, 100, 0}, {2, 150, 100, 0}, {3, 200, 100, 0}});
  record(1).Actions.Resize(2);
  TZetMonsterActItem& low = *record(1).Actions.ItemAt(0);  // only at or below half HP
  low.ConditionKind = 4;
  low.ConditionA = 0;
  low.ConditionB = 50;
  low.Basic = 2;  // defend
  low.SwitchOnAfter = true;
  low.SwitchOnId = 7;
  low.SwitchOffAfter = true;
  low.SwitchOffId = 8;
  TZetMonsterActItem& high = *record(1).Actions.ItemAt(1);
  high.ConditionKind = 4;
  high.ConditionA = 51;
  high.ConditionB = 100;
  high.Basic = 5;  // self-destruct
  troop().SetupTroop(1);
  monster(0).Hp = 50;
  monster(0).ChooseAction();
  EXPECT_EQ(monster(0).Action.BasicKind, 2);
  EXPECT_EQ(monster(0).Action.SwitchOnId, 7);
  EXPECT_EQ(monster(0).Action.SwitchOffId, 8);
  monster(0).Hp = 51;
  monster(0).ChooseAction();
  EXPECT_EQ(monster(0).Action.BasicKind, 5);
  EXPECT_EQ(monster(0).Action.TargetKind, 2);
  EXPECT_EQ(monster(0).Action.SwitchOnId, 0);
  // Confused: a plain attack on any troop member, itself included.
  world.Condition(2).Restriction = 3;
  monster(0).AddState(2);
  random.ranges.clear();
  random.Push({2});
  monster(0).ChooseAction();
  EXPECT_EQ(random.ranges, (std::vector<int32_t>{3}));
  EXPECT_EQ(monster(0).Action.Kind, TZetgUnitActItem::kBasic);
  EXPECT_EQ(monster(0).Action.BasicKind, 0);
  EXPECT_EQ(monster(0).Action.TargetKind, 3);
  EXPECT_EQ(monster(0).Action.TargetIndex, 2);
  // Cannot act: no action at all.
  world.Condition(3).Restriction = 1;
  monster(0).AddState(3);
  EXPECT_EQ(monster(0).Action.Kind, TZetgUnitActItem::kNone);
}

// "Party turns mod a = b mod a" from a hostile record: no value traps (an
// a of -1 with a b of -2147483648 once killed the process).
TEST_F(MonsterTest, TurnConditionsTakeEveryRecordValueWithoutATrap) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t a, b, turn;
    bool met;
  };
  const Case cases[] = {
      {-1, kMin, 0, true},      // every turn from b on: anything mod -1 is 0
      {-1, kMin, kMax, true},
      {-1, 4, 3, false},        // before b
      {kMin, kMin, 0, true},    // 0 = kMin mod kMin
      {kMin, -1, 5, false},     // 5 mod kMin is 5, -1 mod kMin is -1
      {kMin, 3, 3, true},
      {kMax, kMin, 0, false},   // kMin mod kMax is -1
      {kMax, kMax, kMax, true},
      {0, kMin, 0, false},      // a of 0: exactly turn b
      {0, 0, 0, true},
      {2, 1, 3, true},
      {3, 5, 2, false},
  };
  Troop({{1, 100, 100, 0}});
  record(1).Actions.Resize(1);
  TZetMonsterActItem& act = *record(1).Actions.ItemAt(0);
  act.ConditionKind = 2;  // party turns
  act.Rating = 5;
  troop().SetupTroop(1);
  for (const Case& c : cases) {
    act.ConditionA = c.a;
    act.ConditionB = c.b;
    ZetgPartyInfo->TurnCount = c.turn;
    monster(0).ChooseAction();
    EXPECT_EQ(monster(0).Action.Kind, c.met ? TZetgUnitActItem::kBasic : TZetgUnitActItem::kNone)
        << "a " << c.a << ", b " << c.b << ", turn " << c.turn;
  }
}

TEST_F(MonsterTest, FacingFollowsTheHeroesSideAndAlternatesWhenSurrounded) {
  Troop({{1, 100, 100, 0}, {1, 200, 100, 1}, {1, 300, 100, 0}});
  troop().SetupTroop(1);
  world.Hero(1).X = 250;
  world.Hero(2).X = 250;
  struct Case {
    int32_t condition;
    std::vector<int32_t> facings;
  };
  for (const Case& c : std::vector<Case>{{0, {0, 0, 1}}, {2, {0, 0, 1}}, {3, {1, 0, 0}}, {4, {1, 0, 0}}}) {
    SCOPED_TRACE(c.condition);
    battle.condition = c.condition;
    troop().RefreshFacing();
    std::vector<int32_t> facings;
    for (int i = 0; i < 3; ++i) facings.push_back(monster(i).Facing);
    EXPECT_EQ(facings, c.facings);
  }
}

TEST_F(MonsterTest, APlainTroopAttackSoundsOnceAndEndsAfterTwentyFrames) {
  Troop({{1, 100, 100, 0}, {2, 100, 100, 0}});
  record(1).Agility = 10;
  record(2).Agility = 21;
  troop().SetupTroop(1);
  EXPECT_EQ(troop().AverageAgility(), 15);
  EXPECT_EQ(troop().AliveCount(), 2);
  ZetSystem->Sounds[6].Name = "Claw";  // the monsters' attack
  world.audio.calls.clear();
  troop().PlayAnimation(0, false, 0);
  int frames = 0;
  while (troop().AnimationActive && frames < 100) {
    troop().UpdateFrame();
    ++frames;
  }
  EXPECT_EQ(frames, 20);
  int sounds = 0;
  for (const std::string& call : world.audio.calls) sounds += call.rfind("sound Claw", 0) == 0 ? 1 : 0;
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(monster(0).PopupTimer, 0);
  troop().Clear();
  EXPECT_EQ(troop().Count(), 0);
  EXPECT_EQ(troop().AverageAgility(), 1);
}

TEST_F(MonsterTest, DrawingHidesTheDeadAndBlinksAndFacesTheMirroredWay) {
  test::ScopedGameFolder folder;
  // Left half index 1, right half index 2.
  folder.WriteImage("Monster", "halves",
                    test::MakeIndexedBitmap(20, 10, [](int x, int) { return uint8_t(x < 10 ? 1 : 2); }));
  record(1).Picture = "halves";
  Troop({{1, 100, 100, 0}});
  troop().SetupTroop(1);
  TGlimmerBoard board{320, 240};
  auto drawn = [&] {
    board.FillRect(TRect{0, 0, 320, 240}, test::kUntouchedColour);
    monster(0).Draw(board);
    return std::vector<int>{test::IndexOfColour(board.ScanLine(100)[92]),
                            test::IndexOfColour(board.ScanLine(100)[107])};
  };
  EXPECT_EQ(drawn(), (std::vector<int>{1, 2}));
  monster(0).Facing = 1;
  EXPECT_EQ(drawn(), (std::vector<int>{2, 1}));
  monster(0).StartBlink(5);  // 5 mod 10 > 4: hidden this frame
  EXPECT_EQ(drawn(), (std::vector<int>{-1, -1}));
  monster(0).BlinkCounter = 4;
  EXPECT_EQ(drawn(), (std::vector<int>{2, 1}));
  monster(0).BlinkCounter = 0;
  monster(0).Hp = 0;
  EXPECT_EQ(drawn(), (std::vector<int>{-1, -1}));
  EXPECT_FALSE(monster(0).IsShown());
  monster(0).StartDeathFade();
  EXPECT_TRUE(monster(0).IsShown());
  drawn();  // blended with the blue ground
  EXPECT_NE(board.ScanLine(100)[92], static_cast<uint16_t>(test::kUntouchedColour));
}

// --- Heroes

class HeroBattleTest : public MonsterTest {
 protected:
  HeroBattleTest() {
    world.Attribute(1).Kind = 0;
    world.Attribute(2).Kind = 0;
    world.Condition(3);
  }
  TZetgPlayerItem& hero() { return world.Hero(1); }
};

TEST_F(HeroBattleTest, TheAttackingHandChoosesWhichWeaponAnswers) {
  TZetItemItem& first = world.Item(1);
  TZetItemItem& second = world.Item(2);
  LoadFlags(first, 63, {0, 0, 1}, 65, {1, 0});  // condition 3, attribute 1
  LoadFlags(second, 63, {0, 1}, 65, {0, 1});    // condition 2, attribute 2
  first.Kind = second.Kind = 1;
  first.HitRate = 80;
  second.HitRate = 60;
  first.StatusChance = 30;
  second.StatusChance = 70;
  second.DoubleAttack = true;
  second.IgnoreEvasion = true;
  second.SpCost = 4;
  second.CriticalBonus = 5;
  first.BattleAnimation = 11;
  second.BattleAnimation = 12;
  hero().TwoWeapons = true;
  hero().SetEquipmentRaw(0, 1);
  hero().SetEquipmentRaw(1, 2);
  struct Answers {
    int32_t hit, spCost;
    bool doubleAttack, ignoresEvasion, handAttr1, handAttr2;
    int32_t handChance2, handChance3;
  };
  const Answers byHand[2] = {{80, 0, false, false, true, false, 0, 30}, {60, 4, true, true, false, true, 70, 0}};
  for (int hand = 0; hand < 2; ++hand) {
    SCOPED_TRACE(hand);
    hero().Hand = hand;
    const Answers& a = byHand[hand];
    EXPECT_EQ(hero().GetHitRate(), a.hit);
    EXPECT_EQ(hero().WeaponSpCost(), a.spCost);
    EXPECT_EQ(hero().HasDoubleAttack(), a.doubleAttack);
    EXPECT_EQ(hero().IgnoresEvasion(), a.ignoresEvasion);
    EXPECT_EQ(hero().HandWeaponHasAttribute(1), a.handAttr1);
    EXPECT_EQ(hero().HandWeaponHasAttribute(2), a.handAttr2);
    EXPECT_EQ(hero().HandWeaponStateChance(2), a.handChance2);
    EXPECT_EQ(hero().HandWeaponStateChance(3), a.handChance3);
    // Both hands, whichever attacks.
    EXPECT_TRUE(hero().HasWeaponAttribute(1));
    EXPECT_TRUE(hero().HasWeaponAttribute(2));
    EXPECT_EQ(hero().GetWeaponStateChance(2), 70);
    EXPECT_EQ(hero().GetWeaponStateChance(3), 30);
  }
  EXPECT_EQ(hero().WeaponAnimation(), 11);
  EXPECT_EQ(hero().SecondWeaponAnimation(), 12);
  hero().SetEquipmentRaw(0, 0);
  EXPECT_EQ(hero().WeaponAnimation(), 12);
  EXPECT_EQ(hero().SecondWeaponAnimation(), 0);
  hero().TwoWeapons = false;
  EXPECT_EQ(hero().WeaponAnimation(), ZetPlayer->Find(1)->UnarmedAnimation);
}

// Attribute rates at the limits of what a record holds: the damage is
// bounded to 32 bits instead of its 64-bit product overflowing (rate times
// rate), and an exact result that fits stays exact.
TEST_F(HeroBattleTest, AttributeRatesAtTheLimitsBoundTheDamage) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  SetCurve(*ZetPlayer->Find(1), 2, 9999, 0);  // attack 999, with the hand 9999
  record(1).Defense = 60;  // base 999 div 2 - 60 div 4 = 484, with the hand 4984
  world.Attribute(2).Kind = 1;
  TZetItemItem& weapon = world.Item(1);
  LoadFlags(weapon, 65, {1, 1});  // a physical and a magical attribute
  weapon.Kind = TZetItemItem::kWeapon;
  hero().SetEquipmentRaw(0, 1);
  TZetSkillItem& skill = world.Skill(1);
  LoadFlags(skill, 43, {1, 1});
  skill.Scope = 0;
  skill.Power = kMax;
  skill.PhysicalRate = skill.MagicalRate = 0;
  skill.Variance = 0;
  Troop({{1, 100, 100, 0}});
  troop().SetupTroop(1);
  battle.condition = 4;  // no row changes
  struct Case {
    int32_t phys, mag, hand, attack, skill;
  };
  const Case cases[] = {
      {kMax, kMax, kMax, kMax, kMax},
      {kMax, kMin, kMin, -48395, kMin},       // the battler rule reads rates below -9999 as -9999
      {kMax, 0, 0, 0, 0},
      {kMax, 1, 1070305849, 103938208, kMax},  // 4984 * kMax div 100 div 100: exact
      {1, kMax, 1052266987, 85899345, kMax},   // 4984 div 100 * kMax div 100
      {100, 100, 4984, 484, kMax},
  };
  for (const Case& c : cases) {
    for (int32_t& rate : world.Attribute(1).RankRates) rate = c.phys;
    for (int32_t& rate : world.Attribute(2).RankRates) rate = c.mag;
    EXPECT_EQ(hero().HandAttackDamage(monster(0)), c.hand) << c.phys << " " << c.mag;
    EXPECT_EQ(hero().AttackDamage(monster(0)), c.attack) << c.phys << " " << c.mag;
    EXPECT_EQ(hero().SkillEffect(1, monster(0)), c.skill) << c.phys << " " << c.mag;
  }
}

// A monster's parameter from the database at -2147483648: its bonus range
// (half the base below, the base above) is worked out without overflow.
TEST_F(HeroBattleTest, AMonsterWithTheLowestBaseAttackTakesBonuses) {
  record(1).Attack = std::numeric_limits<int32_t>::min();
  Troop({{1, 100, 100, 0}});
  troop().SetupTroop(1);
  EXPECT_EQ(monster(0).AddBonus(2, -5), -5);
  EXPECT_EQ(monster(0).AddBonus(2, 2000000000), 1073741829);
  EXPECT_EQ(monster(0).AtkBonus, 1073741824);
  EXPECT_EQ(monster(0).GetAtk(), 1);
}

// A weapon's SP cost at the 32-bit limit is halved by armour without overflow.
TEST_F(HeroBattleTest, TheLargestWeaponSpCostIsHalvedWithoutOverflow) {
  TZetItemItem& weapon = world.Item(1);
  weapon.Kind = TZetItemItem::kWeapon;
  weapon.SpCost = std::numeric_limits<int32_t>::max();
  TZetItemItem& ring = world.Item(2);
  ring.Kind = TZetItemItem::kAccessory;
  ring.HalfSpCost = true;
  hero().SetEquipmentRaw(0, 1);
  for (const bool halved : {false, true}) {
    hero().SetEquipmentRaw(4, halved ? 2 : 0);
    hero().Sp = 20;
    hero().StrikeHit();
    EXPECT_EQ(hero().Sp, 0) << halved;
  }
}

// A skill's spread of a large effect is bounded to 32 bits, not wrapped:
// 10 times 1000000000 is 2147483647 at most, so the lowest draw takes half of that.
TEST_F(HeroBattleTest, TheSpreadOfALargeSkillEffectIsBoundedNotWrapped) {
  TZetSkillItem& skill = world.Skill(1);
  skill.Scope = 0;
  skill.Power = 1000000000;
  skill.PhysicalRate = skill.MagicalRate = 0;
  skill.Variance = 100;
  Troop({{1, 100, 100, 0}});
  troop().SetupTroop(1);
  random.Set({0});
  EXPECT_EQ(hero().SkillEffect(1, monster(0)), 1000000000 - 1073741823);
  EXPECT_EQ(random.ranges, std::vector<int32_t>{std::numeric_limits<int32_t>::max()});
}

// A percentage SP cost of a large maximum SP is bounded to 32 bits, not
// wrapped to a negative cost that would give SP.
TEST_F(HeroBattleTest, APercentageOfALargeMaximumSpIsBoundedNotWrapped) {
  record(1).MaxSp = 2000000000;
  TZetSkillItem& skill = world.Skill(1);
  skill.SpCostType = 1;
  skill.SpCostPercent = 200;
  Troop({{1, 100, 100, 0}});
  troop().SetupTroop(1);
  EXPECT_EQ(monster(0).SkillSpCost(1), std::numeric_limits<int32_t>::max());
  skill.SpCostPercent = -200;
  EXPECT_EQ(monster(0).SkillSpCost(1), std::numeric_limits<int32_t>::min());
  skill.SpCostPercent = 50;
  EXPECT_EQ(monster(0).SkillSpCost(1), 1000000000);
}

TEST_F(HeroBattleTest, AMonsterTargetTakesTheBackRowCut) {
  SetCurve(*ZetPlayer->Find(1), 2, 100, 0);
  record(1).Defense = 40;
  Troop({{1, 100, 100, 0}});
  troop().SetupTroop(1);
  // Base 100 div 2 - 40 div 4 = 40; the front-row hero gets +25 % under 0, 1 and 3.
  const int32_t expected[5] = {50, 50, 30, 37, 40};
  for (int32_t c = 0; c <= 4; ++c) {
    SCOPED_TRACE(c);
    battle.condition = c;
    EXPECT_EQ(hero().HandAttackDamage(monster(0)), expected[c]);
  }
  battle.condition = 2;
  EXPECT_EQ(hero().AttackDamage(monster(0)), 40);  // the battler rule cuts only for hero targets
}

TEST_F(HeroBattleTest, TheAutomaticHeroAttacksUnlessASkillScoresHigher) {
  SetCurve(*ZetPlayer->Find(1), 2, 80, 0);  // attack damage 50 of 100 HP: attack score 1.875
  record(1).Defense = 0;
  TZetSkillItem& bolt = world.Skill(1);
  bolt.Scope = 0;
  bolt.AffectsHp = true;
  bolt.Power = 75;  // 75 of 100 HP: 1.625 before the random part
  bolt.PhysicalRate = 0;
  bolt.MagicalRate = 0;
  bolt.Variance = 0;
  bolt.SpCost = 0;
  Troop({{1, 100, 100, 0}});
  troop().SetupTroop(1);
  hero().LearnSkill(1);
  struct Case {
    int32_t skillFraction;
    uint8_t kind;
  };
  for (const Case& c : {Case{25, TZetgUnitActItem::kBasic}, Case{26, TZetgUnitActItem::kSkill}}) {
    SCOPED_TRACE(c.skillFraction);
    random.ranges.clear();
    random.Push({c.skillFraction, 0});
    hero().ChooseAction();
    EXPECT_EQ(random.ranges[0], 100);
    EXPECT_EQ(random.ranges[1], 100);
    EXPECT_EQ(hero().Action.Kind, c.kind);
    EXPECT_EQ(hero().Action.TargetKind, 3);
    EXPECT_EQ(hero().Action.TargetIndex, 0);
    EXPECT_EQ(hero().Action.SkillId, c.kind == TZetgUnitActItem::kSkill ? 1 : 0);
  }
  // A skill it cannot pay for scores 0: the attack.
  bolt.SpCost = 999;
  hero().ChooseAction();
  EXPECT_EQ(hero().Action.Kind, TZetgUnitActItem::kBasic);
}

TEST_F(HeroBattleTest, ScoresOfHealingRevivalAndAFinishingBlow) {
  TZetSkillItem& revive = world.Skill(2);
  LoadFlags(revive, 41, {1});  // gives condition 1 (death): revives
  revive.Scope = 3;
  revive.Power = 200;
  TZetSkillItem& heal = world.Skill(1);
  heal.Scope = 3;
  heal.AffectsHp = true;
  heal.Power = 30;
  heal.PhysicalRate = 0;
  heal.MagicalRate = 0;
  heal.Variance = 0;
  heal.SpCost = 5;  // a quarter of the 20 SP: 0.125 / 4 off
  TZetgPlayerItem& ally = world.Hero(2);
  EXPECT_EQ(hero().SkillScoreOn(1, ally), 0.0);  // full HP: nothing to heal
  ally.Hp = 60;
  EXPECT_DOUBLE_EQ(hero().SkillScoreOn(1, ally), 0.3 - 0.25 * 0.125);
  ally.AddState(1);
  EXPECT_DOUBLE_EQ(hero().SkillScoreOn(2, ally), 1.2);
  EXPECT_EQ(hero().SkillScoreOn(1, ally), 0.0);
  // A blow that finishes the first living monster.
  SetCurve(*ZetPlayer->Find(1), 2, 400, 0);
  Troop({{1, 100, 100, 0}, {1, 150, 100, 0}});
  troop().SetupTroop(1);
  random.Push({99});
  EXPECT_DOUBLE_EQ(hero().AttackScoreOn(monster(0)), 0.99 + (1.5 * 1.5 + 0.5) * 1.5);
  random.Push({0});
  EXPECT_DOUBLE_EQ(hero().AttackScoreOn(monster(1)), 1.5 * 1.5);
  monster(0).Hp = 0;  // the second is now the first living one
  random.Push({0});
  EXPECT_DOUBLE_EQ(hero().AttackScoreOn(monster(1)), 4.125);
  EXPECT_EQ(hero().AttackScoreOn(monster(0)), 0.0);
}

TEST_F(HeroBattleTest, BerserkAndConfusedHeroesDrawTheirTargets) {
  Troop({{1, 100, 100, 0}, {1, 150, 100, 0}, {1, 200, 100, 0}});
  troop().SetupTroop(1);
  world.Condition(2).Restriction = 2;
  world.Condition(3).Restriction = 3;
  hero().AddState(2);
  random.ranges.clear();
  random.Push({2});
  hero().ChooseAction();
  EXPECT_EQ(random.ranges, (std::vector<int32_t>{3}));
  EXPECT_EQ(hero().Action.Kind, TZetgUnitActItem::kBasic);
  EXPECT_EQ(hero().Action.TargetKind, 3);
  EXPECT_EQ(hero().Action.TargetIndex, 2);
  hero().RemoveState(2);
  hero().AddState(3);
  random.ranges.clear();
  random.Push({1});
  hero().ChooseAction();
  EXPECT_EQ(random.ranges, (std::vector<int32_t>{2}));
  EXPECT_EQ(hero().Action.TargetKind, 1);
  EXPECT_EQ(hero().Action.TargetIndex, 1);
}

}  // namespace
}  // namespace kestrel
