/*
 * Builds the two-column item and skill lists that the menu and the battle share, choosing geometry
 * and contents from the current scene id. Each Setup stores the hero id, sizes the window for the
 * menu or the battle, sets ItemCount, turns input on, then calls Refresh and UpdateHelp. Refresh
 * draws each row through the DrawItem override, and Update re-reads the entry under the cursor
 * into the help line once the window is ready. Entries are looked up on demand from the party
 * inventory, from a hero's battle items or skills, or from the filtered Subset, rather than copied
 * at setup.
 */
#include "scenes/ItemSkillWindows.h"

#include <string>

#include "data/ZD_Battle.h"
#include "data/ZD_Item.h"
#include "data/ZD_Skill.h"
#include "data/ZD_Vocabulary.h"
#include "scenes/ZS_Base.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_System.h"
#include "world/ZGD_Unit.h"

namespace kestrel {

namespace {

// Scene ids compared with ZetgSystem->SceneId. Both helpers are false when the system object is
// absent, so Setup then takes its battle branch.
constexpr uint8_t kSceneMenu = 1;
constexpr uint8_t kSceneBattle = 2;

bool InMenu() { return ZetgSystem && ZetgSystem->SceneId == kSceneMenu; }
bool InBattle() { return ZetgSystem && ZetgSystem->SceneId == kSceneBattle; }
// Without a battle object, the layout and the window style read as 0, which selects the y 160 list
// and the full-height windows.
int32_t BattleLayout() { return ZetBattle ? ZetBattle->Layout : 0; }
int32_t BattleWindowStyle() { return ZetBattle ? ZetBattle->WindowStyle : 0; }

// The battle list's place: y 64 with layout 2, else 160; compact windows are lower and shorter.
void SetupBattleList(TZetWindow& window) {
  const int32_t y = BattleLayout() == 2 ? 64 : 160;
  if (BattleWindowStyle() != 0)
    window.Setup(0, y + 12, 320, 68, false);
  else
    window.Setup(0, y, 320, 80, false);
}

// Ids of 0 or below yield null, which the lists treat as the party inventory or as no hero.
TZetgPlayerItem* Hero(int32_t heroId) {
  if (heroId <= 0 || !ZetgPlayer) return nullptr;
  return ZetgPlayer->Find(heroId);
}

}  // namespace

// Outside the menu scene, the party's own permission is the whole answer. In the menu, an item
// that casts no skill, or whose skill is missing or of another kind, also passes.
bool PartyItemUsableNow(int32_t itemId) {
  if (!ZetgPartyInfo || !ZetgPartyInfo->CanUseItemNow(itemId)) return false;
  if (!InMenu()) return true;
  // An item casting a skill of an ally scope passes on that scope alone; a
  // teleport or escape skill still needs the map's leave, as from the skill list.
  const TZetItemItem* item = ZetItem ? ZetItem->Find(itemId) : nullptr;
  if (!item || !(item->UsableAsSkill || item->Kind == TZetItemItem::kSkillItem)) return true;
  const TZetSkillItem* skill = ZetSkill ? ZetSkill->Find(item->SkillID) : nullptr;
  if (!skill || (skill->Kind != TZetSkillItem::kTeleport && skill->Kind != TZetSkillItem::kEscape)) return true;
  // Only a result of exactly 1 counts as usable. Any other value greys the item.
  return SpecialSkillUsableOnMap(*skill) == 1;
}

// --- Item list

void TZetItemWindow::Setup(int32_t heroId) {
  HeroId = heroId;
  ColumnCount = 2;
  HelpWindow.Setup(0, 0, 320, 32, false);
  // In the menu the count is the party inventory whatever heroId is. In battle it is the hero's
  // battle items, or 0 when the hero is not found.
  int32_t count = 0;
  if (InMenu()) {
    TZetWindow::Setup(0, 32, 320, 208, false);
    count = ZetgPartyInfo ? ZetgPartyInfo->InventoryCount() : 0;
  } else {
    SetupBattleList(*this);
    const TZetgPlayerItem* hero = Hero(heroId);
    count = hero ? hero->BattleItemCount() : 0;
  }
  // Both counts start equal. EntryItem bounds by ListedCount, while UpdateHelp bounds by
  // ItemCount.
  ItemCount = count;
  ListedCount = count;
  SetInputEnabled(true);
  // Refresh runs before UpdateHelp so the help line describes the entry the cursor sits on after
  // the redraw.
  Refresh();
  UpdateHelp();
}

// The source is picked by HeroId, not by scene: 0 or below reads the party inventory. An index out
// of range gives 0, so DrawItem draws nothing for it.
int32_t TZetItemWindow::EntryItem(int32_t index) const {
  if (index < 0 || index >= ListedCount) return 0;
  if (HeroId <= 0) return ZetgPartyInfo ? ZetgPartyInfo->ItemIdAt(index) : 0;
  const TZetgPlayerItem* hero = Hero(HeroId);
  return hero ? hero->BattleItemIdAt(index) : 0;
}

// This function takes no index bounds itself. DrawItem calls it only after EntryItem has accepted
// the same index.
int32_t TZetItemWindow::EntryQuantity(int32_t index) const {
  if (HeroId <= 0) return ZetgPartyInfo ? ZetgPartyInfo->ItemCountAt(index) : 0;
  const TZetgPlayerItem* hero = Hero(HeroId);
  return hero ? hero->BattleItemCountAt(index) : 0;
}

void TZetItemWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  const int32_t itemId = EntryItem(index);
  if (itemId <= 0 || !ZetItem) return;
  const TZetItemItem* item = ZetItem->Find(itemId);
  if (!item) return;
  bool usable = false;
  // Party entries use the party rule and hero entries use the hero's own check. Colour 3 draws
  // unusable entries grey.
  if (HeroId <= 0) {
    usable = PartyItemUsableNow(itemId);
  } else if (const TZetgPlayerItem* hero = Hero(HeroId)) {
    usable = hero->CanUseItem(itemId);
  }
  const int32_t colour = usable ? 0 : 3;
  DrawText(x, y, item->Name, colour, false);
  // The quantity sits 120 px right of the name. A count of 7 prints as ": 7", padded to two
  // digits.
  DrawText(x + 120, y, FormatInt(": %2d", EntryQuantity(index)), colour, false);
}

