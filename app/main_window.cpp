/*
 * The program's main window: an address entry with recent entries, a favourites list or status
 * pane, a level meter, a volume slider and owner-drawn record, send, pause and delete buttons. The
 * constructor creates the brushes, bitmaps, font and image list that the destructor frees. OnInit
 * fills the controls, links the status pane to the activity log, gives the spool its file and
 * recovers recordings left unqueued. Buttons, menu commands and keys reach the recording functions
 * through OnCommand and DialogProc. The recorder reports back through OnLevels and
 * OnRecordingStopped. Messages DialogProc does not finish go on to HandheldWindow.
 */
#include "app/main_window.h"

#include <algorithm>

#include "app/about_box.h"
#include "app/address_book.h"
#include "app/app_ids.h"
#include "app/entry_check.h"
#include "app/help.h"
#include "app/settings_dialog.h"
#include "platform/activity_log.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "platform/win/win.h"
#include "ui/control_behaviours.h"
#include "ui/favorites_list.h"
#include "ui/level_meter.h"
#include "ui/volume_slider.h"

namespace quillo::app {

using namespace win;

namespace {

constexpr COLORREF kWindowColor = 0xF2F2F5;
constexpr COLORREF kPaneColor = 0xE6E5E7;
constexpr COLORREF kFrameColor = 0x808080;
constexpr int kIndicatorWidth = 40;
constexpr int kIndicatorHeight = 8;

// True means the status pane shows in place of the favourites list. UpdateControls and the
// favourite commands read this each time.
bool StatusView() { return SwitchDefaultOff(GetSetting(settings::kSettings, settings::kShowStatus)); }

}  // namespace

MainWindow::MainWindow(WaveInDevices& devices, SendSpool& spool) : devices_(devices), spool_(spool), recorder_(devices) {
  background_ = CreateSolidBrush(kWindowColor);
  paneBrush_ = CreateSolidBrush(kPaneColor);
  RegisterLevelMeterClass();
  // The list starts empty with room for kButtonIconCount images; OnInit adds the icons last.
  buttonIcons_ = ImageList_Create(16, 16, ILC_COLOR | ILC_MASK, kButtonIconCount, 0);
  faceUp_ = LoadBitmap(kFaceUpBitmap);
  facePressed_ = LoadBitmap(kFacePressedBitmap);
  indicatorOn_ = LoadBitmap(kIndicatorOnBitmap);
  indicatorOff_ = LoadBitmap(kIndicatorOffBitmap);
  recordFont_ = CreateFont(18, 8, 200, FF_SWISS);
  RegisterVolumeSliderClass();
  status_.LinkTo(AppLog());
}

MainWindow::~MainWindow() {
  // The listener is cleared before stopping, so the recorder does not call back into a window
  // being torn down.
  recorder_.set_listener(nullptr, 0);
  recorder_.StopRecording();
  // The window may already be gone after WM_DESTROY; only a live one is destroyed here.
  if (hwnd() && IsWindow(hwnd())) {
    FreeListIcons(*this);
    DestroyWindow(hwnd());
  }
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(background_), static_cast<HGDIOBJ>(paneBrush_), static_cast<HGDIOBJ>(faceUp_),
                         static_cast<HGDIOBJ>(facePressed_), static_cast<HGDIOBJ>(indicatorOn_),
                         static_cast<HGDIOBJ>(indicatorOff_), static_cast<HGDIOBJ>(recordFont_)}) {
    // Any load or create in the constructor may have failed, so only non-null handles are deleted.
    if (object) DeleteObject(object);
  }
  if (buttonIcons_) ImageList_Destroy(buttonIcons_);
}

bool MainWindow::Create() { return CreateModeless(*this, kMainTemplate) != nullptr; }

HWND MainWindow::Item(int id) const { return GetDlgItem(hwnd(), id); }

