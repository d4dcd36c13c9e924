/*
 * Reads the user's group files from the data folder afresh on every call. IsGroupName searches the
 * group list, and FindGroupMemberFile locates a member file without regard to case. ExpandGroup
 * and GroupMemberLines read that file line by line through ForEachLine and FieldTokenizer. Every
 * entry point rejects names failing IsSafeGroupName before it builds a path.
 */
#include "mail/address_groups.h"

#include <dirent.h>
#include <sys/stat.h>

#include <functional>
#include <memory>

#include "mail/field_tokenizer.h"
#include "mail/line_reader.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/text.h"

namespace quillo {

namespace {

// The file `name` in `folder`: the exact name when it exists, else the first
// entry (in name order) equal to it without regard to case; empty when none.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
  const std::string exact = AppendPath(folder, name);
  struct stat st {};
  // The exact name is tried first, so the directory is scanned only when that name is missing or
  // is not a regular file.
  if (::stat(exact.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return exact;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return std::string();
  std::string found;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string candidate = entry->d_name;
    // Keeps the lowest matching name in byte order: with both TEAM-Emails.txt and Team-Emails.txt
    // present, the first wins because 'E' sorts before 'e'. Directories and other non-regular
    // entries are passed over.
    if (!EqualsIgnoreCase(candidate, name) || (!found.empty() && candidate >= found)) continue;
    const std::string path = AppendPath(folder, candidate);
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found = candidate;
  }
  return found.empty() ? std::string() : AppendPath(folder, found);
}

// Calls `onLine` for each line of the file; false when it cannot be opened.
bool ForEachLine(const std::string& path, const std::function<void(const std::string&)>& onLine,
                 std::size_t limit = kLineByteLimit) {
  // An empty path, which FindGroupMemberFile returns when there is no file, is treated as a file
  // that cannot be opened.
  if (path.empty()) return false;
  File file = OpenWithRetry(path, FileAccess::kRead, FileShare::kRead, FileDisposition::kOpenExisting,
                            kReadFileBudgetMs);
  if (!file.valid()) return false;
  LineReader reader(std::move(file), limit);
  std::string line;
  while (reader.Next(line)) onLine(line);
  return true;
}

// The line's non-empty fields joined by ",".
std::string JoinAddresses(const std::string& line) {
  std::string joined;
  for (FieldTokenizer fields(line); !fields.AtEnd(); fields.Next()) {
    if (fields.field().empty()) continue;
    if (!joined.empty()) joined += ',';
    joined += fields.field();
  }
  return joined;
}

}  // namespace

bool IsSafeGroupName(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\") == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

bool IsGroupName(std::string_view text) {
  if (!IsSafeGroupName(text)) return false;
  bool found = false;
  ForEachLine(AppendPath(DataFolder(), kGroupsFileName), [&](const std::string& line) {
    // When Groups.txt is missing this is never called, so found stays false.
    if (!found && EqualsIgnoreCase(line, text)) found = true;
  });
  return found;
}

std::string FindGroupMemberFile(std::string_view group) {
  if (!IsSafeGroupName(group)) return std::string();
  // For "team" this builds "team-Emails.txt".
  const std::string name = Format("%s%s", std::string(group).c_str(), kGroupMembersSuffix) + kGroupFileExtension;
  return FindIgnoringCase(DataFolder(), name);
}

std::string ExpandGroup(std::string_view group) {
  std::string recipients;
  bool first = true;
  ForEachLine(
      FindGroupMemberFile(group),
      [&](const std::string& line) {
        for (FieldTokenizer fields(line); !fields.AtEnd(); fields.Next()) {
          // Fields are not filtered here, and the lines are joined by commas as well: lines "a,b"
          // and "c" give "a,b,c".
          if (!first) recipients += ',';
          recipients += fields.field();
          first = false;
        }
      },
      kWholeLineLimit);
  return recipients;
}

std::vector<std::string> GroupMemberLines(std::string_view group) {
  std::vector<std::string> members;
  ForEachLine(
      FindGroupMemberFile(group),
      [&](const std::string& line) {
        // A line with no non-empty field, such as a blank line, joins to nothing and is dropped.
        std::string joined = JoinAddresses(line);
        if (!joined.empty()) members.push_back(std::move(joined));
      },
      kWholeLineLimit);
  return members;
}

}  // namespace quillo
