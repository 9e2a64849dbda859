// The record stream: packed values, record chunks, lists and hostile input.
#include <gtest/gtest.h>

#include <cstring>

#include "data/Catalog.h"
#include "data/ErrorMessage.h"

namespace kestrel {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes SaveBytes(const TCatalogStreamObject& object) {
  TMemoryStream s;
  object.SaveToStream(s);
  return s.Data();
}

void LoadBytes(TCatalogStreamObject& object, const Bytes& bytes) {
  TMemoryStream s(bytes);
  object.LoadFromStream(s);
}

// A small record using one field of every kind.
class TInner : public TCatalogBaseItem {
 public:
  int32_t Value = 0;
  void DefineField(int id, TCatalogVarData& d, bool) override {
    if (id == 1) d.DefineInteger(&Value, 0);
  }
  void Clear() override { Value = 0; }
};

class TSample : public TCatalogItem {
 public:
  explicit TSample(int32_t id = 0) : TCatalogItem(id) { Clear(); }
  int32_t Number = 0;
  bool Flag = false;
  uint8_t Small = 0;
  double Ratio = 0;
  std::string Text;
  int16_t Block[2] = {0, 0};
  std::vector<int16_t> Heap;
  TInner Inner;

  void DefineField(int id, TCatalogVarData& d, bool) override {
    switch (id) {
      case 1: d.DefineString(&Name, true); break;
      case 2: d.DefineInteger(&Number, 0); break;
      case 3: d.DefineBoolean(&Flag, false); break;
      case 4: d.DefineByte(&Small, 7); break;
      case 5: d.DefineDouble(&Ratio, 1.5); break;
      case 6: d.DefineString(&Text, false); break;
      case 7: d.DefineBlock(Block, sizeof(Block)); break;
      case 8: d.DefineVector(&Heap); break;
      case 9: d.DefineObject(&Inner); break;
      default: break;
    }
  }
  void Clear() override {
    Name.clear();
    Number = 0;
    Flag = false;
    Small = 7;
    Ratio = 1.5;
    Text.clear();
    Block[0] = Block[1] = 0;
    Heap.clear();
    Inner.Clear();
  }
};

// A record whose only fields are omitted when at their defaults.
class TDefaultsOnly : public TCatalogBaseItem {
 public:
  int32_t A = 5;
  bool B = true;
  uint8_t C = 3;
  double D = 0.25;
  std::string E;
  void DefineField(int id, TCatalogVarData& d, bool) override {
    switch (id) {
      case 1: d.DefineInteger(&A, 5); break;
      case 2: d.DefineBoolean(&B, true); break;
      case 3: d.DefineByte(&C, 3); break;
      case 4: d.DefineDouble(&D, 0.25); break;
      case 5: d.DefineString(&E, true); break;
      default: break;
    }
  }
  void Clear() override {
    A = 5;
    B = true;
    C = 3;
    D = 0.25;
    E.clear();
  }
};

TEST(PackedInt, WritesTheDocumentedBytes) {
  const struct {
    int32_t value;
    Bytes bytes;
  } cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x81, 0x00}},
      {16383, {0xFF, 0x7F}},
      {16384, {0x81, 0x80, 0x00}},
      {2097151, {0xFF, 0xFF, 0x7F}},
      {268435455, {0xFF, 0xFF, 0xFF, 0x7F}},
      {268435456, {0x81, 0x80, 0x80, 0x80, 0x00}},
      {-1, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
      {INT32_MIN, {0x88, 0x80, 0x80, 0x80, 0x00}},
  };
  for (const auto& c : cases) {
    TMemoryStream s;
    WritePackedInt(s, c.value);
    EXPECT_EQ(s.Data(), c.bytes) << c.value;
    s.SetPosition(0);
    EXPECT_EQ(ReadPackedInt(s), c.value);
    EXPECT_EQ(s.Remaining(), 0);

    TMemoryStream counted;
    WritePackedInt(counted, c.value, true);
    ASSERT_EQ(counted.Data().size(), c.bytes.size() + 1);
    EXPECT_EQ(counted.Data()[0], c.bytes.size());
  }
}

TEST(PackedString, RoundTripsBytesAndRefusesLyingLength) {
  TMemoryStream s;
  WritePackedString(s, std::string("H\xE9llo\0x", 7));
  WritePackedString(s, "");
  s.SetPosition(0);
  EXPECT_EQ(ReadPackedString(s), std::string("H\xE9llo\0x", 7));
  EXPECT_EQ(ReadPackedString(s), "");

  TMemoryStream lying(Bytes{0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 'a'});  // length -1
  EXPECT_THROW(ReadPackedString(lying), EReadError);
  TMemoryStream huge(Bytes{0x87, 0xFF, 0xFF, 0xFF, 0x7F, 'a'});  // 2 GiB claimed
  EXPECT_THROW(ReadPackedString(huge), EReadError);
}

