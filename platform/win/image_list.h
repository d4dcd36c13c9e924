// Image lists: equally sized icons drawn by index (list views, owner-drawn buttons).
#pragma once

#include "platform/win/types.h"

namespace quillo::win {

inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR = 0x0000;
inline constexpr UINT ILC_COLOR32 = 0x0020;
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
bool ImageList_Destroy(HIMAGELIST list);
// Answers the new image's index, or -1. The icon is scaled to the list's size.
int ImageList_AddIcon(HIMAGELIST list, HICON icon);
// index -1 appends.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
// A bitmap cut into images of the list's width; pixels of the mask's white are transparent.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// index -1 removes every image.
bool ImageList_Remove(HIMAGELIST list, int index);
int ImageList_GetImageCount(HIMAGELIST list);
bool ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
bool ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);

}  // namespace quillo::win
