// The program's entry: process-wide objects, the single-instance hand-over,
// the display, the main window and its message loop, and the shutdown order.
#pragma once

namespace quillo::app {

// quillo [--record] | --help | --version; answers the process's exit code.
int RunQuillo(int argc, char** argv);

}  // namespace quillo::app
