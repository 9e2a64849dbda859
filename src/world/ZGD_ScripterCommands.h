// The groups of event command handlers the interpreter's table starts with.
#pragma once

#include <cstdint>
#include <vector>

#include "world/ZGD_Scripter.h"

namespace kestrel {

// The variable test of a branch (the map's and the battle's): operator 0 equal,
// 1 value >= operand, 2 value <= operand, 3 value > operand, 4 value < operand,
// 5 not equal; any other operator is false.
bool Compare(int32_t value, int32_t operand, int32_t op);

// A per-hero command: `Action` for each hero the line names; `RefreshPages`
// for a command that changes what page conditions test (equipment, items).
template <void (*Action)(TZetgPlayerItem&, const TZetEventScriptLine&), bool RefreshPages = false>
void PerHero(TZetgBaseScripter& scripter, TZetgScriptData&, const TZetEventScriptLine& line) {
  scripter.ForEachTargetActor(line, Action, RefreshPages);
}

// Branches, labels, loops, calls, ending and erasing events, comments, game over, return to title.
void RegisterControlFlowCommands(std::vector<TZetgCommandHandler>& table);
// Messages, choices, choice cases and number input.
void RegisterMessageCommands(std::vector<TZetgCommandHandler>& table);
// Message options and face, switches, variables, timers, gold, items, party
// members and the per-hero commands.
void RegisterPartyCommands(std::vector<TZetgCommandHandler>& table);

}  // namespace kestrel

namespace kestrel {

// The battle command and its victory, escape and defeat cases, and the
// commands of troop battle pages (monsters, backdrop, animations, battle
// branches, ending the battle, forced flight, combos, class and commands).
void RegisterBattleCommands(std::vector<TZetgCommandHandler>& table);
// Hero names, titles, graphics and faces, vehicle graphics, system musics,
// sounds, graphic and transitions, and the inn with its cases.
void RegisterSystemCommands(std::vector<TZetgCommandHandler>& table);

}  // namespace kestrel
