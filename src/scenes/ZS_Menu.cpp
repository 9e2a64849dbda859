/*
 * Runs the in-game menu as a state machine. Update starts the scene on its first frame, then hands
 * each frame to the handler for State, and Draw paints the windows of that same State. Sub-screens
 * are entered through OpenSubScreen, OpenTargetPanel or OpenTeleportList and left through
 * BackToMain, ReturnToItemList or ReturnToSkillList, each switch wrapped in a fade out and a fade
 * in. The party panel's CursorIndex is shared: it names the member whose skills, equipment or
 * status are shown and who pays a skill's SP. ChosenItem and ChosenSkill carry a choice from a
 * list into the target panel or the teleport list, and a ChosenItem above 0 means the item pays
 * instead of SP.
 */
#include "scenes/ZS_Menu.h"

#include <cstdio>
#include <string>

#include "data/DataBaseObj.h"
#include "data/ZD_Animation.h"
#include "data/ZD_Item.h"
#include "data/ZD_Skill.h"
#include "data/ZD_Status.h"
#include "data/ZD_System.h"
#include "data/ZD_Vocabulary.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "scenes/ZS_Field.h"
#include "scenes/ZS_SaveFile.h"
#include "scenes/ZS_Base.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_System.h"
#include "world/ZGD_Teleport.h"

