// Teleport, escape and switch skills used from the menu: the teleport list,
// the price in SP or in items, the skill's sound, the transfer of the party
// and the slow return to the map; the refusals that keep everything as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "data/ZD_Animation.h"
#include "data/ZD_MapTree.h"
#include "scenes/WindowFixtures.h"
#include "scenes/ZS_Field.h"
#include "scenes/ZS_Menu.h"
#include "world/HeroFixtures.h"
#include "world/MapWorldFixtures.h"
#include "world/ZGD_Party.h"
#include "world/ZGD_Teleport.h"

namespace kestrel {

namespace {

using test::HeadlessStage;

constexpr uint32_t kDecision = 0x10;
constexpr uint32_t kCancel = 0x20;
constexpr int32_t kHealSkill = 1, kTeleportSkill = 2, kEscapeSkill = 3, kSwitchSkill = 4;
constexpr int32_t kPotion = 1, kTeleportScroll = 2;

// A teleport list that records the texts its entries draw.
class RecordingTeleportWindow : public TZetTeleportWindow {
 public:
  void DrawText(int32_t x, int32_t y, std::string_view text, int32_t colour, bool immediate) override {
    texts.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::string(text) + " c" +
                    std::to_string(colour) + (immediate ? " now" : ""));
    TZetTeleportWindow::DrawText(x, y, text, colour, immediate);
  }
  std::vector<std::string> texts;
};

// An item list that records the texts its entries draw.
class RecordingItemWindow : public TZetItemWindow {
 public:
  void DrawText(int32_t, int32_t, std::string_view text, int32_t colour, bool) override {
    texts.push_back(std::string(text) + " c" + std::to_string(colour));
  }
  std::vector<std::string> texts;
};

class MenuTeleportTest : public ::testing::Test {
 protected:
  MenuTeleportTest() {
    for (int i = 0; i < TZetSystem::kSoundCount; ++i) ZetSystem->Sounds[i].Name = "DbSound" + std::to_string(i + 1);
    ZetSystem->MenuCommands = {1, 2};
    ZetSystem->MenuCommandCount = 2;
    world_.MakeHeroes(2);
    world_.SetInitialParty({1, 2});
    TZetSkillItem& heal = world_.Skill(kHealSkill);
    heal.Name = "Heal";
    heal.Scope = 3;
    heal.AffectsHp = true;
    heal.Power = 30;
    heal.SpCost = 1;
    TZetSkillItem& teleport = world_.Skill(kTeleportSkill);
    teleport.Name = "Teleport";
    teleport.Kind = TZetSkillItem::kTeleport;
    teleport.SpCost = 5;
    teleport.Sound.Name = "Whoosh";
    TZetSkillItem& escape = world_.Skill(kEscapeSkill);
    escape.Name = "Escape";
    escape.Kind = TZetSkillItem::kEscape;
    escape.SpCostType = 1;
    escape.SpCostPercent = 50;  // 10 of 20
    escape.Sound.Name = "Flee";
    TZetSkillItem& toggle = world_.Skill(kSwitchSkill);
    toggle.Name = "Signal";
    toggle.Kind = TZetSkillItem::kSwitch;
    toggle.SwitchID = 9;
    toggle.SpCost = 3;
    toggle.Sound.Name = "Bell";
    TZetItemItem& potion = world_.Item(kPotion);
    potion.Name = "Potion";
    potion.Kind = TZetItemItem::kMedicine;
    potion.HpPoints = 10;
    TZetItemItem& scroll = world_.Item(kTeleportScroll);
    scroll.Name = "Scroll";
    scroll.Kind = TZetItemItem::kSkillItem;
    scroll.SkillID = kTeleportSkill;
    world_.NewGame();
    ZetgSystem->SetAudio(&world_.audio);
    ZetgSystem->SceneId = 1;
    ZetgSystem->TeleportAllowed = true;
    ZetgSystem->EscapeAllowed = true;
    for (int32_t skill : {kHealSkill, kTeleportSkill, kEscapeSkill, kSwitchSkill}) world_.Hero(1).LearnSkill(skill);
    ZetgPartyInfo->AddItem(kPotion, 1);
    ZetgPartyInfo->AddItem(kTeleportScroll, 2);
    for (auto [id, name] : {std::pair{3, "Harbour"}, std::pair{7, "Peak"}, std::pair{2, "Plain"}})
      tree_.GetOrAdd(id)->Name = name;
    ZetgTeleport->SetTarget(3, 4, 5, false, 0);
    ZetgTeleport->SetTarget(7, 8, 9, true, 12);
    TZetgTeleportItem& escapePoint = ZetgTeleport->EscapeTarget();
    escapePoint.MapId = 2;
    escapePoint.X = 10;
    escapePoint.Y = 11;
    // The field scene made itself the transfer; the transfer is recorded instead.
    oldTransfer_ = ZetgWorld.FieldTransfer;
    ZetgWorld.FieldTransfer = &transfer_;
    menu_.Update();  // start
  }
  ~MenuTeleportTest() override { ZetgWorld.FieldTransfer = oldTransfer_; }

