/*
 * Draws the program's pictures in code. Shapes are predicates on a design grid, Painter turns them
 * into edge-smoothed fills on a win::Image, and the Draw functions compose shapes into button
 * faces, indicator bitmaps and 16-pixel icons. Shapes combine through Minus and Union. Each Fill
 * samples every pixel 25 times and blends the colour by the share of samples inside. Images with
 * an alpha channel start transparent and blend source over destination, while opaque ones mix into
 * the colour already there. RegisterQuilloArtwork renders each bitmap and icon and registers it by
 * id; the disabled icons are greyed copies of the enabled ones.
 */
#include "app/artwork.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/win/resources.h"

namespace quillo {

using win::Image;

namespace {

// A shape on the design grid: true for the points inside it.
using Shape = std::function<bool(double x, double y)>;

struct Point {
  double x, y;
};

// Draws on an image whose pixels are `scale` design units wide. Each pixel
// is sampled 5 x 5 times; the share of samples inside a shape is its cover.
class Painter {
 public:
  // A design coordinate is the pixel position divided by scale, so scale is pixels per unit: 1.0
  // maps the 16-unit grid to 16 pixels, 2.0 to 32.
  Painter(Image& image, double scale, bool withAlpha) : image_(image), scale_(scale), alpha_(withAlpha) {}

  void Fill(const Shape& shape, std::uint32_t rgb, double opacity = 1.0) {
    constexpr int kSamples = 5;
    for (int py = 0; py < image_.height; ++py) {
      for (int px = 0; px < image_.width; ++px) {
        int inside = 0;
        for (int sy = 0; sy < kSamples; ++sy) {
          for (int sx = 0; sx < kSamples; ++sx) {
            // Samples sit at the centres of a 5 x 5 sub-grid, e.g. the first sample of pixel (3,
            // 0) at scale 1 is x = 3.1, y = 0.1.
            const double x = (px + (sx + 0.5) / kSamples) / scale_;
            const double y = (py + (sy + 0.5) / kSamples) / scale_;
            if (shape(x, y)) ++inside;
          }
        }
        // Pixels with no sample inside are left untouched; a pixel with 13 of 25 samples inside
        // blends at opacity * 0.52.
        if (inside) Blend(image_.At(px, py), rgb, opacity * inside / (kSamples * kSamples));
      }
    }
  }

  // A vertical gradient over the whole image, top colour to bottom colour.
  void Gradient(std::uint32_t top, std::uint32_t bottom) {
    for (int y = 0; y < image_.height; ++y) {
      // t runs from 0 on the top row to 1 on the bottom row; a one-row image takes only the top
      // colour.
      const double t = image_.height > 1 ? static_cast<double>(y) / (image_.height - 1) : 0.0;
      const std::uint32_t rgb = Mix(top, bottom, t);
      // The gradient overwrites every pixel outright, so it has to come before any Fill on the
      // same image.
      for (int x = 0; x < image_.width; ++x) image_.At(x, y) = (alpha_ ? 0xFF000000u : 0u) | rgb;
    }
  }

  static std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t) {
    auto channel = [t](std::uint32_t ca, std::uint32_t cb) {
      // Each channel is interpolated and rounded separately, e.g. 0x00 to 0xFF at t = 0.5 gives
      // 128 (0x80).
      return static_cast<std::uint32_t>(std::lround(ca + (static_cast<double>(cb) - ca) * t)) & 0xFF;
    };
    return (channel(a >> 16 & 0xFF, b >> 16 & 0xFF) << 16) | (channel(a >> 8 & 0xFF, b >> 8 & 0xFF) << 8) |
           channel(a & 0xFF, b & 0xFF);
  }

 private:
  void Blend(std::uint32_t& pixel, std::uint32_t rgb, double cover) {
    if (!alpha_) {
      // Without alpha, the pixel's colour moves toward rgb by the cover, and the top byte is
      // dropped.
      pixel = Mix(pixel & 0xFFFFFF, rgb, cover);
      return;
    }
    // Source over destination, straight (not premultiplied) alpha.
    const double below = (pixel >> 24) / 255.0;
    // A half-covered pixel over a transparent one (below 0) gets out = 0.5 and, since cover / out
    // = 1, the full source colour.
    const double out = cover + below * (1.0 - cover);
    // When both layers are transparent, nothing is drawn, which also keeps the division below away
    // from zero.
    if (out <= 0.0) return;
    const std::uint32_t colour = Mix(pixel & 0xFFFFFF, rgb, cover / out);
    pixel = (static_cast<std::uint32_t>(std::lround(out * 255.0)) << 24) | colour;
  }

