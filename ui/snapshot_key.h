// F12 writes a picture of the screen and a text listing of every window and
// control, for a bug report. A hot key, which comes before menu mode and the
// modal check, caught by a message filter rather than a window: the filters
// run inside modal loops too, so an open menu, dialog or message box is
// caught as the user sees it.
#pragma once

#include <string>

#include "platform/win/types.h"

namespace quillo {

class SnapshotOnKey {
 public:
  // `file` receives the PNG, `file` + ".txt" the window list; nothing is
  // installed when `file` is empty.
  explicit SnapshotOnKey(std::string file);
  ~SnapshotOnKey();
  SnapshotOnKey(const SnapshotOnKey&) = delete;
  SnapshotOnKey& operator=(const SnapshotOnKey&) = delete;

  // Writes both files when `msg` is the F12 hot key; true when it was (the
  // key is then used up).
  bool Handle(const win::MSG& msg) const;

 private:
  std::string file_;
  int filter_ = 0;
};

}  // namespace quillo
