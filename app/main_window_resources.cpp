/*
 * Builds the main window's two dialog templates and its menu bar in memory and registers them
 * under resource names. One function lists the same twelve controls for both templates and picks
 * each control's rectangle by orientation. The portrait template is registered under kMainTemplate
 * and the landscape one under that name plus "00". The menu bar has four popups whose items carry
 * command ids. RunQuillo and Snapshot call the registration before any window is created from
 * these names.
 */
#include "app/main_window_resources.h"

#include <string>

#include "app/app_ids.h"
#include "platform/win/win.h"
#include "ui/level_meter.h"
#include "ui/lpc.h"
#include "ui/volume_slider.h"

namespace quillo::app {

using namespace win;

namespace {

// A control's rectangle in template coordinates: left, top, width, height.
struct Place {
  short x, y, cx, cy;
};

// Spreads the Place into Control's separate x, y, cx and cy arguments, so each rectangle below is
// written once per orientation.
DialogItemTemplate At(TemplateText text, int id, TemplateClass windowClass, DWORD style, Place p) {
  return Control(std::move(text), id, std::move(windowClass), style, p.x, p.y, p.cx, p.cy);
}

DialogItemTemplate OwnerButton(const char* caption, int id, Place p) {
  return At(caption, id, TemplateClass::Predefined(kButtonAtom), BS_OWNERDRAW | WS_TABSTOP, p);
}

// Both layouts hold the same controls; landscape puts the lower pane in a right-hand column.
DialogTemplate MainWindow(bool landscape) {
  // Returns the portrait or the landscape rectangle. In landscape the left column narrows to 100
  // wide (the combo spans 4 to 104), so the pane fits at x 108 with width 101 and ends at 209,
  // inside the 213-wide window.
  auto at = [landscape](Place portrait, Place wide) { return landscape ? wide : portrait; };
  const Place combo = at({4, 4, 152, 80}, {4, 4, 100, 80});
  const Place record = at({4, 20, 76, 34}, {4, 20, 50, 34});
  const Place send = at({84, 20, 72, 11}, {58, 20, 46, 11});
  const Place pause = at({84, 32, 72, 11}, {58, 32, 46, 11});
  const Place erase = at({84, 44, 72, 11}, {58, 44, 46, 11});
  const Place countdown = at({4, 58, 152, 10}, {4, 58, 100, 10});
  const Place meterIcon = at({4, 70, 10, 10}, {4, 72, 10, 10});
  const Place meter = at({16, 70, 140, 10}, {16, 72, 88, 10});
  const Place volumeIcon = at({4, 84, 10, 10}, {4, 88, 10, 10});
  const Place slider = at({16, 84, 140, 10}, {16, 88, 88, 10});
  // The status pane and the favourites list both take this rectangle, so they lie on top of each
  // other in the same place.
  const Place pane = at({4, 98, 152, 78}, {108, 4, 101, 123});

  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE;
  t.title = kMainTitle;
  t.cx = landscape ? 213 : 160;
  t.cy = landscape ? 147 : 196;  // the whole screen; the menu bar takes its strip off the bottom
  t.items = {
      At("", kAddressCombo, TemplateClass::Predefined(kComboBoxAtom), CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, combo),
      OwnerButton("Quillo", kRecordButton, record),
      OwnerButton("Send", kSendButton, send),
      OwnerButton("Pause", kPauseButton, pause),
      OwnerButton("Delete", kDeleteButton, erase),
      At("", kCountdownLine, TemplateClass::Predefined(kStaticAtom), SS_NOPREFIX, countdown),
      At(TemplateText::Ordinal(kMeterIconResource), kMeterIcon, TemplateClass::Predefined(kStaticAtom), SS_ICON, meterIcon),
      At(TemplateText::Ordinal(kVolumeIconResource), kVolumeIcon, TemplateClass::Predefined(kStaticAtom), SS_ICON, volumeIcon),
      At("", kMeter, kLevelMeterClass, 0, meter),
      At("", kVolumeSlider, kVolumeSliderClass, WS_TABSTOP, slider),
      At("", kStatusPane, kLpcClassName, 0, pane),
      At("", kFavoritesList, WC_LISTVIEW, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, pane),
  };
  return t;
}

// Leaf menu items have no submenu. A separator has id 0 and no text.
MenuItemTemplate Item(const char* text, int id, UINT flags = 0) { return MenuItemTemplate{text, static_cast<UINT>(id), flags, {}}; }
MenuItemTemplate Separator() { return MenuItemTemplate{"", 0, MF_SEPARATOR, {}}; }

}  // namespace

void RegisterMainWindowResources() {
  RegisterDialogTemplate(kMainTemplate, MainWindow(false));
  // The landscape template differs only by the "00" suffix on the same name, so the two templates
  // stay paired by name.
  RegisterDialogTemplate(std::string(kMainTemplate) + "00", MainWindow(true));
  MenuTemplate bar;
  bar.items = {
      MenuItemTemplate{"Quillo", 0, 0,
                       {Item("Quillo Start", kCmdStart), Item("Quillo Stop", kCmdStop), Separator(), Item("Send", kCmdSend),
                        Item("Pause", kCmdPause), Separator(), Item("Options...", kCmdOptions)}},
      MenuItemTemplate{"Favorites", 0, 0,
                       {Item("Quillo Favorite", kCmdRecordFavorite), Item("Quillo Stop", kCmdStopFavorite), Separator(),
                        Item("Add to Favorites", kCmdAddFavorite), Item("Remove Favorite", kCmdRemoveFavorite)}},
      MenuItemTemplate{"View", 0, 0,
                       {Item("Favorites", kCmdViewFavorites, MFT_RADIOCHECK), Item("Status Window", kCmdViewStatus, MFT_RADIOCHECK)}},
      MenuItemTemplate{"Help", 0, 0,
                       {Item("Help Contents", kCmdHelp), Item("Home Page", kCmdHomePage), Separator(), Item("About Quillo...", kCmdAbout)}},
  };
  RegisterMenuTemplate(kMainMenuResource, bar);
}

}  // namespace quillo::app
