/*
 * For the object's lifetime, installs a message filter and a thread-level F12 hot key. When the
 * hot key arrives, it writes a window listing and a screen picture beside the configured file.
 */
#include "ui/snapshot_key.h"

#include <cstdio>
#include <fstream>

#include "platform/win/win.h"

namespace quillo {

using namespace win;

namespace {
constexpr int kSnapshotHotKey = 0x5F12;
}  // namespace

SnapshotOnKey::SnapshotOnKey(std::string file) : file_(std::move(file)) {
  if (file_.empty()) return;
  filter_ = AddMessageFilter([this](const MSG& msg) { return Handle(msg); });
  RegisterHotKey(nullptr, kSnapshotHotKey, 0, VK_F12);
}

SnapshotOnKey::~SnapshotOnKey() {
  // filter_ stays 0 when the file name was empty, so nothing was installed and nothing is removed.
  if (!filter_) return;
  UnregisterHotKey(nullptr, kSnapshotHotKey);
  RemoveMessageFilter(filter_);
}

bool SnapshotOnKey::Handle(const MSG& msg) const {
  if (msg.message != WM_HOTKEY || msg.wParam != kSnapshotHotKey || file_.empty()) return false;
  const std::string listing = DescribeWindows();
  // Written aside and renamed: whoever waits for the file sees it whole.
  const std::string partial = file_ + ".part.png";
  if (SnapshotScreen(partial)) {
    std::ofstream(file_ + ".txt") << listing;
    std::rename(partial.c_str(), file_.c_str());
  }
  return true;
}

}  // namespace quillo