TEST(RecordStream, IntegerFieldAndDefaults) {
  TSample r;
  EXPECT_EQ(SaveBytes(TDefaultsOnly()), Bytes{0x00});

  r.Number = 300;
  const Bytes saved = SaveBytes(r);
  // Name omitted, Number as id 2 + count byte + groups, blocks, heap, object always written.
  const Bytes expected = {0x02, 0x02, 0x82, 0x2C,  // Number 300
                          0x06, 0x00,              // Text (not omit-empty)
                          0x07, 0x04, 0, 0, 0, 0,  // Block
                          0x08, 0x00,              // Heap, empty
                          0x09, 0x01, 0x00,        // Inner: just its end mark
                          0x00};
  EXPECT_EQ(saved, expected);
}

TEST(RecordStream, EveryKindRoundTrips) {
  TSample a;
  a.Name = "Hero";
  a.Number = -12345;
  a.Flag = true;
  a.Small = 200;
  a.Ratio = -3.75;
  a.Text = std::string("x\0y", 3);
  a.Block[0] = -2;
  a.Block[1] = 513;
  a.Heap = {1, -1, 30000};
  a.Inner.Value = 99;
  TSample b;
  LoadBytes(b, SaveBytes(a));
  EXPECT_EQ(b.Name, a.Name);
  EXPECT_EQ(b.Number, a.Number);
  EXPECT_EQ(b.Flag, true);
  EXPECT_EQ(b.Small, 200);
  EXPECT_EQ(b.Ratio, -3.75);
  EXPECT_EQ(b.Text, a.Text);
  EXPECT_EQ(b.Block[0], -2);
  EXPECT_EQ(b.Block[1], 513);
  EXPECT_EQ(b.Heap, a.Heap);
  EXPECT_EQ(b.Inner.Value, 99);
  EXPECT_EQ(SaveBytes(b), SaveBytes(a));
}

TEST(RecordStream, SkipsWhatItCannotUse) {
  TSample r;
  // Unknown id 50 between two known ones; a block of the wrong size; a
  // sub-record chunk longer than its own stream; id 2 twice (the later wins).
  LoadBytes(r, {0x02, 0x01, 0x05,                    // Number = 5
                0x32, 0x03, 0xAA, 0xBB, 0xCC,        // unknown id 50
                0x07, 0x02, 0x11, 0x22,              // Block with length 2, not 4: skipped
                0x09, 0x05, 0x01, 0x01, 0x09, 0x00,  // Inner {Value 9} then one spare byte
                0xEE,                                //   (the spare byte, skipped)
                0x03, 0x01, 0x01,                    // Flag = true
                0x02, 0x01, 0x06,                    // Number again = 6
                0x00});
  EXPECT_EQ(r.Number, 6);
  EXPECT_EQ(r.Block[0], 0);
  EXPECT_EQ(r.Inner.Value, 9);
  EXPECT_TRUE(r.Flag);
}

TEST(RecordStream, LoadClearsFirstAndAssignKeepsSelf) {
  TSample r;
  r.Number = 8;
  r.Text = "old";
  LoadBytes(r, {0x00});
  EXPECT_EQ(r.Number, 0);
  EXPECT_EQ(r.Text, "");

  r.Number = 42;
  r.Heap = {4, 5};
  r.Assign(r);
  EXPECT_EQ(r.Number, 42);
  EXPECT_EQ(r.Heap, (std::vector<int16_t>{4, 5}));

  TSample copy;
  copy.Assign(r);
  EXPECT_EQ(copy.Number, 42);
  EXPECT_EQ(copy.Heap, r.Heap);
}

