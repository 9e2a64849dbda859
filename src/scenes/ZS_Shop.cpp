/*
 * Runs the shop screen, a state machine over a command menu, a buy list, a sell list, a quantity
 * window, and short pauses after each deal. ArmShop stores the shop kind, the term set, the item
 * list and a result handle. Start builds every window, then opens the menu or a list and stores
 * "no deal" in the result until a purchase or sale stores "deal". Update acts only on the windows
 * of the current state. Draw paints those windows, plus, outside the sell list, the party's
 * sprites marked by whether each hero can equip the item under the cursor and how it would change
 * the hero's stats.
 */
#include "scenes/ZS_Shop.h"

#include <algorithm>
#include <exception>

#include "data/DataBaseObj.h"
#include "data/ZD_Item.h"
#include "data/ZD_Vocabulary.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_System.h"

namespace kestrel {

TZetShopScene* ShopScene = nullptr;

namespace {

constexpr uint8_t kSceneField = 0;
// No purchase can raise an item's count above 99.
constexpr int32_t kMaxHeld = 99;
// Values stored through the result handle.
constexpr uint8_t kResultDeal = 0, kResultNoDeal = 1;
constexpr int32_t kFacingDown = 2;
// Bytes of talk text per line when no face is shown; with a face the line is cut to 38.
constexpr int32_t kTextLengthWithoutFace = 50;

// Term indices of a shop set.
constexpr int kTermGreeting = 0, kTermGreetingAgain = 1, kTermBuyWord = 2, kTermSellWord = 3, kTermLeaveWord = 4, kTermBuyWhat = 5,
              kTermBuyHowMany = 6, kTermBought = 7, kTermSellWhat = 8, kTermSellHowMany = 9, kTermSold = 10;

// These helpers read 0 when the party or the input does not exist.
int32_t Gold() { return ZetgPartyInfo ? ZetgPartyInfo->Gold : 0; }
int32_t Held(int32_t itemId) { return ZetgPartyInfo ? ZetgPartyInfo->ItemCount(itemId) : 0; }
uint32_t PressedBits() { return MainInput ? MainInput->Pressed : 0; }
// The price the shop deals at: a negative price in the database counts as 0,
// so that neither buying nor selling can give gold.
int32_t PriceOf(int32_t itemId) { return std::max(TZetItem::GetByID(itemId)->Price, 0); }

void ClearAndPresent() {
  if (MainDraw && MainDraw->Board) {
    MainDraw->Board->Clear();
    MainDraw->Flip();
  }
}

}  // namespace

// --- Buy window

void TZetShopBuyItemWindow::Setup() { TZetWindow::Setup(0, 32, 184, 128, false); }

void TZetShopBuyItemWindow::Refresh() {
  SetInputEnabled(true);
  // An empty stock still gets one row; its SelectedItem is 0, which the buy list refuses.
  ItemCount = std::max<int32_t>(1, static_cast<int32_t>(itemIds_.size()));
  TZetWindow::Refresh();
}

void TZetShopBuyItemWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(itemIds_.size())) return;
  const int32_t id = itemIds_[static_cast<size_t>(index)];
  const TZetItemItem& item = *TZetItem::GetByID(id);
  const int32_t price = PriceOf(id);
  // Items the party cannot afford, or already holds 99 of, are drawn in grey (colour 3).
  const int32_t colour = Gold() < price || Held(id) >= kMaxHeld ? 3 : 0;
  DrawText(x, y, item.Name, colour, false);
  DrawText(x + 132, y, FormatInt("%6d", price), colour, false);
}

int32_t TZetShopBuyItemWindow::SelectedItem() const {
  // 0 stands for no item, and the callers test for an id above 0.
  if (CursorIndex < 0 || CursorIndex >= static_cast<int32_t>(itemIds_.size())) return 0;
  return itemIds_[static_cast<size_t>(CursorIndex)];
}

// --- Sell window

void TZetShopSellItemWindow::Setup() {
  ColumnCount = 2;
  TZetWindow::Setup(0, 32, 320, 128, false);
}

