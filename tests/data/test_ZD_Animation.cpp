// Battle animations: records, their raw-byte cache across loads, and lookups.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/ErrorMessage.h"
#include "data/ZD_Animation.h"
#include "fixtures/ChunkBuilder.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::ChunkBuilder;
using testing::ListBytes;
using testing::LoadBytes;
using testing::SaveBytes;

// The stored form of `n` frames without cells.
Bytes EmptyFrames(int n) {
  // Frame IDs run from 1 to n. Each frame holds only chunk 1 with a single zero byte, which is the
  // form the Defaults test expects a frame without cells to save as.
  std::vector<std::pair<int32_t, Bytes>> frames;
  for (int i = 1; i <= n; ++i) frames.emplace_back(i, ChunkBuilder().Block(1, {0}).End());
  return ListBytes(frames);
}

// A small animation record: one cue, two frames, the second with two cells.
Bytes SampleAnimation(const std::string& name) {
  // The sound carries the name "hit" and, under chunk 3, the volume 80 that the byte-exact test
  // reads back. Chunks 4 and 5 are not checked by field, but they must come back unchanged in the
  // saved bytes.
  const Bytes sound = ChunkBuilder().String(1, "hit").Integer(3, 80).Integer(4, 120).Integer(5, 20).End();
  // Chunk 3 is a block holding 2, read back as Flash 2. FlashRed reads 0 here rather than its
  // default 31, FlashLevel reads 16 and Shake reads 1.
  const Bytes cue = ChunkBuilder()
                        .Integer(1, 3)
                        .Block(2, sound)
                        .Block(3, {2})
                        .Integer(4, 0)
                        .Integer(5, 10)
                        .Integer(6, 20)
                        .Integer(7, 16)
                        .Integer(8, 1)
                        .End();
  // The first cell clears the visible flag with block 1 holding 0 and sets cell 7, x -16, zoom
  // 150, saturation 0 and transparency 40. The second cell is an empty record, so it loads with
  // every default.
  const Bytes cells = ListBytes({{1,
                                  ChunkBuilder()
                                      .Block(1, {0})
                                      .Integer(2, 7)
                                      .Integer(3, -16)
                                      .Integer(4, 8)
                                      .Integer(5, 150)
                                      .Integer(6, 50)
                                      .Integer(7, 60)
                                      .Integer(8, 70)
                                      .Integer(9, 0)
                                      .Integer(10, 40)
                                      .End()},
                                 {2, Bytes{0}}});
  // Frame 1 has no cells and frame 2 holds both cells, so the record has 2 frames instead of the
  // 20 a fresh record has.
  const Bytes frames = ListBytes({{1, ChunkBuilder().Block(1, {0}).End()}, {2, ChunkBuilder().Block(1, cells).End()}});
  // Block 3 holding 1 makes LargeCells true, and block 10 holding 0 sets Position 0. Because 0
  // differs from the default 2, the exact save has to write chunk 10.
  return ChunkBuilder()
      .String(1, name)
      .String(2, "fire")
      .Block(3, {1})
      .Block(6, ListBytes({{1, cue}}))
      .Block(9, {1})
      .Block(10, {0})
      .Block(12, frames)
      .End();
}

// Only an Exception is caught; any other thrown type escapes and fails the test.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

