// The code-page service: choosing 932 or 1252, lead bytes, and conversion of
// single characters to Unicode.
#include <gtest/gtest.h>

#include <string>

#include "platform/CodePage.h"

namespace kestrel::platform {
namespace {

TEST(CodePage, ChosenFromTheOverrideThenTheLocale) {
  const struct {
    const char* override;
    const char* locale;
    int expected;
  } cases[] = {
      {nullptr, "ja_JP.UTF-8", 932}, {nullptr, "ja", 932},         {nullptr, "ja_JP.eucJP", 932},
      {nullptr, "en_US.UTF-8", 1252}, {nullptr, "C.UTF-8", 1252},   {nullptr, nullptr, 1252},
      {nullptr, "jv_ID", 1252},       {nullptr, "jam", 1252},       {"1252", "ja_JP.UTF-8", 1252},
      {"932", "fr_FR", 932},          {"437", "ja_JP", 932},        {"", "de_DE", 1252},
      {"932 ", "de_DE", 1252},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseCodePage(c.override, c.locale), c.expected)
        << (c.override ? c.override : "(none)") << " / " << (c.locale ? c.locale : "(none)");
  }
}

TEST(CodePage, LeadBytesOnlyInTheJapaneseCodePage) {
  const struct {
    uint8_t byte;
    bool lead;
  } cases[] = {{0x00, false}, {0x41, false}, {0x7F, false}, {0x80, false}, {0x81, true}, {0x9F, true},
               {0xA0, false}, {0xB1, false}, {0xDF, false}, {0xE0, true},  {0xFC, true}, {0xFD, false},
               {0xFF, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsLeadByte(kCodePageJapanese, c.byte), c.lead) << int(c.byte);
    EXPECT_FALSE(IsLeadByte(kCodePageWestern, c.byte)) << int(c.byte);
  }
  SetActiveCodePage(kCodePageJapanese);
  EXPECT_EQ(ActiveCodePage(), kCodePageJapanese);
  EXPECT_TRUE(IsLeadByte(0x82));
  SetActiveCodePage(kCodePageWestern);
  EXPECT_FALSE(IsLeadByte(0x82));
  SetActiveCodePage(850);  // not a code page Kestrel knows: ignored
  EXPECT_EQ(ActiveCodePage(), kCodePageWestern);
  SetActiveCodePage(0);
}

TEST(CodePage, CharactersToUnicode) {
  const struct {
    int codePage;
    std::string bytes;
    char32_t expected;
  } cases[] = {
      {932, "A", U'A'},
      {932, "\x82\xA0", U'\u3042'},   // hiragana a
      {932, "\x81\x42", U'\u3002'},   // ideographic full stop
      {932, "\x8A\xBF", U'\u6F22'},   // kanji
      {932, "\xB1", U'\uFF71'},       // half-width katakana
      {932, "\x82", 0},               // a lead byte alone
      {932, "\x41\x42", 0},           // two characters are not one
      {932, "", 0},
      {932, "\x82\xA0\x41", 0},
      {1252, "\xE9", U'\u00E9'},
      {1252, "\x80", U'\u20AC'},
      {1252, "\x82\xA0", 0},
      {1252, "A", U'A'},
  };
  for (const auto& c : cases) {
    // Twice: the second answer comes from what was remembered.
    EXPECT_EQ(CharacterToUnicode(c.codePage, c.bytes), c.expected) << c.codePage << " " << c.bytes;
    EXPECT_EQ(CharacterToUnicode(c.codePage, c.bytes), c.expected) << c.codePage << " " << c.bytes;
  }
}

TEST(CodePage, TextForTheWindowSystemBecomesUtf8) {
  const struct {
    int codePage;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {1252, "Caf\xE9 No\xEBl \x80", "Caf\u00E9 No\u00EBl \u20AC"},
      {932, "\x83\x68\x83\x89\x83\x53\x83\x93\x93\x60\x90\xE0", "\u30C9\u30E9\u30B4\u30F3\u4F1D\u8AAC"},
      {932, "\xB1\xB2 X", "\uFF71\uFF72 X"},  // half-width katakana
      // Bytes that are no character stand for one unknown character each.
      {932, "A\x82", "A\uFFFD"},
      {932, "\x82 b", "\uFFFD b"},
      {1252, "\x81z", "\uFFFDz"},
      // Text that is valid UTF-8 already (Kestrel's own messages) is kept.
      {932, "Sin t\u00EDtulo", "Sin t\u00EDtulo"},
      {1252, "Un script d'\u00E9v\u00E8nement", "Un script d'\u00E9v\u00E8nement"},
      {1252, "", ""},
      // Not UTF-8: stray continuation, overlong form, surrogate.
      {1252, "\xC3(", "\u00C3("},
      {1252, "\xC0\xAF", "\u00C0\u00AF"},
      {1252, "\xED\xA0\x80", "\u00ED\u00A0\u20AC"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToUtf8(c.codePage, c.bytes), c.expected) << c.codePage << " " << c.bytes;
  SetActiveCodePage(kCodePageJapanese);
  EXPECT_EQ(TextToUtf8("\x82\xA0"), "\u3042");
  SetActiveCodePage(kCodePageWestern);
  EXPECT_EQ(TextToUtf8("\x82\xA0"), "\u201A\u00A0");
  SetActiveCodePage(0);
}

}  // namespace
}  // namespace kestrel::platform