  Image& image_;
  double scale_;
  bool alpha_;
};

// Shapes.
Shape Circle(double cx, double cy, double r) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape Ring(double cx, double cy, double outer, double inner) {
  return [=](double x, double y) {
    const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    // A point counts when its distance from the centre lies between inner and outer, both ends
    // included.
    return d <= outer * outer && d >= inner * inner;
  };
}

Shape RoundRect(double left, double top, double right, double bottom, double radius) {
  return [=](double x, double y) {
    if (x < left || x > right || y < top || y > bottom) return false;
    // Clamping into the rectangle shrunk by the radius finds the nearest corner-circle centre;
    // along the straight sides the distance is zero, and radius 0 gives the plain rectangle Rect
    // uses.
    const double cx = std::clamp(x, left + radius, right - radius);
    const double cy = std::clamp(y, top + radius, bottom - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  };
}

Shape Rect(double left, double top, double right, double bottom) { return RoundRect(left, top, right, bottom, 0.0); }

// A straight stroke of `width` with round ends.
Shape Line(Point a, Point b, double width) {
  return [=](double x, double y) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = dx * dx + dy * dy;
    // t projects the point onto the segment and is clamped to its ends, which rounds the caps; a
    // zero-length line becomes a dot of diameter width.
    const double t = length > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
    const double ex = a.x + t * dx - x, ey = a.y + t * dy - y;
    // Comparing the squared distance with (width / 2) squared avoids a square root.
    return ex * ex + ey * ey <= width * width / 4;
  };
}

// Even-odd rule.
Shape Polygon(std::vector<Point> points) {
  return [points = std::move(points)](double x, double y) {
    bool inside = false;
    // Ray casting: each edge that the rightward ray from the point crosses flips inside, and j
    // trails i so the last edge closes the polygon.
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const Point& p = points[i];
      const Point& q = points[j];
      // The first test only passes for edges that span y, so q.y - p.y is never zero in the
      // division.
      if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x) inside = !inside;
    }
    return inside;
  };
}

Shape Minus(Shape a, Shape b) {
  return [=](double x, double y) { return a(x, y) && !b(x, y); };
}

Shape Union(Shape a, Shape b) {
  return [=](double x, double y) { return a(x, y) || b(x, y); };
}

// Colours.
constexpr std::uint32_t kRecordRed = 0xE02424;
constexpr std::uint32_t kDarkRed = 0x8E1010;
constexpr std::uint32_t kSendBlue = 0x1E6FD0;
constexpr std::uint32_t kPauseAmber = 0xD98A00;
constexpr std::uint32_t kDeleteRed = 0xC62828;
constexpr std::uint32_t kInk = 0x30343C;
constexpr std::uint32_t kPersonBlue = 0x2C6CC0;
constexpr std::uint32_t kPersonTeal = 0x20908A;
constexpr std::uint32_t kMeterGreen = 0x2E9E48;
constexpr std::uint32_t kFaceBehindIndicator = 0xE9EBF0;

// A person seen from the front: head and shoulders, on the 16-unit grid.
void Person(Painter& p, double cx, double top, double size, std::uint32_t rgb) {
  const double head = size * 0.22;
  p.Fill(Circle(cx, top + head, head), rgb);
  // The shoulders are the top half of a large circle; a rectangle reaching far past the grid cuts
  // away everything below its centre.
  p.Fill(Minus(Circle(cx, top + size * 0.98, size * 0.44), Rect(0, top + size * 0.98, 100, 100)), rgb);
}

Image SmallIcon(const std::function<void(Painter&)>& draw) {
  // Small icons start fully transparent and use alpha blending at one pixel per design unit.
  Image image(artwork::kSmallIconSize, artwork::kSmallIconSize, 0);
  Painter painter(image, 1.0, true);
  draw(painter);
  return image;
}

void SendShape(Painter& p, std::uint32_t rgb) {
  // A paper dart flying right; its fold left open as a notch.
  p.Fill(Polygon({{1.5, 2.5}, {14.8, 8.0}, {1.5, 13.5}, {4.2, 8.0}}), rgb);
  // A white stroke at 85% opacity over the dart leaves a lighter notch.
  p.Fill(Line({4.6, 8.0}, {10.5, 8.0}, 1.1), 0xFFFFFF, 0.85);
}

void PauseShape(Painter& p, std::uint32_t rgb) {
  p.Fill(RoundRect(3.5, 2.5, 6.8, 13.5, 0.8), rgb);
  p.Fill(RoundRect(9.2, 2.5, 12.5, 13.5, 0.8), rgb);
}

