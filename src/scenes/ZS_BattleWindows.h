// The battle's windows: the party status rows with the time gauges, the
// monster target list, the commanded hero's battle commands and the message
// strip at the top.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scenes/GameWindows.h"

namespace kestrel {

// One entry of the battle's per-frame draw list.
struct TOrder {
  int32_t Index = 0;  // monster index, or hero id
  int32_t Key = 0;    // sort key: lower is drawn first
  int32_t Kind = 0;   // 0 monster, 1 hero
};

// The party's names, conditions, HP, SP and time gauges; also the ally target list.
class TZetBattleStatusWindow : public TZetWindow {
 public:
  // The geometry of the battle layout; the rows drawn; one item per member.
  void Setup();
  // Each member's name, top condition, HP (and SP) into the content sheet.
  void DrawRows();
  // The first queued member that lives and acts by itself (berserk, confused or automatic); -1 none.
  int32_t FirstReadyAutoMember() const;
  void CustomInput() override;
  void Update() override;
  void Paint() override;

  bool CancelRequest = false;
  int32_t LastFlashedMember = -1;

 private:
  // The text rows' top and pitch of the window style.
  int32_t RowTop() const;
  int32_t RowPitch() const;
  // Moves the cursor to the next (step 1) or previous (-1) member with a full gauge.
  void MoveToFullGauge(int32_t step);
  // The member steps of a frame after the gauge tick (the status window only).
  void MemberSteps();
};

// The monster target list (the present monsters with HP) and a line of the
// selected monster's conditions.
class TZetBattleMonsterWindow : public TZetWindow {
 public:
  static constexpr int32_t kMaxTargets = 10;

  void Setup();
  // Rebuilds the list unless the window takes input.
  void RefreshTargets();
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  void Hide() override;
  // The troop index under the cursor; -1 with an empty list.
  int32_t SelectedMonster() const;
  bool HasStatesToShow() const;
  void DrawStateLine();

  std::vector<int32_t> Targets;  // troop indexes, in troop order
  TZetWindow StateLine;

 private:
  void BuildList();
};

// The commanded hero's battle commands plus the row command; dispatches the choice.
class TZetCommandWindow2 : public TZetWindow {
 public:
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  void Update() override;

  int32_t HeroId = 0;
};

// The message strip at the top: four lines, only the first inside the window.
class TZetBattleMessageWindow : public TZetWindow {
 public:
  void Open();
  void Refresh() override;
  // Writes a line 0..3; any other line is an internal error.
  void SetLine(int32_t line, const std::string& text);

  std::array<std::string, 4> Lines;
};

}  // namespace kestrel