void MainWindow::OnInit(UINT, WPARAM) {
  SetWindowText(hwnd(), kMainTitle);
  SetProp(hwnd(), kKeepsF10Property, reinterpret_cast<HANDLE>(1));
  paused_ = false;
  meter_ = Item(kMeter);

  HWND list = Item(kFavoritesList);
  SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  InsertListColumns(*this);
  SetListIcons(*this);
  SendMessage(list, LVM_SETBKCOLOR, 0, RGB(255, 255, 255));
  SendMessage(list, LVM_SETTEXTBKCOLOR, 0, RGB(255, 255, 255));
  SendMessage(list, LVM_SETTEXTCOLOR, 0, RGB(0, 0, 0));
  FillFavourites(list);

  HWND combo = Item(kAddressCombo);
  // The entry holds at most kEntryLimit characters.
  SendMessage(combo, CB_LIMITTEXT, kEntryLimit, 0);
  LoadRecent(combo);
  // No application key of the desktop is associated with the program: the
  // hand-over of a second start and F10 in the window take its place.

  status_.Attach(hwnd(), kStatusPane);
  AppLog().Log(kReadyMessage);
  RefreshCountdown();
  recorder_.set_listener(this, 0);
  // The stored volume is clamped to -127..127, with 0 as the fallback; a stored 300 shows as 127.
  SetSliderValue(Item(kVolumeSlider), std::clamp(NumberOr(GetSetting(settings::kSettings, settings::kRecordVolume), 0), -127, 127));
  SetSendButtons(false);
  for (int id : {kSendButton, kPauseButton, kDeleteButton}) SubclassRepaintOnMove(*this, id);
  RECT client;
  GetClientRect(hwnd(), &client);
  Layout(client.right, client.bottom);

  // The path is set first because StartupCheck and RecoverOrphans both work on that spool file.
  spool_.SetPath(SpoolFilePath());
  spool_.StartupCheck();
  // What an earlier run recorded but never queued goes to "Failed", where the user can resend it.
  spool_.RecoverOrphans(pendingPath_);

  // The record button takes the first focus, so the entry keeps its prompt until the user goes there.
  SendMessage(hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(kRecordButton)), 1);

  // A missing icon is skipped, which shifts later indices; DrawItem checks the image count before
  // drawing.
  for (int i = 0; i < kButtonIconCount; ++i) {
    if (HICON icon = LoadIconSized(kFirstButtonIcon + i, 16, 16)) {
      ImageList_AddIcon(buttonIcons_, icon);
      DestroyIcon(icon);
    }
  }
}

void MainWindow::Layout(int, int) { FitListColumn(*this); }

bool MainWindow::OnCancel() {
  AppLog().Log("Quillo Exit");
  SaveCurrent(Item(kAddressCombo));
  return true;
}

void MainWindow::OnDestroy() {
  // What was spoken is kept: a running recording ends and whatever is
  // pending (counting, paused or waiting for Send) goes to the spool.
  EndRecording();
  KillTimer(hwnd(), kHoldTimer);
  holding_ = false;
  if (HasPending()) SendRecording(/*atExit=*/true);
  KillTimer(hwnd(), kCountdownTimer);
  recorder_.StopRecording();
  recorder_.set_listener(nullptr, 0);
  RemoveProp(Item(kRecordButton), kStatusProperty);
  RemoveProp(hwnd(), kKeepsF10Property);
  FreeListIcons(*this);
  // The spool worker is stopped by the program after the loop, with a bounded wait.
}

void MainWindow::UpdateControls() {
  const bool statusView = StatusView();
  const bool valid = IsValidEntry(GetItemText(kAddressCombo));
  // A valid entry repaints the record button.
  if (valid) InvalidateRect(Item(kRecordButton), nullptr, false);
  const bool recording = IsRecording();
  EnableMenuCommand(kCmdStart, valid && !recording);
  EnableMenuCommand(kCmdStop, recording);
  EnableMenuCommand(kCmdAddFavorite, valid);
  HWND list = Item(kFavoritesList);
  const bool favouriteSelected = !statusView && !SelectedFavourite(list).empty();
  EnableMenuCommand(kCmdRecordFavorite, favouriteSelected);
  EnableMenuCommand(kCmdRemoveFavorite, favouriteSelected);
  EnableMenuCommand(kCmdStopFavorite, favouriteSelected && recording);
  ShowWindow(Item(kStatusPane), statusView ? SW_SHOW : SW_HIDE);
  ShowWindow(list, statusView ? SW_HIDE : SW_SHOW);
  if (HWND bar = SHFindMenuBar(hwnd())) {
    auto menu = reinterpret_cast<HMENU>(SendMessage(bar, SHCMBM_GETMENU, 0, 0));
    if (menu) {
      CheckMenuRadioItem(menu, kCmdViewFavorites, kCmdViewStatus, statusView ? kCmdViewStatus : kCmdViewFavorites, MF_BYCOMMAND);
      DrawMenuBar(bar);
    }
  }
}

void MainWindow::SetView(bool status) {
  SetSetting(settings::kSettings, settings::kShowStatus, status ? "1" : "0");
  RECT client;
  GetClientRect(hwnd(), &client);
  Layout(client.right, client.bottom);
}

