// The clipboard that edits copy to and paste from. The controls speak only to
// this interface; the presenter installs the desktop's clipboard (SDL) while a
// display runs, tests install a fake, and otherwise a clipboard kept inside
// this process answers.
#pragma once

#include <string>

namespace quillo::win {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // UTF-8 text. False when the clipboard could not take it.
  virtual bool SetText(const std::string& utf8) = 0;
  // False when the clipboard holds no text.
  virtual bool GetText(std::string* utf8) = 0;
};

Clipboard& GetClipboard();
// Installs `clipboard` (not owned); null goes back to the in-process one.
void SetClipboard(Clipboard* clipboard);

}  // namespace quillo::win
