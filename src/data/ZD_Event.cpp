/*
 * Holds event scripts and the records that carry them: map events with their pages and page
 * conditions, plus common events through the shared page base. A page keeps its script twice, as
 * raw chunk bytes (ScriptSize, ScriptBlock) and as decoded lines in Script. Loading decodes the
 * bytes after the fields are read, and saving encodes the lines into the bytes before the fields
 * are written, so Script is what gets saved. TZetEventScriptList may share its lines with other
 * lists. Detach copies them before a change, and FindKeyedLine builds a sorted index on demand.
 */
#include "data/ZD_Event.h"

#include <algorithm>

#include "data/ErrorMessage.h"

namespace kestrel {

namespace {
// A cleared page's script block: one end line (code 0, indent 0, empty text, no parameters).
constexpr uint8_t kEndLineBlock[4] = {0, 0, 0, 0};
}  // namespace

// --- TZetEventScriptLine

void TZetEventScriptLine::SetParamCount(int32_t count) { Params.resize(static_cast<size_t>(std::max(count, 0))); }

// --- TZetEventScriptList

TZetEventScriptList::TZetEventScriptList() : body_(std::make_shared<TBody>()) {}

// Call this before any change to the lines. If another list still shares the body, only the lines
// are copied. The key index is always dropped, because the lines may change after this returns.
TZetEventScriptList::TBody& TZetEventScriptList::Detach() {
  if (body_.use_count() > 1) {
    auto copy = std::make_shared<TBody>();
    copy->lines = body_->lines;
    body_ = std::move(copy);
  }
  body_->indexed = false;
  body_->index.clear();
  return *body_;
}

// Returns the position of the first line whose code is code and whose first parameter is key, or
// -1. The first call after a change builds and sorts the index; later calls only do a binary
// search. The body is const here, so index and indexed must be declared mutable.
int TZetEventScriptList::FindKeyedLine(int32_t code, int32_t key) const {
  const TBody& body = *body_;
  if (!body.indexed) {
    body.index.clear();
    for (size_t i = 0; i < body.lines.size(); ++i) {
      const TZetEventScriptLine& line = body.lines[i];
      body.index.push_back({{line.Code, line.Param(0)}, static_cast<int>(i)});
    }
    // Stable: equal keys keep their line order, so the first line wins.
    std::stable_sort(body.index.begin(), body.index.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    body.indexed = true;
  }
  const std::pair<int32_t, int32_t> wanted{code, key};
  const auto it = std::lower_bound(body.index.begin(), body.index.end(), wanted,
                                   [](const auto& entry, const auto& k) { return entry.first < k; });
  // Example: with lines (10,[5]) at 0 and (10,[5]) at 3, the stable sort keeps 0 first, so the
  // search returns 0; a pair with no match returns -1.
  return (it != body.index.end() && it->first == wanted) ? it->second : -1;
}

void TZetEventScriptList::Decode(TStream& stream) {
  // The old lines are cleared first, then Detach makes sure the new lines go into a body no other
  // list shares.
  Clear();
  std::vector<TZetEventScriptLine>& lines = Detach().lines;
  // Each line is read as a packed code, indent, text, parameter count and parameters, until the
  // stream has no bytes left.
  while (stream.Remaining() > 0) {
    TZetEventScriptLine line;
    line.Code = ReadPackedInt(stream);
    line.Indent = ReadPackedInt(stream);
    line.Text = ReadPackedString(stream);
    // Every parameter takes at least one byte: a count beyond the bytes left is damage.
    line.SetParamCount(ReadPackedCount(stream, stream.Remaining()));
    for (auto& p : line.Params) p = ReadPackedInt(stream);
    lines.push_back(std::move(line));
  }
}

void TZetEventScriptList::DecodeBytes(const uint8_t* bytes, size_t length) {
  TByteStream stream(bytes, length);
  Decode(stream);
}

// Writes the same layout Decode reads. The count comes from ParamCount, so it matches the number
// of parameters written after it.
void TZetEventScriptList::Encode(TStream& stream) const {
  for (const auto& line : body_->lines) {
    WritePackedInt(stream, line.Code);
    WritePackedInt(stream, line.Indent);
    WritePackedString(stream, line.Text);
    WritePackedInt(stream, line.ParamCount());
    for (int32_t p : line.Params) WritePackedInt(stream, p);
  }
}

// --- TZetBaseEventPageItem

TZetBaseEventPageItem::TZetBaseEventPageItem(int32_t id) : TCatalogItem(id) { TZetBaseEventPageItem::Clear(); }

void TZetBaseEventPageItem::Clear() {
  // A cleared page holds the four-byte end-line block, and decoding it keeps Script and the raw
  // bytes in agreement.
  ScriptSize = static_cast<int32_t>(sizeof(kEndLineBlock));
  ScriptBlock.assign(std::begin(kEndLineBlock), std::end(kEndLineBlock));
  DecodeScript();
}

void TZetBaseEventPageItem::LoadFromStream(TStream& stream) {
  // The base load fills ScriptSize and ScriptBlock, so the decode must come after it.
  TCatalogItem::LoadFromStream(stream);
  DecodeScript();
}

void TZetBaseEventPageItem::SaveToStream(TStream& stream) const {
  // Encoding first means the bytes written include every change made to Script since loading.
  EncodeScript();
  TCatalogItem::SaveToStream(stream);
}

// Each record passes its own chunk IDs: pages use 51 and 52, common events 21 and 22. Any other ID
// is ignored here.
void TZetBaseEventPageItem::DefineScriptFields(int sizeId, int blockId, int id, TCatalogVarData& data) {
  if (id == sizeId)
    data.DefineInteger(&ScriptSize, 0);
  else if (id == blockId)
    data.DefineVector(&ScriptBlock);
}

void TZetBaseEventPageItem::DecodeScript() {
  // A damaged record may claim more bytes than its block holds (or hold no
  // block at all): only the bytes actually stored are decoded.
  const size_t length = std::min(static_cast<size_t>(std::max<int32_t>(ScriptSize, 0)), ScriptBlock.size());
  // Example: a ScriptSize of 10 with a 6-byte block decodes 6 bytes, and a negative size decodes
  // none.
  Script.DecodeBytes(ScriptBlock.data(), length);
}

// The method is const yet assigns ScriptBlock and ScriptSize, so both must be mutable. ScriptSize
// is taken from the new block, so the two agree after every save.
void TZetBaseEventPageItem::EncodeScript() const {
  TMemoryStream stream;
  Script.Encode(stream);
  ScriptBlock = std::move(stream.Data());
  ScriptSize = static_cast<int32_t>(ScriptBlock.size());
}

// --- TZetEventCondition

void TZetEventCondition::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    // Flags is a single byte, so it is handled as a one-byte raw block.
    case 1: data.DefineBlock(&Flags, 1); break;
    case 2: data.DefineInteger(&SwitchA, 1); break;
    case 3: data.DefineInteger(&SwitchB, 1); break;
    case 4: data.DefineInteger(&VariableId, 1); break;
    case 5: data.DefineInteger(&VariableValue, 0); break;
    case 6: data.DefineInteger(&ItemId, 1); break;
    // Cleared to hero 1 but written unless 0, as the map files have it.
    case 7: data.DefineInteger(&HeroId, 0); break;
    case 8: data.DefineInteger(&Timer1Seconds, 0); break;
    case 9: data.DefineInteger(&Timer2Seconds, 0); break;
    case 10: data.DefineInteger(&Comparison, 1); break;
    default: break;
  }
}

