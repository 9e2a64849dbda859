// Windows that only the main menu uses: the party panel and the end-game question.
#pragma once

#include "scenes/GameWindows.h"

namespace kestrel {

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
