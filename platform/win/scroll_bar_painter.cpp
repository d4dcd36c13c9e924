/*
 * Lays out, hit-tests, paints and mouse-tracks a vertical scroll bar described by a ScrollState.
 * MeasureScrollBar is the one source of layout: hit testing, painting, pressing and dragging each
 * recompute it from the same bar rectangle and state, so they agree on where the thumb is. A press
 * records the part in trackingPart, a drag only moves trackPos while the thumb is held, and a
 * release answers the closing commands and sets trackingPart back to kScrollNone.
 */
#include "platform/win/scroll_bar_painter.h"

#include <algorithm>

#include "platform/win/gdi.h"
#include "platform/win/messages.h"

namespace quillo::win::detail {

namespace {
// The thumb is never shorter than this unless the track itself is.
constexpr int kMinimumThumb = 8;
}

// Example: min 0, max 99, page 30 gives MaxPos 70, so pos 90 becomes 70; a page of 120 becomes
// 100. The upper bound is never below min.
void NormaliseScroll(ScrollState& state) {
  if (state.page < 0) state.page = 0;
  if (state.page > state.max - state.min + 1) state.page = std::max(0, state.max - state.min + 1);
  state.pos = std::clamp(state.pos, state.min, std::max(state.min, state.MaxPos()));
}

ScrollGeometry MeasureScrollBar(const RECT& bar, const ScrollState& state) {
  ScrollGeometry g;
  const int width = RectWidth(bar);
  const int height = RectHeight(bar);
  // Arrows are square on a tall bar; on a short one each takes half the height, leaving no track:
  // 13 wide and 20 tall gives arrows of 10 and track 0.
  const int arrow = std::min(width, height / 2);
  g.upArrow = RECT{bar.left, bar.top, bar.right, bar.top + arrow};
  g.downArrow = RECT{bar.left, bar.bottom - arrow, bar.right, bar.bottom};
  g.track = RECT{bar.left, bar.top + arrow, bar.right, bar.bottom - arrow};
  const int trackLength = RectHeight(g.track);
  if (!state.CanScroll() || trackLength <= 0) return g;
  const int range = state.max - state.min + 1;
  // Example: track 200, page 30, range 100 gives a thumb of 60. Without a page the thumb is as
  // long as the bar is wide.
  int thumbLength = state.page > 0 ? static_cast<int>(static_cast<long long>(trackLength) * state.page / range) : width;
  thumbLength = std::clamp(thumbLength, std::min(kMinimumThumb, trackLength), trackLength);
  const int movable = trackLength - thumbLength;
  const int span = state.MaxPos() - state.min;
  const int pos = state.trackingPart == kScrollThumb ? state.trackPos : state.pos;
  // Example: track 200, thumb 60 gives movable 140; span 70 and pos 35 put the thumb 70 down the
  // track. While dragging, trackPos is used so the thumb follows the pointer.
  const int offset = span > 0 ? static_cast<int>(static_cast<long long>(movable) * (pos - state.min) / span) : 0;
  g.thumb = RECT{bar.left, g.track.top + offset, bar.right, g.track.top + offset + thumbLength};
  return g;
}

ScrollPart HitTestScrollBar(const RECT& bar, const ScrollState& state, POINT p) {
  if (!PtInRect(bar, p)) return kScrollNone;
  const ScrollGeometry g = MeasureScrollBar(bar, state);
  if (PtInRect(g.upArrow, p)) return kScrollUpArrow;
  if (PtInRect(g.downArrow, p)) return kScrollDownArrow;
  // Without a thumb, clicks in the track hit nothing.
  if (IsRectEmpty(g.thumb)) return kScrollNone;
  if (PtInRect(g.thumb, p)) return kScrollThumb;
  return p.y < g.thumb.top ? kScrollPageUp : kScrollPageDown;
}

void DrawArrowGlyph(HDC dc, const RECT& box, bool up, COLORREF color) {
  const int cx = (box.left + box.right) / 2;
  // Rows are a quarter of the box's smaller side, at least 2; row i is 2 * half + 1 pixels wide,
  // so the up triangle widens downward.
  const int rows = std::max(2, std::min(RectWidth(box), RectHeight(box)) / 4);
  const int top = (box.top + box.bottom - rows) / 2;
  for (int i = 0; i < rows; ++i) {
    const int half = up ? i : rows - 1 - i;
    FillSolidRect(dc, RECT{cx - half, top + i, cx + half + 1, top + i + 1}, color);
  }
}

void PaintScrollBar(HDC dc, const RECT& bar, const ScrollState& state, bool enabled) {
  const ScrollGeometry g = MeasureScrollBar(bar, state);
  // Arrows are always drawn, with gray glyphs when inactive; the thumb only when active. A held
  // arrow is filled with the shadow colour.
  const bool active = enabled && state.CanScroll();
  FillSolidRect(dc, bar, GetSysColor(COLOR_SCROLLBAR));
  const COLORREF glyph = active ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
  // The brush is created for each paint and deleted at the end.
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  for (const RECT* arrow : {&g.upArrow, &g.downArrow}) {
    const bool pressed = (arrow == &g.upArrow && state.trackingPart == kScrollUpArrow) ||
                         (arrow == &g.downArrow && state.trackingPart == kScrollDownArrow);
    FillSolidRect(dc, *arrow, pressed ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNFACE));
    FrameRect(dc, arrow, frame);
    DrawArrowGlyph(dc, *arrow, arrow == &g.upArrow, glyph);
  }
  if (active && !IsRectEmpty(g.thumb)) {
    FillSolidRect(dc, g.thumb, GetSysColor(COLOR_BTNFACE));
    FrameRect(dc, &g.thumb, frame);
  }
  DeleteObject(frame);
}