namespace kestrel {

TZetMenuScene* MenuScene = nullptr;

namespace {

// Scene ids passed to SetSceneId when the menu hands over to another scene.
constexpr uint8_t kSceneField = 0;
constexpr uint8_t kSceneSaveFile = 5;

// Gives 0 without party info, so loops and member checks treat a missing party as empty.
int32_t Members() { return ZetgPartyInfo ? ZetgPartyInfo->MemberCount() : 0; }

// Gives 0 without input, so every handler then sees no press.
uint32_t Pressed() { return MainInput ? MainInput->Pressed : 0; }

// Fills the whole board with the system graphic's back colour, or colour 0 when there is none, so
// a screen change starts from a blank board.
void FillBackColour() {
  if (!MainDraw || !MainDraw->Board) return;
  TZetSystemGraphic* graphic = ZetgSystem ? ZetgSystem->SystemGraphic() : nullptr;
  MainDraw->Board->FillRect(TRect{0, 0, kBoardWidth, kBoardHeight}, graphic ? graphic->BackColor() : 0);
}

}  // namespace

TZetMenuScene::TZetMenuScene() {
  // Links the equip window to this scene before Reset hides it.
  EquipWindow.Scene = this;
  Reset();
}

void TZetMenuScene::Reset() {
  TZetScene::Reset();
  Started = false;
  // No member pick survives a reset.
  SelectingFor = 0;
  CommandWindow.Hide();
  GoldWindow.Hide();
  PartyPanel.Hide();
  EndWindow.Hide();
  ItemWindow.Hide();
  SkillWindow.Hide();
  TargetPanel.Hide();
  TeleportWindow.Hide();
  EquipWindow.Hide();
  StatusWindow.Hide();
  SortWindow.Hide();
}

int32_t TZetMenuScene::CommandCount() const {
  // Clamps the database count to 0..64: 70 gives 64, -3 gives 0, and missing system data gives 0.
  return ZetSystem ? std::max(0, std::min<int32_t>(ZetSystem->MenuCommandCount, 64)) : 0;
}

int32_t TZetMenuScene::CommandAt(int32_t row) const {
  // Rows at or past the count give 0. The end-game row sits at index CommandCount, and UpdateMain
  // tests for it before it looks up a kind.
  return row < CommandCount() && ZetSystem ? ZetSystem->MenuCommand(row) : 0;
}

bool TZetMenuScene::CommandEnabled(int32_t kind) const {
  // Order needs two members, since it swaps them. The member commands need at least one. Unknown
  // kinds are false, so they are drawn greyed.
  switch (kind) {
    case kSave: return ZetgSystem && ZetgSystem->SaveAllowed;
    case kOrder: return Members() >= 2;
    case kWaitMode: return true;
    case kItem:
    case kSkill:
    case kEquip:
    case kStatus:
    case kRow: return Members() > 0;
    default: return false;
  }
}

// Row r is drawn at y 16r+8. With 3 commands the rows sit at 8, 24 and 40, and the end-game text
// at 56. A kind outside 1..8 leaves its row blank but keeps its slot, so cursor rows still match
// CommandAt.
void TZetMenuScene::DrawCommands() {
  const TZetVocabulary* words = ZetVocabulary;
  const auto text = [&](int32_t kind) -> std::string {
    if (!words) return {};
    switch (kind) {
      case kItem: return words->ItemCommand;
      case kSkill: return words->SkillCommand;
      case kEquip: return words->EquipCommand;
      case kSave: return words->SaveCommand;
      case kStatus: return words->StatusCommand;
      case kRow: return words->RowCommand;
      case kOrder: return words->OrderCommand;
      // The label follows the current flag, which is why the Wait command redraws the column after
      // toggling it.
      case kWaitMode: return ZetgSystem && ZetgSystem->BattleWaitMode ? words->WaitOn : words->WaitOff;
      default: return {};
    }
  };
  const int32_t count = CommandCount();
  for (int32_t row = 0; row < count; ++row) {
    const int32_t kind = CommandAt(row);
    if (kind < kItem || kind > kWaitMode) continue;
    // Colour 0 for enabled commands and 3 for disabled ones.
    CommandWindow.DrawText(8, 16 * row + 8, text(kind), CommandEnabled(kind) ? 0 : 3, true);
  }
  // The end-game text always takes the row after the last command, index count.
  CommandWindow.DrawText(8, 16 * count + 8, words ? words->EndGameCommand : std::string(), 0, true);
  CommandWindow.SetInputEnabled(true);
}

void TZetMenuScene::Start() {
  // 1.
  Reset();
  // The displayed screen is blanked before the windows are built and faded in.
  if (MainDraw && MainDraw->Board) {
    MainDraw->Board->Clear();
    MainDraw->Flip();
  }
  // 2.
  State = kMain;
  Started = true;
  // 3.-4.
  const int32_t count = CommandCount();
  // One row per command plus the end-game row, with 8 px of padding above and below. For example,
  // 6 commands give 16·7+16 = 128 px.
  CommandWindow.Setup(0, 0, 88, 16 * (count + 1) + 16, false);
  CommandWindow.ItemCount = count + 1;
  // Gold sits at the bottom left, 88 wide. The status screen widens it to 124, and
  // UpdateStatusScreen sets it back to 88.
  GoldWindow.SetupAndRefresh(0, 208, 88, 32, false);
  PartyPanel.SetupPanel();
  // 5.
  DrawCommands();
  CommandWindow.SetIndex(0);
  // Only the Save command sets this flag again, after Start has cleared it.
  if (SaveFileScene) SaveFileScene->ReturnToMenu = false;
  // 6.
  FadeIn(20.0);
}

void TZetMenuScene::OpenSubScreen(uint8_t state) {
  // The old windows fade out and the board is painted and flipped blank before the new screen's
  // window is set up.
  FadeOut(20.0);
  FillBackColour();
  if (MainDraw) MainDraw->Flip();
  State = state;
  if (state == kEndQuestion) EndWindow.SetupQuestion();
  if (state == kItemList) ItemWindow.Setup(0);
  if (state == kOrderScreen) SortWindow.SetupOrder();
  if (state == kEquipScreen)
    EquipWindow.SetupFor(ZetgPartyInfo ? ZetgPartyInfo->MemberId(PartyPanel.CursorIndex) : 0);
  if (state == kStatusScreen) {
    StatusWindow.SetupFor(ZetgPartyInfo ? ZetgPartyInfo->MemberId(PartyPanel.CursorIndex) : 0);
    GoldWindow.SetupAndRefresh(0, 208, 124, 32, false);
  }
  if (state == kSkillList) {
    const int32_t member = PartyPanel.CursorIndex;
    SkillWindow.Setup(ZetgPartyInfo ? ZetgPartyInfo->MemberId(member) : 0, -1);
  }
  FadeIn(20.0);
}

// The sub-screen's own window is hidden by the caller. This hides only the end and target windows
// and hands input back to the command column.
void TZetMenuScene::BackToMain() {
  FadeOut(20.0);
  State = kMain;
  EndWindow.Hide();
  TargetPanel.Hide();
  PartyPanel.SetupPanel();
  CommandWindow.SetInputEnabled(true);
  FadeIn(20.0);
}

void TZetMenuScene::Leave(double step) {
  // The scene id is set to the field last, so a caller that sets another id afterwards, as Save
  // does, wins.
  FadeOut(step);
  if (MainDraw && MainDraw->Board) {
    MainDraw->Board->Clear();
    MainDraw->Flip();
  }
  Reset();
  SetSceneId(kSceneField);
}

void TZetMenuScene::LeaveByTeleport(int32_t index) {
  // The menu is left and reset before the party moves. Without teleport data the menu still
  // closes, but nobody moves.
  Leave(4.0);
  if (!ZetgTeleport) return;
  ZetgTeleport->ItemAt(index).TeleportParty();
  // The map comes back slowly, already started, with its events moved on.
  if (FieldScene) {
    FieldScene->RefreshEvents();
    FieldScene->FadeIn(2.0);
    FieldScene->Started = true;
  }
}

// Counts the front-row members (Row 0). With more than one, the member toggles rows. Otherwise the
// member is put in row 0: a lone front member stays there, and a back-row member joins it. For
// example, with front count 2 a member in row 0 moves to row 1, and with front count 1 the same
// member stays in row 0.
void TZetMenuScene::ChangeRow(int32_t member) {
  TZetgPlayerItem* hero = ZetgPartyInfo ? ZetgPartyInfo->Member(member) : nullptr;
  if (!hero) return;
  int32_t front = 0;
  for (int32_t i = 0; i < Members(); ++i)
    if (const TZetgPlayerItem* other = ZetgPartyInfo->Member(i); other && other->Row == 0) ++front;
  // At least one member always stays in the front row.
  hero->Row = front > 1 ? (hero->Row == 0 ? 1 : 0) : 0;
  // The requested row is kept equal to the row just set.
  hero->RequestedRow = hero->Row;
  // The menu stays as it is: the panel paints the faces by row, and its
  // cursor stays on the member.
}

void TZetMenuScene::UpdateMain() {
  // Both windows update every frame. While the party panel has input, the keys belong to the
  // member pick and the command column is skipped.
  CommandWindow.Update();
  PartyPanel.Update();
  if (PartyPanel.InputEnabled) {
    UpdateMemberPick();
    return;
  }
  if (!CommandWindow.InputEnabled || !CommandWindow.Ready()) return;
  const uint32_t pressed = Pressed();
  // Cancel is checked before Decision, so pressing both closes the menu.
  if (pressed & kCancelBit) {
    PlaySystemSound(&TZetgSystem::CancelSound);
    Leave();
    return;
  }
  if ((pressed & kDecisionBit) == 0) return;
  const int32_t row = CommandWindow.CursorIndex;
  // The row past the last command is the end-game row.
  if (row == CommandCount()) {
    PlaySystemSound(&TZetgSystem::DecisionSound);
    OpenSubScreen(kEndQuestion);
    return;
  }
  const int32_t kind = CommandAt(row);
  switch (kind) {
    case kSave:
      if (!CommandEnabled(kSave)) {
        PlaySystemSound(&TZetgSystem::BuzzerSound);
        return;
      }
      PlaySystemSound(&TZetgSystem::DecisionSound);
      Leave();
      // This replaces the field id that Leave has just set. The flags are set after Leave, so its
      // Reset cannot clear them.
      SetSceneId(kSceneSaveFile);
      if (SaveFileScene) {
        SaveFileScene->SaveMode = true;
        SaveFileScene->ReturnToMenu = true;
      }
      return;
    case kWaitMode:
      PlaySystemSound(&TZetgSystem::DecisionSound);
      if (ZetgSystem) ZetgSystem->BattleWaitMode = !ZetgSystem->BattleWaitMode;
      // The window is refreshed before the column is redrawn, so the wait label is not painted
      // over the old one. DrawCommands also turns input back on.
      CommandWindow.Refresh();
      DrawCommands();
      return;
    case kItem:
      if (!CommandEnabled(kind)) {
        PlaySystemSound(&TZetgSystem::BuzzerSound);
        return;
      }
      PlaySystemSound(&TZetgSystem::DecisionSound);
      OpenSubScreen(kItemList);
      return;
    case kSkill:
    case kEquip:
    case kStatus:
    case kRow:
      if (!CommandEnabled(kind)) {
        PlaySystemSound(&TZetgSystem::BuzzerSound);
        return;
      }
      PlaySystemSound(&TZetgSystem::DecisionSound);
      // Input moves from the command column to the party panel, starting at the first member.
      // SelectingFor remembers which command the pick is for.
      CommandWindow.SetInputEnabled(false);
      PartyPanel.SetInputEnabled(true);
      PartyPanel.SetIndex(0);
      SelectingFor = kind;
      return;
    case kOrder:
      if (!CommandEnabled(kind)) {
        PlaySystemSound(&TZetgSystem::BuzzerSound);
        return;
      }
      PlaySystemSound(&TZetgSystem::DecisionSound);
      OpenSubScreen(kOrderScreen);
      return;
    default:
      return;
  }
}

// On Decision, a skill pick is refused for a member who cannot act. Row changes the member's row
// and then falls through to the shared ending. Skill, equipment and status open their screen for
// the picked member. Cancel, or the end of a row change, clears the pick, hides the panel cursor
// and re-enables the command column.
void TZetMenuScene::UpdateMemberPick() {
  if (!PartyPanel.Ready()) return;
  const uint32_t pressed = Pressed();
  if (pressed & kDecisionBit) {
    const TZetgPlayerItem* member = MemberAt(PartyPanel.CursorIndex);
    if (SelectingFor == kSkill && member && !member->CanAct()) {
      PlaySystemSound(&TZetgSystem::BuzzerSound);
      return;
    }
    PlaySystemSound(&TZetgSystem::DecisionSound);
    if (SelectingFor == kRow) ChangeRow(PartyPanel.CursorIndex);
    if (SelectingFor == kSkill || SelectingFor == kEquip || SelectingFor == kStatus) {
      const uint8_t next =
          SelectingFor == kSkill ? kSkillList : (SelectingFor == kEquip ? kEquipScreen : kStatusScreen);
      SelectingFor = 0;
      CommandWindow.SetInputEnabled(true);
      // The cursor is hidden, but the index is kept, because later screens read it.
      PartyPanel.SetCursorVisible(false);
      // The panel's cursor stays on the member: the skill's user, the equipped hero.
      OpenSubScreen(next);
      return;
    }
  } else if (pressed & kCancelBit) {
    PlaySystemSound(&TZetgSystem::CancelSound);
  } else {
    return;
  }
  SelectingFor = 0;
  PartyPanel.SetCursorVisible(false);
  CommandWindow.SetInputEnabled(true);
}

void TZetMenuScene::UpdateStatusScreen() {
  // Cancel restores the gold window to its main-screen width before going back.
  StatusWindow.Update();
  if (!StatusWindow.Ready()) return;
  const uint32_t pressed = Pressed();
  const int32_t members = Members();
  if (pressed & kCancelBit) {
    PlaySystemSound(&TZetgSystem::CancelSound);
    StatusWindow.Hide();
    GoldWindow.SetupAndRefresh(0, 208, 88, 32, false);
    BackToMain();
    return;
  }
  const bool right = (pressed & kRightBit) != 0, left = (pressed & kLeftBit) != 0;
  // With fewer than two members there is no one to switch to, so the press is ignored without a
  // sound.
  if ((!right && !left) || members < 2) return;
  PlaySystemSound(&TZetgSystem::CursorSound);
  FadeOut(20.0);
  // The next or previous member in party order, wrapping; the party panel's
  // cursor follows, as it names the screens' subject.
  const int32_t member = ((PartyPanel.CursorIndex + (right ? 1 : -1)) % members + members) % members;
  PartyPanel.CursorIndex = member;
  StatusWindow.SetupFor(ZetgPartyInfo->MemberId(member));
  FadeIn(20.0);
}

void TZetMenuScene::UpdateEndQuestion() {
  EndWindow.Update();
  if (!EndWindow.Ready()) return;
  const uint32_t pressed = Pressed();
  if (pressed & kDecisionBit) {
    PlaySystemSound(&TZetgSystem::DecisionSound);
    // Row 0 of the question ends the game. Any other row returns to the main screen.
    if (EndWindow.CursorIndex == 0) {
      // The music fade starts before the fast fade-out.
      if (ZetgSystem) ZetgSystem->FadeOutMusic(400);
      Leave(4.0);
      // A soft reset back to the title.
      if (MainDraw) MainDraw->Reset();
      return;
    }
    BackToMain();
  } else if (pressed & kCancelBit) {
    PlaySystemSound(&TZetgSystem::CancelSound);
    BackToMain();
  }
}

void TZetMenuScene::Update() {
  if (!Started) {
    Start();
    return;
  }
  switch (State) {
    case kMain: UpdateMain(); break;
    case kItemList: UpdateItemList(); break;
    case kItemTarget: UpdateItemTarget(); break;
    case kSkillList: UpdateSkillList(); break;
    case kSkillTarget: UpdateSkillTarget(); break;
    case kTeleportList: UpdateTeleportList(); break;
    case kEquipScreen:
      EquipWindow.Update();
      // The equipment screen hides its own window when it finishes, and the menu follows.
      if (!EquipWindow.Visible()) BackToMain();
      break;
    case kEndQuestion: UpdateEndQuestion(); break;
    case kStatusScreen: UpdateStatusScreen(); break;
    case kOrderScreen:
      SortWindow.Update();
      if (SortWindow.Done) {
        // The party panel is hidden here and set up again by BackToMain, so it shows the new
        // order.
        PartyPanel.Hide();
        SortWindow.Hide();
        BackToMain();
      }
      break;
    default: break;
  }
}

void TZetMenuScene::Draw() {
  if (!Started) return;
  // The back colour is filled first every frame, so only the current state's windows appear. Both
  // target states share TargetPanel.
  FillBackColour();
  switch (State) {
    case kMain:
      CommandWindow.Paint();
      GoldWindow.Paint();
      PartyPanel.Paint();
      break;
    case kItemList: ItemWindow.Paint(); break;
    case kItemTarget:
    case kSkillTarget: TargetPanel.Paint(); break;
    case kSkillList: SkillWindow.Paint(); break;
    case kTeleportList: TeleportWindow.Paint(); break;
    case kEquipScreen: EquipWindow.Paint(); break;
    case kEndQuestion: EndWindow.Paint(); break;
    case kStatusScreen:
      StatusWindow.Paint();
      GoldWindow.Paint();
      break;
    case kOrderScreen: SortWindow.Paint(); break;
    default: break;
  }
}

// --- Items and skills

TZetgPlayerItem* TZetMenuScene::MemberAt(int32_t index) const {
  // Gives null for a negative or out-of-range index, or without party info, so every caller tests
  // the result.
  return ZetgPartyInfo && index >= 0 && index < ZetgPartyInfo->MemberCount() ? ZetgPartyInfo->Member(index) : nullptr;
}

void TZetMenuScene::UpdateItemList() {
  ItemWindow.Update();
  if (!ItemWindow.Ready()) return;
  const uint32_t pressed = Pressed();
  if (pressed & kCancelBit) {
    PlaySystemSound(&TZetgSystem::CancelSound);
    ItemWindow.Hide();
    BackToMain();
    return;
  }
  if ((pressed & kDecisionBit) == 0) return;
  const int32_t itemId = ItemWindow.SelectedItemId();
  // An id of 0 or below, such as an empty slot, or an item not usable now, buzzes.
  if (itemId <= 0 || !PartyItemUsableNow(itemId)) {
    PlaySystemSound(&TZetgSystem::BuzzerSound);
    return;
  }
  const TZetItemItem* item = ZetItem ? ZetItem->Find(itemId) : nullptr;
  if (!item) return;
  ChosenItem = itemId;
  PlaySystemSound(&TZetgSystem::DecisionSound);
  // The item counts as a skill when it is flagged so or is a skill item. ChosenItem stays set, so
  // the item pays. Only normal skills need a target. The others go through UseSpecialSkill.
  if (item->UsableAsSkill || item->Kind == TZetItemItem::kSkillItem) {
    ChosenSkill = item->SkillID;
    const TZetSkillItem* skill = ZetSkill ? ZetSkill->Find(ChosenSkill) : nullptr;
    if (skill && skill->IsNormal())
      OpenTargetPanel(kItemTarget);
    else
      UseSpecialSkill();
    return;
  }
  switch (item->Kind) {
    case TZetItemItem::kMedicine:
    case TZetItemItem::kBook:
    case TZetItemItem::kSeed: OpenTargetPanel(kItemTarget); return;
    case TZetItemItem::kSwitchItem:
      // A switch item uses up a use, turns its switch on, refreshes the map's event pages and
      // closes the menu.
      ZetgPartyInfo->ConsumeItemUse(itemId);
      if (ZetgSystem) ZetgSystem->SetSwitch(item->SwitchID, 1);
      if (ZetgMap) ZetgMap->Events().RefreshPages();
      Leave();
      return;
    default: return;
  }
}

void TZetMenuScene::OpenTargetPanel(uint8_t state) {
  // The list's scroll row and cursor are saved so that Return can put them back.
  if (state == kItemTarget) {
    ItemTopRow = ItemWindow.TopRow;
    ItemCursor = ItemWindow.CursorIndex;
    ItemWindow.Hide();
  } else {
    SkillTopRow = SkillWindow.TopRow;
    SkillCursor = SkillWindow.CursorIndex;
    SkillWindow.Hide();
  }
  FadeOut(20.0);
  FillBackColour();
  if (MainDraw) MainDraw->Flip();
  State = state;
  TargetPanel.SetupPanel();
  const TZetItemItem* item = state == kItemTarget && ZetItem ? ZetItem->Find(ChosenItem) : nullptr;
  const bool skillItem = item && (item->UsableAsSkill || item->Kind == TZetItemItem::kSkillItem);
  // A plain medicine has no skill, and a skill item or the skill list looks up ChosenSkill.
  const TZetSkillItem* skill = (state == kSkillTarget || skillItem) && ZetSkill ? ZetSkill->Find(ChosenSkill) : nullptr;
  const int32_t members = Members();
  // An all-party medicine or a scope-4 skill gets one cursor that spans every member row, 10 px
  // shorter than the rows' total. A scope-2 skill gets one cursor placed on the user's row, 8 px
  // down.
  const bool wholeParty = (item && item->Kind == TZetItemItem::kMedicine && item->MedicineScope == 1) ||
                          (skill && skill->Scope == 4);
  if (wholeParty) {
    TargetPanel.ItemCount = 1;
    TargetPanel.CursorHeight = TZetMenuStatusWindow2::kMemberRowHeight * members - 10;
  } else if (skill && skill->Scope == 2) {
    TargetPanel.ItemCount = 1;
    TargetPanel.TopMargin = TZetMenuStatusWindow2::kMemberRowHeight * PartyPanel.CursorIndex + 8;
  }
  DrawTargetHeader();
  TargetPanel.SetInputEnabled(true);
  FadeIn(20.0);
}

void TZetMenuScene::DrawTargetHeader() {
  TargetPanel.Header1.Refresh();
  TargetPanel.Header2.Refresh();
  const TZetVocabulary* words = ZetVocabulary;
  char number[32];
  if (State == kItemTarget) {
    const TZetItemItem* item = ZetItem ? ZetItem->Find(ChosenItem) : nullptr;
    TargetPanel.Header1.DrawText(8, 8, item ? item->Name : std::string(), 0, true);
    TargetPanel.Header2.DrawText(8, 8, words ? words->Possessed : std::string(), 1, true);
    // The owned count of the item, drawn two wide: 5 gives " 5". It is redrawn after each use.
    std::snprintf(number, sizeof number, "%2d", static_cast<int>(ZetgPartyInfo ? ZetgPartyInfo->ItemCount(ChosenItem) : 0));
    TargetPanel.Header2.DrawText(116, 8, number, 0, true);
    return;
  }
  const TZetSkillItem* skill = ZetSkill ? ZetSkill->Find(ChosenSkill) : nullptr;
  TargetPanel.Header1.DrawText(8, 8, skill ? skill->Name : std::string(), 0, true);
  TargetPanel.Header2.DrawText(8, 8, words ? words->SpCost : std::string(), 1, true);
  const TZetgPlayerItem* user = MemberAt(PartyPanel.CursorIndex);
  // The cost is that of the member under the party cursor, and 0 when there is no member or skill.
  const int32_t cost = user && skill ? user->SkillSpCost(ChosenSkill) : 0;
  // Right-aligned: three digits at x 104 for a percentage of 100 or more,
  // two digits at x 110 for a smaller one, three digits at x 110 for points.
  int32_t x = 110, width = 3;
  if (skill && skill->SpCostType != 0) {
    if (skill->SpCostPercent >= 100)
      x = 104;
    else
      width = 2;
  }
  // Points cost 7 prints "  7" at x 110. A percentage of 100 prints "100" at x 104, and a
  // percentage of 50 prints "50" at x 110.
  std::snprintf(number, sizeof number, "%*d", static_cast<int>(width), static_cast<int>(cost));
  TargetPanel.Header2.DrawText(x, 8, number, 0, true);
}

bool TZetMenuScene::ApplyMedicine(TZetgPlayerItem& member) {
  const TZetItemItem* item = ZetItem ? ZetItem->Find(ChosenItem) : nullptr;
  // A member who cannot use the item, or who is alive when the item is for 0-HP members only, is
  // refused.
  if (!item || !member.IsItemUsable(*item)) return false;
  if (item->DeadOnly && member.Hp > 0) return false;
  const bool wasDead = member.Hp == 0;
  // Computed in 64 bits, then clamped to 0..INT32_MAX. With max HP 250, 20% and 10 points:
  // 250·20/100+10 = 60.
  const int64_t hpAmount = int64_t{member.GetMaxHp()} * item->HpPercent / 100 + item->HpPoints;
  bool changed = false;
  // A heal counts as a change only when it restored something.
  if (item->HpPercent > 0 || item->HpPoints > 0)
    changed |= member.Heal(static_cast<int32_t>(std::clamp<int64_t>(hpAmount, 0, INT32_MAX))) > 0;
  if (item->SpPercent > 0 || item->SpPoints > 0) {
    const int64_t spAmount = int64_t{member.GetMaxSp()} * item->SpPercent / 100 + item->SpPoints;
    changed |= member.GainSp(static_cast<int32_t>(std::clamp<int64_t>(spAmount, 0, INT32_MAX))) > 0;
  }
  const int32_t conditions = ZetStatus ? ZetStatus->Count() : 0;
  // State ids run from 1 to the state count. Each state flagged by the item and held by the member
  // is removed.
  for (int32_t id = 1; id <= conditions; ++id) {
    if (item->StatusFlag(id) && member.HasState(id)) {
      member.RemoveState(id);
      changed = true;
    }
  }
  // When removing a state has lifted a 0-HP member above 0, the member is healed by the amount
  // less one, on top of the HP the removal left.
  if (wasDead && member.Hp > 0)
    member.Heal(static_cast<int32_t>(std::clamp<int64_t>(hpAmount - 1, 0, INT32_MAX)));
  return changed;
}

void TZetMenuScene::UseItemOnTarget() {
  const TZetItemItem* item = ZetItem ? ZetItem->Find(ChosenItem) : nullptr;
  // Without any of the item owned, nothing happens but the buzzer.
  if (!item || !ZetgPartyInfo || ZetgPartyInfo->ItemCount(ChosenItem) <= 0) {
    PlaySystemSound(&TZetgSystem::BuzzerSound);
    return;
  }
  // Skill-like items take the skill path, which also consumes the item.
  if (item->UsableAsSkill || item->Kind == TZetItemItem::kSkillItem) {
    UseSkillOnTarget();
    return;
  }
  TZetgPlayerItem* target = MemberAt(TargetPanel.CursorIndex);
  bool used = false;
  switch (item->Kind) {
    case TZetItemItem::kMedicine:
      // Scope 0 acts on the panel's target, scope 1 on every member. The use counts when any
      // member changed.
      if (item->MedicineScope == 0) {
        used = target && ApplyMedicine(*target);
      } else if (item->MedicineScope == 1) {
        for (int32_t i = 0; i < Members(); ++i)
          if (TZetgPlayerItem* member = MemberAt(i)) used |= ApplyMedicine(*member);
      }
      break;
    case TZetItemItem::kBook:
      // A book teaches its skill to a living member who may use it and lacks the skill.
      if (target && target->IsItemUsable(*item) && target->Hp > 0 && !target->HasSkill(item->SkillID)) {
        target->LearnSkill(item->SkillID);
        used = true;
      }
      break;
    case TZetItemItem::kSeed:
      if (target && target->IsItemUsable(*item) && target->Hp > 0) {
        // Stat kinds 0 to 5 in this order: max HP, max SP, attack, defense, spirit, agility.
        const int32_t gains[6] = {item->GainMaxHp, item->GainMaxSp,  item->GainAttack,
                                  item->GainDefense, item->GainSpirit, item->GainAgility};
        for (int32_t kind = 0; kind < 6; ++kind) target->AddStatMod(kind, gains[kind]);
        used = true;
      }
      break;
    default: break;
  }
  // An item that changed nothing costs nothing.
  if (!used) {
    PlaySystemSound(&TZetgSystem::BuzzerSound);
    return;
  }
  PlaySystemSound(&TZetgSystem::ItemUseSound);
  ZetgPartyInfo->ConsumeItemUse(ChosenItem);
  // The header is redrawn so that the owned count drops at once.
  DrawTargetHeader();
  TargetPanel.Refresh();
}

void TZetMenuScene::UpdateItemTarget() {
  TargetPanel.Update();
  if (!TargetPanel.Ready()) return;
  const uint32_t pressed = Pressed();
  // Decision is checked before Cancel.
  if (pressed & kDecisionBit) {
    UseItemOnTarget();
  } else if (pressed & kCancelBit) {
    PlaySystemSound(&TZetgSystem::CancelSound);
    ReturnToItemList();
  }
}

void TZetMenuScene::ReturnToItemList() {
  FadeOut(20.0);
  TargetPanel.Hide();
  // The teleport window is hidden too, since this is also the way back from the teleport list.
  TeleportWindow.Hide();
  State = kItemList;
  ItemWindow.Setup(0);
  if (ItemWindow.ItemCount > 0) {
    // The saved top row is capped at (ItemCount−1)/2, because using items can shrink the list. A
    // saved 4 with 5 entries left gives 2.
    ItemWindow.SetTopRow(std::min(ItemTopRow, std::max(0, (ItemWindow.ItemCount - 1) / 2)));
    ItemWindow.SetIndex(ItemCursor);
  }
  ItemWindow.UpdateHelp();
  FadeIn(20.0);
}

void TZetMenuScene::UpdateSkillList() {
  SkillWindow.Update();
  if (!SkillWindow.Ready()) return;
  const uint32_t pressed = Pressed();
  if (pressed & kCancelBit) {
    PlaySystemSound(&TZetgSystem::CancelSound);
    SkillWindow.Hide();
    BackToMain();
    return;
  }
  if ((pressed & kDecisionBit) == 0) return;
  // The member under the party cursor is the user and must be able to use the skill now.
  const int32_t skillId = SkillWindow.SelectedSkill();
  const TZetgPlayerItem* user = MemberAt(PartyPanel.CursorIndex);
  if (skillId <= 0 || !user || !user->CanUseSkill(skillId)) {
    PlaySystemSound(&TZetgSystem::BuzzerSound);
    return;
  }
  // ChosenItem 0 makes later payment come from the user's SP. Normal skills reach the target panel
  // through UseSpecialSkill's default branch.
  ChosenItem = 0;
  ChosenSkill = skillId;
  PlaySystemSound(&TZetgSystem::DecisionSound);
  UseSpecialSkill();
}

// Plays the skill's sound, then charges either one use of ChosenItem or the skill's SP cost. Item
// callers pass a null user.
void TZetMenuScene::PaySkill(TZetgPlayerItem* user) {
  const TZetSkillItem* skill = ZetSkill ? ZetSkill->Find(ChosenSkill) : nullptr;
  if (skill && ZetgSystem) ZetgSystem->PlaySound(skill->Sound);
  if (ChosenItem > 0) {
    if (ZetgPartyInfo) ZetgPartyInfo->ConsumeItemUse(ChosenItem);
  } else if (user) {
    user->LoseSp(user->SkillSpCost(ChosenSkill));
  }
}

void TZetMenuScene::UseSpecialSkill() {
  const TZetSkillItem* skill = ZetSkill ? ZetSkill->Find(ChosenSkill) : nullptr;
  if (!skill) return;
  switch (skill->Kind) {
    // Teleport only opens the list. It is paid when a target is chosen.
    case TZetSkillItem::kTeleport: OpenTeleportList(); return;
    case TZetSkillItem::kEscape:
      PaySkill(ChosenItem > 0 ? nullptr : MemberAt(PartyPanel.CursorIndex));
      // Escape is paid, then the party is sent to the escape entry.
      LeaveByTeleport(TZetgTeleport::kEscapeId);
      return;
    case TZetSkillItem::kSwitch:
      PaySkill(ChosenItem > 0 ? nullptr : MemberAt(PartyPanel.CursorIndex));
      if (ZetgSystem) ZetgSystem->SetSwitch(skill->SwitchID, 1);
      if (ZetgMap) ZetgMap->Events().RefreshPages();
      Leave();
      return;
    default:
      if (ChosenItem > 0)
        OpenTargetPanel(kItemTarget);
      else
        OpenTargetPanel(kSkillTarget);
      return;
  }
}

// Picks, for a skill item, the highest-level member who may use the item and can act. On a tie the
// earlier member is kept, because the test is strictly greater. It gives null when no one
// qualifies.
TZetgPlayerItem* TZetMenuScene::SkillItemUser() const {
  const TZetItemItem* item = ZetItem ? ZetItem->Find(ChosenItem) : nullptr;
  TZetgPlayerItem* best = nullptr;
  for (int32_t i = 0; item && i < Members(); ++i) {
    TZetgPlayerItem* member = MemberAt(i);
    if (!member || !member->IsItemUsable(*item) || !member->CanAct()) continue;
    if (!best || member->Level() > best->Level()) best = member;
  }
  return best;
}

bool TZetMenuScene::ApplySkill(TZetgPlayerItem& user, TZetgPlayerItem& target) {
  const TZetSkillItem* skill = ZetSkill ? ZetSkill->Find(ChosenSkill) : nullptr;
  if (!skill) return false;
  // One amount serves both HP and SP.
  const int32_t amount = user.SkillEffect(ChosenSkill, target);
  bool changed = false;
  if (skill->AffectsHp) changed |= target.Heal(amount) > 0;
  if (skill->AffectsSp) changed |= target.GainSp(amount) > 0;
  const int32_t conditions = ZetStatus ? ZetStatus->Count() : 0;
  for (int32_t id = 1; id <= conditions; ++id) {
    if (!skill->StatusFlag(id)) continue;
    // ReverseStatus 0 removes each flagged state the target has. 1 adds each flagged state the
    // target lacks.
    if (skill->ReverseStatus == 0 && target.HasState(id)) {
      const bool wasDead = target.Hp == 0;
      target.RemoveState(id);
      if (wasDead && target.Hp > 0) {
        // When the skill also heals HP, the target gets the amount less one more. Otherwise the
        // amount is taken as a percentage of max HP: amount 30 with max 200 gives 60−1 = 59.
        const int64_t rest = skill->AffectsHp ? int64_t{amount} - 1 : int64_t{amount} * target.GetMaxHp() / 100 - 1;
        target.Heal(static_cast<int32_t>(std::clamp<int64_t>(rest, 0, INT32_MAX)));
      }
      changed = true;
    } else if (skill->ReverseStatus == 1 && !target.HasState(id)) {
      target.AddState(id);
      changed = true;
    }
  }
  return changed;
}

void TZetMenuScene::UseSkillOnTarget() {
  const TZetSkillItem* skill = ZetSkill ? ZetSkill->Find(ChosenSkill) : nullptr;
  // 1. The user.
  TZetgPlayerItem* user = ChosenItem > 0 ? SkillItemUser() : MemberAt(PartyPanel.CursorIndex);
  if (!skill || !user || (ChosenItem <= 0 && !user->CanUseSkill(ChosenSkill))) {
    PlaySystemSound(&TZetgSystem::BuzzerSound);
    return;
  }
  // 2. The targets.
  bool changed = false;
  // Scope 2 is the user, scope 3 the panel's target and scope 4 every member. Any other scope
  // changes nothing and buzzes.
  switch (skill->Scope) {
    case 2: changed = ApplySkill(*user, *user); break;
    case 3:
      if (TZetgPlayerItem* target = MemberAt(TargetPanel.CursorIndex)) changed = ApplySkill(*user, *target);
      break;
    case 4:
      for (int32_t i = 0; i < Members(); ++i)
        if (TZetgPlayerItem* member = MemberAt(i)) changed |= ApplySkill(*user, *member);
      break;
    default: break;
  }
  if (!changed) {
    PlaySystemSound(&TZetgSystem::BuzzerSound);
    return;
  }
  // 3. The sound of the skill's battle animation: its first cue that is not silent.
  if (const TZetAnimationItem* animation = ZetAnimation ? ZetAnimation->Find(skill->BattleAnimation) : nullptr) {
    for (int i = 0; i < animation->Cues.Count(); ++i) {
      const TZetAnimationTimingItem* cue = animation->Cues.ItemAt(i);
      if (cue && cue->Sound.Name != TZetMusic::kOff) {
        if (ZetgSystem) ZetgSystem->PlaySound(cue->Sound);
        break;
      }
    }
  }
  // 4. The price.
  if (ChosenItem > 0) {
    if (ZetgPartyInfo) ZetgPartyInfo->ConsumeItemUse(ChosenItem);
  } else {
    user->LoseSp(user->SkillSpCost(ChosenSkill));
  }
  // The header is redrawn with the new item count or SP cost.
  DrawTargetHeader();
  TargetPanel.Refresh();
}

void TZetMenuScene::UpdateSkillTarget() {
  TargetPanel.Update();
  if (!TargetPanel.Ready()) return;
  const uint32_t pressed = Pressed();
  if (pressed & kDecisionBit) {
    UseSkillOnTarget();
  } else if (pressed & kCancelBit) {
    PlaySystemSound(&TZetgSystem::CancelSound);
    ReturnToSkillList();
  }
}

void TZetMenuScene::ReturnToSkillList() {
  FadeOut(20.0);
  TargetPanel.Hide();
  TeleportWindow.Hide();
  State = kSkillList;
  // Rebuilt for the member under the party cursor, with the same -1 as when the skill list first
  // opens.
  SkillWindow.Setup(ZetgPartyInfo ? ZetgPartyInfo->MemberId(PartyPanel.CursorIndex) : 0, -1);
  if (SkillWindow.ItemCount > 0) {
    // The same cap as for the item list: a saved 3 with 4 skills gives 1.
    SkillWindow.SetTopRow(std::min(SkillTopRow, std::max(0, (SkillWindow.ItemCount - 1) / 2)));
    SkillWindow.SetIndex(SkillCursor);
  }
  SkillWindow.UpdateHelp();
  FadeIn(20.0);
}

void TZetMenuScene::OpenTeleportList() {
  // Both lists keep their places for the way back.
  ItemTopRow = ItemWindow.TopRow;
  ItemCursor = ItemWindow.CursorIndex;
  SkillTopRow = SkillWindow.TopRow;
  SkillCursor = SkillWindow.CursorIndex;
  // Either list may have led here, so both are hidden.
  ItemWindow.Hide();
  SkillWindow.Hide();
  FadeOut(20.0);
  FillBackColour();
  if (MainDraw) MainDraw->Flip();
  State = kTeleportList;
  TeleportWindow.SetupList();
  FadeIn(20.0);
}

void TZetMenuScene::UpdateTeleportList() {
  TeleportWindow.Update();
  if (!TeleportWindow.Ready()) return;
  const uint32_t pressed = Pressed();
  if (pressed & kDecisionBit) {
    // Entry 0 is the escape point, so cursor row r picks entry r+1. With 4 entries, rows 0 to 2
    // are valid, and any other row buzzes.
    const int32_t target = TeleportWindow.CursorIndex + 1;
    if (!ZetgTeleport || TeleportWindow.CursorIndex < 0 || target >= ZetgTeleport->Count()) {
      PlaySystemSound(&TZetgSystem::BuzzerSound);
      return;
    }
    // The skill is paid only once a valid place is chosen.
    PaySkill(ChosenItem > 0 ? nullptr : MemberAt(PartyPanel.CursorIndex));
    LeaveByTeleport(target);
  } else if (pressed & kCancelBit) {
    PlaySystemSound(&TZetgSystem::CancelSound);
    TeleportWindow.Hide();
    // Cancel goes back to whichever list chose the teleport.
    if (ChosenItem > 0)
      ReturnToItemList();
    else
      ReturnToSkillList();
  }
}

}  // namespace kestrel
