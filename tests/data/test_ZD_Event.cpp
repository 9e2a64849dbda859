// Event scripts, map event pages and events: codecs, defaults, lookups and damaged input.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <stdexcept>

#include "data/ErrorMessage.h"
#include "data/ZD_Event.h"

namespace kestrel {
namespace {

using Bytes = std::vector<uint8_t>;

// Serializes the object into a fresh memory stream and returns the bytes written.
Bytes SaveBytes(const TCatalogStreamObject& object) {
  TMemoryStream s;
  object.SaveToStream(s);
  return s.Data();
}

// Replaces the object's contents with whatever LoadFromStream reads from these bytes.
void LoadBytes(TCatalogStreamObject& object, const Bytes& bytes) {
  TMemoryStream s(bytes);
  object.LoadFromStream(s);
}

// Joins the parts in argument order into one buffer.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The params vector is moved in, so a caller's temporary list costs no copy.
TZetEventScriptLine MakeLine(int32_t code, int32_t indent, const std::string& text, std::vector<int32_t> params) {
  TZetEventScriptLine line;
  line.Code = code;
  line.Indent = indent;
  line.Text = text;
  line.Params = std::move(params);
  return line;
}

// Compares the four fields that the block codec stores for a line.
void ExpectLine(const TZetEventScriptLine& line, const TZetEventScriptLine& expected) {
  EXPECT_EQ(line.Code, expected.Code);
  EXPECT_EQ(line.Indent, expected.Indent);
  EXPECT_EQ(line.Text, expected.Text);
  EXPECT_EQ(line.Params, expected.Params);
}

// An end line is code 0, indent 0, text length 0 and parameter count 0, each packed into one byte.
const Bytes kEndLine = {0x00, 0x00, 0x00, 0x00};
// Code 10110 packs as 0xCE 0x7E: (0x4E << 7) | 0x7E = 9984 + 126. It is followed by indent 0, text
// length 4, "Hola" and parameter count 0.
const Bytes kHolaLine = {0xCE, 0x7E, 0x00, 0x04, 'H', 'o', 'l', 'a', 0x00};

// The record stream of a cleared map event page.
const Bytes kClearedPage = {
    0x02, 0x07, 0x01, 0x01, 0x00, 0x07, 0x01, 0x01, 0x00,  // condition: flags, hero 1
    0x17, 0x01, 0x02,                                            // direction down
    0x19, 0x01, 0x00,                                            // transparent
    0x1F, 0x01, 0x00,                                            // move kind
    0x21, 0x01, 0x00,                                            // trigger
    0x22, 0x01, 0x00,                                            // layer
    0x23, 0x01, 0x00,                                            // forbid overlap
    0x24, 0x01, 0x00,                                            // animation type
    0x29, 0x03, 0x0C, 0x00, 0x00,                                // empty route
    0x33, 0x01, 0x04,                                      // script size 4
    0x34, 0x04, 0x00, 0x00, 0x00, 0x00,                          // the end line
    0x00};

TEST(ZetEventScriptTest, LinesEncodeToTheirBlockBytesAndBack) {
  struct Case {
    const char* what;
    TZetEventScriptLine line;
    Bytes bytes;
  };
  // Parameters are packed 7 bits per byte, high bit meaning "more follows". So 128 is 0x81 0x00,
  // and −1 is the 32-bit pattern 0xFFFFFFFF spread over five bytes.
  const Case cases[] = {
      {"end line", MakeLine(0, 0, "", {}), kEndLine},
      {"text Hola", MakeLine(10110, 0, "Hola", {}), kHolaLine},
      {"negative parameter", MakeLine(1, 2, "", {-1}), {0x01, 0x02, 0x00, 0x01, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"parameters", MakeLine(12, 1, "", {0, 128, 7}), {0x0C, 0x01, 0x00, 0x03, 0x00, 0x81, 0x00, 0x07}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TZetEventScriptList list;
    list.Add(c.line);
    TMemoryStream out;
    list.Encode(out);
    EXPECT_EQ(out.Data(), c.bytes);

    TZetEventScriptList back;
    back.DecodeBytes(c.bytes.data(), c.bytes.size());
    ASSERT_EQ(back.Count(), 1);
    ExpectLine(back.Line(0), c.line);
  }
}

// Param returns 0 and SetParam does nothing for indexes outside the parameter list. Only a list's
// Line() throws, with std::out_of_range.
TEST(ZetEventScriptTest, OutOfRangeAccessorsAreHarmless) {
  TZetEventScriptLine line = MakeLine(1, 0, "", {4, 5});
  struct Case {
    int index;
    int32_t value;
  };
  for (const Case c : {Case{-1, 0}, Case{0, 4}, Case{1, 5}, Case{2, 0}, Case{5, 0}}) {
    EXPECT_EQ(line.Param(c.index), c.value) << c.index;
    line.SetParam(c.index, 99);  // ignored outside 0..1
  }
  EXPECT_EQ(line.Params, (std::vector<int32_t>{99, 99}));

  // Growing the count pads with zeros, and a negative count clamps to an empty list.
  line.SetParamCount(3);
  EXPECT_EQ(line.ParamCount(), 3);
  EXPECT_EQ(line.Param(2), 0);
  line.SetParamCount(-4);
  EXPECT_EQ(line.ParamCount(), 0);

  TZetEventScriptList list;
  list.Add(MakeLine(0, 0, "", {}));
  for (int position : {-1, 1}) EXPECT_THROW(list.Line(position), std::out_of_range) << position;
}

// A block needs no closing end line, and an empty block yields no lines. When decoding fails, the
// lines fully read before the damage stay in the list.
TEST(ZetEventScriptTest, DamagedBlocksRaiseAndKeepTheLinesBefore) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool raises;
    int lines;  // lines in the list afterwards
  };
  const Case cases[] = {
      {"two lines without end line", Concat({kHolaLine, kHolaLine}), false, 2},
      {"empty block", {}, false, 0},
      {"ends inside the text", Concat({kHolaLine, {0x01, 0x00, 0x05, 'a'}}), true, 1},
      {"ends inside the parameters", Concat({kEndLine, {0x01, 0x00, 0x00, 0x02, 0x05}}), true, 1},
      {"parameter count beyond the bytes left", {0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F}, true, 0},
      {"negative parameter count", {0x01, 0x00, 0x00, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, true, 0},
      {"text length beyond the bytes left", {0x01, 0x00, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, true, 0},
      {"ends inside a packed code", {0x81}, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TZetEventScriptList list;
    if (c.raises)
      EXPECT_THROW(list.DecodeBytes(c.bytes.data(), c.bytes.size()), EReadError);
    else
      EXPECT_NO_THROW(list.DecodeBytes(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(list.Count(), c.lines);
  }
}

// Assign must drop the copy's stale line and copy lines in depth, so later edits through the copy
// leave the original unchanged.
TEST(ZetEventScriptTest, CopiesAreDeepAndIndependent) {
  TZetEventScriptList original;
  original.Add(MakeLine(10110, 0, "Hola", {1, 2}));
  original.Add(MakeLine(0, 0, "", {}));
  TZetEventScriptList copy;
  copy.Add(MakeLine(5, 5, "stale", {}));
  copy.Assign(original);
  ASSERT_EQ(copy.Count(), 2);
  copy.Line(0).Text = "Adios";
  copy.Line(0).SetParam(1, 9);
  EXPECT_EQ(original.Line(0).Text, "Hola");
  EXPECT_EQ(original.Line(0).Param(1), 2);
  ExpectLine(copy.Line(1), original.Line(1));
}

// The trigger and the cleared script set before the load must both be reset. A page record of only
// the end mark restores the defaults, including a one-line script whose size is 4.
TEST(ZetEventPageTest, DefaultsAndByteExactLoadAndSave) {
  TZetEventPageItem page(1);
  page.Trigger = 4;
  page.Script.Clear();
  LoadBytes(page, {0x00});
  EXPECT_EQ(page.Condition.Flags, 0);
  EXPECT_EQ(page.Condition.SwitchA, 1);
  EXPECT_EQ(page.Condition.HeroId, 1);
  EXPECT_EQ(page.Condition.Comparison, 1);
  EXPECT_EQ(page.Direction, 2);
  EXPECT_EQ(page.Pattern, 1);
  EXPECT_EQ(page.Frequency, 3);
  EXPECT_EQ(page.Speed, 3);
  EXPECT_EQ(page.Trigger, 0);
  EXPECT_TRUE(page.Route.Repeat);
  EXPECT_EQ(page.ScriptSize, 4);
  ASSERT_EQ(page.Script.Count(), 1);
  ExpectLine(page.Script.Line(0), MakeLine(0, 0, "", {}));
  EXPECT_EQ(SaveBytes(page), kClearedPage);

  // A small page: a sprite, the autostart trigger and a two-line script.
  const Bytes small = Concat({{0x02, 0x07, 0x01, 0x01, 0x00, 0x07, 0x01, 0x01, 0x00,  // condition
                               0x15, 0x01, 'A',                                            // sprite "A"
                               0x17, 0x01, 0x02, 0x19, 0x01, 0x00, 0x1F, 0x01, 0x00,
                               0x21, 0x01, 0x03,  // autostart
                               0x22, 0x01, 0x00, 0x23, 0x01, 0x00, 0x24, 0x01, 0x00,
                               0x29, 0x03, 0x0C, 0x00, 0x00,
                               0x33, 0x01, 0x0D,  // script size 13
                               0x34, 0x0D},
                              kHolaLine, kEndLine, {0x00}});
  // The script size 13 is the 9-byte Hola line plus the 4-byte end line.
  LoadBytes(page, small);
  EXPECT_EQ(page.SpriteName, "A");
  EXPECT_EQ(page.Trigger, 3);
  ASSERT_EQ(page.Script.Count(), 2);
  ExpectLine(page.Script.Line(0), MakeLine(10110, 0, "Hola", {}));
  EXPECT_EQ(SaveBytes(page), small);
}

// The kHero flag is 0x10. A missing chunk 7 leaves HeroId at 1, while an explicit 0 is kept.
// Saving with HeroId 0, left by the last case, writes only the flags chunk.
TEST(ZetEventPageTest, ConditionHeroIdClearsToOneAndZeroIsNotWritten) {
  TZetEventCondition condition;
  struct Case {
    const char* what;
    Bytes bytes;
    int32_t heroId;
  };
  const Case cases[] = {
      {"no chunk 7", {0x01, 0x01, 0x10, 0x00}, 1},
      {"hero 4", {0x01, 0x01, 0x10, 0x07, 0x01, 0x04, 0x00}, 4},
      {"hero 0 stated", {0x01, 0x01, 0x10, 0x07, 0x01, 0x00, 0x00}, 0},
  };
  for (const auto& c : cases) {
    LoadBytes(condition, c.bytes);
    EXPECT_EQ(condition.Flags, TZetEventCondition::kHero) << c.what;
    EXPECT_EQ(condition.HeroId, c.heroId) << c.what;
  }
  EXPECT_EQ(SaveBytes(condition), (Bytes{0x01, 0x01, 0x10, 0x00}));
}

TEST(ZetEventPageTest, ScriptSizeThatDisagreesWithTheBlockStaysInsideIt) {
  struct Case {
    const char* what;
    Bytes chunks;  // before the end mark
    int lines;
  };
  // Script size 64 exceeds the 9-byte block, yet only the block is decoded, giving one line.
  const Case cases[] = {
      {"size beyond the block", Concat({{0x33, 0x01, 0x40, 0x34, 0x09}, kHolaLine}), 1},
      {"size without a block keeps the end line", {0x33, 0x01, 0x40}, 1},
      {"size 0 not written: the block decides", {0x34, 0x04, 0x00, 0x00, 0x00, 0x00}, 1},
      {"size 0 with an empty block", {0x34, 0x00}, 0},
      {"size below the block", Concat({{0x33, 0x01, 0x04, 0x34, 0x0D}, kEndLine, kHolaLine}), 1},
  };
  for (const auto& c : cases) {
    TZetEventPageItem page(1);
    // None of these disagreements may raise.
    ASSERT_NO_THROW(LoadBytes(page, Concat({c.chunks, {0x00}}))) << c.what;
    EXPECT_EQ(page.Script.Count(), c.lines) << c.what;
  }
}

TEST(ZetEventTest, EventsDefaultsLoadSaveAndLookups) {
  TZetEventItem event(7);
  // The three pages set before the load must shrink back to the single default page with ID 1.
  event.Pages.Resize(3);
  LoadBytes(event, {0x00});
  EXPECT_EQ(event.Name, "");
  EXPECT_EQ(event.Pages.Count(), 1);
  EXPECT_EQ(event.Pages.ItemByIndex(0)->ID, 1);
  // The page list block holds its count and the page ID, 2 bytes, before the 45-byte cleared page.
  // The total of 47 fits in one length byte.
  const auto pageListLength = static_cast<uint8_t>(kClearedPage.size() + 2);
  EXPECT_EQ(SaveBytes(event), Concat({{0x05, pageListLength, 0x01, 0x01}, kClearedPage, {0x00}}));

  // A list of one event named "Door" at 3,300 with two pages.
  const Bytes pages = Concat({{0x02, 0x01}, kClearedPage, {0x02}, kClearedPage});
  // Y 300 packs as 0x82 0x2C = 2 × 128 + 44. The page list is count 2, ID 1, page, ID 2, page: 93
  // bytes.
  const Bytes list = Concat({{0x01, 0x05,                          // one event, ID 5
                              0x01, 0x04, 'D', 'o', 'o', 'r',      // name
                              0x02, 0x01, 0x03,                    // X 3
                              0x03, 0x02, 0x82, 0x2C,              // Y 300
                              0x05, static_cast<uint8_t>(pages.size())},
                             pages,
                             {0x00}});
  TZetEvent events;
  LoadBytes(events, list);
  ASSERT_EQ(events.Count(), 1);
  const TZetEventItem* door = events.GetByID(5);
  EXPECT_EQ(door, events.GetByIndex(0));
  EXPECT_EQ(door->Name, "Door");
  EXPECT_EQ(door->X, 3);
  EXPECT_EQ(door->Y, 300);
  EXPECT_EQ(door->Pages.Count(), 2);
  EXPECT_EQ(door->Pages.GetByID(2), door->Pages.GetByIndex(1));
  EXPECT_EQ(SaveBytes(events), list);

  struct Miss {
    const char* what;
    std::function<void()> lookup;
    int stringId;
  };
  // Lookups by ID and by position raise the same message; misses among pages use kMissingEventPage
  // instead.
  const Miss misses[] = {
      {"event ID 4", [&] { events.GetByID(4); }, strings::kMissingEvent},
      {"event ID 0", [&] { events.GetByID(0); }, strings::kMissingEvent},
      {"event position 1", [&] { events.GetByIndex(1); }, strings::kMissingEvent},
      {"event position -1", [&] { events.GetByIndex(-1); }, strings::kMissingEvent},
      {"page ID 3", [&] { door->Pages.GetByID(3); }, strings::kMissingEventPage},
      {"page position 2", [&] { door->Pages.GetByIndex(2); }, strings::kMissingEventPage},
  };
  for (const auto& m : misses) {
    try {
      m.lookup();
      ADD_FAILURE() << m.what << " did not raise";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), LoadStr(m.stringId)) << m.what;
    }
  }
}

TEST(ZetEventTest, TruncatedRecordsRaiseCleanly) {
  // One event with ID 5 whose only chunk is a page list with one cleared page.
  const Bytes event = Concat({{0x01, 0x01, 0x05, static_cast<uint8_t>(kClearedPage.size() + 2), 0x01, 0x01},
                              kClearedPage,
                              {0x00}});
  // Each shorter prefix must raise and leave no partly read event in the list.
  for (size_t cut = 0; cut < event.size(); ++cut) {
    TZetEvent events;
    const Bytes part(event.begin(), event.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_THROW(LoadBytes(events, part), EReadError) << cut;
    EXPECT_EQ(events.Count(), 0) << cut;
  }
  TZetEvent events;
  ASSERT_NO_THROW(LoadBytes(events, event));
  EXPECT_EQ(events.Count(), 1);
}

}  // namespace
}  // namespace kestrel

namespace kestrel {
namespace {

TEST(EventScriptListShareTest, CopiesShareLinesUntilOneChangesAndLabelsFollowChanges) {
  TZetEventScriptList original;
  for (int32_t label : {3, 5, 3}) {
    TZetEventScriptLine line;
    line.Code = 12110;
    line.Params = {label};
    original.Add(line);
  }
  // Copying shares the line storage instead of duplicating it, as SharesLinesWith reports.
  TZetEventScriptList copy = original;
  EXPECT_TRUE(copy.SharesLinesWith(original));
  // FindKeyedLine returns the position of the first line whose code and first parameter match, or
  // −1. Both labels 3 are code 12110, so position 0 wins.
  EXPECT_EQ(copy.FindKeyedLine(12110, 3), 0);  // the first of equal labels
  EXPECT_EQ(copy.FindKeyedLine(12110, 5), 1);
  EXPECT_EQ(copy.FindKeyedLine(12110, 9), -1);
  EXPECT_EQ(copy.FindKeyedLine(12120, 3), -1);

  // Writing through the original's Line(0) gives the original its own lines. The copy keeps the
  // old labels 3, 5, 3.
  original.Line(0).Params[0] = 9;  // the original detaches; the copy keeps its lines
  EXPECT_FALSE(copy.SharesLinesWith(original));
  EXPECT_EQ(copy.Line(0).Param(0), 3);
  EXPECT_EQ(original.FindKeyedLine(12110, 9), 0);
  // The original now reads 9, 5, 3, so label 3 is found at position 2, showing that lookups follow
  // the change.
  EXPECT_EQ(original.FindKeyedLine(12110, 3), 2);
  EXPECT_EQ(copy.FindKeyedLine(12110, 3), 0);
}

}  // namespace
}  // namespace kestrel
