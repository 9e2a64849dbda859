// The battle command and its result cases. Until the battle scene exists the
// encounter starter reports that battles are not built and the battle ends
// at once by escape, so the escape case runs (or the event ends when the
// command says an escape ends it).
#include "world/ZGD_ScripterCommands.h"
#include "world/ZGD_System.h"
#include "world/ZGD_World.h"

namespace kestrel {

namespace {

constexpr uint8_t kSlotDone = 255;
constexpr uint8_t kResultEscape = 1;

void CmdStartBattle(TZetgBaseScripter& scripter, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  TZetgEncounterSetup setup;
  setup.TroopId = line.Param(0) == 0   ? line.Param(1)
                  : line.Param(0) == 1 ? (ZetgSystem ? ZetgSystem->GetVariable(line.Param(1)) : 0)
                                       : 0;
  setup.Condition = line.ParamCount() >= 7 ? line.Param(6) : 0;
  setup.EscapeAllowed = line.Param(3) > 0;
  setup.DefeatSurvivable = line.Param(4) > 0;
  setup.FirstStrike = line.Param(5) != 0;
  setup.EventBattle = true;
  if (line.Param(2) == 1) setup.BackgroundName = line.Text;
  frame.EnsureBranchSlots(line.Indent + 1);
  frame.Slot(line.Indent) = kResultEscape;
  setup.ResultSlots = frame.BranchSlots;
  setup.ResultSlot = line.Indent;
  if (ZetgWorld.Encounter) ZetgWorld.Encounter->StartEncounter(setup);
  scripter.EscapeEndsEvent = line.Param(3) == 1;
}

template <uint8_t kResult>
void CmdBattleCase(TZetgBaseScripter&, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  frame.EnsureBranchSlots(line.Indent + 1);
  uint8_t& slot = frame.Slot(line.Indent);
  if (slot != kResult)
    TZetgBaseScripter::SkipToSibling(frame, line);
  else
    slot = kSlotDone;
}

}  // namespace

void RegisterBattleCommands(std::vector<TZetgCommandHandler>& table) {
  table[10710] = &CmdStartBattle;
  table[20710] = &CmdBattleCase<0>;
  table[20711] = &CmdBattleCase<1>;
  table[20712] = &CmdBattleCase<2>;
}

}  // namespace kestrel
