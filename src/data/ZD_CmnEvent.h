// Common events: event scripts of the database that belong to no map and run
// when called, automatically or in parallel, optionally only while a switch is on.
#pragma once

#include <cstdint>

#include "data/Catalog.h"
#include "data/ZD_Event.h"

namespace kestrel {

// One common event: name, trigger, switch condition and script.
class TZetCommonEventItem : public TZetBaseEventPageItem {
 public:
  // Values of Trigger.
  static constexpr uint8_t kAutostart = 3;
  static constexpr uint8_t kParallel = 4;
  static constexpr uint8_t kCalled = 5;

  explicit TZetCommonEventItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Empty name, trigger 5 (only when called), no switch condition, switch 1,
  // and a script of the single end line.
  void Clear() override;

  uint8_t Trigger = kCalled;
  bool UseSwitch = false;  // the trigger works only while switch SwitchId is on
  int32_t SwitchId = 1;
};

// The list of common events, one global owned by the database.
class TZetCommonEvent : public TCatalogOf<TZetCommonEventItem> {
 public:
  // The common event at a position of the global list; raises the missing-common-event message.
  static TZetCommonEventItem* GetByIndex(int index);
  // The common event with this ID from the global list; raises the missing-common-event message.
  static TZetCommonEventItem* GetByID(int32_t id);
};

extern TZetCommonEvent* ZetCommonEvent;

}  // namespace kestrel
