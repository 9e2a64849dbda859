// The shop on the headless platform: quantities limited by gold and by what
// is held, selling at half price, the deal result, and every state drawn.
#include "scenes/ZS_Shop.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "scenes/SceneFixtures.h"
#include "world/ZGD_PartyInfo.h"

namespace kestrel {

namespace {

using namespace test::keys;

// Item ids the fixture fills in below: a medicine at 20 gold, a weapon at 25 with attack 5, and a
// key that costs nothing.
constexpr int32_t kPotion = 1, kSword = 2, kKey = 3;

// Each test starts from two heroes in the party, the three items and shop term set 0 having a
// greeting and a buy command; slots_ is the branch store the shop writes its result into.
class ShopTest : public test::HeadlessSceneTest<TZetShopScene> {
 protected:
  ShopTest() {
    world_.MakeHeroes(2);
    world_.SetInitialParty({1, 2});
    TZetItemItem& potion = world_.Item(kPotion);
    potion.Name = "Potion";
    potion.Description = "Heals a little";
    potion.Kind = TZetItemItem::kMedicine;
    potion.Price = 20;
    TZetItemItem& sword = world_.Item(kSword);
    sword.Name = "Sword";
    sword.Kind = TZetItemItem::kWeapon;
    sword.Price = 25;
    sword.Attack = 5;
    TZetItemItem& key = world_.Item(kKey);
    key.Name = "Key";
    key.Price = 0;
    // The items are defined before NewGame, so the new game is built from them.
    NewGame();
    ZetVocabulary->Shops[0].Greeting = "Welcome";
    ZetVocabulary->Shops[0].BuyCommand = "Buy";
    // Two slots starting at zero; the shop is always given index 1, which ResultByte reads back.
    slots_ = std::make_shared<TZetBranchSlots>(2, 0);
  }

  // Arms the shop as the shop command does, the result going to slot 1, and runs its first frame.
  void Open(int32_t shopType, std::vector<int32_t> goods) {
    // The scene id is set to 3 before arming; the tests that leave the shop expect it to become 0.
    ZetgSystem->SceneId = 3;
    // The arguments are the shop type, term set 0, the slot store, result index 1 and the goods
    // list.
    scene_.ArmShop(shopType, 0, slots_, 1, goods);
    scene_.Update();
    ASSERT_TRUE(scene_.Started);
  }
  void PressTimes(uint32_t bits, int times) {
    for (int i = 0; i < times; ++i) Press(bits);
  }
  void WaitFrames(int frames) {
    for (int i = 0; i < frames; ++i) scene_.Update();
  }
  // Reads 1 as soon as a shop opens and 0 once a purchase or sale has gone through.
  uint8_t ResultByte() const { return (*slots_)[1]; }

