// The main menu (scene id 1), opened from the map.
#pragma once

#include <cstdint>

#include "scenes/GameWindows.h"
#include "scenes/ItemSkillWindows.h"
#include "scenes/MenuWindows.h"
#include "scenes/ZS_Base.h"

namespace kestrel {

// The command column, the gold and the party panel, and the sub-screens the
// commands open: item and skill lists with their target panel, the teleport
// list, the equipment, status and order screens and the end-game question.
class TZetMenuScene : public TZetScene {
 public:
  // States.
  static constexpr uint8_t kMain = 0;
  static constexpr uint8_t kItemList = 1;
  static constexpr uint8_t kItemTarget = 2;
  static constexpr uint8_t kSkillList = 3;
  static constexpr uint8_t kSkillTarget = 4;
  static constexpr uint8_t kTeleportList = 5;
  static constexpr uint8_t kEquipScreen = 6;
  static constexpr uint8_t kEndQuestion = 7;
  static constexpr uint8_t kStatusScreen = 8;
  static constexpr uint8_t kOrderScreen = 9;
  // Command kinds of the database's menu list.
  static constexpr int32_t kItem = 1, kSkill = 2, kEquip = 3, kSave = 4, kStatus = 5, kRow = 6, kOrder = 7,
                           kWaitMode = 8;

  TZetMenuScene();

  // The base reset, not started, every window hidden.
  void Reset() override;
  // One frame: Start on the first, then the current state.
  void Update() override;
  // The back colour, then the windows of the current state.
  void Draw() override;

  // The command column, gold and party panel; state main; fades in.
  void Start();
  // Draws the command texts, greyed when disabled, and enables the column's input.
  void DrawCommands();
  // The command kind of a row; 0 for the end-game row and rows past it.
  int32_t CommandAt(int32_t row) const;
  // Whether a command kind can be chosen now.
  bool CommandEnabled(int32_t kind) const;
  // Fades out, state main with the party panel set up again, fades in.
  void BackToMain();
  // The status screen: Left and Right show the previous or next member, Cancel leaves.
  void UpdateStatusScreen();
  // Fades out (step `step`), clears the screen, resets and returns to the map.
  void Leave(double step = 20.0);
  // Leaves fast (step 4), moves the party to teleport target `index` (0 the
  // escape point) and fades the map in slowly (step 2).
  void LeaveByTeleport(int32_t index);
  // The commands' count (without the end-game row).
  int32_t CommandCount() const;

  uint8_t State = kMain;
  bool Started = false;
  int32_t SelectingFor = 0;  // the command whose member is being picked; 0 while none
  TZetWindow CommandWindow;
  TZetGoldWindow GoldWindow;
  TZetMenuStatusWindow1 PartyPanel;
  TZetEndWindow EndWindow;
  TZetItemWindow ItemWindow;
  TZetSkillWindow SkillWindow;
  TZetMenuStatusWindow2 TargetPanel;
  TZetTeleportWindow TeleportWindow;
  TZetEquipWindow EquipWindow;
  TZetStatusViewWindow StatusWindow;
  TZetSortWindow SortWindow;
  int32_t ItemTopRow = 0, ItemCursor = 0;
  int32_t SkillTopRow = 0, SkillCursor = 0;
  int32_t ChosenItem = 0;   // 0 while a skill of the skill list is used
  int32_t ChosenSkill = 0;

  // What a medicine does to a member; true when anything changed.
  bool ApplyMedicine(TZetgPlayerItem& member);
  // What the chosen skill of `user` does to `target`; true when anything took effect.
  bool ApplySkill(TZetgPlayerItem& user, TZetgPlayerItem& target);

 private:
  void OpenSubScreen(uint8_t state);
  void UpdateMain();
  void UpdateMemberPick();
  void UpdateEndQuestion();
  void ChangeRow(int32_t member);
  void UpdateItemList();
  void UpdateItemTarget();
  void UpdateSkillList();
  void UpdateSkillTarget();
  void UpdateTeleportList();
  void OpenTeleportList();
  void ReturnToItemList();
  void ReturnToSkillList();
  void OpenTargetPanel(uint8_t state);
  void DrawTargetHeader();
  void UseItemOnTarget();
  void UseSkillOnTarget();
  void UseSpecialSkill();
  void PaySkill(TZetgPlayerItem* user);
  TZetgPlayerItem* MemberAt(int32_t index) const;
  TZetgPlayerItem* SkillItemUser() const;
};

// The program's menu scene.
extern TZetMenuScene* MenuScene;

}  // namespace kestrel
