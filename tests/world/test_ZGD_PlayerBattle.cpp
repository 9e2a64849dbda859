// The heroes in battle: home positions, rows, gauges and the sprite
// sequencer's strikes, driven frame by frame against a recorder of the
// calls it makes into the battle scene, and the drawing of the heroes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/ZD_BattleMyCharacter.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Monster.h"
#include "fixtures/TileFixtures.h"
#include "world/HeroFixtures.h"
#include "world/ZGD_HeroSprites.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_Screen.h"

namespace kestrel {
namespace {

using testing::HeroWorld;

class StubBattle : public TZetgBattleContext {
 public:
  // Supplies the battle condition and first-strike flag the code under test asks for. Tests set
  // the two fields before PrepareBattle.
  int32_t Condition() const override { return condition; }
  bool FirstStrike() const override { return firstStrike; }
  int32_t condition = 0;
  bool firstStrike = false;
};

// Notes every call the sequencer makes into the battle scene.
class ActionRecorder : public TZetgBattleActions {
 public:
  // Pose refreshes are logged as "pose <hero ID>".
  void RefreshHeroPose(TZetgPlayerItem& hero) override { calls.push_back("pose " + std::to_string(hero.ID)); }
  // Event runs are logged with the hero, the timing and the hero's PoseTimer at that moment, so
  // tests can check when in the strike they fire.
  void RunBattleEvents(TZetgPlayerItem& hero, int32_t timing) override {
    calls.push_back("events " + std::to_string(hero.ID) + " " + std::to_string(timing) + " at " +
                    std::to_string(hero.PoseTimer));
  }
  void ActorAttackTarget(TZetgPlayerItem& hero, TZetgUnitItem& target) override {
    (void)hero;
    // Hero targets are negated to tell them apart from monster IDs.
    strikes.push_back(target.IsHero() ? -target.ID : target.ID);
  }
  // The fixture's value of endPhase is what the hero code reads as the battle's end phase. The
  // victory test sets it to 2.
  int32_t EndPhase() const override { return endPhase; }
  int32_t endPhase = 0;
  std::vector<std::string> calls;
  std::vector<int32_t> strikes;  // monster ID (troop position + 1), or minus the hero ID
};

class PlayerBattleTest : public ::testing::Test {
 protected:
  PlayerBattleTest() {
    world.MakeHeroes(2);
    world.SetInitialParty({1, 2});
    // UnarmedAnimation 0 keeps bare-handed attacks free of any animation record.
    for (int id = 1; id <= 2; ++id) ZetPlayer->Find(id)->UnarmedAnimation = 0;
    TZetStatusItem& death = world.Condition(1);
    // Condition 1 restricts the hero and never wears off. Tests use it to take a hero out of
    // action.
    death.Restriction = 1;
    death.WearOffChance = 0;
    ZetMonster->Resize(1);
    TZetMonsterItem& m = *ZetMonster->Find(1);
    m.MaxHp = 100;
    m.Picture = "none";
    ZetMonGroup->Resize(1);
    // Troop 1 holds three copies of monster 1 at X 60, 90 and 120 and Y 100.
    for (int i = 0; i < 3; ++i) {
      TZetMonGroupMonsterItem& member = *ZetMonGroup->Find(1)->Members.Append();
      member.MonsterId = 1;
      member.X = 60 + 30 * i;
      member.Y = 100;
    }
    world.NewGame();
    // The world's battle context and action sink point at this fixture's members. The destructor
    // clears BattleActions because the recorder dies with the fixture.
    ZetgWorld.Battle = &battle;
    ZetgWorld.BattleActions = &actions;
    ZetgSystem->SceneId = 2;
    // Builds the monster units from troop 1 after NewGame.
    ZetgMonster->SetupTroop(1);
  }
  ~PlayerBattleTest() override { ZetgWorld.BattleActions = nullptr; }

