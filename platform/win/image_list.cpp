/*
 * Keeps fixed-size images as 0xAARRGGBB cells in a vector, where an image's index is its position,
 * so removing one shifts the later indices down. Icons are scaled to the cell size by
 * nearest-neighbour sampling. Bitmaps are cut into a row of cells, with an optional mask that
 * makes pixels transparent. Drawing alpha-blends a cell into the DC's target within its clip.
 */
#include "platform/win/image_list.h"

#include <vector>

#include "platform/win/gdi_objects.h"
#include "platform/win/render.h"
#include "platform/win/resources.h"

namespace quillo::win {

// Every entry in images has exactly width by height pixels.
class ImageList {
 public:
  int width = 16;
  int height = 16;
  std::vector<Image> images;  // 0xAARRGGBB
};

namespace {

// Nearest-neighbour sampling: for a 32-pixel source and a 16-pixel cell, x=5 reads source column
// 5*32/16 = 10. An empty source gives a fully transparent cell of the target size.
Image Scaled(const Image& source, int width, int height) {
  Image out(width, height, 0);
  if (source.width <= 0 || source.height <= 0) return out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out.At(x, y) = source.At(x * source.width / width, y * source.height / height);
  }
  return out;
}

}  // namespace

// The flag and grow arguments are ignored; initial only reserves capacity, at least 1.
HIMAGELIST ImageList_Create(int cx, int cy, UINT, int initial, int) {
  if (cx <= 0 || cy <= 0) return nullptr;
  auto* list = new ImageList;
  list->width = cx;
  list->height = cy;
  list->images.reserve(static_cast<std::size_t>(initial > 0 ? initial : 1));
  return list;
}

bool ImageList_Destroy(HIMAGELIST list) {
  if (!list) return false;
  delete list;
  return true;
}

int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }

// A negative index appends and answers the new index; an index past the end answers -1 and adds
// nothing.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  if (!list || !icon) return -1;
  Image image = Scaled(icon->image, list->width, list->height);
  if (index < 0) {
    list->images.push_back(std::move(image));
    return static_cast<int>(list->images.size()) - 1;
  }
  if (index >= static_cast<int>(list->images.size())) return -1;
  list->images[static_cast<std::size_t>(index)] = std::move(image);
  return index;
}

// Example: a 48-pixel-wide bitmap with 16-pixel cells adds 3 cells; spare columns narrower than a
// cell are dropped, and a bitmap narrower than one cell adds none, answering -1. Cell rows below
// the bitmap stay transparent. A mask pixel with nonzero colour makes the cell pixel transparent,
// and mask pixels outside the mask count as opaque. Opaque pixels get alpha 0xFF. On success the
// index of the first added cell is returned.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  if (!list || !image) return -1;
  const int first = static_cast<int>(list->images.size());
  const Image& pixels = image->image;
  for (int left = 0; left + list->width <= pixels.width; left += list->width) {
    Image cell(list->width, list->height, 0);
    for (int y = 0; y < list->height && y < pixels.height; ++y) {
      for (int x = 0; x < list->width; ++x) {
        const bool transparent = mask && mask->image.Contains(left + x, y) && (mask->image.At(left + x, y) & 0xFFFFFF) != 0;
        cell.At(x, y) = transparent ? 0 : (0xFF000000u | (pixels.At(left + x, y) & 0xFFFFFFu));
      }
    }
    list->images.push_back(std::move(cell));
  }
  return static_cast<int>(list->images.size()) > first ? first : -1;
}

// A negative index empties the whole list.
bool ImageList_Remove(HIMAGELIST list, int index) {
  if (!list) return false;
  if (index < 0) {
    list->images.clear();
    return true;
  }
  if (index >= static_cast<int>(list->images.size())) return false;
  list->images.erase(list->images.begin() + index);
  return true;
}

int ImageList_GetImageCount(HIMAGELIST list) { return list ? static_cast<int>(list->images.size()) : 0; }

bool ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  if (!list) return false;
  if (cx) *cx = list->width;
  if (cy) *cy = list->height;
  return true;
}

// The style flags are ignored. The destination is moved by the DC origin from device to target
// coordinates; a DC without a target fails.
bool ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT) {
  if (!list || !dc || !dc->target || index < 0 || index >= static_cast<int>(list->images.size())) return false;
  detail::BlendImage(*dc->target, dc->clip, Offset(RECT{x, y, x + list->width, y + list->height}, dc->origin.x, dc->origin.y),
                     list->images[static_cast<std::size_t>(index)]);
  return true;
}

}  // namespace quillo::win
