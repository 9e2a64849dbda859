/*
 * Builds, resets and loads the game database held in eighteen globals. The constructor creates
 * each global, then Reset resizes every list to one item of ID 1 and clears the three single
 * records. LoadFromFile reads the whole file into memory and resets only when its size or date
 * differs from the last load. LoadFromStream checks the header, then reads chunks of section id,
 * length and body, handing each body to the global DataBaseSection returns.
 */
#include "data/DataBaseObj.h"

#include <cstring>

#include "data/ErrorMessage.h"
#include "data/RuntimeData.h"
#include "data/ZD_Animation.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_Battle.h"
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
#include "data/ZD_System.h"
#include "data/ZD_Variable.h"
#include "data/ZD_Vocabulary.h"
#include "platform/Files.h"

namespace kestrel {

namespace {

template <typename T>
void Create(T*& global) {
  // Deleting first means a repeated Create replaces the global instead of keeping the old object
  // alive.
  delete global;
  global = new T();
}

template <typename T>
void Free(T*& global) {
  delete global;
  global = nullptr;
}

}  // namespace

TCatalogStreamObject* DataBaseSection(int32_t id) {
  switch (id) {
    case 11: return ZetPlayer;
    case 12: return ZetSkill;
    case 13: return ZetItem;
    case 14: return ZetMonster;
    case 15: return ZetMonGroup;
    case 16: return ZetGround;
    case 17: return ZetAttrib;
    case 18: return ZetStatus;
    case 19: return ZetAnimation;
    case 20: return ZetChipSet;
    case 21: return ZetVocabulary;
    case 22: return ZetSystem;
    case 23: return ZetSwitch;
    case 24: return ZetVariable;
    case 25: return ZetCommonEvent;
    case 29: return ZetBattle;
    case 30: return ZetJob;
    case 32: return ZetAnimation2;
    // Ids without a global, such as 26 or 31, give null, and LoadFromStream skips their chunks.
    default: return nullptr;
  }
}

void CheckFileHeader(TStream& stream, const char* header) {
  const size_t length = std::strlen(header);
  const int32_t stored = ReadPackedInt(stream);
  // The stored length is compared with the header's before any bytes are read, so a foreign file
  // fails without reading the length it claims.
  if (stored != static_cast<int32_t>(length) || stream.Remaining() < stored ||
      stream.ReadBytes(length) != header)
    throw EReadError(LoadStr(strings::kBadFileHeader));
}

TZetDataBase::TZetDataBase() {
  Create(ZetPlayer);
  Create(ZetSkill);
  Create(ZetItem);
  Create(ZetMonster);
  Create(ZetMonGroup);
  Create(ZetGround);
  Create(ZetAttrib);
  Create(ZetStatus);
  Create(ZetAnimation);
  Create(ZetChipSet);
  Create(ZetVocabulary);
  Create(ZetSystem);
  Create(ZetSwitch);
  Create(ZetVariable);
  Create(ZetCommonEvent);
  Create(ZetJob);
  Create(ZetAnimation2);
  Create(ZetBattle);
  Reset();
}

TZetDataBase::~TZetDataBase() {
  Free(ZetPlayer);
  Free(ZetSkill);
  Free(ZetItem);
  Free(ZetMonster);
  Free(ZetMonGroup);
  Free(ZetGround);
  Free(ZetAttrib);
  Free(ZetStatus);
  Free(ZetAnimation);
  Free(ZetChipSet);
  Free(ZetVocabulary);
  Free(ZetSystem);
  Free(ZetSwitch);
  Free(ZetVariable);
  Free(ZetCommonEvent);
  Free(ZetJob);
  Free(ZetAnimation2);
  Free(ZetBattle);
}

void TZetDataBase::Reset() {
  ZetPlayer->Resize(1);
  ZetJob->Resize(1);
  ZetSkill->Resize(1);
  ZetItem->Resize(1);
  ZetMonster->Resize(1);
  ZetMonGroup->Resize(1);
  ZetGround->Resize(1);
  ZetAttrib->Resize(1);
  ZetStatus->Resize(1);
  ZetAnimation->Resize(1);
  ZetChipSet->Resize(1);
  ZetVocabulary->Clear();
  ZetSystem->Clear();
  ZetSwitch->Resize(1);
  ZetVariable->Resize(1);
  ZetCommonEvent->Resize(1);
  ZetAnimation2->Resize(1);
  ZetBattle->Clear();
  // Forgets the last file's stamp, so a following LoadFromFile resets again unless the file's size
  // and date are both 0.
  cachedSize_ = 0;
  cachedDate_ = 0;
}

void TZetDataBase::Load() {
  LoadFromFile(GameFilePath("Kestrel.zdb"));
}

void TZetDataBase::LoadFromFile(const std::string& path) {
  TMemoryStream stream;
  stream.LoadFromFile(path);
  int64_t size = 0, date = 0;
  platform::FileStamp(path, size, date);
  // Unchanged size and date skip Reset, so sections the file lacks keep what the previous load
  // left.
  if (size != cachedSize_ || date != cachedDate_) {
    Reset();
    cachedSize_ = size;
    cachedDate_ = date;
  }
  LoadFromStream(stream);
}

void TZetDataBase::LoadFromStream(TStream& stream) {
  CheckFileHeader(stream, kDataBaseHeader);
  while (stream.Remaining() > 0) {
    const int32_t id = ReadPackedInt(stream);
    // Bounded by the bytes left; the next chunk starts at start plus length whatever the section
    // read, so a section that stops early or runs on does not shift the rest.
    const int32_t length = ReadPackedCount(stream, stream.Remaining());
    const int64_t start = stream.Position();
    if (TCatalogStreamObject* section = DataBaseSection(id)) section->LoadFromStream(stream);
    stream.SetPosition(start + length);
  }
}

}  // namespace kestrel
