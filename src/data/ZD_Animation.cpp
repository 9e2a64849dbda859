/*
 * Field tables and defaults for battle animations and their cues, cells and frames, plus a byte
 * cache on each animation record. Each DefineField maps a chunk ID to a member and its default,
 * and Clear sets those same defaults. An animation keeps the bytes it last loaded or saved in
 * raw_. With parse_ false, a later load compares the stream against them and skips parsing on a
 * match, and a save writes them back unchanged. The list's per-item load and save call
 * RequestParse before and after, so stale kept bytes never stand in for edits.
 */
#include "data/ZD_Animation.h"

#include <algorithm>

#include "data/ErrorMessage.h"

namespace kestrel {

TZetAnimation* ZetAnimation = nullptr;


// --- TZetAnimationTimingItem

TZetAnimationTimingItem::TZetAnimationTimingItem(int32_t id) : TCatalogItem(id) { Clear(); }

void TZetAnimationTimingItem::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    case 1: data.DefineInteger(&Frame, 0); break;
    case 2: data.DefineObject(&Sound); break;
    case 3: data.DefineBlock(&Flash, 1); break;
    case 4: data.DefineInteger(&FlashRed, 31); break;
    case 5: data.DefineInteger(&FlashGreen, 31); break;
    case 6: data.DefineInteger(&FlashBlue, 31); break;
    case 7: data.DefineInteger(&FlashLevel, 31); break;
    case 8: data.DefineInteger(&Shake, 0); break;
    default: break;
  }
}

void TZetAnimationTimingItem::Clear() {
  Frame = 0;
  Sound.Clear();
  Flash = 0;
  FlashRed = FlashGreen = FlashBlue = FlashLevel = 31;
  Shake = 0;
}

// --- TZetAnimationCellItem

TZetAnimationCellItem::TZetAnimationCellItem(int32_t id) : TCatalogItem(id) { Clear(); }

void TZetAnimationCellItem::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    case 1: data.DefineBoolean(&Visible, true); break;
    case 2: data.DefineInteger(&Cell, 0); break;
    case 3: data.DefineInteger(&X, 0); break;
    case 4: data.DefineInteger(&Y, 0); break;
    case 5: data.DefineInteger(&Zoom, 100); break;
    case 6: data.DefineInteger(&Red, 100); break;
    case 7: data.DefineInteger(&Green, 100); break;
    case 8: data.DefineInteger(&Blue, 100); break;
    case 9: data.DefineInteger(&Saturation, 100); break;
    case 10: data.DefineInteger(&Transparency, 0); break;
    default: break;
  }
}

void TZetAnimationCellItem::Clear() {
  Visible = true;
  Cell = X = Y = 0;
  Zoom = Red = Green = Blue = Saturation = 100;
  Transparency = 0;
}

// --- TZetAnimationPatternItem

TZetAnimationPatternItem::TZetAnimationPatternItem(int32_t id) : TCatalogItem(id) { Clear(); }

void TZetAnimationPatternItem::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  // Chunk 1 is the only field; every other chunk ID is ignored.
  if (id == 1) data.DefineObject(&Cells);
}

void TZetAnimationPatternItem::Clear() { Cells.Clear(); }

// --- TZetAnimationItem

TZetAnimationItem::TZetAnimationItem(int32_t id) : TCatalogItem(id) { Clear(); }

// Chunk IDs 4, 5, 7, 8 and 11 map to no member and are ignored.
void TZetAnimationItem::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    case 2: data.DefineString(&Picture, true); break;
    case 3: data.DefineBoolean(&LargeCells, false); break;
    case 6: data.DefineObject(&Cues); break;
    case 9: data.DefineBlock(&Scope, 1); break;
    case 10: data.DefineBlock(&Position, 1); break;
    case 12: data.DefineObject(&Frames); break;
    default: break;
  }
}

