// Items and skills used from the menu: medicine on the living and the dead,
// a book taught once, a healing skill paid in SP; and the lists behind them.
#include <gtest/gtest.h>

#include <string>

#include "scenes/WindowFixtures.h"
#include "scenes/ZS_Menu.h"
#include "world/HeroFixtures.h"

namespace kestrel {

namespace {

using test::HeadlessStage;

constexpr uint32_t kDecision = 0x10;
constexpr uint32_t kCancel = 0x20;
constexpr int32_t kPotion = 1, kRevive = 2, kBook = 3;
constexpr int32_t kHealSkill = 2;

class MenuItemTest : public ::testing::Test {
 protected:
  MenuItemTest() {
    for (int i = 0; i < TZetSystem::kSoundCount; ++i) ZetSystem->Sounds[i].Name = "DbSound" + std::to_string(i + 1);
    ZetSystem->MenuCommands = {1, 2, 3, 5, 4};
    ZetSystem->MenuCommandCount = 5;
    world_.MakeHeroes(2);
    world_.SetInitialParty({1, 2});
    world_.Condition(1);  // death
    TZetItemItem& potion = world_.Item(kPotion);
    potion.Name = "Potion";
    potion.Kind = TZetItemItem::kMedicine;
    potion.HpPoints = 50;
    TZetItemItem& revive = world_.Item(kRevive);
    testing::LoadFlags(revive, 63, {1});  // cures death
    revive.Name = "Revive";
    revive.Kind = TZetItemItem::kMedicine;
    revive.DeadOnly = true;
    revive.HpPercent = 50;
    TZetItemItem& book = world_.Item(kBook);
    book.Name = "Book";
    book.Kind = TZetItemItem::kBook;
    book.SkillID = kHealSkill;
    TZetSkillItem& heal = world_.Skill(kHealSkill);
    heal.Name = "Heal";
    heal.Scope = 3;
    heal.AffectsHp = true;
    heal.Power = 30;
    heal.MagicalRate = 0;
    heal.Variance = 0;
    heal.SpCost = 5;
    world_.NewGame();
    ZetgSystem->SetAudio(&world_.audio);
    ZetgSystem->SceneId = 1;
    ZetgPartyInfo->AddItem(kPotion, 3);
    ZetgPartyInfo->AddItem(kRevive, 2);
    ZetgPartyInfo->AddItem(kBook, 2);
  }

  int Sounds(const char* name) const { return HeadlessStage::SoundCount(world_.audio, name); }
  void Press(uint32_t bits) {
    MainInput->Pressed = bits;
    menu_.Update();
    MainInput->Pressed = 0;
  }
  // From the main menu: the item list, the item at `index`, the target panel on `member`.
  void UseItem(int32_t index, int32_t member) {
    ASSERT_EQ(menu_.State, TZetMenuScene::kMain);
    menu_.CommandWindow.SetIndex(0);
    Press(kDecision);
    ASSERT_EQ(menu_.State, TZetMenuScene::kItemList);
    menu_.ItemWindow.SetIndex(index);
    Press(kDecision);
    ASSERT_EQ(menu_.State, TZetMenuScene::kItemTarget);
    menu_.TargetPanel.SetIndex(member);
    Press(kDecision);
    Press(kCancel);  // back to the list
    Press(kCancel);  // back to the main menu
    ASSERT_EQ(menu_.State, TZetMenuScene::kMain);
  }
  TZetgPlayerItem& Hero(int32_t id) { return world_.Hero(id); }

