// The user guide and the maker's web pages, opened by the desktop's handler
// (xdg-open). The guide is "index.html" in the help folder: share/quillo
// beside the installed program's folder, or the source tree's resources/
// when running from the build tree.
#pragma once

#include <string>
#include <string_view>

namespace quillo {

inline constexpr const char* kHelpFileName = "index.html";
inline constexpr std::string_view kHelpContents = "Main_Contents";

// Commands of the main window's Help menu that open pages of the maker's site.
inline constexpr int kHomePageCommand = 9005;
inline constexpr int kSupportPageCommand = 9006;
inline constexpr int kSuggestionsPageCommand = 9007;
inline constexpr int kBugReportPageCommand = 9008;
inline constexpr int kWebIndexCommand = 9009;

// The folder that holds the guide; never created, never taken from a setting.
std::string HelpFolder();
// "file://" and the path with every byte outside the unreserved characters
// and "/" percent-encoded, then "#" and the encoded fragment (none when empty).
std::string FileUri(std::string_view path, std::string_view fragment);
// Opens the guide at a section (an anchor of index.html). False when the
// handler could not be started.
bool OpenHelp(std::string_view section = kHelpContents);
// The https address a web command opens; empty for ids without a page.
std::string WebPageUrl(int command);
// Opens it; false for ids without a page or when the handler could not be started.
bool OpenWebPage(int command);
bool OpenUrl(const std::string& url);

}  // namespace quillo
