#include "platform/folders.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "platform/path.h"
#include "platform/settings.h"

#ifndef QUILLO_RESOURCE_DIR
#define QUILLO_RESOURCE_DIR ""
#endif

namespace quillo {

namespace {

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string UserHome() {
  std::string home = EnvOrEmpty("HOME");
  return home.empty() ? std::string("/") : home;
}

uid_t g_ownerForTests = static_cast<uid_t>(-1);

uid_t ExpectedOwner() { return g_ownerForTests != static_cast<uid_t>(-1) ? g_ownerForTests : ::geteuid(); }

// Goes on past what cannot be removed: the rest still goes.
int RemoveEntry(const char* path, const struct stat*, int, FTW*) {
  ::remove(path);
  return 0;
}

// Removes the folder this process made with mkdtemp, and what is left in it.
void RemoveProcessTempFolder();

// Without a usable folder of its own: one mkdtemp folder for this process,
// removed when the process ends.
const std::string& ProcessTempFolder() {
  static std::once_flag once;
  static std::string folder;
  std::call_once(once, [] {
    std::string base = EnvOrEmpty("TMPDIR");
    if (base.empty()) base = "/tmp";
    std::string pattern = AppendPath(base, "quillo-XXXXXX");
    if (::mkdtemp(pattern.data())) {
      folder = pattern;
      std::atexit(RemoveProcessTempFolder);
    }
  });
  return folder;
}

void RemoveProcessTempFolder() {
  const std::string& folder = ProcessTempFolder();
  // Depth first, never following a link out of the folder.
  if (!folder.empty()) ::nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The folder when it is ours and private, else this process's own mkdtemp folder.
std::string PrivateOrOwn(const std::string& path) {
  return MakePrivateFolder(path) ? path : ProcessTempFolder();
}

std::string Ensure(const std::string& path) {
  MakeFolders(path);
  return path;
}

}  // namespace

bool MakePrivateFolder(const std::string& path) {
  if (!MakeFolders(FolderOf(path))) return false;
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // lstat: a symbolic link is refused, whatever it points to.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ExpectedOwner()) return false;
  // Once writable by others, it may hold their files (a planted lock, socket or link): never use it.
  if ((st.st_mode & 022) != 0) return false;
  if ((st.st_mode & 077) != 0) return ::chmod(path.c_str(), 0700) == 0;
  return true;
}

void SetFolderOwnerForTests(uid_t owner) { g_ownerForTests = owner; }

bool MakeFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return true;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = FolderOf(path);
  if (!parent.empty() && parent != path && !MakeFolders(parent, mode)) return false;
  return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

std::string HomeRoot() { return EnvOrEmpty("QUILLO_HOME"); }

std::string ConfigFolder() {
  const std::string root = HomeRoot();
  if (!root.empty()) return Ensure(AppendPath(root, "config"));
  std::string base = EnvOrEmpty("XDG_CONFIG_HOME");
  if (base.empty()) base = AppendPath(UserHome(), ".config");
  return Ensure(AppendPath(base, "quillo"));
}

std::string SettingsStorePath() { return AppendPath(ConfigFolder(), kSettingsStoreName); }

std::string DocumentsFolder() {
  const std::string root = HomeRoot();
  if (!root.empty()) return Ensure(AppendPath(root, "Documents"));
  std::string documents = EnvOrEmpty("XDG_DOCUMENTS_DIR");
  if (documents.empty()) documents = AppendPath(UserHome(), "Documents");
  return Ensure(documents);
}

std::string DataFolder() { return Ensure(AppendPath(DocumentsFolder(), kDataFolderName)); }
std::string LogsFolder() { return Ensure(AppendPath(DataFolder(), kLogsFolderName)); }
std::string SpoolFolder() { return Ensure(AppendPath(DataFolder(), kSpoolFolderName)); }

std::string RuntimeFolder() {
  const std::string root = HomeRoot();
  std::string folder;
  if (!root.empty()) {
    folder = AppendPath(root, "run");
  } else if (const std::string runtime = EnvOrEmpty("XDG_RUNTIME_DIR"); !runtime.empty()) {
    folder = AppendPath(runtime, "quillo");
  } else {
    std::string base = EnvOrEmpty("TMPDIR");
    if (base.empty()) base = "/tmp";
    folder = AppendPath(base, "quillo-" + std::to_string(::geteuid()));
  }
  // Another user's folder (or one they could write to) would let them block or take over the hand-over.
  return PrivateOrOwn(folder);
}

std::string TempFolder() {
  const std::string root = HomeRoot();
  if (!root.empty()) return PrivateOrOwn(AppendPath(root, "tmp"));
  if (const std::string runtime = EnvOrEmpty("XDG_RUNTIME_DIR"); !runtime.empty()) {
    return PrivateOrOwn(AppendPath(runtime, "quillo"));
  }
  return ProcessTempFolder();
}

std::string ProgramPath() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return std::string();
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::string ProgramFolder() {
  std::string programFiles;
  if (GetString(Hive::LocalMachine, kWindowsVersionKey, "ProgramFilesDir", "", programFiles) &&
      !programFiles.empty()) {
    return Ensure(AppendPath(AppendPath(programFiles, "Tessaly"), "Quillo"));
  }
  const std::string root = HomeRoot();
  if (!root.empty()) return Ensure(AppendPath(root, "program"));

  const std::string exeFolder = FolderOf(ProgramPath());
  const std::string installed = AppendPath(FolderOf(exeFolder), "share/quillo");
  struct stat st {};
  if (::stat(installed.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return installed;
  const std::string resources = QUILLO_RESOURCE_DIR;
  if (!resources.empty() && ::stat(resources.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return resources;
  return exeFolder;
}

}  // namespace quillo