void TZetAnimationItem::Clear() {
  Name.clear();
  Picture.clear();
  LargeCells = false;
  Cues.Clear();
  Scope = 0;
  Position = 2;
  // The frame list is reset to 20 frames, not emptied.
  Frames.Resize(kDefaultFrames);
  // Dropping raw_ and setting parse_ makes the next load parse and the next save serialise, rather
  // than reusing bytes from before Clear.
  raw_.clear();
  parse_ = true;
}

void TZetAnimationItem::LoadFromStream(TStream& stream) {
  // start marks the record's first byte so the record can be reread, or its span captured after
  // parsing.
  const int64_t start = stream.Position();
  if (!parse_) {
    // Skip the record only when the stream holds exactly the bytes it was
    // parsed from; anything else is a changed record and is parsed again.
    if (static_cast<int64_t>(raw_.size()) <= stream.Remaining()) {
      // Reading consumes exactly the kept length, so on a match the stream already sits just past
      // the record.
      std::vector<uint8_t> bytes(raw_.size());
      stream.ReadBuffer(bytes.data(), bytes.size());
      if (bytes == raw_) return;
      // On a mismatch the stream is rewound so the parse starts at the record's first byte.
      stream.SetPosition(start);
    }
    parse_ = true;
  }
  TCatalogItem::LoadFromStream(stream);
  // The span start..end is read back into raw_, so the kept bytes are exactly the stream's,
  // including chunks that DefineField ignores.
  const int64_t end = stream.Position();
  raw_.resize(static_cast<size_t>(end - start));
  stream.SetPosition(start);
  stream.ReadBuffer(raw_.data(), raw_.size());
  // From here a save writes raw_ verbatim instead of the members, so member edits need
  // RequestParse first.
  parse_ = false;
}

void TZetAnimationItem::SaveToStream(TStream& stream) const {
  if (parse_) {
    // The record is serialised into a scratch stream so its bytes can be kept in raw_ as well as
    // written.
    TMemoryStream scratch;
    TCatalogItem::SaveToStream(scratch);
    raw_ = std::move(scratch.Data());
    parse_ = false;
  }
  stream.WriteBuffer(raw_.data(), raw_.size());
}

// --- TZetAnimation

TZetAnimationItem* TZetAnimation::GetByID(int32_t animationId) {
  // GetByID reads the global list, and a null global counts as a missing animation.
  return RequireRecord(ZetAnimation ? ZetAnimation->Find(animationId) : nullptr, strings::kMissingAnimation);
}

TZetAnimationItem* TZetAnimation::GetByIndex(int index) {
  return RequireRecord(ZetAnimation ? ZetAnimation->ItemByIndex(index) : nullptr, strings::kMissingAnimation);
}

void TZetAnimation::LoadItemFromStream(int index, TStream& stream) {
  TZetAnimationItem* item = ItemByIndex(index);
  if (item == nullptr) return;
  // RequestParse before the load forces a real parse. RequestParse after it makes the next save
  // serialise the members instead of the kept bytes.
  item->RequestParse();
  item->LoadFromStream(stream);
  item->RequestParse();
}

void TZetAnimation::SaveItemToStream(int index, TStream& stream) const {
  TZetAnimationItem* item = ItemByIndex(index);
  if (item == nullptr) return;
  item->RequestParse();
  item->SaveToStream(stream);
  item->RequestParse();
}

void TZetAnimation::LoadFromStream(TStream& stream) {
  try {
    // Every item takes at least two bytes: its ID and its record's end mark.
    const int32_t count = ReadPackedCount(stream, stream.Remaining() / 2);
    while (Count() > count) Remove(ItemByIndex(Count() - 1)->ID);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t id = ReadPackedInt(stream);
      GetOrAdd(id)->LoadFromStream(stream);
    }
  } catch (...) {
    // Any failure, including a bad count, empties the list before rethrowing, so no half-loaded
    // list remains.
    Clear();
    throw;
  }
}

}  // namespace kestrel
