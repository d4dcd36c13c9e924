// Command-line arguments of one quillo-tool subcommand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillo::tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// Not delivered yet: the record waits in the spool for its next attempt (or for the settings).
inline constexpr int kExitDeferred = 3;

class Args {
 public:
  explicit Args(std::vector<std::string> words) : words_(std::move(words)) {}

  // Removes `flag` wherever it stands; true when it was there.
  bool TakeFlag(std::string_view flag);
  // Removes `option VALUE`; false when absent. `missingValue` is set when the value is missing.
  bool TakeOption(std::string_view option, std::string& value, bool& missingValue);
  // Removes every `option VALUE`; `missingValue` as above.
  std::vector<std::string> TakeAll(std::string_view option, bool& missingValue);

  // The words left once flags and options are taken.
  const std::vector<std::string>& rest() const { return words_; }
  std::size_t size() const { return words_.size(); }
  const std::string& operator[](std::size_t i) const { return words_[i]; }
  // A word that looks like an option but was not taken, or empty.
  std::string UnknownOption() const;

 private:
  std::vector<std::string> words_;
};

// Prints "quillo-tool: <message>" on standard error; returns `code`.
int Fail(int code, std::string_view message);
int Usage(std::string_view usage);

}  // namespace quillo::tool
