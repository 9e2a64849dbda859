// Attribute records: defaults, the byte form, rates by rank, damaged files and
// the lookup by ID.
#include <gtest/gtest.h>

#include "data/ErrorMessage.h"
#include "data/ZD_Attrib.h"
#include "fixtures/ChunkBuilder.h"
#include "fixtures/RecordFixtures.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::ChunkBuilder;
using testing::ExpectEveryTruncationFails;
using testing::LoadBytes;
using testing::SaveBytes;
using testing::ScopedGlobal;

// The rate test shows that chunk 11 holds the rank-0 rate (0 here instead of 300) and chunk 15
// holds the rank-4 rate (400 instead of 0). Block 2 holding 1 sets Kind.
Bytes SmallAttributeBytes() {
  return ChunkBuilder().String(1, "Fire").Block(2, {0x01}).Integer(11, 0).Integer(15, 400).End();
}

TEST(ZD_Attrib, RatesByRank) {
  struct RateCase {
    const char* what;
    Bytes record;
    int32_t rank;
    int32_t expected;
  };
  // An empty record gives rates 300, 200, 100, 50 and 0 for ranks 0 to 4. Ranks 5 and -1 give 0
  // instead of raising an error.
  const Bytes cleared = {0x00};
  const RateCase cases[] = {
      {"default A", cleared, 0, 300}, {"default B", cleared, 1, 200}, {"default C", cleared, 2, 100},
      {"default D", cleared, 3, 50},  {"default E", cleared, 4, 0},   {"rank 5", cleared, 5, 0},
      {"rank -1", cleared, -1, 0},    {"stored A", SmallAttributeBytes(), 0, 0},
      {"stored E", SmallAttributeBytes(), 4, 400},
  };
  for (const RateCase& c : cases) {
    // Each case loads into a new item, so no rate from an earlier case carries over.
    TZetAttribItem attribute(1);
    LoadBytes(attribute, c.record);
    EXPECT_EQ(attribute.Rate(c.rank), c.expected) << c.what;
  }
}

TEST(ZD_Attrib, RecordsLoadAndSaveByteExact) {
  TZetAttribItem attribute(1);
  LoadBytes(attribute, {0x00});
  EXPECT_EQ(attribute.Kind, 0);
  // Even at its default, Kind is written as block 2 holding 0.
  EXPECT_EQ(SaveBytes(attribute), ChunkBuilder().Block(2, {0x00}).End());
  LoadBytes(attribute, SmallAttributeBytes());
  EXPECT_EQ(attribute.Name, "Fire");
  EXPECT_EQ(attribute.Kind, 1);
  EXPECT_EQ(SaveBytes(attribute), SmallAttributeBytes());
}

TEST(ZD_Attrib, EveryTruncationRaisesAReadError) {
  ExpectEveryTruncationFails<TZetAttribItem>(SmallAttributeBytes(), 1);
}

TEST(ZD_Attrib, LookupByIdRaisesTheMissingAttributeMessage) {
  TZetAttrib attributes;
  attributes.Resize(1);
  // The static GetByID reads the global ZetAttrib. ScopedGlobal points it at this one-item list
  // for the rest of the test.
  ScopedGlobal<TZetAttrib> global(ZetAttrib, &attributes);
  // For a known ID, GetByID returns the same pointer as Find. ID 2 is past the single item and has
  // to throw.
  EXPECT_EQ(TZetAttrib::GetByID(1), attributes.Find(1));
  try {
    TZetAttrib::GetByID(2);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Un script d'évènement fait référence à un attribut qui n'existe pas.");
  }
}

}  // namespace
}  // namespace kestrel
