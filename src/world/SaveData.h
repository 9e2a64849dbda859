// The save file and the lifecycle of the live game state: the save header,
// and the container that clears, saves and loads every live-state object.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/Catalog.h"
#include "world/ZGD_System.h"
#include "world/ZGD_World.h"

namespace kestrel {

// What the save header shows of one party member.
struct TZetgSaveMember {
  std::string Name;
  int32_t Level = 0;
  int32_t Hp = 0;
  std::string FaceName;  // folder "FaceSet"
  int32_t FaceIndex = 0;
};

// The save header (chunk 100): what the save scene shows of a slot without loading it.
class TZetgSaveHeader : public TCatalogBaseItem {
 public:
  static constexpr int kFaceCount = 4;

  TZetgSaveHeader() { Clear(); }

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  void Clear() override;
  // Clears, then stamps `timestamp` and takes the leader and the faces of up to four members.
  void Fill(const std::vector<TZetgSaveMember>& members, double timestamp);
  // The face of member i (0..3); empty for any other i.
  std::string FaceName(int i) const;
  // The face index of member i (0..3); 0 for any other i.
  int32_t FaceIndex(int i) const;

  double Timestamp;  // local date and time in days since 30 December 1899; above 0: the slot holds a game
  std::string LeaderName;
  int32_t LeaderLevel;
  int32_t LeaderHp;
  std::array<std::string, kFaceCount> FaceNames;
  std::array<int32_t, kFaceCount> FaceIndexes;
};

// What the save header shows of the live party: each member's name, level,
// HP and face, leader first.
std::vector<TZetgSaveMember> LivePartySummary();

// The local date and time now, in days since 30 December 1899 (the time of day as the fraction).
double NowAsDateTime();
// Replaces the clock NowAsDateTime reads, so that a replayed run writes the
// same save bytes; null restores the real clock.
using TDateTimeSource = double (*)();
void SetDateTimeSource(TDateTimeSource source);

// Owns the lifecycle of the live-state objects: creates the header, the live
// system, the teleport targets, the live map and its panorama, holds a
// registry from save chunk id to the object that reads and writes that chunk,
// and clears, starts, saves and loads them all.
class TZetgSaveData {
 public:
  static constexpr int kSlotCount = 15;
  static constexpr int kFirstChunk = 100;
  static constexpr int kLastChunk = 114;
  static constexpr int kHeaderChunk = 100;
  static constexpr int kSystemChunk = 101;
  static constexpr int kScreenChunk = 102;
  static constexpr int kPictureChunk = 103;
  static constexpr int kPartyChunk = 104;
  static constexpr int kBoatChunk = 105;
  static constexpr int kShipChunk = 106;
  static constexpr int kAirshipChunk = 107;
  static constexpr int kHeroChunk = 108;
  static constexpr int kPartyInfoChunk = 109;
  static constexpr int kTeleportChunk = 110;
  static constexpr int kMapChunk = 111;
  static constexpr int kPanoramaChunk = 112;
  static constexpr int kMapInterpreterChunk = 113;
  static constexpr int kCommonEventChunk = 114;
  // An object that is not saved (the troop, the battle interpreter).
  static constexpr int kNotSaved = 0;

  // One live-state object as the container sees it.
  struct TLiveObject {
    int chunkId = kNotSaved;                    // 100..114, or kNotSaved
    TCatalogStreamObject* object = nullptr;     // reads and writes the chunk; null when not saved
    std::function<void()> clear;                // sets the new-game state
    std::function<void()> afterChunk;           // runs after its chunk was read (may be empty)
    std::function<void()> afterLoad;            // runs after a whole load (may be empty)
    std::function<void()> destroy;              // frees the object and its global (may be empty)
  };

