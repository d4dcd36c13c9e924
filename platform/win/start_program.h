// Starting other programs: by posix_spawn with the arguments as they are,
// never through a shell. The child is reaped in the background.
#pragma once

#include <string>
#include <vector>

namespace quillo::win {

// `program` is looked up in PATH when it has no slash. False when it could not be started.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments);
// Opens a URL or file with the desktop's handler ("xdg-open TARGET").
bool OpenWithDesktop(const std::string& target);

}  // namespace quillo::win
