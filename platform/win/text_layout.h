// Breaking a text into lines for drawing and measuring.
#pragma once

#include <string_view>
#include <vector>

#include "platform/win/font_face.h"

namespace quillo::win::detail {

struct TextLine {
  std::size_t start = 0;   // into the processed text
  std::size_t length = 0;  // trailing spaces of a wrapped line excluded
  int width = 0;
};

struct LaidOutText {
  std::u32string text;          // "&" prefixes removed unless told not to
  std::size_t underline = std::u32string::npos;  // the character after a single "&"
  std::vector<TextLine> lines;
  int width = 0;                // of the widest line
};

// `wrapWidth` < 0: no wrapping. With `singleLine`, line breaks become spaces.
LaidOutText LayOutText(FontFace& face, std::string_view utf8, int wrapWidth, bool singleLine, bool prefixes);

}  // namespace quillo::win::detail
