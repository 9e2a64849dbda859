/*
 * Converts move routes between the stored packed command block and a decoded list of commands.
 * Each command item reads and writes its code and then only the parameters of codes 32 to 35;
 * every other code carries no parameters. The route keeps Commands as the working form.
 * LoadFromStream decodes the block after the base reader has filled it. SaveToStream first
 * re-encodes Commands into the block and BlockSize, which are mutable so that a const save can
 * rebuild them.
 */
#include "data/ZD_MoveRoute.h"

#include <algorithm>
#include <utility>

namespace kestrel {

// --- TZetMoveRouteItem

void TZetMoveRouteItem::Clear() { *this = TZetMoveRouteItem(); }

void TZetMoveRouteItem::Decode(TStream& stream) {
  // The reset first means a reused item keeps no parameters from its previous code.
  Clear();
  Code = ReadPackedInt(stream);
  switch (Code) {
    case kSwitchOn:
    case kSwitchOff:
      SwitchId = ReadPackedInt(stream);
      break;
    case kChangeGraphic:
      GraphicName = ReadPackedString(stream);
      GraphicIndex = ReadPackedInt(stream);
      break;
    case kPlaySound:
      SoundName = ReadPackedString(stream);
      SoundVolume = ReadPackedInt(stream);
      SoundTempo = ReadPackedInt(stream);
      SoundBalance = ReadPackedInt(stream);
      break;
    default:
      break;
  }
}

// This writes exactly the fields Decode reads, in the same order; a change to one must be mirrored
// in the other.
void TZetMoveRouteItem::Encode(TStream& stream) const {
  WritePackedInt(stream, Code);
  switch (Code) {
    case kSwitchOn:
    case kSwitchOff:
      WritePackedInt(stream, SwitchId);
      break;
    case kChangeGraphic:
      WritePackedString(stream, GraphicName);
      WritePackedInt(stream, GraphicIndex);
      break;
    case kPlaySound:
      WritePackedString(stream, SoundName);
      WritePackedInt(stream, SoundVolume);
      WritePackedInt(stream, SoundTempo);
      WritePackedInt(stream, SoundBalance);
      break;
    default:
      break;
  }
}

// --- TZetMoveRoute

TZetMoveRoute::TZetMoveRoute() { Clear(); }

void TZetMoveRoute::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    case 11: data.DefineInteger(&BlockSize, 0); break;
    case 12: data.DefineVector(&CommandBlock); break;
    case 21: data.DefineBoolean(&Repeat, true); break;
    case 22: data.DefineBoolean(&SkipIfBlocked, false); break;
    default: break;
  }
}

void TZetMoveRoute::Clear() {
  BlockSize = 0;
  CommandBlock.clear();
  Repeat = true;
  SkipIfBlocked = false;
  // Commands is not a chunk, so the decoded list is cleared along with the stored fields.
  Commands.clear();
}

void TZetMoveRoute::LoadFromStream(TStream& stream) {
  TCatalogBaseItem::LoadFromStream(stream);
  // Decoding has to follow the base load, because the block and BlockSize are only filled there.
  DecodeBlock();
}

void TZetMoveRoute::SaveToStream(TStream& stream) const {
  // Encoding comes first because the base save writes BlockSize and CommandBlock through
  // DefineField.
  EncodeBlock();
  TCatalogBaseItem::SaveToStream(stream);
}

// The block is left stale here and is brought back in line by EncodeBlock on the next save.
void TZetMoveRoute::AddCommand(TZetMoveRouteItem item) { Commands.push_back(std::move(item)); }

void TZetMoveRoute::SetCommandData(const uint8_t* bytes, size_t length) {
  CommandBlock.assign(bytes, bytes + length);
  BlockSize = static_cast<int32_t>(length);
  // BlockSize is set to the full length first, so DecodeBlock reads every byte passed in.
  DecodeBlock();
}

bool TZetMoveRoute::SameCommands(const TZetMoveRoute& other) const {
  // The four-iterator form of std::equal returns false when the lengths differ: codes {0,1}
  // against {0,1,2} give false.
  return std::equal(Commands.begin(), Commands.end(), other.Commands.begin(), other.Commands.end(),
                    [](const TZetMoveRouteItem& a, const TZetMoveRouteItem& b) { return a.Code == b.Code; });
}

void TZetMoveRoute::DecodeBlock() {
  Commands.clear();
  // A damaged record may claim more bytes than its block holds (or hold no
  // block at all): only the bytes actually stored are decoded.
  const size_t length = std::min(static_cast<size_t>(std::max<int32_t>(BlockSize, 0)), CommandBlock.size());
  // For example, a BlockSize of 10 with 6 stored bytes decodes 6 bytes, and a BlockSize of -3
  // decodes none.
  TByteStream stream(CommandBlock.data(), length);
  while (stream.Remaining() > 0) {
    TZetMoveRouteItem item;
    item.Decode(stream);
    Commands.push_back(std::move(item));
  }
}

void TZetMoveRoute::EncodeBlock() const {
  TMemoryStream stream;
  for (const auto& item : Commands) item.Encode(stream);
  CommandBlock = std::move(stream.Data());
  // BlockSize is set to the encoded length so the two stored chunks always agree.
  BlockSize = static_cast<int32_t>(CommandBlock.size());
}

}  // namespace kestrel
