// Where Quillo keeps its files.
//
// With QUILLO_HOME=DIR every folder and the settings store live below DIR:
//   DIR/config/registry.db   settings store
//   DIR/Documents/Quillo     data folder (spool file, groups, "Logs", "Send Spool")
//   DIR/tmp                  temporary folder (mode 0700)
//   DIR/run                  runtime folder (mode 0700)
//   DIR/program              program folder
// Without it the XDG conventions apply. Every folder is created when asked for.
#pragma once

#include <sys/types.h>

#include <string>

namespace quillo {

inline constexpr const char* kDataFolderName = "Quillo";
inline constexpr const char* kLogsFolderName = "Logs";
inline constexpr const char* kSpoolFolderName = "Send Spool";
inline constexpr const char* kSettingsStoreName = "registry.db";

// The relocation root, or empty when QUILLO_HOME is not set.
std::string HomeRoot();

std::string ConfigFolder();
std::string SettingsStorePath();
std::string DocumentsFolder();
std::string DataFolder();
std::string LogsFolder();
std::string SpoolFolder();
// Private to the user (0700): used only when it is a real folder (no link)
// of the user's that no one else can write to; otherwise a fresh mkdtemp
// folder of this process in $TMPDIR (or /tmp), removed when the process ends.
// Without QUILLO_HOME and XDG_RUNTIME_DIR the runtime folder is
// $TMPDIR/quillo-<uid> on those terms, and the temporary folder is the
// process's own.
std::string TempFolder();
std::string RuntimeFolder();
// The folder of the help page; "ProgramFilesDir" in the machine hive overrides it.
std::string ProgramFolder();
// The real path of the running executable.
std::string ProgramPath();

// mkdir -p with the given mode for folders it makes. True when the folder exists.
bool MakeFolders(const std::string& path, unsigned mode = 0755);

// Makes `path` 0700 when missing; true when it is then a folder (checked
// with lstat) owned by the user and not writable by others, tightened to 0700.
bool MakePrivateFolder(const std::string& path);

// Tests only: the owner the folder checks expect instead of the effective user.
void SetFolderOwnerForTests(uid_t owner);

}  // namespace quillo
