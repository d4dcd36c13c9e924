// Who makes Quillo and where to find them: the one place for the product's
// name, version, the maker's name and its addresses. The about box, the
// help menu's web pages and the mail header all take them from here.
#pragma once

#include <string_view>

#include "mail/mime_composer.h"

namespace quillo::about {

inline constexpr std::string_view kProductName = "Quillo";
inline constexpr std::string_view kVersion = "1.00";
inline constexpr std::string_view kMakerName = "Tessaly";
// The maker's site (every page below lives on it), the product's page on
// it (the address the mails name too) and the maker's mail address.
inline constexpr std::string_view kMakerSite = "https://www.tessaly.com/";
inline constexpr std::string_view kProductPage = kMailerAddress;
inline constexpr std::string_view kSupportPage = "https://www.tessaly.com/support/";
inline constexpr std::string_view kMakerMail = "support@tessaly.com";

// The maker's related products shown in the about box.
struct RelatedProduct {
  std::string_view name;
  std::string_view page;
};
inline constexpr RelatedProduct kRelatedProducts[] = {
    {"Quillo Tool (command line)", "https://www.tessaly.com/quillo/tool/"},
};

}  // namespace quillo::about
