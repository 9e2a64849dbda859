// A small game for the battler, hero and party tests: a fresh database with
// heroes, classes, conditions, attributes, items, skills, monsters and troops
// set up by the test, the live state created by the save data, and recorders for the
// message pool, the screen flash and the battle.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_Battle.h"
#include "data/ZD_Item.h"
#include "data/ZD_Job.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Monster.h"
#include "data/ZD_Player.h"
#include "data/ZD_Skill.h"
#include "data/ZD_Status.h"
#include "data/ZD_System.h"
#include "data/ZD_Vocabulary.h"
#include "fixtures/ChunkBuilder.h"
#include "world/LiveStateFixtures.h"
#include "world/SaveData.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_World.h"

namespace kestrel::testing {

// The lines the heroes pool, in order.
class MessageRecorder : public TZetgMessageSink {
 public:
  void Add(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// Counts the screen flashes started.
class FlashRecorder : public TZetgScreenFlash {
 public:
  void StartFlash(int32_t r, int32_t g, int32_t b, int32_t level, int32_t frames, int32_t mode) override {
    calls.push_back(std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + " " +
                    std::to_string(level) + " " + std::to_string(frames) + " " + std::to_string(mode));
  }
  std::vector<std::string> calls;
};

// A battle with a fixed condition.
class FixedBattle : public TZetgBattleContext {
 public:
  int32_t Condition() const override { return condition; }
  int32_t condition = 0;
};

// Every stat of a curve grows by `step` a level from `first` at level 1.
inline void SetCurve(TZetPlayerItem& record, int stat, int32_t first, int32_t step) {
  for (int level = 1; level <= 99; ++level) record.SetParam(stat, level, first + step * (level - 1));
}
inline void SetCurve(TZetJobItem& record, int stat, int32_t first, int32_t step) {
  for (int level = 1; level <= 99; ++level) record.SetParam(stat, level, first + step * (level - 1));
}

// Loads the flag arrays of a record (count chunk, block chunk), clearing the
// record first: call before setting its other fields.
inline void LoadFlags(TCatalogBaseItem& record, int countChunk, const Bytes& flags, int countChunk2 = 0,
                      const Bytes& flags2 = {}) {
  ChunkBuilder builder;
  builder.Integer(countChunk, static_cast<int32_t>(flags.size())).Block(countChunk + 1, flags);
  if (countChunk2 != 0) builder.Integer(countChunk2, static_cast<int32_t>(flags2.size())).Block(countChunk2 + 1, flags2);
  LoadBytes(record, builder.End());
}

class HeroWorld {
 public:
  HeroWorld() {
    ZetgSystem->SetAudio(&audio);
    ZetgWorld.Messages = &messages;
    ZetgWorld.ScreenFlash = &flashes;
    ZetVocabulary->Level = "Level";
    ZetVocabulary->LevelUp = "up!";
    ZetVocabulary->SkillLearned = " learned";
  }
  ~HeroWorld() {
    ZetgWorld.Messages = nullptr;
    ZetgWorld.ScreenFlash = nullptr;
    ZetgWorld.Battle = nullptr;
  }
  HeroWorld(const HeroWorld&) = delete;
  HeroWorld& operator=(const HeroWorld&) = delete;

  // n heroes with flat curves (HP 100, SP 20, every other stat 10), no equipment.
  void MakeHeroes(int n) {
    ZetPlayer->Resize(n);
    for (int id = 1; id <= n; ++id) {
      TZetPlayerItem& r = *ZetPlayer->Find(id);
      r.Name = "Hero" + std::to_string(id);
      SetCurve(r, 0, 100, 0);
      SetCurve(r, 1, 20, 0);
      for (int stat = 2; stat < 6; ++stat) SetCurve(r, stat, 10, 0);
    }
  }
  // The database's initial party.
  void SetInitialParty(const std::vector<uint16_t>& ids) {
    ZetSystem->Party = ids;
    ZetSystem->PartySize = static_cast<int32_t>(ids.size());
  }
  TZetStatusItem& Condition(int32_t id) {
    while (ZetStatus->Count() < id) ZetStatus->Append()->Clear();
    return *ZetStatus->Find(id);
  }
  TZetItemItem& Item(int32_t id) {
    while (ZetItem->Count() < id) ZetItem->Append()->Clear();
    return *ZetItem->Find(id);
  }
  TZetSkillItem& Skill(int32_t id) {
    while (ZetSkill->Count() < id) ZetSkill->Append()->Clear();
    return *ZetSkill->Find(id);
  }
  TZetAttribItem& Attribute(int32_t id) {
    while (ZetAttrib->Count() < id) ZetAttrib->Append()->Clear();
    return *ZetAttrib->Find(id);
  }
  TZetJobItem& Job(int32_t id) {
    while (ZetJob->Count() < id) ZetJob->Append()->Clear();
    return *ZetJob->Find(id);
  }
  // Monster record `id` named "Monster<id>" with 100 HP and no picture (the
  // records grow to it).
  TZetMonsterItem& Monster(int32_t id) {
    while (ZetMonster->Count() < id) ZetMonster->Append()->Clear();
    TZetMonsterItem& m = *ZetMonster->Find(id);
    m.Name = "Monster" + std::to_string(id);
    m.MaxHp = 100;
    m.Picture = "none";
    return m;
  }
  // A member of monster `monsterId` at (x, y) appended to troop `troopId` (the troops grow to it).
  TZetMonGroupMonsterItem& AddTroopMember(int32_t troopId, int32_t monsterId, int32_t x, int32_t y) {
    while (ZetMonGroup->Count() < troopId) ZetMonGroup->Append()->Clear();
    TZetMonGroupMonsterItem& member = *ZetMonGroup->Find(troopId)->Members.Append();
    member.MonsterId = monsterId;
    member.X = x;
    member.Y = y;
    return member;
  }
  // The new game over the records as they are now.
  void NewGame() { save.ClearAll(); }
  TZetgPlayerItem& Hero(int32_t id) { return ZetgPlayer->FindById(id); }

  TZetDataBase db;
  AudioRecorder audio;
  TZetgSaveData save{QuietGraphic()};
  MessageRecorder messages;
  FlashRecorder flashes;
};

}  // namespace kestrel::testing
