// The live map events: a walking character per map event that chooses its
// page by the page conditions, moves as its page says, and asks for its
// script to run when its trigger fires.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/Catalog.h"
#include "world/ZGD_Character.h"
#include "world/ZGD_World.h"

namespace kestrel {

class TZetEventItem;
class TZetEventPageItem;
class TZetgRegularScripter;

// One live event. Its ID is the map event's ID.
class TZetgEventItem : public TZetgCharacter {
 public:
  // Triggers.
  static constexpr int kActionKey = 0;
  static constexpr int kHeroTouch = 1;
  static constexpr int kEventTouch = 2;
  static constexpr int kAutostart = 3;
  static constexpr int kParallel = 4;
  static constexpr int kNoPage = 5;

  explicit TZetgEventItem(int32_t id = 0);
  ~TZetgEventItem() override;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // The character defaults, the map event's position, then the page.
  void Clear() override;
  // Reads the record, then links the map event and chooses the page again.
  void LoadFromStream(TStream& stream) override;
  void Move(int direction) override;
  void UpdateSelfMovement() override;
  void TurnToMoveDirection() override;
  void Update() override;
  void Draw(TGlimmerBoard& board) override;

  // Chooses the page again and copies it when it changed.
  void RefreshPage();
  int32_t PageId() const;
  int Trigger() const;
  // The current page; null without one.
  const TZetEventPageItem* Page() const { return page_; }
  // Requests the start of the page's script.
  void Start();
  bool CheckTouchOnTile();
  bool CheckTouchAhead();
  // The variable test of a page condition: true when it fails (operators above 5 always fail).
  static bool CompareFails(int32_t op, int32_t value, int32_t operand);
  TZetgRegularScripter& Scripter() { return *scripter_; }
  // The event left the live list while its own interpreter ran the command
  // that moved the party to another map: the interpreter stops, and the event
  // neither runs nor moves again.
  void Retire();
  // The map event whose pages this event chooses from; null when the map has none of its ID.
  const TZetEventItem* MapEvent() const { return mapEvent_; }

  bool StartRequested = false;  // 101
  int32_t PageRouteIndex = 0;   // 102
  bool StartedByKey = false;    // 103

 private:
  bool PageConditionsHold(const TZetEventPageItem& page) const;
  void CopyPage(const TZetEventPageItem* oldPage, const TZetEventPageItem& page);
  void LinkMapEvent();
  // The character's defaults, on the current map at the map event's place.
  void ClearCharacter();

  std::unique_ptr<TZetgRegularScripter> scripter_;  // 108
  const TZetEventItem* mapEvent_ = nullptr;
  const TZetEventPageItem* page_ = nullptr;
  bool readingSave_ = false;  // while LoadFromStream reads the record
  bool retired_ = false;
};

// The live events of the current map, in ID order (the live map's field 11).
class TZetgEvent : public TZetgMapEvents {
 public:
  TZetgEvent();
  ~TZetgEvent() override;
  TZetgEvent(const TZetgEvent&) = delete;
  TZetgEvent& operator=(const TZetgEvent&) = delete;

  int Count() const override { return items_.Count(); }
  TZetgEventSpot SpotAt(int index) const override;
  TZetgCharacter* CharacterAt(int index) override { return items_.ItemByIndex(index); }
  void Clear() override;
  void GetOrAdd(int32_t id) override;
  // Every event chooses its page again, in list order.
  void RefreshPages() override;
  // The pages RefreshPages would give, choosing again only on the events
  // whose page conditions make a test that changed its answer since the last
  // refresh (the others would keep their page): a script command can refresh
  // after every line even on a map of many events.
  void RefreshChangedPages() override;
  int32_t TileAt(int32_t x, int32_t y, int32_t exceptId) const override;
  // Reads the saved list only when the party's map stamp matches the map file's save counter.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override { items_.SaveToStream(stream); }

  // The event at a list position; missing: 65281.
  TZetgEventItem& ItemAt(int index) const;
  // The event with an ID; missing: 65281.
  TZetgEventItem& Find(int32_t id) const;
  // The event with an ID, or null.
  TZetgEventItem* FindOrNull(int32_t id) const { return items_.Find(id); }
  TZetgEventItem* At(int index) const { return items_.ItemByIndex(index); }

 private:
  // The tests the events' page conditions make, each with its last answer and
  // the events whose pages make it; built again when the list changes.
  struct TConditionIndex;
  // The list changed: the index is built again at the next refresh.
  void ListChanged();

  TCatalogOf<TZetgEventItem> items_;
  std::unique_ptr<TConditionIndex> index_;
  // Events taken out of the list while their own interpreter was running a
  // step; freed at a later change of the list, once that step returned.
  std::vector<std::unique_ptr<TCatalogItem>> retired_;
};

// The live map's events when they are live events; null otherwise.
TZetgEvent* LiveEvents();

}  // namespace kestrel
