// The battle interpreter: runs the troop's battle event pages for the battle
// scene and decides which page runs next.
#pragma once

#include <cstdint>
#include <vector>

#include "world/ZGD_Scripter.h"

namespace kestrel {

class TZetgUnitItem;

class TZetgBattleScripter : public TZetgBaseScripter {
 public:
  // The base's clear and every page-ran flag.
  void Clear() override;
  // The base's end of a frame, then a fresh input state.
  void EndFrame() override;
  // Once a frame from the battle scene: the pooled message lines, then steps
  // while a monster lives. False when a step asked to stop running events.
  bool Update();
  // Pushes the first page of the troop that has not run, fits the timing
  // (1 before an action, 2 after one, else any) and whose conditions hold;
  // true when one was pushed. `unit` is the acting battler or null.
  bool CheckPages(int32_t troopId, int32_t timing, const TZetgUnitItem* unit);
  // Lets every page run again (each queued action).
  void ClearPageFlags();
  // Whether page `page` (from 1) ran since the flags were last cleared.
  bool PageRan(int32_t page) const;

 private:
  // One flag per page from 1; grows with the troop, so no page count overflows it.
  std::vector<uint8_t> pageRan_;
};

// The battle interpreter, created with the live state.
extern TZetgBattleScripter* ZetgBattleScripter;

}  // namespace kestrel
