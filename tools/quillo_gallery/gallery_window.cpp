/*
 * Runs the gallery's main dialog: OnInit fills the standard controls, and OnCommand, OnScroll,
 * OnListNotify and the timer case in DialogProc report what the user does in the status label. It
 * owns the custom-controls page, creating it on demand and keeping one instance. A message filter,
 * installed once a snapshot path is set, turns F12 into a screen picture plus a window listing,
 * even while a modal loop runs. The image list is held in images_ and freed in the destructor.
 */
#include "tools/quillo_gallery/gallery_window.h"

#include <cstdio>
#include <fstream>

#include "platform/text.h"
#include "platform/win/win.h"
#include "tools/quillo_gallery/gallery_ids.h"

namespace quillo::gallery {

using namespace win;

// The swatch reports every click to the status label through this callback.
GalleryWindow::GalleryWindow()
    : swatch_([this](int x, int y) { Status(Format("Swatch clicked at %d,%d", x, y)); }) {}

// The filter captures `this`, so it must go before the window does.
GalleryWindow::~GalleryWindow() {
  if (snapshotFilter_) RemoveMessageFilter(snapshotFilter_);
  if (images_) ImageList_Destroy(images_);
}

bool GalleryWindow::Create() { return CreateModeless(*this, kGalleryTemplate) != nullptr; }

void GalleryWindow::Status(const std::string& text) { SetItemText(kStatusLabel, text); }

// Only one page at a time: if it is open, it is brought forward instead.
void GalleryWindow::OpenControls(bool liveFeeds) {
  if (HWND open = PageWindow()) {
    SetActiveWindow(open);
    return;
  }
  // Replacing page_ also destroys any earlier page whose window has gone.
  page_ = std::make_unique<ControlsPage>();
  if (!page_->Create(hwnd(), liveFeeds)) Status("The controls page could not be made");
}

void GalleryWindow::OnInit(UINT, WPARAM) {
  SHMENUBARINFO info;
  info.hwndParent = hwnd();
  info.dwFlags = SHCMBF_HMENU;
  info.nToolBarId = kMenuBarResource;
  // If the menu bar cannot be made, menuBar_ stays null and the menu-radio and toggle commands
  // work on no menu.
  if (SHCreateMenuBar(&info)) menuBar_ = info.hwndMB;
  swatch_.Attach(hwnd(), kSwatch);

  CheckRadioButton(hwnd(), kRadioOne, kRadioTwo, kRadioOne);
  // The spinner runs from 0 to 3600, with acceleration: held down, it steps 1 at first, 10 after 1
  // second and 100 after 5 seconds; it starts at 25.
  SendDlgItemMessage(hwnd(), kSpinner, UDM_SETRANGE32, 0, 3600);
  static const UDACCEL kSteps[] = {{0, 1}, {1, 10}, {5, 100}};
  SendDlgItemMessage(hwnd(), kSpinner, UDM_SETACCEL, 3, reinterpret_cast<LPARAM>(kSteps));
  SendDlgItemMessage(hwnd(), kSpinner, UDM_SETPOS32, 0, 25);
  for (const char* address : {"ann@example.org", "bob@example.org", "team"}) {
    SendDlgItemMessage(hwnd(), kComboEdit, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(address));
  }
  for (const char* button : {"1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
    SendDlgItemMessage(hwnd(), kComboList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(button));
  }
  // Index 4 is the fifth string, "5".
  SendDlgItemMessage(hwnd(), kComboList, CB_SETCURSEL, 4, 0);

  HWND list = GetDlgItem(hwnd(), kListView);
  SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  LVCOLUMN column;
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  column.pszText = "Favorites";
  column.cx = 30;
  SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
  RECT client;
  GetClientRect(list, &client);
  // The column fills the list's client width less one pixel, but never under 20.
  SendMessage(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(static_cast<WORD>(std::max<LONG>(20, client.right - 1)), 0));
  images_ = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), ILC_COLOR | ILC_MASK, 1, 1);
  for (int id : {kListIconFirst, kListIconFirst + 1}) {
    if (HICON icon = LoadIconSized(id, 16, 16)) {
      ImageList_AddIcon(images_, icon);
      DestroyIcon(icon);
    }
  }
  SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_));
  const char* names[] = {"ann@example.org", "bob@example.org", "carol@example.org", "team", "dave@example.org"};
  for (int i = 0; i < 5; ++i) {
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = i;
    item.pszText = const_cast<char*>(names[i]);
    // Item 3 gets the second icon of the image list; the others get the first.
    item.iImage = i == 3 ? 1 : 0;
    SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
  SCROLLINFO scroll;
  scroll.fMask = SIF_ALL;
  scroll.nMin = 0;
  scroll.nMax = 100;
  scroll.nPage = 10;
  SetScrollInfo(GetDlgItem(hwnd(), kScrollBar), SB_CTL, &scroll, true);
  // Ticks every 1000 ms; DialogProc bumps counter_ on each tick.
  SetTimer(hwnd(), kCounterTimer, 1000);
}