  std::shared_ptr<TZetBranchSlots> slots_;
};

TEST_F(ShopTest, TheQuantityToBuyIsLimitedByGoldAndByWhatIsHeld) {
  struct Case {
    int32_t item, gold, held;
    uint32_t key;
    int presses;
    int32_t quantity;  // after the presses
  };
  // Each row traces the quantity from 1. At 50 gold and price 20 the most is 2, so three Right
  // presses stop at 2. With 98 held only 1 more fits, so Up's ten is cut to 1. The free key with
  // 90 held allows 9.
  const Case cases[] = {
      {kPotion, 50, 0, kRight, 3, 2},    // 50 gold at 20 each: two
      {kPotion, 500, 98, kUp, 1, 1},     // 98 held: one more
      {kPotion, 500, 0, kUp, 1, 11},     // Up adds ten
      {kPotion, 500, 0, kDown, 1, 1},    // Down never goes below one
      {kKey, 0, 90, kRight, 20, 9},      // a free item: up to 99 held
      {kSword, 25, 0, kRight, 1, 1},     // the maximum of one stays one
  };
  for (const Case& c : cases) {
    // A new game for each case, so gold and items from the last case are gone.
    world_.NewGame();
    ZetgPartyInfo->Gold = c.gold;
    ZetgPartyInfo->AddItem(c.item, c.held);
    world_.audio.calls.clear();
    Open(1, {c.item});
    ASSERT_EQ(scene_.State, TZetShopScene::kBuyList);
    Press(kDecision);
    ASSERT_EQ(scene_.State, TZetShopScene::kBuyQuantity) << c.item;
    PressTimes(c.key, c.presses);
    EXPECT_EQ(scene_.NumberWindow.Quantity, c.quantity) << c.item << " " << c.gold << " " << c.held;
    // Only the sword case keeps 1 after Right, since 25 gold buys exactly one sword.
    if (c.quantity == 1 && c.key == kRight) {
      EXPECT_EQ(Sounds(test::kCursorSound), 0) << "no change, no sound";
    }
    const int32_t price = ZetItem->Find(c.item)->Price;
    Press(kDecision);
    EXPECT_EQ(ZetgPartyInfo->Gold, c.gold - price * c.quantity);
    EXPECT_EQ(ZetgPartyInfo->ItemCount(c.item), c.held + c.quantity);
    EXPECT_EQ(ResultByte(), 0);
    EXPECT_EQ(scene_.State, TZetShopScene::kBought);
    // After the deal the scene stays in kBought for kPauseFrames frames, then returns to the buy
    // list.
    WaitFrames(TZetShopScene::kPauseFrames);
    EXPECT_EQ(scene_.State, TZetShopScene::kBuyList);
    scene_.Reset();
  }
}

TEST_F(ShopTest, TooLittleGoldOrAnEmptyShopRefusesWithTheBuzzer) {
  // 19 gold is one short of the potion's 20, so not even one can be bought.
  ZetgPartyInfo->Gold = 19;
  Open(1, {kPotion});
  Press(kDecision);
  EXPECT_EQ(scene_.State, TZetShopScene::kBuyList);
  EXPECT_EQ(Sounds(test::kBuzzerSound), 1);
  scene_.Reset();
  Open(1, {});
  // A shop with no goods still shows one row, and choosing it buzzes just as a lack of gold does.
  EXPECT_EQ(scene_.BuyWindow.ItemCount, 1);  // one empty row
  Press(kDecision);
  EXPECT_EQ(scene_.State, TZetShopScene::kBuyList);
  EXPECT_EQ(Sounds(test::kBuzzerSound), 2);
  // No deal was made, so the result stays 1.
  EXPECT_EQ(ResultByte(), 1);
}

TEST_F(ShopTest, SellingThreeAtPrice25Brings36Gold) {
  ZetgPartyInfo->Gold = 100;
  ZetgPartyInfo->AddItem(kSword, 5);
  // Type 2 is a sell-only shop: it opens straight into the sell list, showing what the party
  // holds.
  Open(2, {});
  ASSERT_EQ(scene_.State, TZetShopScene::kSellList);
  ASSERT_EQ(scene_.SellWindow.SelectedItem(), kSword);
  Press(kDecision);
  ASSERT_EQ(scene_.State, TZetShopScene::kSellQuantity);
  // The most that can be sold is the 5 held.
  EXPECT_EQ(scene_.NumberWindow.MaxQuantity, 5);
  PressTimes(kRight, 2);
  EXPECT_EQ(scene_.NumberWindow.Quantity, 3);
  // The selling price is half of 25, rounded down to 12, and 3 × 12 gives 36; 100 + 36 leaves 136
  // gold and 2 swords.
  EXPECT_EQ(scene_.NumberWindow.Total(), 36);
  Press(kDecision);
  EXPECT_EQ(ZetgPartyInfo->Gold, 136);
  EXPECT_EQ(ZetgPartyInfo->ItemCount(kSword), 2);
  EXPECT_EQ(ResultByte(), 0);
  WaitFrames(TZetShopScene::kPauseFrames);
  EXPECT_EQ(scene_.State, TZetShopScene::kSellList);
}

TEST_F(ShopTest, AnItemPricedZeroCannotBeSold) {
  // The key's price is 0, so choosing it in the sell list buzzes and the list stays open.
  ZetgPartyInfo->AddItem(kKey, 1);
  Open(2, {});
  Press(kDecision);
  EXPECT_EQ(scene_.State, TZetShopScene::kSellList);
  EXPECT_EQ(Sounds(test::kBuzzerSound), 1);
}

// A negative price in the database counts as 0: buying is free (it once
// gave gold, past the cap), and the item cannot be sold (selling once took gold).
TEST_F(ShopTest, ANegativePriceIsFreeToBuyAndCannotBeSold) {
  TZetItemItem& odd = world_.Item(4);
  odd.Name = "Odd";
  // Every negative price, down to INT_MIN, is tried with no gold, a little gold and a great deal
  // of gold.
  for (int32_t price : {-1, -100, -10000000, INT_MIN}) {
    for (int32_t gold : {0, 10, 999999}) {
      SCOPED_TRACE(std::to_string(price) + " with " + std::to_string(gold) + " gold");
      odd.Price = price;
      world_.NewGame();
      ZetgPartyInfo->Gold = gold;
      world_.audio.calls.clear();
      Open(1, {4});
      Press(kDecision);
      ASSERT_EQ(scene_.State, TZetShopScene::kBuyQuantity);
      // Ten Up presses from 1 would reach 101, but the quantity stops at the 99 that can be held.
      PressTimes(kUp, 10);
      EXPECT_EQ(scene_.NumberWindow.Quantity, 99);
      EXPECT_EQ(scene_.NumberWindow.Total(), 0);
      Press(kDecision);
      EXPECT_EQ(ZetgPartyInfo->Gold, gold);
      EXPECT_EQ(ZetgPartyInfo->ItemCount(4), 99);
      scene_.Reset();

      // The sell list opens on the item just bought. Selling it is refused and gold and stock stay
      // as they were.
      Open(2, {});
      ASSERT_EQ(scene_.SellWindow.SelectedItem(), 4);
      Press(kDecision);
      EXPECT_EQ(scene_.State, TZetShopScene::kSellList);
      EXPECT_EQ(Sounds(test::kBuzzerSound), 1);
      EXPECT_EQ(ZetgPartyInfo->Gold, gold);
      EXPECT_EQ(ZetgPartyInfo->ItemCount(4), 99);
      scene_.Reset();
    }
  }
}

TEST_F(ShopTest, LeavingWithoutADealLeavesResultOne) {
  struct Case {
    int32_t shopType;
    std::vector<uint32_t> keys;
  };
  // Cancel from the choice; the leave row; cancel in a buy-only list; cancel
  // in the sell list of a buy-and-sell shop, back to the choice, then leave.
  const Case cases[] = {{0, {kCancel}},
                        {0, {kDown, kDown, kDecision}},
                        {1, {kCancel}},
                        {0, {kDown, kDecision, kCancel, kCancel}}};
  for (const Case& c : cases) {
    (*slots_)[1] = 7;
    Open(c.shopType, {kPotion});
    EXPECT_EQ(ResultByte(), 1);
    for (uint32_t key : c.keys) {
      // Checked before each key, so a case never feeds keys after the shop has already closed.
      ASSERT_EQ(ZetgSystem->SceneId, 3);
      // Cursor keys go in as repeating keys and the others as presses, because the scene reads
      // movement from Repeat.
      MainInput->Repeat = key & (kDown | kUp);
      Press(key & ~(kDown | kUp));
      MainInput->Repeat = 0;
    }
    EXPECT_EQ(ZetgSystem->SceneId, 0) << c.shopType << " " << c.keys.size();
    EXPECT_FALSE(scene_.Started);
    EXPECT_EQ(ResultByte(), 1);
  }
}

// In a buy-and-sell shop, cancel in a list goes back to the choice instead of leaving the shop.
TEST_F(ShopTest, CancelInTheListsOfABuyAndSellShopGreetsAgain) {
  Open(0, {kPotion});
  Press(kDecision);
  ASSERT_EQ(scene_.State, TZetShopScene::kBuyList);
  Press(kCancel);
  EXPECT_EQ(scene_.State, TZetShopScene::kCommand);
  EXPECT_EQ(ZetgSystem->SceneId, 3);
}

TEST_F(ShopTest, EachStateSaysItsTermOfTheChosenSet) {
  // Set 2 gets terms T0, T1 and so on, which lets each line be matched to its index.
  for (int i = 0; i < TZetVocabularyShop::kTermCount; ++i) *ZetVocabulary->Shops[2].Term(i) = "T" + std::to_string(i);
  ZetgPartyInfo->Gold = 100;
  ZetgPartyInfo->AddItem(kPotion, 2);
  ZetgSystem->SceneId = 3;
  // The second argument picks term set 2.
  scene_.ArmShop(0, 2, slots_, 1, {kPotion});
  scene_.Update();
  EXPECT_EQ(scene_.TalkLine, "T0");
  // Each step: the keys pressed, the keys repeating, the line afterwards.
  struct Step {
    uint32_t pressed, repeat;
    const char* line;
  };
  // Greeting T0, then T5 in the buy list, T6 for the quantity and T7 when bought. Cancel and an
  // idle frame during the pause leave T7 on screen.
  const Step steps[] = {{kDecision, 0, "T5"}, {kDecision, 0, "T6"}, {kDecision, 0, "T7"}, {kCancel, 0, "T7"},
                        {0, 0, "T7"}};
  for (const Step& step : steps) {
    MainInput->Repeat = step.repeat;
    Press(step.pressed);
    MainInput->Repeat = 0;
    EXPECT_EQ(scene_.TalkLine, step.line);
  }
  WaitFrames(TZetShopScene::kPauseFrames);
  // After the pause, cancel goes back to the choice, now with T1 instead of the first greeting T0.
  // Moving to sell and going through the sell list, the quantity and the sale gives T8, T9 and
  // T10.
  const Step selling[] = {{kCancel, 0, "T1"}, {0, kDown, "T1"}, {kDecision, 0, "T8"}, {kDecision, 0, "T9"},
                          {kDecision, 0, "T10"}};
  for (const Step& step : selling) {
    MainInput->Repeat = step.repeat;
    Press(step.pressed);
    MainInput->Repeat = 0;
    EXPECT_EQ(scene_.TalkLine, step.line);
  }
  // A set that does not exist says nothing.
  scene_.Reset();
  // Term set 3 was never filled, so the talk line stays empty.
  scene_.ArmShop(0, 3, slots_, 1, {kPotion});
  scene_.Update();
  EXPECT_EQ(scene_.TalkLine, "");
}

TEST_F(ShopTest, AFaceOnTheLeftMovesAndShortensTheTalkLines) {
  // The choice rows' cursor box: at TextX + 6, 220 wide with a face on either side, 292 without.
  struct Case {
    bool face;
    int32_t faceRight;
    int32_t textX, textLength, rowX, rowWidth;
  };
  // A face on the left pushes the text to x 80 and cuts each line to 38; a face on the right keeps
  // x 8 at 38; with no face each line is 50 long. Row left is TextX + 6: 86 or 14.
  const Case cases[] = {{true, 0, 80, 38, 86, 220}, {true, 1, 8, 38, 14, 220}, {false, 0, 8, 50, 14, 292}};
  for (const Case& c : cases) {
    const std::string at = std::string(c.face ? "face " : "no face ") + std::to_string(c.faceRight);
    // The face is set through the system's face name with ScriptMessage on; FaceRight 1 puts it on
    // the right.
    ZetgSystem->FaceName = c.face ? "Face" : "";
    ZetgSystem->ScriptMessage = true;
    ZetgSystem->FaceRight = c.faceRight;
    scene_.Reset();
    Open(0, {kPotion});
    EXPECT_EQ(scene_.TextX, c.textX) << at;
    EXPECT_EQ(scene_.TextLength, c.textLength) << at;
    TRect row;
    scene_.TalkWindow.ItemRect(0, row);
    EXPECT_EQ(row.Left, c.rowX) << at;
    EXPECT_EQ(row.Top, 24) << at;
    EXPECT_EQ(row.Right - row.Left, c.rowWidth) << at;
  }
}

TEST_F(ShopTest, EveryStateDraws) {
  ZetgPartyInfo->Gold = 100;
  ZetgPartyInfo->AddItem(kPotion, 1);
  Open(0, {kPotion, kSword});
  // Each step: the keys pressed, the keys repeating, the state afterwards.
  struct Step {
    uint32_t pressed, repeat;
    int32_t state;
  };
  // Buy list, Down repeat onto the sword, quantity, then bought. A key-less frame and a cancel
  // with a repeat during the pause leave the state at kBought.
  const Step steps[] = {
      {kDecision, 0, TZetShopScene::kBuyList},     {0, kDown, TZetShopScene::kBuyList},
      {kDecision, 0, TZetShopScene::kBuyQuantity}, {kDecision, 0, TZetShopScene::kBought},
      {0, 0, TZetShopScene::kBought},              {kCancel, kDown, TZetShopScene::kBought},
  };
  scene_.Draw();
  for (const Step& step : steps) {
    MainInput->Repeat = step.repeat;
    Press(step.pressed);
    MainInput->Repeat = 0;
    EXPECT_EQ(scene_.State, step.state);
    scene_.Draw();
  }
  WaitFrames(TZetShopScene::kPauseFrames);
  // Cancel goes back to the choice and Down moves to sell. The sell list holds the potion and the
  // sword, and Right moves from the first to the second before the sale.
  const Step selling[] = {
      {kCancel, 0, TZetShopScene::kCommand},          {0, kDown, TZetShopScene::kCommand},
      {kDecision, 0, TZetShopScene::kSellList},       {0, kRight, TZetShopScene::kSellList},
      {kDecision, 0, TZetShopScene::kSellQuantity},   {kDecision, 0, TZetShopScene::kSold},
  };
  for (const Step& step : selling) {
    MainInput->Repeat = step.repeat;
    Press(step.pressed);
    MainInput->Repeat = 0;
    EXPECT_EQ(scene_.State, step.state);
    scene_.Draw();
  }
  EXPECT_EQ(ZetgPartyInfo->ItemCount(kSword), 0);
  // The sword bought for 25 sold back for half its price, 12, which leaves 87 gold.
  EXPECT_EQ(ZetgPartyInfo->Gold, 100 - 25 + 12);
}

}  // namespace

}  // namespace kestrel