void TZetShopSellItemWindow::Refresh() {
  SetInputEnabled(true);
  ItemCount = ZetgPartyInfo ? ZetgPartyInfo->InventoryCount() : 0;
  // After a sale empties the last of five entries, the count drops to 4 and the cursor moves from
  // index 4 to 3. An empty inventory puts it at 0.
  if (CursorIndex >= ItemCount) SetIndex(std::max(0, ItemCount - 1));
  TZetWindow::Refresh();
}

void TZetShopSellItemWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  if (!ZetgPartyInfo || index < 0 || index >= ZetgPartyInfo->InventoryCount()) return;
  const TZetItemItem& item = *TZetItem::GetByID(ZetgPartyInfo->ItemIdAt(index));
  // Items priced 0 or below are greyed, matching the refusal in the sell list.
  const int32_t colour = item.Price <= 0 ? 3 : 0;
  DrawText(x, y, item.Name, colour, false);
  DrawText(x + 120, y, FormatInt("x %2d", ZetgPartyInfo->ItemCountAt(index)), colour, false);
}

int32_t TZetShopSellItemWindow::SelectedItem() const {
  if (!ZetgPartyInfo || CursorIndex < 0 || CursorIndex >= ZetgPartyInfo->InventoryCount()) return 0;
  return ZetgPartyInfo->ItemIdAt(CursorIndex);
}

// --- Number window

void TZetShopItemNumberWindow::Setup() {
  TZetWindow::Setup(0, 32, 184, 128, false);
  SetInputEnabled(true);
  // The cursor box covers the quantity field: x 158, y 40, 12 wide.
  ItemCount = 1;
  LeftMargin = 162;
  TopMargin = 40;
  ItemWidth = 4;
}

int32_t TZetShopItemNumberWindow::Total() const {
  if (ItemId == 0) return 0;
  const int32_t price = PriceOf(ItemId);
  // A sale pays half the price, rounded down: a price of 15 pays 7 each.
  const int64_t each = Selling ? price / 2 : price;
  // The product is computed in 64 bits and clamped to the int32 range.
  return static_cast<int32_t>(std::clamp<int64_t>(each * Quantity, INT32_MIN, INT32_MAX));
}

void TZetShopItemNumberWindow::Refresh() {
  TZetWindow::Refresh();
  // After a deal the item is cleared, and the window shows only its frame with no cursor.
  if (ItemId == 0) {
    SetCursorVisible(false);
    return;
  }
  SetInputEnabled(true);
  RedrawItem(0, true);
  const std::string currency = ZetVocabulary ? ZetVocabulary->Currency : std::string();
  // The total and the currency word move left 6 pixels per byte of the word: with a 1-byte word,
  // the total is drawn at x 122 and the word at x 170.
  const int32_t shift = 6 * static_cast<int32_t>(std::min<size_t>(currency.size(), 64));
  DrawText(8, 40, TZetItem::GetByID(ItemId)->Name, 0, true);
  DrawText(140, 40, "x ", 0, true);
  DrawText(158, 40, FormatInt("%2d", Quantity), 0, true);
  DrawText(128 - shift, 72, FormatInt("%8d", Total()), 0, true);
  DrawText(176 - shift, 72, currency, 1, true);
}

void TZetShopItemNumberWindow::Update() {
  TZetWindow::Update();
  const uint32_t pressed = PressedBits();
  int32_t quantity = Quantity;
  if (pressed & kRightBit) quantity += 1;
  if (pressed & kLeftBit) quantity -= 1;
  if (pressed & kUpBit) quantity += 10;
  if (pressed & kDownBit) quantity -= 10;
  // The quantity is kept within 1 to MaxQuantity: 5 with Up and a maximum of 12 gives 12, and even
  // a maximum of 0 leaves it at 1.
  quantity = std::max(1, std::min(quantity, MaxQuantity));
  if (quantity == Quantity) return;
  Quantity = quantity;
  PlaySystemSound(&TZetgSystem::CursorSound);
  Refresh();
}

// --- Scene

TZetShopScene::TZetShopScene() { Reset(); }

void TZetShopScene::Reset() {
  TZetScene::Reset();
  Started = false;
  for (TZetWindow* window : std::initializer_list<TZetWindow*>{&BackWindow, &TalkWindow, &HelpWindow, &BuyWindow,
                                                                &SellWindow, &NumberWindow, &PartyWindow,
                                                                &InfoWindow, &GoldWindow})
    window->Hide();
}

