/*
 * Keeps a registry of the live game-state objects and moves them to and from numbered save files.
 * Each entry holds a chunk id (or kNotSaved) and optional clear, afterChunk, afterLoad and destroy
 * hooks. The constructor creates the global objects, registers them and links them into ZetgWorld.
 * Writing fills the header from the party and the clock, then emits each saved object as id,
 * length and bytes in ascending id order. Reading first scans the chunk boundaries. With
 * HeaderOnly set, which only LoadHeader does, it then reads just the header chunk. Otherwise it
 * requires every registered chunk, clears everything and loads the chunks in id order, restoring a
 * snapshot of the running game if any step fails.
 */
#include "world/SaveData.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "data/DataBaseObj.h"
#include "data/ErrorMessage.h"
#include "data/HelperUtils.h"
#include "data/RuntimeData.h"
#include "data/ZD_MapTree.h"
#include "platform/Files.h"
#include "world/ZGD_BattleScripter.h"
#include "world/ZGD_CmnEvent.h"
#include "world/ZGD_Event.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_Panorama.h"
#include "world/ZGD_Party.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_Picture.h"
#include "world/ZGD_Screen.h"
#include "world/ZGD_Scripter.h"
#include "world/ZGD_Ship.h"
#include "world/ZGD_Teleport.h"

