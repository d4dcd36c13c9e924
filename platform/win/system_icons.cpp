/*
 * Draws the four message-box icons from geometry rather than loading images, and caches each one
 * as an Icon the first time its id is requested. Each icon is a lambda that says whether a point
 * lies inside it and what colour the point has. Render samples that lambda 16 times per pixel and
 * turns the share of hits into alpha, which gives smooth edges. SystemIcon hands out pointers
 * owned by a map that is never freed, and IsSystemIcon lets callers recognise those shared
 * handles.
 */
#include "platform/win/system_icons.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "platform/win/gdi_objects.h"
#include "platform/win/resources.h"

namespace quillo::win::detail {

namespace {

constexpr int kSize = 32;

// Projects P onto line AB, clamps the parameter to the segment's ends and returns the gap to that
// nearest point; a zero-length segment measures to A. Example: P (16, 10), A (10, 10), B (22, 22)
// give t = 72 / 288 = 0.25, nearest point (13, 13), distance about 4.24.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax;
  const double dy = by - ay;
  const double lengthSquared = dx * dx + dy * dy;
  double t = lengthSquared > 0 ? ((px - ax) * dx + (py - ay) * dy) / lengthSquared : 0;
  t = std::fmax(0, std::fmin(1, t));
  const double cx = ax + t * dx - px;
  const double cy = ay + t * dy - py;
  return std::sqrt(cx * cx + cy * cy);
}

// Paints with 4 x 4 supersampling: `shape` tells the colour at a point, or
// answers false outside the icon.
Image Render(const std::function<bool(double, double, std::uint32_t*)>& shape) {
  Image image(kSize, kSize, 0);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      unsigned r = 0, g = 0, b = 0, hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          std::uint32_t colour = 0;
          // Samples sit at the centres of a 4 x 4 grid inside the pixel, at offsets 0.125, 0.375,
          // 0.625 and 0.875.
          if (!shape(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4, &colour)) continue;
          r += (colour >> 16) & 0xFF;
          g += (colour >> 8) & 0xFF;
          b += colour & 0xFF;
          ++hits;
        }
      }
      if (hits == 0) continue;
      // Coverage becomes alpha (8 of 16 hits gives 127, all 16 give 255), while the colour
      // averages only the hit samples, so edges fade out without darkening.
      const std::uint32_t alpha = hits * 255 / 16;
      image.At(x, y) = (alpha << 24) | ((r / hits) << 16) | ((g / hits) << 8) | (b / hits);
    }
  }
  return image;
}

bool InCircle(double x, double y) { return (x - 16) * (x - 16) + (y - 16) * (y - 16) <= 14.5 * 14.5; }

Image Information() {
  return Render([](double x, double y, std::uint32_t* c) {
    if (!InCircle(x, y)) return false;
    const bool dot = (x - 16) * (x - 16) + (y - 9) * (y - 9) <= 2.4 * 2.4;
    const bool stem = x >= 14 && x <= 18 && y >= 13 && y <= 25;
    *c = (dot || stem) ? 0xFFFFFF : 0x1E64C8;
    return true;
  });
}

Image Question() {
  return Render([](double x, double y, std::uint32_t* c) {
    if (!InCircle(x, y)) return false;
    const double ring = std::sqrt((x - 16) * (x - 16) + (y - 11) * (y - 11));
    // Cutting out the quarter where x < 16 and y > 11 leaves the hook's curve open at the lower
    // left.
    const bool hook = ring >= 3.2 && ring <= 6.2 && !(x < 16 && y > 11);
    const bool stem = x >= 14.3 && x <= 17.7 && y >= 15 && y <= 20;
    const bool dot = (x - 16) * (x - 16) + (y - 24) * (y - 24) <= 2.2 * 2.2;
    *c = (hook || stem || dot) ? 0xFFFFFF : 0x1E64C8;
    return true;
  });
}

Image Exclamation() {
  return Render([](double x, double y, std::uint32_t* c) {
    // Triangle (16, 2) - (30.5, 29) - (1.5, 29).
    if (y > 29 || y < 2) return false;
    // The half-width grows linearly from 0 at the apex (y 2) to 14.5 at the base (y 29); at y 15.5
    // it is 7.25.
    const double half = (y - 2) * 14.5 / 27;
    if (x < 16 - half || x > 16 + half) return false;
    const bool bar = x >= 14.5 && x <= 17.5 && y >= 10 && y <= 21;
    const bool dot = (x - 16) * (x - 16) + (y - 25) * (y - 25) <= 2 * 2;
    *c = (bar || dot) ? 0x000000 : 0xF0C814;
    return true;
  });
}

Image Stop() {
  return Render([](double x, double y, std::uint32_t* c) {
    if (!InCircle(x, y)) return false;
    const bool cross = SegmentDistance(x, y, 10, 10, 22, 22) <= 2.2 || SegmentDistance(x, y, 22, 10, 10, 22) <= 2.2;
    *c = cross ? 0xFFFFFF : 0xC81E1E;
    return true;
  });
}

std::map<int, std::unique_ptr<Icon>>& Icons() {
  // The map is allocated on the heap and never deleted, so icons already handed out are never
  // freed, even during static destruction at exit.
  static auto* icons = new std::map<int, std::unique_ptr<Icon>>;
  return *icons;
}

}  // namespace

HICON SystemIcon(int id) {
  auto& icons = Icons();
  if (auto found = icons.find(id); found != icons.end()) return found->second.get();
  Image image;
  switch (id) {
    case IDI_ASTERISK: image = Information(); break;
    case IDI_QUESTION: image = Question(); break;
    case IDI_EXCLAMATION: image = Exclamation(); break;
    case IDI_HAND: image = Stop(); break;
    // Unknown ids return null and leave the cache unchanged.
    default: return nullptr;
  }
  return icons.emplace(id, std::make_unique<Icon>(std::move(image))).first->second.get();
}

bool IsSystemIcon(HICON icon) {
  for (const auto& [id, stored] : Icons()) {
    if (stored.get() == icon) return true;
  }
  return false;
}

}  // namespace quillo::win::detail
