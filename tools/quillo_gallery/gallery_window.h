// The gallery's main window: one dialog with every standard control, a
// soft-key menu bar whose commands change the status label, a message box,
// a counter that a timer advances and a self-painted control.
#pragma once

#include <memory>
#include <string>

#include "platform/win/types.h"
#include "tools/quillo_gallery/controls_page.h"
#include "tools/quillo_gallery/swatch_control.h"
#include "ui/modeless_dialog.h"

namespace quillo::gallery {

class GalleryWindow final : public ModelessDialog {
 public:
  GalleryWindow();
  ~GalleryWindow() override;

  // Creates the window from the template of the current orientation.
  bool Create();
  // F12 writes a snapshot of the screen to this file (and the window list
  // beside it), also while a modal dialog or message box is open.
  void SetSnapshotFile(std::string path);
  int counter() const { return counter_; }
  // Opens the custom-controls page (or brings it forward); `liveFeeds`
  // false keeps its first picture.
  void OpenControls(bool liveFeeds = true);
  // The page's window while it is open, for the message loop's dialog navigation.
  win::HWND PageWindow() const { return page_ ? page_->hwnd() : nullptr; }

  void OnInit(win::UINT message, win::WPARAM wParam) override;
  void OnDestroy() override;
  void OnCommand(int id, int code) override;
  bool SnapshotKey(const win::MSG& msg);
  win::LRESULT DialogProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

 private:
  void Status(const std::string& text);
  void DrawOwnerButton(const void* drawItem);
  void OnListNotify(const void* header);
  void OnScroll(win::WPARAM wParam, win::LPARAM lParam);

  SwatchControl swatch_;
  std::unique_ptr<ControlsPage> page_;
  win::HWND menuBar_ = nullptr;
  win::HIMAGELIST images_ = nullptr;
  int counter_ = 0;
  int pushes_ = 0;
  bool pushEnabled_ = true;
  std::string snapshotFile_;
  int snapshotFilter_ = 0;
};

}  // namespace quillo::gallery