  TZetgPlayerItem& hero(int32_t id = 1) { return world.Hero(id); }
  // A weapon for hero 1 in slot 0 with its battler entry.
  TZetCBADataItem& Weapon(int32_t itemId) {
    TZetItemItem& item = world.Item(itemId);
    item.Kind = TZetItemItem::kWeapon;
    item.BattleAnimation = 0;
    TZetItemItem::SetCBADataCount(item.CBAData, 2);
    hero().SetEquipmentRaw(0, itemId);
    return *item.CBAData.Find(1);
  }
  // Hero 1 attacks monster 0 standing still; frames until the action is over (at most `limit`).
  int Attack(int limit = 2000) {
    ZetgPlayer->PrepareBattle();
    TZetgPlayerItem& h = hero();
    h.Action.Kind = TZetgUnitActItem::kBasic;
    h.Action.BasicKind = 0;
    h.Action.TargetKind = 3;
    h.Action.TargetIndex = 0;
    h.QueueState = 2;
    h.Pose = TZetgPlayerItem::kPoseApproach;
    int frames = 0;
    while (h.QueueState != 0 && frames < limit) {
      ZetgPlayer->UpdateFrame();
      ++frames;
    }
    return frames;
  }

  HeroWorld world;
  StubBattle battle;
  ActionRecorder actions;
};

TEST_F(PlayerBattleTest, HomePositionsKeepClearOfTheEdgeAndMirrorInABackAttack) {
  struct Case {
    int32_t condition, battleX, row, homeX;
  };
  const Case cases[] = {
      {0, 200, 0, 176},  // front row steps 24 toward the monsters
      {0, 200, 1, 200},
      {0, 30, 0, 24},    // 6 raised to 24
      {2, 200, 0, 96},   // 320 - 24 - 200
      {2, 200, 1, 120},
      {2, 310, 0, 24},   // -14 raised to 24
  };
  // Front-row heroes stand 24 pixels nearer the monsters. Condition 2 mirrors X across the
  // 320-pixel screen, and the result never drops below 24. Y is BattleY unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.condition) + " " + std::to_string(c.battleX) + " row " +
                 std::to_string(c.row));
    battle.condition = c.condition;
    ZetPlayer->Find(1)->BattleX = c.battleX;
    ZetPlayer->Find(1)->BattleY = 90;
    hero(1).Row = c.row;
    hero(2).Row = 0;
    ZetgPlayer->PrepareBattle();
    EXPECT_EQ(hero(1).HomeX, c.homeX);
    EXPECT_EQ(hero(1).X, c.homeX);
    EXPECT_EQ(hero(1).Y, 90);
    // A change of members places the heroes the same way.
    hero(1).X = 0;
    ZetgPlayer->RelayoutParty();
    EXPECT_EQ(hero(1).X, c.homeX);
  }
}

TEST_F(PlayerBattleTest, WithNoAbleHeroInFrontEveryRowIsReset) {
  hero(1).Row = 0;
  // With no able hero in the front row, PrepareBattle moves hero 2 forward as well.
  hero(1).AddState(1);  // the only front-row hero is dead
  hero(2).Row = 1;
  ZetgPlayer->PrepareBattle();
  EXPECT_EQ(hero(1).Row, 0);
  EXPECT_EQ(hero(2).Row, 0);

  // Once hero 1 is alive again with 10 HP, hero 2's back row is kept.
  hero(1).RemoveState(1);
  hero(1).Hp = 10;
  hero(2).Row = 1;
  ZetgPlayer->PrepareBattle();
  EXPECT_EQ(hero(2).Row, 1);
}

TEST_F(PlayerBattleTest, GaugesStartByConditionAndFirstStrike) {
  struct Case {
    int32_t condition;
    bool firstStrike;
    int32_t gauge;
  };
  // The gauge starts at 150000 normally. It starts at 300000 with a first strike or under
  // conditions 1 and 3, and at 0 under conditions 2 and 4.
  const Case cases[] = {{0, false, 150000}, {0, true, 300000}, {1, false, 300000},
                        {2, false, 0},      {3, false, 300000}, {4, false, 0}};
  for (const Case& c : cases) {
    battle.condition = c.condition;
    battle.firstStrike = c.firstStrike;
    ZetgPlayer->PrepareBattle();
    EXPECT_EQ(hero(1).Gauge, c.gauge) << c.condition << " " << c.firstStrike;
    // RelayoutParty leaves the gauge alone, so only PrepareBattle sets it.
    hero(1).Gauge = 7;
    ZetgPlayer->RelayoutParty();
    EXPECT_EQ(hero(1).Gauge, 7);
  }
}