  int Sounds(const std::string& name) const { return HeadlessStage::SoundCount(world_.audio, name); }
  void Press(uint32_t bits) {
    MainInput->Pressed = bits;
    menu_.Update();
    MainInput->Pressed = 0;
  }
  // The skill list of the first member with the cursor on `skill`.
  void OpenSkill(int32_t skill) {
    ASSERT_EQ(menu_.State, TZetMenuScene::kMain);
    menu_.CommandWindow.SetIndex(1);
    Press(kDecision);
    menu_.PartyPanel.SetIndex(0);
    Press(kDecision);
    ASSERT_EQ(menu_.State, TZetMenuScene::kSkillList);
    for (int32_t i = 0; i < menu_.SkillWindow.ItemCount; ++i)
      if (menu_.SkillWindow.SkillAt(i) == skill) menu_.SkillWindow.SetIndex(i);
    ASSERT_EQ(menu_.SkillWindow.SelectedSkill(), skill);
  }
  // The item list with the cursor on `item`.
  void OpenItem(int32_t item) {
    ASSERT_EQ(menu_.State, TZetMenuScene::kMain);
    menu_.CommandWindow.SetIndex(0);
    Press(kDecision);
    ASSERT_EQ(menu_.State, TZetMenuScene::kItemList);
    for (int32_t i = 0; i < menu_.ItemWindow.ItemCount; ++i) {
      menu_.ItemWindow.SetIndex(i);
      if (menu_.ItemWindow.SelectedItemId() == item) return;
    }
    FAIL() << "item " << item << " is not listed";
  }
  TZetgPlayerItem& Hero(int32_t id) { return world_.Hero(id); }

