/*
 * Loads the system graphics into fixed-size sheets and draws the interface from them: window
 * backgrounds, frames and cursors built from 8x8 pieces, text rendered one character at a time,
 * and small main-board items such as arrows, icons, the timer, numbers, gauges, markers and the
 * frame overlay. LoadGraphics fills SystemSheet, System2Sheet, StripSheet and FrameSheet, and
 * every drawing method reads them afterwards. DrawText renders each character onto TextBoard and
 * into the bit rows of fTextInk, then CopyTextBoard copies those inked pixels onto the target
 * sheet. Most drawing methods set the Transparent flag of the sheet they read on every call, and
 * DrawShadow restores SystemSheet's opacity to 255 when it is done.
 */
#include "graphics/GR_System.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>

#include "data/ErrorMessage.h"
#include "data/HelperUtils.h"
#include "data/RuntimeData.h"
#include "graphics/GlimmerDraw.h"
#include "platform/CodePage.h"
#include "platform/FontRasterizer.h"

namespace kestrel {

namespace {

// Sizes of the sheets, in pixels.
constexpr int32_t kSystemWidth = 160, kSystemHeight = 80;
constexpr int32_t kGlyphWidth = 156, kGlyphHeight = 48;
constexpr int32_t kSystem2Width = 80, kSystem2Height = 96;
constexpr int32_t kStripWidth = 80, kStripHeight = 16;
constexpr int32_t kGlyph = platform::kGlyphCell;  // glyph and text-board side
constexpr int32_t kPiece = 8;                      // side of a frame or cursor piece
constexpr int32_t kGaugeFrameWidth = 25;           // the gauge frame is stretched to this width
constexpr int32_t kStripOpacity = 96;

// a + b saturated to the 32-bit range: positions far off a sheet stay far off.
int32_t Shift(int64_t a, int64_t b) {
  // The sum is formed in 64 bits, so it cannot overflow before the clamp; for example,
  // Shift(INT32_MAX - 4, 8) gives INT32_MAX.
  const int64_t sum = a + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

TRect Piece(int32_t left, int32_t top, int32_t width, int32_t height) {
  return Rect(left, top, Shift(left, width), Shift(top, height));
}

// The sheet's index at (x, y), or -1 outside it.
int32_t PixelAt(const TGlimmerSheet& sheet, int64_t x, int64_t y) {
  // Callers read fixed colour positions of the system graphic through this check; when the loaded
  // sheet is smaller they get -1, and they raise it to index 0.
  if (x < 0 || y < 0 || x >= sheet.Width() || y >= sheet.Height()) return -1;
  return sheet.ScanLine(static_cast<int32_t>(y))[x];
}

// The indices 1..last of a run of pieces at start + 8i that can touch a sheet
// of `limit` pixels; pieces outside are skipped instead of clipped one by one.
struct PieceRange {
  int64_t first;
  int64_t last;
};
// Traced: start -40, count 10, limit 320 gives first max(1, 32/8) = 4 and last min(10, 360/8 + 1)
// = 10. The bounds lean outward, so one piece just beside the sheet can still be drawn, but a
// piece that touches the sheet is never left out.
PieceRange VisiblePieces(int64_t start, int64_t count, int32_t limit) {
  PieceRange range{1, count};
  range.first = std::max<int64_t>(1, (-start - kPiece) / kPiece);
  range.last = std::min<int64_t>(count, (limit - start) / kPiece + 1);
  return range;
}

// The display component's main board, or null when there is none.
TGlimmerBoard* MainBoard() {
  return MainDraw != nullptr && MainDraw->Board != nullptr ? MainDraw->Board.get() : nullptr;
}

// The two-byte punctuation marks of the Japanese code page that may reach the
// right margin: "、", "。", "，" and "．".
bool IsMarginPunctuation(int codePage, std::string_view character) {
  // DrawText consults this only when the pen stands exactly on the right limit, so these marks may
  // sit one cell further right than other characters.
  return codePage == platform::kCodePageJapanese && character.size() == 2 &&
         static_cast<uint8_t>(character[0]) == 0x81 && static_cast<uint8_t>(character[1]) >= 0x41 &&
         static_cast<uint8_t>(character[1]) <= 0x44;
}

// Loads a sheet from an asset, raising when the name resolves to no file.
void LoadAsset(TGlimmerSheet& sheet, const std::string& folder, const std::string& name, TPoint origin) {
  const std::string path = FindImageFile(folder, name);
  // StripSheet is loaded from the same System2 file as System2Sheet, but with origin (0, 64).
  if (path.empty()) throw EFOpenError("Cannot open file \"" + name + "\"");
  sheet.LoadFromFileAt(path, origin, true);
}

}  // namespace

// TextBoard is one glyph cell square. The glyph sheet comes from the embedded "EXFONT" resource,
// so no asset file is needed for it.
TZetSystemGraphic::TZetSystemGraphic(platform::FontRasterizer* rasterizer)
    : TextBoard(kGlyph, kGlyph), fRasterizer(rasterizer) {
  SystemSheet.SetSize(kSystemWidth, kSystemHeight);
  GlyphSheet.SetSize(kGlyphWidth, kGlyphHeight);
  System2Sheet.SetSize(kSystem2Width, kSystem2Height);
  System2Sheet.Transparent = true;
  StripSheet.SetSize(kStripWidth, kStripHeight);
  StripSheet.Transparent = true;
  StripSheet.Opacity = kStripOpacity;
  FrameSheet.SetSize(kBoardWidth, kBoardHeight);
  FrameSheet.Transparent = true;

  GlyphSheet.LoadFromResourceName("EXFONT", true);
}

void TZetSystemGraphic::LoadGraphics(const std::string& systemName, const std::string& system2Name,
                                     const std::string& frameName) {
  // The sheets load in order, so if one file is missing the sheets before it are already replaced.
  // An empty frame name leaves FrameSheet as it was.
  LoadAsset(SystemSheet, "System", systemName, TPoint{0, 0});
  LoadAsset(System2Sheet, "System2", system2Name, TPoint{0, 0});
  LoadAsset(StripSheet, "System2", system2Name, TPoint{0, 64});
  if (!frameName.empty()) LoadAsset(FrameSheet, "Frame", frameName, TPoint{0, 0});
}

uint32_t TZetSystemGraphic::BackColor() const {
  // The background colour is the palette entry of the pixel at (0, 32) of the system graphic.
  const int32_t index = std::max(0, PixelAt(SystemSheet, 0, 32));
  const TPaletteEntry& entry = SystemSheet.Palette[index];
  return RGBColor(entry.Red, entry.Green, entry.Blue);
}

void TZetSystemGraphic::SetFont(int32_t setting) {
  FontSetting = setting;
  // Setting 0 selects one face and any other value selects the other; DrawText passes fFaceName to
  // the rasterizer.
  fFaceName = setting == 0 ? "Courier" : "Wrenfont";
}

// ---------------------------------------------------------------------------
// Window parts

void TZetSystemGraphic::DrawWindow(TGlimmerSheet& sheet, int32_t x, int32_t y, int32_t width, int32_t height) {
  DrawWindowBackground(sheet, x, y, width, height);
  // DrawWindowFrame also returns below 8, so the test here and its own guard agree.
  if (width > 7 && height > 7) DrawWindowFrame(sheet, x, y, width, height);
}

void TZetSystemGraphic::DrawWindowBackground(TGlimmerSheet& sheet, int32_t x, int32_t y, int32_t width,
                                             int32_t height) {
  if (width <= 0 || height <= 0) return;
  // Only the rows and columns that land on the sheet are visited.
  const int64_t firstColumn = std::max<int64_t>(0, -static_cast<int64_t>(x));
  const int64_t endColumn = std::min<int64_t>(width, static_cast<int64_t>(sheet.Width()) - x);
  const int64_t firstRow = std::max<int64_t>(0, -static_cast<int64_t>(y));
  const int64_t endRow = std::min<int64_t>(height, static_cast<int64_t>(sheet.Height()) - y);
  if (firstColumn >= endColumn || firstRow >= endRow) return;
  // The source column of every visible destination column, -1 where the
  // system graphic is too small to have one.
  fColumnMap.resize(static_cast<size_t>(endColumn - firstColumn));
  for (int64_t j = firstColumn; j < endColumn; ++j) {
    // Wallpaper 0 stretches the 32-pixel source square over the width, so for width 64, column 10
    // reads source column 5. Any other value tiles it with j % 32.
    const int64_t sourceColumn = Wallpaper == 0 ? j * 32 / width : j % 32;
    fColumnMap[static_cast<size_t>(j - firstColumn)] =
        sourceColumn < SystemSheet.Width() ? static_cast<int32_t>(sourceColumn) : -1;
  }
  const size_t count = fColumnMap.size();
  int64_t lastSourceRow = -1;
  const uint8_t* lastDestination = nullptr;
  for (int64_t i = firstRow; i < endRow; ++i) {
    // Rows beyond the system graphic's height are left untouched, and they do not count as the
    // last row drawn.
    const int64_t sourceRow = Wallpaper == 0 ? i * 32 / height : i % 32;
    if (sourceRow >= SystemSheet.Height()) continue;
    const uint8_t* source = SystemSheet.ScanLine(static_cast<int32_t>(sourceRow));
    uint8_t* destination = sheet.ScanLine(static_cast<int32_t>(y + i)) + (x + firstColumn);
    // The copy is taken from the previous destination row, which spans the same columns. This is
    // only allowed when the graphic is at least 32 wide, because only then was every column of
    // that row written.
    if (sourceRow == lastSourceRow && SystemSheet.Width() >= 32) {
      std::memcpy(destination, lastDestination, count);  // a stretched row repeats the one above
      continue;
    }
    lastSourceRow = sourceRow;
    lastDestination = destination;
    if (SystemSheet.Width() >= 32) {
      // Every source column exists: the usual case, without a test per pixel.
      for (size_t k = 0; k < fColumnMap.size(); ++k) destination[k] = source[fColumnMap[k]];
    } else {
      for (size_t k = 0; k < fColumnMap.size(); ++k) {
        if (fColumnMap[k] >= 0) destination[k] = source[fColumnMap[k]];
      }
    }
  }
}

void TZetSystemGraphic::DrawWindowFrame(TGlimmerSheet& sheet, int32_t x, int32_t y, int32_t width,
                                        int32_t height) {
  if (width < kPiece || height < kPiece) return;
  SystemSheet.Transparent = true;
  // nx counts the edge pieces between the corners. For width 40 that is 47/8 - 2 = 3 pieces, at
  // x+8, x+16 and x+24, with the right corner at x+32. For width 20 it is 1 piece at x+8, and the
  // right corner at x+12 overlaps it.
  const int64_t nx = (static_cast<int64_t>(width) + 7) / 8 - 2;
  const int64_t ny = (static_cast<int64_t>(height) + 7) / 8 - 2;
  const int32_t right = Shift(x, static_cast<int64_t>(width) - kPiece);
  const int32_t bottom = Shift(y, static_cast<int64_t>(height) - kPiece);
  // 1. Top and bottom edges.
  if (width > 16) {
    const PieceRange range = VisiblePieces(x, nx, sheet.Width());
    for (int64_t i = range.first; i <= range.last; ++i) {
      // Edge pieces alternate by index between source columns 40 and 48, so odd pieces come from
      // 48.
      const int32_t pieceX = i % 2 == 0 ? 40 : 48;
      sheet.Draw(Shift(x, 8 * i), y, SystemSheet, Piece(pieceX, 0, kPiece, kPiece));
      sheet.Draw(Shift(x, 8 * i), bottom, SystemSheet, Piece(pieceX, 24, kPiece, kPiece));
    }
  }
  // 2. Left and right edges.
  if (height > 16) {
    const PieceRange range = VisiblePieces(y, ny, sheet.Height());
    for (int64_t i = range.first; i <= range.last; ++i) {
      const int32_t pieceY = i % 2 == 0 ? 8 : 16;
      sheet.Draw(x, Shift(y, 8 * i), SystemSheet, Piece(32, pieceY, kPiece, kPiece));
      sheet.Draw(right, Shift(y, 8 * i), SystemSheet, Piece(56, pieceY, kPiece, kPiece));
    }
  }
  // 3. The corners last, over the edges.
  sheet.Draw(x, y, SystemSheet, Piece(32, 0, kPiece, kPiece));
  sheet.Draw(right, y, SystemSheet, Piece(56, 0, kPiece, kPiece));
  sheet.Draw(x, bottom, SystemSheet, Piece(32, 24, kPiece, kPiece));
  sheet.Draw(right, bottom, SystemSheet, Piece(56, 24, kPiece, kPiece));
}

void TZetSystemGraphic::DrawCursor(TGlimmerSheet& sheet, const TRect& rect, int32_t frame) {
  const int32_t w = rect.Width();
  const int32_t h = rect.Height();
  // Only the two cursor blocks exist; another frame would read the icons.
  if (w < kPiece || h < kPiece || frame < 0 || frame > 1) return;
  SystemSheet.Transparent = true;
  // Frame 0 reads the 32x32 block at x 64 and frame 1 the block at x 96. Corners come from offsets
  // 0 and 24 of the block; edges and interior alternate between offsets 8 and 16.
  const int32_t blockX = 64 + 32 * frame;
  const int64_t nx = (static_cast<int64_t>(w) + 7) / 8 - 2;
  const int64_t ny = (static_cast<int64_t>(h) + 7) / 8 - 2;
  const int32_t left = rect.Left;
  const int32_t top = rect.Top;
  const int32_t right = Shift(left, static_cast<int64_t>(w) - kPiece);
  const int32_t bottom = Shift(top, static_cast<int64_t>(h) - kPiece);
  auto piece = [&](int32_t dx, int32_t dy, int32_t blockLeft, int32_t blockTop) {
    sheet.Draw(dx, dy, SystemSheet, Piece(blockX + blockLeft, blockTop, kPiece, kPiece));
  };
  // The column and row ranges are computed once and are shared by the interior and the edges.
  const PieceRange columns = VisiblePieces(left, nx, sheet.Width());
  const PieceRange rows = VisiblePieces(top, ny, sheet.Height());
  // The interior.
  if (h > 16 && w > 16) {
    for (int64_t i = rows.first; i <= rows.last; ++i) {
      for (int64_t j = columns.first; j <= columns.last; ++j) {
        piece(Shift(left, 8 * j), Shift(top, 8 * i), j % 2 == 0 ? 8 : 16, i % 2 == 0 ? 8 : 16);
      }
    }
  }
  // Top and bottom edges.
  if (w > 16) {
    for (int64_t i = columns.first; i <= columns.last; ++i) {
      piece(Shift(left, 8 * i), top, i % 2 == 0 ? 8 : 16, 0);
      piece(Shift(left, 8 * i), bottom, i % 2 == 0 ? 8 : 16, 24);
    }
  }
  // Left and right edges.
  if (h > 16) {
    for (int64_t i = rows.first; i <= rows.last; ++i) {
      piece(left, Shift(top, 8 * i), 0, i % 2 == 0 ? 8 : 16);
      piece(right, Shift(top, 8 * i), 24, i % 2 == 0 ? 8 : 16);
    }
  }
  // The corners.
  piece(left, top, 0, 0);
  piece(right, top, 24, 0);
  piece(left, bottom, 0, 24);
  piece(right, bottom, 24, 24);
}

// ---------------------------------------------------------------------------
// Text

void TZetSystemGraphic::DrawText(TGlimmerSheet& sheet, int32_t x, int32_t y, std::string_view text,
                                 int32_t colour) {
  const int codePage = platform::ActiveCodePage();
  // Shadow colour is the index at (16, 32); index 0 turns the shadow off in CopyTextBoard.
  const int32_t shadow = std::max(0, PixelAt(SystemSheet, 16, 32));
  // Colour picks a 16-pixel swatch: colour % 10 selects the column, and the parity of colour / 10
  // selects row 48 or 64. Colour 13 gives (48, 64) and colour 23 gives (48, 48). A negative colour
  // gives a negative swatch and so no colour.
  const int32_t swatchX = (colour % 10) * 16;
  const int32_t swatchY = 48 + ((colour / 10) % 2) * 16;
  // The rasterizer given to the constructor is used when set, otherwise the platform's active one.
  platform::FontRasterizer& rasterizer = fRasterizer != nullptr ? *fRasterizer : platform::ActiveFontRasterizer();
  // With a 320-wide sheet, a one-byte character is copied while pen < 308 and a two-byte character
  // while pen < 302.
  const int64_t margin = static_cast<int64_t>(sheet.Width()) - 6;

  size_t p = 0;
  int64_t pen = x;
  while (p < text.size()) {
    // 1. One byte, or two for a lead byte; a lead byte without its trail
    //    byte (the text's last byte) is a single space.
    const auto first = static_cast<uint8_t>(text[p]);
    bool space = false;
    size_t bytes = 1;
    if (platform::IsLeadByte(codePage, first)) {
      if (p + 1 < text.size()) {
        bytes = 2;
      } else {
        space = true;
      }
    }
    // 2. The half space.
    if (bytes == 1 && first == 0x01) {
      p += 1;
      pen += 3;
      continue;
    }
    // 3. Render the character on the cleared board.
    TextBoard.Clear();
    fTextInk.fill(0);
    std::string_view character = text.substr(p, bytes);
    // "$" followed by a letter draws that letter's cell from the glyph sheet: A-M on row 0, N-Z on
    // 12, a-m on 24 and n-z on 36. "$C", for example, reads cell 2 of row 0, takes both bytes and
    // advances two cells.
    if (bytes == 1 && first == '$' && p + 1 < text.size()) {
      const auto next = static_cast<uint8_t>(text[p + 1]);
      if (IsAsciiLetter(next)) {
        // A glyph of the glyph sheet, as wide as a two-byte character.
        int32_t cellX, cellY;
        if (next >= 'A' && next <= 'M') {
          cellX = (next - 'A') * kGlyph, cellY = 0;
        } else if (next >= 'N' && next <= 'Z') {
          cellX = (next - 'N') * kGlyph, cellY = 12;
        } else if (next >= 'a' && next <= 'm') {
          cellX = (next - 'a') * kGlyph, cellY = 24;
        } else {
          cellX = (next - 'n') * kGlyph, cellY = 36;
        }
        TextBoard.Draw(0, 0, GlyphSheet, Piece(cellX, cellY, kGlyph, kGlyph));
        for (int32_t i = 0; i < kGlyph; ++i) {
          const uint16_t* row = TextBoard.ScanLine(i);
          // Bit j of fTextInk[i] is set where the glyph's pixel in row i, column j is not 0.
          for (int32_t j = 0; j < kGlyph; ++j) fTextInk[i] = static_cast<uint16_t>(fTextInk[i] | ((row[j] != 0) << j));
        }
        bytes = 2;
        space = true;  // nothing more to render
      } else if (next == '$') {
        // character was taken before p moved, so a single "$" is rendered. The later p += bytes
        // then skips the second one, and the pen advances only one cell.
        p += 1;  // "$$" is one "$"
      }
    }
    if (!space) {
      const char32_t unicode = platform::CharacterToUnicode(codePage, character);
      const platform::GlyphMask mask = rasterizer.Render(fFaceName, unicode);
      for (int32_t i = 0; i < kGlyph; ++i) {
        uint16_t* row = TextBoard.ScanLine(i);
        // Only the low 12 bits of each mask row are kept. Each inked pixel is also set to 0xFFFF
        // on TextBoard.
        fTextInk[i] = static_cast<uint16_t>(mask.Rows[i] & 0xFFFu);
        for (uint32_t bits = fTextInk[i]; bits != 0; bits &= bits - 1) row[std::countr_zero(bits)] = 0xFFFF;
      }
    }
    // 4. Copy when the character fits before the right margin.
    const int64_t limit = margin - 6 * static_cast<int64_t>(bytes);
    if (pen < limit || (pen == limit && IsMarginPunctuation(codePage, character))) {
      // The pen is clamped before narrowing to 32 bits, so a very long line cannot wrap around to
      // the left.
      CopyTextBoard(sheet, static_cast<int32_t>(std::clamp<int64_t>(pen, -(1 << 30), 1 << 30)), y, shadow, swatchX,
                    swatchY);
    }
    // 5. Advance.
    p += bytes;
    // A one-byte character advances 6 pixels and a two-byte character or glyph 12.
    pen += 6 * static_cast<int64_t>(bytes);
  }
}

void TZetSystemGraphic::CopyTextBoard(TGlimmerSheet& sheet, int32_t pen, int32_t y, int32_t shadow,
                                      int32_t swatchX, int32_t swatchY) {
  // A swatch outside the system graphic (a colour beyond 0..19) gives no colour.
  const bool swatchInside = swatchX >= 0 && swatchY >= 0 && int64_t{swatchX} + 2 + kGlyph <= SystemSheet.Width() &&
                            int64_t{swatchY} + 4 + kGlyph <= SystemSheet.Height();
  const int64_t width = sheet.Width();
  for (int32_t i = 0; i < kGlyph; ++i) {
    // The shadow goes one pixel right of and one row below the colour. Rows run top-down, so the
    // colour of a row is written after the shadow of the row above and covers it where they meet.
    const int64_t shadowY = int64_t{y} + 3 + i;
    const int64_t colourY = int64_t{y} + 2 + i;
    uint8_t* shadowLine =
        shadow != 0 && shadowY >= 0 && shadowY < sheet.Height() ? sheet.ScanLine(static_cast<int32_t>(shadowY)) : nullptr;
    uint8_t* colourLine =
        swatchInside && colourY >= 0 && colourY < sheet.Height() ? sheet.ScanLine(static_cast<int32_t>(colourY)) : nullptr;
    if (shadowLine == nullptr && colourLine == nullptr) continue;
    const uint8_t* swatch = swatchInside ? SystemSheet.ScanLine(swatchY + 4 + i) + swatchX + 2 : nullptr;
    // Only the set bits are visited: countr_zero gives the column, and inked &= inked - 1 clears
    // it.
    for (uint32_t inked = fTextInk[i]; inked != 0; inked &= inked - 1) {
      const int32_t j = std::countr_zero(inked);
      const int64_t shadowX = int64_t{pen} + 1 + j;
      if (shadowLine != nullptr && shadowX >= 0 && shadowX < width) shadowLine[shadowX] = static_cast<uint8_t>(shadow);
      const int64_t colourX = int64_t{pen} + j;
      // Each colour pixel copies the swatch pixel of the same column, so the swatch's pattern
      // shows through the glyph.
      if (colourLine != nullptr && colourX >= 0 && colourX < width) colourLine[colourX] = swatch[j];
    }
  }
}

// ---------------------------------------------------------------------------
// Main-board drawing

void TZetSystemGraphic::DrawUpArrow(int32_t x, int32_t y) {
  TGlimmerBoard* board = MainBoard();
  // Transparent is set even when there is no main board.
  SystemSheet.Transparent = true;
  if (board != nullptr) board->Draw(x, y, SystemSheet, Piece(40, 8, 16, 8));
}

void TZetSystemGraphic::DrawDownArrow(int32_t x, int32_t y) {
  TGlimmerBoard* board = MainBoard();
  SystemSheet.Transparent = true;
  if (board != nullptr) board->Draw(x, y, SystemSheet, Piece(40, 16, 16, 8));
}

void TZetSystemGraphic::DrawSmallIcon(int32_t x, int32_t y, int32_t row, int32_t column) {
  TGlimmerBoard* board = MainBoard();
  SystemSheet.Transparent = true;
  if (board == nullptr) return;
  board->Draw(x, y, SystemSheet, Piece(Shift(128, 8 * int64_t{column}), Shift(0, 8 * int64_t{row}), 8, 8));
}

void TZetSystemGraphic::DrawShadow(int32_t x, int32_t y, int32_t value) {
  TGlimmerBoard* board = MainBoard();
  SystemSheet.Transparent = true;
  if (board == nullptr) return;
  // Opacity is value / 4 for both overlaid pieces, so a value of 200 draws at 50, and it is
  // restored to 255 afterwards.
  SystemSheet.Opacity = value / 4;
  board->Draw(x, y, SystemSheet, Piece(128, 32, 16, 16));
  board->Draw(x, y, SystemSheet, Piece(144, 32, 16, 16));
  SystemSheet.Opacity = 255;
}

void TZetSystemGraphic::DrawTimerDigit(TGlimmerBoard& board, int32_t x, int32_t y, char digit) {
  if (digit < '0' || digit > '9') return;  // a minus sign of a negative time draws nothing
  board.Draw(x, y, SystemSheet, Piece(32 + 8 * (digit - '0'), 32, 8, 16));
}

void TZetSystemGraphic::DrawTimer(int32_t x, int32_t y, int32_t frames) {
  TGlimmerBoard* board = MainBoard();
  SystemSheet.Transparent = true;
  if (board == nullptr) return;
  char text[32];
  // Minutes are frames / 3600 and seconds (frames / 60) % 60, each padded to two digits. For
  // example, 4530 frames reads 01:15, and since 4530 % 60 = 30, the colon is drawn. Only positions
  // 0, 1, 3 and 4 are drawn as digits.
  std::snprintf(text, sizeof text, "%.2d:%.2d", frames / 3600, (frames / 60) % 60);
  const std::string_view shown(text);
  for (size_t position : {0u, 1u, 3u, 4u}) {
    if (position < shown.size()) DrawTimerDigit(*board, Shift(x, 8 * int64_t(position)), y, shown[position]);
  }
  // The colon is drawn in the second half of every 60 frames only, so it blinks.
  if (frames % 60 >= 30) board->Draw(Shift(x, 16), y, SystemSheet, Piece(112, 32, 8, 16));
}

void TZetSystemGraphic::DrawNumber(int32_t x, int32_t y, int32_t value) {
  TGlimmerBoard* board = MainBoard();
  System2Sheet.Transparent = true;
  if (board == nullptr) return;
  const std::string text = std::to_string(value);
  for (size_t position = 0; position < text.size(); ++position) {
    const char c = text[position];
    if (c < '0' || c > '9') continue;  // the minus sign keeps its place
    // Each character keeps its position 8 pixels apart, and digits are taken from row 80 of
    // System2.
    board->Draw(Shift(x, 8 * int64_t(position)), y, System2Sheet, Piece(8 * (c - '0'), 80, 8, 16));
  }
}

void TZetSystemGraphic::DrawGaugeFrom(TGlimmerSheet& sheet, int32_t row, int32_t x, int32_t y, int32_t fill) {
  TGlimmerBoard* board = MainBoard();
  if (board == nullptr) return;
  const int32_t bottom = Shift(y, 16);
  // The left cap is drawn at x - 16, the middle is stretched over 25 pixels and the right cap sits
  // at x + 25. The fill is stretched to fill pixels from piece 48, or from piece 64 once fill
  // reaches 25.
  board->Draw(Shift(x, -16), y, sheet, Piece(0, row, 16, 16));
  board->StretchDraw(Rect(x, y, Shift(x, kGaugeFrameWidth), bottom), sheet, Piece(16, row, 16, 16));
  board->Draw(Shift(x, kGaugeFrameWidth), y, sheet, Piece(32, row, 16, 16));
  if (fill > 0) {
    const int32_t pieceX = fill < kGaugeFrameWidth ? 48 : 64;
    board->StretchDraw(Rect(x, y, Shift(x, fill), bottom), sheet, Piece(pieceX, row, 16, 16));
  }
}

void TZetSystemGraphic::DrawGauge(int32_t x, int32_t y, int32_t fill, int32_t kind) {
  System2Sheet.Transparent = true;
  // kind selects the 16-pixel band: kind 0 reads row 32 and kind 1 row 48.
  DrawGaugeFrom(System2Sheet, Shift(0, (int64_t{kind} + 2) * 16), x, y, fill);
}

void TZetSystemGraphic::DrawStripGauge(int32_t x, int32_t y, int32_t fill, int32_t /*kind*/) {
  StripSheet.Transparent = true;
  // StripSheet has one band, so kind has no effect.
  DrawGaugeFrom(StripSheet, 0, x, y, fill);
}

void TZetSystemGraphic::DrawMarker(int32_t x, int32_t y, int32_t counter, int32_t row) {
  static constexpr int32_t kCells[4] = {0, 1, 2, 1};
  TGlimmerBoard* board = MainBoard();
  System2Sheet.Transparent = true;
  if (board == nullptr) return;
  // A negative counter steps backwards through the same four cells.
  const int32_t step = ((counter / 20) % 4 + 4) % 4;
  board->Draw(x, y, System2Sheet, Piece(16 * kCells[step], row, 16, 16));
}

void TZetSystemGraphic::DrawTargetMarker(int32_t x, int32_t y, int32_t counter) { DrawMarker(x, y, counter, 0); }

void TZetSystemGraphic::DrawActiveMemberMarker(int32_t x, int32_t y, int32_t counter) {
  // The active-member marker uses the band at row 16 and the target marker the band at row 0.
  DrawMarker(x, y, counter, 16);
}

void TZetSystemGraphic::DrawFrameOverlay() {
  TGlimmerBoard* board = MainBoard();
  FrameSheet.Transparent = true;
  // The whole frame sheet is drawn at the board's origin, with its transparent pixels left out.
  if (board != nullptr) board->Draw(0, 0, FrameSheet, FrameSheet.BoundsRect());
}

}  // namespace kestrel