TEST_F(PlayerBattleTest, AComboOfThreeStrikesThreeTimesAndSixWithDoubleAttack) {
  struct Case {
    int32_t comboCommand, lastCommand, commandKind;
    bool doubleAttack;
    size_t strikes;
  };
  const Case cases[] = {
      {1, 1, 0, false, 3},
      {1, 1, 0, true, 6},
      {1, 2, 0, false, 1},  // another command: no combo
      {1, 1, 3, false, 1},  // a command kind above 2 never repeats
  };
  // Two commands are needed so that command ID 1 exists for its Kind to be set.
  ZetBattle->SetCommandCount(ZetBattle->Commands, 2);
  for (const Case& c : cases) {
    actions.strikes.clear();
    ZetBattle->Commands.Find(1)->Kind = c.commandKind;
    world.Item(1).DoubleAttack = c.doubleAttack;
    // Without extra attacks, only the combo and double attack change the strike count.
    Weapon(1).ExtraAttacks = 0;
    // PrepareBattle clears the combo, so the combo fields are set after it.
    ZetgPlayer->PrepareBattle();  // resets the combo
    hero().ComboCommandId = c.comboCommand;
    hero().ComboCount = 3;
    hero().LastCommandId = c.lastCommand;
    TZetgPlayerItem& h = hero();
    h.Action.TargetKind = 3;
    h.Action.TargetIndex = 0;
    h.QueueState = 2;
    h.Pose = TZetgPlayerItem::kPoseApproach;
    for (int f = 0; f < 2000 && h.QueueState != 0; ++f) ZetgPlayer->UpdateFrame();
    EXPECT_EQ(h.QueueState, 0);
    EXPECT_EQ(actions.strikes.size(), c.strikes) << c.doubleAttack << " " << c.lastCommand << " " << c.commandKind;
  }
}

TEST_F(PlayerBattleTest, ShotModeThreeSkipsADeadMonsterAndStrikesEachOtherOnce) {
  // A ranged weapon with ProjectileSpeed 0 and ProjectileTarget 3 hits every monster in turn.
  // Monster IDs are troop position plus 1, so the dead second monster (index 1) is skipped,
  // leaving strikes on IDs 1 and 3.
  TZetCBADataItem& entry = Weapon(1);
  entry.Ranged = true;
  entry.ProjectileSpeed = 0;
  world.Item(1).ProjectileTarget = 3;
  ZetgMonster->ItemAt(1).Hp = 0;
  Attack();
  EXPECT_EQ(hero().QueueState, 0);
  EXPECT_EQ(actions.strikes, (std::vector<int32_t>{1, 3}));
  // With speed 0 the projectile time is 40.
  EXPECT_EQ(hero().ProjectileTime, 40);

  // The same with the last monster dead ends after the first two.
  actions.strikes.clear();
  // Here the third monster is dead instead, so the shot stops after IDs 1 and 2.
  ZetgMonster->ItemAt(1).Hp = 100;
  ZetgMonster->ItemAt(2).Hp = 0;
  Attack();
  EXPECT_EQ(actions.strikes, (std::vector<int32_t>{1, 2}));
}

TEST_F(PlayerBattleTest, ThePoseTimerStepsByTwoAndTheReturnStartsAtTwentyFive) {
  ZetgPlayer->PrepareBattle();
  TZetgPlayerItem& h = hero();
  const int32_t homeX = h.HomeX, homeY = h.HomeY;
  // Move kind 3 walks to a point 100 pixels left of home and 10 below.
  h.MoveKind = 3;
  h.MoveTargetX = homeX - 100;
  h.MoveTargetY = homeY + 10;
  h.Action.TargetKind = 3;
  h.Action.TargetIndex = 0;
  h.QueueState = 2;
  h.Pose = TZetgPlayerItem::kPoseApproach;
  h.PoseTimer = 0;
  actions.calls.clear();

  std::vector<int32_t> approach;
  bool sawReturn = false;
  int32_t previousX = h.X;
  for (int f = 0; f < 2000 && h.QueueState != 0; ++f) {
    const uint8_t before = h.Pose;
    const int32_t timer = h.PoseTimer;
    ZetgPlayer->UpdateFrame();
    if (before == TZetgPlayerItem::kPoseApproach && h.Pose == TZetgPlayerItem::kPoseApproach) {
      // Every approach frame adds 2 to PoseTimer, and X never moves right.
      EXPECT_EQ(h.PoseTimer, timer + 2);
      EXPECT_EQ(h.PoseTimer % 2, 0);
      EXPECT_LE(h.X, previousX);  // walks toward the target
      approach.push_back(h.X);
    }
    if (before == TZetgPlayerItem::kPoseStrikeA && h.Pose == TZetgPlayerItem::kPoseReturn) {
      // The return begins at PoseTimer 25, standing exactly on the target X.
      EXPECT_EQ(h.PoseTimer, 25);
      EXPECT_EQ(h.X, homeX - 100);
      sawReturn = true;
    }
    previousX = h.X;
  }
  EXPECT_TRUE(sawReturn);
  ASSERT_FALSE(approach.empty());
  // The first approach frame moves by 2 * -100 / 25 in integer arithmetic, that is 8 pixels left
  // of home.
  EXPECT_EQ(approach.front(), homeX + 2 * -100 / 25);
  EXPECT_EQ(h.X, homeX);
  EXPECT_EQ(h.Y, homeY);
  EXPECT_EQ(h.Pose, TZetgPlayerItem::kPoseStand);
  EXPECT_EQ(actions.strikes, (std::vector<int32_t>{1}));
  // The only scene call is one event run, timing 2, fired at PoseTimer 25.
  EXPECT_EQ(actions.calls, (std::vector<std::string>{"events 1 2 at 25"}));
}

