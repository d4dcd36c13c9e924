// Fonts: chosen by height, width, weight and family through fontconfig
// (DejaVu Sans by default) and rendered with FreeType.
#pragma once

#include <string>

#include "platform/win/types.h"

namespace quillo::win {

inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_THIN = 100;
inline constexpr LONG FW_EXTRALIGHT = 200;
inline constexpr LONG FW_LIGHT = 300;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_MEDIUM = 500;
inline constexpr LONG FW_SEMIBOLD = 600;
inline constexpr LONG FW_BOLD = 700;

inline constexpr BYTE FF_DONTCARE = 0x00;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;

struct LOGFONT {
  // < 0: the character height in pixels; > 0: the cell height (ascent plus
  // descent); 0: the default size.
  LONG lfHeight = 0;
  // Average character width in pixels; 0 keeps the face's proportions.
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = FF_DONTCARE;
  std::string lfFaceName;
};

struct TEXTMETRIC {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
};

// Null when no font file can be opened at all.
HFONT CreateFontIndirect(const LOGFONT& logFont);
HFONT CreateFont(int height, int width, int weight, BYTE pitchAndFamily = FF_DONTCARE, const std::string& face = {});

// The pixel height of the default user-interface font.
inline constexpr LONG kDefaultFontHeight = -11;

}  // namespace quillo::win
