// The main window's dialog templates (portrait "LMainWindow", landscape
// "LMainWindow00") and its menu bar (menu resource 1).
#pragma once

namespace quillo::app {

void RegisterMainWindowResources();

}  // namespace quillo::app