TEST(RecordStream, HostileInputRaisesWithoutLargeAllocation) {
  const Bytes cases[] = {
      {},                                       // nothing at all
      {0x02},                                   // id without length
      {0x02, 0x01},                             // length without value
      {0x02, 0x81},                             // packed length cut short
      {0x06, 0x87, 0xFF, 0xFF, 0xFF, 0x7F},     // string claiming 2 GiB
      {0x08, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F},     // heap block with length -1
      {0x32, 0x05, 0x01},                       // unknown chunk longer than the stream
      {0x06, 0x03, 'a', 'b'},                   // string cut short
      {0x09, 0x03, 0x01, 0x01},                 // sub-record without end mark
      {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // an endless packed integer
  };
  for (const Bytes& bytes : cases) {
    TSample r;
    EXPECT_THROW(LoadBytes(r, bytes), EReadError) << ::testing::PrintToString(bytes);
  }
}

TEST(Catalog, GetOrAddAppendRemoveFind) {
  TCatalogOf<TSample> list;
  list.GetOrAdd(7);
  EXPECT_EQ(list.Count(), 1);
  list.Clear();
  for (int id : {10, 1, 2}) list.GetOrAdd(id);
  list.GetOrAdd(7);
  std::vector<int> ids;
  for (int i = 0; i < list.Count(); ++i) ids.push_back(list.ItemByIndex(i)->ID);
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 7, 10}));
  EXPECT_EQ(list.GetOrAdd(7), list.Find(7));
  EXPECT_EQ(list.Append()->ID, 11);
  EXPECT_EQ(list.Find(3), nullptr);
  EXPECT_EQ(list.Find(12), nullptr);
  EXPECT_EQ(list.ItemByIndex(5), nullptr);
  EXPECT_EQ(list.ItemByIndex(-1), nullptr);

  TCatalogOf<TSample> dense;
  dense.Resize(5);
  for (int i = 0; i < 5; ++i) dense.ItemByIndex(i)->Number = 100 + i + 1;
  dense.Remove(3);
  dense.Remove(42);
  ASSERT_EQ(dense.Count(), 4);
  EXPECT_EQ(dense.Find(3)->Number, 104);
  EXPECT_EQ(dense.Find(4)->Number, 105);
  EXPECT_EQ(dense.Find(5), nullptr);

  // Delete leaves the other IDs as they are.
  dense.Delete(2);
  dense.Delete(42);
  ASSERT_EQ(dense.Count(), 3);
  EXPECT_EQ(dense.Find(2), nullptr);
  EXPECT_EQ(dense.Find(3)->Number, 104);
  EXPECT_EQ(dense.Find(4)->Number, 105);
}

TEST(Catalog, StreamRoundTripAndFailedLoadLeavesEmpty) {
  TCatalogOf<TSample> list;
  list.GetOrAdd(1)->Number = 1;
  list.GetOrAdd(4)->Name = "four";
  const Bytes bytes = SaveBytes(list);
  EXPECT_EQ(bytes, (Bytes{0x02, 0x01, 0x02, 0x01, 0x01, 0x06, 0x00, 0x07, 0x04, 0, 0, 0, 0, 0x08, 0x00,
                          0x09, 0x01, 0x00, 0x00, 0x04, 0x01, 0x04, 'f', 'o', 'u', 'r', 0x06, 0x00, 0x07,
                          0x04, 0, 0, 0, 0, 0x08, 0x00, 0x09, 0x01, 0x00, 0x00}));
  TCatalogOf<TSample> copy;
  LoadBytes(copy, bytes);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Find(4)->Name, "four");

  TCatalogOf<TSample> other;
  other.Assign(copy);
  EXPECT_EQ(SaveBytes(other), bytes);

  // Cut anywhere inside, the load fails and leaves an empty list.
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    TCatalogOf<TSample> broken;
    broken.Resize(3);
    EXPECT_THROW(LoadBytes(broken, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut))), EReadError);
    EXPECT_EQ(broken.Count(), 0) << cut;
  }
  // A count far above what the bytes could hold is refused before anything is made.
  TCatalogOf<TSample> lying;
  EXPECT_THROW(LoadBytes(lying, {0x87, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00}), EReadError);
  EXPECT_EQ(lying.Count(), 0);
}

// Files may list IDs in any order and repeat one: the list comes out in ID
// order and a repeated ID holds its later record.
TEST(Catalog, ListStreamInAnyOrderLoadsSortedAndLaterDuplicateWins) {
  struct Entry {
    int32_t id;
    int32_t number;
  };
  const Entry entries[] = {{9, 90}, {3, 30}, {5, 50}, {3, 31}, {12, 120}, {1, 10}};
  TMemoryStream s;
  WritePackedInt(s, static_cast<int32_t>(std::size(entries)));
  for (const Entry& e : entries) {
    TSample record(e.id);
    record.Number = e.number;
    WritePackedInt(s, e.id);
    record.SaveToStream(s);
  }
  TCatalogOf<TSample> list;
  LoadBytes(list, s.Data());
  std::vector<std::pair<int32_t, int32_t>> loaded;
  for (int i = 0; i < list.Count(); ++i)
    loaded.emplace_back(list.ItemByIndex(i)->ID, list.ItemByIndex(i)->Number);
  EXPECT_EQ(loaded, (std::vector<std::pair<int32_t, int32_t>>{{1, 10}, {3, 31}, {5, 50}, {9, 90}, {12, 120}}));
  EXPECT_EQ(list.Find(12)->Number, 120);
}

TEST(StringTable, MessagesAndLookupHelper) {
  EXPECT_EQ(LoadStr(strings::kMissingHero), "Un script d'évènement fait référence à un héros qui n'existe pas.");
  EXPECT_FALSE(LoadStr(strings::kBadFileHeader).empty());
  int value = 3;
  EXPECT_EQ(RequireRecord(&value, strings::kMissingItem), &value);
  try {
    RequireRecord<int>(nullptr, strings::kMissingItem);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), LoadStr(strings::kMissingItem));
  }
}

}  // namespace
}  // namespace kestrel