  HeadlessStage stage_;
  testing::HeroWorld world_;
  TZetMenuScene menu_;
};

TEST_F(MenuItemTest, MedicineHealsTheLivingAndARevivalOnlyTheDead) {
  menu_.Update();
  Hero(2).Hp = 40;
  UseItem(0, 1);  // a potion on the living second member
  EXPECT_EQ(Hero(2).Hp, 90);
  EXPECT_EQ(ZetgPartyInfo->ItemCount(kPotion), 2);
  EXPECT_EQ(Sounds("DbSound12"), 1);  // the item-use sound

  UseItem(1, 1);  // a revival on a living member does nothing
  EXPECT_EQ(Hero(2).Hp, 90);
  EXPECT_EQ(ZetgPartyInfo->ItemCount(kRevive), 2);
  EXPECT_EQ(Sounds("DbSound4"), 1);

  Hero(1).AddState(1);
  Hero(1).Hp = 0;
  UseItem(1, 0);  // on the dead: cured, then the rest of half the maximum
  EXPECT_FALSE(Hero(1).HasState(1));
  EXPECT_EQ(Hero(1).Hp, 50);
  EXPECT_EQ(ZetgPartyInfo->ItemCount(kRevive), 1);
}

TEST_F(MenuItemTest, ABookTeachesItsSkillOnceAndTheSkillHealsForSp) {
  menu_.Update();
  UseItem(2, 0);
  EXPECT_TRUE(Hero(1).HasSkill(kHealSkill));
  EXPECT_EQ(ZetgPartyInfo->ItemCount(kBook), 1);
  UseItem(2, 0);  // known already: the buzzer, the book kept
  EXPECT_EQ(ZetgPartyInfo->ItemCount(kBook), 1);
  EXPECT_EQ(Sounds("DbSound4"), 1);

  // The skill command, the first member, the skill, the second member as target.
  Hero(2).Hp = 40;
  const int32_t sp = Hero(1).Sp;
  menu_.CommandWindow.SetIndex(1);
  Press(kDecision);
  ASSERT_TRUE(menu_.PartyPanel.InputEnabled);
  menu_.PartyPanel.SetIndex(0);
  Press(kDecision);
  ASSERT_EQ(menu_.State, TZetMenuScene::kSkillList);
  EXPECT_EQ(menu_.SkillWindow.SelectedSkill(), kHealSkill);
  EXPECT_EQ(menu_.SkillWindow.SkillAt(1), 0);  // past the end
  EXPECT_EQ(menu_.SkillWindow.SkillAt(-1), 0);
  Press(kDecision);
  ASSERT_EQ(menu_.State, TZetMenuScene::kSkillTarget);
  menu_.TargetPanel.SetIndex(1);
  Press(kDecision);
  EXPECT_GT(Hero(2).Hp, 40);
  EXPECT_EQ(Hero(1).Sp, sp - 5);
  Press(kCancel);
  EXPECT_EQ(menu_.State, TZetMenuScene::kSkillList);
  EXPECT_EQ(menu_.SkillWindow.CursorIndex, 0);
}

// The row command changes the picked member's row and the menu stays as it
// is: the party panel's cursor stays on that member, so the single cursor of
// a self-scope skill item is shown there afterwards.
TEST_F(MenuItemTest, TheRowCommandLeavesThePanelCursorOnThePickedMember) {
  constexpr uint32_t kDown = 0x1, kUp = 0x8;
  constexpr int32_t kAuraSkill = 3, kCharm = 4;
  ZetSystem->MenuCommands = {1, 6};
  ZetSystem->MenuCommandCount = 2;
  TZetSkillItem& aura = world_.Skill(kAuraSkill);
  aura.Name = "Aura";
  aura.Scope = 2;
  aura.AffectsHp = true;
  aura.Power = 10;
  TZetItemItem& charm = world_.Item(kCharm);
  charm.Name = "Charm";
  charm.Kind = TZetItemItem::kSkillItem;
  charm.SkillID = kAuraSkill;
  ZetgPartyInfo->AddItem(kCharm, 1);
  const auto key = [&](uint32_t bits) {
    MainInput->Repeat = bits;
    Press(bits);
    MainInput->Repeat = 0;
  };
  menu_.Update();
  key(kDown);  // the row command
  key(kDecision);
  ASSERT_TRUE(menu_.PartyPanel.InputEnabled);
  EXPECT_EQ(menu_.PartyPanel.CursorIndex, 0);
  key(kDown);  // the second member
  key(kDecision);
  EXPECT_EQ(Hero(2).Row, 1);
  EXPECT_EQ(Hero(1).Row, 0);
  EXPECT_EQ(menu_.State, TZetMenuScene::kMain);
  EXPECT_TRUE(menu_.CommandWindow.InputEnabled);
  EXPECT_FALSE(menu_.PartyPanel.InputEnabled);
  EXPECT_FALSE(menu_.PartyPanel.CursorVisible);
  EXPECT_EQ(menu_.PartyPanel.CursorIndex, 1);

  key(kUp);  // the item command
  key(kDecision);
  ASSERT_EQ(menu_.State, TZetMenuScene::kItemList);
  menu_.ItemWindow.SetIndex(3);
  ASSERT_EQ(menu_.ItemWindow.SelectedItemId(), kCharm);
  key(kDecision);
  ASSERT_EQ(menu_.State, TZetMenuScene::kItemTarget);
  EXPECT_EQ(menu_.TargetPanel.ItemCount, 1);
  EXPECT_EQ(menu_.TargetPanel.TopMargin, 58 * 1 + 8);
}

TEST_F(MenuItemTest, AnEmptyInventoryListsNothing) {
  while (ZetgPartyInfo->InventoryCount() > 0)
    ZetgPartyInfo->RemoveItem(ZetgPartyInfo->ItemIdAt(0), ZetgPartyInfo->ItemCountAt(0));
  menu_.Update();
  Press(kDecision);
  ASSERT_EQ(menu_.State, TZetMenuScene::kItemList);
  EXPECT_EQ(menu_.ItemWindow.ItemCount, 0);
  EXPECT_EQ(menu_.ItemWindow.SelectedItemId(), 0);
  EXPECT_FALSE(menu_.ItemWindow.CursorOnItem(1));
  EXPECT_EQ(menu_.ItemWindow.HelpWindow.Text(), "");
  Press(kDecision);
  EXPECT_EQ(Sounds("DbSound4"), 1);
}

}  // namespace

}  // namespace kestrel

