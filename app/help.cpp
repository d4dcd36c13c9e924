#include "app/help.h"

#include <sys/stat.h>

#include "app/about_info.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/win/start_program.h"

#ifndef QUILLO_RESOURCE_DIR
// An empty default makes HasGuide reject the build-tree folder.
#define QUILLO_RESOURCE_DIR ""
#endif

namespace quillo {

namespace {

bool HasGuide(const std::string& folder) {
  struct stat st {};
  // Only an existing regular file counts; a missing guide or a directory of that name fails.
  return !folder.empty() && ::stat(AppendPath(folder, kHelpFileName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Each byte outside A–Z, a–z, 0–9, "-", ".", "_", "~" (and "/" when keepSlash) becomes "%" and two
// upper-case hex digits. For example, a space becomes "%20", and a multibyte character is encoded
// byte by byte.
void AppendEncoded(std::string& out, std::string_view text, bool keepSlash) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                            c == '_' || c == '~' || (keepSlash && c == '/');
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
}

// The query the suggestion and bug pages take.
std::string SoftwareQuery() {
  return "?software=" + std::string(about::kProductName) + "&version=" + std::string(about::kVersion);
}

}  // namespace

std::string HelpFolder() {
  // The folder above the program's own folder, with share/quillo appended.
  const std::string installed = AppendPath(FolderOf(FolderOf(ProgramPath())), "share/quillo");
  if (HasGuide(installed)) return installed;
  const std::string buildTree = QUILLO_RESOURCE_DIR;
  if (HasGuide(buildTree)) return buildTree;
  return installed;
}

std::string FileUri(std::string_view path, std::string_view fragment) {
  std::string uri = "file://";
  AppendEncoded(uri, path, true);
  if (!fragment.empty()) {
    uri += '#';
    AppendEncoded(uri, fragment, false);
  }
  return uri;
}

bool OpenHelp(std::string_view section) {
  return OpenUrl(FileUri(AppendPath(HelpFolder(), kHelpFileName), section));
}

std::string WebPageUrl(int command) {
  const std::string site(about::kMakerSite);
  switch (command) {
    case kHomePageCommand:
      return std::string(about::kProductPage);
    case kSupportPageCommand:
      return std::string(about::kSupportPage);
    case kSuggestionsPageCommand:
      // The product name and version enter the query as they stand, not percent-encoded.
      return site + "suggestions/index.html" + SoftwareQuery();
    case kBugReportPageCommand:
      return site + "software/bug.html" + SoftwareQuery();
    case kWebIndexCommand:
      return site + "index.html";
    default:
      return {};
  }
}

bool OpenWebPage(int command) {
  const std::string url = WebPageUrl(command);
  // An empty address short-circuits, so no handler starts for an id without a page.
  return !url.empty() && OpenUrl(url);
}

bool OpenUrl(const std::string& url) { return win::OpenWithDesktop(url); }

}  // namespace quillo
