/*
 * Turns LOGFONT requests into FreeType faces. fontconfig picks a file for the family, weight and
 * slant, and OpenFontFace opens it at a size derived from lfHeight and lfWidth. Equal faces are
 * shared through weak pointers in a process-wide map. Each FontFace renders glyphs on demand into
 * 8-bit coverage masks cached per code point, and switches to a per-character fallback font when
 * its own face lacks a glyph. The library's lookups and caches are used under its recursive mutex.
 */
#include "platform/win/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/text.h"

namespace quillo::win::detail {

namespace {

// Used when fontconfig yields no file, and again when the matched file fails to open.
constexpr const char* kFallbackFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDefaultFamily = "DejaVu Sans";

struct FontFile {
  std::string path;
  int index = 0;
  // Set when the matched font is at least demibold, so OpenFontFace does not embolden it a second
  // time.
  bool boldFace = false;
};

// The FreeType library and the faces open at each size. Lives for the whole
// process: faces may still be in use while static objects are destroyed.
class FontLibrary {
 public:
  FontLibrary() {
    // A null library makes OpenFontFace answer null.
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }

  FT_Library library() const { return library_; }

  // An empty face name picks a DejaVu family from the high nibble of lfPitchAndFamily. Results are
  // cached by lower-cased family, weight (0 meaning FW_NORMAL) and italic, so "Arial" and "arial"
  // share an entry, and a fallback result is cached too.
  FontFile Match(const LOGFONT& lf) {
    std::string family = lf.lfFaceName;
    if (family.empty()) {
      switch (lf.lfPitchAndFamily & 0xF0) {
        case FF_ROMAN: family = "DejaVu Serif"; break;
        case FF_MODERN: family = "DejaVu Sans Mono"; break;
        default: family = kDefaultFamily; break;
      }
    }
    const int weight = lf.lfWeight > 0 ? static_cast<int>(lf.lfWeight) : FW_NORMAL;
    const auto key = std::make_tuple(ToLowerAscii(family), weight, lf.lfItalic != 0);
    if (auto found = matches_.find(key); found != matches_.end()) return found->second;

    FontFile file{kFallbackFontFile, 0, false};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // The LOGFONT weight is passed to fontconfig as an OpenType weight and converted to
    // fontconfig's own scale.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Substitution and defaults must be applied to the pattern before FcFontMatch.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
      FcChar8* path = nullptr;
      int index = 0;
      int matchedWeight = FC_WEIGHT_REGULAR;
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
        file.path = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) file.index = index;
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight) == FcResultMatch) {
          file.boldFace = matchedWeight >= FC_WEIGHT_DEMIBOLD;
        }
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    matches_.emplace(key, file);
    return file;
  }

  // A scalable font that has `c`, or false when none has. Call with the mutex held.
  bool FallbackFor(char32_t c, FontFile* out) {
    if (auto found = fallbacks_.find(c); found != fallbacks_.end()) {
      *out = found->second;
      return !out->path.empty();
    }
    FontFile file{"", 0, false};
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, static_cast<FcChar32>(c));
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kDefaultFamily));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
      for (int i = 0; i < fonts->nfont && file.path.empty(); ++i) {
        FcCharSet* has = nullptr;
        FcChar8* path = nullptr;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, static_cast<FcChar32>(c))) continue;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) != FcResultMatch || !path) continue;
        file.path = reinterpret_cast<const char*>(path);
        int index = 0;
        if (FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index) == FcResultMatch) file.index = index;
      }
      FcFontSetDestroy(fonts);
    }
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    fallbacks_.emplace(c, file);
    *out = file;
    return !file.path.empty();
  }

  std::recursive_mutex mutex;  // faces are made on the UI thread; kept safe for tools that measure elsewhere

  // The key is file, index, both 26.6 sizes, weight, emboldening and underline. Weak pointers let
  // unused faces die, and an expired entry is overwritten by the next open with that key.
  std::map<std::tuple<std::string, int, int, int, int, bool, bool>, std::weak_ptr<FontFace>> faces;

 private:
  FT_Library library_ = nullptr;
  std::map<std::tuple<std::string, int, bool>, FontFile> matches_;
  std::map<char32_t, FontFile> fallbacks_;
};