void TZetShopScene::ArmShop(int32_t shopType, int32_t termKind, const std::shared_ptr<TZetBranchSlots>& slots,
                            int32_t slot, const std::vector<int32_t>& itemIds) {
  ShopType = shopType;
  TermKind = termKind;
  // Start and each deal store their result through this handle.
  Result = TZetResultHandle(slots, slot);
  ItemIds = itemIds;
}

std::string TZetShopScene::Term(int index) const {
  // A set that does not exist reads as an empty one.
  TZetVocabularyShop* set = ZetVocabulary ? ZetVocabulary->ShopSet(TermKind) : nullptr;
  if (set == nullptr) return std::string();
  const std::string* term = set->Term(index);
  return term ? *term : std::string();
}

void TZetShopScene::Say(const std::string& text) {
  TalkWindow.SetCursorVisible(false);
  // With no items, the talk window shows a single line of text and no menu cursor.
  TalkWindow.ItemCount = 0;
  TalkWindow.Refresh();
  // The line is cut to TextLength bytes.
  TalkLine = text.substr(0, static_cast<size_t>(TextLength));
  TalkWindow.DrawText(TextX, 8, TalkLine, 0, true);
}

void TZetShopScene::Start() {
  // 1.
  ClearAndPresent();
  BackWindow.Setup(0, 32, 320, 128, false);
  TalkWindow.Setup(0, 160, 320, 80, false);
  HelpWindow.Setup(0, 0, 320, 32, false);
  BuyWindow.Setup();
  SellWindow.Setup();
  NumberWindow.Setup();
  NumberWindow.ItemId = 0;
  PartyWindow.Setup(184, 32, 136, 48, false);
  InfoWindow.Setup(184, 80, 136, 48, false);
  GoldWindow.SetupAndRefresh(184, 128, 136, 32, false);
  // The last selections start at -1, so the first list update shows the item info at once.
  lastBuySelection_ = -1;
  lastSellSelection_ = -1;
  SoldItem = 0;
  Countdown = 0;
  // 2.
  const bool faceLeft = ZetgSystem && ZetgSystem->FaceVisible() && ZetgSystem->FaceRight == 0;
  const bool face = ZetgSystem && ZetgSystem->FaceVisible();
  TextX = faceLeft ? 80 : 8;
  TextLength = face ? 38 : kTextLengthWithoutFace;
  // 3.
  Started = true;
  // Shop type 1 only buys, type 2 only sells, and any other type opens the three-way menu.
  if (ShopType == 1)
    EnterBuyList();
  else if (ShopType == 2)
    EnterSellList();
  else
    ShowCommand(false);
  // 4.
  Result.Store(kResultNoDeal);
  // 5. The sprites draw at once; a sheet that cannot be read stays blank.
  if (TZetCharSetGraphic* cache = ZetgMap ? ZetgMap->CharSetGraphic() : nullptr) {
    for (int32_t i = 0; ZetgPartyInfo && i < ZetgPartyInfo->MemberCount(); ++i) {
      const std::string name = ZetgPartyInfo->Member(i)->SpriteName();
      if (name.empty()) continue;
      try {
        // The party's sprite sheets are acquired here so DrawPartySprites finds them. A sheet that
        // throws is skipped, and IndexOf later fails to find it.
        cache->Acquire(name);
      } catch (const std::exception&) {
      }
    }
  }
  // 6.
  FadeIn(20.0);
}

void TZetShopScene::Leave() {
  FadeOut(20.0);
  ClearAndPresent();
  Reset();
  SetSceneId(kSceneField);
}

void TZetShopScene::ShowItemInfo(int32_t itemId) {
  // Id 0 clears the help line and shows both counts as 0.
  HelpWindow.SetText(itemId > 0 ? TZetItem::GetByID(itemId)->Description : std::string());
  InfoWindow.Refresh();
  InfoWindow.DrawText(8, 8, ZetVocabulary ? ZetVocabulary->Possessed : std::string(), 1, true);
  InfoWindow.DrawText(8, 24, ZetVocabulary ? ZetVocabulary->Equipped : std::string(), 1, true);
  const int32_t held = itemId > 0 ? Held(itemId) : 0;
  const int32_t equipped = itemId > 0 && ZetgPartyInfo ? ZetgPartyInfo->EquippedCount(itemId) : 0;
  InfoWindow.DrawText(116, 8, FormatInt("%2d", held), 0, true);
  InfoWindow.DrawText(116, 24, FormatInt("%2d", equipped), 0, true);
}