  HeadlessStage stage_;
  testing::HeroWorld world_;
  TZetMapTree tree_;
  testing::ScopedGlobal<TZetMapTree> treeScope_{MapTree, &tree_};
  TZetFieldScene field_;
  testing::ScopedGlobal<TZetFieldScene> fieldScope_{FieldScene, &field_};
  testing::CallLog log_;
  testing::FakeTransfer transfer_{log_};
  TZetgFieldTransfer* oldTransfer_ = nullptr;
  TZetMenuScene menu_;
};

// A teleport skill from the skill list: the list of the targets' map names,
// then the chosen one; the user pays SP, the skill's sound plays, the menu
// leaves fast and the map fades in slowly with the party moved and facing down.
TEST_F(MenuTeleportTest, ATeleportSkillListsTheTargetsAndMovesThePartyToTheChosenOne) {
  OpenSkill(kTeleportSkill);
  Press(kDecision);
  ASSERT_EQ(menu_.State, TZetMenuScene::kTeleportList);
  const TZetTeleportWindow& list = menu_.TeleportWindow;
  EXPECT_EQ(list.ItemCount, 2);  // the escape point is not listed
  EXPECT_EQ(list.ColumnCount, 2);
  EXPECT_EQ(std::vector<int32_t>({list.X, list.Y, list.Width, list.Height}),
            std::vector<int32_t>({0, 160, 320, 80}));
  EXPECT_TRUE(list.InputEnabled);
  EXPECT_FALSE(menu_.SkillWindow.Visible());
  EXPECT_EQ(Hero(1).Sp, 20);  // nothing paid yet
  EXPECT_EQ(Sounds("Whoosh"), 0);

  menu_.TeleportWindow.SetIndex(1);
  const int waits = stage_.display.FrameWaits();
  Press(kDecision);
  EXPECT_EQ(log_, (testing::CallLog{"teleport 7 8 9 3", "execute"}));
  EXPECT_EQ(ZetgSystem->GetSwitch(12), 1);  // the target's arrival switch
  EXPECT_EQ(Hero(1).Sp, 15);
  EXPECT_EQ(Sounds("Whoosh"), 1);
  EXPECT_EQ(Sounds("DbSound4"), 0);
  EXPECT_EQ(ZetgSystem->SceneId, 0);
  EXPECT_FALSE(menu_.Started);
  // 25 frames out at step 4, 50 frames in at step 2; the map does not fade in again.
  EXPECT_EQ(stage_.display.FrameWaits() - waits, 75);
  EXPECT_TRUE(field_.Started);
  EXPECT_EQ(MainDraw->Board->Brightness, 100);
}

// A target whose map the tree does not know is listed blank and still chosen;
// a teleport item pays with one use of the item, not with SP.
TEST_F(MenuTeleportTest, ATeleportItemPaysWithTheItemAndAnUnnamedTargetIsBlank) {
  ZetgTeleport->SetTarget(5, 1, 2, false, 0);  // map 5 has no node: between 3 and 7
  OpenItem(kTeleportScroll);
  Press(kDecision);
  ASSERT_EQ(menu_.State, TZetMenuScene::kTeleportList);
  EXPECT_EQ(menu_.TeleportWindow.ItemCount, 3);
  menu_.TeleportWindow.SetIndex(1);
  Press(kDecision);
  EXPECT_EQ(log_, (testing::CallLog{"teleport 5 1 2 3", "execute"}));
  EXPECT_EQ(ZetgPartyInfo->ItemCount(kTeleportScroll), 1);
  EXPECT_EQ(Hero(1).Sp, 20);
  EXPECT_EQ(Sounds("Whoosh"), 1);
  EXPECT_EQ(ZetgSystem->SceneId, 0);
}

// The entries are the map-tree names of the targets' maps in two columns, in
// the order of the map IDs; a map the tree does not know leaves its entry blank.
TEST_F(MenuTeleportTest, TheTeleportListNamesTheTargetsMapsInTwoColumns) {
  ZetgTeleport->SetTarget(5, 1, 2, false, 0);
  ZetgTeleport->SetTarget(9, 1, 2, false, 0);
  tree_.GetOrAdd(9)->Name = "Cave";
  RecordingTeleportWindow list;
  list.SetupList();
  EXPECT_EQ(list.ItemCount, 4);
  TRect left, right;
  list.ContentItemRect(0, left);
  list.ContentItemRect(1, right);
  const std::string l = std::to_string(left.Left + 4), r = std::to_string(right.Left + 4);
  EXPECT_EQ(list.texts, (std::vector<std::string>{l + ",8 Harbour c0", l + ",24 Peak c0", r + ",24 Cave c0"}));
  EXPECT_GT(right.Left, left.Left);
}

// Cancel in the teleport list goes back to the list it came from, at the
// entry it left, with nothing paid and nobody moved.
TEST_F(MenuTeleportTest, CancellingTheTeleportListGoesBackToTheListItCameFrom) {
  OpenSkill(kTeleportSkill);
  const int32_t cursor = menu_.SkillWindow.CursorIndex;
  Press(kDecision);
  ASSERT_EQ(menu_.State, TZetMenuScene::kTeleportList);
  Press(kCancel);
  EXPECT_EQ(menu_.State, TZetMenuScene::kSkillList);
  EXPECT_EQ(menu_.SkillWindow.CursorIndex, cursor);
  EXPECT_TRUE(menu_.SkillWindow.Visible());
  EXPECT_FALSE(menu_.TeleportWindow.Visible());
  Press(kCancel);
  ASSERT_EQ(menu_.State, TZetMenuScene::kMain);

  OpenItem(kTeleportScroll);
  const int32_t itemCursor = menu_.ItemWindow.CursorIndex;
  Press(kDecision);
  ASSERT_EQ(menu_.State, TZetMenuScene::kTeleportList);
  Press(kCancel);
  EXPECT_EQ(menu_.State, TZetMenuScene::kItemList);
  EXPECT_EQ(menu_.ItemWindow.CursorIndex, itemCursor);
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(Hero(1).Sp, 20);
  EXPECT_EQ(ZetgPartyInfo->ItemCount(kTeleportScroll), 2);
  EXPECT_EQ(Sounds("DbSound3"), 3);  // the cancel sound: two lists left, one list closed
  EXPECT_EQ(Sounds("Whoosh"), 0);
}

// An escape skill needs no list: paid by percentage, it takes the party to the
// escape point at once. A switch skill turns its switch on and leaves normally.
TEST_F(MenuTeleportTest, EscapeGoesToTheEscapePointAndASwitchSkillTurnsItsSwitchOn) {
  OpenSkill(kEscapeSkill);
  int waits = stage_.display.FrameWaits();
  Press(kDecision);
  EXPECT_EQ(log_, (testing::CallLog{"teleport 2 10 11 3", "execute"}));
  EXPECT_EQ(Hero(1).Sp, 10);
  EXPECT_EQ(Sounds("Flee"), 1);
  EXPECT_EQ(ZetgSystem->SceneId, 0);
  EXPECT_EQ(stage_.display.FrameWaits() - waits, 75);
  EXPECT_TRUE(field_.Started);

  ZetgSystem->SceneId = 1;
  field_.Started = false;
  log_.clear();
  menu_.Update();  // start again
  OpenSkill(kSwitchSkill);
  waits = stage_.display.FrameWaits();
  Press(kDecision);
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(ZetgSystem->GetSwitch(9), 1);
  EXPECT_EQ(Hero(1).Sp, 7);
  EXPECT_EQ(Sounds("Bell"), 1);
  EXPECT_EQ(ZetgSystem->SceneId, 0);
  EXPECT_EQ(stage_.display.FrameWaits() - waits, 5);  // a normal leave; the map fades in itself
  EXPECT_FALSE(field_.Started);
}

// Teleport and escape land the party facing down (move direction and facing),
// also when a move route has locked its facing; the lock itself stays.
TEST_F(MenuTeleportTest, TeleportAndEscapeLandThePartyFacingDownEvenWithALockedFacing) {
  ZetgWorld.FieldTransfer = &field_;  // the field scene carries the transfer out
  constexpr uint8_t kFaceLeft = 15, kLockFacing = 26;
  struct Case {
    const char* what;
    int32_t skill;
    bool locked;
    int32_t map, x, y;
  };
  const Case cases[] = {
      {"teleport, facing free", kTeleportSkill, false, 3, 4, 5},
      {"teleport, facing locked", kTeleportSkill, true, 3, 4, 5},
      {"escape, facing locked", kEscapeSkill, true, 2, 10, 11},
  };
  TZetgParty& party = *ZetgParty;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The party stands on the target's map (the map is not entered again),
    // turned left by a route that then locks its facing.
    party.SetMapId(c.map);
    party.SetCell(1, 1);
    std::vector<uint8_t> route{kFaceLeft};
    if (c.locked) route.push_back(kLockFacing);
    party.ForceMoveRoute(route.data(), route.size(), 3, false, false);
    for (int frame = 0; frame < 120 && party.RouteForced; ++frame) {
      party.UpdatedThisFrame = false;
      party.Update();
    }
    ASSERT_FALSE(party.RouteForced);
    ASSERT_EQ(party.Facing, TZetgCharacter::kLeft);
    ASSERT_EQ(party.FixedFacing, c.locked);
    ZetgSystem->SceneId = 1;
    field_.Started = false;
    menu_.Update();  // start
    OpenSkill(c.skill);
    Press(kDecision);
    if (c.skill == kTeleportSkill) {
      ASSERT_EQ(menu_.State, TZetMenuScene::kTeleportList);
      menu_.TeleportWindow.SetIndex(0);
      Press(kDecision);
    }
    EXPECT_EQ(ZetgSystem->SceneId, 0);
    EXPECT_EQ(std::vector<int32_t>({party.MapId(), party.X(), party.Y()}), std::vector<int32_t>({c.map, c.x, c.y}));
    EXPECT_EQ(party.MoveDirection, TZetgCharacter::kDown);
    EXPECT_EQ(party.Facing, TZetgCharacter::kDown);
    EXPECT_EQ(party.FixedFacing, c.locked);
    party.FixedFacing = false;
    Hero(1).Sp = 20;
  }
}

