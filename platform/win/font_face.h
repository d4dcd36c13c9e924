// A FreeType face at one pixel size, with its rendered glyphs cached.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win/fonts.h"

namespace quillo::win::detail {

struct Glyph {
  int width = 0;
  int rows = 0;
  int left = 0;      // from the pen position to the bitmap's left edge
  int top = 0;       // from the baseline up to the bitmap's top edge
  int advance = 0;   // whole pixels
  std::vector<std::uint8_t> coverage;
};

class FontFace {
 public:
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  int ascent() const { return ascent_; }
  int descent() const { return descent_; }
  int height() const { return ascent_ + descent_; }
  int averageWidth() const { return averageWidth_; }
  int maxWidth() const { return maxWidth_; }
  int weight() const { return weight_; }

  const Glyph& GlyphFor(char32_t c);
  int Advance(char32_t c) { return GlyphFor(c).advance; }
  int Measure(std::u32string_view text);

 private:
  friend std::shared_ptr<FontFace> OpenFontFace(const LOGFONT& logFont);
  FontFace() = default;
  // The face that draws `c`: this one, or a font fontconfig finds for a
  // character this one lacks (Chinese in a DejaVu face, say).
  void* FaceFor(char32_t c);

  void* face_ = nullptr;  // FT_Face
  int sizeX_ = 0;         // 26.6 points at 72 dpi, for the fallback faces
  int sizeY_ = 0;
  std::vector<std::pair<std::string, void*>> fallbacks_;  // file#index, FT_Face
  int ascent_ = 0;
  int descent_ = 0;
  int averageWidth_ = 0;
  int maxWidth_ = 0;
  int weight_ = 400;
  bool embolden_ = false;
  bool underline_ = false;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

// Faces are shared between fonts of the same file and size. Null when no font can be opened.
std::shared_ptr<FontFace> OpenFontFace(const LOGFONT& logFont);

// UTF-8 to code points (malformed bytes become U+FFFD).
std::u32string ToCodePoints(std::string_view utf8);

}  // namespace quillo::win::detail