void DeleteShape(Painter& p, std::uint32_t rgb) {
  p.Fill(Line({3.5, 3.5}, {12.5, 12.5}, 2.8), rgb);
  p.Fill(Line({12.5, 3.5}, {3.5, 12.5}, 2.8), rgb);
}

// The disabled look: the same shape in one light grey.
Image Greyed(Image image) {
  for (std::uint32_t& pixel : image.pixels) {
    const std::uint32_t alpha = pixel >> 24;
    // Every visible pixel becomes the same grey at 60% of its alpha, e.g. alpha 255 becomes 153;
    // fully transparent pixels stay 0.
    pixel = alpha ? ((alpha * 3 / 5) << 24) | 0x9A9A9A : 0;
  }
  return image;
}

}  // namespace

Image DrawButtonFace(bool pressed) {
  Image image(artwork::kButtonFaceWidth, artwork::kButtonFaceHeight);
  Painter painter(image, 1.0, false);
  if (pressed) {
    // A pressed face runs from darker to lighter, a raised one from lighter to darker.
    painter.Gradient(0xB9C0CC, 0xDDE1E8);
  } else {
    painter.Gradient(0xFBFBFD, 0xD5DAE3);
  }
  // A one-pixel highlight below the top edge (raised) or shadow (pressed).
  const std::uint32_t edge = pressed ? 0x9EA6B4 : 0xFFFFFF;
  // The edge line goes on row 1, not row 0.
  for (int x = 0; x < image.width; ++x) image.At(x, 1) = edge;
  return image;
}

Image DrawIndicator(bool on) {
  // The opaque background matches the face behind the indicator, so the slot's rounded ends blend
  // into it.
  Image image(artwork::kIndicatorWidth, artwork::kIndicatorHeight, kFaceBehindIndicator);
  Painter p(image, 1.0, false);
  // A dark slot holding a lamp and a bar: lit red while recording, dim grey otherwise.
  p.Fill(RoundRect(0, 0, 40, 8, 4), 0x3A3F48);
  if (on) {
    p.Fill(Circle(4.5, 4, 3.6), 0xFF8A80);
    p.Fill(Circle(4.5, 4, 2.8), kRecordRed);
    p.Fill(Circle(3.8, 3.2, 0.9), 0xFFD0CC);
    p.Fill(RoundRect(10, 2.5, 37, 5.5, 1.5), kRecordRed);
  } else {
    p.Fill(Circle(4.5, 4, 2.8), 0x6B707A);
    p.Fill(RoundRect(10, 2.5, 37, 5.5, 1.5), 0x555A64);
  }
  return image;
}

Image DrawSmallIcon(int id) {
  switch (id) {
    case artwork::kProgramIcon:
      return DrawProgramIcon(artwork::kSmallIconSize);
    case artwork::kSendIcon:
      return SmallIcon([](Painter& p) { SendShape(p, kSendBlue); });
    case artwork::kPauseIcon:
      return SmallIcon([](Painter& p) { PauseShape(p, kPauseAmber); });
    case artwork::kDeleteIcon:
      return SmallIcon([](Painter& p) { DeleteShape(p, kDeleteRed); });
    case artwork::kSendIconDisabled:
    case artwork::kPauseIconDisabled:
    case artwork::kDeleteIconDisabled:
      // Each disabled id is its enabled id plus 3, so id - 3 draws the enabled icon before
      // greying, e.g. 114 draws 111.
      return Greyed(DrawSmallIcon(id - 3));
    case artwork::kAddressIcon:
      return SmallIcon([](Painter& p) { Person(p, 8.0, 1.5, 13.5, kPersonBlue); });
    case artwork::kGroupIcon:
      return SmallIcon([](Painter& p) {
        Person(p, 10.8, 1.0, 10.5, kPersonTeal);
        // The front person stands out from the one behind by a white outline.
        p.Fill(Circle(5.6, 6.2 + 0.5, 3.4), 0xFFFFFF);
        p.Fill(Minus(Circle(5.6, 16.6, 6.6), Rect(0, 16.6, 100, 100)), 0xFFFFFF);
        Person(p, 5.6, 4.0, 11.5, kPersonBlue);
      });
    case artwork::kMeterIcon:
      // A microphone: capsule, cradle and stand.
      return SmallIcon([](Painter& p) {
        p.Fill(RoundRect(5.5, 1.0, 10.5, 10.0, 2.5), kInk);
        p.Fill(Line({7.0, 3.5}, {9.0, 3.5}, 0.8), 0xC8CCD4);
        p.Fill(Line({7.0, 5.5}, {9.0, 5.5}, 0.8), 0xC8CCD4);
        // Cutting away everything at or above y = 7.5 leaves only the lower half of the ring as
        // the cradle.
        p.Fill(Minus(Ring(8.0, 7.5, 5.0, 3.8), Rect(0, 0, 16, 7.5)), kInk);
        p.Fill(Rect(7.4, 12.0, 8.6, 14.5), kInk);
        p.Fill(RoundRect(4.5, 14.0, 11.5, 15.5, 0.7), kInk);
      });
    case artwork::kVolumeIcon:
      // A wedge rising to the right, in steps from green to red.
      return SmallIcon([](Painter& p) {
        const Shape wedge = Polygon({{1.0, 14.5}, {15.0, 14.5}, {15.0, 2.0}});
        const std::uint32_t steps[] = {kMeterGreen, kMeterGreen, 0xE0B000, kRecordRed};
        // Four bands 2.9 units wide start every 3.6 units, at 1.0, 4.6, 8.2 and 11.8; each fill is
        // the wedge intersected with one band, in that band's colour from steps.
        for (int i = 0; i < 4; ++i) {
          const double left = 1.0 + i * 3.6;
          const Shape band = Rect(left, 0, left + 2.9, 16);
          p.Fill([&](double x, double y) { return wedge(x, y) && band(x, y); }, steps[i]);
        }
      });
    default:
      // An unknown id gives a default-constructed Image.
      return Image();
  }
}

