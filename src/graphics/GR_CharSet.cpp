#include "graphics/GR_CharSet.h"

#include <algorithm>
#include <climits>

#include "data/ErrorMessage.h"
#include "data/RuntimeData.h"
#include "platform/CodePage.h"

namespace kestrel {

namespace strings {
constexpr int kListIndexError = 65168;
}  // namespace strings

namespace {

// Cache names compare without regard to the case of ASCII letters. The trail
// byte of a two-byte character is compared exactly, so that two different
// Japanese characters never match through a letter-like trail byte.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  const int codePage = platform::ActiveCodePage();
  for (size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<uint8_t>(a[i]);
    const auto cb = static_cast<uint8_t>(b[i]);
    if (platform::IsLeadByte(codePage, ca)) {
      // Lead and trail bytes must match exactly.
      if (ca != cb) return false;
      if (i + 1 < a.size() && a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    auto lower = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; };
    if (lower(ca) != lower(cb)) return false;
  }
  return true;
}

// A coordinate kept far outside any sheet or board but clear of overflow
// when a cell's size is added to it.
int32_t Limit(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, -(1 << 30), 1 << 30)); }

}  // namespace

TZetCharSetGraphic::~TZetCharSetGraphic() { ClearAll(); }

void TZetCharSetGraphic::ClearAll() {
  fSheets.clear();
  fNames.clear();
  fUsedMarks.clear();
  Transparent = false;
  TransparencyLevel = 0;
  Grey = false;
}

int TZetCharSetGraphic::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < fNames.size(); ++i) {
    if (SameNameIgnoringCase(fNames[i], name)) return static_cast<int>(i);
  }
  return -1;
}

int TZetCharSetGraphic::Acquire(const std::string& name) {
  const int found = IndexOf(name);
  if (found >= 0) {
    fUsedMarks[static_cast<size_t>(found)] = true;
    return found;
  }
  auto sheet = std::make_unique<TGlimmerSheet>();
  sheet->SetSize(kSheetWidth, kSheetHeight);
  TGlimmerSheet& target = *sheet;
  fNames.push_back(name);
  fSheets.push_back(std::move(sheet));
  fUsedMarks.push_back(true);
  std::string path;
  FindResourceFile(name, "CharSet", ImageExtensions, 2, path);
  target.LoadFromFile(path, true);
  return static_cast<int>(fNames.size()) - 1;
}

TGlimmerSheet& TZetCharSetGraphic::Sheet(int position) {
  CheckPosition(position);
  return *fSheets[static_cast<size_t>(position)];
}

void TZetCharSetGraphic::ClearUsedMarks() { std::fill(fUsedMarks.begin(), fUsedMarks.end(), false); }

void TZetCharSetGraphic::Purge() {
  int i = 0;
  while (i < Count() - 1) {
    if (fUsedMarks[static_cast<size_t>(i)]) {
      ++i;
    } else if (Count() >= kPurgeThreshold) {
      RemoveAt(i);
    } else {
      break;
    }
  }
}

void TZetCharSetGraphic::DrawCharacter(TGlimmerBoard& board, int32_t x, int32_t y, int position, int32_t character,
                                       int32_t direction, int32_t frame, int32_t bushKind) {
  TGlimmerSheet& sheet = Sheet(position);
  if (frame == 3) frame = 1;  // the walking cycle 0, 1, 2, 1
  // Out-of-range characters and frames land outside the sheet and draw nothing;
  // the arithmetic is kept clear of overflow.
  const int32_t left = Limit(int64_t{character % 4} * 72 + int64_t{frame} * kCellWidth);
  int64_t top = int64_t{character / 4} * 128;
  if (direction >= 1 && direction <= 3) top += direction * kCellHeight;

  sheet.Transparent = Transparent;
  sheet.OwnColor.SetTone(100, 100, 100, Grey ? 0 : 100, true);

  const int64_t full = 255 - int64_t{30} * TransparencyLevel;
  const auto o = static_cast<int32_t>(std::clamp<int64_t>(full, INT32_MIN, INT32_MAX));
  const int32_t h = o / 2;
  const int32_t dx = Limit(int64_t{x} - 12);
  // Draws rows [from, to) of the cell with the given opacity.
  auto piece = [&](int32_t from, int32_t to, int32_t opacity) {
    sheet.Opacity = opacity;
    board.Draw(dx, Limit(int64_t{y} - kCellHeight + from), sheet,
               Rect(left, Limit(top + from), left + kCellWidth, Limit(top + to)));
  };
  switch (bushKind) {
    case 0:
      piece(0, kCellHeight, o);
      break;
    case 1:
      piece(0, 21, o);
      piece(21, kCellHeight, h);
      break;
    case 2:
      piece(0, 16, o);
      piece(16, kCellHeight, h);
      break;
    case 3:
      piece(0, kCellHeight, h);
      break;
    default:
      break;
  }
}

void TZetCharSetGraphic::CheckPosition(int position) const {
  if (position < 0 || position >= Count()) {
    throw Exception(FormatStr(strings::kListIndexError, std::to_string(position)));
  }
}

void TZetCharSetGraphic::RemoveAt(int position) {
  const auto at = static_cast<ptrdiff_t>(position);
  fSheets.erase(fSheets.begin() + at);
  fNames.erase(fNames.begin() + at);
  fUsedMarks.erase(fUsedMarks.begin() + at);
}

}  // namespace kestrel
