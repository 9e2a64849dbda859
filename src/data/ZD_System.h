// The database's system record (game-wide settings) and the music and sound
// records in which every record and live object stores a music or a sound.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/Catalog.h"

namespace kestrel {

// A music setting: a file of the "Music" folder and how to play it.
class TZetMusic : public TCatalogBaseItem {
 public:
  // The name of no music at all.
  static constexpr const char* kOff = "(OFF)";

  TZetMusic() { Clear(); }

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Silence at full volume, normal tempo, centred.
  void Clear() override;
  // Copies every field from another music; any other record changes nothing.
  void Assign(const TCatalogBaseItem& source) override;
  // True when the names (case-sensitive) and every number are equal.
  bool Equals(const TZetMusic& other) const;

  std::string Name;    // file name without extension; "(OFF)" is silence
  int32_t FadeIn;      // milliseconds
  int32_t Volume;      // 0..100
  int32_t Tempo;       // percent
  int32_t Balance;     // 0..100, 50 centred
};

// A sound-effect setting: a file of the "Sound" folder and how to play it.
class TZetSound : public TCatalogBaseItem {
 public:
  TZetSound() { Clear(); }

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Silence at full volume, normal tempo, centred.
  void Clear() override;
  // Copies every field from another sound; any other record changes nothing.
  void Assign(const TCatalogBaseItem& source) override;
  // True when the names (case-sensitive) and every number are equal.
  bool Equals(const TZetSound& other) const;

  std::string Name;    // file name without extension; "(OFF)" is silence
  int32_t Volume;      // 0..100
  int32_t Tempo;       // percent
  int32_t Balance;     // 0..100, 50 centred
};

// One member of the battle-test party: a hero, its level and its equipment.
class TZetTestPlayerItem : public TCatalogItem {
 public:
  static constexpr int kSlotCount = 5;

  explicit TZetTestPlayerItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Hero 1 at level 1 with nothing equipped.
  void Clear() override;
  // The item ID in equipment slot 0..4 (weapon, shield, armour, helmet,
  // accessory): the low 16 bits of the slot's chunk; 0 for any other slot.
  int32_t Equipment(int slot) const;

  int32_t Hero;   // hero ID
  int32_t Level;
  // The slots' chunks as stored. A slot is a 16-bit value kept in an integer
  // chunk whose high half may carry the next slot, so an item ID is only the
  // low 16 bits (read them through Equipment).
  std::array<int32_t, kSlotCount> EquipmentIds;
};

// The battle-test party.
class TZetTestPlayer : public TCatalogOf<TZetTestPlayerItem> {
 public:
  // The member at a list position, or null past the end.
  TZetTestPlayerItem* ItemAt(int position) const { return ItemByIndex(position); }
};

// The system record: vehicles, pictures, the initial party, menu commands,
// system musics, sounds and transitions, the battle test and the save counter.
class TZetSystem : public TCatalogBaseItem {
 public:
  static constexpr int kMusicCount = 8;
  static constexpr int kSoundCount = 12;
  static constexpr int kTransitionCount = 6;

  TZetSystem() { Clear(); }

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Every field to its default: a party of hero 1, one menu command, every
  // music and sound silent, transitions 0, no battle-test party.
  void Clear() override;
  // Copies another system record field by field, save counter included,
  // without raising either record's counter. Other records copy as the base does.
  void Assign(const TCatalogBaseItem& source) override;
  // Raises SaveCount by one, then writes the record: every written database
  // bears a new number.
  void SaveToStream(TStream& stream) const override;

  // The hero ID of the initial party at a position; 0 outside the party.
  int32_t PartyMember(int position) const;
  // The main-menu command code at a position; 0 outside the list.
  int32_t MenuCommand(int position) const;

  int32_t Reserved10;  // stored only
  std::string BoatSpriteName;
  std::string ShipSpriteName;
  std::string AirshipSpriteName;
  int32_t BoatSpriteIndex;
  int32_t ShipSpriteIndex;
  int32_t AirshipSpriteIndex;
  std::string TitlePicture;     // folder "Title"
  std::string GameOverPicture;  // folder "GameOver"
  std::string SystemGraphic;    // folder "System"
  std::string System2Graphic;   // folder "System2"
  int32_t PartySize;            // entries of Party the file declares
  std::vector<uint16_t> Party;  // hero IDs of the initial party
  int32_t MenuCommandCount;     // entries of MenuCommands the file declares
  std::vector<uint16_t> MenuCommands;
  // Musics[n - 1] is system music n: 1 title, 2 battle, 3 battle end, 4 inn,
  // 5 boat, 6 ship, 7 airship, 8 game over.
  std::array<TZetMusic, kMusicCount> Musics;
  // Sounds[n - 1] is system sound n: 1 cursor, 2 decision, 3 cancel, 4 buzzer,
  // 5 battle start, 6 escape, 7 monster attack, 8 monster damaged, 9 hero
  // damaged, 10 evasion, 11 monster defeated, 12 item use.
  std::array<TZetSound, kSoundCount> Sounds;
  // Transitions[n - 1] is transition n: 1 teleport erase, 2 teleport show,
  // 3 battle start erase, 4 battle start show, 5 battle end erase, 6 battle end show.
  std::array<uint8_t, kTransitionCount> Transitions;
  int32_t WallpaperMode;  // 0 stretched window background, otherwise tiled
  int32_t FontSetting;
  int32_t Reserved81;     // stored only
  uint8_t Reserved82;     // stored only
  std::string BattleTestBackdrop;  // folder "Backdrop"
  TZetTestPlayer TestParty;
  // Raised by every save of the record, which callers see as const.
  mutable int32_t SaveCount;
  int32_t Reserved94;  // stored only
  int32_t Reserved95;  // stored only
  int32_t Reserved96;  // stored only
  int32_t UsabilityByClass;  // non-zero: usability lists are indexed by class
  int32_t Reserved98;  // stored only
  int32_t ShowFrame;   // non-zero: the frame picture is drawn over the map
  std::string FramePicture;  // folder "Frame"
  uint8_t MirrorBattlers;    // non-zero: battlers are mirrored by their facing
};

// The database's system record, created by the database.
extern TZetSystem* ZetSystem;

}  // namespace kestrel
