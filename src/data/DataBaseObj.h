// The game database: the eighteen database globals, their reset to defaults
// and the database file with its numbered sections.
#pragma once

#include <cstdint>
#include <string>

#include "data/StreamUtils.h"

namespace kestrel {

// Owns the eighteen database globals (ZetPlayer ... ZetBattle) from its
// creation to its destruction; the globals are how every other unit reaches
// the records. Read once at start-up and never written by the player.
class TZetDataBase {
 public:
  // Creates the eighteen globals in section-table order, then Reset.
  TZetDataBase();
  // Frees the eighteen globals and sets them back to null.
  ~TZetDataBase();
  TZetDataBase(const TZetDataBase&) = delete;
  TZetDataBase& operator=(const TZetDataBase&) = delete;

  // Every list back to one default item of ID 1, every record cleared.
  void Reset();
  // Loads "Kestrel.zdb" of the game folder (letter case ignored).
  void Load();
  // Loads a database file; sections it lacks keep their defaults, unless the
  // file is unchanged since the last load (same size and date).
  void LoadFromFile(const std::string& path);
  // Reads the header and every section it knows; unknown sections are skipped.
  void LoadFromStream(TStream& stream);

 private:
  int64_t cachedSize_ = 0;
  int64_t cachedDate_ = 0;
};

// The global that holds database section `id`, or null for an id the database does not know.
class TCatalogStreamObject;
TCatalogStreamObject* DataBaseSection(int32_t id);

// The database file's header.
inline constexpr char kDataBaseHeader[] = "ZetDataBase";

// Checks that the stream starts with the packed string `header`; raises
// EReadError with the bad-header message otherwise. The length byte is read
// first, so a foreign file never leads to a large allocation.
void CheckFileHeader(TStream& stream, const char* header);

}  // namespace kestrel