// A normal skill that takes effect plays the first cue sound of its battle
// animation that is not silent; one without effect plays the buzzer only.
TEST_F(MenuTeleportTest, AHealingSkillPlaysItsAnimationsFirstAudibleCue) {
  TZetAnimationItem& animation = *ZetAnimation->GetOrAdd(4);
  for (auto [id, name] : {std::pair{1, "(OFF)"}, std::pair{2, "Chime"}, std::pair{3, "Bang"}})
    animation.Cues.GetOrAdd(id)->Sound.Name = name;
  world_.Skill(kHealSkill).BattleAnimation = 4;
  struct Case {
    const char* what;
    int32_t hp;  // the second member's HP before
    int chimes, buzzers;
  };
  const Case cases[] = {{"wounded", 40, 1, 0}, {"unhurt", 100, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hero(2).Hp = c.hp;
    const int chimes = Sounds("Chime"), buzzers = Sounds("DbSound4");
    OpenSkill(kHealSkill);
    Press(kDecision);
    ASSERT_EQ(menu_.State, TZetMenuScene::kSkillTarget);
    menu_.TargetPanel.SetIndex(1);
    Press(kDecision);
    EXPECT_EQ(Sounds("Chime") - chimes, c.chimes);
    EXPECT_EQ(Sounds("DbSound4") - buzzers, c.buzzers);
    Press(kCancel);
    Press(kCancel);
  }
  EXPECT_EQ(Sounds("Bang"), 0);
  EXPECT_EQ(Sounds("(OFF)"), 0);
}

// Refused uses play the buzzer and change nothing: no target registered, no
// escape point, too little SP, teleporting or escaping forbidden.
TEST_F(MenuTeleportTest, RefusedTeleportsAndEscapesPlayTheBuzzerAndKeepEverything) {
  struct Case {
    const char* what;
    int32_t skill;
    void (*arrange)(TZetgPlayerItem& user);
  };
  const Case cases[] = {
      {"no target registered", kTeleportSkill,
       [](TZetgPlayerItem&) {
         ZetgTeleport->RemoveTarget(3);
         ZetgTeleport->RemoveTarget(7);
       }},
      {"no escape point", kEscapeSkill, [](TZetgPlayerItem&) { ZetgTeleport->EscapeTarget().MapId = 0; }},
      {"too little SP to teleport", kTeleportSkill, [](TZetgPlayerItem& user) { user.Sp = 4; }},
      {"too little SP to escape", kEscapeSkill, [](TZetgPlayerItem& user) { user.Sp = 9; }},
      {"teleporting forbidden", kTeleportSkill, [](TZetgPlayerItem&) { ZetgSystem->TeleportAllowed = false; }},
      {"escaping forbidden", kEscapeSkill, [](TZetgPlayerItem&) { ZetgSystem->EscapeAllowed = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(menu_.State, TZetMenuScene::kMain);
    c.arrange(Hero(1));
    const int32_t sp = Hero(1).Sp;
    const int buzzers = Sounds("DbSound4");
    OpenSkill(c.skill);
    Press(kDecision);
    EXPECT_EQ(menu_.State, TZetMenuScene::kSkillList);
    EXPECT_EQ(Sounds("DbSound4"), buzzers + 1);
    EXPECT_EQ(Hero(1).Sp, sp);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(ZetgSystem->SceneId, 1);
    Press(kCancel);
    // Put the world back for the next case.
    Hero(1).Sp = 20;
    ZetgTeleport->SetTarget(3, 4, 5, false, 0);
    ZetgTeleport->SetTarget(7, 8, 9, true, 12);
    ZetgTeleport->EscapeTarget().MapId = 2;
    ZetgSystem->TeleportAllowed = true;
    ZetgSystem->EscapeAllowed = true;
  }
  EXPECT_EQ(Sounds("Whoosh") + Sounds("Flee"), 0);
}

// Equipment that casts a teleport or escape skill of an ally scope is used
// from the item list under the same rules as the skill itself: refused with
// the buzzer, and shown grey, while the map forbids it, there is nowhere to
// go or the party flies; the party is never sent to a map that is not there.
TEST_F(MenuTeleportTest, EquipmentCastingTeleportOrEscapeNeedsWhatTheSkillNeeds) {
  constexpr int32_t kWings = 5, kCompass = 6;
  world_.Skill(kEscapeSkill).Scope = 2;    // self
  world_.Skill(kTeleportSkill).Scope = 4;  // all allies
  for (auto [id, name, skill] : {std::tuple{kWings, "Wings", kEscapeSkill}, std::tuple{kCompass, "Compass", kTeleportSkill}}) {
    TZetItemItem& item = world_.Item(id);
    item.Name = name;
    item.Kind = TZetItemItem::kAccessory;
    item.UsableAsSkill = true;
    item.SkillID = skill;
    ZetgPartyInfo->AddItem(id, 1);
  }
  struct Case {
    const char* what;
    int32_t item;
    void (*arrange)();
  };
  const Case cases[] = {
      {"escaping forbidden", kWings, [] { ZetgSystem->EscapeAllowed = false; }},
      {"no escape point", kWings, [] { ZetgTeleport->EscapeTarget().MapId = 0; }},
      {"escaping forbidden and no escape point", kWings,
       [] {
         ZetgSystem->EscapeAllowed = false;
         ZetgTeleport->EscapeTarget().MapId = 0;
       }},
      {"escaping while flying", kWings, [] { ZetgParty->Flying = true; }},
      {"teleporting forbidden", kCompass, [] { ZetgSystem->TeleportAllowed = false; }},
      {"no target registered", kCompass,
       [] {
         ZetgTeleport->RemoveTarget(3);
         ZetgTeleport->RemoveTarget(7);
       }},
      {"teleporting while flying", kCompass, [] { ZetgParty->Flying = true; }},
  };
  const auto colourOf = [](const char* name) {
    RecordingItemWindow list;
    list.Setup(0);
    for (const std::string& text : list.texts)
      if (text.rfind(std::string(name) + " c", 0) == 0) return text.substr(text.size() - 1);
    return std::string("-");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    EXPECT_EQ(colourOf(c.item == kWings ? "Wings" : "Compass"), "3");
    const int buzzers = Sounds("DbSound4");
    OpenItem(c.item);
    Press(kDecision);
    EXPECT_EQ(menu_.State, TZetMenuScene::kItemList);
    EXPECT_EQ(Sounds("DbSound4"), buzzers + 1);
    EXPECT_EQ(ZetgPartyInfo->ItemCount(c.item), 1);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(ZetgSystem->SceneId, 1);
    Press(kCancel);
    // Put the world back for the next case.
    ZetgSystem->TeleportAllowed = true;
    ZetgSystem->EscapeAllowed = true;
    ZetgTeleport->SetTarget(3, 4, 5, false, 0);
    ZetgTeleport->SetTarget(7, 8, 9, true, 12);
    ZetgTeleport->EscapeTarget().MapId = 2;
    ZetgParty->Flying = false;
  }
  EXPECT_EQ(Sounds("Whoosh") + Sounds("Flee"), 0);

  // Where the map allows it, both work: the compass opens the list, the wings escape.
  EXPECT_EQ(colourOf("Compass"), "0");
  EXPECT_EQ(colourOf("Wings"), "0");
  OpenItem(kCompass);
  Press(kDecision);
  EXPECT_EQ(menu_.State, TZetMenuScene::kTeleportList);
  Press(kCancel);
  Press(kCancel);
  OpenItem(kWings);
  Press(kDecision);
  EXPECT_EQ(log_, (testing::CallLog{"teleport 2 10 11 3", "execute"}));
  EXPECT_EQ(Sounds("Flee"), 1);
  EXPECT_EQ(ZetgSystem->SceneId, 0);
}

}  // namespace

}  // namespace kestrel
