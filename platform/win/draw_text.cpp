/*
 * Draws and measures UTF-8 text through a device context, using the face of the DC's selected font
 * or of the stock DEFAULT_GUI_FONT. DrawText lays the text out into lines with LayOutText, then
 * for each line applies the ellipsis and horizontal alignment and hands its glyph range to
 * DrawRun. DrawRun fills an opaque background, blends each glyph's coverage mask in the text
 * colour and draws underlines. TextOut and ExtTextOut skip layout and draw the whole string as one
 * run. Positions are taken relative to the DC origin, which is added before touching the target,
 * and every fill is cut to a clip rectangle.
 */
#include "platform/win/draw_text.h"

#include <algorithm>

#include "platform/win/gdi.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/render.h"
#include "platform/win/text_layout.h"

namespace quillo::win {

namespace {

// With a null DC or no font selected, the stock DEFAULT_GUI_FONT is used, so measuring works
// without a real DC; the result is null only when that font has no face.
detail::FontFace* FaceOf(HDC dc) {
  HFONT font = dc && dc->font ? dc->font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  return font ? font->face.get() : nullptr;
}

// An underlined font underlines every glyph of a run, unlike the single "&x" prefix underline
// passed to DrawRun.
bool UnderlinedFont(HDC dc) { return dc && dc->font && dc->font->logFont.lfUnderline; }

// Draws glyphs [start, start + length) with the top of the cell at (x, y) in
// device coordinates; `underline` is an index into `text` or npos.
void DrawRun(HDC dc, detail::FontFace& face, const std::u32string& text, std::size_t start, std::size_t length, int x, int y,
             const RECT& clip, std::size_t underline) {
  // Glyphs hang from the baseline, y + ascent: with y 10 and ascent 12 the baseline is 22, and a
  // glyph whose top is 9 starts its rows at 13.
  const std::uint32_t color = detail::ToPixel(dc->textColor);
  const int baseline = y + face.ascent();
  // The background spans the measured run and the full cell height, and is filled before any glyph
  // so the glyphs blend over it.
  if (dc->bkMode == OPAQUE) {
    const int width = face.Measure(std::u32string_view(text).substr(start, length));
    detail::FillSolid(*dc->target, clip, Offset(RECT{x, y, x + width, y + face.height()}, dc->origin.x, dc->origin.y),
                      detail::ToPixel(dc->bkColor));
  }
  int pen = x;
  for (std::size_t i = start; i < start + length; ++i) {
    const detail::Glyph& glyph = face.GlyphFor(text[i]);
    if (!glyph.coverage.empty()) {
      detail::BlendMask(*dc->target, clip, dc->origin.x + pen + glyph.left, dc->origin.y + baseline - glyph.top,
                        glyph.coverage.data(), glyph.width, glyph.rows, glyph.width, color);
    }
    // The underline is one pixel high, one row below the baseline, and as wide as the glyph's
    // advance.
    if (i == underline || UnderlinedFont(dc)) {
      detail::FillSolid(*dc->target, clip,
                        Offset(RECT{pen, baseline + 1, pen + glyph.advance, baseline + 2}, dc->origin.x, dc->origin.y), color);
    }
    pen += glyph.advance;
  }
}

// Cuts a line so that it and "..." fit `width`.
void AddEllipsis(detail::FontFace& face, detail::LaidOutText& laid, detail::TextLine& line, int width) {
  // Lines that already fit are left alone. Otherwise code points are dropped from the end until
  // the kept prefix plus "..." fits; keep can reach 0, leaving only the dots.
  if (line.width <= width) return;
  const int dots = face.Measure(U"...");
  std::size_t keep = line.length;
  while (keep > 0 && face.Measure(std::u32string_view(laid.text).substr(line.start, keep)) + dots > width) --keep;
  laid.text.replace(line.start + keep, line.length - keep, U"...");
  line.length = keep + 3;
  line.width = face.Measure(std::u32string_view(laid.text).substr(line.start, line.length));
}

}  // namespace

int DrawText(HDC dc, std::string_view text, RECT* rect, UINT format) {
  if (!dc || !rect) return 0;
  detail::FontFace* face = FaceOf(dc);
  if (!face) return 0;
  const bool singleLine = (format & DT_SINGLELINE) != 0;
  const int boxWidth = rect->right - rect->left;
  // -1 turns wrapping off; DT_WORDBREAK only wraps when DT_SINGLELINE is not set.
  const int wrap = (!singleLine && (format & DT_WORDBREAK)) ? boxWidth : -1;
  detail::LaidOutText laid = detail::LayOutText(*face, text, wrap, singleLine, !(format & DT_NOPREFIX));
  const int lineHeight = face->height();
  // For example, three lines at 15 pixels each give 45.
  const int height = lineHeight * static_cast<int>(laid.lines.size());
  if (format & DT_CALCRECT) {
    // Only right and bottom change: the width is that of the widest laid-out line, and nothing is
    // drawn or ellipsized.
    rect->right = rect->left + laid.width;
    rect->bottom = rect->top + height;
    return height;
  }
  // Without a target the height is still answered, so callers measuring through such a DC get the
  // same result.
  if (!dc->target) return height;
  RECT clip = dc->clip;
  // DT_NOCLIP lets text spill past the rectangle, but never past the DC's own clip.
  if (!(format & DT_NOCLIP)) clip = Intersect(clip, Offset(*rect, dc->origin.x, dc->origin.y));
  int y = rect->top;
  if (singleLine) {
    // Centring in a 40-pixel box with 15-pixel lines gives y = top + 12, the odd pixel going
    // below.
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
  }
  for (detail::TextLine& line : laid.lines) {
    if (format & DT_END_ELLIPSIS) AddEllipsis(*face, laid, line, boxWidth);
    int x = rect->left;
    // Centring a 60-pixel line in a 100-pixel box gives left + 20. DT_RIGHT is checked afterwards,
    // so it wins when both flags are set.
    if (format & DT_CENTER) x = rect->left + (boxWidth - line.width) / 2;
    if (format & DT_RIGHT) x = rect->right - line.width;
    DrawRun(dc, *face, laid.text, line.start, line.length, x, y, clip, laid.underline);
    y += lineHeight;
  }
  return height;
}

bool TextOut(HDC dc, int x, int y, std::string_view text) { return ExtTextOut(dc, x, y, 0, nullptr, text); }

// Unlike DrawText, this fails without a drawing target. y is the top of the cell, not the
// baseline, and no prefixes or line breaks are handled.
bool ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, std::string_view text) {
  if (!dc || !dc->target) return false;
  detail::FontFace* face = FaceOf(dc);
  if (!face) return false;
  // ETO_OPAQUE fills the whole rectangle whatever the background mode is; DrawRun still fills
  // behind the glyphs when the mode is OPAQUE.
  if ((options & ETO_OPAQUE) && rect) FillSolidRect(dc, *rect, dc->bkColor);
  RECT clip = dc->clip;
  if ((options & ETO_CLIPPED) && rect) clip = Intersect(clip, Offset(*rect, dc->origin.x, dc->origin.y));
  const std::u32string points = detail::ToCodePoints(text);
  DrawRun(dc, *face, points, 0, points.size(), x, y, clip, std::u32string::npos);
  return true;
}

bool GetTextExtentPoint32(HDC dc, std::string_view text, SIZE* size) {
  detail::FontFace* face = FaceOf(dc);
  if (!face || !size) return false;
  // Because the width is the sum of whole-pixel advances, it matches exactly how far DrawRun moves
  // the pen.
  size->cx = face->Measure(detail::ToCodePoints(text));
  size->cy = face->height();
  return true;
}

bool GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
  detail::FontFace* face = FaceOf(dc);
  if (!face || !metrics) return false;
  *metrics = TEXTMETRIC{};
  metrics->tmHeight = face->height();
  metrics->tmAscent = face->ascent();
  metrics->tmDescent = face->descent();
  metrics->tmAveCharWidth = face->averageWidth();
  metrics->tmMaxCharWidth = face->maxWidth();
  metrics->tmWeight = face->weight();
  return true;
}

}  // namespace quillo::win
