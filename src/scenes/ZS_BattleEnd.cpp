// The end of a battle: the victory with its rewards and lines, the defeat,
// the party's escape, and EndBattle, which writes the result, chooses
// between the game-over scene and the map, and leaves every nested battle
// loop by raising EZetBattleEnd.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data/GameRandom.h"
#include "data/StartupGlobals.h"
#include "data/ZD_Battle.h"
#include "data/ZD_CmnEvent.h"
#include "data/ZD_Item.h"
#include "data/ZD_Status.h"
#include "data/ZD_Vocabulary.h"
#include "graphics/MultiInput.h"
#include "scenes/GameWindows.h"
#include "scenes/ZS_Battle.h"
#include "scenes/ZS_Field.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_Scripter.h"
#include "world/ZGD_Screen.h"
#include "world/ZGD_System.h"
#include "world/ZGD_World.h"

namespace kestrel {
namespace {

// The victory lines; "\x01" is the half space, "\\." the quarter-second wait.
constexpr char kExpFormat[] = "%d\x01%s\\.";
// The arguments go in this order: the text before the amount, the amount, the currency word and
// the text after it; the half space comes only between the first text and the amount.
constexpr char kGoldFormat[] = "%s\x01%d%s%s\\.";
constexpr char kItemFormat[] = "%s%s\\.";

// Measures the text with a first snprintf into no buffer, then writes it into a string of exactly
// that length. The size of length plus one lets snprintf put its closing zero in the slot
// std::string keeps after its last character. A negative result, from a format error, gives an
// empty string.
std::string Format(const char* format, auto... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) std::snprintf(text.data(), text.size() + 1, format, args...);
  return text;
}

}  // namespace

// Lines come in this order: the victory word with "\\|" added, then experience and gold only when
// above zero, then one line per drop, so a drop listed twice gives two lines. Each drop id must
// resolve through TZetItem::GetByID, since its Name is read without a check.
std::vector<std::string> TZetBattleScene::VictoryLines(int32_t exp, int32_t gold, const std::vector<int32_t>& drops) {
  std::vector<std::string> lines;
  lines.push_back(ZetVocabulary->Victory + "\\|");
  if (exp > 0) lines.push_back(Format(kExpFormat, exp, ZetVocabulary->ExpGained.c_str()));
  if (gold > 0)
    lines.push_back(Format(kGoldFormat, ZetVocabulary->GoldFoundBefore.c_str(), gold, ZetVocabulary->Currency.c_str(),
                           ZetVocabulary->GoldFoundAfter.c_str()));
  for (int32_t id : drops)
    lines.push_back(Format(kItemFormat, TZetItem::GetByID(id)->Name.c_str(), ZetVocabulary->ItemFound.c_str()));
  return lines;
}

void TZetBattleScene::Victory() {
  EndPhase = kVictorySequence;
  ZetgSystem->PlayMusic(ZetgSystem->VictoryMusic());
  WaitFrames(30, 30);
  BattleMessageWindow.Hide();

  // Totals are summed in 64 bits over the monsters whose Present is non-zero, so many large
  // rewards cannot overflow before they are clamped below.
  int64_t exp = 0;
  int64_t gold = 0;
  std::vector<int32_t> drops;
  for (int32_t i = 0; i < ZetgMonster->Count(); ++i) {
    const TZetgMonsterItem* monster = ZetgMonster->ItemByIndex(i);
    if (monster->Present == 0) continue;
    exp += monster->Exp();
    gold += monster->Gold();
    // A chance of 0 never drops.
    if (monster->DropItem() > 0 && Random(100) < monster->DropChance()) drops.push_back(monster->DropItem());
  }
  // Clamped because the lines, AddExp and AddGold take 32-bit values: two monsters worth
  // 2,000,000,000 exp each sum to 4,000,000,000 and are passed on as 2,147,483,647.
  const auto exp32 = static_cast<int32_t>(std::min<int64_t>(exp, INT32_MAX));
  const auto gold32 = static_cast<int32_t>(std::min<int64_t>(gold, INT32_MAX));

  if (MessagePool != nullptr) {
    MessagePool->Clear();
    for (const std::string& line : VictoryLines(exp32, gold32, drops)) MessagePool->Add(line);
  }
  ShowMessagePool();
  for (int32_t i = 0; i < ZetgPartyInfo->MemberCount(); ++i) {
    TZetgPlayerItem* member = ZetgPartyInfo->Member(i);
    // Only members with Hp above zero gain experience.
    if (member != nullptr && member->Hp > 0) member->AddExp(exp32, true);
  }
  ZetgPartyInfo->AddGold(gold32);
  for (int32_t id : drops) ZetgPartyInfo->AddItem(id, 1);
  // The first call left the pool empty, so this shows only lines added to the pool while
  // experience, gold and items were given.
  ShowMessagePool();
  // EndBattle throws EZetBattleEnd, so nothing after this call runs.
  EndBattle(kResultVictory);
}