int32_t TZetItemWindow::SelectedItemId() const { return EntryItem(CursorIndex); }

bool TZetItemWindow::CursorOnItem(int32_t itemId) const { return itemId >= 1 && CursorIndex < ListedCount; }

void TZetItemWindow::UpdateHelp() {
  // A cursor at or past ItemCount, as on an empty list, clears the help text.
  const int32_t itemId = CursorIndex < ItemCount ? SelectedItemId() : 0;
  const TZetItemItem* item = itemId > 0 && ZetItem ? ZetItem->Find(itemId) : nullptr;
  HelpWindow.SetText(item ? item->Description : std::string());
}

void TZetItemWindow::Update() {
  TZetWindow::Update();
  // The help follows the cursor only while the window is ready for input.
  if (Ready()) UpdateHelp();
}

void TZetItemWindow::Paint() {
  TZetWindow::Paint();
  HelpWindow.Paint();
}

// The help line is hidden first, then the list itself.
void TZetItemWindow::Hide() {
  HelpWindow.Hide();
  TZetWindow::Hide();
}

// --- Skill list

void TZetSkillWindow::Setup(int32_t heroId, int32_t battleCommand) {
  // 1.
  HeroId = heroId;
  // The filter is cleared on every setup so a menu list never keeps a battle subset.
  Subset.clear();
  SubsetShown = false;
  ColumnCount = 2;
  HelpWindow.Setup(0, 0, 320, 32, false);
  const TZetgPlayerItem* hero = Hero(heroId);
  // 2. The SP box, shown in battle only.
  if (BattleLayout() == 0 && hero) {
    const std::string sp = FormatInt("%3d", hero->Sp) + FormatInt("/%3d", hero->GetMaxSp());
    if (BattleWindowStyle() == 0) {
      SpWindow.Setup(260, 136, 60, 32, false);
      SpWindow.DrawText(8, 8, sp, 0, true);
    } else {
      SpWindow.Setup(260, 154, 60, 20, false);
      SpWindow.DrawText(8, 2, sp, 0, true);
    }
  }
  // This is 0 when the hero is missing, so the subset loop below never runs and never dereferences
  // a null hero.
  const int32_t skills = hero ? hero->SkillCount() : 0;
  if (InMenu()) {
    // 3. The header line of the hero's state.
    HeaderWindow.Setup(0, 32, 320, 32, false);
    TZetWindow::Setup(0, 64, 320, 176, false);
    if (hero) {
      const TZetVocabulary* words = ZetVocabulary;
      HeaderWindow.DrawText(8, 8, hero->GetName(), 0, true);
      HeaderWindow.DrawText(88, 8, words ? words->LevelShort : std::string(), 1, true);
      HeaderWindow.DrawText(100, 8, FormatInt("%2d", hero->Level()), 0, true);
      HeaderWindow.DrawText(132, 8, hero->TopStateName(), hero->TopStateColor(), true);
      HeaderWindow.DrawText(186, 8, words ? words->HpShort : std::string(), 1, true);
      HeaderWindow.DrawText(258, 8, words ? words->SpShort : std::string(), 1, true);
      HeaderWindow.DrawText(198, 8, FormatInt("%4d", hero->Hp), hero->HpColor(), true);
      HeaderWindow.DrawText(222, 8, FormatInt("/%4d", hero->GetMaxHp()), 0, true);
      HeaderWindow.DrawText(270, 8, FormatInt("%3d", hero->Sp), hero->SpColor(), true);
      HeaderWindow.DrawText(288, 8, FormatInt("/%3d", hero->GetMaxSp()), 0, true);
    }
    ItemCount = skills;
  } else {
    // 4. The battle list, filtered for a skill-subset command.
    SetupBattleList(*this);
    ItemCount = skills;
    const TZetBattleCMDItem* command =
        ZetBattle && battleCommand > 0 ? ZetBattle->Commands.Find(battleCommand) : nullptr;
    // For a kind-2 command, rank counts the kind-2 commands that come before it in command order,
    // and only skills whose Kind equals 4 + rank are kept. For example, the second such command
    // has rank 1 and lists kind-5 skills.
    if (command && command->Kind == 2) {
      SubsetShown = true;
      int32_t rank = 0;
      for (int i = 0; i < ZetBattle->Commands.Count(); ++i) {
        const TZetBattleCMDItem* other = ZetBattle->Commands.GetByIndex(i);
        if (other == command) break;
        if (other->Kind == 2) ++rank;
      }
      for (int32_t i = 0; i < skills; ++i) {
        const int32_t skillId = hero->SkillAt(i);
        const TZetSkillItem* skill = ZetSkill ? ZetSkill->Find(skillId) : nullptr;
        if (skill && skill->Kind >= 4 && skill->Kind == 4 + rank) Subset.push_back(skillId);
      }
      // ItemCount shrinks to the subset, so the cursor and the help line never reach skills that
      // are filtered out.
      ItemCount = static_cast<int32_t>(Subset.size());
    }
  }
  // 5.
  SetInputEnabled(true);
  Refresh();
  UpdateHelp();
}

