// "About Quillo...": the modal about box, LAbout (landscape LAbout00).
#pragma once

#include <string>

#include "platform/win/types.h"
#include "ui/dialog.h"

namespace quillo {

namespace about_box {
inline constexpr int kText = 100;
inline constexpr int kWebPageButton = 101;
inline constexpr int kIcon = 102;
inline constexpr int kAboutCommand = 9090;
}  // namespace about_box

class AboutBox : public Dialog {
 public:
  void OnInit(win::UINT message, win::WPARAM wParam) override;
  void OnHelp() override;
  void OnCommand(int id, int code) override;
  win::LRESULT DialogProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
};

// The text of control 100: product and version, the maker's name, web and
// mail address, then the maker's related products with their pages.
std::string AboutText();
void RegisterAboutBoxResources();
void RunAboutBox(win::HWND parent);

}  // namespace quillo
