// The two-column item and skill lists shared by the menu and the battle,
// each with its own help line.
#pragma once

#include <cstdint>
#include <vector>

#include "scenes/GameWindows.h"

namespace kestrel {

// Whether the party may use the item now (TZetgPartyInfo::CanUseItemNow); in
// the menu an item that casts a teleport or escape skill also needs what the
// skill itself needs on the map: the permission, a target or an escape
// point, and the party not flying.
bool PartyItemUsableNow(int32_t itemId);

// The party inventory (hero id 0 or less) or one hero's battle item list,
// two columns of name and quantity; entries that cannot be used now are grey.
class TZetItemWindow : public TZetWindow {
 public:
  // The geometry of the menu (scene 1) or of the battle, the count, input on, refreshed.
  void Setup(int32_t heroId);
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  // The item id under the cursor; 0 when there is none.
  int32_t SelectedItemId() const;
  // True when itemId is 1 or more and the cursor is on a listed entry.
  bool CursorOnItem(int32_t itemId) const;
  // The help line shows the description of the item under the cursor.
  void UpdateHelp();
  void Update() override;
  void Paint() override;
  void Hide() override;

  int32_t HeroId = 0;
  int32_t ListedCount = 0;
  TZetHelpWindow HelpWindow;

 private:
  int32_t EntryItem(int32_t index) const;
  int32_t EntryQuantity(int32_t index) const;
};

// One hero's skills with their SP costs, two columns; in the menu with a
// header line of the hero's state, in battle with an SP box and, for a
// skill-subset command, only the skills of that subset.
class TZetSkillWindow : public TZetWindow {
 public:
  // battleCommand: the id of the battle command that opened the list (-1 in the menu).
  void Setup(int32_t heroId, int32_t battleCommand);
  // The skill at a list position; 0 past the end of the list shown.
  int32_t SkillAt(int32_t index) const;
  int32_t SelectedSkill() const { return SkillAt(CursorIndex); }
  // Moves the cursor onto a skill of the list shown; nothing when it is not there.
  void SelectSkill(int32_t skillId);
  // The SP a skill costs the hero, as the list shows it.
  int32_t ShownCost(int32_t skillId) const;
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  void UpdateHelp();
  void Update() override;
  void Paint() override;
  void Hide() override;

  int32_t HeroId = 0;
  TZetHelpWindow HelpWindow;
  TZetWindow HeaderWindow;
  TZetWindow SpWindow;
  std::vector<int32_t> Subset;
  bool SubsetShown = false;
};

}  // namespace kestrel