FontLibrary& Library() {
  // Heap-allocated and never deleted.
  static FontLibrary* library = new FontLibrary;  // never destroyed, see above
  return *library;
}

// Rounds 26.6 fixed point up to whole pixels: 769 (about 12.02 px) gives (769 + 63) >> 6 = 13.
int Ceil26(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }

}  // namespace

// Goes through UTF-16 and joins surrogate pairs: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600. A lone surrogate passes through as it is.
std::u32string ToCodePoints(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  std::u32string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

FontFace::~FontFace() {
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  for (auto& [name, face] : fallbacks_) {
    if (face) FT_Done_Face(static_cast<FT_Face>(face));
  }
}

void* FontFace::FaceFor(char32_t c) {
  auto face = static_cast<FT_Face>(face_);
  // Control characters below 0x20, and characters this face has, stay on the primary face. When no
  // font has `c`, the primary face is kept and draws its missing-glyph shape.
  if (c < 0x20 || FT_Get_Char_Index(face, c) != 0) return face;
  FontLibrary& library = Library();
  std::lock_guard lock(library.mutex);
  FontFile file;
  if (!library.FallbackFor(c, &file)) return face;
  // Each fallback file is opened once per FontFace, at the same 26.6 size. A failed open is stored
  // as null, so it is not retried.
  const std::string name = file.path + "#" + std::to_string(file.index);
  auto found = std::find_if(fallbacks_.begin(), fallbacks_.end(), [&](const auto& entry) { return entry.first == name; });
  if (found == fallbacks_.end()) {
    FT_Face fallback = nullptr;
    if (FT_New_Face(library.library(), file.path.c_str(), file.index, &fallback) != 0) fallback = nullptr;
    if (fallback) FT_Set_Char_Size(fallback, sizeX_, sizeY_, 72, 72);
    found = fallbacks_.emplace(fallbacks_.end(), name, fallback);
  }
  auto fallback = static_cast<FT_Face>(found->second);
  return fallback && FT_Get_Char_Index(fallback, c) != 0 ? fallback : face;
}

std::shared_ptr<FontFace> OpenFontFace(const LOGFONT& logFont) {
  FontLibrary& library = Library();
  std::lock_guard lock(library.mutex);
  if (!library.library()) return nullptr;
  const FontFile file = library.Match(logFont);

  FT_Face face = nullptr;
  // If the matched file will not open, the fixed fallback file is tried, and null is answered when
  // that fails too.
  if (FT_New_Face(library.library(), file.path.c_str(), file.index, &face) != 0) {
    if (FT_New_Face(library.library(), kFallbackFontFile, 0, &face) != 0) return nullptr;
  }
  const int unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  const int cellUnits = std::max(1, static_cast<int>(face->ascender - face->descender));
  double emY = 0;
  // A negative lfHeight is the em size in pixels. A positive one is the cell height (ascender
  // minus descender), scaled to an em: 16 with 2048 units per em and a 2384-unit cell gives about
  // 13.75. Zero takes the negation of kDefaultFontHeight.
  if (logFont.lfHeight < 0) {
    emY = -logFont.lfHeight;
  } else if (logFont.lfHeight > 0) {
    emY = static_cast<double>(logFont.lfHeight) * unitsPerEm / cellUnits;
  } else {
    emY = -kDefaultFontHeight;
  }
  double emX = emY;
  // A positive lfWidth sets the average character width, taken from the OS/2 table or as half an
  // em: 7 with a 1038-unit average and 2048 units per em gives about 13.81.
  if (logFont.lfWidth > 0) {
    int averageUnits = 0;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->xAvgCharWidth > 0) {
      averageUnits = os2->xAvgCharWidth;
    }
    if (averageUnits <= 0) averageUnits = unitsPerEm / 2;
    emX = static_cast<double>(logFont.lfWidth) * unitsPerEm / averageUnits;
  }
  // Sizes are in 26.6 at 72 dpi, so points equal pixels; the minimum of 1 keeps FreeType from
  // getting a zero size.
  const int sizeX = std::max(1, static_cast<int>(std::lround(emX * 64)));
  const int sizeY = std::max(1, static_cast<int>(std::lround(emY * 64)));
  const int weight = logFont.lfWeight > 0 ? static_cast<int>(logFont.lfWeight) : FW_NORMAL;
  // Synthetic emboldening is used only for semibold or heavier requests whose matched file is not
  // itself bold.
  const bool embolden = weight >= FW_SEMIBOLD && !file.boldFace;

  const auto key = std::make_tuple(file.path, file.index, sizeX, sizeY, weight, embolden, logFont.lfUnderline != 0);
  // The key needs the sizes, which depend on the face's metrics, so the face is opened first and
  // closed again when an equal live face already exists.
  if (auto found = library.faces.find(key); found != library.faces.end()) {
    if (auto shared = found->second.lock()) {
      FT_Done_Face(face);
      return shared;
    }
  }
  FT_Set_Char_Size(face, sizeX, sizeY, 72, 72);

  std::shared_ptr<FontFace> result(new FontFace);
  result->face_ = face;
  result->sizeX_ = sizeX;
  result->sizeY_ = sizeY;
  result->ascent_ = Ceil26(face->size->metrics.ascender);
  result->descent_ = Ceil26(-face->size->metrics.descender);
  result->weight_ = weight;
  result->embolden_ = embolden;
  result->underline_ = logFont.lfUnderline != 0;
  result->maxWidth_ = Ceil26(face->size->metrics.max_advance);
  // The mean advance of the Latin letters, as dialog layouts measure it.
  static const std::u32string kLetters = U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // This rounds half the per-26 mean: letters summing to 338 give 338 / 26 = 13, then (13 + 1) / 2
  // = 7.
  result->averageWidth_ = (result->Measure(kLetters) / 26 + 1) / 2;
  library.faces[key] = result;
  return result;
}

