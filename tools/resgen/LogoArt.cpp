// The start-up logo: the name Kestrel in large pixel letters with a shadow
// and an underline, on a dusk-coloured gradient.
#include <cstring>

#include "ResGenArt.h"

namespace kestrel::resgen {
namespace {

constexpr int kLogoWidth = 320, kLogoHeight = 240;
constexpr int kLetterWidth = 5, kLetterHeight = 7;
constexpr int kScale = 6;      // screen pixels per letter pixel
constexpr int kLetterGap = 6;  // screen pixels between letters
constexpr int kShadowOffset = 3;
// Palette: 0..127 the sky gradient, then the letter colours.
constexpr int kSkyShades = 128;
constexpr uint8_t kLetter = 200, kShadow = 201, kUnderline = 202;

// Our own 5x7 pixel font, only the letters the logo needs.
struct Letter {
  char name;
  const char* rows[kLetterHeight];
};
const Letter kFont[] = {
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".####"}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
    {'t', {".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
};

const Letter* FindLetter(char c) {
  for (const Letter& letter : kFont)
    if (letter.name == c) return &letter;
  return nullptr;
}

void DrawText(TBitmap& image, const char* text, int left, int top, uint8_t colour) {
  for (int i = 0; text[i] != 0; ++i) {
    const Letter* letter = FindLetter(text[i]);
    if (letter == nullptr) continue;
    const int x0 = left + i * (kLetterWidth * kScale + kLetterGap);
    for (int y = 0; y < kLetterHeight * kScale; ++y)
      for (int x = 0; x < kLetterWidth * kScale; ++x)
        if (letter->rows[y / kScale][x / kScale] == '#') image.Row(top + y)[x0 + x] = colour;
  }
}

}  // namespace

TBitmap DrawLogo() {
  TBitmap logo;
  logo.SetSize(kLogoWidth, kLogoHeight, 8);
  // A gradient from deep blue at the top to dusky violet at the bottom.
  for (int i = 0; i < kSkyShades; ++i)
    logo.Palette[i] = TRGB{static_cast<uint8_t>(10 + i * 70 / kSkyShades), static_cast<uint8_t>(12 + i * 20 / kSkyShades),
                           static_cast<uint8_t>(40 + i * 60 / kSkyShades)};
  logo.Palette[kLetter] = TRGB{250, 236, 200};
  logo.Palette[kShadow] = TRGB{4, 4, 16};
  logo.Palette[kUnderline] = TRGB{214, 150, 60};
  for (int y = 0; y < kLogoHeight; ++y) std::memset(logo.Row(y), y * kSkyShades / kLogoHeight, kLogoWidth);

  const char* name = "Kestrel";
  const int count = static_cast<int>(std::strlen(name));
  const int textWidth = count * kLetterWidth * kScale + (count - 1) * kLetterGap;
  const int left = (kLogoWidth - textWidth) / 2;
  const int top = (kLogoHeight - kLetterHeight * kScale) / 2 - 10;
  DrawText(logo, name, left + kShadowOffset, top + kShadowOffset, kShadow);
  DrawText(logo, name, left, top, kLetter);
  const int underlineTop = top + kLetterHeight * kScale + 12;
  for (int y = underlineTop; y < underlineTop + 4; ++y)
    std::memset(logo.Row(y) + left, kUnderline, static_cast<size_t>(textWidth));
  return logo;
}

}  // namespace kestrel::resgen