TEST_F(PlayerBattleTest, AnAnimationSetOfSpeedZeroNeverDividesByZero) {
  ZetAnimation2->Resize(1);
  // AttackSpeed 0 would be a divisor. One strike frame must still advance the cell, here to 2.
  ZetAnimation2->Find(1)->AttackSpeed = 0;
  hero().SetBattleAnimationSet(1);
  ZetgPlayer->PrepareBattle();
  hero().Pose = TZetgPlayerItem::kPoseStrikeA;
  hero().MoveKind = 0;
  hero().Action.TargetKind = 3;
  hero().UpdateBattleFrame();
  EXPECT_EQ(hero().AnimCell, 2);
}

// The battle graphics: every pose of a set shares one file, which is decoded
// once; the mirrored strips mirror each cell in place; a missing file leaves
// an empty strip.
TEST_F(PlayerBattleTest, PosesShareOneDecodeAndMirrorCellByCell) {
  test::ScopedGameFolder game;
  // Pixel (x, y): 1 + cell * 10 + row * 50, plus 5 on the right half of a cell.
  game.WriteImage("BattleCharSet", "Poses", test::MakeIndexedBitmap(144, 96, [](int x, int y) {
    return static_cast<uint8_t>(1 + (x / 48) * 10 + (y / 48) * 50 + (x % 48 >= 24 ? 5 : 0));
  }));
  // The weapon sheet holds three 64-pixel cells, valued 200, 201 and 202.
  game.WriteImage("BattleWeapon", "Blade", test::MakeIndexedBitmap(192, 64, [](int x, int) {
    return static_cast<uint8_t>(200 + x / 64);
  }));
  ZetAnimation2->Resize(1);
  TZetAnimation2Item& set = *ZetAnimation2->Find(1);
  set.Clear();
  for (int i = 0; i < TZetgPlayerItem::kPoseRows; ++i) set.Poses.ItemByIndex(i)->Sheet = "Poses";
  // Pose 1 reads row 1 of the file, and pose 4 names a file that does not exist.
  set.Poses.ItemByIndex(1)->Row = 1;
  set.Poses.ItemByIndex(4)->Sheet = "Missing";
  set.Weapons.ItemByIndex(0)->Sheet = "Blade";
  hero().SetBattleAnimationSet(1);
  Weapon(1).WeaponSprite = 0;

  TZetgImageCache cache;
  ASSERT_NO_THROW(hero().LoadBattleGraphics(&cache));
  int decoded = 0;
  // Counts cache entries with real pixels. All pose rows share one decode of "Poses", and "Blade"
  // is decoded once, so there are two.
  for (const auto& entry : cache) decoded += entry.second->Width() > 0 ? 1 : 0;
  EXPECT_EQ(decoded, 2);  // the pose file and the weapon file, once each

  const TZetgHeroSprites& s = *hero().Sprites();
  const TGlimmerSheet& row1 = s.PoseSheets[1];
  const TGlimmerSheet& row1Mirrored = s.PoseSheets[1 + TZetgPlayerItem::kPoseRows];
  ASSERT_EQ(row1.Width(), 144);
  ASSERT_EQ(row1.Height(), 48);
  // Row 1, cell 0 starts at 1 + 50 = 51. Pixel 124 lies in cell 2, past its middle, giving 51 + 20
  // + 5 = 76.
  EXPECT_EQ(row1.ScanLine(0)[0], 51);
  EXPECT_EQ(row1.ScanLine(0)[124], 51 + 20 + 5);
  EXPECT_EQ(s.PoseSheets[0].ScanLine(47)[0], 1);
  // Cell j of the mirrored strip is cell j mirrored: its left edge shows the cell's right half.
  for (int cell = 0; cell < 3; ++cell) {
    EXPECT_EQ(row1Mirrored.ScanLine(0)[48 * cell], 51 + 10 * cell + 5);
    EXPECT_EQ(row1Mirrored.ScanLine(0)[48 * cell + 47], 51 + 10 * cell);
  }
  // The missing file leaves pose 4's strip empty rather than failing the load.
  EXPECT_TRUE(s.PoseSheets[4].IsRectEmpty(s.PoseSheets[4].BoundsRect()));
  // Pixel 64 is the first of weapon cell 1 and reads 201. Mirrored per cell, it still reads 201
  // there, and pixel 0 still reads 200.
  EXPECT_EQ(s.WeaponSheetA.ScanLine(10)[64], 201);
  EXPECT_EQ(s.WeaponSheetAMirrored.ScanLine(10)[64], 201);
  EXPECT_EQ(s.WeaponSheetAMirrored.ScanLine(10)[0], 200);
}