TEST(ZD_Animation, Defaults) {
  TZetAnimationItem fresh;
  TZetAnimationItem loaded;
  LoadBytes(loaded, SampleAnimation("x"));
  // The full sample is loaded first, so the loop also shows that loading an empty record resets
  // every field instead of keeping the earlier values.
  LoadBytes(loaded, {0x00});
  for (const TZetAnimationItem* a : {&fresh, &loaded}) {
    EXPECT_EQ(a->Name, "");
    EXPECT_EQ(a->Picture, "");
    EXPECT_FALSE(a->LargeCells);
    EXPECT_EQ(a->Cues.Count(), 0);
    EXPECT_EQ(a->Scope, 0);
    EXPECT_EQ(a->Position, 2);
    // A fresh record has 20 frames with IDs 1 to 20. ItemAt(20) lies past the end and returns
    // nullptr instead of throwing.
    ASSERT_EQ(a->FrameCount(), 20);
    EXPECT_EQ(a->Frames.ItemAt(19)->ID, 20);
    EXPECT_EQ(a->Frames.ItemAt(19)->Cells.Count(), 0);
    EXPECT_EQ(a->Frames.ItemAt(20), nullptr);
  }
  // Name, picture and LargeCells are left out at their defaults. Chunk 6 (no cues), chunk 9 (scope
  // 0), chunk 10 (position 2) and chunk 12 (twenty empty frames) are still written.
  EXPECT_EQ(SaveBytes(fresh),
            ChunkBuilder().Block(6, {0}).Block(9, {0}).Block(10, {2}).Block(12, EmptyFrames(20)).End());

  // A default cell is visible, with zoom, red, green, blue and saturation at 100. It saves back to
  // the single zero byte, so none of these defaults are written.
  TZetAnimationCellItem cell;
  LoadBytes(cell, {0x00});
  EXPECT_TRUE(cell.Visible);
  EXPECT_EQ(cell.Cell, 0);
  EXPECT_EQ(cell.X, 0);
  EXPECT_EQ(cell.Y, 0);
  for (int32_t v : {cell.Zoom, cell.Red, cell.Green, cell.Blue, cell.Saturation}) EXPECT_EQ(v, 100);
  EXPECT_EQ(cell.Transparency, 0);
  EXPECT_EQ(SaveBytes(cell), Bytes{0});

  // A default cue still saves chunk 2 (a default sound) and chunk 3 (flash 0), unlike a default
  // cell.
  TZetAnimationTimingItem cue;
  LoadBytes(cue, {0x00});
  EXPECT_EQ(cue.Frame, 0);
  EXPECT_EQ(cue.Sound.Name, "(OFF)");
  EXPECT_EQ(cue.Flash, 0);
  for (int32_t v : {cue.FlashRed, cue.FlashGreen, cue.FlashBlue, cue.FlashLevel}) EXPECT_EQ(v, 31);
  EXPECT_EQ(cue.Shake, 0);
  EXPECT_EQ(SaveBytes(cue), ChunkBuilder().Block(2, SaveBytes(TZetSound())).Block(3, {0}).End());
}

TEST(ZD_Animation, LoadAndSaveByteExact) {
  const Bytes bytes = SampleAnimation("Fire 1");
  TZetAnimationItem a;
  LoadBytes(a, bytes);
  EXPECT_EQ(a.Name, "Fire 1");
  EXPECT_EQ(a.Picture, "fire");
  EXPECT_TRUE(a.LargeCells);
  EXPECT_EQ(a.Scope, 1);
  EXPECT_EQ(a.Position, 0);
  ASSERT_EQ(a.Cues.Count(), 1);
  const TZetAnimationTimingItem& cue = *a.Cues.ItemAt(0);
  EXPECT_EQ(cue.Frame, 3);
  EXPECT_EQ(cue.Sound.Name, "hit");
  EXPECT_EQ(cue.Sound.Volume, 80);
  EXPECT_EQ(cue.Flash, 2);
  EXPECT_EQ(cue.FlashRed, 0);
  EXPECT_EQ(cue.FlashLevel, 16);
  EXPECT_EQ(cue.Shake, 1);
  ASSERT_EQ(a.FrameCount(), 2);
  ASSERT_EQ(a.Frames.ItemAt(1)->Cells.Count(), 2);
  const TZetAnimationCellItem& cell = *a.Frames.ItemAt(1)->Cells.ItemAt(0);
  EXPECT_FALSE(cell.Visible);
  EXPECT_EQ(cell.Cell, 7);
  EXPECT_EQ(cell.X, -16);
  EXPECT_EQ(cell.Zoom, 150);
  EXPECT_EQ(cell.Saturation, 0);
  EXPECT_EQ(cell.Transparency, 40);
  // The frame holds two cells, so index 2 is out of range and yields nullptr.
  EXPECT_EQ(a.Frames.ItemAt(1)->Cells.ItemAt(2), nullptr);
  EXPECT_EQ(SaveBytes(a), bytes);

  // A fresh serialisation gives the same bytes as the kept ones.
  TZetAnimation list;
  // GetOrAdd(1) creates the item with ID 1, and it sits at index 0, which is why SaveItemToStream
  // is passed 0.
  list.GetOrAdd(1)->Assign(a);
  TMemoryStream out;
  list.SaveItemToStream(0, out);
  EXPECT_EQ(out.Data(), bytes);
}

