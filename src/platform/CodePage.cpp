/*
 * Decides the active code page from an override, KESTREL_CODEPAGE and the locale variables, and
 * converts code-page text to Unicode and UTF-8. Each of the two code pages has one Converter that
 * opens its iconv handle on first use and caches every single-byte and double-byte result, so
 * iconv runs once per distinct character. CharacterToUnicode holds converterLock around the cache
 * and the conversion. TextToUtf8 passes valid UTF-8 through unchanged and walks any other text
 * with IsLeadByte to split characters and AppendUtf8 to encode them.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace kestrel::platform {

namespace {

// Marks a table entry that has not been converted yet.
constexpr char32_t kUnknown = 0xFFFFFFFFu;

// One code page's converter and the characters already converted through it.
struct Converter {
  const char* iconvName;
  // The -1 cast to iconv_t is what iconv_open returns on failure, so a handle that failed to open
  // and one never opened look the same; opened tells them apart.
  iconv_t handle = reinterpret_cast<iconv_t>(-1);
  bool opened = false;
  // Cache for one-byte characters indexed by the byte: kUnknown until the byte is converted, then
  // its character or 0.
  std::array<char32_t, 256> single{};
  std::vector<char32_t> pairs;  // 65536 entries, lead byte * 256 + trail byte; made on first use

  // Every slot starts unconverted, so a result of 0 (not a character) is cached too and never
  // retried.
  explicit Converter(const char* name) : iconvName(name) { single.fill(kUnknown); }
  ~Converter() {
    if (opened && handle != reinterpret_cast<iconv_t>(-1)) iconv_close(handle);
  }

  // The Unicode character of `length` bytes, 0 when iconv cannot convert them.
  char32_t Convert(const char* bytes, size_t length) {
    // Opening is tried only once; a failed open leaves handle at -1, and every later call returns
    // 0 without trying again.
    if (!opened) {
      opened = true;
      handle = iconv_open("UTF-32LE", iconvName);
    }
    if (handle == reinterpret_cast<iconv_t>(-1)) return 0;
    iconv(handle, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    // length is at most 2 because CharacterToUnicode checks it, so a two-byte buffer holds it.
    char in[2] = {};
    std::memcpy(in, bytes, length);
    unsigned char out[8] = {};
    char* inPtr = in;
    size_t inLeft = length;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    const size_t result = iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft);
    // Exactly one character must come out of exactly these bytes.
    if (result == static_cast<size_t>(-1) || inLeft != 0 || sizeof out - outLeft != 4) return 0;
    // UTF-32LE puts the least significant byte first; for example, bytes 0x41 0x00 0x00 0x00 give
    // 0x41.
    return static_cast<char32_t>(out[0]) | (static_cast<char32_t>(out[1]) << 8) |
           (static_cast<char32_t>(out[2]) << 16) | (static_cast<char32_t>(out[3]) << 24);
  }
};

// Guards both converters' caches and handles; CharacterToUnicode holds it across the lookup and
// any conversion.
std::mutex converterLock;

// Any code page other than 932 gets the CP1252 converter; each converter is built on its first
// use.
Converter& ConverterFor(int codePage) {
  static Converter japanese("CP932");
  static Converter western("CP1252");
  return codePage == kCodePageJapanese ? japanese : western;
}

// Set by the first ActiveCodePage call made while no override is active, and kept from then on.
int systemCodePage = 0;  // 0 until chosen
int activeOverride = 0;  // 0 when the system's choice is in use

// The value of the first named environment variable that is set and not empty, in the order given,
// or null when none is; this lets LC_ALL win over LC_CTYPE and LC_CTYPE over LANG.
const char* FirstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

}  // namespace

// An override is used only when it is exactly "932" or "1252"; anything else falls through to the
// locale. Only the first two letters and the character after them are checked, so "ja" and
// "ja_JP.UTF-8" match but "jam" does not.
int ChooseCodePage(const char* override, const char* localeName) {
  if (override != nullptr) {
    const std::string value(override);
    if (value == "932") return kCodePageJapanese;
    if (value == "1252") return kCodePageWestern;
  }
  if (localeName != nullptr && localeName[0] == 'j' && localeName[1] == 'a' &&
      (localeName[2] == '\0' || localeName[2] == '_' || localeName[2] == '.' || localeName[2] == '@')) {
    return kCodePageJapanese;
  }
  return kCodePageWestern;
}

// An override from SetActiveCodePage wins; otherwise the environment is read once and its result
// kept, so later changes to the variables have no effect.
int ActiveCodePage() {
  if (activeOverride != 0) return activeOverride;
  if (systemCodePage == 0) {
    systemCodePage = ChooseCodePage(std::getenv("KESTREL_CODEPAGE"), FirstSet({"LC_ALL", "LC_CTYPE", "LANG"}));
  }
  return systemCodePage;
}

void SetActiveCodePage(int codePage) {
  // Passing 0 clears the override, so ActiveCodePage goes back to the system's choice.
  if (codePage == 0 || codePage == kCodePageJapanese || codePage == kCodePageWestern) activeOverride = codePage;
}

bool IsLeadByte(int codePage, uint8_t byte) {
  if (codePage != kCodePageJapanese) return false;
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsLeadByte(uint8_t byte) { return IsLeadByte(ActiveCodePage(), byte); }

char32_t CharacterToUnicode(int codePage, std::string_view character) {
  // Empty input, or more than two bytes, is not one character.
  if (character.empty() || character.size() > 2) return 0;
  const auto first = static_cast<uint8_t>(character[0]);
  std::lock_guard<std::mutex> hold(converterLock);
  Converter& converter = ConverterFor(codePage);
  char32_t* slot;
  if (character.size() == 1) {
    slot = &converter.single[first];
  } else {
    // A two-byte sequence counts only when its first byte is a lead byte, so in 1252 every pair
    // gives 0.
    if (!IsLeadByte(codePage, first)) return 0;
    // The 65536-entry pair table is made only when the first pair is looked up, so single-byte
    // text never allocates it.
    if (converter.pairs.empty()) converter.pairs.assign(65536, kUnknown);
    // The index is lead * 256 + trail; for example, lead 0x82 with trail 0xA0 gives 33280 + 160 =
    // 33440.
    slot = &converter.pairs[first * 256u + static_cast<uint8_t>(character[1])];
  }
  // Each slot is converted once; its result is kept, including 0 for bytes that make no character.
  if (*slot == kUnknown) *slot = converter.Convert(character.data(), character.size());
  return *slot;
}

namespace {

// True when `text` is well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<uint8_t>(text[i]);
    size_t length;
    char32_t c;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      c = b & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text fails.
    if (text.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto t = static_cast<uint8_t>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    // The lead-byte ranges alone still let through overlong three- and four-byte forms and
    // surrogates, which this check catches; for example, E0 80 80 decodes to 0 and is refused.
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

// Encodes c in one to four bytes; for example, U+00E9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string TextToUtf8(int codePage, std::string_view text) {
  // The whole text is checked first, so a string is either kept untouched or converted entirely as
  // code-page text, even if parts of it look like UTF-8.
  if (IsUtf8(text)) return std::string(text);
  constexpr char32_t kReplacement = 0xFFFD;
  std::string out;
  out.reserve(text.size() * 2);
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<uint8_t>(text[i]);
    // ASCII bytes are copied without a lookup.
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // A lead byte at the very end, or with a trail byte that makes no
    // character, stands alone as an unknown character.
    size_t length = IsLeadByte(codePage, b) && i + 1 < text.size() ? 2 : 1;
    char32_t c = CharacterToUnicode(codePage, text.substr(i, length));
    // When a pair makes no character, only the lead byte is consumed and replaced, so the byte
    // after it is tried again as a character of its own.
    if (c == 0 && length == 2) {
      length = 1;
      c = kReplacement;
    }
    // A single byte that gives 0 also becomes U+FFFD.
    AppendUtf8(out, c == 0 ? kReplacement : c);
    i += length;
  }
  return out;
}

std::string TextToUtf8(std::string_view text) { return TextToUtf8(ActiveCodePage(), text); }

}  // namespace kestrel::platform
