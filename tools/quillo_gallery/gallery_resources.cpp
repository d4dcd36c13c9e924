/*
 * Builds the gallery's dialog templates, menu bar and icons in code and registers them under names
 * and ids from gallery_ids.h. Each dialog is registered twice: a portrait template under the plain
 * name and a landscape one under the same name plus "00". The template builders pick coordinates
 * from the landscape flag and otherwise produce the same controls. RegisterGalleryResources must
 * run before any window is created from these names.
 */
#include "tools/quillo_gallery/gallery_resources.h"

#include "platform/win/win.h"
#include "tools/quillo_gallery/gallery_ids.h"
#include "ui/control_behaviours.h"
#include "ui/favorites_list.h"
#include "ui/level_meter.h"
#include "ui/lpc.h"
#include "ui/volume_slider.h"

namespace quillo::gallery {

using namespace win;

namespace {

// Shorthand for a control with no text; the extended style defaults to none.
DialogItemTemplate Item(const char* className, int id, DWORD style, short x, short y, short cx, short cy, DWORD exStyle = 0) {
  return Control("", id, className, style, x, y, cx, cy, exStyle);
}

// The controls at their places; `landscape` picks the second column layout.
std::vector<DialogItemTemplate> Controls(bool landscape) {
  // In landscape the list, scroll bar and swatch move 110 dialog units right and up, beside the
  // left column instead of below it.
  const short right = landscape ? 110 : 0;  // the list and the swatch move to a right-hand column
  const short listTop = landscape ? 16 : 100;
  const short swatchTop = landscape ? 78 : 154;
  std::vector<DialogItemTemplate> items = {
      LText("Ready", kStatusLabel, 4, 4, landscape ? 205 : 152, 10, SS_NOPREFIX),
      PushButton("&Push", kPushButton, 4, 16, 32, 14),
      Control("Owner", kOwnerDrawnButton, TemplateClass::Predefined(kButtonAtom), BS_OWNERDRAW | WS_TABSTOP, 40, 16, 32, 14),
      AutoCheckBox("Check", kCheckBox, 76, 17, 40, 12),
      AutoRadioButton("One", kRadioOne, 4, 33, 30, 12, WS_GROUP | WS_TABSTOP),
      AutoRadioButton("Two", kRadioTwo, 38, 33, 30, 12),
      IconControl(IDI_ASTERISK, kIcon, landscape ? 88 : 130, landscape ? 100 : 28),
      EditText(kTextEdit, 4, 50, 48, 12),
      EditText(kPasswordEdit, 56, 50, 48, 12, ES_PASSWORD),
      EditText(kNumberEdit, 4, 66, 40, 12, ES_NUMBER),
      Item(UPDOWN_CLASS, kSpinner, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 44, 66, 8, 12),
      LText("Counter: 0", kCounterLabel, 56, 68, 48, 10),
      ComboBox(kComboEdit, 4, 84, 48, 60, CBS_DROPDOWN | WS_TABSTOP | WS_VSCROLL),
      ComboBox(kComboList, 56, 84, 48, 60, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL),
      Item(WC_LISTVIEW, kListView, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, static_cast<short>(right + 4),
           listTop, 88, 50),
      Item(WC_SCROLLBAR, kScrollBar, SBS_VERT, static_cast<short>(right + 94), listTop, 8, 50),
      Item(kLpcClassName, kSwatch, WS_BORDER, static_cast<short>(right + 4), swatchTop, 98, landscape ? 30 : 22),
      LText(landscape ? "Landscape layout" : "Portrait", kLayoutLabel, landscape ? 4 : 120, landscape ? 102 : 17,
            landscape ? 80 : 38, 10),
  };
  return items;
}

// The main dialog; landscape is 213 x 131 dialog units, portrait 160 x 180.
DialogTemplate Gallery(bool landscape) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE;
  t.title = "Quillo Gallery";
  t.cx = landscape ? 213 : 160;
  t.cy = landscape ? 131 : 180;
  t.items = Controls(landscape);
  return t;
}

// The custom-controls page: meter, slider, prompted edit box, status list,
// favourites list, seconds spinner and a stretched bitmap.
DialogTemplate ControlsPage(bool landscape) {
  // A position and size in dialog units.
  struct Place {
    short x, y, cx, cy;
  };
  // Each control gets a portrait and a landscape place, and `at` keeps the one for this template.
  auto at = [landscape](Place portrait, Place wide) { return landscape ? wide : portrait; };
  auto item = [](TemplateText text, int id, TemplateClass windowClass, DWORD style, Place p) {
    return Control(std::move(text), id, std::move(windowClass), style, p.x, p.y, p.cx, p.cy);
  };
  // In landscape the favourites list, spinner, stretched button and Back move to a right-hand
  // column starting at x 138.
  const Place meter = at({4, 4, 152, 12}, {4, 4, 205, 12});
  const Place slider = at({4, 20, 92, 10}, {4, 20, 130, 10});
  const Place volume = at({98, 21, 60, 10}, {138, 21, 72, 10});
  const Place prompt = at({4, 34, 74, 12}, {4, 34, 100, 12});
  const Place plain = at({82, 34, 74, 12}, {108, 34, 100, 12});
  const Place status = at({4, 50, 152, 62}, {4, 50, 130, 68});
  const Place favorites = at({4, 116, 84, 46}, {138, 50, 71, 40});
  const Place seconds = at({92, 116, 34, 12}, {138, 94, 30, 12});
  const Place spinner = at({126, 116, 8, 12}, {168, 94, 8, 12});
  const Place stretched = at({92, 132, 64, 14}, {138, 110, 36, 16});
  const Place back = at({92, 150, 64, 12}, {178, 110, 31, 14});
  const Place feeds = at({4, 166, 152, 10}, {4, 120, 130, 10});

  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE;
  t.title = "Custom controls";
  t.cx = landscape ? 213 : 160;
  t.cy = landscape ? 131 : 180;
  // The status list and the seconds spinner take their ids from the controls' own headers, not
  // from gallery_ids.h.
  t.items = {
      item("", kMeter, kLevelMeterClass, 0, meter),
      item("", kSlider, kVolumeSliderClass, WS_TABSTOP, slider),
      item("Volume: 0 dB", kVolumeLabel, TemplateClass::Predefined(kStaticAtom), SS_NOPREFIX, volume),
      EditText(kPromptEdit, prompt.x, prompt.y, prompt.cx, prompt.cy),
      EditText(kPlainEdit, plain.x, plain.y, plain.cx, plain.cy),
      item("", kLpcControlId, kLpcClassName, 0, status),
      item("", kFavoritesListId, WC_LISTVIEW, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, favorites),
      EditText(kSecondsEdit, seconds.x, seconds.y, seconds.cx, seconds.cy, ES_NUMBER),
      item("", kSecondsSpinnerId, UPDOWN_CLASS, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS, spinner),
      item("Stretch", kStretched, TemplateClass::Predefined(kButtonAtom), BS_OWNERDRAW | WS_TABSTOP, stretched),
      PushButton("&Back", kBack, back.x, back.y, back.cx, back.cy),
      item("", kFeedLabel, TemplateClass::Predefined(kStaticAtom), SS_NOPREFIX, feeds),
  };
  return t;
}

// A 16 x 16 round icon in one colour.
Image Dot(std::uint32_t rgb) {
  // The image starts all zero, so pixels outside the circle stay fully transparent.
  Image image(16, 16, 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Doubling puts the centre at 7.5 with odd offsets from -15 to 15, so the circle is
      // symmetric over the 16 pixels.
      const int dx = 2 * x - 15;
      const int dy = 2 * y - 15;
      // A radius of 6.5 pixels: at y 7 (dy -1), x 1 gives 169 + 1 = 170 and stays empty, while x 2
      // gives 121 + 1 = 122 and is filled with the colour, top byte 0xFF.
      if (dx * dx + dy * dy <= 13 * 13) image.At(x, y) = 0xFF000000u | rgb;
    }
  }
  return image;
}

}  // namespace

