// Mouse work on a window's own vertical scroll bar.
#pragma once

#include "platform/win/window_object.h"

namespace quillo::win::detail {

void BeginFrameScrollBar(Window& w, POINT screen);
// Mouse messages while the bar is held.
void TrackFrameScrollBar(Window& w, const MSG& msg);
// The bar in screen coordinates.
RECT FrameScrollBarOnScreen(const Window& w);
// Applies a SCROLLINFO-style change to a state; answers the new position.
void ApplyScrollInfo(ScrollState& state, UINT mask, int min, int max, UINT page, int pos);

}  // namespace quillo::win::detail
