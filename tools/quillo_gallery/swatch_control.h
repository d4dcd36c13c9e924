// The gallery's self-painted control: colour bands that show where the
// mouse is and where it was last clicked.
#pragma once

#include <functional>

#include "ui/lpc.h"

namespace quillo::gallery {

class SwatchControl final : public LPC {
 public:
  // Called with the position of every click.
  explicit SwatchControl(std::function<void(int, int)> onClick) : onClick_(std::move(onClick)) {}

  void Paint(win::HDC dc, const win::RECT& update, int clientWidth) override;
  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void OnButtonDown(int x, int y) override;

 private:
  std::function<void(int, int)> onClick_;
  int markX_ = -1;
  int markY_ = -1;
};

}  // namespace quillo::gallery