void GalleryWindow::OnDestroy() {
  KillTimer(hwnd(), kCounterTimer);
  // Ends the GetMessage loop in main's Run.
  PostQuitMessage(0);
}

void GalleryWindow::OnCommand(int id, int code) {
  switch (id) {
    case kPushButton:
      if (code == BN_CLICKED) {
        ++pushes_;
        Status(Format("Push clicked %d time%s", pushes_, pushes_ == 1 ? "" : "s"));
      }
      break;
    case kOwnerDrawnButton:
      if (code == BN_CLICKED) Status("Owner-drawn button clicked");
      break;
    case kCheckBox:
      if (code == BN_CLICKED) Status(IsDlgButtonChecked(hwnd(), kCheckBox) ? "Checked" : "Unchecked");
      break;
    case kRadioOne:
    case kRadioTwo:
      if (code == BN_CLICKED) Status(id == kRadioOne ? "Radio one" : "Radio two");
      break;
    case kTextEdit:
      if (code == EN_CHANGE) Status("Typed: " + GetItemText(kTextEdit));
      break;
    case kComboEdit:
    case kComboList:
      if (code == CBN_SELCHANGE) {
        const auto index = static_cast<int>(SendDlgItemMessage(hwnd(), id, CB_GETCURSEL, 0, 0));
        Status("Chosen: " + GetComboItemText(GetDlgItem(hwnd(), id), index));
      } else if (code == CBN_SETFOCUS && id == kComboEdit && GetItemText(kComboEdit).rfind('[', 0) == 0) {
        SetItemText(kComboEdit, "");
      }
      break;
    case kShowControls: OpenControls(); break;
    case kSayHello: Status("Hello from the menu"); break;
    case kSayGoodbye: Status("Goodbye from the menu"); break;
    case kShowMessageBox: {
      const int answer = MessageBox(hwnd(), "This is a message box with an information icon.", "Quillo Gallery", MB_OKCANCEL | MB_ICONINFORMATION);
      Status(answer == IDOK ? "Message box: OK" : "Message box: Cancel");
      break;
    }
    case kRadioA:
    case kRadioB: {
      auto menu = reinterpret_cast<HMENU>(SendMessage(menuBar_, SHCMBM_GETMENU, 0, 0));
      CheckMenuRadioItem(menu, kRadioA, kRadioB, static_cast<UINT>(id), MF_BYCOMMAND);
      Status(id == kRadioA ? "Radio A" : "Radio B");
      break;
    }
    case kTogglePush: {
      pushEnabled_ = !pushEnabled_;
      EnableItem(kPushButton, pushEnabled_);
      auto menu = reinterpret_cast<HMENU>(SendMessage(menuBar_, SHCMBM_GETMENU, 0, 0));
      // A check mark means the Push button is disabled.
      CheckMenuItem(menu, kTogglePush, MF_BYCOMMAND | (pushEnabled_ ? MF_UNCHECKED : MF_CHECKED));
      Status(pushEnabled_ ? "Push enabled" : "Push disabled");
      break;
    }
    case kExit: End(IDCANCEL); break;
    default: break;
  }
}

void GalleryWindow::SetSnapshotFile(std::string path) {
  snapshotFile_ = std::move(path);
  // The filter is added at most once and only for a non-empty path; a later call only changes the
  // file name.
  if (!snapshotFilter_ && !snapshotFile_.empty()) snapshotFilter_ = AddMessageFilter([this](const MSG& msg) { return SnapshotKey(msg); });
}

// A message filter rather than a key of this window: the filters run inside
// modal loops too, so F12 pictures an open message box.
bool GalleryWindow::SnapshotKey(const MSG& msg) {
  // Returning true consumes F12, so the key reaches no window.
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_F12 || snapshotFile_.empty()) return false;
  // The window list is taken before the picture, so both describe the same moment.
  const std::string listing = DescribeWindows();
  const std::string partial = snapshotFile_ + ".part.png";
  if (SnapshotScreen(partial)) {
    std::ofstream(snapshotFile_ + ".txt") << listing;
    // Written under a temporary name first so a reader never sees a half-written image; the text
    // file is written only when the picture succeeded.
    std::rename(partial.c_str(), snapshotFile_.c_str());  // the file appears whole
  }
  return true;
}