TEST_F(PlayerBattleTest, DamageConditionAndVictoryPoses) {
  ZetgPlayer->PrepareBattle();
  TZetgPlayerItem& h = hero();
  world.Condition(3).Priority = 50;
  struct Case {
    uint8_t savedPose;
    int32_t condition;  // held condition, 0 none
    uint8_t afterChange;
  };
  // With no condition, saved poses 13 and 1 are kept while 5 becomes 15. Condition 1 shows pose 7,
  // and condition 3, at priority 50, shows pose 9.
  const Case cases[] = {{13, 0, 13}, {1, 0, 1}, {5, 0, 15}, {1, 1, 7}, {1, 3, 9}};
  for (const Case& c : cases) {
    for (int id = 1; id <= 3; ++id) h.RemoveState(id);
    if (c.condition != 0) h.AddState(c.condition);
    h.ReturnPose = c.savedPose;
    h.ShowConditionPose();
    EXPECT_EQ(h.Pose, c.afterChange) << int(c.savedPose) << " " << c.condition;
  }
  h.RemoveState(1);
  h.RemoveState(3);
  h.Hp = 50;

  // A hero hit while striking goes back to the strike once the damage pose is over, else to standby.
  h.MoveKind = 0;
  for (uint8_t saved : {uint8_t{1}, uint8_t{0}}) {
    h.Pose = TZetgPlayerItem::kPoseDamaged;
    h.ReturnPose = saved;
    // From PoseTimer 56 the damage pose lasts one more frame. The next ends it, going to StrikeA
    // if the saved pose was 1 and otherwise to Standby, and resets the timer.
    h.PoseTimer = 56;
    h.UpdateBattleFrame();
    EXPECT_EQ(h.Pose, TZetgPlayerItem::kPoseDamaged);
    h.UpdateBattleFrame();
    EXPECT_EQ(h.Pose, saved == 1 ? TZetgPlayerItem::kPoseStrikeA : TZetgPlayerItem::kPoseStandby);
    EXPECT_EQ(h.PoseTimer, 0);
  }

  // When EndPhase reads 2, standing heroes switch to the victory pose while hero 2 stays in its
  // dead pose.
  actions.endPhase = 2;
  h.Pose = TZetgPlayerItem::kPoseStand;
  hero(2).AddState(1);
  hero(2).Pose = TZetgPlayerItem::kPoseDead;
  ZetgPlayer->UpdateFrame();
  EXPECT_EQ(h.Pose, TZetgPlayerItem::kPoseVictory);
  EXPECT_EQ(hero(2).Pose, TZetgPlayerItem::kPoseDead);
}