void TZetShopScene::ShowCommand(bool again) {
  State = kCommand;
  HelpWindow.SetText(std::string());
  const size_t cut = static_cast<size_t>(TextLength);
  // Three menu rows start at y 24, 16 apart, matching the buy, sell and leave lines drawn below.
  TalkWindow.ItemCount = 3;
  TalkWindow.LeftMargin = TextX + 10;
  // A face on either side narrows the rows (the text is then cut shorter too).
  const bool face = TextLength < kTextLengthWithoutFace;
  // The rows are 212 pixels wide with a face and 284 without.
  TalkWindow.ItemWidth = (face ? 220 : 292) - 8;
  TalkWindow.TopMargin = 24;
  TalkWindow.Refresh();
  // A return from a list uses the second greeting.
  TalkLine = Term(again ? kTermGreetingAgain : kTermGreeting).substr(0, cut);
  TalkWindow.DrawText(TextX, 8, TalkLine, 0, true);
  TalkWindow.DrawText(TextX, 24, ("  " + Term(kTermBuyWord)).substr(0, cut), 0, true);
  TalkWindow.DrawText(TextX, 40, ("  " + Term(kTermSellWord)).substr(0, cut), 0, true);
  TalkWindow.DrawText(TextX, 56, ("  " + Term(kTermLeaveWord)).substr(0, cut), 0, true);
  TalkWindow.SetInputEnabled(true);
}

void TZetShopScene::EnterBuyList() {
  State = kBuyList;
  Say(Term(kTermBuyWhat));
  BuyWindow.Refresh();
  lastBuySelection_ = BuyWindow.SelectedItem();
  ShowItemInfo(lastBuySelection_);
}

void TZetShopScene::EnterBuyQuantity() {
  State = kBuyQuantity;
  Say(Term(kTermBuyHowMany));
  const int32_t id = BuyWindow.SelectedItem();
  const int32_t price = PriceOf(id);
  NumberWindow.Selling = false;
  NumberWindow.ItemId = id;
  NumberWindow.Quantity = 1;
  // Gold of 250 at price 30 with 95 held gives min(8, 99 - 95) = 4. An item priced 0 is limited
  // only by the 99 cap.
  NumberWindow.MaxQuantity = std::min(price < 1 ? kMaxHeld : Gold() / price, kMaxHeld - Held(id));
  NumberWindow.Refresh();
}

void TZetShopScene::Buy() {
  const int32_t id = NumberWindow.ItemId;
  if (ZetgPartyInfo) {
    // The total is taken before NumberWindow.ItemId is cleared below, since Total reads that id.
    ZetgPartyInfo->SubGold(NumberWindow.Total());
    ZetgPartyInfo->AddItem(id, NumberWindow.Quantity);
  }
  State = kBought;
  Say(Term(kTermBought));
  GoldWindow.Refresh();
  ShowItemInfo(id);
  BuyWindow.Refresh();
  Result.Store(kResultDeal);
  NumberWindow.ItemId = 0;
  NumberWindow.Refresh();
  // The bought message stays for kPauseFrames updates, then the buy list returns.
  Countdown = kPauseFrames;
}

void TZetShopScene::EnterSellList() {
  State = kSellList;
  Say(Term(kTermSellWhat));
  SellWindow.Refresh();
  lastSellSelection_ = SellWindow.SelectedItem();
  ShowItemInfo(lastSellSelection_);
}

void TZetShopScene::EnterSellQuantity() {
  State = kSellQuantity;
  Say(Term(kTermSellHowMany));
  const int32_t id = SellWindow.SelectedItem();
  NumberWindow.Selling = true;
  NumberWindow.ItemId = id;
  NumberWindow.Quantity = 1;
  // A sale can take every item held, up to what the party has.
  NumberWindow.MaxQuantity = Held(id);
  NumberWindow.Refresh();
  // Sell and Draw use SoldItem after the number window's item is cleared.
  SoldItem = id;
}

