// The items behind a menu handle.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace quillo::win {

class Menu {
 public:
  struct Item {
    std::string text;
    UINT id = 0;
    UINT flags = 0;  // MF_GRAYED, MF_CHECKED, MFT_RADIOCHECK, MF_SEPARATOR, MF_POPUP
    std::unique_ptr<Menu> popup;
  };
  std::vector<Item> items;
};

}  // namespace quillo::win