// Failed loads are cached as well, as zero-sized glyphs with no advance. Emboldening is applied to
// the outline in the glyph slot before rendering.
const Glyph& FontFace::GlyphFor(char32_t c) {
  if (auto found = glyphs_.find(c); found != glyphs_.end()) return found->second;
  Glyph glyph;
  auto face = static_cast<FT_Face>(FaceFor(c));
  if (FT_Load_Char(face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0) {
    if (embolden_) FT_GlyphSlot_Embolden(face->glyph);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_LIGHT) == 0) {
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      glyph.width = static_cast<int>(bitmap.width);
      glyph.rows = static_cast<int>(bitmap.rows);
      glyph.left = face->glyph->bitmap_left;
      glyph.top = face->glyph->bitmap_top;
      glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.rows);
      for (int y = 0; y < glyph.rows; ++y) {
        // Rows are stepped by the bitmap's pitch, which may exceed its width.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < glyph.width; ++x) {
          std::uint8_t value = 0;
          if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            // A mono bitmap packs 8 pixels per byte, most significant bit first, and is expanded
            // to 0 or 255; gray bitmaps are copied byte for byte.
            value = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
          } else {
            value = row[x];
          }
          glyph.coverage[static_cast<std::size_t>(y) * glyph.width + x] = value;
        }
      }
    }
    // The 26.6 advance is rounded to the nearest pixel: 600 gives (600 + 32) >> 6 = 9.
    glyph.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
  }
  return glyphs_.emplace(c, std::move(glyph)).first->second;
}

int FontFace::Measure(std::u32string_view text) {
  int width = 0;
  // Measuring renders and caches every glyph it meets, through Advance and GlyphFor.
  for (char32_t c : text) width += Advance(c);
  return width;
}

}  // namespace quillo::win::detail

// Libraries below the window system that keep (and lose) memory for the
// life of the process: fontconfig's configuration, and the D-Bus connection
// SDL opens on a desktop. The leak checker of sanitizer builds leaves them be.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
