// The '&' letter of a label, menu item or button text ("&&" is a plain '&').
#pragma once

#include <cctype>
#include <string_view>

namespace quillo::win::detail {

// The marked letter or digit in upper case, or 0 when the text marks none.
inline int MnemonicLetter(std::string_view text) {
  for (std::size_t at = text.find('&'); at != std::string_view::npos && at + 1 < text.size(); at = text.find('&', at + 2)) {
    if (text[at + 1] == '&') continue;
    return std::toupper(static_cast<unsigned char>(text[at + 1]));
  }
  return 0;
}

}  // namespace quillo::win::detail
