// Invalidation and frame painting used inside the window system.
#pragma once

#include "platform/win/window_object.h"

namespace quillo::win::detail {

// Adds `clientRect` (client coordinates) to the window's update area and to
// the matching parts of its visible descendants.
void InvalidateClient(Window& w, RECT clientRect, bool erase);
// The whole window, frame included, and its descendants.
void InvalidateWhole(Window& w);
// Repaints what lay under a child window in its parent (after a hide or move).
void InvalidateParentArea(Window& w, const RECT& rectInParent);
void MarkScreenChanged();
// Draws the frame (border, caption, scroll bar) of a window whose frame is due.
void PaintFrame(Window& w);
// Gives a top-level window a surface of its current size.
void ResizeSurface(Window& w);
// The next window with a due update (frames are drawn on the way); null when none.
Window* NextWindowToPaint();

}  // namespace quillo::win::detail
