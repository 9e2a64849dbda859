// The event commands that rename and restyle heroes and vehicles, change the
// system musics, sounds, graphic and transitions, and call the inn.
#include <algorithm>
#include <cstdint>
#include <string>

#include "data/ErrorMessage.h"
#include "data/ZD_System.h"
#include "data/ZD_Vocabulary.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_ScripterCommands.h"
#include "world/ZGD_Ship.h"
#include "world/ZGD_System.h"
#include "world/ZGD_World.h"

namespace kestrel {

namespace {

// Written into a branch slot once its case line has run, so no later case line at the same indent
// matches the answer again.
constexpr uint8_t kSlotDone = 255;
// The slot value for staying; the case registered as 20730, CmdInnCase<0>, matches it.
constexpr int32_t kInnStay = 0;
// Cancel in the inn's question answers "leave" (the second choice).
constexpr int32_t kInnCancelValue = 2;
// Put between the greeting's first part and the price in the inn's first line.
constexpr char kHalfSpace = '\x01';

// --- Heroes and vehicles

void CmdChangeActorName(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  // Parameter 0 chooses the hero, and the line's text becomes the name.
  LiveHero(line.Param(0)).SetName(line.Text);
}

void CmdChangeActorTitle(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  LiveHero(line.Param(0)).SetTitle(line.Text);
}

void CmdChangeActorGraphic(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  // Parameter 1 is the cell and parameter 2 is a flag (any nonzero value is true); the text is the
  // sheet name.
  LiveHero(line.Param(0)).SetSprite(line.Text, line.Param(1), line.Param(2) != 0);
  // The party's sprite is refreshed after the hero's so the map shows the change; with no party
  // nothing is refreshed.
  if (ZetgWorld.Party != nullptr) ZetgWorld.Party->RefreshGraphic();
}

void CmdChangeActorFace(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  TZetgPlayerItem& hero = LiveHero(line.Param(0));
  hero.SetFace(line.Text, line.Param(1));
  if (ZetgPartyInfo == nullptr) return;
  // Every slot is checked, so each party slot that holds this hero reloads its face.
  for (int32_t slot = 0; slot < ZetgPartyInfo->MemberCount(); ++slot)
    if (ZetgPartyInfo->MemberId(slot) == hero.ID) ZetgPartyInfo->LoadFace(slot);
}

void CmdChangeVehicleGraphic(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  TZetgShip* vehicle = nullptr;
  // Parameter 0 chooses the vehicle: 0 boat, 1 ship, 2 airship; any other value does nothing.
  switch (line.Param(0)) {
    case 0: vehicle = ZetgBoat; break;
    case 1: vehicle = ZetgShip; break;
    case 2: vehicle = ZetgAirship; break;
    default: return;
  }
  // A vehicle that has not been created is skipped.
  if (vehicle == nullptr) return;
  vehicle->SetSprite(line.Text, line.Param(1));
  // SetSprite only stores the override, or clears it when it equals the database's; RefreshGraphic
  // is what changes the sheet shown.
  vehicle->RefreshGraphic();
}

// --- System settings

void CmdChangeSystemMusic(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  if (ZetgSystem == nullptr) return;
  TZetMusic music;
  music.Name = line.Text;
  // The text is the file; parameters 1 to 4 are fade-in, volume, tempo and balance, and parameter
  // 0 chooses which system music gets them.
  music.FadeIn = line.Param(1);
  music.Volume = line.Param(2);
  music.Tempo = line.Param(3);
  music.Balance = line.Param(4);
  TZetgSystem& s = *ZetgSystem;
  // Values 0 to 6 pick the music; any other value builds the music and drops it.
  switch (line.Param(0)) {
    case 0: s.SetBattleMusic(music); break;
    case 1: s.SetVictoryMusic(music); break;
    case 2: s.SetInnMusic(music); break;
    case 3: s.SetVehicle1Music(music); break;
    case 4: s.SetVehicle2Music(music); break;
    case 5: s.SetVehicle3Music(music); break;
    case 6: s.SetGameOverMusic(music); break;
    default: break;
  }
}

void CmdChangeSystemSound(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  if (ZetgSystem == nullptr) return;
  TZetSound sound;
  sound.Name = line.Text;
  sound.Volume = line.Param(1);
  sound.Tempo = line.Param(2);
  sound.Balance = line.Param(3);
  using Setter = void (TZetgSystem::*)(const TZetSound&);
  // Position i is the sound that parameter value i sets, so the order of this table is the
  // command's numbering; it has 12 entries.
  static constexpr Setter kSetters[] = {
      &TZetgSystem::SetCursorSound,        &TZetgSystem::SetDecisionSound,     &TZetgSystem::SetCancelSound,
      &TZetgSystem::SetBuzzerSound,        &TZetgSystem::SetBattleStartSound,  &TZetgSystem::SetEscapeSound,
      &TZetgSystem::SetEnemyAttackSound,   &TZetgSystem::SetEnemyDamagedSound, &TZetgSystem::SetAllyDamagedSound,
      &TZetgSystem::SetEvasionSound,       &TZetgSystem::SetEnemyDefeatedSound, &TZetgSystem::SetItemUseSound};
  const int32_t slot = line.Param(0);
  // An index outside the table is ignored, so the member pointer is never read past its end.
  if (slot < 0 || slot >= static_cast<int32_t>(std::size(kSetters))) return;
  (ZetgSystem->*kSetters[slot])(sound);
}

void CmdChangeSystemGraphics(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  // The text is the sheet, parameter 0 the wallpaper and parameter 1 the font; SetSystemGraphic
  // drops the override when all three equal the database's.
  if (ZetgSystem != nullptr) ZetgSystem->SetSystemGraphic(line.Text, line.Param(0), line.Param(1));
}

void CmdChangeTransition(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  if (ZetgSystem == nullptr) return;
  // The cast keeps only the low byte, so 257 becomes 1.
  const auto kind = static_cast<uint8_t>(line.Param(1));
  TZetgSystem& s = *ZetgSystem;
  // Parameter 0 chooses one of six transitions; other values change nothing.
  switch (line.Param(0)) {
    case 0: s.SetTeleportEraseTransition(kind); break;
    case 1: s.SetTeleportShowTransition(kind); break;
    case 2: s.SetBattleStartEraseTransition(kind); break;
    case 3: s.SetBattleStartShowTransition(kind); break;
    case 4: s.SetBattleEndEraseTransition(kind); break;
    case 5: s.SetBattleEndShowTransition(kind); break;
    default: break;
  }
}

// --- The inn

TZetgMessagePort& Window() {
  // The inn cannot run without a message window, so this throws instead of returning null.
  if (ZetgWorld.MessagePort == nullptr) throw Exception("The message window does not exist");
  return *ZetgWorld.MessagePort;
}

void CmdShowInn(TZetgBaseScripter& scripter, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  // This is fetched before the price check, so even a free inn throws when there is no window.
  TZetgMessagePort& window = Window();
  // A negative price counts as 0: staying never gives gold.
  const int32_t price = std::max(line.Param(1), 0);
  if (price == 0) {
    // A free inn asks nothing: the settlement rests the party at once.
    window.SetInnPending(0);
    scripter.ExpectInnAnswer(frame, line.Indent);
    window.SetResult(frame.BranchSlots, line.Indent);
    frame.Slot(line.Indent) = kInnStay;
    return;
  }
  // Only a priced inn marks a script message.
  if (ZetgSystem != nullptr) ZetgSystem->ScriptMessage = true;
  window.Open();
  static const TZetVocabularyInn kNoPhrases;
  // Parameter 0 chooses the phrase set; a missing vocabulary or set gives empty phrases, and the
  // lines are still built.
  const TZetVocabularyInn* set = ZetVocabulary != nullptr ? ZetVocabulary->InnSet(line.Param(0)) : nullptr;
  const TZetVocabularyInn& phrases = set != nullptr ? *set : kNoPhrases;
  // For price 50 the first line is "\$", the greeting's first part, kHalfSpace, "50", the
  // currency, then the greeting's rest.
  const std::string currency = ZetVocabulary != nullptr ? ZetVocabulary->Currency : std::string();
  // The leading "\$" opens the gold window.
  window.AddLine("\\$" + phrases.GreetingBefore + kHalfSpace + std::to_string(price) + currency +
                 phrases.GreetingAfter);
  // An empty question adds no line.
  if (!phrases.Question.empty()) window.AddLine(phrases.Question);
  const int32_t gold = ZetgPartyInfo != nullptr ? ZetgPartyInfo->Gold : 0;
  // The stay choice is coloured \C[3] when the gold is below the price, else \C[0]; with gold 40
  // and price 50 it gets \C[3]. No party info counts as 0 gold.
  window.AddChoice((gold < price ? "\\C[3]" : "\\C[0]") + phrases.Stay);
  window.AddChoice("\\C[0]" + phrases.Leave);
  // Cancel answers "leave".
  window.SetCancelValue(kInnCancelValue);
  // The window keeps the price for the settlement that follows the answer.
  window.SetInnPending(price);
  scripter.MessageShown = true;
  scripter.ExpectInnAnswer(frame, line.Indent);
  window.SetResult(frame.BranchSlots, line.Indent);
}

template <uint8_t kAnswer>
void CmdInnCase(TZetgBaseScripter&, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  // The slot holds the inn's answer; a mismatch jumps to the next sibling, and a match marks the
  // slot done.
  uint8_t& slot = frame.Slot(line.Indent);
  if (slot != kAnswer)
    TZetgBaseScripter::SkipToSibling(frame, line);
  else
    slot = kSlotDone;
}

}  // namespace

// The table must already hold these indexes; 20730 and 20731 are the stay and leave cases read
// after 10730.
void RegisterSystemCommands(std::vector<TZetgCommandHandler>& table) {
  table[10610] = &CmdChangeActorName;
  table[10620] = &CmdChangeActorTitle;
  table[10630] = &CmdChangeActorGraphic;
  table[10640] = &CmdChangeActorFace;
  table[10650] = &CmdChangeVehicleGraphic;
  table[10660] = &CmdChangeSystemMusic;
  table[10670] = &CmdChangeSystemSound;
  table[10680] = &CmdChangeSystemGraphics;
  table[10690] = &CmdChangeTransition;
  table[10730] = &CmdShowInn;
  table[20730] = &CmdInnCase<0>;
  table[20731] = &CmdInnCase<1>;
}

}  // namespace kestrel
