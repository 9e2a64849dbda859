#include "platform/FontRasterizer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <unordered_map>

namespace kestrel::platform {

bool GlyphMask::Empty() const {
  return std::all_of(Rows.begin(), Rows.end(), [](uint16_t row) { return row == 0; });
}

// ---------------------------------------------------------------------------
// FreeType

namespace {

// Families that stand in for the system faces the game asks for: they are
// installed with the program and draw crisply in a 6-pixel cell at 12 pixels.
constexpr const char* kCourierStandIn = "Liberation Mono";
constexpr const char* kDefaultStandIn = "DejaVu Sans Mono";
// The family that draws characters the chosen face lacks (kanji and kana).
constexpr const char* kJapaneseFallback = "IPAGothic";

std::string Lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A font file and the index of the face inside it.
struct FontFile {
  std::string Path;
  int Index = 0;
  bool operator<(const FontFile& other) const {
    return Path != other.Path ? Path < other.Path : Index < other.Index;
  }
};

}  // namespace

struct FreeTypeRasterizer::Impl {
  FT_Library library = nullptr;
  FcConfig* config = nullptr;
  std::mutex lock;
  std::map<FontFile, FT_Face> faces;                    // opened and sized faces
  std::map<std::string, FontFile> resolvedFaces;        // face name -> its font file ("" when none)
  std::unordered_map<char32_t, FontFile> fallbacks;     // character -> font that covers it
  std::map<std::string, std::unordered_map<char32_t, GlyphMask>> glyphs;  // face name -> rendered characters
  std::string lastFaceName;                                 // the face of the last request
  std::unordered_map<char32_t, GlyphMask>* lastGlyphs = nullptr;  // its glyphs (map nodes never move)

  Impl() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
    config = FcInitLoadConfigAndFonts();
  }

  ~Impl() {
    for (auto& entry : faces) {
      if (entry.second != nullptr) FT_Done_Face(entry.second);
    }
    if (library != nullptr) FT_Done_FreeType(library);
    if (config != nullptr) FcConfigDestroy(config);
  }

