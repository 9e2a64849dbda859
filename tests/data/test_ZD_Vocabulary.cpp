// The vocabulary record: its term chunks, phrase sets and hostile input.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/ErrorMessage.h"
#include "data/ZD_Vocabulary.h"
#include "fixtures/ChunkBuilder.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::ChunkBuilder;
using testing::LoadBytes;
using testing::SaveBytes;

// Every chunk id the record has, ascending.
std::vector<int> TermChunkIds() {
  // The gaps between the listed IDs (for example 1, 40, 52, 53, 90 and 150) are chunks the record
  // does not hold.
  std::vector<int> ids = {2, 4, 5, 6, 7, 8, 9, 10};
  auto range = [&ids](int first, int last) {
    for (int id = first; id <= last; ++id) ids.push_back(id);
  };
  range(11, 39);
  range(41, 51);
  range(54, 64);
  range(67, 77);
  range(80, 89);
  for (int id : {92, 93, 95}) ids.push_back(id);
  range(101, 108);
  for (int id : {110, 112, 114, 115}) ids.push_back(id);
  range(117, 140);
  range(146, 148);
  range(151, 153);
  return ids;
}

// A record with every chunk, holding `texts` where given and empty terms elsewhere.
Bytes VocabularyBytes(const std::map<int, std::string>& texts) {
  // Every term chunk is written, even an empty one, because the record itself writes all of them
  // whatever their values.
  ChunkBuilder b;
  for (int id : TermChunkIds()) {
    auto it = texts.find(id);
    b.String(id, it == texts.end() ? std::string() : it->second);
  }
  return b.End();
}

TEST(ZD_Vocabulary, ClearedRecordIsEmptyAndWritesEveryTerm) {
  TZetVocabulary vocabulary;
  LoadBytes(vocabulary, {0x00});
  // Unlike the integer chunks of other records, empty terms are not left out: the default record
  // writes every chunk with an empty string.
  EXPECT_EQ(SaveBytes(vocabulary), VocabularyBytes({}));
  EXPECT_TRUE(vocabulary.Victory.empty());
  EXPECT_TRUE(vocabulary.BattleStart.empty());
  EXPECT_TRUE(vocabulary.No.empty());
  // Each phrase set is walked term by term through Term(i), which returns a pointer to the field.
  for (int kind = 0; kind < TZetVocabulary::kShopSetCount; ++kind)
    for (int i = 0; i < TZetVocabularyShop::kTermCount; ++i) EXPECT_TRUE(vocabulary.ShopSet(kind)->Term(i)->empty());
  for (int kind = 0; kind < TZetVocabulary::kInnSetCount; ++kind)
    for (int i = 0; i < TZetVocabularyInn::kTermCount; ++i) EXPECT_TRUE(vocabulary.InnSet(kind)->Term(i)->empty());
}

TEST(ZD_Vocabulary, TermsSitInTheirChunksAndSaveByteExact) {
  struct Case {
    int chunk;
    const char* text;
    std::string (*read)(const TZetVocabulary&);
  };
  // Shop sets 0, 1 and 2 take chunks 41–51, 54–64 and 67–77, eleven terms each. Inn sets take
  // 80–84 and 85–89. Chunks 11 to 35 fill ReservedTerms[0] to ReservedTerms[24].
  const Case cases[] = {
      {2, "First strike!", [](const TZetVocabulary& v) { return v.FirstStrike; }},
      {5, "Victory!", [](const TZetVocabulary& v) { return v.Victory; }},
      {10, "found", [](const TZetVocabulary& v) { return v.ItemFound; }},
      {11, "kept", [](const TZetVocabulary& v) { return v.ReservedTerms[0]; }},
      {35, "kept too", [](const TZetVocabulary& v) { return v.ReservedTerms[24]; }},
      {39, "Miss", [](const TZetVocabulary& v) { return v.Miss; }},
      {41, "Welcome", [](const TZetVocabulary& v) { return v.ShopSet(0)->Greeting; }},
      {51, "Sold", [](const TZetVocabulary& v) { return v.ShopSet(0)->Sold; }},
      {56, "Buy", [](const TZetVocabulary& v) { return v.ShopSet(1)->BuyCommand; }},
      {77, "Thanks", [](const TZetVocabulary& v) { return v.ShopSet(2)->Sold; }},
      {80, "It costs", [](const TZetVocabulary& v) { return v.InnSet(0)->GreetingBefore; }},
      {84, "No", [](const TZetVocabulary& v) { return v.InnSet(0)->Leave; }},
      {87, "Rest?", [](const TZetVocabulary& v) { return v.InnSet(1)->Question; }},
      {95, "G", [](const TZetVocabulary& v) { return v.Currency; }},
      {104, "x", [](const TZetVocabulary& v) { return v.ReservedTerm104; }},
      {110, "Save", [](const TZetVocabulary& v) { return v.SaveCommand; }},
      {119, "Row", [](const TZetVocabulary& v) { return v.RowCommand; }},
      {123, "Level", [](const TZetVocabulary& v) { return v.Level; }},
      {140, "Accessory", [](const TZetVocabulary& v) { return v.Accessory; }},
      {148, "File", [](const TZetVocabulary& v) { return v.File; }},
      {153, "No", [](const TZetVocabulary& v) { return v.No; }},
  };
  std::map<int, std::string> texts;
  // Every chunk not named in the cases stays empty, so the record still holds every chunk.
  for (const Case& c : cases) texts[c.chunk] = c.text;
  const Bytes record = VocabularyBytes(texts);

  TZetVocabulary vocabulary;
  LoadBytes(vocabulary, record);
  for (const Case& c : cases) EXPECT_EQ(c.read(vocabulary), c.text) << "chunk " << c.chunk;
  // The round trip checks that each term is written back to the chunk it was read from.
  EXPECT_EQ(SaveBytes(vocabulary), record);
}

