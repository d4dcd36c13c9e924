/*
 * Walks a cursor over a string_view, which must outlive the tokenizer; the constructor skips
 * leading blanks and reads the first field, and each Next reads the following one. An unquoted
 * field runs to the next comma or quotation mark and keeps any trailing blanks. At a mark, the
 * quoted text replaces the field, and whatever follows the closing mark up to the next comma is
 * dropped. So `a, "b ""c""" x, d` yields "a", `b "c"` and "d".
 */
#include "mail/field_tokenizer.h"

#include "platform/text.h"

namespace quillo {

namespace {

// Below 33: spaces and control characters.
bool IsBlank(char c) { return static_cast<unsigned char>(c) < 33; }

}  // namespace

FieldTokenizer::FieldTokenizer(std::string_view text) : text_(text) {
  SkipBlanks();
  ReadField();
}

void FieldTokenizer::Next() {
  if (!atEnd_) ReadField();
}

void FieldTokenizer::SkipBlanks() {
  while (cursor_ < text_.size() && IsBlank(text_[cursor_])) ++cursor_;
}

void FieldTokenizer::ReadField() {
  field_.clear();
  // AtEnd turns true only on the read after the last field, so the last field is still returned
  // with AtEnd false.
  if (cursor_ >= text_.size()) {
    atEnd_ = true;
    return;
  }
  const std::size_t stop = text_.find_first_of(",\"", cursor_);
  const std::size_t end = stop == std::string_view::npos ? text_.size() : stop;
  field_.assign(text_.substr(cursor_, end - cursor_));
  cursor_ = end;

  if (cursor_ < text_.size() && text_[cursor_] == '"') {
    // A quoted field replaces what came before the mark.
    field_.clear();
    ++cursor_;
    for (;;) {
      const std::size_t close = text_.find('"', cursor_);
      // A quote with no closing mark takes the rest of the text.
      if (close == std::string_view::npos) {
        field_.append(text_.substr(cursor_));
        cursor_ = text_.size();
        break;
      }
      field_.append(text_.substr(cursor_, close - cursor_));
      cursor_ = close + 1;
      if (cursor_ < text_.size() && text_[cursor_] == '"') {
        field_.push_back('"');
        ++cursor_;
        continue;
      }
      break;
    }
    const std::size_t comma = text_.find(',', cursor_);
    cursor_ = comma == std::string_view::npos ? text_.size() : comma;
  }
  // Consumes the separating comma, so "a," yields only "a", while ",b" yields an empty field
  // first.
  if (cursor_ < text_.size() && text_[cursor_] == ',') ++cursor_;
  SkipBlanks();
}

}  // namespace quillo
