// Move routes: the command block codec, the route record and damaged input.
#include <gtest/gtest.h>

#include <stdexcept>

#include "data/ErrorMessage.h"
#include "data/ZD_MoveRoute.h"

namespace kestrel {
namespace {

using Bytes = std::vector<uint8_t>;

// Tests move routes: how single commands encode to their compact bytes and decode back, the route
// record's defaults and byte-exact round trip, range checks on command access, comparison by
// codes, replacing commands from a raw block, and damaged records. The local SaveBytes and
// LoadBytes stream any TCatalogStreamObject through a TMemoryStream. The Command builders set only
// the fields each code carries and leave the rest at their defaults, so ExpectSameCommand can
// compare every field after a round trip.
Bytes SaveBytes(const TCatalogStreamObject& object) {
  TMemoryStream s;
  object.SaveToStream(s);
  return s.Data();
}

void LoadBytes(TCatalogStreamObject& object, const Bytes& bytes) {
  TMemoryStream s(bytes);
  object.LoadFromStream(s);
}

TZetMoveRouteItem Command(int32_t code) {
  TZetMoveRouteItem item;
  item.Code = code;
  return item;
}

TZetMoveRouteItem SwitchCommand(int32_t code, int32_t switchId) {
  TZetMoveRouteItem item = Command(code);
  item.SwitchId = switchId;
  return item;
}

TZetMoveRouteItem GraphicCommand(const std::string& name, int32_t index) {
  TZetMoveRouteItem item = Command(TZetMoveRouteItem::kChangeGraphic);
  item.GraphicName = name;
  item.GraphicIndex = index;
  return item;
}

TZetMoveRouteItem SoundCommand(const std::string& name, int32_t volume, int32_t tempo, int32_t balance) {
  TZetMoveRouteItem item = Command(TZetMoveRouteItem::kPlaySound);
  item.SoundName = name;
  item.SoundVolume = volume;
  item.SoundTempo = tempo;
  item.SoundBalance = balance;
  return item;
}

void ExpectSameCommand(const TZetMoveRouteItem& a, const TZetMoveRouteItem& b) {
  EXPECT_EQ(a.Code, b.Code);
  EXPECT_EQ(a.SwitchId, b.SwitchId);
  EXPECT_EQ(a.GraphicName, b.GraphicName);
  EXPECT_EQ(a.GraphicIndex, b.GraphicIndex);
  EXPECT_EQ(a.SoundName, b.SoundName);
  EXPECT_EQ(a.SoundVolume, b.SoundVolume);
  EXPECT_EQ(a.SoundTempo, b.SoundTempo);
  EXPECT_EQ(a.SoundBalance, b.SoundBalance);
}

// Code 12 stores no parameters, so a SwitchId of 9 is dropped on encode and reads back as 0.
// Decoding starts from a command full of stale sound values to prove Decode resets every field.
// Remaining() of 0 shows it consumes exactly one command's bytes.
TEST(ZetMoveRouteTest, CommandsEncodeToTheirBlockBytesAndBack) {
  struct Case {
    const char* what;
    TZetMoveRouteItem item;
    Bytes bytes;
  };
  const Case cases[] = {
      {"switch on 5", SwitchCommand(32, 5), {0x20, 0x05}},
      {"switch off 200", SwitchCommand(33, 200), {0x21, 0x81, 0x48}},
      {"code 12 has no parameters", Command(12), {0x0C}},
      {"a parameter of a code without parameters is not stored", SwitchCommand(12, 9), {0x0C}},
      {"graphic", GraphicCommand("Hero", 3), {0x22, 0x04, 'H', 'e', 'r', 'o', 0x03}},
      {"sound", SoundCommand("a", 100, 100, 50), {0x23, 0x01, 'a', 0x64, 0x64, 0x32}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream out;
    c.item.Encode(out);
    EXPECT_EQ(out.Data(), c.bytes);

    // The stale sound values must not survive decoding of a command whose code does not store
    // them.
    TZetMoveRouteItem back = SoundCommand("stale", 1, 2, 3);
    TMemoryStream in(c.bytes);
    back.Decode(in);
    EXPECT_EQ(in.Remaining(), 0);
    TZetMoveRouteItem expected = c.item;
    if (c.item.Code == 12) expected.SwitchId = 0;  // not stored for this code
    ExpectSameCommand(back, expected);
  }
}

// Loading a record with no chunks drops the command added before and sets Repeat back to true.
// Saving an empty route still writes chunk 12 with length 0, followed by the end mark.
TEST(ZetMoveRouteTest, RecordDefaultsAndByteExactLoadAndSave) {
  // A record with no chunks: an empty route that repeats.
  TZetMoveRoute route;
  route.AddCommand(Command(1));
  route.Repeat = false;
  LoadBytes(route, {0x00});
  EXPECT_EQ(route.Count(), 0);
  EXPECT_TRUE(route.Repeat);
  EXPECT_FALSE(route.SkipIfBlocked);
  // The heap block is always written, even when empty.
  EXPECT_EQ(SaveBytes(route), (Bytes{0x0C, 0x00, 0x00}));

  // BlockSize, chunk 11, equals the 3 bytes of chunk 12, which hold two commands: switch 5 on and
  // code 12.
  const Bytes small = {
      0x0B, 0x01, 0x03,                    // BlockSize 3
      0x0C, 0x03, 0x20, 0x05, 0x0C,        // switch 5 on, code 12
      0x15, 0x01, 0x00,                    // Repeat false
      0x16, 0x01, 0x01,                    // SkipIfBlocked true
      0x00};
  LoadBytes(route, small);
  ASSERT_EQ(route.Count(), 2);
  ExpectSameCommand(route.Command(0), SwitchCommand(32, 5));
  EXPECT_EQ(route.Command(1).Code, 12);
  EXPECT_FALSE(route.Repeat);
  EXPECT_TRUE(route.SkipIfBlocked);
  EXPECT_EQ(SaveBytes(route), small);

  // Commands added in memory reach the block at the next save.
  route.AddCommand(SoundCommand("", 100, 100, 50));
  TZetMoveRoute copy;
  copy.Assign(route);
  ASSERT_EQ(copy.Count(), 3);
  ExpectSameCommand(copy.Command(2), SoundCommand("", 100, 100, 50));
  EXPECT_EQ(copy.BlockSize, 8);
}

// Command(position) raises std::out_of_range for a negative position or one at or past Count.
TEST(ZetMoveRouteTest, OutOfRangeCommandPositionsRaise) {
  TZetMoveRoute route;
  route.AddCommand(Command(3));
  EXPECT_EQ(route.Command(0).Code, 3);
  for (int position : {-1, 1, 100}) EXPECT_THROW(route.Command(position), std::out_of_range) << position;
}

// The result depends only on the sequence of codes: equal codes in the same order match whatever
// their parameters, and the check runs in both directions.
TEST(ZetMoveRouteTest, SameCommandsComparesCodesOnly) {
  auto make = [](std::vector<TZetMoveRouteItem> items) {
    TZetMoveRoute route;
    for (auto& item : items) route.AddCommand(item);
    return route;
  };
  struct Case {
    const char* what;
    std::vector<TZetMoveRouteItem> a, b;
    bool same;
  };
  const Case cases[] = {
      {"both empty", {}, {}, true},
      {"parameters differ", {SwitchCommand(32, 1), Command(5)}, {SwitchCommand(32, 9), Command(5)}, true},
      {"order differs", {Command(1), Command(2)}, {Command(2), Command(1)}, false},
      {"one longer", {Command(1)}, {Command(1), Command(1)}, false},
      {"one empty", {}, {Command(0)}, false},
  };
  for (const auto& c : cases) {
    const TZetMoveRoute a = make(c.a);
    const TZetMoveRoute b = make(c.b);
    EXPECT_EQ(a.SameCommands(b), c.same) << c.what;
    EXPECT_EQ(b.SameCommands(a), c.same) << c.what;
  }
}

// The 4 raw bytes decode to three commands: switch 3 off, code 2 and code 12. They replace the
// earlier code 7. A null pointer with size 0 leaves the route empty.
TEST(ZetMoveRouteTest, SetCommandDataReplacesTheCommands) {
  TZetMoveRoute route;
  route.AddCommand(Command(7));
  const Bytes block = {0x21, 0x03, 0x02, 0x0C};
  route.SetCommandData(block.data(), block.size());
  ASSERT_EQ(route.Count(), 3);
  ExpectSameCommand(route.Command(0), SwitchCommand(33, 3));
  EXPECT_EQ(route.Command(1).Code, 2);
  EXPECT_EQ(route.Command(2).Code, 12);
  route.SetCommandData(nullptr, 0);
  EXPECT_EQ(route.Count(), 0);
}

// Data that runs past its chunk, past the stream or past a missing end mark raises EReadError. A
// BlockSize that disagrees with the stored block does not raise: decoding stays within the smaller
// of the two. BlockSize 9 over a one-byte block gives one command, BlockSize 1 over two bytes
// decodes only the first, and a negative BlockSize gives none.
TEST(ZetMoveRouteTest, DamagedRecordsRaiseOrStayInsideTheBlock) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool raises;
    int commands;  // when it does not raise
  };
  const Case cases[] = {
      {"block ends inside a switch parameter", {0x0B, 0x01, 0x01, 0x0C, 0x01, 0x20, 0x00}, true, 0},
      {"block ends inside a sound name", {0x0B, 0x01, 0x02, 0x0C, 0x02, 0x23, 0x05, 0x00}, true, 0},
      {"record ends inside a chunk", {0x0B, 0x01, 0x03, 0x0C, 0x03, 0x20}, true, 0},
      {"record ends without its end mark", {0x15, 0x01, 0x00}, true, 0},
      {"chunk length beyond the stream", {0x0C, 0x7F, 0x0C, 0x00}, true, 0},
      {"BlockSize beyond the stored block", {0x0B, 0x01, 0x09, 0x0C, 0x01, 0x0C, 0x00}, false, 1},
      {"BlockSize without a block", {0x0B, 0x01, 0x05, 0x00}, false, 0},
      {"negative BlockSize", {0x0B, 0x05, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x0C, 0x01, 0x0C, 0x00}, false, 0},
      {"BlockSize below the block decodes its first bytes", {0x0B, 0x01, 0x01, 0x0C, 0x02, 0x0C, 0x0D, 0x00}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TZetMoveRoute route;
    if (c.raises) {
      EXPECT_THROW(LoadBytes(route, c.bytes), EReadError);
    } else {
      ASSERT_NO_THROW(LoadBytes(route, c.bytes));
      EXPECT_EQ(route.Count(), c.commands);
    }
  }
}

}  // namespace
}  // namespace kestrel