namespace kestrel {

namespace {

constexpr int32_t kSword = 4, kShield = 5, kAxe = 6;

class MenuEquipTest : public MenuItemTest {
 protected:
  MenuEquipTest() {
    TZetItemItem& sword = world_.Item(kSword);
    sword.Name = "Sword";
    sword.Kind = TZetItemItem::kWeapon;
    sword.Attack = 5;
    TZetItemItem& shield = world_.Item(kShield);
    shield.Name = "Shield";
    shield.Kind = TZetItemItem::kShield;
    shield.Defense = 5;
    TZetItemItem& axe = world_.Item(kAxe);
    axe.Name = "Axe";
    axe.Kind = TZetItemItem::kWeapon;
    axe.TwoHanded = 1;
    axe.Attack = 20;
    Hero(1).SetEquipmentRaw(0, kSword);
    Hero(1).SetEquipmentRaw(1, kShield);
    ZetgPartyInfo->AddItem(kAxe, 1);
    menu_.Update();
  }
  // The equipment screen of the first member, the weapon slot chosen, the cursor on the axe.
  void PreviewAxe() {
    menu_.CommandWindow.SetIndex(2);
    Press(kDecision);
    menu_.PartyPanel.SetIndex(0);
    Press(kDecision);
    ASSERT_EQ(menu_.State, TZetMenuScene::kEquipScreen);
    Press(kDecision);  // the weapon slot
    ASSERT_TRUE(menu_.EquipWindow.InputEnabled);
    ASSERT_EQ(Hero(1).EquipCandidateAt(0, 0), kAxe);
    menu_.Update();  // the preview
  }
};

TEST_F(MenuEquipTest, ATwoHandedWeaponPreviewsWithoutTheShieldAndCancelRestoresBothHands) {
  const int32_t attack = Hero(1).GetAtk();
  const int32_t defence = Hero(1).GetDef();
  PreviewAxe();
  EXPECT_EQ(Hero(1).EquipmentAt(0), kAxe);
  EXPECT_EQ(Hero(1).EquipmentAt(1), 0);
  EXPECT_EQ(menu_.EquipWindow.ParamWindow.Before[0], attack);
  EXPECT_EQ(Hero(1).GetAtk(), attack + 15);
  EXPECT_EQ(Hero(1).GetDef(), defence - 5);
  Press(kCancel);
  EXPECT_EQ(Hero(1).EquipmentAt(0), kSword);
  EXPECT_EQ(Hero(1).EquipmentAt(1), kShield);
  EXPECT_TRUE(menu_.EquipWindow.SlotWindow.InputEnabled);
  EXPECT_EQ(ZetgPartyInfo->ItemCount(kAxe), 1);
}

TEST_F(MenuEquipTest, LeavingDuringAPreviewRestoresAndDecidingEquipsForReal) {
  PreviewAxe();
  menu_.Reset();  // a reset while the preview shows
  EXPECT_EQ(Hero(1).EquipmentAt(0), kSword);
  EXPECT_EQ(Hero(1).EquipmentAt(1), kShield);

  menu_.Update();
  PreviewAxe();
  Press(kDecision);
  EXPECT_EQ(Hero(1).EquipmentAt(0), kAxe);
  EXPECT_EQ(Hero(1).EquipmentAt(1), 0);
  EXPECT_EQ(ZetgPartyInfo->ItemCount(kAxe), 0);
  EXPECT_EQ(ZetgPartyInfo->ItemCount(kSword), 1);
  EXPECT_EQ(ZetgPartyInfo->ItemCount(kShield), 1);
  Press(kCancel);  // out of the slots: back to the main menu
  EXPECT_EQ(menu_.State, TZetMenuScene::kMain);
}

// Left and Right on the slots go round the party with the menu faded out and
// in; the slots and the candidate list then belong to the new hero.
TEST_F(MenuEquipTest, LeftAndRightOnTheSlotsGoRoundTheParty) {
  Hero(2).FixedEquipment = true;  // no candidates, the slots refuse
  menu_.CommandWindow.SetIndex(2);
  Press(kDecision);
  menu_.PartyPanel.SetIndex(0);
  Press(kDecision);
  ASSERT_EQ(menu_.State, TZetMenuScene::kEquipScreen);
  TZetEquipWindow& equip = menu_.EquipWindow;
  ASSERT_TRUE(equip.SlotWindow.InputEnabled);
  EXPECT_EQ(equip.ItemCount, 2);  // the axe and the empty choice
  const int cursorSounds = Sounds("DbSound1");
  const int waits = stage_.display.FrameWaits();
  Press(1u << TMultiInput::kRight);
  EXPECT_EQ(stage_.display.FrameWaits() - waits, 10);  // five frames out and five in at step 20
  EXPECT_EQ(equip.HeroId, 2);
  EXPECT_EQ(equip.ItemCount, 0);
  EXPECT_EQ(equip.LastPreview, -1);
  EXPECT_TRUE(equip.SlotWindow.InputEnabled);
  EXPECT_EQ(MainDraw->Board->Brightness, 100);
  Press(kDecision);  // fixed equipment
  EXPECT_EQ(Sounds("DbSound4"), 1);
  Press(1u << TMultiInput::kRight);  // past the last member: the first
  EXPECT_EQ(equip.HeroId, 1);
  EXPECT_EQ(equip.ItemCount, 2);
  Press(1u << TMultiInput::kLeft);  // before the first: the last
  EXPECT_EQ(equip.HeroId, 2);
  EXPECT_EQ(Sounds("DbSound1") - cursorSounds, 3);

  // On the candidate list the keys belong to the list: the hero stays.
  Press(1u << TMultiInput::kRight);
  ASSERT_EQ(equip.HeroId, 1);
  Press(kDecision);
  ASSERT_TRUE(equip.InputEnabled);
  Press(1u << TMultiInput::kRight);
  EXPECT_EQ(equip.HeroId, 1);
  EXPECT_EQ(Sounds("DbSound1") - cursorSounds, 4);
  Press(kCancel);
  EXPECT_EQ(Hero(1).EquipmentAt(0), kSword);  // the preview undone
  EXPECT_EQ(Hero(1).EquipmentAt(1), kShield);
}

// A party of one: Left and Right on the slots do nothing and play nothing.
TEST_F(MenuEquipTest, ALoneMemberKeepsTheEquipmentScreenOnLeftAndRight) {
  ZetgPartyInfo->RemoveMember(2);
  menu_.Reset();
  menu_.Update();
  menu_.CommandWindow.SetIndex(2);
  Press(kDecision);
  Press(kDecision);
  ASSERT_EQ(menu_.State, TZetMenuScene::kEquipScreen);
  const int waits = stage_.display.FrameWaits();
  Press(1u << TMultiInput::kRight);
  Press(1u << TMultiInput::kLeft);
  EXPECT_EQ(menu_.EquipWindow.HeroId, 1);
  EXPECT_EQ(Sounds("DbSound1"), 0);
  EXPECT_EQ(stage_.display.FrameWaits(), waits);
}

}  // namespace

}  // namespace kestrel