void RegisterGalleryResources() {
  RegisterDialogTemplate(kGalleryTemplate, Gallery(false));
  // The "00" name is the landscape variant of the same template.
  RegisterDialogTemplate(std::string(kGalleryTemplate) + "00", Gallery(true));
  MenuTemplate bar;
  bar.items = {
      MenuItemTemplate{"Gallery", 0, 0,
                       {MenuItemTemplate{"Say hello", kSayHello, 0, {}}, MenuItemTemplate{"Say goodbye", kSayGoodbye, 0, {}},
                        MenuItemTemplate{"", 0, MF_SEPARATOR, {}}, MenuItemTemplate{"Message box...", kShowMessageBox, 0, {}},
                        MenuItemTemplate{"Custom controls...", kShowControls, 0, {}},
                        MenuItemTemplate{"", 0, MF_SEPARATOR, {}}, MenuItemTemplate{"E&xit", kExit, 0, {}}}},
      MenuItemTemplate{"View", 0, 0,
                       {MenuItemTemplate{"Radio A", kRadioA, MF_CHECKED | MFT_RADIOCHECK, {}}, MenuItemTemplate{"Radio B", kRadioB, 0, {}},
                        MenuItemTemplate{"", 0, MF_SEPARATOR, {}}, MenuItemTemplate{"Disable Push", kTogglePush, 0, {}}}},
  };
  RegisterMenuTemplate(kMenuBarResource, bar);
  RegisterDialogTemplate(kControlsTemplate, ControlsPage(false));
  RegisterDialogTemplate(std::string(kControlsTemplate) + "00", ControlsPage(true));
  // Four dots, each in its own colour: two for the favourites list, and two that the main window
  // loads into its list view's image list.
  RegisterIconResource(kFavoriteIcon, Dot(0xE0A020));
  RegisterIconResource(kGroupIcon, Dot(0x3070D0));
  RegisterIconResource(kListIconFirst, Dot(0x2E8B57));
  RegisterIconResource(kListIconFirst + 1, Dot(0xC0392B));
}

}  // namespace quillo::gallery