Image DrawProgramIcon(int size) {
  Image image(size, size, 0);
  // Scale is size / 16 pixels per unit, so one 16-unit drawing fills any size: at 256 pixels each
  // unit is 16 pixels.
  Painter p(image, size / 16.0, true);
  // A blue tile holding a white envelope, and the red record lamp in front.
  p.Fill(RoundRect(0.5, 0.5, 15.5, 15.5, 3.2), 0x1F4E8C);
  // The lighter top half is a rounded rectangle so it keeps the tile's top corners, and the plain
  // rectangle below squares off its bottom edge.
  p.Fill(RoundRect(0.5, 0.5, 15.5, 8.0, 3.2), 0x2F66AE);
  p.Fill(Rect(0.5, 5.0, 15.5, 8.0), 0x2F66AE);
  const Shape envelope = RoundRect(2.3, 3.6, 12.6, 10.8, 0.8);
  p.Fill(envelope, 0xFFFFFF);
  // Strokes are one pixel (16 / size units) wide but never under 0.9 units, e.g. 1.0 at 16 pixels
  // and 0.9 at 32.
  const double stroke = std::max(0.9, 16.0 / size);
  p.Fill(Union(Line({2.8, 4.2}, {7.45, 7.9}, stroke), Line({12.1, 4.2}, {7.45, 7.9}, stroke)), 0x1F4E8C);
  p.Fill(Circle(11.6, 11.6, 3.9), 0xFFFFFF);
  p.Fill(Circle(11.6, 11.6, 3.0), kRecordRed);
  // The part of the lamp outside a slightly smaller circle shifted up and left leaves a crescent
  // at its lower right, shaded darker at 60% opacity.
  p.Fill(Minus(Circle(11.6, 11.6, 3.0), Circle(11.2, 11.2, 2.7)), kDarkRed, 0.6);
  p.Fill(Circle(10.8, 10.8, 0.9), 0xFFB4AC);
  return image;
}

void RegisterQuilloArtwork() {
  win::RegisterBitmapResource(artwork::kButtonFaceUp, DrawButtonFace(false));
  win::RegisterBitmapResource(artwork::kButtonFacePressed, DrawButtonFace(true));
  win::RegisterBitmapResource(artwork::kIndicatorOff, DrawIndicator(false));
  win::RegisterBitmapResource(artwork::kIndicatorOn, DrawIndicator(true));
  // Every id in this list has its own case in DrawSmallIcon, so none of them registers an empty
  // image.
  for (int id : {artwork::kProgramIcon, artwork::kAddressIcon, artwork::kMeterIcon, artwork::kVolumeIcon, artwork::kGroupIcon,
                 artwork::kSendIcon, artwork::kPauseIcon, artwork::kDeleteIcon, artwork::kSendIconDisabled,
                 artwork::kPauseIconDisabled, artwork::kDeleteIconDisabled}) {
    win::RegisterIconResource(id, DrawSmallIcon(id));
  }
}

}  // namespace quillo
