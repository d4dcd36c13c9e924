/*
 * Converts UTF-8 to code points, optionally strips "&" prefixes, then breaks the result into
 * lines. It makes one or more lines per newline-separated paragraph, wrapped at spaces when a
 * non-negative wrap width is given. Line records are offsets into out.text, the processed text, so
 * callers must draw from it and not from the input.
 */
#include "platform/win/text_layout.h"

#include <algorithm>

namespace quillo::win::detail {

namespace {

void ProcessPrefixes(std::u32string& text, std::size_t* underline) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "&&" yields one literal "&", "&x" drops the "&" and records where x lands (the first such
    // only), and a lone final "&" stays as text. Example: "Save &As" becomes "Save As" with
    // underline 5.
    if (text[i] == U'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != U'&' && *underline == std::u32string::npos) *underline = out.size();
    }
    out.push_back(text[i]);
  }
  text = std::move(out);
}

int Width(FontFace& face, const std::u32string& text, std::size_t start, std::size_t length) {
  return face.Measure(std::u32string_view(text).substr(start, length));
}

void WrapParagraph(FontFace& face, const std::u32string& text, std::size_t begin, std::size_t end, int wrapWidth,
                   std::vector<TextLine>& lines) {
  if (begin == end) {
    lines.push_back(TextLine{begin, 0, 0});
    return;
  }
  std::size_t pos = begin;
  while (pos < end) {
    const std::size_t lineStart = pos;
    std::size_t lastSpace = std::u32string::npos;
    int width = 0;
    std::size_t i = pos;
    std::size_t lineEnd = end;
    std::size_t next = end;
    for (; i < end; ++i) {
      const int advance = face.Advance(text[i]);
      if (text[i] == U' ') lastSpace = i;
      // A line always takes at least one character, and a space never forces a break, so extra
      // spaces hang past the width.
      if (width + advance > wrapWidth && i > lineStart && text[i] != U' ') {
        if (lastSpace != std::u32string::npos && lastSpace > lineStart) {
          lineEnd = lastSpace;
          next = lastSpace + 1;
        } else {
          // With no earlier space on the line, the word is cut at the character that overflows.
          lineEnd = i;  // a word longer than the line
          next = i;
        }
        break;
      }
      width += advance;
    }
    std::size_t trimmed = lineEnd;
    while (trimmed > lineStart && text[trimmed - 1] == U' ') --trimmed;
    // The paragraph's last line breaks with i == end and keeps its trailing spaces.
    if (i == end) trimmed = lineEnd;  // the paragraph's own trailing spaces stay
    lines.push_back(TextLine{lineStart, trimmed - lineStart, Width(face, text, lineStart, trimmed - lineStart)});
    if (next >= end) break;
    while (next < end && text[next] == U' ' && next != lineStart) ++next;
    pos = next;
  }
}

}  // namespace

LaidOutText LayOutText(FontFace& face, std::string_view utf8, int wrapWidth, bool singleLine, bool prefixes) {
  LaidOutText out;
  out.text = ToCodePoints(utf8);
  if (prefixes) ProcessPrefixes(out.text, &out.underline);
  if (singleLine) {
    std::replace(out.text.begin(), out.text.end(), U'\n', U' ');
    std::replace(out.text.begin(), out.text.end(), U'\r', U' ');
    out.lines.push_back(TextLine{0, out.text.size(), face.Measure(out.text)});
  } else {
    std::size_t begin = 0;
    for (;;) {
      std::size_t end = out.text.find(U'\n', begin);
      const bool last = end == std::u32string::npos;
      if (last) end = out.text.size();
      std::size_t paragraphEnd = end;
      // A "\r" before the "\n" is left out of the line but stays in out.text.
      if (paragraphEnd > begin && out.text[paragraphEnd - 1] == U'\r') --paragraphEnd;
      if (wrapWidth >= 0) {
        // A wrap width of 0 is raised to 1, which gives roughly one character per line.
        WrapParagraph(face, out.text, begin, paragraphEnd, std::max(wrapWidth, 1), out.lines);
      } else {
        out.lines.push_back(TextLine{begin, paragraphEnd - begin, Width(face, out.text, begin, paragraphEnd - begin)});
      }
      if (last) break;
      begin = end + 1;
    }
  }
  for (const TextLine& line : out.lines) out.width = std::max(out.width, line.width);
  return out;
}

}  // namespace quillo::win::detail
