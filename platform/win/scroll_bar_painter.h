// Geometry, painting and mouse handling of a vertical scroll bar, shared by
// a window's own bar and the scroll-bar control.
#pragma once

#include <vector>

#include "platform/win/scroll_state.h"
#include "platform/win/types.h"

namespace quillo::win::detail {

struct ScrollGeometry {
  RECT upArrow;
  RECT downArrow;
  RECT track;
  RECT thumb;        // empty when nothing scrolls
};

ScrollGeometry MeasureScrollBar(const RECT& bar, const ScrollState& state);
ScrollPart HitTestScrollBar(const RECT& bar, const ScrollState& state, POINT p);
void PaintScrollBar(HDC dc, const RECT& bar, const ScrollState& state, bool enabled);
// A small filled triangle centred in `box`.
void DrawArrowGlyph(HDC dc, const RECT& box, bool up, COLORREF color);

struct ScrollCommand {
  WORD code;
  int position;
};
// Mouse handling; each answers the commands to send.
std::vector<ScrollCommand> ScrollPress(ScrollState& state, const RECT& bar, POINT p);
std::vector<ScrollCommand> ScrollDrag(ScrollState& state, const RECT& bar, POINT p);
std::vector<ScrollCommand> ScrollRelease(ScrollState& state);

// Clamps the position into the range after a change of range, page or position.
void NormaliseScroll(ScrollState& state);

}  // namespace quillo::win::detail
