#include "ui/snapshot_key.h"

#include <cstdio>
#include <fstream>

#include "platform/win/win.h"

namespace quillo {

using namespace win;

SnapshotOnKey::SnapshotOnKey(std::string file) : file_(std::move(file)) {
  if (!file_.empty()) filter_ = AddMessageFilter([this](const MSG& msg) { return Handle(msg); });
}

SnapshotOnKey::~SnapshotOnKey() {
  if (filter_) RemoveMessageFilter(filter_);
}

bool SnapshotOnKey::Handle(const MSG& msg) const {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_F12 || file_.empty()) return false;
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
