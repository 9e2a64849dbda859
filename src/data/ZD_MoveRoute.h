// Move routes: the movement command lists that map characters follow, kept
// decoded as a list of commands and stored as a packed command block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/Catalog.h"

namespace kestrel {

// One movement command of a route: a code 0..41 and the parameters that code uses.
class TZetMoveRouteItem {
 public:
  // Command codes that carry parameters.
  static constexpr int32_t kSwitchOn = 32;
  static constexpr int32_t kSwitchOff = 33;
  static constexpr int32_t kChangeGraphic = 34;
  static constexpr int32_t kPlaySound = 35;

  // Resets the command to code 0 with every parameter 0 or empty.
  void Clear();
  // Clears, then reads one command (its code and that code's parameters).
  void Decode(TStream& stream);
  // Writes the code and the parameters that code uses.
  void Encode(TStream& stream) const;

  int32_t Code = 0;
  int32_t SwitchId = 0;      // codes 32 and 33
  std::string GraphicName;   // code 34: character sheet
  int32_t GraphicIndex = 0;  // code 34: cell in that sheet
  std::string SoundName;     // code 35
  int32_t SoundVolume = 0;   // code 35, 0..100
  int32_t SoundTempo = 0;    // code 35, percent
  int32_t SoundBalance = 0;  // code 35, 0..100 (50 the centre)
};

// A route record: its commands, whether it repeats and whether blocked
// commands are skipped. The command block is the stored form of Commands.
class TZetMoveRoute : public TCatalogBaseItem {
 public:
  TZetMoveRoute();

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Empty route that repeats and retries blocked commands.
  void Clear() override;
  // Reads the record, then decodes its command block into Commands.
  void LoadFromStream(TStream& stream) override;
  // Encodes Commands into the command block, then writes the record.
  void SaveToStream(TStream& stream) const override;

  // Number of commands.
  int Count() const { return static_cast<int>(Commands.size()); }
  // The command at a position; raises std::out_of_range for an invalid one.
  const TZetMoveRouteItem& Command(int position) const { return Commands.at(static_cast<size_t>(position)); }
  TZetMoveRouteItem& Command(int position) { return Commands.at(static_cast<size_t>(position)); }
  // Appends a command; the stored block follows at the next save.
  void AddCommand(TZetMoveRouteItem item);
  // Replaces every command by those decoded from `length` bytes (kept as the new block).
  void SetCommandData(const uint8_t* bytes, size_t length);
  // True when both routes have the same codes in the same order (parameters not compared).
  bool SameCommands(const TZetMoveRoute& other) const;

  // Stored form, rebuilt from Commands on every save.
  mutable int32_t BlockSize = 0;              // bytes of CommandBlock
  mutable std::vector<uint8_t> CommandBlock;
  bool Repeat = true;
  bool SkipIfBlocked = false;
  std::vector<TZetMoveRouteItem> Commands;

 private:
  void DecodeBlock();
  void EncodeBlock() const;
};

}  // namespace kestrel