TEST(ZD_Vocabulary, ChunksTheRecordLacksAreSkippedAndNotWritten) {
  TZetVocabulary vocabulary;
  // Chunks 1, 52, 90, 150 and 999 are outside the record. Loading steps over them by their lengths
  // and keeps only chunk 5.
  LoadBytes(vocabulary, ChunkBuilder()
                            .String(1, "a")
                            .String(5, "Victory!")
                            .String(52, "b")
                            .String(90, "c")
                            .String(150, "d")
                            .String(999, "e")
                            .End());
  EXPECT_EQ(vocabulary.Victory, "Victory!");
  // The unknown chunks are dropped, and the empty terms are still written.
  EXPECT_EQ(SaveBytes(vocabulary), VocabularyBytes({{5, "Victory!"}}));
}

TEST(ZD_Vocabulary, PhraseSetsOutsideTheirKindsAreNull) {
  TZetVocabulary vocabulary;
  const TZetVocabulary& constant = vocabulary;
  struct Case {
    int kind;
    bool shop;
    bool inn;
  };
  // Kinds 0 to 2 have shop sets and kinds 0 and 1 have inn sets. Kind 2 therefore splits the two
  // lookups, and -1 and 1000 test both ends.
  const Case cases[] = {{-1, false, false}, {0, true, true},   {1, true, true},
                        {2, true, false},   {3, false, false}, {1000, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(vocabulary.ShopSet(c.kind) != nullptr, c.shop) << "shop kind " << c.kind;
    // The const and non-const overloads of each lookup must agree on every kind.
    EXPECT_EQ(constant.ShopSet(c.kind) != nullptr, c.shop) << "shop kind " << c.kind;
    EXPECT_EQ(vocabulary.InnSet(c.kind) != nullptr, c.inn) << "inn kind " << c.kind;
    EXPECT_EQ(constant.InnSet(c.kind) != nullptr, c.inn) << "inn kind " << c.kind;
  }
  TZetVocabularyShop shop;
  // Term rejects indexes on both sides: -1 and 11 for a shop, -1 and 5 for an inn.
  EXPECT_EQ(shop.Term(-1), nullptr);
  EXPECT_EQ(shop.Term(11), nullptr);
  // Term hands out the address of the member itself, so a write through it changes the set.
  EXPECT_EQ(shop.Term(4), &shop.LeaveCommand);
  TZetVocabularyInn inn;
  EXPECT_EQ(inn.Term(-1), nullptr);
  EXPECT_EQ(inn.Term(5), nullptr);
  EXPECT_EQ(inn.Term(3), &inn.Stay);
}

TEST(ZD_Vocabulary, TruncatedRecordsRaiseAReadError) {
  const Bytes whole = ChunkBuilder().String(5, "Victory!").String(41, "Welcome").String(153, "No").End();
  // Every prefix, the empty one included, must fail. The cuts land inside IDs, lengths, text and
  // the final terminator.
  for (size_t length = 0; length < whole.size(); ++length) {
    const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    TZetVocabulary vocabulary;
    EXPECT_THROW(LoadBytes(vocabulary, prefix), EReadError) << "cut at " << length;
  }
  // A term longer than the bytes left.
  TZetVocabulary vocabulary;
  // Chunk 5 declares a length far beyond the single byte that follows, so the load must throw
  // rather than read past the end.
  EXPECT_THROW(LoadBytes(vocabulary, {0x05, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 'V'}), EReadError);
}

}  // namespace
}  // namespace kestrel
