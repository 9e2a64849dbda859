// The shop scene (scene id 3): buying from the shop's goods and selling from
// the party's inventory, with quantities, prices and the party's gold, while
// the party's sprites show who can equip the item under the cursor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scenes/GameWindows.h"
#include "scenes/ZS_Base.h"
#include "world/ZGD_ScripterShop.h"

namespace kestrel {

class TZetItemItem;
class TZetgPlayerItem;

// The shop's goods with their prices.
class TZetShopBuyItemWindow : public TZetWindow {
 public:
  explicit TZetShopBuyItemWindow(const std::vector<int32_t>& itemIds) : itemIds_(itemIds) {}
  void Setup();
  // Input on, at least one row, then the base refresh.
  void Refresh() override;
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  // The id under the cursor, or 0.
  int32_t SelectedItem() const;

 private:
  const std::vector<int32_t>& itemIds_;
};

// The party's inventory in two columns with the quantities held.
class TZetShopSellItemWindow : public TZetWindow {
 public:
  void Setup();
  // Input on, one row per inventory entry, the cursor kept on an entry, then the base refresh.
  void Refresh() override;
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  // The id under the cursor; 0 with an empty inventory.
  int32_t SelectedItem() const;
};

// The quantity of a purchase or sale and its total price.
class TZetShopItemNumberWindow : public TZetWindow {
 public:
  void Setup();
  void Refresh() override;
  // Right +1, Left -1, Up +10, Down -10, kept within 1..MaxQuantity.
  void Update() override;
  // What the quantity costs or brings.
  int32_t Total() const;

  int32_t ItemId = 0;  // 0: none
  int32_t Quantity = 1;
  int32_t MaxQuantity = 1;
  bool Selling = false;
};

// The shop an event script opens.
class TZetShopScene : public TZetScene, public TZetgShopCall {
 public:
  // States.
  static constexpr int32_t kCommand = 0;
  static constexpr int32_t kBuyList = 1;
  static constexpr int32_t kBuyQuantity = 2;
  static constexpr int32_t kBought = 3;
  static constexpr int32_t kSellList = 4;
  static constexpr int32_t kSellQuantity = 5;
  static constexpr int32_t kSold = 6;
  static constexpr int32_t kPauseFrames = 30;

  TZetShopScene();

  // Not started, every window hidden.
  void Reset() override;
  // One frame: Start on the first, then the state's input.
  void Update() override;
  void Draw() override;
  // The shop command's set-up.
  void ArmShop(int32_t shopType, int32_t termKind, const std::shared_ptr<TZetBranchSlots>& slots, int32_t slot,
               const std::vector<int32_t>& itemIds) override;

  void Start();
  void Leave();
  // The help line and the possessed and equipped counts of an item (0: none).
  void ShowItemInfo(int32_t itemId);
  // The choice of buying, selling or leaving; `again` greets on return.
  void ShowCommand(bool again);
  void EnterBuyList();
  void EnterBuyQuantity();
  void Buy();
  void EnterSellList();
  void EnterSellQuantity();
  void Sell();

  std::vector<int32_t> ItemIds;
  TZetWindow BackWindow;
  TZetWindow TalkWindow;
  TZetHelpWindow HelpWindow;
  TZetShopBuyItemWindow BuyWindow{ItemIds};
  TZetShopSellItemWindow SellWindow;
  TZetShopItemNumberWindow NumberWindow;
  TZetWindow PartyWindow;
  TZetWindow InfoWindow;
  TZetGoldWindow GoldWindow;
  int32_t ShopType = 0;  // 0 buy and sell, 1 buy only, 2 sell only
  int32_t TermKind = 0;  // shop term set 0..2
  TZetResultHandle Result;  // 1 no deal, 0 a deal was made
  bool Started = false;
  int32_t State = kCommand;
  int32_t Countdown = 0;  // frames
  int32_t SoldItem = 0;
  int32_t TextX = 8;
  int32_t TextLength = 50;
  std::string TalkLine;  // the first line the talk window shows, as cut

 private:
  // The shop's term at index 0..10 of its set ("" for a set that does not exist).
  std::string Term(int index) const;
  // The talk window with one line and no cursor.
  void Say(const std::string& text);
  // The party's sprites for an item (0: none).
  void DrawPartySprites(int32_t itemId);
  int32_t lastBuySelection_ = -1;
  int32_t lastSellSelection_ = -1;
};

// Whether a party member can equip an item the shop shows: the item is
// usable by the member, and it is not a shield while the member wields two weapons.
bool ShopCanEquip(const TZetgPlayerItem& hero, const TZetItemItem& item);
// What equipping an equipment item would do to a member who can equip it,
// by the sum of attack, defence, spirit and agility: 0 better, 1 no change,
// 2 worse, 3 already equipped (and not better). The equipment is tried
// without changing the inventory and put back.
int32_t ShopEquipVerdict(TZetgPlayerItem& hero, const TZetItemItem& item);

// The program's shop scene.
extern TZetShopScene* ShopScene;

}  // namespace kestrel