// Shows the pool one non-empty line at a time. Each pass opens a single-line window and pops lines
// until one lands in it, skipping empty strings, then runs nested frames until the window hides or
// begins closing. For the pool ["Won", "", "12 EXP"], the first pass shows "Won" and the second
// pops "" and then shows "12 EXP".
void TZetBattleScene::ShowMessagePool() {
  MessageLine = 0;
  // Without the program's message window (a bare test stage) the lines are dropped.
  if (MessageWindow == nullptr || MessagePool == nullptr) {
    if (MessagePool != nullptr) MessagePool->Clear();
    return;
  }
  while (MessagePool->Count() > 0) {
    ZetgSystem->ScriptMessage = false;
    MessageWindow->OpenSingleLine();
    while (MessageWindow->LineCount() == 0 && MessagePool->Count() > 0) {
      const std::string line = MessagePool->PopFirst();
      if (!line.empty()) MessageWindow->AddLine(line);
    }
    // Reached when only empty strings were left; the pool is now empty, and a window with no line
    // would never close.
    if (MessageWindow->LineCount() == 0) break;
    while (MessageWindow->Visible() && MessageWindow->CloseStep == 0) NestedFrame();
  }
  MessageWindow->Hide();
}

void TZetBattleScene::Defeat() {
  EndPhase = kDefeatSequence;
  ZetgSystem->PlayMusic(ZetgSystem->GameOverMusic());
  WaitFrames(60, 60);
  BattleMessageWindow.Hide();
  // Unlike Victory, the defeat line goes straight to the message window rather than through the
  // pool; with no window, the battle ends after the wait alone.
  if (MessageWindow != nullptr) {
    MessageWindow->OpenSingleLine();
    MessageWindow->AddLine(ZetVocabulary->Defeat);
    while (MessageWindow->Visible() && MessageWindow->CloseStep == 0) NestedFrame();
    MessageWindow->Hide();
  }
  EndBattle(kResultDefeat);
}

void TZetBattleScene::BeginEscape() {
  ZetgSystem->PlaySound(ZetgSystem->EscapeSound());
  SetCommandState(4);
  for (int32_t i = 0; i < ZetgPartyInfo->MemberCount(); ++i) {
    TZetgPlayerItem* member = ZetgPartyInfo->Member(i);
    // Members that are permanently disabled keep their pose.
    if (member != nullptr && !member->IsPermanentlyDisabled()) member->Pose = TZetgPlayerItem::kPoseEscape;
  }
}

void TZetBattleScene::FinishEscape() {
  for (int32_t i = 0; i < ZetgPartyInfo->MemberCount(); ++i)
    if (TZetgPlayerItem* member = ZetgPartyInfo->Member(i)) member->Action.Kind = TZetgUnitActItem::kNone;
  ZetgSystem->PlaySound(ZetgSystem->EscapeSound());
  WaitFrames(10, 30);
  EndBattle(kResultEscape);
}

bool TZetBattleScene::TryEscape() {
  // Succeeds on a roll under EscapeChance, or always on a first strike. A success clears every
  // member's action before BeginEscape. Each failure raises the chance by 10, so 30 becomes 50
  // after two failures.
  if (Random(100) < EscapeChance || FirstStrike) {
    for (int32_t i = 0; i < ZetgPartyInfo->MemberCount(); ++i)
      if (TZetgPlayerItem* member = ZetgPartyInfo->Member(i)) member->Action.Kind = TZetgUnitActItem::kNone;
    BeginEscape();
    return true;
  }
  AnnounceText(ZetVocabulary->EscapeFailed, 10, 30);
  EscapeChance += 10;
  return false;
}

bool TZetBattleScene::DefeatEndsGame(bool eventBattle, int32_t defeatContinuesSetting, bool defeatContinues) {
  // With event true, setting 1 and defeatContinues false, this gives true; any case with
  // defeatContinues true gives false.
  return (eventBattle || defeatContinuesSetting == 0) && !defeatContinues;
}