  // Creates ZetgSaveHeader, ZetgSystem (with this system graphic, else the
  // real one), ZetgScreen, ZetgPicture, ZetgPlayer, ZetgPartyInfo,
  // ZetgTeleport, ZetgMap and ZetgPanorama and registers them. The header's
  // party summary comes from the live party until SetPartySummary replaces it.
  explicit TZetgSaveData(std::unique_ptr<TZetgSystemGraphicPort> systemGraphic = nullptr);
  // Frees every registered object in registration order, then the header and the system.
  ~TZetgSaveData();
  TZetgSaveData(const TZetgSaveData&) = delete;
  TZetgSaveData& operator=(const TZetgSaveData&) = delete;

  // Adds a live-state object; raises when its chunk id is outside 100..114
  // (and not kNotSaved) or already taken.
  void Register(TLiveObject object);
  // Frees the object registered for a chunk and forgets it (a stand-in can
  // then take the chunk); nothing for a chunk not registered.
  void Unregister(int chunkId);
  // The field scene's transfer used by NewGame (not owned; null for none).
  void SetFieldTransfer(TZetgFieldTransfer* transfer) { fieldTransfer_ = transfer; }
  // Where the header takes the party's leader and faces from (empty: no members).
  void SetPartySummary(std::function<std::vector<TZetgSaveMember>()> summary) { partySummary_ = std::move(summary); }

  // The new-game state of every object: saved objects in chunk order, then the others in registration order.
  void ClearAll();
  // ClearAll, then the transfer to the party's start position; raises 65308 without one.
  void NewGame();
  // The save file of a slot 1..15; creates its folder. Raises for another slot.
  std::string SaveFileName(int slot) const;
  // Writes the save of a slot; the old file stays whole when this raises.
  void Save(int slot);
  // Loads a slot; false when the slot or its file does not exist. A bad file
  // raises and leaves the running game as it was.
  bool Load(int slot);
  // Reads only the header of a slot into ZetgSaveHeader; false when the
  // file is missing or its header cannot be read. Never touches the other objects.
  bool LoadHeader(int slot);
  // Writes the whole save to `path` through a temporary file renamed over it.
  void SaveToFile(const std::string& path);
  // Reads a whole file and loads it (ReadFromStream).
  void LoadFromFile(const std::string& path);
  // The magic and every registered chunk in ascending id order; fills the header first.
  void WriteToStream(TStream& stream);
  // Checks the magic and the chunk structure first; then (unless HeaderOnly)
  // clears and loads the registered objects in ascending chunk order,
  // restoring the previous state when a chunk fails. In HeaderOnly mode only
  // the first chunk 100 is read, into ZetgSaveHeader.
  void ReadFromStream(TStream& stream);

  // A load reads only the header.
  bool HeaderOnly = false;
  // The program file is read-only: saves go to the documents folder (set by start-up).
  bool ExeReadOnly = false;
  // The game folder's own name, the save subfolder of the documents folder (set by start-up).
  std::string GameFolderName;

 private:
  struct TChunk {
    int32_t id;
    int64_t start;
    int64_t length;
  };
  // The chunks after the magic; raises the bad-header message for a broken structure.
  std::vector<TChunk> ScanChunks(TStream& stream, bool stopAfterHeader) const;
  void ReadHeaderOnly(TStream& stream, const std::vector<TChunk>& chunks);
  void ApplyChunks(TStream& stream, const std::vector<TChunk>& chunks);
  // The registered saved objects in ascending chunk order.
  std::vector<const TLiveObject*> SavedObjects() const;
  const TLiveObject* FindChunk(int32_t id) const;

  std::vector<TLiveObject> objects_;
  TZetgFieldTransfer* fieldTransfer_ = nullptr;
  std::function<std::vector<TZetgSaveMember>()> partySummary_;
};

// The save header, created by the save data.
extern TZetgSaveHeader* ZetgSaveHeader;
// The magic at the start of every save file.
inline constexpr char kSaveDataHeader[] = "ZetSaveData";

}  // namespace kestrel
