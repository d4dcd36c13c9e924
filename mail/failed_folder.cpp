/*
 * Keeps recordings that could not be delivered in the "Failed" folder, each beside a text file of
 * four labelled lines. MoveToFailed hard-links the recording under a free name, writes the text
 * durably, syncs the folder and only then unlinks the spool name. TextOf and Parse turn a
 * FailedEntry into those lines and back. ListFailed scans the folder for ".wav" names and reads
 * each through FindFailed, which still returns an entry when the text file is missing. Every call
 * to FailedFolder also tries to create the folder.
 */
#include "mail/failed_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "mail/spool_file.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace quillo {

namespace {

constexpr const char* kRecipientsLabel = "Recipients: ";
constexpr const char* kReasonLabel = "Reason: ";
constexpr const char* kReplyLabel = "Server's last answer: ";
constexpr const char* kAttemptsLabel = "Attempts: ";

// Syncs the directory itself, so that names linked or unlinked in it are durable; false when it
// cannot be opened or synced.
bool SyncFolder(const std::string& folder) {
  File dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.valid() && dir.Sync();
}

// One line per field: a line break inside a field would start another.
std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

std::string TextOf(const FailedEntry& entry) {
  return std::string(kRecipientsLabel) + OneLine(entry.recipients) + "\n" + kReasonLabel + OneLine(entry.reason) +
         "\n" + kReplyLabel + OneLine(entry.reply) + "\n" + kAttemptsLabel + std::to_string(entry.attempts) + "\n";
}

// Lines without a known label are ignored, a repeated label overrides the earlier one, and missing
// fields stay empty with `attempts` at 0.
FailedEntry Parse(const std::string& name, const std::string& text) {
  FailedEntry entry;
  entry.name = name;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const auto value = [&](const char* label) { return line.substr(std::string(label).size()); };
    if (line.starts_with(kRecipientsLabel)) entry.recipients = value(kRecipientsLabel);
    if (line.starts_with(kReasonLabel)) entry.reason = value(kReasonLabel);
    if (line.starts_with(kReplyLabel)) entry.reply = value(kReplyLabel);
    if (line.starts_with(kAttemptsLabel)) entry.attempts = ParseNumber(value(kAttemptsLabel));
  }
  return entry;
}

}  // namespace

std::string FailedFolder() {
  const std::string folder = AppendPath(DataFolder(), kFailedFolderName);
  ::mkdir(folder.c_str(), 0700);
  return folder;
}

std::string FailedTextPath(const std::string& name) {
  return AppendPath(FailedFolder(), FileTitleOf(name) + ".txt");
}

std::optional<std::string> MoveToFailed(const std::string& recording, const FailedEntry& about) {
  struct stat st {};
  if (::stat(recording.c_str(), &st) != 0) return std::nullopt;
  const std::string folder = FailedFolder();
  const std::string title = FileTitleOf(recording);
  const std::string extension = ExtensionOf(recording);
  // link() never replaces: an older entry of the same name stays whole.
  std::string name;
  // Tries "quillo3.wav", then "quillo3-1.wav", "quillo3-2.wav" and so on, at most 10000 names;
  // when every one is taken, nullopt is returned and the recording stays where it is.
  for (int suffix = 0; suffix < 10000; ++suffix) {
    const std::string candidate = suffix == 0 ? title + extension : Format("%s-%d%s", title.c_str(), suffix,
                                                                            extension.c_str());
    const std::string target = AppendPath(folder, candidate);
    struct stat taken {};
    // A name whose text file exists is skipped even if its recording is gone, so a leftover text
    // is never paired with another recording.
    if (::stat(FailedTextPath(candidate).c_str(), &taken) == 0) continue;
    if (::link(recording.c_str(), target.c_str()) == 0) {
      name = candidate;
      break;
    }
    // Any error other than a taken name, such as the spool being on another file system, gives up
    // and leaves the recording in place.
    if (errno != EEXIST) return std::nullopt;
  }
  if (name.empty()) return std::nullopt;
  FailedEntry entry = about;
  entry.name = name;
  // The text first, then the spool's name goes: a crash leaves at worst both names of one file.
  if (!ReplaceFileDurably(FailedTextPath(name), TextOf(entry))) {
    ::unlink(AppendPath(folder, name).c_str());
    return std::nullopt;
  }
  // The new link and text must be on disk before the spool name goes, or a crash could lose both.
  SyncFolder(folder);
  ::unlink(recording.c_str());
  SyncFolder(FolderOf(recording));
  return name;
}

std::vector<FailedEntry> ListFailed() {
  std::vector<FailedEntry> entries;
  const std::string folder = FailedFolder();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return entries;
  while (const dirent* item = ::readdir(dir)) {
    const std::string name = item->d_name;
    // Hidden names and anything that is not ".wav" in any letter case are skipped, which also
    // excludes the ".txt" files.
    if (name.starts_with(".") || ToLowerAscii(ExtensionOf(name)) != ".wav") continue;
    if (auto entry = FindFailed(name)) entries.push_back(*entry);
  }
  ::closedir(dir);
  // Plain byte order of names, so "quillo10.wav" sorts before "quillo3.wav".
  std::sort(entries.begin(), entries.end(), [](const FailedEntry& a, const FailedEntry& b) { return a.name < b.name; });
  return entries;
}

std::optional<FailedEntry> FindFailed(const std::string& name) {
  // Without '/' and without a leading '.', the name can only denote an entry directly inside
  // "Failed", never "..", and never a hidden file.
  if (name.empty() || name.find('/') != std::string::npos || name.starts_with(".")) return std::nullopt;
  struct stat st {};
  if (::stat(AppendPath(FailedFolder(), name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const auto text = ReadWholeFile(FailedTextPath(name));
  if (!text) {
    FailedEntry bare;
    bare.name = name;
    return bare;
  }
  return Parse(name, *text);
}

}  // namespace quillo