// Negative indices and indices past the list shown both give 0.
int32_t TZetSkillWindow::SkillAt(int32_t index) const {
  if (index < 0) return 0;
  if (SubsetShown) return index < static_cast<int32_t>(Subset.size()) ? Subset[static_cast<size_t>(index)] : 0;
  const TZetgPlayerItem* hero = Hero(HeroId);
  return hero && index < hero->SkillCount() ? hero->SkillAt(index) : 0;
}

void TZetSkillWindow::SelectSkill(int32_t skillId) {
  // The count follows the list shown, subset or full. The first match wins, and no match leaves
  // the cursor where it was.
  const int32_t count = SubsetShown ? static_cast<int32_t>(Subset.size()) : (Hero(HeroId) ? Hero(HeroId)->SkillCount() : 0);
  for (int32_t i = 0; i < count; ++i) {
    if (SkillAt(i) == skillId) {
      SetIndex(i);
      return;
    }
  }
}

// The cost comes from the hero, and is 0 when the skill id is 0 or the hero is missing.
int32_t TZetSkillWindow::ShownCost(int32_t skillId) const {
  const TZetgPlayerItem* hero = Hero(HeroId);
  return hero && skillId > 0 ? hero->SkillSpCost(skillId) : 0;
}

void TZetSkillWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  const int32_t skillId = SkillAt(index);
  const TZetSkillItem* skill = skillId > 0 && ZetSkill ? ZetSkill->Find(skillId) : nullptr;
  const TZetgPlayerItem* hero = Hero(HeroId);
  if (!skill || !hero) return;
  const int32_t colour = hero->CanUseSkill(skillId) ? 0 : 3;
  DrawText(x, y, skill->Name, colour, false);
  // "-%3d" prints a cost of 5 as "-  5" in the row's colour.
  DrawText(x + 120, y, FormatInt("-%3d", ShownCost(skillId)), colour, false);
}

void TZetSkillWindow::UpdateHelp() {
  const int32_t skillId = CursorIndex < ItemCount ? SelectedSkill() : 0;
  const TZetSkillItem* skill = skillId > 0 && ZetSkill ? ZetSkill->Find(skillId) : nullptr;
  HelpWindow.SetText(skill ? skill->Description : std::string());
}

void TZetSkillWindow::Update() {
  TZetWindow::Update();
  if (Ready()) UpdateHelp();
}

void TZetSkillWindow::Paint() {
  TZetWindow::Paint();
  HelpWindow.Paint();
  HeaderWindow.Paint();
  // The SP box is painted under the same layout-0 rule that Setup used to draw it, and only in
  // battle.
  if (InBattle() && BattleLayout() == 0) SpWindow.Paint();
}

void TZetSkillWindow::Hide() {
  HelpWindow.Hide();
  HeaderWindow.Hide();
  SpWindow.Hide();
  TZetWindow::Hide();
}

}  // namespace kestrel
