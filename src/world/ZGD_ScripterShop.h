// The shop and name input commands and the links through which they arm
// the shop and name scenes, which live outside the world.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "world/ZGD_Scripter.h"

namespace kestrel {

// The shop scene's set-up for a script's shop; the shop scene provides it.
class TZetgShopCall {
 public:
  virtual ~TZetgShopCall() = default;
  // shopType 0 buy and sell, 1 buy only, 2 sell only; termKind the shop term
  // set; the deal result goes to `slot` of `slots`; itemIds the goods.
  virtual void ArmShop(int32_t shopType, int32_t termKind, const std::shared_ptr<TZetBranchSlots>& slots,
                       int32_t slot, const std::vector<int32_t>& itemIds) = 0;
};

// The name scene's set-up for a script's name input; the name scene provides it.
class TZetgNameCall {
 public:
  virtual ~TZetgNameCall() = default;
  // page 0 or 1; showCurrentName: start from the hero's current name.
  virtual void ArmNameInput(int32_t heroId, int32_t page, bool showCurrentName) = 0;
};

// Null: the scene id is still written, and the scene opens as it is.
extern TZetgShopCall* ZetgShopCall;
extern TZetgNameCall* ZetgNameCall;

// The shop with its deal and no-deal cases, and the name input.
void RegisterShopCommands(std::vector<TZetgCommandHandler>& table);

}  // namespace kestrel
