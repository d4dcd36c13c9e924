#include "platform/folders.h"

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

// A folder that must be private: created 0700, and refused when it exists but
// belongs to someone else or is open to others.
bool MakePrivateFolder(const std::string& path) {
  if (!MakeFolders(FolderOf(path))) return false;
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 077) != 0) return ::chmod(path.c_str(), 0700) == 0;
  return true;
}

// Without QUILLO_HOME or XDG_RUNTIME_DIR: one mkdtemp folder for this process.
const std::string& ProcessTempFolder() {
  static std::once_flag once;
  static std::string folder;
  std::call_once(once, [] {
    std::string pattern = "/tmp/quillo-XXXXXX";
    if (::mkdtemp(pattern.data())) folder = pattern;
  });
  return folder;
}

std::string Ensure(const std::string& path) {
  MakeFolders(path);
  return path;
}

}  // namespace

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
    folder = "/tmp/quillo-" + std::to_string(::geteuid());
  }
  MakePrivateFolder(folder);
  return folder;
}

std::string TempFolder() {
  const std::string root = HomeRoot();
  if (!root.empty()) {
    const std::string folder = AppendPath(root, "tmp");
    MakePrivateFolder(folder);
    return folder;
  }
  if (const std::string runtime = EnvOrEmpty("XDG_RUNTIME_DIR"); !runtime.empty()) {
    const std::string folder = AppendPath(runtime, "quillo");
    MakePrivateFolder(folder);
    return folder;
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