TEST_F(PlayerBattleTest, TheBodyIsDrawnCentredFacingEitherWayAndHiddenWhileBlinking) {
  test::ScopedGameFolder game;
  game.WriteImage("BattleCharSet", "Poses", test::MakeIndexedBitmap(144, 48, [](int x, int) {
    return static_cast<uint8_t>(1 + (x / 48) * 10 + (x % 48 >= 24 ? 5 : 0));
  }));
  ZetAnimation2->Resize(1);
  TZetAnimation2Item& set = *ZetAnimation2->Find(1);
  set.Clear();
  for (int i = 0; i < TZetgPlayerItem::kPoseRows; ++i) set.Poses.ItemByIndex(i)->Sheet = "Poses";
  hero().SetBattleAnimationSet(1);
  ZetgPlayer->PrepareBattle();
  TZetgPlayerItem& h = hero();
  h.X = 100;
  h.Y = 100;
  h.Pose = TZetgPlayerItem::kPoseStand;
  h.AnimCell = 1;

  TGlimmerBoard board(320, 240);
  auto draw = [&]() {
    board.FillRect(TRect{0, 0, 320, 240}, test::kUntouchedColour);
    h.DrawBattler(board);
  };
  draw();
  // The 48-pixel cell is centred on (100, 100), so it spans 76 to 124. Its left half shows value
  // 11 (cell 1) and its right half 16.
  EXPECT_EQ(test::BlockIndex(board, 76, 76, 24, 48), 11);  // cell 1, left half
  EXPECT_EQ(test::BlockIndex(board, 100, 76, 24, 48), 16);
  EXPECT_EQ(test::IndexOfColour(board.ScanLine(75)[100]), -1);  // nothing above the cell
  h.Facing = 1;
  draw();
  // Facing 1 draws the cell mirrored, so the two halves swap.
  EXPECT_EQ(test::BlockIndex(board, 76, 76, 24, 48), 16);  // mirrored
  EXPECT_EQ(test::BlockIndex(board, 100, 76, 24, 48), 11);
  // While BlinkCounter is 5 the body is not drawn at all.
  h.BlinkCounter = 5;
  draw();
  EXPECT_EQ(test::IndexOfColour(board.ScanLine(100)[100]), -1);
}

// The body takes the hero's flash and the screen's tone; the weapon drawn
// from its sheet takes the hero's flash only. Flash levels round halves to even.
TEST_F(PlayerBattleTest, TheWeaponTakesTheHerosFlashButNotTheScreensTone) {
  constexpr uint8_t kBody = 11, kWeapon = 201;
  test::ScopedGameFolder game;
  game.WriteImage("BattleCharSet", "Poses", test::MakeIndexedBitmap(144, 96, [](int, int) { return kBody; }));
  game.WriteImage("BattleWeapon", "Blade", test::MakeIndexedBitmap(192, 64, [](int, int) { return kWeapon; }));
  ZetAnimation2->Resize(1);
  TZetAnimation2Item& set = *ZetAnimation2->Find(1);
  set.Clear();
  for (int i = 0; i < TZetgPlayerItem::kPoseRows; ++i) set.Poses.ItemByIndex(i)->Sheet = "Poses";
  set.Weapons.ItemByIndex(0)->Sheet = "Blade";
  hero().SetBattleAnimationSet(1);
  Weapon(1).WeaponSprite = 0;
  ZetgPlayer->PrepareBattle();
  TZetgPlayerItem& h = hero();
  h.X = 100;
  h.Y = 100;
  h.Facing = 0;
  // In StrikeA the weapon lies behind the body. Pixel 72, left of the body's cell at 76, therefore
  // shows only the weapon.
  h.Pose = TZetgPlayerItem::kPoseStrikeA;  // the weapon behind the body
  h.AnimCell = 0;
  // The screen tone set here changes the body pixel at (100, 100) but not the weapon pixel.
  ZetgScreen->StartTint(0, 100, 100, 100, 0);
  const TZetgHeroSprites& s = *h.Sprites();
  const TGlimmerSheet& body = s.PoseSheets[static_cast<size_t>(h.PoseRow())];

  TGlimmerBoard board(320, 240);
  board.FillRect(TRect{0, 0, 320, 240}, test::kUntouchedColour);
  h.SetFlash(0, 0, 0, 0, 0);
  h.DrawBattler(board);
  EXPECT_EQ(test::IndexOfColour(board.ScanLine(100)[72]), kWeapon) << "the weapon in its own colours";
  EXPECT_NE(test::IndexOfColour(board.ScanLine(100)[100]), kBody) << "the body in the screen's tone";
  EXPECT_EQ(s.WeaponSheetA.ScreenColor.ToneRed(), 100);
  EXPECT_EQ(body.ScreenColor.ToneRed(), 0);

  struct Case {
    double level;
    int32_t drawn;
  };
  // Halves round to even: 2.5 draws as 2, 3.5 as 4 and 0.5 as 0. Other fractions round to the
  // nearest, so 2.4 gives 2 and 2.6 gives 3. The weapon gets the same level and the flash's red of
  // 31.
  for (const Case c : {Case{2.5, 2}, Case{3.5, 4}, Case{0.5, 0}, Case{2.4, 2}, Case{2.6, 3}}) {
    h.SetFlash(31, 0, 0, c.level, 0);
    h.DrawBattler(board);
    EXPECT_EQ(body.OwnColor.FlashLevel(), c.drawn) << c.level;
    EXPECT_EQ(s.WeaponSheetA.OwnColor.FlashLevel(), c.drawn) << c.level;
    EXPECT_EQ(s.WeaponSheetA.OwnColor.FlashRed(), 31);
  }
}

