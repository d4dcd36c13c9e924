// Text drawing and measuring with the device context's font and colours.
// Texts are UTF-8.
#pragma once

#include <string_view>

#include "platform/win/fonts.h"
#include "platform/win/types.h"

namespace quillo::win {

inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;
inline constexpr UINT DT_EDITCONTROL = 0x2000;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Draws (or with DT_CALCRECT measures, setting the rectangle's right and
// bottom edges) and answers the height of the text. Lines break at "\n";
// DT_WORDBREAK wraps at spaces, and inside a word too long for a line.
// Unless DT_NOPREFIX, "&x" underlines x and "&&" shows "&". Vertical
// centring and bottom alignment apply to single lines only.
int DrawText(HDC dc, std::string_view text, RECT* rect, UINT format);

// One line with its top-left corner at (x, y).
bool TextOut(HDC dc, int x, int y, std::string_view text);
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;
bool ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, std::string_view text);
bool GetTextExtentPoint32(HDC dc, std::string_view text, SIZE* size);
bool GetTextMetrics(HDC dc, TEXTMETRIC* metrics);

}  // namespace quillo::win