void TZetShopScene::Sell() {
  if (ZetgPartyInfo) {
    ZetgPartyInfo->AddGold(NumberWindow.Total());
    ZetgPartyInfo->RemoveItem(SoldItem, NumberWindow.Quantity);
  }
  State = kSold;
  Say(Term(kTermSold));
  GoldWindow.Refresh();
  Result.Store(kResultDeal);
  ShowItemInfo(SoldItem);
  SellWindow.Refresh();
  NumberWindow.ItemId = 0;
  NumberWindow.Refresh();
  Countdown = kPauseFrames;
}

void TZetShopScene::Update() {
  if (!Started) {
    Start();
    return;
  }
  const uint32_t pressed = PressedBits();
  const bool decision = (pressed & kDecisionBit) != 0;
  const bool cancel = (pressed & kCancelBit) != 0;
  // Cancel in a list: back to the choice in a buy-and-sell shop, else out.
  const auto backFromList = [this] {
    PlaySystemSound(&TZetgSystem::CancelSound);
    if (ShopType == 0)
      ShowCommand(true);
    else
      Leave();
  };
  switch (State) {
    case kCommand:
      TalkWindow.Update();
      if (decision) {
        PlaySystemSound(&TZetgSystem::DecisionSound);
        if (TalkWindow.CursorIndex == 0)
          EnterBuyList();
        else if (TalkWindow.CursorIndex == 1)
          EnterSellList();
        else
          Leave();
      } else if (cancel) {
        PlaySystemSound(&TZetgSystem::CancelSound);
        Leave();
      }
      break;
    case kBuyList: {
      BuyWindow.Update();
      const int32_t id = BuyWindow.SelectedItem();
      // The help line and the counts are redrawn only when the selection changes.
      if (id != lastBuySelection_) {
        lastBuySelection_ = id;
        ShowItemInfo(id);
      }
      if (decision) {
        // These are the same tests that grey an item in the buy list, so the quantity window opens
        // with a maximum of at least 1.
        if (id > 0 && Gold() >= PriceOf(id) && Held(id) < kMaxHeld) {
          PlaySystemSound(&TZetgSystem::DecisionSound);
          EnterBuyQuantity();
        } else {
          PlaySystemSound(&TZetgSystem::BuzzerSound);
        }
      } else if (cancel) {
        backFromList();
      }
      break;
    }
    case kBuyQuantity:
      NumberWindow.Update();
      if (decision) {
        PlaySystemSound(&TZetgSystem::DecisionSound);
        Buy();
      } else if (cancel) {
        PlaySystemSound(&TZetgSystem::CancelSound);
        EnterBuyList();
      }
      break;
    case kBought:
      // Each update counts down once, so the pause lasts kPauseFrames frames.
      if (--Countdown <= 0) EnterBuyList();
      break;
    case kSellList: {
      SellWindow.Update();
      const int32_t id = SellWindow.SelectedItem();
      if (id != lastSellSelection_) {
        lastSellSelection_ = id;
        ShowItemInfo(id);
      }
      if (decision) {
        // PriceOf turns negative prices into 0, so items priced 0 or below buzz.
        if (id > 0 && PriceOf(id) != 0) {
          PlaySystemSound(&TZetgSystem::DecisionSound);
          EnterSellQuantity();
        } else {
          PlaySystemSound(&TZetgSystem::BuzzerSound);
        }
      } else if (cancel) {
        backFromList();
      }
      break;
    }
    case kSellQuantity:
      // The quantity of a sale changes as that of a purchase does.
      NumberWindow.Update();
      if (decision) {
        PlaySystemSound(&TZetgSystem::DecisionSound);
        Sell();
      } else if (cancel) {
        PlaySystemSound(&TZetgSystem::CancelSound);
        EnterSellList();
      }
      break;
    case kSold:
      if (--Countdown <= 0) EnterSellList();
      break;
    default:
      break;
  }
}

bool ShopCanEquip(const TZetgPlayerItem& hero, const TZetItemItem& item) {
  // A hero holding two weapons cannot take a shield.
  return hero.IsItemUsable(item) && !(item.Kind == TZetItemItem::kShield && hero.TwoWeapons);
}