// A flash that fades over two frames stands at half its level after the
// first: 5 fades to 2.5, which is drawn as 2.
TEST_F(PlayerBattleTest, AFadingFlashHalfWayDownIsDrawnRoundedToEven) {
  ZetgPlayer->PrepareBattle();
  TZetgPlayerItem& h = hero();
  h.Pose = TZetgPlayerItem::kPoseStand;
  // A flash of level 5 over 2 frames. One update halves it to 2.5, which draws as 2.
  h.SetFlash(31, 31, 31, 5, 2);
  ZetgPlayer->UpdateFrame();
  ASSERT_EQ(h.FlashLevel, 2.5);
  TGlimmerBoard board(320, 240);
  h.DrawBattler(board);
  EXPECT_EQ(h.Sprites()->PoseSheets[0].OwnColor.FlashLevel(), 2);
}

TEST_F(PlayerBattleTest, ProjectilesAreKeptForEveryMonsterOfALargeTroop) {
  TZetMonGroupItem& troop = *ZetMonGroup->Find(1);
  // Grows the troop to ten members at X 10 times their count, so there are more than eight
  // monsters.
  while (troop.Members.Count() < 10) {
    TZetMonGroupMonsterItem& member = *troop.Members.Append();
    member.MonsterId = 1;
    member.X = 10 * troop.Members.Count();
    member.Y = 50;
  }
  ZetgMonster->SetupTroop(1);
  const int n = ZetgMonster->Count();
  ASSERT_GT(n, 8);
  ZetgPlayer->PrepareBattle();
  TZetgPlayerItem& h = hero();
  h.X = 200;
  h.Y = 100;
  h.ShotMode = 2;
  h.ProjectileTime = 40;
  // At PoseTimer 20 of 40 the shot is half way. Each monster's projectile sits midway between
  // (200, 100) and that monster, and ProjectileStep reports it unfinished.
  h.PoseTimer = 20;  // half way
  EXPECT_FALSE(h.ProjectileStep());
  ASSERT_EQ(h.ProjectileX.size(), static_cast<size_t>(n));
  const TZetgMonsterItem& last = ZetgMonster->ItemAt(n - 1);
  EXPECT_EQ(h.ProjectileX[static_cast<size_t>(n - 1)], 200 + (last.X - 200) / 2);
  EXPECT_EQ(h.ProjectileY[static_cast<size_t>(n - 1)], 100 + (last.Y - 100) / 2);
  // At the full 40 the step reports the projectile done.
  h.PoseTimer = 40;
  EXPECT_TRUE(h.ProjectileStep());
}

TEST_F(PlayerBattleTest, AHeroJoiningDuringABattleLoadsItsGraphicsAgain) {
  world.MakeHeroes(3);
  world.NewGame();
  ZetgPartyInfo->AddMember(3);
  // Hero 3 is in the party here, so its graphics are loaded for this battle.
  ZetgPlayer->PrepareBattle();  // hero 3's graphics are now of this battle
  ZetgPartyInfo->RemoveMember(3);
  hero(3).SetBattleAnimationSet(7);  // stands for any change between battles
  // Hero 3 is out of the party now, so PrepareBattle marks its graphics unloaded. Rejoining and
  // relayout load them again.
  ZetgPlayer->PrepareBattle();
  EXPECT_FALSE(hero(3).GraphicsLoaded);
  ZetgPartyInfo->AddMember(3);
  ZetgPlayer->RelayoutParty();
  EXPECT_TRUE(hero(3).GraphicsLoaded);
}

