// A stand-in xdg-open, first on PATH while the object lives, that notes
// each address it is asked to open.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/temp_home.h"

namespace quillo::test {

class StandInOpener {
 public:
  StandInOpener() : previousPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    const std::string script = folder_.File("xdg-open");
    WriteFileBytes(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + folder_.File("opened") + "'\n");
    ::chmod(script.c_str(), 0755);
    ::setenv("PATH", (folder_.path() + ":" + previousPath_).c_str(), 1);
  }
  ~StandInOpener() { ::setenv("PATH", previousPath_.c_str(), 1); }

  // The lines written so far, after waiting for `count` of them (at most 10 s).
  std::string Opened(int count = 1) const {
    for (int i = 0; i < 1000; ++i) {
      const std::string text = ReadFileBytes(folder_.File("opened"));
      if (std::count(text.begin(), text.end(), '\n') >= count) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadFileBytes(folder_.File("opened"));
  }

 private:
  TempFolder folder_;
  std::string previousPath_;
};

}  // namespace quillo::test