namespace kestrel {

TZetgSaveHeader* ZetgSaveHeader = nullptr;

namespace {

constexpr int kInvalidSaveSlot = 65160;
constexpr int kFieldSceneMissing = 65161;
// The documents subfolder used when the game folder's name cannot serve as one.
constexpr char kFallbackFolderName[] = "Kestrel";

// Every read failure below is reported as this one bad-header error, whatever the cause.
[[noreturn]] void RaiseBadFile() { throw EReadError(LoadStr(strings::kBadFileHeader)); }

// The last element of a folder name, so that the name can never lead the
// saves out of the documents folder.
std::string SafeFolderName(const std::string& name) {
  // The name is cut at the first NUL and its separators become slashes; "C:\Games\MyQuest\"
  // becomes "MyQuest". A name such as "../.." leaves "..", which falls back to the fixed folder
  // name.
  std::string path = platform::ToSlashes(name.substr(0, name.find('\0')));
  while (!path.empty() && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) path.erase(0, slash + 1);
  if (path.empty() || path == "." || path == "..") return kFallbackFolderName;
  return path;
}

// Slots are numbered from 1, so 0 is invalid.
bool ValidSlot(int slot) { return slot >= 1 && slot <= TZetgSaveData::kSlotCount; }

// Loads `object` from the bytes of one chunk only, so that no record can read into the next chunk.
void LoadChunk(TStream& stream, int64_t start, int64_t length, TCatalogStreamObject& object) {
  stream.SetPosition(start);
  // The length comes from ScanChunks, which read it with the remaining byte count as its limit.
  const std::string bytes = stream.ReadBytes(static_cast<size_t>(length));
  TByteStream chunk(bytes.data(), bytes.size());
  object.LoadFromStream(chunk);
}

}  // namespace

// --- TZetgSaveHeader

void TZetgSaveHeader::DefineField(int id, TCatalogVarData& data, bool) {
  // Face fields start at id 21 and alternate between name and index per member. For example, id 21
  // is FaceNames[0] and id 24 is offset 3, which is odd, giving FaceIndexes[1].
  if (id >= 21 && id < 21 + 2 * kFaceCount) {
    const auto member = static_cast<size_t>((id - 21) / 2);
    if ((id - 21) % 2 == 0)
      data.DefineString(&FaceNames[member], true);
    else
      data.DefineInteger(&FaceIndexes[member], 0);
    return;
  }
  switch (id) {
    // Timestamp defaults to 0, which callers take to mean an empty slot.
    case 1: data.DefineDouble(&Timestamp, 0.0); break;
    case 11: data.DefineString(&LeaderName, true); break;
    case 12: data.DefineInteger(&LeaderLevel, 0); break;
    case 13: data.DefineInteger(&LeaderHp, 0); break;
    default: break;
  }
}

void TZetgSaveHeader::Clear() {
  Timestamp = 0.0;
  LeaderName.clear();
  LeaderLevel = 0;
  LeaderHp = 0;
  for (std::string& name : FaceNames) name.clear();
  FaceIndexes.fill(0);
}

void TZetgSaveHeader::Fill(const std::vector<TZetgSaveMember>& members, double timestamp) {
  // Clearing first blanks the faces of members beyond the party's size, and leaves the leader
  // fields empty for an empty party.
  Clear();
  Timestamp = timestamp;
  if (!members.empty()) {
    LeaderName = members[0].Name;
    LeaderLevel = members[0].Level;
    LeaderHp = members[0].Hp;
  }
  // Only the first kFaceCount members get faces; the rest are dropped.
  const size_t faces = std::min(members.size(), static_cast<size_t>(kFaceCount));
  for (size_t i = 0; i < faces; ++i) {
    FaceNames[i] = members[i].FaceName;
    FaceIndexes[i] = members[i].FaceIndex;
  }
}

std::string TZetgSaveHeader::FaceName(int i) const {
  return i >= 0 && i < kFaceCount ? FaceNames[static_cast<size_t>(i)] : std::string();
}

int32_t TZetgSaveHeader::FaceIndex(int i) const {
  return i >= 0 && i < kFaceCount ? FaceIndexes[static_cast<size_t>(i)] : 0;
}

// One entry per party member, in slot order; empty when there is no party info.
std::vector<TZetgSaveMember> LivePartySummary() {
  std::vector<TZetgSaveMember> members;
  if (ZetgPartyInfo == nullptr) return members;
  for (int32_t slot = 0; slot < ZetgPartyInfo->MemberCount(); ++slot) {
    const TZetgPlayerItem* hero = ZetgPartyInfo->Member(slot);
    members.push_back({hero->GetName(), hero->Level(), hero->Hp, hero->FaceName(), hero->FaceIndex()});
  }
  return members;
}

namespace {
TDateTimeSource gDateTimeSource = nullptr;
}  // namespace

// A non-null source replaces the clock in NowAsDateTime; null brings back the system clock.
void SetDateTimeSource(TDateTimeSource source) { gDateTimeSource = source; }

// Returns whole days from a fixed epoch to the local date, plus the local time of day as a
// fraction. At 18:00:00.500 the fraction is 64800.5 / 86400 ≈ 0.750006.
double NowAsDateTime() {
  if (gDateTimeSource != nullptr) return gDateTimeSource();
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const sys_days today{year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                       day{static_cast<unsigned>(local.tm_mday)}};
  const sys_days epoch{year{1899} / December / day{30}};
  // The sub-second part is the same in UTC and local time, so it is taken from the raw clock.
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  const double timeOfDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + millis / 1000.0;
  return static_cast<double>((today - epoch).count()) + timeOfDay / 86400.0;
}

// --- TZetgSaveData: lifetime and registry

TZetgSaveData::TZetgSaveData(std::unique_ptr<TZetgSystemGraphicPort> systemGraphic) {
  // A throwing constructor never runs the destructor, so each failure path must destroy what was
  // already made.
  ZetgSaveHeader = new TZetgSaveHeader();
  Register({kHeaderChunk, ZetgSaveHeader, [] { ZetgSaveHeader->Clear(); }, nullptr, nullptr, [] {
              delete ZetgSaveHeader;
              ZetgSaveHeader = nullptr;
            }});
  try {
    ZetgSystem = new TZetgSystem(std::move(systemGraphic));
  } catch (...) {
    // The system object failed before the shared catch below exists, so the header is freed here
    // by hand.
    delete ZetgSaveHeader;
    ZetgSaveHeader = nullptr;
    throw;
  }
  Register({kSystemChunk, ZetgSystem, [] { ZetgSystem->Clear(); }, nullptr, nullptr, [] {
              delete ZetgSystem;
              ZetgSystem = nullptr;
            }});
  try {
    ZetgScreen = new TZetgScreen();
    ZetgWorld.Screen = ZetgScreen;
    ZetgWorld.ScreenFlash = ZetgScreen;
    // The weather palette is not saved: it follows the pictures' chunk. The
    // animation's record is bound again once everything is read.
    Register({kScreenChunk, ZetgScreen, [] { ZetgScreen->Clear(); }, nullptr, [] { ZetgScreen->ReloadAnimation(); },
              [] {
                ZetgWorld.Screen = nullptr;
                ZetgWorld.ScreenFlash = nullptr;
                delete ZetgScreen;
                ZetgScreen = nullptr;
              }});
    ZetgPicture = new TZetgPicture();
    Register({kPictureChunk, ZetgPicture, [] { ZetgPicture->Reset(); }, [] { ZetgScreen->PrepareWeatherColors(); },
              nullptr, [] {
                delete ZetgPicture;
                ZetgPicture = nullptr;
              }});
    ZetgPlayer = new TZetgPlayer();
    Register({kHeroChunk, ZetgPlayer, [] { ZetgPlayer->Reset(); }, nullptr, nullptr, [] {
                delete ZetgPlayer;
                ZetgPlayer = nullptr;
              }});
    ZetgPartyInfo = new TZetgPartyInfo();
    Register({kPartyInfoChunk, ZetgPartyInfo, [] { ZetgPartyInfo->Clear(); }, nullptr, nullptr, [] {
                delete ZetgPartyInfo;
                ZetgPartyInfo = nullptr;
              }});
    // WriteToStream fills the save header through this function.
    partySummary_ = LivePartySummary;
    ZetgTeleport = new TZetgTeleport();
    Register({kTeleportChunk, ZetgTeleport, [] { ZetgTeleport->Reset(); }, nullptr, nullptr, [] {
                delete ZetgTeleport;
                ZetgTeleport = nullptr;
              }});
    ZetgMap = new TZetgMap();
    Register({kMapChunk, ZetgMap, [] { ZetgMap->Clear(); }, nullptr, nullptr, [] {
                delete ZetgMap;
                ZetgMap = nullptr;
              }});
    ZetgPanorama = new TZetgPanorama();
    Register({kPanoramaChunk, ZetgPanorama, [] { ZetgPanorama->Clear(); }, nullptr, nullptr, [] {
                delete ZetgPanorama;
                ZetgPanorama = nullptr;
              }});
    // The map passes its scrolling to the panorama, picture and screen objects.
    ZetgMap->AddScrollListener(ZetgPanorama);
    ZetgMap->AddScrollListener(ZetgPicture);
    ZetgMap->AddScrollListener(ZetgScreen);
    ZetgMap->SetEvents(std::make_unique<TZetgEvent>());
    // The party and the vehicles link themselves into the map world unless a
    // neighbour is linked there already.
    ZetgParty = new TZetgParty();
    Register({kPartyChunk, ZetgParty, [] { ZetgParty->Clear(); }, nullptr, [] { ZetgParty->RefreshGraphic(); }, [] {
                if (ZetgWorld.Party == &ZetgParty->Link()) ZetgWorld.Party = nullptr;
                delete ZetgParty;
                ZetgParty = nullptr;
              }});
    // Each destroy hook only unlinks if the world still points at its own link.
    if (ZetgWorld.Party == nullptr) ZetgWorld.Party = &ZetgParty->Link();
    // The hooks capture the address of the global pointer, so they act on whatever it holds when
    // they run. The vehicle's kind minus one selects its ZetgWorld.Vehicles entry.
    const auto addVehicle = [this](TZetgShip*& global, int chunk, int32_t kind) {
      global = new TZetgShip(kind);
      TZetgShip** slot = &global;
      const size_t link = static_cast<size_t>(kind - 1);
      Register({chunk, global, [slot] { (*slot)->Clear(); }, nullptr, nullptr, [slot, link] {
                  if (ZetgWorld.Vehicles[link] == &(*slot)->Link()) ZetgWorld.Vehicles[link] = nullptr;
                  delete *slot;
                  *slot = nullptr;
                }});
      if (ZetgWorld.Vehicles[link] == nullptr) ZetgWorld.Vehicles[link] = &global->Link();
    };
    addVehicle(ZetgBoat, kBoatChunk, TZetgShip::kBoat);
    addVehicle(ZetgShip, kShipChunk, TZetgShip::kShip);
    addVehicle(ZetgAirship, kAirshipChunk, TZetgShip::kAirship);
    ZetgScripter = new TZetgScripter();
    Register({kMapInterpreterChunk, ZetgScripter, [] { ZetgScripter->Clear(); }, nullptr, nullptr, [] {
                if (ZetgWorld.MapInterpreter == ZetgScripter) ZetgWorld.MapInterpreter = nullptr;
                delete ZetgScripter;
                ZetgScripter = nullptr;
              }});
    if (ZetgWorld.MapInterpreter == nullptr) ZetgWorld.MapInterpreter = ZetgScripter;
    ZetgCommonEvent = new TZetgCommonEvent();
    Register({kCommonEventChunk, ZetgCommonEvent, [] { ZetgCommonEvent->Reset(); }, nullptr, nullptr, [] {
                delete ZetgCommonEvent;
                ZetgCommonEvent = nullptr;
              }});
    ZetgBattleScripter = new TZetgBattleScripter();
    // Unsaved entries carry no object: ClearAll clears them after the saved ones, and they take no
    // part in reading or writing.
    Register({kNotSaved, nullptr, [] { ZetgBattleScripter->Clear(); }, nullptr, nullptr, [] {
                delete ZetgBattleScripter;
                ZetgBattleScripter = nullptr;
              }});
    ZetgMonster = new TZetgMonster();
    Register({kNotSaved, nullptr, [] { ZetgMonster->Clear(); }, nullptr, nullptr, [] {
                delete ZetgMonster;
                ZetgMonster = nullptr;
              }});
  } catch (...) {
    // Destroys every entry registered so far, including the header and the system object.
    for (TLiveObject& object : objects_) {
      if (object.destroy) object.destroy();
    }
    throw;
  }
}

TZetgSaveData::~TZetgSaveData() {
  for (TLiveObject& object : objects_) {
    if (object.destroy) object.destroy();
  }
}

void TZetgSaveData::Register(TLiveObject object) {
  // A saved chunk needs an id in range, a non-null object and an id not already used. Any number
  // of kNotSaved entries are allowed.
  if (object.chunkId != kNotSaved) {
    if (object.chunkId < kFirstChunk || object.chunkId > kLastChunk || object.object == nullptr)
      throw std::invalid_argument("save chunk " + std::to_string(object.chunkId) + " cannot be registered");
    if (FindChunk(object.chunkId) != nullptr)
      throw std::invalid_argument("save chunk " + std::to_string(object.chunkId) + " is already registered");
  }
  objects_.push_back(std::move(object));
}

// The entry is removed before its destroy hook runs. An unknown id or kNotSaved does nothing.
void TZetgSaveData::Unregister(int chunkId) {
  if (chunkId == kNotSaved) return;
  for (auto it = objects_.begin(); it != objects_.end(); ++it) {
    if (it->chunkId != chunkId) continue;
    TLiveObject object = std::move(*it);
    objects_.erase(it);
    if (object.destroy) object.destroy();
    return;
  }
}

// The pointers point into objects_, and the result is sorted by ascending chunk id; the file
// layout and the load order both rely on that order.
std::vector<const TZetgSaveData::TLiveObject*> TZetgSaveData::SavedObjects() const {
  std::vector<const TLiveObject*> saved;
  for (const TLiveObject& object : objects_) {
    if (object.chunkId != kNotSaved) saved.push_back(&object);
  }
  std::sort(saved.begin(), saved.end(),
            [](const TLiveObject* a, const TLiveObject* b) { return a->chunkId < b->chunkId; });
  return saved;
}

const TZetgSaveData::TLiveObject* TZetgSaveData::FindChunk(int32_t id) const {
  if (id == kNotSaved) return nullptr;
  for (const TLiveObject& object : objects_) {
    if (object.chunkId == id) return &object;
  }
  return nullptr;
}

// --- New game

void TZetgSaveData::ClearAll() {
  // Saved objects are cleared in ascending chunk id, then unsaved ones in registration order.
  for (const TLiveObject* object : SavedObjects()) {
    if (object->clear) object->clear();
  }
  for (const TLiveObject& object : objects_) {
    if (object.chunkId == kNotSaved && object.clear) object.clear();
  }
}

void TZetgSaveData::NewGame() {
  ClearAll();
  if (MapTree == nullptr || MapTree->StartPositions.PartyMapId == 0) RaiseStr(strings::kNoStartPosition);
  // fieldTransfer_ must have been set before a new game can start.
  if (fieldTransfer_ == nullptr) RaiseStr(kFieldSceneMissing);
  const TZetMapStartPosition& start = MapTree->StartPositions;
  fieldTransfer_->SetTeleport(start.PartyMapId, start.PartyX, start.PartyY, 0);
  fieldTransfer_->ExecuteTeleport();
}

// --- Save files

std::string TZetgSaveData::SaveFileName(int slot) const {
  // An invalid slot throws here; Load and LoadHeader check the slot first and return false
  // instead.
  if (!ValidSlot(slot)) throw Exception(FormatStr(kInvalidSaveSlot, std::to_string(slot)));
  const std::string folder =
      ExeReadOnly ? AddTrailingBackslash(GetPersonalDir() + SafeFolderName(GameFolderName)) : GameFolder;
  if (!folder.empty()) platform::CreateFolders(folder);
  char name[16];
  // Two digits at least: slot 3 gives "Save03.zsd".
  std::snprintf(name, sizeof name, "Save%.2d.zsd", slot);
  return folder + name;
}

void TZetgSaveData::Save(int slot) { SaveToFile(SaveFileName(slot)); }

bool TZetgSaveData::Load(int slot) {
  // Cleared so that a full read happens even if an earlier header read left the flag set.
  HeaderOnly = false;
  if (!ValidSlot(slot)) return false;
  const std::string path = SaveFileName(slot);
  if (!platform::FileExists(path)) return false;
  LoadFromFile(path);
  return true;
}

bool TZetgSaveData::LoadHeader(int slot) {
  // Cleared first, so any failure leaves Timestamp at 0.
  ZetgSaveHeader->Clear();
  if (!ValidSlot(slot)) return false;
  HeaderOnly = true;
  bool loaded = false;
  try {
    const std::string path = SaveFileName(slot);
    if (platform::FileExists(path)) {
      LoadFromFile(path);
      loaded = true;
    }
  } catch (...) {
    loaded = false;
  }
  // Restored on both paths, so later loads read whole games.
  HeaderOnly = false;
  return loaded;
}

void TZetgSaveData::SaveToFile(const std::string& path) {
  // The whole save is built in memory first, so an object that fails to serialise leaves the file
  // on disk untouched.
  TMemoryStream stream;
  WriteToStream(stream);
  stream.SaveToFile(path);
}

void TZetgSaveData::LoadFromFile(const std::string& path) {
  TMemoryStream stream;
  stream.LoadFromFile(path);
  ReadFromStream(stream);
}

// --- Stream form

void TZetgSaveData::WriteToStream(TStream& stream) {
  // The header is filled just before writing, so it describes the party at save time; it is
  // written in its own id order, like any other chunk.
  ZetgSaveHeader->Fill(partySummary_ ? partySummary_() : std::vector<TZetgSaveMember>(), NowAsDateTime());
  WritePackedString(stream, kSaveDataHeader);
  TMemoryStream scratch;
  for (const TLiveObject* object : SavedObjects()) {
    scratch.Clear();
    object->object->SaveToStream(scratch);
    WritePackedInt(stream, object->chunkId);
    // The length prefix lets readers skip a chunk without understanding it.
    WritePackedInt(stream, static_cast<int32_t>(scratch.Size()));
    stream.WriteBuffer(scratch.Data().data(), scratch.Data().size());
  }
}

// Records each chunk's id, start and length without reading its body. For example, id 3 with
// length 40 starting at 100 moves the next read to 140. With stopAfterHeader set, the scan ends at
// the header chunk.
std::vector<TZetgSaveData::TChunk> TZetgSaveData::ScanChunks(TStream& stream, bool stopAfterHeader) const {
  std::vector<TChunk> chunks;
  try {
    CheckFileHeader(stream, kSaveDataHeader);
    while (stream.Remaining() > 0) {
      TChunk chunk{};
      chunk.id = ReadPackedInt(stream);
      chunk.length = ReadPackedCount(stream, stream.Remaining());
      chunk.start = stream.Position();
      stream.SetPosition(chunk.start + chunk.length);
      chunks.push_back(chunk);
      if (stopAfterHeader && chunk.id == kHeaderChunk) break;
    }
  } catch (const EReadError&) {
    RaiseBadFile();
  }
  return chunks;
}

void TZetgSaveData::ReadFromStream(TStream& stream) {
  const std::vector<TChunk> chunks = ScanChunks(stream, HeaderOnly);
  if (HeaderOnly) {
    ReadHeaderOnly(stream, chunks);
    return;
  }
  // A save holds every registered chunk; one that stops early is no game.
  for (const TLiveObject* object : SavedObjects()) {
    // Extra ids in the file are allowed and skipped later; a missing registered id is not.
    const bool present = std::any_of(chunks.begin(), chunks.end(),
                                     [object](const TChunk& chunk) { return chunk.id == object->chunkId; });
    if (!present) RaiseBadFile();
  }
  ApplyChunks(stream, chunks);
}

void TZetgSaveData::ReadHeaderOnly(TStream& stream, const std::vector<TChunk>& chunks) {
  const auto header =
      std::find_if(chunks.begin(), chunks.end(), [](const TChunk& chunk) { return chunk.id == kHeaderChunk; });
  // A file with no header chunk is rejected.
  if (header == chunks.end()) RaiseBadFile();
  // Read into a scratch header: a damaged header leaves the live one as it was.
  TZetgSaveHeader scratch;
  try {
    LoadChunk(stream, header->start, header->length, scratch);
  } catch (const EReadError&) {
    RaiseBadFile();
  }
  ZetgSaveHeader->Assign(scratch);
}

void TZetgSaveData::ApplyChunks(TStream& stream, const std::vector<TChunk>& chunks) {
  const std::vector<const TLiveObject*> saved = SavedObjects();
  // The running game, kept so that a chunk that fails to load can be undone.
  std::vector<TMemoryStream> snapshot(saved.size());
  // Serialises each saved object's current state so it can be put back if the load fails.
  for (size_t i = 0; i < saved.size(); ++i) saved[i]->object->SaveToStream(snapshot[i]);

  // Ascending id order: later chunks rely on what earlier ones restored.
  std::vector<TChunk> ordered = chunks;
  // The stable sort keeps file order for a repeated id, so a later copy is loaded over the earlier
  // one.
  std::stable_sort(ordered.begin(), ordered.end(), [](const TChunk& a, const TChunk& b) { return a.id < b.id; });

  // afterLoad hooks run for every entry, in registration order, once all chunks are in.
  auto runAfterLoad = [this] {
    for (const TLiveObject& object : objects_) {
      if (object.afterLoad) object.afterLoad();
    }
  };
  try {
    ClearAll();
    for (const TChunk& chunk : ordered) {
      const TLiveObject* object = FindChunk(chunk.id);
      // Chunks with no registered object are skipped.
      if (object == nullptr) continue;
      LoadChunk(stream, chunk.start, chunk.length, *object->object);
      if (object->afterChunk) object->afterChunk();
    }
    runAfterLoad();
  } catch (...) {
    try {
      ClearAll();
      for (size_t i = 0; i < saved.size(); ++i) {
        snapshot[i].SetPosition(0);
        // Each object is reloaded from its snapshot and its afterChunk hook is re-run; afterLoad
        // follows once all are back.
        saved[i]->object->LoadFromStream(snapshot[i]);
        if (saved[i]->afterChunk) saved[i]->afterChunk();
      }
      runAfterLoad();
    } catch (...) {
      // The original failure is the one to report.
    }
    try {
      // Rethrows the original exception: read errors are turned into the bad-file error, and
      // anything else propagates as it was.
      throw;
    } catch (const EReadError&) {
      RaiseBadFile();
    }
  }
}

}  // namespace kestrel