int32_t ShopEquipVerdict(TZetgPlayerItem& hero, const TZetItemItem& item) {
  // Verdict 0 means the item raises the stat total and 2 that it lowers it. On an equal total, 3
  // means the hero already has the item equipped and 1 that it does not.
  int32_t verdict = hero.IsEquipped(item.ID) ? 3 : 1;
  const auto saved = hero.Equipment;
  const int32_t before = hero.StatTotal();
  hero.SetEquipmentRaw(item.EquipSlot(), item.ID);
  const int32_t after = hero.StatTotal();
  // The hero's equipment is put back after each trial, so the verdict leaves the hero unchanged.
  hero.Equipment = saved;
  if (after > before) verdict = 0;
  if (after < before) verdict = 2;
  // A hero with two weapons may hold it in the second hand too.
  if (item.Kind == TZetItemItem::kWeapon && hero.TwoWeapons) {
    hero.SetEquipmentRaw(1, item.ID);
    const int32_t second = hero.StatTotal();
    hero.Equipment = saved;
    // A gain in the second hand alone still counts as better.
    if (second > before) verdict = 0;
  }
  return verdict;
}

void TZetShopScene::DrawPartySprites(int32_t itemId) {
  TZetCharSetGraphic* cache = ZetgMap ? ZetgMap->CharSetGraphic() : nullptr;
  if (!cache || !ZetgPartyInfo || !MainDraw || !MainDraw->Board) return;
  const int32_t frameCount = ZetgSystem ? ZetgSystem->FrameCount : 0;
  const TZetItemItem* item = itemId > 0 ? TZetItem::GetByID(itemId) : nullptr;
  TZetSystemGraphic* graphic = ZetgSystem ? ZetgSystem->SystemGraphic() : nullptr;
  const bool wasGrey = cache->Grey;
  // At most four members are drawn, 32 pixels apart from x 200.
  for (int32_t i = 0; i < std::min(4, ZetgPartyInfo->MemberCount()); ++i) {
    TZetgPlayerItem& hero = *ZetgPartyInfo->Member(i);
    const bool canEquip = item == nullptr || ShopCanEquip(hero, *item);
    const int position = cache->IndexOf(hero.SpriteName());
    if (position >= 0) {
      cache->Grey = !canEquip;
      // Heroes who can equip the item walk through four frames, one every 12 frames. The others
      // stand still on frame 1 and are drawn grey.
      const int32_t frame = canEquip ? (frameCount / 12) % 4 : 1;
      cache->DrawCharacter(*MainDraw->Board, 200 + 32 * i, 68, position, hero.SpriteIndex(), kFacingDown, frame, 0);
      cache->Grey = wasGrey;
    }
    // The icon is skipped when there is no item, when the hero cannot equip it, when it has no
    // equipment slot, or when there is no system graphic.
    if (item == nullptr || !canEquip || item->EquipSlot() < 0 || graphic == nullptr) continue;
    const int32_t verdict = ShopEquipVerdict(hero, *item);
    graphic->DrawSmallIcon(208 + 32 * i, 60, verdict, (frameCount / 8) % 4);
  }
}

void TZetShopScene::Draw() {
  if (!Started) return;
  HelpWindow.Paint();
  if (State == kCommand) {
    BackWindow.Paint();
    TalkWindow.Paint();
  } else {
    TalkWindow.Paint();
    if (State == kBuyList) BuyWindow.Paint();
    if (State == kSellList) SellWindow.Paint();
    if (State == kBuyQuantity || State == kBought || State == kSellQuantity || State == kSold) NumberWindow.Paint();
    // The sell list takes the full width, so the party, info and gold windows and the sprites are
    // left out.
    if (State != kSellList) {
      PartyWindow.Paint();
      InfoWindow.Paint();
      GoldWindow.Paint();
      // During a sale and its pause the sprites judge the item being sold; otherwise they judge
      // the buy cursor's item.
      DrawPartySprites(State == kSellQuantity || State == kSold ? SoldItem : BuyWindow.SelectedItem());
    }
  }
  if (ZetgSystem && ZetgSystem->FaceVisible() && MainDraw && MainDraw->Board) {
    TGlimmerSheet& face = ZetgSystem->FaceSheet;
    // The face sits inside the talk window, at x 256 when it is on the right and at x 16
    // otherwise.
    if (face.Width() > 0)
      MainDraw->Board->Draw(ZetgSystem->FaceRight != 0 ? 256 : 16, 176, face, face.BoundsRect());
  }
}

}  // namespace kestrel