TEST(ZD_Animation, UnchangedRecordsAreSkippedOnTheSecondLoad) {
  const Bytes stream = ListBytes({{1, SampleAnimation("Fire 1")}, {2, SampleAnimation("Fire 2")}});
  TZetAnimation list;
  TMemoryStream s(stream);
  list.LoadFromStream(s);
  ASSERT_EQ(list.Count(), 2);
  // One load reads both records and consumes the whole stream.
  EXPECT_EQ(s.Position(), s.Size());

  // Mark the records: a skipped record keeps the mark, a parsed one loses it.
  list.ItemByIndex(0)->Name = "kept";
  list.ItemByIndex(1)->Name = "kept";
  // The stream is rewound and the same bytes are loaded again. Both names set above survive, which
  // shows that neither record was parsed again.
  s.SetPosition(0);
  list.LoadFromStream(s);
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_EQ(list.ItemByIndex(0)->Name, "kept");
  EXPECT_EQ(list.ItemByIndex(1)->Name, "kept");

  // A record whose bytes changed (same size) is parsed again.
  TMemoryStream changed(ListBytes({{1, SampleAnimation("Fire 1")}, {2, SampleAnimation("Fire 3")}}));
  // "Fire 3" differs from "Fire 2" in one character but has the same length, so the name read back
  // shows that records are compared by content, not by size. Record 1 is unchanged and stays
  // skipped.
  list.LoadFromStream(changed);
  EXPECT_EQ(list.ItemByIndex(0)->Name, "kept");
  EXPECT_EQ(list.ItemByIndex(1)->Name, "Fire 3");

  // Loading a single record always parses it.
  list.ItemByIndex(0)->Name = "marked";
  TMemoryStream one(SampleAnimation("Fire 1"));
  // These bytes match what record 1 already held, yet LoadItemFromStream parses them anyway.
  list.LoadItemFromStream(0, one);
  EXPECT_EQ(list.ItemByIndex(0)->Name, "Fire 1");
}

TEST(ZD_Animation, ShorterStreamRemovesTheExtraItems) {
  TZetAnimation list;
  // The list starts with 30 items and the stream holds 25 empty records with IDs 1 to 25. Loading
  // trims the list to 25 and keeps the items in ID order.
  list.Resize(30);
  std::vector<std::pair<int32_t, Bytes>> items;
  for (int id = 1; id <= 25; ++id) items.emplace_back(id, Bytes{0});
  TMemoryStream s(ListBytes(items));
  list.LoadFromStream(s);
  ASSERT_EQ(list.Count(), 25);
  EXPECT_EQ(list.ItemByIndex(24)->ID, 25);
}

TEST(ZD_Animation, LookupsRaiseTheMissingAnimationMessage) {
  const std::string missing = "Un script d'évènement fait référence à une animation de combat qui n'existe pas.";
  TZetAnimation list;
  list.Resize(3);
  // The static lookups read the global ZetAnimation, so the test points it at a local list and
  // puts the old pointer back at the end.
  TZetAnimation* saved = ZetAnimation;
  ZetAnimation = &list;
  // After Resize(3) the IDs are 1 to 3 and the indexes 0 to 2, so ID 3 and index 2 reach the same
  // item. ID 0, ID 4, index 3 and index -1 all fall outside and raise one shared message.
  EXPECT_EQ(TZetAnimation::GetByID(3)->ID, 3);
  EXPECT_EQ(TZetAnimation::GetByIndex(2)->ID, 3);
  EXPECT_EQ(MessageOf([] { TZetAnimation::GetByID(0); }), missing);
  EXPECT_EQ(MessageOf([] { TZetAnimation::GetByID(4); }), missing);
  EXPECT_EQ(MessageOf([] { TZetAnimation::GetByIndex(3); }), missing);
  EXPECT_EQ(MessageOf([] { TZetAnimation::GetByIndex(-1); }), missing);
  ZetAnimation = saved;
}

TEST(ZD_Animation, TruncatedStreamsRaiseAndEmptyTheList) {
  const Bytes stream = ListBytes({{1, SampleAnimation("Fire 1")}, {2, SampleAnimation("Fire 2")}});
  // The prefix lengths are 0, 5, 10 and so on, stopping short of the full stream. Each list starts
  // with two items and must be empty after the read error.
  for (size_t n = 0; n < stream.size(); n += 5) {
    TZetAnimation list;
    list.Resize(2);
    TMemoryStream s(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_THROW(list.LoadFromStream(s), EReadError) << n;
    EXPECT_EQ(list.Count(), 0) << n;
  }
  // Kept records meet a stream that ends inside them: parsed, and the read fails.
  TZetAnimation list;
  TMemoryStream whole(stream);
  list.LoadFromStream(whole);
  // Cutting 3 bytes leaves record 2 incomplete. The whole list is then emptied, including record
  // 1, which loaded fine.
  TMemoryStream cut(Bytes(stream.begin(), stream.end() - 3));
  EXPECT_THROW(list.LoadFromStream(cut), EReadError);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace kestrel