namespace kestrel {

namespace {

TEST_F(MenuItemTest, TheOrderScreenReordersThePartyAndCancelUndoesTheLastPick) {
  ZetSystem->MenuCommands = {7};
  ZetSystem->MenuCommandCount = 1;
  menu_.Update();
  Press(kDecision);
  ASSERT_EQ(menu_.State, TZetMenuScene::kOrderScreen);
  TZetSortWindow& order = menu_.SortWindow;
  order.SetIndex(1);
  Press(kDecision);  // hero 2 first
  EXPECT_EQ(order.NewOrder, (std::vector<int32_t>{2}));
  Press(kDecision);  // picked already: the buzzer
  EXPECT_EQ(Sounds("DbSound4"), 1);
  Press(kCancel);  // the pick goes back to its place
  EXPECT_EQ(order.Remaining, (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(order.NewOrder.empty());
  order.SetIndex(1);
  Press(kDecision);
  order.SetIndex(0);
  Press(kDecision);
  ASSERT_TRUE(order.ConfirmWindow.InputEnabled);
  Press(kDecision);  // Ok
  EXPECT_EQ(ZetgPartyInfo->MemberId(0), 2);
  EXPECT_EQ(ZetgPartyInfo->MemberId(1), 1);
  EXPECT_EQ(menu_.State, TZetMenuScene::kMain);
}

}  // namespace

}  // namespace kestrel
