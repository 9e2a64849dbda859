// Edits of the live game's records, read from a fuzzer's input: each edit
// picks a saved object (by its save chunk), then, level by level, an item of
// a list or a field of a record, down to one value, and writes a number of
// FuzzNumbers.h there (or, for an edit marked so, a number drawn afresh on
// every run) (an integer, a byte, one byte of a block, a double, a
// short text). Saving the edited game gives a save file with that value in
// exactly the form the game writes: a damaged save whose damage the fuzzer
// steers field by field instead of byte by byte.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "FuzzNumbers.h"
#include "data/Catalog.h"
#include "world/SaveData.h"
#include "world/ZGD_CmnEvent.h"
#include "world/ZGD_Event.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Panorama.h"
#include "world/ZGD_Party.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Picture.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_Screen.h"
#include "world/ZGD_Scripter.h"
#include "world/ZGD_Ship.h"
#include "world/ZGD_System.h"
#include "world/ZGD_Teleport.h"

namespace kestrel::fuzz {

// The record stream's highest field id.
inline constexpr int kLastFieldId = 999;
// Levels an edit descends at most.
inline constexpr int kMaxEditDepth = 6;

// The live object that reads and writes a save chunk (100..114).
inline TCatalogStreamObject* ChunkObject(int32_t chunk) {
  switch (chunk) {
    case TZetgSaveData::kHeaderChunk: return ZetgSaveHeader;
    case TZetgSaveData::kSystemChunk: return ZetgSystem;
    case TZetgSaveData::kScreenChunk: return ZetgScreen;
    case TZetgSaveData::kPictureChunk: return ZetgPicture;
    case TZetgSaveData::kPartyChunk: return ZetgParty;
    case TZetgSaveData::kBoatChunk: return ZetgBoat;
    case TZetgSaveData::kShipChunk: return ZetgShip;
    case TZetgSaveData::kAirshipChunk: return ZetgAirship;
    case TZetgSaveData::kHeroChunk: return ZetgPlayer;
    case TZetgSaveData::kPartyInfoChunk: return ZetgPartyInfo;
    case TZetgSaveData::kTeleportChunk: return ZetgTeleport;
    case TZetgSaveData::kMapChunk: return ZetgMap;
    case TZetgSaveData::kPanoramaChunk: return ZetgPanorama;
    case TZetgSaveData::kMapInterpreterChunk: return ZetgScripter;
    case TZetgSaveData::kCommonEventChunk: return ZetgCommonEvent;
    default: return nullptr;
  }
}

// The ids of the fields a record describes, ascending.
inline std::vector<int> FieldIds(TCatalogBaseItem& record) {
  std::vector<int> ids;
  for (int id = 1; id <= kLastFieldId; ++id) {
    TCatalogVarData field;
    field.kind = ckNone;
    record.DefineField(id, field, false);
    if (field.kind != ckNone) ids.push_back(id);
  }
  return ids;
}

// The byte with which an edit picks field `id` of `record` (for the seeds).
inline uint8_t FieldPick(TCatalogBaseItem& record, int id) {
  const std::vector<int> ids = FieldIds(record);
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == id) return static_cast<uint8_t>(i);
  return 0;
}

// The items of the lists that are no TCatalog: the interpreter's frames and the map's events.
inline TCatalogBaseItem* SpecialListItem(NumberReader& in, TCatalogStreamObject& object) {
  if (auto* frames = dynamic_cast<TZetgScriptDataList*>(&object))
    return frames->Count() > 0 ? &frames->Frames(in.Below(frames->Count())) : nullptr;
  if (auto* events = dynamic_cast<TZetgEvent*>(&object))
    return events->Count() > 0 ? events->At(in.Below(events->Count())) : nullptr;
  return nullptr;
}

// A position in a block of `size` bytes (two bytes of the input).
inline size_t BlockOffset(NumberReader& in, size_t size) {
  const size_t pick = static_cast<size_t>(in.Byte()) << 8 | in.Byte();
  return pick % size;
}

// One edit below `object`: a list picks one of its items (one byte), a
// record one of its fields (one byte), and the field's kind decides the
// rest; the path comes from `in`, the new value from `values`.
inline void EditObject(NumberReader& in, NumberReader& values, TCatalogStreamObject& object, int depth = 0) {
  if (depth > kMaxEditDepth) return;
  if (auto* list = dynamic_cast<TCatalog*>(&object)) {
    if (list->Count() > 0) EditObject(in, values, *list->ItemByIndex(in.Below(list->Count())), depth + 1);
    return;
  }
  TCatalogBaseItem* record = dynamic_cast<TCatalogBaseItem*>(&object);
  if (record == nullptr) {
    if (TCatalogBaseItem* item = SpecialListItem(in, object)) EditObject(in, values, *item, depth + 1);
    return;
  }
  const std::vector<int> ids = FieldIds(*record);
  if (ids.empty()) return;
  TCatalogVarData field;
  field.kind = ckNone;
  record->DefineField(ids[static_cast<size_t>(in.Below(static_cast<int>(ids.size())))], field, false);
  switch (field.kind) {
    case ckInteger: *static_cast<int32_t*>(field.address) = values.Number(); break;
    case ckByte:
      if (field.boolTarget)
        *static_cast<bool*>(field.address) = values.Flag();
      else
        *static_cast<uint8_t*>(field.address) = static_cast<uint8_t>(values.Number());
      break;
    case ckDouble: {
      static const double kDoubles[] = {0.0,
                                        -1.0,
                                        1e300,
                                        -1e300,
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::quiet_NaN(),
                                        2958466.0};  // past the last day a date can name
      const double value = kDoubles[values.Below(8)];
      std::memcpy(field.address, &value, sizeof value);
      break;
    }
    case ckString: {
      std::string& text = *static_cast<std::string*>(field.address);
      text.clear();
      const int letters = values.Below(8);
      for (int i = 0; i < letters; ++i) text += static_cast<char>(values.Byte());
      break;
    }
    case ckFixedBlock:
      if (field.size > 0)
        static_cast<uint8_t*>(field.address)[BlockOffset(in, static_cast<size_t>(field.size))] =
            static_cast<uint8_t>(values.Number());
      break;
    case ckHeapBlock: {
      const size_t bytes = field.heapBytes(field.address);
      if (bytes > 0) {
        auto* block = static_cast<uint8_t*>(const_cast<void*>(field.heapData(field.address)));
        block[BlockOffset(in, bytes)] = static_cast<uint8_t>(values.Number());
      }
      break;
    }
    case ckObject:
    case ckObject2: EditObject(in, values, *static_cast<TCatalogStreamObject*>(field.address), depth + 1); break;
    default: break;
  }
}

// One edit of the live game: where its value comes from (a byte, see
// RecordValues: the fuzzer keeps an edit's path and lets it try a new value
// on every run), the chunk (a byte), then EditObject. `salt` tells the edits
// of one input apart.
inline void EditLiveGame(NumberReader& in, uint64_t salt) {
  RecordValues values(in, salt);
  const int32_t chunk = TZetgSaveData::kFirstChunk + in.Below(TZetgSaveData::kLastChunk - TZetgSaveData::kFirstChunk + 1);
  if (TCatalogStreamObject* object = ChunkObject(chunk)) EditObject(in, *values, *object);
}

}  // namespace kestrel::fuzz
