// The program's exception classes and its string table of messages.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrel {

// Base of every exception Kestrel raises on purpose. Its text is what the
// player sees in the message box when it reaches the application.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A read that asked for more bytes than the stream holds, or a length or
// count in a file that cannot be true.
class EReadError : public Exception {
 public:
  using Exception::Exception;
};

// A write that could not complete (full disk, read-only folder).
class EWriteError : public Exception {
 public:
  using Exception::Exception;
};

// A file that could not be opened or created.
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};

// The text of string-table entry `id`; an unknown id gives a text naming it.
std::string LoadStr(int id);

// LoadStr(id) with printf-style arguments filled in ("DirectDraw Error(%s)").
std::string FormatStr(int id, const std::string& arg);

// Raises an Exception whose message is string-table entry `id`.
[[noreturn]] void RaiseStr(int id);

// Raises the missing-record message `id` when `record` is null; returns the
// record otherwise. Every typed lookup by ID goes through this helper.
template <typename T>
T* RequireRecord(T* record, int stringId) {
  if (record == nullptr) RaiseStr(stringId);
  return record;
}

// String ids used across the program.
namespace strings {
constexpr int kAssetKitCaption = 65262;
constexpr int kAssetKitMissing = 65263;
constexpr int kMissingWeaponAnimation = 65264;
constexpr int kMissingBattlePose = 65265;
constexpr int kMissingBattleCommand = 65266;
constexpr int kMissingBattleSettingsAnimation = 65267;
constexpr int kMissingCommonEvent = 65280;
constexpr int kMissingEvent = 65281;
constexpr int kMissingEventPage = 65282;
constexpr int kMissingTerrain = 65283;
constexpr int kMissingItem = 65284;
constexpr int kMissingClass = 65285;
constexpr int kMissingMap = 65286;
constexpr int kMissingTroop = 65287;
constexpr int kMissingMonster = 65288;
constexpr int kMissingHero = 65289;
constexpr int kMissingSkill = 65290;
constexpr int kMissingCondition = 65291;
constexpr int kMissingSwitch = 65292;
constexpr int kMissingVariable = 65293;
constexpr int kEventStackOverflow = 65294;
constexpr int kBadFileHeader = 65295;
constexpr int kNoStartPosition = 65308;
constexpr int kMissingAnimation = 65309;
constexpr int kMissingAttribute = 65310;
constexpr int kMissingTileSet = 65311;
}  // namespace strings

}  // namespace kestrel
