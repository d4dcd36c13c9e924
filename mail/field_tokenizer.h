// Splits an address line into fields: separated by commas, each optionally in
// quotation marks (two marks inside quotes stand for one), spaces and control
// characters before a field skipped. An empty line has no field.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillo {

class FieldTokenizer {
 public:
  // Reads the first field.
  explicit FieldTokenizer(std::string_view text);

  // True once there is no further field; field() is then empty.
  bool AtEnd() const { return atEnd_; }
  // The current field, whole: a cut address would name someone else, so an
  // over-long one is left for the address rule to refuse.
  const std::string& field() const { return field_; }
  // Reads the next field.
  void Next();

 private:
  void ReadField();
  void SkipBlanks();

  std::string_view text_;
  std::size_t cursor_ = 0;
  bool atEnd_ = false;
  std::string field_;
};

}  // namespace quillo
