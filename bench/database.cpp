// Loading a large database: 5,000 records in every list.
#include <benchmark/benchmark.h>

#include "data/DataBaseObj.h"
#include "data/ZD_Animation.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_BattleMyCharacter.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_CmnEvent.h"
#include "data/ZD_Ground.h"
#include "data/ZD_Item.h"
#include "data/ZD_Job.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Monster.h"
#include "data/ZD_Player.h"
#include "data/ZD_Skill.h"
#include "data/ZD_Status.h"
#include "data/ZD_Switch.h"
#include "data/ZD_Variable.h"

namespace {

using namespace kestrel;

constexpr int kRecords = 5000;

// Clears the global list first so nothing earlier carries over, then adds records with ids 1 to
// kRecords. The section is written as packed id, packed body size, then the body bytes.
template <typename List>
void WriteSection(TMemoryStream& file, int id, List* list) {
  list->Clear();
  for (int i = 1; i <= kRecords; ++i) list->GetOrAdd(i)->Name = "Record " + std::to_string(i);
  TMemoryStream body;
  list->SaveToStream(body);
  WritePackedInt(file, id);
  WritePackedInt(file, static_cast<int32_t>(body.Size()));
  file.WriteBuffer(body.Data().data(), body.Data().size());
}

// The file is the database header followed by one section per list. The section ids are not
// consecutive.
std::vector<uint8_t> BuildFile() {
  TMemoryStream file;
  WritePackedString(file, kDataBaseHeader);
  WriteSection(file, 11, ZetPlayer);
  WriteSection(file, 12, ZetSkill);
  WriteSection(file, 13, ZetItem);
  WriteSection(file, 14, ZetMonster);
  WriteSection(file, 15, ZetMonGroup);
  WriteSection(file, 16, ZetGround);
  WriteSection(file, 17, ZetAttrib);
  WriteSection(file, 18, ZetStatus);
  WriteSection(file, 19, ZetAnimation);
  WriteSection(file, 20, ZetChipSet);
  WriteSection(file, 23, ZetSwitch);
  WriteSection(file, 24, ZetVariable);
  WriteSection(file, 25, ZetCommonEvent);
  WriteSection(file, 30, ZetJob);
  WriteSection(file, 32, ZetAnimation2);
  return file.Data();
}

void BM_LoadDataBase5000(benchmark::State& state) {
  TZetDataBase db;
  // Built once: writing the file costs far more than reading it.
  static const std::vector<uint8_t> bytes = BuildFile();
  for (auto _ : state) {
    // A fresh stream over the same bytes starts at position 0 each iteration.
    TMemoryStream stream(bytes);
    db.LoadFromStream(stream);
    benchmark::DoNotOptimize(ZetPlayer->Count());
  }
  // The size of the built file, to put the load times in scale.
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LoadDataBase5000)->Unit(benchmark::kMillisecond);

}  // namespace