void GalleryWindow::DrawOwnerButton(const void* data) {
  const auto* item = static_cast<const DRAWITEMSTRUCT*>(data);
  const bool pressed = (item->itemState & ODS_SELECTED) != 0;
  FillSolidRect(item->hDC, item->rcItem, pressed ? RGB(0, 40, 110) : RGB(30, 90, 180));
  HBRUSH frame = CreateSolidBrush(RGB(128, 128, 128));
  FrameRect(item->hDC, &item->rcItem, frame);
  DeleteObject(frame);
  SetBkMode(item->hDC, TRANSPARENT);
  // Grey text when disabled, white otherwise; the fill colour only shows pressed or not.
  SetTextColor(item->hDC, (item->itemState & ODS_DISABLED) ? RGB(160, 160, 160) : RGB(255, 255, 255));
  RECT text = item->rcItem;
  DrawText(item->hDC, "Owner", &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (pressed) {
    RECT edge = item->rcItem;
    DrawEdge(item->hDC, &edge, EDGE_SUNKEN, BF_RECT);
  }
  if (item->itemState & ODS_FOCUS) {
    RECT focus = item->rcItem;
    // The focus rectangle is inset 3 pixels so it clears the frame and the sunken edge.
    InflateRect(&focus, -3, -3);
    DrawFocusRect(item->hDC, &focus);
  }
}

void GalleryWindow::OnListNotify(const void* data) {
  const auto* header = static_cast<const NMHDR*>(data);
  if (header->code == LVN_ITEMCHANGED) {
    const auto* change = static_cast<const NMLISTVIEW*>(data);
    // LVN_ITEMCHANGED fires for any state change; only a change that leaves the item selected is
    // reported.
    if (change->uNewState & LVIS_SELECTED) Status("Selected: " + GetListViewItemText(header->hwndFrom, change->iItem));
  } else if (header->code == NM_DBLCLK) {
    const auto* activate = static_cast<const NMITEMACTIVATE*>(data);
    // iItem is negative when the double click misses every item.
    if (activate->iItem >= 0) Status("Opened: " + GetListViewItemText(header->hwndFrom, activate->iItem));
  }
}

void GalleryWindow::OnScroll(WPARAM wParam, LPARAM lParam) {
  auto control = reinterpret_cast<HWND>(lParam);
  if (GetDlgCtrlID(control) == kSpinner) {
    // The spinner is reported only when it settles, not on every intermediate scroll code.
    if (LOWORD(wParam) == SB_THUMBPOSITION) Status(Format("Spinner: %d", static_cast<int>(SendMessage(control, UDM_GETPOS32, 0, 0))));
    return;
  }
  if (GetDlgCtrlID(control) != kScrollBar) return;
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  GetScrollInfo(control, SB_CTL, &info);
  int pos = info.nPos;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: pos += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK:
    // The thumb position is the high 16 bits; casting to int16 keeps it signed.
    case SB_THUMBPOSITION: pos = static_cast<std::int16_t>(HIWORD(wParam)); break;
    default: return;
  }
  info.fMask = SIF_POS;
  info.nPos = pos;
  // SetScrollInfo clamps and returns the real position: with range 0 to 100 and page 10 the
  // largest is 91, so a page down from 88 asks for 98 and shows 91.
  pos = SetScrollInfo(control, SB_CTL, &info, true);
  Status(Format("Scroll: %d", pos));
}

LRESULT GalleryWindow::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kCounterTimer) SetItemText(kCounterLabel, Format("Counter: %d", ++counter_));
      // Returning 1 marks the message as handled by this dialog.
      return 1;
    case WM_DRAWITEM:
      if (wParam == kOwnerDrawnButton) DrawOwnerButton(reinterpret_cast<const void*>(lParam));
      return 1;
    case WM_NOTIFY:
      if (wParam == kListView) OnListNotify(reinterpret_cast<const void*>(lParam));
      return 0;
    case WM_VSCROLL: OnScroll(wParam, lParam); return 1;
    case WM_CLOSE: End(IDCANCEL); return 1;
    default: return ModelessDialog::DialogProc(message, wParam, lParam);
  }
}

}  // namespace quillo::gallery