void MainWindow::OnCommand(int id, int code) {
  switch (id) {
    case kRecordButton:
      if (IsRecording()) {
        EndRecording();
      } else {
        BeginRecording();
      }
      break;
    case kCmdStart: BeginRecording(); break;
    case kCmdStop:
    case kCmdStopFavorite: EndRecording(); break;
    case kSendButton:
    case kCmdSend: SendRecording(); break;
    case kPauseButton:
    case kCmdPause: TogglePause(); break;
    case kDeleteButton: DeleteRecording(); break;
    case kAddressCombo:
      if (code == CBN_SETFOCUS && GetItemText(kAddressCombo).rfind('[', 0) == 0) SetItemText(kAddressCombo, "");
      break;
    case kVolumeSlider:
      if (code == EN_CHANGE) {
        // Only the slider's low byte is kept, read as signed: 0xFF gives -1, 0x7F gives 127, and
        // 0x80 gives -128.
        const int value = static_cast<std::int8_t>(GetSliderValue(Item(kVolumeSlider)) & 0xFF);
        SetSetting(settings::kSettings, settings::kRecordVolume, NumberText(value));
        // The recorder gets the value back through the setting and the same clamp, so a stored
        // -128 reaches it as -127.
        recorder_.SetRecordVolume(std::clamp(NumberOr(GetSetting(settings::kSettings, settings::kRecordVolume), 0), -127, 127));
      }
      break;
    case kCmdOptions: RunRecordingSettings(); break;
    case kCmdRecordFavorite: RecordToFavourite(); break;
    case kCmdAddFavorite: AddToFavourites(hwnd(), Item(kFavoritesList), GetItemText(kAddressCombo)); break;
    case kCmdRemoveFavorite: RemoveFavourite(Item(kFavoritesList)); break;
    case kCmdViewFavorites: SetView(false); break;
    case kCmdViewStatus: SetView(true); break;
    case kCmdHomePage: OpenHomePage(); break;
    case kCmdAbout: ShowAbout(); break;
    default: break;
  }
}

void MainWindow::RecordToFavourite() {
  const std::string favourite = SelectedFavourite(Item(kFavoritesList));
  if (favourite.empty()) return;
  HWND combo = Item(kAddressCombo);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(favourite.c_str()));
  // A typed address stays in the entry; the recording still goes to the selected favourite.
  if (GetItemText(kAddressCombo).empty()) SetItemText(kAddressCombo, favourite);
  RecordTo(favourite);
}

void MainWindow::RunRecordingSettings() {
  const bool confirmed = RunSettingsDialog(hwnd());
  // The email settings may have changed inside: mail held for them is tried again.
  spool_.RetryHeld();
  if (!confirmed) return;
  SetSliderValue(Item(kVolumeSlider), std::clamp(NumberOr(GetSetting(settings::kSettings, settings::kRecordVolume), 0), -127, 127));
}

void MainWindow::OnHelp() { ShowHelp(); }

void MainWindow::ShowHelp() { OpenHelp(); }

void MainWindow::OpenHomePage() { OpenWebPage(kCmdHomePage); }

void MainWindow::ShowAbout() { RunAboutBox(hwnd()); }

bool MainWindow::OnKeyDown(int code) {
  // Only the low 16 bits of the code are compared with the record key.
  if ((code & 0xFFFF) != kRecordKey) return false;
  OnHoldKey();
  return true;
}

// Repeats of the record key are consumed without calling OnHoldKey again, so holding the key acts
// once.
bool MainWindow::OnKeyRepeat(int code) { return (code & 0xFFFF) == kRecordKey; }

void MainWindow::OnFavoritesNotify(const NMHDR& header) {
  if (header.code == LVN_ITEMCHANGED) {
    UpdateControls();
  } else if (header.code == NM_DBLCLK) {
    const std::string favourite = SelectedFavourite(Item(kFavoritesList));
    if (!favourite.empty()) SetItemText(kAddressCombo, favourite);
  }
}

void MainWindow::OnLevels(std::uint32_t, const LevelRecord* levels) {
  lastNoticeMs_ = GetTickCount();
  // The notice time is taken even when no level record came with it.
  if (levels) SetMeterLevels(meter_, levels->channels, levels->levels);
}

void MainWindow::OnRecordingStopped(std::uint32_t) {
  // The recorder may drop to idle on its own (device gone): the window follows.
  if (IsRecording() && recorder_.state() == Recorder::kIdle) EndRecording();
}

