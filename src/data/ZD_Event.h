// Event scripts (lines and lists with their packed block form), the page base
// that keeps a script, and the map-event records of a map file: page
// conditions, pages and events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/Catalog.h"
#include "data/ZD_MoveRoute.h"

namespace kestrel {

// One command line of an event script: code, indent, one text and integer parameters.
class TZetEventScriptLine {
 public:
  // Number of integer parameters.
  int32_t ParamCount() const { return static_cast<int32_t>(Params.size()); }
  // Resizes the parameter list (negative counts give none); new entries are 0.
  void SetParamCount(int32_t count);
  // The parameter at `index`, or 0 when the line has no such parameter.
  int32_t Param(int index) const {
    return (index >= 0 && index < ParamCount()) ? Params[static_cast<size_t>(index)] : 0;
  }
  // Sets the parameter at `index`; ignored when the line has no such parameter.
  void SetParam(int index, int32_t value) {
    if (index >= 0 && index < ParamCount()) Params[static_cast<size_t>(index)] = value;
  }

  int32_t Code = 0;  // command code; 0 is the end line
  int32_t Indent = 0;
  std::string Text;
  std::vector<int32_t> Params;
};

// An event script: its lines in order. Copies share the lines (a copy costs
// one reference, not a deep copy); a list detaches from the others the first
// time it is changed, so a copy never sees later changes of its original. A
// reference from the non-const Line stays valid until the list is copied.
class TZetEventScriptList {
 public:
  TZetEventScriptList();
  // Number of lines.
  int Count() const { return static_cast<int>(body_->lines.size()); }
  // The line at a position; raises std::out_of_range for an invalid one.
  const TZetEventScriptLine& Line(int position) const { return body_->lines.at(static_cast<size_t>(position)); }
  TZetEventScriptLine& Line(int position) { return Detach().lines.at(static_cast<size_t>(position)); }
  // The line at a position that must exist (no check).
  const TZetEventScriptLine& At(int position) const { return body_->lines[static_cast<size_t>(position)]; }
  // Appends a line.
  void Add(TZetEventScriptLine line) { Detach().lines.push_back(std::move(line)); }
  // Removes every line.
  void Clear() { Detach().lines.clear(); }
  // Clears, then reads lines until the end of the stream. A block that ends
  // inside a line raises EReadError; the lines read before it stay.
  void Decode(TStream& stream);
  // Decodes `length` bytes of a script block.
  void DecodeBytes(const uint8_t* bytes, size_t length);
  // Writes every line in the script block form.
  void Encode(TStream& stream) const;
  // Makes this list a copy of `other` (sharing its lines).
  void Assign(const TZetEventScriptList& other) { body_ = other.body_; }
  // The position of the first line of code `code` whose first parameter is
  // `key`, or -1; built once per set of lines, so repeated look-ups cost no scan.
  int FindKeyedLine(int32_t code, int32_t key) const;
  // Whether two lists share their lines.
  bool SharesLinesWith(const TZetEventScriptList& other) const { return body_ == other.body_; }

 private:
  struct TBody {
    std::vector<TZetEventScriptLine> lines;
    // (code, key) -> first position; built on the first look-up.
    mutable std::vector<std::pair<std::pair<int32_t, int32_t>, int>> index;
    mutable bool indexed = false;
  };
  TBody& Detach();

  std::shared_ptr<TBody> body_;
};

// The base of every page that holds a script (map event pages, common events,
// troop battle pages). Subclasses place ScriptSize and ScriptBlock under their
// own chunk ids; loading decodes the block into Script, saving encodes it back.
class TZetBaseEventPageItem : public TCatalogItem {
 public:
  explicit TZetBaseEventPageItem(int32_t id = 0);

  // The script becomes the single end line.
  void Clear() override;
  // Reads the record, then decodes the script block into Script.
  void LoadFromStream(TStream& stream) override;
  // Encodes Script into the script block, then writes the record.
  void SaveToStream(TStream& stream) const override;

  // Stored form of Script, rebuilt on every save.
  mutable int32_t ScriptSize = 4;  // bytes of ScriptBlock used by the script
  mutable std::vector<uint8_t> ScriptBlock;
  TZetEventScriptList Script;

 protected:
  // Describes ScriptSize and ScriptBlock under the subclass's chunk ids.
  void DefineScriptFields(int sizeId, int blockId, int id, TCatalogVarData& data);

 private:
  void DecodeScript();
  void EncodeScript() const;
};

// The start conditions of a map event page.
class TZetEventCondition : public TCatalogBaseItem {
 public:
  // Bits of Flags: which conditions apply.
  static constexpr uint8_t kSwitchA = 0x01;
  static constexpr uint8_t kSwitchB = 0x02;
  static constexpr uint8_t kVariable = 0x04;
  static constexpr uint8_t kItem = 0x08;
  static constexpr uint8_t kHero = 0x10;
  static constexpr uint8_t kTimer1 = 0x20;
  static constexpr uint8_t kTimer2 = 0x40;

  TZetEventCondition() { Clear(); }
  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  void Clear() override;

  uint8_t Flags = 0;
  int32_t SwitchA = 1;
  int32_t SwitchB = 1;
  int32_t VariableId = 1;
  int32_t VariableValue = 0;
  int32_t ItemId = 1;
  int32_t HeroId = 1;
  int32_t Timer1Seconds = 0;
  int32_t Timer2Seconds = 0;
  int32_t Comparison = 1;  // 0 =, 1 >=, 2 <=, 3 >, 4 <, 5 not equal
};

// One page of a map event: conditions, graphic, movement, trigger and script.
class TZetEventPageItem : public TZetBaseEventPageItem {
 public:
  explicit TZetEventPageItem(int32_t id = 0);
  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  void Clear() override;

  TZetEventCondition Condition;
  std::string SpriteName;  // sheet in the "CharSet" folder
  int32_t SpriteIndex = 0;
  uint8_t Direction = 2;  // 0 up, 1 right, 2 down, 3 left
  int32_t Pattern = 1;
  uint8_t Transparent = 0;
  uint8_t MoveKind = 0;  // 0 fixed .. 6 custom route
  int32_t Frequency = 3;
  uint8_t Trigger = 0;  // 0 action key, 1 hero touch, 2 event touch, 3 autostart, 4 parallel
  uint8_t Layer = 0;    // 0 below, 1 same as, 2 above the hero
  uint8_t ForbidOverlap = 0;
  uint8_t AnimationType = 0;
  int32_t Speed = 3;
  TZetMoveRoute Route;
};

// The pages of one map event.
class TZetEventPage : public TCatalogOf<TZetEventPageItem> {
 public:
  // The page at a list position; raises the missing-page message when there is none.
  TZetEventPageItem* GetByIndex(int index) const;
  // The page with this ID; raises the missing-page message when there is none.
  TZetEventPageItem* GetByID(int32_t id) const;
};

// One map event: name, position and pages.
class TZetEventItem : public TCatalogItem {
 public:
  explicit TZetEventItem(int32_t id = 0);
  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Empty name, position 0,0 and exactly one default page of ID 1.
  void Clear() override;

  int32_t X = 0;  // map column
  int32_t Y = 0;  // map row
  TZetEventPage Pages;
};

// The events of one map file.
class TZetEvent : public TCatalogOf<TZetEventItem> {
 public:
  // The event at a list position; raises the missing-event message when there is none.
  TZetEventItem* GetByIndex(int index) const;
  // The event with this ID; raises the missing-event message when there is none.
  TZetEventItem* GetByID(int32_t id) const;
};

}  // namespace kestrel
