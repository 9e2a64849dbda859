// The system's code page for game text: Japanese double-byte (932) or
// Western single-byte (1252). Game strings are byte strings in this code
// page; everything that walks text asks here which bytes start a two-byte
// character, and the text output turns characters into Unicode here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel::platform {

// The two code pages Kestrel knows.
constexpr int kCodePageJapanese = 932;
constexpr int kCodePageWestern = 1252;

// The code page a system with these settings uses: `override` (the value of
// KESTREL_CODEPAGE) when it is "932" or "1252"; otherwise 932 for a Japanese
// locale name ("ja", "ja_JP.UTF-8", ...) and 1252 for any other or none.
int ChooseCodePage(const char* override, const char* localeName);

// The code page in use: the one set with SetActiveCodePage, else the one
// chosen once from KESTREL_CODEPAGE and the user's locale (LC_ALL, LC_CTYPE, LANG).
int ActiveCodePage();
// Makes `codePage` (932 or 1252) the code page in use; 0 goes back to the
// system's choice. Any other value is ignored.
void SetActiveCodePage(int codePage);

// True when `byte` starts a two-byte character in `codePage` (932: 0x81-0x9F
// and 0xE0-0xFC; 1252 has none).
bool IsLeadByte(int codePage, uint8_t byte);
// IsLeadByte in the active code page.
bool IsLeadByte(uint8_t byte);

// The Unicode character of one character of `codePage` text (one byte, or a
// lead byte and its trail byte); 0 when the bytes are not a character of the
// code page. Conversion goes through iconv; results are remembered.
char32_t CharacterToUnicode(int codePage, std::string_view character);

// `text` as UTF-8 for the window system and the terminal. Text that already
// is valid UTF-8 (Kestrel's own messages, plain ASCII) is kept as it is; any
// other text is game text in `codePage` and is converted character by
// character, a byte that starts no character of the code page becoming U+FFFD.
std::string TextToUtf8(int codePage, std::string_view text);
// TextToUtf8 in the active code page.
std::string TextToUtf8(std::string_view text);

}  // namespace kestrel::platform