void TZetBattleScene::EndBattle(uint8_t result) {
  // A wait inside the ending (the battle test's, a timer running out) does
  // not end the battle a second time: it only unwinds.
  if (EndingBattle) throw EZetBattleEnd();
  EndingBattle = true;
  // The destructor clears EndingBattle while the thrown EZetBattleEnd unwinds this frame, so a
  // later battle's EndBattle runs in full again.
  struct TEnding {
    bool& flag;
    ~TEnding() { flag = false; }
  } ending{EndingBattle};

  ResultTarget.Store(result);
  LastResult = result;
  // Every player item gets its end-of-battle step, not only the party members.
  for (int32_t i = 0; i < ZetgPlayer->Count(); ++i) ZetgPlayer->ItemAt(i).EndBattle();

  // Copied before Reset() so that the branches below rely on the values held when the battle
  // ended, whatever Reset changes.
  const bool battleTest = BattleTest;
  const bool eventBattle = EventBattle;
  const bool defeatContinues = DefeatContinues;
  const bool startedInDark = StartedInDark;
  HideWithTransition(ZetgSystem->BattleEndEraseTransition());
  Reset();
  EndPhase = kEnded;
  if (ZetgScreen != nullptr) ZetgScreen->StartFlash(0, 0, 0, 0, 0, 0);

  if (battleTest) {
    // EndingBattle is already set, so any EndBattle reached during this wait throws at once;
    // catching that here lets the battle test still reach scene 7.
    try {
      WaitFrames(30, 30);
    } catch (const EZetBattleEnd&) {
    }
    RemoveLinks();
    SetSceneId(7);
    throw EZetBattleEnd();
  }
  // A defeat that ends the game skips the counters, the map refresh and the equipment cleanup, and
  // goes to the same scene id as a battle test.
  if (result == kResultDefeat && DefeatEndsGame(eventBattle, ZetBattle->DefeatContinuesValue, defeatContinues)) {
    RemoveLinks();
    SetSceneId(7);
    throw EZetBattleEnd();
  }

  ZetgPartyInfo->CountBattle();
  // Results 0, 1 and 2 count a victory, an escape and a defeat; any other value counts only the
  // battle.
  switch (result) {
    case 0: ZetgPartyInfo->CountVictory(); break;
    case 1: ZetgPartyInfo->CountEscape(); break;
    case 2: ZetgPartyInfo->CountDefeat(); break;
    default: break;
  }
  if (ZetgMap != nullptr) ZetgMap->Events().RefreshPages();
  RemoveLinks();
  SetSceneId(0);

  // Conditions that equipment gives only in battle end with it.
  for (int32_t i = 0; i < ZetgPartyInfo->MemberCount(); ++i) {
    TZetgPlayerItem* member = ZetgPartyInfo->Member(i);
    if (member == nullptr) continue;
    // Only slots 1 to 4 are checked, and only items of a kind from kShield to kAccessory with
    // ArmorStatusMode 1. Status ids run from 1 through Count(). Each status flagged on such an
    // item is removed unless it lasts after battle.
    for (int32_t slot = 1; slot <= 4; ++slot) {
      const int32_t id = member->EquipmentAt(slot);
      const TZetItemItem* item = id > 0 && ZetItem != nullptr ? ZetItem->Find(id) : nullptr;
      if (item == nullptr || item->Kind < TZetItemItem::kShield || item->Kind > TZetItemItem::kAccessory ||
          item->ArmorStatusMode != 1)
        continue;
      for (int32_t s = 1; s <= ZetStatus->Count(); ++s)
        if (item->StatusFlag(s) != 0 && TZetStatus::GetByID(s)->LastsAfterBattle == 0) member->RemoveState(s);
    }
  }

  // A defeat that did not end the game can move the party to the configured defeat place. After
  // that it queues the defeat common event's script.
  if (result == kResultDefeat && !eventBattle) {
    if (ZetBattle->DefeatMoves && FieldScene != nullptr) {
      FieldScene->SetTeleport(ZetBattle->DefeatMapId, ZetBattle->DefeatX, ZetBattle->DefeatY, ZetBattle->DefeatFacing);
      FieldScene->ExecuteTeleport();
    }
    if (ZetgScripter != nullptr)
      ZetgScripter->PushCall(TZetCommonEvent::GetByID(ZetBattle->DefeatCommonEvent)->Script, 0);
  }

  // Resumes the music saved in BattleMusicMemo, with its fade-in set to 0.
  TZetMusic music;
  music.Assign(ZetgSystem->BattleMusicMemo);
  music.FadeIn = 0;
  ZetgSystem->PlayMusic(music, false);
  if (FieldScene != nullptr) {
    // A battle that began in the dark leaves the field hidden; ForceDraw is set either way.
    if (!startedInDark) FieldScene->ShowWithTransition(ZetgSystem->BattleEndShowTransition());
    FieldScene->ForceDraw = true;
  }
  // Every path through EndBattle ends in a throw, so callers never see it return.
  throw EZetBattleEnd();
}

}  // namespace kestrel