TEST_F(PlayerBattleTest, TwoWeaponsStrikeWithTheSecondHandWhenItHasAnAnimation) {
  for (int32_t secondAnimation : {5, 0}) {
    actions.strikes.clear();
    Weapon(1);
    TZetItemItem& second = world.Item(2);
    second.Kind = TZetItemItem::kWeapon;
    // A non-zero animation makes the second hand strike too, giving two strikes. With 0 there is a
    // single first-hand strike.
    second.BattleAnimation = secondAnimation;  // no such record: nothing plays, the strikes go on
    hero().TwoWeapons = true;
    hero().SetEquipmentRaw(1, 2);
    ZetgPlayer->PrepareBattle();
    TZetgPlayerItem& h = hero();
    h.Action.TargetKind = 3;
    h.Action.TargetIndex = 0;
    h.QueueState = 2;
    h.Pose = TZetgPlayerItem::kPoseApproach;
    bool sawSecondHand = false;
    for (int f = 0; f < 2000 && h.QueueState != 0; ++f) {
      ZetgPlayer->UpdateFrame();
      // The flag is overwritten on every StrikeB frame, so the last such frame decides it.
      if (h.Pose == TZetgPlayerItem::kPoseStrikeB) sawSecondHand = h.Hand == 1;
    }
    EXPECT_EQ(sawSecondHand, secondAnimation != 0);
    EXPECT_EQ(actions.strikes.size(), secondAnimation != 0 ? 2u : 1u);
  }
}

TEST_F(PlayerBattleTest, AJumpRisesAboutSixteenPixelsHalfWay) {
  ZetgPlayer->PrepareBattle();
  TZetgPlayerItem& h = hero();
  // Move kind 2 jumps toward the target. Within 12 frames the hero rises 14 to 16 pixels above
  // home and is still approaching.
  h.MoveKind = 2;
  h.MoveTargetX = h.HomeX - 100;
  h.MoveTargetY = h.HomeY;
  h.Action.TargetKind = 3;
  h.Pose = TZetgPlayerItem::kPoseApproach;
  h.PoseTimer = 0;
  int32_t highest = h.HomeY;
  for (int f = 0; f < 12; ++f) {
    ZetgPlayer->UpdateFrame();
    highest = std::min(highest, h.Y);
  }
  EXPECT_GE(h.HomeY - highest, 14);
  EXPECT_LE(h.HomeY - highest, 16);
  EXPECT_EQ(h.Pose, TZetgPlayerItem::kPoseApproach);
}

TEST_F(PlayerBattleTest, FacingLooksTowardTheMonsters) {
  struct Case {
    int32_t condition, heroX, index, start, facing;
  };
  // StartFacing depends only on condition and index. It gives 0 under conditions 0 and 2, equals
  // the index under condition 3, and gives 0 for index 1 under condition 4. BattleFacing then
  // turns a hero left of the monsters, at X 10, to face 1, and a hero right of them, at X 200, to
  // face 0. Under conditions 3 and 4, index 1 faces 1.
  const Case cases[] = {
      {0, 200, 0, 0, 0}, {0, 10, 0, 0, 1},  // monsters at 60..120
      {2, 10, 0, 0, 1},  {2, 200, 0, 0, 0},
      {3, 200, 1, 1, 1}, {3, 200, 0, 0, 0}, {4, 200, 1, 0, 1},
  };
  // Puts the monsters at X 60, 90 and 120 for every case.
  for (int i = 0; i < ZetgMonster->Count(); ++i) ZetgMonster->ItemAt(i).X = 60 + 30 * i;
  for (const Case& c : cases) {
    hero().X = c.heroX;
    EXPECT_EQ(TZetgPlayerItem::StartFacing(c.condition, c.index), c.start) << c.condition << " " << c.index;
    EXPECT_EQ(hero().BattleFacing(c.condition, c.index), c.facing) << c.condition << " " << c.heroX;
  }
  // A monster that is not present does not count.
  ZetgMonster->ItemAt(0).Present = 0;
  hero().X = 70;
  EXPECT_EQ(hero().BattleFacing(0, 0), 1);
}

}  // namespace
}  // namespace kestrel
