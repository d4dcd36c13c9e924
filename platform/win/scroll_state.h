// The state of one scroll bar: a window's own vertical bar or a scroll-bar
// control. Shared by the painter, the hit test and the mouse tracking.
#pragma once

#include "platform/win/types.h"

namespace quillo::win::detail {

struct ScrollState {
  int min = 0;
  int max = 100;
  int page = 0;                  // 0: no page; the thumb then has the bar's width
  int pos = 0;
  int trackPos = 0;              // position while the thumb is dragged
  bool disableNoScroll = false;  // keep the bar, disabled, when nothing scrolls
  bool enabled = true;           // the bar's own enable state
  // Mouse tracking.
  int trackingPart = 0;          // a ScrollPart while the button is held
  int dragOffset = 0;            // pointer offset inside the thumb while dragging

  // True when the range exceeds one page.
  bool CanScroll() const { return max > min && (page == 0 || max - min + 1 > page); }
  int MaxPos() const { return page > 0 ? max - page + 1 : max; }
};

enum ScrollPart { kScrollNone = 0, kScrollUpArrow, kScrollPageUp, kScrollThumb, kScrollPageDown, kScrollDownArrow };

}  // namespace quillo::win::detail
