// The settings store's backing: a registry of two hives (user and machine),
// keys by path and typed values, kept in one SQLite database.
//
// Key paths use "\" (or "/") between names; key paths and value names are
// compared without regard to ASCII case. Every write is one transaction, so
// several processes may use one store at once. The file is private (0600).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo {

enum class Hive { CurrentUser = 0, LocalMachine = 1 };

enum class ValueType : std::uint32_t { String = 1, Binary = 3, Dword = 4 };

struct RegistryValue {
  ValueType type = ValueType::String;
  std::string data;  // String: UTF-8 text; Binary: raw bytes; Dword: 4 bytes little-endian
};

// Status codes of the registry operations.
enum RegistryStatus : int {
  kRegistryOk = 0,
  kRegistryFailed = 1,
  kRegistryNotFound = 2,
};

class Registry {
 public:
  // Opens (creating when missing) the store file; null with `error` set on failure.
  static std::unique_ptr<Registry> Open(const std::string& file, std::string* error = nullptr);
  // The store of the current home (SettingsStorePath()); null when it cannot be opened.
  static Registry* Default();

  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  const std::string& file() const { return file_; }

  bool KeyExists(Hive hive, std::string_view key);
  // Creates the key and every missing key above it.
  int CreateKey(Hive hive, std::string_view key);
  // Deletes the key with all its values and subkeys.
  int DeleteKey(Hive hive, std::string_view key);

  // An empty name is the key's default value.
  std::optional<RegistryValue> QueryValue(Hive hive, std::string_view key, std::string_view name);
  // Creates the key when missing.
  int SetValue(Hive hive, std::string_view key, std::string_view name, const RegistryValue& value);
  int DeleteValue(Hive hive, std::string_view key, std::string_view name);
  // Reads the value and writes what `change` makes of it inside one write
  // transaction, so that no other process or thread changes it in between
  // (a counter taken by several processes at once). `change` gets nullopt
  // when the value does not exist.
  int UpdateValue(Hive hive, std::string_view key, std::string_view name,
                  const std::function<RegistryValue(const std::optional<RegistryValue>&)>& change);

  // Names in creation order; nullopt when the key does not exist.
  std::optional<std::vector<std::string>> SubkeyNames(Hive hive, std::string_view key);
  std::optional<std::vector<std::string>> ValueNames(Hive hive, std::string_view key);

 private:
  Registry(std::string file, sqlite3* db);
  bool Exec(const char* sql);
  bool EnsureKeyLocked(Hive hive, const std::vector<std::string>& names);

  std::string file_;
  sqlite3* db_;
  std::mutex mutex_;  // one operation (and its transaction) at a time on this connection
};

}  // namespace quillo