namespace kestrel {
namespace {

TEST_F(ShopTest, TheSpritesTellWhetherAnItemIsBetterWorseOrAlreadyWorn) {
  constexpr int32_t kDagger = 4, kShield = 5;
  TZetItemItem& dagger = world_.Item(kDagger);
  dagger.Kind = TZetItemItem::kWeapon;
  dagger.Attack = 2;
  TZetItemItem& shield = world_.Item(kShield);
  shield.Kind = TZetItemItem::kShield;
  shield.Defense = 3;
  world_.NewGame();
  struct Case {
    bool twoWeapons;
    // Equipment holds five slots, the two hands first; 0 means nothing is worn there.
    int32_t hand1, hand2;  // equipped weapons
    int32_t item;
    int32_t verdict;  // 0 better, 1 no change, 2 worse, 3 already worn
  };
  // Against the sword's attack 5 the dagger's 2 is worse. With two weapons and a free second hand
  // the dagger counts as better; with both hands holding swords it is worse.
  const Case cases[] = {
      {false, 0, 0, kSword, 0},       {false, kSword, 0, kSword, 3},  {false, kSword, 0, kDagger, 2},
      {false, 0, 0, kShield, 0},      {true, kSword, 0, kDagger, 0},  // better in the free second hand
      {true, kSword, kSword, kDagger, 2},
  };
  for (const Case& c : cases) {
    TZetgPlayerItem& hero = world_.Hero(1);
    hero.TwoWeapons = c.twoWeapons;
    hero.Equipment = {static_cast<uint16_t>(c.hand1), static_cast<uint16_t>(c.hand2), 0, 0, 0};
    const auto before = hero.Equipment;
    // ShopEquipVerdict tries the item on the hero and compares. The next check shows the equipment
    // is put back afterwards.
    EXPECT_EQ(ShopEquipVerdict(hero, *ZetItem->Find(c.item)), c.verdict)
        << c.twoWeapons << " " << c.hand1 << " " << c.hand2 << " " << c.item;
    EXPECT_EQ(hero.Equipment, before) << "the trial is put back";
  }
  world_.Hero(1).TwoWeapons = true;
  // A hero who holds two weapons cannot take a shield, but can still take a weapon.
  EXPECT_FALSE(ShopCanEquip(world_.Hero(1), *ZetItem->Find(kShield)));
  EXPECT_TRUE(ShopCanEquip(world_.Hero(1), *ZetItem->Find(kDagger)));
}

}  // namespace
}  // namespace kestrel
