/*
 * Describes the system record and the music, sound and battle-test records it nests, each mapping
 * numbered chunks to fields with defaults that match its Clear. TZetSystem maps chunk ranges onto
 * its music, sound and transition arrays and writes its two 16-bit blocks bounded by their
 * declared counts. Saving raises the save counter first; Assign copies another system record
 * through an in-memory stream without raising it. PartyMember and MenuCommand read the blocks only
 * where both the count and the stored data reach.
 */
#include "data/ZD_System.h"

#include <algorithm>
#include <bit>

namespace kestrel {

// The 16-bit blocks are kept in memory in their file byte order.
static_assert(std::endian::native == std::endian::little);

TZetSystem* ZetSystem = nullptr;

// --- TZetMusic

void TZetMusic::DefineField(int id, TCatalogVarData& data, bool) {
  switch (id) {
    // Chunks 1 to 5 hold name, fade-in, volume, tempo and balance; unknown numbers are ignored,
    // and the defaults given here match Clear.
    case 1: data.DefineString(&Name, false); break;
    case 2: data.DefineInteger(&FadeIn, 0); break;
    case 3: data.DefineInteger(&Volume, 100); break;
    case 4: data.DefineInteger(&Tempo, 100); break;
    case 5: data.DefineInteger(&Balance, 50); break;
    default: break;
  }
}

void TZetMusic::Clear() {
  // Silence is the name "(OFF)", not an empty string, so a cleared music Equals one named "(OFF)"
  // with default numbers.
  Name = kOff;
  FadeIn = 0;
  Volume = 100;
  Tempo = 100;
  Balance = 50;
}

void TZetMusic::Assign(const TCatalogBaseItem& source) {
  const auto* music = dynamic_cast<const TZetMusic*>(&source);
  if (music == nullptr || music == this) return;
  Name = music->Name;
  FadeIn = music->FadeIn;
  Volume = music->Volume;
  Tempo = music->Tempo;
  Balance = music->Balance;
}

bool TZetMusic::Equals(const TZetMusic& other) const {
  return Name == other.Name && FadeIn == other.FadeIn && Volume == other.Volume && Tempo == other.Tempo &&
         Balance == other.Balance;
}

// --- TZetSound

void TZetSound::DefineField(int id, TCatalogVarData& data, bool) {
  // Chunk 2, the music fade-in, has no counterpart here and falls to the ignored default.
  switch (id) {
    case 1: data.DefineString(&Name, false); break;
    case 3: data.DefineInteger(&Volume, 100); break;
    case 4: data.DefineInteger(&Tempo, 100); break;
    case 5: data.DefineInteger(&Balance, 50); break;
    default: break;
  }
}

void TZetSound::Clear() {
  Name = TZetMusic::kOff;
  Volume = 100;
  Tempo = 100;
  Balance = 50;
}

void TZetSound::Assign(const TCatalogBaseItem& source) {
  const auto* sound = dynamic_cast<const TZetSound*>(&source);
  if (sound == nullptr || sound == this) return;
  Name = sound->Name;
  Volume = sound->Volume;
  Tempo = sound->Tempo;
  Balance = sound->Balance;
}

bool TZetSound::Equals(const TZetSound& other) const {
  return Name == other.Name && Volume == other.Volume && Tempo == other.Tempo && Balance == other.Balance;
}

// --- TZetTestPlayerItem

void TZetTestPlayerItem::DefineField(int id, TCatalogVarData& data, bool) {
  if (id == 1) {
    data.DefineInteger(&Hero, 1);
  } else if (id == 2) {
    data.DefineInteger(&Level, 1);
  } else if (id >= 11 && id < 11 + kSlotCount) {
    // Chunks 11 to 15 fill slots 0 to 4; chunk 13, for example, binds EquipmentIds[2].
    data.DefineInteger(&EquipmentIds[static_cast<size_t>(id - 11)], 0);
  }
}

void TZetTestPlayerItem::Clear() {
  Hero = 1;
  Level = 1;
  EquipmentIds.fill(0);
}

int32_t TZetTestPlayerItem::Equipment(int slot) const {
  if (slot < 0 || slot >= kSlotCount) return 0;
  // Going through uint32_t masks negative values too: a stored 0x00030005 yields 5 and a stored -1
  // yields 65535.
  return static_cast<int32_t>(static_cast<uint32_t>(EquipmentIds[static_cast<size_t>(slot)]) & 0xFFFFu);
}

// --- TZetSystem

namespace {

// A block of 16-bit entries: read whole at its chunk's length; written as
// the entries its count declares, but never more than the block holds.
void DefineWordBlock(TCatalogVarData& data, std::vector<uint16_t>& block, int32_t count, bool reading) {
  if (reading) {
    // Reading takes the chunk whole, whatever the count says, so the vector may be longer or
    // shorter than the count.
    data.DefineVector(&block);
    return;
  }
  // A negative count writes nothing; a count of 4 over a 3-entry block writes 3 entries, 6 bytes.
  const size_t entries = std::min(static_cast<size_t>(std::max(count, 0)), block.size());
  data.DefineBlock(block.data(), static_cast<int32_t>(entries * sizeof(uint16_t)));
}

// The entry at a position within both the declared count and the block.
int32_t WordAt(const std::vector<uint16_t>& block, int32_t count, int position) {
  // With PartySize 2 and four stored entries, position 3 yields 0; with PartySize 4 and two
  // stored, position 3 also yields 0.
  if (position < 0 || position >= count || static_cast<size_t>(position) >= block.size()) return 0;
  return block[static_cast<size_t>(position)];
}

}  // namespace

void TZetSystem::DefineField(int id, TCatalogVarData& data, bool reading) {
  // Ranges are tested before the switch: chunks 31..38 bind Musics[0..7], 41..52 Sounds[0..11] and
  // 61..66 Transitions[0..5]; chunk 45, for example, binds Sounds[4].
  if (id >= 31 && id < 31 + kMusicCount) {
    data.DefineObject(&Musics[static_cast<size_t>(id - 31)]);
    return;
  }
  if (id >= 41 && id < 41 + kSoundCount) {
    data.DefineObject(&Sounds[static_cast<size_t>(id - 41)]);
    return;
  }
  if (id >= 61 && id < 61 + kTransitionCount) {
    data.DefineBlock(&Transitions[static_cast<size_t>(id - 61)], 1);
    return;
  }
  switch (id) {
    case 10: data.DefineInteger(&Reserved10, 2000); break;
    case 11: data.DefineString(&BoatSpriteName, true); break;
    case 12: data.DefineString(&ShipSpriteName, true); break;
    case 13: data.DefineString(&AirshipSpriteName, true); break;
    case 14: data.DefineInteger(&BoatSpriteIndex, 0); break;
    case 15: data.DefineInteger(&ShipSpriteIndex, 0); break;
    case 16: data.DefineInteger(&AirshipSpriteIndex, 0); break;
    case 17: data.DefineString(&TitlePicture, true); break;
    case 18: data.DefineString(&GameOverPicture, true); break;
    case 19: data.DefineString(&SystemGraphic, true); break;
    case 20: data.DefineString(&System2Graphic, true); break;
    case 21: data.DefineInteger(&PartySize, 1); break;
    // PartySize (chunk 21) bounds what chunk 22 writes; on reading, the two are kept apart and may
    // disagree.
    case 22: DefineWordBlock(data, Party, PartySize, reading); break;
    case 26: data.DefineInteger(&MenuCommandCount, 1); break;
    case 27: DefineWordBlock(data, MenuCommands, MenuCommandCount, reading); break;
    case 71: data.DefineInteger(&WallpaperMode, 0); break;
    case 72: data.DefineInteger(&FontSetting, 0); break;
    case 81: data.DefineInteger(&Reserved81, 1); break;
    case 82: data.DefineBlock(&Reserved82, 1); break;
    case 84: data.DefineString(&BattleTestBackdrop, true); break;
    case 85: data.DefineObject(&TestParty); break;
    case 91: data.DefineInteger(&SaveCount, 0); break;
    case 94: data.DefineInteger(&Reserved94, 1); break;
    case 95: data.DefineInteger(&Reserved95, 0); break;
    case 96: data.DefineInteger(&Reserved96, 0); break;
    case 97: data.DefineInteger(&UsabilityByClass, 0); break;
    case 98: data.DefineInteger(&Reserved98, 0); break;
    case 99: data.DefineInteger(&ShowFrame, 0); break;
    case 100: data.DefineString(&FramePicture, true); break;
    case 101: data.DefineByte(&MirrorBattlers, 0); break;
    default: break;
  }
}

void TZetSystem::Clear() {
  Reserved10 = 2000;
  BoatSpriteName.clear();
  ShipSpriteName.clear();
  AirshipSpriteName.clear();
  BoatSpriteIndex = 0;
  ShipSpriteIndex = 0;
  AirshipSpriteIndex = 0;
  TitlePicture.clear();
  GameOverPicture.clear();
  SystemGraphic.clear();
  System2Graphic.clear();
  PartySize = 1;
  // One entry of hero 1, matching PartySize 1; likewise one command 0 for MenuCommandCount 1.
  Party.assign(1, 1);
  MenuCommandCount = 1;
  MenuCommands.assign(1, 0);
  // Each nested music and sound resets to silence, and the test party to its own Clear.
  for (TZetMusic& music : Musics) music.Clear();
  for (TZetSound& sound : Sounds) sound.Clear();
  Transitions.fill(0);
  WallpaperMode = 0;
  FontSetting = 0;
  Reserved81 = 1;
  Reserved82 = 1;
  BattleTestBackdrop.clear();
  TestParty.Clear();
  SaveCount = 0;
  Reserved94 = 1;
  Reserved95 = 0;
  Reserved96 = 0;
  UsabilityByClass = 0;
  Reserved98 = 0;
  ShowFrame = 0;
  FramePicture.clear();
  MirrorBattlers = 0;
}

void TZetSystem::Assign(const TCatalogBaseItem& source) {
  const auto* system = dynamic_cast<const TZetSystem*>(&source);
  if (system == nullptr) {
    TCatalogBaseItem::Assign(source);
    return;
  }
  if (system == this) return;
  // The base form of the record, without the save that raises the counter.
  TMemoryStream scratch;
  system->TCatalogBaseItem::SaveToStream(scratch);
  // Rewinds so LoadFromStream reads from the start of what was just written; SaveCount comes
  // across with the other fields.
  scratch.SetPosition(0);
  LoadFromStream(scratch);
}

void TZetSystem::SaveToStream(TStream& stream) const {
  // Wraps around like the file's 32-bit field instead of overflowing.
  SaveCount = static_cast<int32_t>(static_cast<uint32_t>(SaveCount) + 1u);
  // The counter is raised before this write, so the stream carries the new value; the base writer
  // is named explicitly, since a virtual call would come back here.
  TCatalogBaseItem::SaveToStream(stream);
}

// Both PartySize and Party.size() bound the position through WordAt.
int32_t TZetSystem::PartyMember(int position) const { return WordAt(Party, PartySize, position); }

int32_t TZetSystem::MenuCommand(int position) const { return WordAt(MenuCommands, MenuCommandCount, position); }

}  // namespace kestrel