LRESULT MainWindow::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // Only the favourites list's notifications are handled here; every notification still
      // reaches the base handler.
      if (header && header->idFrom == static_cast<UINT_PTR>(kFavoritesList)) OnFavoritesNotify(*header);
      break;
    }
    case WM_SIZE: {
      RECT client;
      GetClientRect(hwnd(), &client);
      // The client size is read again, not taken from lParam. The base handler then lays out again
      // unless minimised.
      Layout(client.right, client.bottom);
      break;
    }
    case WM_DRAWITEM:
      if (lParam) DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      // Returning 1 marks the item drawn, and the base handler never sees it.
      return 1;
    case WM_TIMER: OnTimer(static_cast<UINT_PTR>(wParam)); return 1;
    case WM_HOTKEY:
      OnHoldKey();
      UpdateControls();
      return 1;
    case kToggleRecordMessage:
      ToggleRecording(wParam != 0);
      UpdateControls();
      return 1;
    // The window's own background brush, freed in the destructor.
    case WM_CTLCOLORDLG: return reinterpret_cast<LRESULT>(background_);
    case WM_INITDIALOG:
      HandheldWindow::DialogProc(message, wParam, lParam);
      // Returning 0 keeps the dialog manager from moving the focus that OnInit gave the record
      // button.
      return 0;  // OnInit placed the focus
    default: break;
  }
  return HandheldWindow::DialogProc(message, wParam, lParam);
}

void MainWindow::DrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const int id = static_cast<int>(item.CtlID);
  const bool isRecord = id == kRecordButton;
  // The record button looks pressed while kStatusProperty is set on it, whatever the mouse does.
  // The other buttons follow ODS_SELECTED.
  const bool pressed = isRecord ? GetProp(item.hwndItem, kStatusProperty) != nullptr : (item.itemState & ODS_SELECTED) != 0;
  RECT r = item.rcItem;
  if (HBITMAP face = pressed ? facePressed_ : faceUp_) {
    StretchBitmap(dc, r, face);
  } else {
    // A face bitmap that failed to load falls back to a flat fill.
    FillSolidRect(dc, r, pressed ? kPaneColor : kWindowColor);
  }
  // The frame brush is created and deleted on every draw.
  HBRUSH frame = CreateSolidBrush(kFrameColor);
  FrameRect(dc, &r, frame);
  DeleteObject(frame);
  SetBkMode(dc, TRANSPARENT);
  const int height = r.bottom - r.top;
  if (isRecord) {
    DrawRecordButton(item, pressed);
  } else {
    // Button text is greyed while recording or when countdown_ is 0.
    const bool dim = IsRecording() || countdown_ == 0;
    SetTextColor(dc, GetSysColor(dim ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    // The enabled image is the offset from kSendButton, plus 3 when disabled. A button with id
    // kSendButton+1 draws image 1 when enabled and image 4 when disabled.
    const int icon = (id - kSendButton) + ((item.itemState & ODS_DISABLED) ? 3 : 0);
    // An index past the loaded icons draws no icon.
    if (ImageList_GetImageCount(buttonIcons_) > icon) ImageList_Draw(buttonIcons_, icon, dc, r.left + 3, r.top + (height - 16) / 2, ILD_NORMAL);
    RECT text = r;
    // The text starts 34 pixels in, past the 16-pixel icon drawn at 3.
    text.left += 34;
    DrawText(dc, GetWindowText(item.hwndItem), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  if (pressed) {
    RECT edge = r;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  }
  if (item.itemState & ODS_FOCUS) {
    RECT focus = r;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
}

void MainWindow::DrawRecordButton(const DRAWITEMSTRUCT& item, bool) {
  HDC dc = item.hDC;
  const RECT& r = item.rcItem;
  // The indicator is on when either the recorder or the window reports recording.
  const bool on = recorder_.state() == Recorder::kRecording || IsRecording();
  // The indicator is centred vertically, then moved 2 pixels down. In a 30-pixel button its top is
  // r.top + (30 - 8) / 2 + 2 = r.top + 13.
  const int top = r.top + (r.bottom - r.top - kIndicatorHeight) / 2 + 2;
  RECT indicator{r.left + 1, top, r.left + 1 + kIndicatorWidth, top + kIndicatorHeight};
  if (HBITMAP bitmap = on ? indicatorOn_ : indicatorOff_) {
    StretchBitmap(dc, indicator, bitmap);
  } else {
    FillSolidRect(dc, indicator, on ? RGB(220, 30, 40) : RGB(90, 90, 90));
  }
  HGDIOBJ old = recordFont_ ? SelectObject(dc, recordFont_) : nullptr;
  SetTextColor(dc, RGB(0, 0, 0));
  RECT text = r;
  DrawText(dc, GetWindowText(item.hwndItem), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The previous font is restored only when recordFont_ was selected.
  if (old) SelectObject(dc, old);
}

}  // namespace quillo::app
