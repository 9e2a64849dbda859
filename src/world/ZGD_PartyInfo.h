// The party as a group: its members, the shared inventory, the gold, the two
// countdown timers, the battle statistics and the step counter, with one face
// sheet per member for the windows.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "data/Catalog.h"
#include "graphics/GlimmerSheet.h"

namespace kestrel {

class TZetgPlayerItem;

// One countdown timer.
struct TZetgPartyTimer {
  int32_t Frames = 0;  // remaining frames, 0..359999
  bool Running = false;
  bool Visible = false;
  bool InBattle = false;
};

// The live party record, saved as chunk 109.
class TZetgPartyInfo : public TCatalogBaseItem {
 public:
  static constexpr int32_t kMaxMembers = 4;
  static constexpr int32_t kMaxQuantity = 99;
  static constexpr int32_t kMaxGold = 999999;
  static constexpr int32_t kMaxTimerFrames = 359999;
  static constexpr int32_t kFaceSize = 48;

  TZetgPartyInfo();
  TZetgPartyInfo(const TZetgPartyInfo&) = delete;
  TZetgPartyInfo& operator=(const TZetgPartyInfo&) = delete;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // The new-game party: the database's initial members, nothing else.
  void Clear() override;
  // The record, its counts made to agree with their blocks, then the faces
  // and the party's map sprite.
  void LoadFromStream(TStream& stream) override;

  // --- Members
  int32_t MemberCount() const { return static_cast<int32_t>(Members.size()); }
  // The hero ID of slot 0..count-1; 0 outside.
  int32_t MemberId(int32_t slot) const;
  // The live hero of a slot; null outside; raises the missing-hero message for an unknown ID.
  TZetgPlayerItem* Member(int32_t slot) const;
  bool IsMember(int32_t heroId) const;
  void AddMember(int32_t heroId);
  void RemoveMember(int32_t heroId);
  void LoadFace(int32_t slot);
  TGlimmerSheet& FaceSheet(int32_t slot) { return faces_[static_cast<size_t>(std::clamp(slot, 0, 3))]; }
  void DrawFace(int32_t slot, int32_t x, int32_t y);

  // --- Inventory
  int32_t InventoryCount() const { return static_cast<int32_t>(ItemIds.size()); }
  int32_t ItemIdAt(int32_t index) const;
  int32_t ItemCountAt(int32_t index) const;
  int32_t ItemUsesAt(int32_t index) const;
  int32_t ItemCount(int32_t itemId) const;
  int32_t EquippedCount(int32_t itemId) const;
  bool HasItem(int32_t itemId) const { return ItemCount(itemId) > 0 || EquippedCount(itemId) > 0; }
  void AddItem(int32_t itemId, int32_t n);
  void RemoveItem(int32_t itemId, int32_t n);
  void ConsumeItemUse(int32_t itemId);
  bool CanUseItemNow(int32_t itemId) const;

  // --- Gold
  void AddGold(int32_t n);
  void SubGold(int32_t n);

  // --- Timers (0 timer 1, any other value timer 2)
  void SetTimer(int32_t timer, int32_t seconds);
  void StartTimer(int32_t timer, bool visible, bool inBattle);
  void StopTimer(int32_t timer);
  int32_t Timer1Seconds() const { return Timers[0].Frames / 60; }
  int32_t Timer2Seconds() const { return Timers[1].Frames / 60; }
  TZetgPartyTimer& Timer(int32_t timer) { return Timers[timer == 0 ? 0 : 1]; }
  void UpdateTimers();

  // --- Counters
  void CountBattle() { ++Battles; }
  void CountVictory() { ++Victories; }
  void CountDefeat() { ++Defeats; }
  void CountEscape() { ++Escapes; }
  void ResetTurnCount() { TurnCount = 0; }
  void IncTurnCount() { ++TurnCount; }
  bool TurnMatches(int32_t a, int32_t b) const;
  void IncSteps() { ++Steps; }

  // --- Party figures
  int32_t AverageAgility() const;
  int32_t AverageLevel() const;
  int32_t Fatigue() const;

  // --- Fields (save chunks)
  int32_t MemberCountField = 0;    // 1
  std::vector<uint16_t> Members;   // 2: hero IDs, slot 0 the leader
  int32_t InventoryCountField = 0; // 11
  std::vector<uint16_t> ItemIds;   // 12: ascending
  std::vector<uint8_t> ItemCounts; // 13: 1..99
  std::vector<uint8_t> ItemUses;   // 14: uses spent
  int32_t Gold = 0;                // 21
  std::array<TZetgPartyTimer, 2> Timers;  // 23-30
  int32_t Battles = 0;             // 32
  int32_t Defeats = 0;             // 33
  int32_t Escapes = 0;             // 34
  int32_t Victories = 0;           // 35
  int32_t TurnCount = 0;           // 41
  int32_t Steps = 0;               // 42

 private:
  // Makes the counts agree with the arrays (used before saving and after loading).
  void SyncCounts();
  // After a load: counts no larger than their blocks, at most four members,
  // the inventory sorted by ID with one entry per ID and quantities 1..99.
  void NormalizeLoaded();
  int32_t IndexOf(int32_t itemId) const;

  std::array<TGlimmerSheet, kMaxMembers> faces_;
  bool reading_ = false;  // inside LoadFromStream
};

}  // namespace kestrel