  // The font fontconfig picks for `family`; when `exact`, only a font whose
  // family is that name (letter case ignored) counts.
  FontFile MatchFamily(const std::string& family, bool exact) {
    FontFile found;
    if (config == nullptr) return found;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return found;
    bool familyMatches = !exact;
    FcChar8* value = nullptr;
    for (int i = 0; !familyMatches && FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
      familyMatches = Lowercase(reinterpret_cast<const char*>(value)) == Lowercase(family);
    }
    int index = 0;
    if (familyMatches && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) {
      found.Path = reinterpret_cast<const char*>(value);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) found.Index = index;
    }
    FcPatternDestroy(match);
    return found;
  }

  // The font file of a face name the game uses.
  const FontFile& Resolve(const std::string& faceName) {
    auto it = resolvedFaces.find(faceName);
    if (it != resolvedFaces.end()) return it->second;
    const std::string lower = Lowercase(faceName);
    FontFile file;
    if (lower == "courier") {
      file = MatchFamily(kCourierStandIn, true);
    } else if (lower != "lucida console") {
      file = MatchFamily(faceName, true);  // a font the game expects to be installed, such as "Wrenfont"
    }
    if (file.Path.empty()) file = MatchFamily(kDefaultStandIn, true);
    if (file.Path.empty()) file = MatchFamily("monospace", false);
    return resolvedFaces.emplace(faceName, file).first->second;
  }

  // The opened face of a font file, sized so that its cell (ascender plus
  // descender) is 12 pixels high; null when it cannot be opened.
  FT_Face Open(const FontFile& file) {
    auto it = faces.find(file);
    if (it != faces.end()) return it->second;
    FT_Face face = nullptr;
    if (library != nullptr && !file.Path.empty() && FT_New_Face(library, file.Path.c_str(), file.Index, &face) == 0) {
      if (!SizeFace(face)) {
        FT_Done_Face(face);
        face = nullptr;
      }
    } else {
      face = nullptr;
    }
    faces.emplace(file, face);
    return face;
  }

  static bool SizeFace(FT_Face face) {
    if (FT_IS_SCALABLE(face)) {
      FT_Size_RequestRec request{};
      request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
      request.height = kGlyphCell * 64;
      return FT_Request_Size(face, &request) == 0;
    }
    // A bitmap font: the strike whose height is nearest to 12 pixels.
    if (face->num_fixed_sizes <= 0) return false;
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
      if (std::abs(face->available_sizes[i].height - kGlyphCell) <
          std::abs(face->available_sizes[best].height - kGlyphCell)) {
        best = i;
      }
    }
    return FT_Select_Size(face, best) == 0;
  }

  // A face that has a glyph for `character`: the Japanese fallback first,
  // then whatever fontconfig sorts first among the fonts that cover it.
  FT_Face FallbackFor(char32_t character) {
    auto it = fallbacks.find(character);
    if (it == fallbacks.end()) {
      FontFile file = MatchFamily(kJapaneseFallback, true);
      FT_Face face = Open(file);
      if (face == nullptr || FT_Get_Char_Index(face, character) == 0) file = SortForCharacter(character);
      it = fallbacks.emplace(character, file).first;
    }
    return it->second.Path.empty() ? nullptr : Open(it->second);
  }

  FontFile SortForCharacter(char32_t character) {
    FontFile found;
    if (config == nullptr) return found;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, character);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(wanted);
    if (sorted == nullptr) return found;
    for (int i = 0; i < sorted->nfont && found.Path.empty(); ++i) {
      FcCharSet* covers = nullptr;
      FcChar8* path = nullptr;
      int index = 0;
      if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &covers) == FcResultMatch &&
          FcCharSetHasChar(covers, character) &&
          FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &path) == FcResultMatch) {
        found.Path = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index) == FcResultMatch) found.Index = index;
      }
    }
    FcFontSetDestroy(sorted);
    return found;
  }

  // Draws the character's monochrome bitmap with the cell's top at row 0 and
  // the baseline at the face's ascender.
  static GlyphMask RenderWith(FT_Face face, char32_t character) {
    GlyphMask mask;
    if (FT_Load_Char(face, character, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return mask;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int ascender = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
    const int left = slot->bitmap_left;
    const int top = ascender - slot->bitmap_top;
    const int rows = static_cast<int>(bitmap.rows);
    const int width = static_cast<int>(bitmap.width);
    for (int r = 0; r < rows; ++r) {
      const int y = top + r;
      if (y < 0 || y >= kGlyphCell) continue;
      const unsigned char* line = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
      for (int c = 0; c < width; ++c) {
        const int x = left + c;
        if (x < 0 || x >= kGlyphCell) continue;
        const bool inked = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((line[c >> 3] >> (7 - (c & 7))) & 1) != 0
                                                                   : line[c] >= 128;
        if (inked) mask.Rows[y] = static_cast<uint16_t>(mask.Rows[y] | (1u << x));
      }
    }
    return mask;
  }

  GlyphMask Render(const std::string& faceName, char32_t character) {
    std::lock_guard<std::mutex> hold(lock);
    if (lastGlyphs == nullptr || lastFaceName != faceName) {
      lastFaceName = faceName;
      lastGlyphs = &glyphs[faceName];
    }
    auto& faceGlyphs = *lastGlyphs;
    auto cached = faceGlyphs.find(character);
    if (cached != faceGlyphs.end()) return cached->second;
    GlyphMask mask;
    if (character >= 0x20 && character != 0x7F) {
      FT_Face face = Open(Resolve(faceName));
      if (face == nullptr || FT_Get_Char_Index(face, character) == 0) face = FallbackFor(character);
      if (face != nullptr) mask = RenderWith(face, character);
    }
    faceGlyphs.emplace(character, mask);
    return mask;
  }
};

FreeTypeRasterizer::FreeTypeRasterizer() : impl_(std::make_unique<Impl>()) {}

FreeTypeRasterizer::~FreeTypeRasterizer() = default;

GlyphMask FreeTypeRasterizer::Render(const std::string& faceName, char32_t character) {
  return impl_->Render(faceName, character);
}

std::string FreeTypeRasterizer::FontFileFor(const std::string& faceName) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  return impl_->Resolve(faceName).Path;
}

// ---------------------------------------------------------------------------
// Fake

GlyphMask FakeRasterizer::PatternFor(char32_t character) {
  GlyphMask mask;
  if (character <= 0x20 || character == 0x7F || character == 0x3000) return mask;
  const uint16_t columns = character < 0x100 ? 0x1F : 0x7FF;  // the last column of the cell stays blank
  uint32_t state = static_cast<uint32_t>(character) * 2654435761u;
  for (int row = 2; row < 10; ++row) {
    state = state * 1103515245u + 12345u;
    mask.Rows[row] = static_cast<uint16_t>((state >> 16) & columns);
  }
  mask.Rows[2] = static_cast<uint16_t>(mask.Rows[2] | 1u);  // never empty
  return mask;
}

GlyphMask FakeRasterizer::Render(const std::string& faceName, char32_t character) {
  Requests.push_back(Request{faceName, character});
  return PatternFor(character);
}

// ---------------------------------------------------------------------------

namespace {
FontRasterizer* installedRasterizer = nullptr;
}  // namespace

FontRasterizer& ActiveFontRasterizer() {
  if (installedRasterizer != nullptr) return *installedRasterizer;
  static FreeTypeRasterizer freeType;
  return freeType;
}

void SetFontRasterizer(FontRasterizer* rasterizer) { installedRasterizer = rasterizer; }

}  // namespace kestrel::platform