std::vector<ScrollCommand> ScrollPress(ScrollState& state, const RECT& bar, POINT p) {
  const ScrollPart part = HitTestScrollBar(bar, state, p);
  state.trackingPart = part;
  switch (part) {
    case kScrollUpArrow: return {{SB_LINEUP, 0}};
    case kScrollDownArrow: return {{SB_LINEDOWN, 0}};
    case kScrollPageUp: return {{SB_PAGEUP, 0}};
    case kScrollPageDown: return {{SB_PAGEDOWN, 0}};
    // dragOffset keeps the grab point inside the thumb, and trackPos starts at pos; no command
    // goes out until the pointer moves.
    case kScrollThumb: {
      const ScrollGeometry g = MeasureScrollBar(bar, state);
      state.dragOffset = p.y - g.thumb.top;
      state.trackPos = state.pos;
      return {};
    }
    // A miss stores kScrollNone, so nothing is tracked.
    default: return {};
  }
}

std::vector<ScrollCommand> ScrollDrag(ScrollState& state, const RECT& bar, POINT p) {
  if (state.trackingPart != kScrollThumb) return {};
  const ScrollGeometry g = MeasureScrollBar(bar, state);
  const int movable = RectHeight(g.track) - RectHeight(g.thumb);
  const int span = state.MaxPos() - state.min;
  // The thumb top is kept inside the track.
  const int top = std::clamp(static_cast<int>(p.y) - state.dragOffset, static_cast<int>(g.track.top), static_cast<int>(g.track.top) + movable);
  // Rounds to the nearest position: movable 140, span 70 and a top 71 below the track start give
  // (71 * 70 + 70) / 140 = 36.
  const int pos = movable > 0 ? state.min + static_cast<int>((static_cast<long long>(top - g.track.top) * span + movable / 2) / movable) : state.min;
  if (pos == state.trackPos) return {};
  state.trackPos = pos;
  return {{SB_THUMBTRACK, pos}};
}

// A thumb drag ends with SB_THUMBPOSITION then SB_ENDSCROLL; an arrow or page press ends with
// SB_ENDSCROLL alone; no tracking gives nothing.
std::vector<ScrollCommand> ScrollRelease(ScrollState& state) {
  std::vector<ScrollCommand> commands;
  if (state.trackingPart == kScrollThumb) commands.push_back({SB_THUMBPOSITION, state.trackPos});
  if (state.trackingPart != kScrollNone) commands.push_back({SB_ENDSCROLL, 0});
  state.trackingPart = kScrollNone;
  return commands;
}

}  // namespace quillo::win::detail