void TZetEventCondition::Clear() {
  Flags = 0;
  SwitchA = 1;
  SwitchB = 1;
  VariableId = 1;
  VariableValue = 0;
  ItemId = 1;
  HeroId = 1;
  Timer1Seconds = 0;
  Timer2Seconds = 0;
  Comparison = 1;
}

// --- TZetEventPageItem

TZetEventPageItem::TZetEventPageItem(int32_t id) : TZetBaseEventPageItem(id) { TZetEventPageItem::Clear(); }

// Fields passed to DefineBlock with size 1 are single bytes. Condition and Route are nested
// records with their own chunks, and the script takes chunks 51 and 52.
void TZetEventPageItem::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    case 2: data.DefineObject(&Condition); break;
    case 21: data.DefineString(&SpriteName, true); break;
    case 22: data.DefineInteger(&SpriteIndex, 0); break;
    case 23: data.DefineBlock(&Direction, 1); break;
    case 24: data.DefineInteger(&Pattern, 1); break;
    case 25: data.DefineBlock(&Transparent, 1); break;
    case 31: data.DefineBlock(&MoveKind, 1); break;
    case 32: data.DefineInteger(&Frequency, 3); break;
    case 33: data.DefineBlock(&Trigger, 1); break;
    case 34: data.DefineBlock(&Layer, 1); break;
    case 35: data.DefineBlock(&ForbidOverlap, 1); break;
    case 36: data.DefineBlock(&AnimationType, 1); break;
    case 37: data.DefineInteger(&Speed, 3); break;
    case 41: data.DefineObject(&Route); break;
    default: DefineScriptFields(51, 52, id, data); break;
  }
}

void TZetEventPageItem::Clear() {
  Condition.Clear();
  SpriteName.clear();
  SpriteIndex = 0;
  Direction = 2;
  Pattern = 1;
  Transparent = 0;
  MoveKind = 0;
  Frequency = 3;
  Trigger = 0;
  Layer = 0;
  ForbidOverlap = 0;
  AnimationType = 0;
  Speed = 3;
  Route.Clear();
  // The base Clear resets the script to a single end line after the page's own fields are reset.
  TZetBaseEventPageItem::Clear();
}

// --- TZetEventPage

TZetEventPageItem* TZetEventPage::GetByIndex(int index) const {
  return RequireRecord(ItemByIndex(index), strings::kMissingEventPage);
}

TZetEventPageItem* TZetEventPage::GetByID(int32_t id) const {
  return RequireRecord(Find(id), strings::kMissingEventPage);
}

// --- TZetEventItem

TZetEventItem::TZetEventItem(int32_t id) : TCatalogItem(id) { TZetEventItem::Clear(); }

void TZetEventItem::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    case 2: data.DefineInteger(&X, 0); break;
    case 3: data.DefineInteger(&Y, 0); break;
    case 5: data.DefineObject(&Pages); break;
    default: break;
  }
}

void TZetEventItem::Clear() {
  Name.clear();
  X = 0;
  Y = 0;
  // A cleared event is left with exactly one page.
  Pages.Resize(1);
}

// --- TZetEvent

TZetEventItem* TZetEvent::GetByIndex(int index) const {
  // This looks up by position; GetByID below looks up by ID, and both raise the missing-event
  // message when nothing is found.
  return RequireRecord(ItemByIndex(index), strings::kMissingEvent);
}

TZetEventItem* TZetEvent::GetByID(int32_t id) const { return RequireRecord(Find(id), strings::kMissingEvent); }

}  // namespace kestrel
