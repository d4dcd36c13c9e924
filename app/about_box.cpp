/*
 * Builds and runs the modal about box. Portrait and landscape dialog templates are registered
 * under one base name before each run. When the dialog opens, its text control is filled from the
 * product constants. The web-page button opens the product page, help opens the help, and WM_SIZE
 * goes to Relayout before the default handling.
 */
#include "app/about_box.h"

#include "app/about_info.h"
#include "app/artwork.h"
#include "app/help.h"
#include "platform/win/win.h"

namespace quillo {

using namespace win;
using namespace about_box;

namespace {

constexpr const char* kTemplate = "LAbout";

// Portrait is 160 x 180 dialog units and landscape 213 x 131; the controls are placed relative to
// the right and bottom edges, so one list serves both.
DialogTemplate Template(bool landscape) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE;
  t.title = "About Quillo";
  t.cx = landscape ? 213 : 160;
  t.cy = landscape ? 131 : 180;
  // The text leaves 28 units for the icon and 4 at the right, e.g. 160 - 32 = 128 in portrait; the
  // buttons sit 18 units above the bottom, e.g. 180 - 18 = 162.
  const short textWidth = static_cast<short>(t.cx - 32);
  const short buttonsY = static_cast<short>(t.cy - 18);
  t.items = {
      IconControl(artwork::kProgramIcon, kIcon, 4, 4),
      LText("", kText, 28, 4, textWidth, static_cast<short>(buttonsY - 8), SS_NOPREFIX),
      PushButton("Go to &Web Page...", kWebPageButton, 4, buttonsY, 76, 14, WS_TABSTOP | WS_GROUP),
      DefPushButton("OK", IDOK, static_cast<short>(t.cx - 44), buttonsY, 40, 14),
  };
  return t;
}

}  // namespace

std::string AboutText() {
  std::string text = std::string(about::kProductName) + " v " + std::string(about::kVersion) + "\n" + std::string(about::kMakerName) +
                     "\n" + std::string(about::kMakerSite) + "\n" + std::string(about::kMakerMail) + "\n\nAlso from " +
                     std::string(about::kMakerName) + ":";
  for (const about::RelatedProduct& product : about::kRelatedProducts) {
    text += "\n" + std::string(product.name) + "\n" + std::string(product.page);
  }
  return text;
}

void RegisterAboutBoxResources() {
  RegisterDialogTemplate(kTemplate, Template(false));
  // The landscape variant is stored under the base name with "00" appended.
  RegisterDialogTemplate(std::string(kTemplate) + "00", Template(true));
  // The artwork is registered only when the program icon cannot be loaded, so the icon control has
  // an image to show.
  if (!LoadIcon(artwork::kProgramIcon)) RegisterQuilloArtwork();
}

void AboutBox::OnInit(UINT, WPARAM) {
  ShowWindow(hwnd_, SW_SHOW);
  SetItemText(kText, AboutText());
}

void AboutBox::OnHelp() { OpenHelp(); }

void AboutBox::OnCommand(int id, int) {
  if (id == kWebPageButton) OpenUrl(std::string(about::kProductPage));
}

LRESULT AboutBox::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) Relayout(message, wParam);
  return Dialog::DialogProc(message, wParam, lParam);
}

void RunAboutBox(HWND parent) {
  RegisterAboutBoxResources();
  AboutBox box;
  RunModal(box, parent, kTemplate);
  // Handlers are freed after the modal run returns, while the box object still exists.
  box.FreeMessageHandlers();
}

}  // namespace quillo
