// Windows that only the main menu uses: the party panel, the target panel,
// the teleport list, the equipment, status and order screens and the
// end-game question.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "scenes/GameWindows.h"

namespace kestrel {

class TZetgPlayerItem;
class TZetScene;

// The main menu's party panel: one 58-pixel row per member with face, name,
// title, level, condition, experience, HP and SP.
class TZetMenuStatusWindow1 : public TZetWindow {
 public:
  static constexpr int32_t kMemberRowHeight = 58;

  // Hides, then sets up at (88, 0, 232, 240) with every member's texts; the
  // cursor then covers one member's texts.
  void SetupPanel();
  // The base paint, then each member's face (indented for the back row).
  void Paint() override;
};

// The target panel of items and skills: two header windows at the left and
// one 58-pixel row per member at the right.
class TZetMenuStatusWindow2 : public TZetWindow {
 public:
  static constexpr int32_t kMemberRowHeight = 58;

  // The headers and the panel, no animation; one cursor row per member.
  void SetupPanel();
  void Refresh() override;
  void Hide() override;
  // The headers, the panel, then the faces.
  void Paint() override;

  TZetWindow Header1;
  TZetWindow Header2;
};

// The teleport skills' destinations: the names of the maps of the live
// teleport targets in two columns (the escape point is not listed).
class TZetTeleportWindow : public TZetWindow {
 public:
  // Two columns at (0, 160, 320, 80), one entry per target, input on.
  void SetupList();
  // The map-tree name of the map of target `index` + 1.
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
};

class TZetEquipWindow;

// The equipment screen's parameter window: attack, defence, spirit and
// agility before the change, and while a candidate is chosen, after it.
class TZetEquipSubWindow1 : public TZetWindow {
 public:
  // Stores the values before and draws them, then the preview.
  void Refresh() override;
  // Redraws the values before and, while the candidate list has input, the values now.
  void DrawPreview();

  TZetEquipWindow* Owner = nullptr;
  std::array<int32_t, 4> Before{};
};

// The equipment screen's slot window: the five slots with what they hold.
class TZetEquipSubWindow2 : public TZetWindow {
 public:
  void Refresh() override;

  TZetEquipWindow* Owner = nullptr;
};

// The equipment screen: the candidates for the selected slot under the
// parameter and slot windows. Moving over a candidate previews it on the
// hero; every way out puts the hero's real equipment back.
class TZetEquipWindow : public TZetWindow {
 public:
  static constexpr int kSlots = 5;

  TZetEquipWindow();
  void SetupFor(int32_t heroId);
  void Refresh() override;
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  // Also puts back the equipment a preview changed.
  void Hide() override;
  void Update() override;
  void Paint() override;
  void UpdateHelp();
  TZetgPlayerItem* Hero() const;
  // The saved equipment back on the hero, without the inventory.
  void RestoreSaved();
  // The next (step 1) or previous (step -1) member in party order becomes the
  // hero, wrapping; nothing with fewer than two members.
  void SwitchMember(int32_t step);

  int32_t HeroId = 0;
  int32_t SelectedSlot = 0;
  std::array<int32_t, kSlots> Saved{};
  bool Previewing = false;  // Saved holds the real equipment
  int32_t LastPreview = -1;
  // The scene whose screen fades around a change of member (Left and Right);
  // without one the member changes at once.
  TZetScene* Scene = nullptr;
  TZetHelpWindow HelpWindow;
  TZetEquipSubWindow1 ParamWindow;
  TZetEquipSubWindow2 SlotWindow;
};

class TZetStatusViewWindow;

// The status screen's HP block: HP, SP and experience.
class TZetStatusViewHpWindow : public TZetWindow {
 public:
  void Refresh() override;
  TZetStatusViewWindow* Owner = nullptr;
};

// The status screen's parameter block: attack, defence, spirit, agility.
class TZetStatusViewAbirityWindow : public TZetWindow {
 public:
  void Refresh() override;
  TZetStatusViewWindow* Owner = nullptr;
};

// The status screen's equipment block: the five slots with what they hold.
class TZetStatusViewEquipWindow : public TZetWindow {
 public:
  void Refresh() override;
  TZetStatusViewWindow* Owner = nullptr;
};

// The status screen: one hero's row, name, class, title, condition, level
// and face, beside the HP, parameter and equipment blocks.
class TZetStatusViewWindow : public TZetWindow {
 public:
  TZetStatusViewWindow();
  // The three blocks drawn at once, then itself.
  void SetupFor(int32_t heroId);
  TZetgPlayerItem* Hero() const;
  void Hide() override;
  void Update() override;
  // Itself, the blocks, then its texts (shown from the next frame on) and the face.
  void Paint() override;

  int32_t HeroId = 0;
  TZetStatusViewHpWindow HpBlock;
  TZetStatusViewAbirityWindow AbilityBlock;
  TZetStatusViewEquipWindow EquipBlock;
};

// The order screen: the members are picked one by one into a new order,
// which a confirm window then applies to the party.
class TZetSortWindow : public TZetWindow {
 public:
  // Both lists, then every pick undone.
  void SetupOrder();
  // No member picked, every member back in the list, input on.
  void ResetPicks();
  // The remaining names by party position and the picked names in order.
  void DrawNames();
  void Hide() override;
  void Update() override;
  void Paint() override;

  bool Done = false;
  int32_t Picked = 0;
  std::vector<int32_t> Remaining;  // hero ids by party position; 0 once picked
  std::vector<int32_t> NewOrder;   // hero ids
  std::vector<int32_t> PickedFrom; // the party position of each pick
  TZetWindow NewOrderWindow;
  TZetWindow ConfirmWindow;
};

// The end-game question: a centred question window above a yes / no window.
class TZetEndWindow : public TZetWindow {
 public:
  // Both windows centred from their texts' lengths; input on, the cursor on yes.
  void SetupQuestion();
  void Hide() override;
  void Update() override;
  // The question, then itself.
  void Paint() override;

  TZetWindow QuestionWindow;
};

}  // namespace kestrel
