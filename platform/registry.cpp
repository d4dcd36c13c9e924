/*
 * Keeps a registry of two hives, with keys and typed values, in one SQLite database. The keys
 * table holds each key's folded path, its parent's folded path and its name as written. The vals
 * table files each value under its folded key path and folded name. Key paths are split on '\' or
 * '/' and lower-cased in ASCII before every lookup, so case and separator style never change which
 * row matches. Each key and value operation takes the object's mutex_. Creating keys, deleting
 * keys and setting values run inside a WriteTransaction, and Statement and WriteTransaction retry
 * calls that come back busy or locked.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "platform/folders.h"
#include "platform/text.h"

namespace quillo {

namespace {

// Used both by sqlite3_busy_timeout in Open and by RetryWhileBusy, so both give up after the same
// time.
constexpr int kBusyTimeoutMs = 15000;

// SQLite's busy handler does not cover every case in which another process
// holds the file (a journal-mode change, WAL recovery): such calls are retried
// here until the same time limit.
template <class Call>
int RetryWhileBusy(Call call) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    const int rc = call();
    // The low byte is the primary result code, so extended codes such as SQLITE_BUSY_RECOVERY or
    // SQLITE_LOCKED_SHAREDCACHE also count as busy.
    if ((rc & 0xFF) != SQLITE_BUSY && (rc & 0xFF) != SQLITE_LOCKED) return rc;
    // Past the deadline the last busy code is returned as it is, so the caller sees a failure
    // instead of waiting forever.
    if (std::chrono::steady_clock::now() >= end) return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Both tables store folded paths, so a match without regard to case is plain equality; the name
// columns keep the spelling used on first insert for enumeration. Both are rowid tables, and
// SubkeyNames and ValueNames order by that rowid.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  hive INTEGER NOT NULL,"
    "  path TEXT NOT NULL,"    // folded (lower-case) names joined by '\'
    "  parent TEXT NOT NULL,"  // folded path of the parent key; '' for top-level keys
    "  name TEXT NOT NULL,"    // the key's own name as first written
    "  PRIMARY KEY(hive, path));"
    "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(hive, parent);"
    "CREATE TABLE IF NOT EXISTS vals("
    "  hive INTEGER NOT NULL,"
    "  key TEXT NOT NULL,"   // folded key path
    "  fold TEXT NOT NULL,"  // folded value name
    "  name TEXT NOT NULL,"  // value name as first written
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY(hive, key, fold));";

// Both separators count and empty names are dropped, so "a//b\", "/a/b" and "a\b" all give {"a",
// "b"}. An empty or separator-only key gives no names, which the callers treat as the hive root.
std::vector<std::string> SplitKey(std::string_view key) {
  std::vector<std::string> names;
  std::string current;
  for (char c : key) {
    if (c == '\\' || c == '/') {
      // clear() after the move puts current back into a known empty state before the next name.
      if (!current.empty()) names.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) names.push_back(std::move(current));
  return names;
}

// Joins the first count names, lower-cased, with '\'. For {"A", "Bc"}, count 2 gives "a\bc" and
// count 1 gives "a", the parent path; count 0 gives "", the root.
std::string FoldedPath(const std::vector<std::string>& names, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) path.push_back('\\');
    path += ToLowerAscii(names[i]);
  }
  return path;
}

std::string FoldedPath(std::string_view key) {
  const auto names = SplitKey(key);
  return FoldedPath(names, names.size());
}

// A prepared statement that finalizes itself.
class Statement {
 public:
  // A failed prepare leaves stmt_ null, and sqlite3_finalize does nothing with null. Step then
  // reports SQLITE_ERROR, so callers see the failure there.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  Statement& Bind(int index, int value) {
    sqlite3_bind_int(stmt_, index, value);
    return *this;
  }
  Statement& Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries bound in a chain, such as
    // FoldedPath results, may be destroyed before Step runs.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int index, std::string_view bytes) {
    sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() {
    if (!stmt_) return SQLITE_ERROR;
    return RetryWhileBusy([this] {
      const int rc = sqlite3_step(stmt_);
      // A busy statement is reset so that the retry starts it again from the beginning.
      if ((rc & 0xFF) == SQLITE_BUSY) sqlite3_reset(stmt_);
      return rc;
    });
  }
  int Int(int column) { return sqlite3_column_int(stmt_, column); }
  std::string Text(int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // A NULL column gives an empty string. The byte count is read after the text pointer, so the
    // length is that of the text just fetched, and NUL bytes inside the text are kept.
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }
  std::string Blob(int column) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    // A zero-length blob comes back as a null pointer and so gives an empty string.
    return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE on construction; rolls back unless committed.
class WriteTransaction {
 public:
  // BEGIN IMMEDIATE takes the write lock at once, so a conflicting process makes this wait here
  // instead of failing later at the first write. When it never begins, begun() is false and the
  // destructor issues no ROLLBACK.
  explicit WriteTransaction(sqlite3* db) : db_(db) {
    begun_ = RetryWhileBusy([this] { return sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); }) ==
             SQLITE_OK;
  }
  ~WriteTransaction() {
    if (begun_ && !committed_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  bool begun() const { return begun_; }
  bool Commit() {
    // A failed COMMIT leaves committed_ false, so the destructor rolls the transaction back.
    committed_ = RetryWhileBusy([this] { return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }) == SQLITE_OK;
    return committed_;
  }

 private:
  sqlite3* db_;
  bool begun_ = false;
  bool committed_ = false;
};

// Takes an already folded path and takes no lock; every caller holds mutex_.
bool KeyExistsIn(sqlite3* db, Hive hive, const std::string& folded) {
  if (folded.empty()) return true;  // the hive root always exists
  Statement select(db, "SELECT 1 FROM keys WHERE hive=?1 AND path=?2");
  select.Bind(1, static_cast<int>(hive)).Bind(2, folded);
  return select.Step() == SQLITE_ROW;
}

}  // namespace

std::unique_ptr<Registry> Registry::Open(const std::string& file, std::string* error) {
  const auto fail = [&](std::string message) -> std::unique_ptr<Registry> {
    if (error) *error = std::move(message);
    return nullptr;
  };
  // Create the file private before SQLite opens it; its journal files inherit the mode.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail("cannot create " + file);
  struct stat st {};
  // The 0600 mode given to open only applies to a new file. An existing file of this user with
  // other permissions is reset, and files owned by another user are left as they are.
  if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 0777) != 0600) ::fchmod(fd, 0600);
  ::close(fd);

  sqlite3* db = nullptr;
  // FULLMUTEX serialises calls on the connection. mutex_ also keeps each operation's statements
  // and transaction together.
  const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A null db means SQLite could not even allocate the handle, and sqlite3_close accepts null.
    std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return fail("cannot open " + file + ": " + message);
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  std::unique_ptr<Registry> registry(new Registry(file, db));
  // WAL lets readers in other processes run beside one writer, and synchronous=FULL syncs on each
  // commit. The error message is built before registry goes out of scope and closes db.
  if (!registry->Exec("PRAGMA journal_mode=WAL") || !registry->Exec("PRAGMA synchronous=FULL")) {
    return fail("cannot set up " + file + ": " + sqlite3_errmsg(db));
  }
  {
    // The tables are created under the write lock, so a second process opening the same new file
    // waits and then finds them made.
    WriteTransaction transaction(db);
    if (!transaction.begun() || !registry->Exec(kSchema) || !transaction.Commit()) {
      return fail("cannot create the tables of " + file + ": " + sqlite3_errmsg(db));
    }
  }
  return registry;
}

Registry* Registry::Default() {
  static std::mutex mutex;
  // Stores stay open for the life of the process: a pointer handed out once stays valid
  // even when a test moves QUILLO_HOME.
  static std::map<std::string, std::unique_ptr<Registry>> stores;
  // The path is looked up on every call, so a changed home opens a further store, and earlier ones
  // stay in the map.
  const std::string file = SettingsStorePath();
  std::lock_guard lock(mutex);
  auto& slot = stores[file];
  // A failed Open leaves the slot null, so the next call for that path tries again.
  if (!slot) slot = Open(file);
  return slot.get();
}

Registry::Registry(std::string file, sqlite3* db) : file_(std::move(file)), db_(db) {}

// Each Statement is local to one call and finalized before that call returns, so no statement
// stays open on the connection.
Registry::~Registry() { sqlite3_close(db_); }

bool Registry::Exec(const char* sql) {
  // sqlite3_exec runs every statement in sql, which lets kSchema create both tables and the index
  // in one call.
  return RetryWhileBusy([&] { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }) == SQLITE_OK;
}

// Inserts each prefix of the path, shallowest first, with its parent's folded path; for {"A", "B"}
// that is (a, '', A) and then (a\b, a, B). INSERT OR IGNORE keeps rows that exist, with their
// first name and rowid. Callers hold mutex_ and an open transaction, so a broken chain is rolled
// back.
bool Registry::EnsureKeyLocked(Hive hive, const std::vector<std::string>& names) {
  for (std::size_t depth = 1; depth <= names.size(); ++depth) {
    Statement insert(db_, "INSERT OR IGNORE INTO keys(hive, path, parent, name) VALUES(?1, ?2, ?3, ?4)");
    insert.Bind(1, static_cast<int>(hive))
        .Bind(2, FoldedPath(names, depth))
        .Bind(3, FoldedPath(names, depth - 1))
        .Bind(4, names[depth - 1]);
    if (insert.Step() != SQLITE_DONE) return false;
  }
  return true;
}

bool Registry::KeyExists(Hive hive, std::string_view key) {
  std::lock_guard lock(mutex_);
  return KeyExistsIn(db_, hive, FoldedPath(key));
}

int Registry::CreateKey(Hive hive, std::string_view key) {
  std::lock_guard lock(mutex_);
  WriteTransaction transaction(db_);
  // An empty key has no names, so it commits an empty transaction and returns kRegistryOk.
  if (!transaction.begun() || !EnsureKeyLocked(hive, SplitKey(key)) || !transaction.Commit()) return kRegistryFailed;
  return kRegistryOk;
}

int Registry::DeleteKey(Hive hive, std::string_view key) {
  const std::string folded = FoldedPath(key);
  if (folded.empty()) return kRegistryFailed;  // a hive root cannot be deleted
  std::lock_guard lock(mutex_);
  WriteTransaction transaction(db_);
  if (!transaction.begun()) return kRegistryFailed;
  // Returning here lets the transaction's destructor roll back what was begun.
  if (!KeyExistsIn(db_, hive, folded)) return kRegistryNotFound;
  // The key itself and everything below it: paths equal to it or starting with it and '\'.
  const std::string below = folded + "\\";
  Statement values(db_,
                   "DELETE FROM vals WHERE hive=?1 AND (key=?2 OR substr(key, 1, length(?3))=?3)");
  values.Bind(1, static_cast<int>(hive)).Bind(2, folded).Bind(3, below);
  Statement keys(db_,
                 "DELETE FROM keys WHERE hive=?1 AND (path=?2 OR substr(path, 1, length(?3))=?3)");
  keys.Bind(1, static_cast<int>(hive)).Bind(2, folded).Bind(3, below);
  // Values and keys are removed in the same transaction, so either both deletions are committed or
  // neither is.
  if (values.Step() != SQLITE_DONE || keys.Step() != SQLITE_DONE || !transaction.Commit()) return kRegistryFailed;
  return kRegistryOk;
}

std::optional<RegistryValue> Registry::QueryValue(Hive hive, std::string_view key, std::string_view name) {
  std::lock_guard lock(mutex_);
  Statement select(db_, "SELECT type, data FROM vals WHERE hive=?1 AND key=?2 AND fold=?3");
  // A single SELECT needs no transaction. Missing keys and missing values both give nullopt, and
  // data of any type is returned raw.
  select.Bind(1, static_cast<int>(hive)).Bind(2, FoldedPath(key)).Bind(3, ToLowerAscii(name));
  if (select.Step() != SQLITE_ROW) return std::nullopt;
  return RegistryValue{static_cast<ValueType>(select.Int(0)), select.Blob(1)};
}

int Registry::SetValue(Hive hive, std::string_view key, std::string_view name, const RegistryValue& value) {
  const auto names = SplitKey(key);
  std::lock_guard lock(mutex_);
  WriteTransaction transaction(db_);
  if (!transaction.begun() || !EnsureKeyLocked(hive, names)) return kRegistryFailed;
  // An update keeps the value's place in the enumeration order.
  Statement upsert(db_,
                   "INSERT INTO vals(hive, key, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
                   "ON CONFLICT(hive, key, fold) DO UPDATE SET type=excluded.type, data=excluded.data");
  // The name as written is used only when the row is new. An update keeps the spelling stored
  // first.
  upsert.Bind(1, static_cast<int>(hive))
      .Bind(2, FoldedPath(names, names.size()))
      .Bind(3, ToLowerAscii(name))
      .Bind(4, name)
      .Bind(5, static_cast<int>(value.type))
      .BindBlob(6, value.data);
  if (upsert.Step() != SQLITE_DONE || !transaction.Commit()) return kRegistryFailed;
  return kRegistryOk;
}

int Registry::UpdateValue(Hive hive, std::string_view key, std::string_view name,
                          const std::function<RegistryValue(const std::optional<RegistryValue>&)>& change) {
  const auto names = SplitKey(key);
  const std::string folded = FoldedPath(names, names.size());
  std::lock_guard lock(mutex_);
  // BEGIN IMMEDIATE takes the write lock before the read: the value read is the one replaced.
  WriteTransaction transaction(db_);
  if (!transaction.begun() || !EnsureKeyLocked(hive, names)) return kRegistryFailed;
  // This read runs under the write lock already taken, so no other writer can slip in before the
  // upsert.
  std::optional<RegistryValue> current;
  {
    Statement select(db_, "SELECT type, data FROM vals WHERE hive=?1 AND key=?2 AND fold=?3");
    select.Bind(1, static_cast<int>(hive)).Bind(2, folded).Bind(3, ToLowerAscii(name));
    if (select.Step() == SQLITE_ROW) current = RegistryValue{static_cast<ValueType>(select.Int(0)), select.Blob(1)};
  }
  // change runs while mutex_ and the database write lock are held. Calling back into this Registry
  // from it would lock the non-recursive mutex_ twice, and other processes wait meanwhile. If it
  // throws, the transaction rolls back.
  const RegistryValue value = change(current);
  Statement upsert(db_,
                   "INSERT INTO vals(hive, key, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
                   "ON CONFLICT(hive, key, fold) DO UPDATE SET type=excluded.type, data=excluded.data");
  upsert.Bind(1, static_cast<int>(hive))
      .Bind(2, folded)
      .Bind(3, ToLowerAscii(name))
      .Bind(4, name)
      .Bind(5, static_cast<int>(value.type))
      .BindBlob(6, value.data);
  if (upsert.Step() != SQLITE_DONE || !transaction.Commit()) return kRegistryFailed;
  return kRegistryOk;
}

int Registry::DeleteValue(Hive hive, std::string_view key, std::string_view name) {
  std::lock_guard lock(mutex_);
  // Key existence is not checked, so a missing key and a missing value both end in
  // kRegistryNotFound.
  Statement remove(db_, "DELETE FROM vals WHERE hive=?1 AND key=?2 AND fold=?3");
  remove.Bind(1, static_cast<int>(hive)).Bind(2, FoldedPath(key)).Bind(3, ToLowerAscii(name));
  if (remove.Step() != SQLITE_DONE) return kRegistryFailed;
  // sqlite3_changes counts the rows of the last statement on this connection; mutex_ guarantees
  // that statement is this DELETE.
  return sqlite3_changes(db_) > 0 ? kRegistryOk : kRegistryNotFound;
}

std::optional<std::vector<std::string>> Registry::SubkeyNames(Hive hive, std::string_view key) {
  const std::string folded = FoldedPath(key);
  std::lock_guard lock(mutex_);
  // nullopt separates a missing key from one with no subkeys; the root always exists.
  if (!KeyExistsIn(db_, hive, folded)) return std::nullopt;
  // Matches on the parent column, which keys_by_parent indexes. Names come back as first written.
  Statement select(db_, "SELECT name FROM keys WHERE hive=?1 AND parent=?2 ORDER BY rowid");
  select.Bind(1, static_cast<int>(hive)).Bind(2, folded);
  std::vector<std::string> names;
  while (select.Step() == SQLITE_ROW) names.push_back(select.Text(0));
  return names;
}

std::optional<std::vector<std::string>> Registry::ValueNames(Hive hive, std::string_view key) {
  const std::string folded = FoldedPath(key);
  std::lock_guard lock(mutex_);
  if (!KeyExistsIn(db_, hive, folded)) return std::nullopt;
  // Lists the value names of this key only, as first written; values of deeper keys have a
  // different key column.
  Statement select(db_, "SELECT name FROM vals WHERE hive=?1 AND key=?2 ORDER BY rowid");
  select.Bind(1, static_cast<int>(hive)).Bind(2, folded);
  std::vector<std::string> names;
  while (select.Step() == SQLITE_ROW) names.push_back(select.Text(0));
  return names;
}

}  // namespace quillo
