/*
 * Takes flags and options out of a subcommand's word list, leaving the positional words in rest();
 * UnknownOption then finds any leftover "--" word. Fail and Usage print to standard error and
 * return the exit code to give.
 */
#include "tools/quillo_tool/args.h"

#include <algorithm>
#include <iostream>

#include "platform/text.h"

namespace quillo::tool {

bool Args::TakeFlag(std::string_view flag) {
  // Only the first occurrence is removed; a repeated flag stays in the words.
  const auto it = std::find(words_.begin(), words_.end(), flag);
  if (it == words_.end()) return false;
  words_.erase(it);
  return true;
}

bool Args::TakeOption(std::string_view option, std::string& value, bool& missingValue) {
  const auto it = std::find(words_.begin(), words_.end(), option);
  if (it == words_.end()) return false;
  // A trailing option with no value is removed and flagged; missingValue is only ever set, never
  // cleared.
  if (it + 1 == words_.end()) {
    missingValue = true;
    words_.erase(it);
    return false;
  }
  value = *(it + 1);
  words_.erase(it, it + 2);
  return true;
}

std::vector<std::string> Args::TakeAll(std::string_view option, bool& missingValue) {
  std::vector<std::string> values;
  std::string value;
  while (TakeOption(option, value, missingValue)) values.push_back(value);
  return values;
}

std::string Args::UnknownOption() const {
  for (const std::string& word : words_) {
    // Only words starting with two dashes count, so "-" or a single-dash word stays a plain word.
    if (word.size() > 1 && word[0] == '-' && word[1] == '-') return word;
  }
  return std::string();
}

int Fail(int code, std::string_view message) {
  // Messages carry outside text (server replies, addresses, file names): none may steer the terminal.
  std::cerr << "quillo-tool: " << EscapeControls(message) << "\n";
  return code;
}

int Usage(std::string_view usage) {
  std::cerr << "usage: quillo-tool " << usage << "\n";
  return kExitUsage;
}

}  // namespace quillo::tool
