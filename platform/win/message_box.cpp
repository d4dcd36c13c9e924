/*
 * Shows a modal message box: a dialog laid out at run time with an optional icon, the text and a
 * centred row of buttons chosen by the MB_ type bits, and answers the id of the button pressed.
 * When a hook is installed through MessageBoxHook, the hook's answer is returned and no dialog is
 * shown. BoxProc gets the Box with WM_INITDIALOG, keeps only its type in DWLP_USER for WM_COMMAND,
 * and has LayOut create the controls. LayOut sizes the client area to the screen width less the
 * margins and centres the window.
 */
#include "platform/win/message_box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/win/controls.h"
#include "platform/win/dialogs.h"
#include "platform/win/draw_text.h"
#include "platform/win/gdi.h"
#include "platform/win/geometry.h"
#include "platform/win/hooks.h"
#include "platform/win/message_loop.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace quillo::win {

namespace detail {
std::function<int(const MessageBoxCall&)>& MessageBoxHook() {
  // A single function-local hook for the program; an empty function means no hook.
  static std::function<int(const MessageBoxCall&)> hook;
  return hook;
}
}  // namespace detail

namespace {

constexpr int kMargin = 8;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 60;
constexpr int kButtonHeight = 22;
constexpr int kButtonGap = 6;
constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 0xFFFE;

struct Box {
  std::string text;
  UINT type;
};

std::vector<std::pair<int, const char*>> Buttons(UINT type) {
  // Any type other than the three listed, MB_OK included, shows OK alone. The vector order is the
  // left-to-right button order, and '&' marks the Yes and No mnemonics.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    default: return {{IDOK, "OK"}};
  }
}

int IconId(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    // 0 means no icon, and LayOut then drops the icon column.
    default: return 0;
  }
}

// The longest start of `text`, ended with an ellipsis, whose wrapped lines
// fit `height`; the text itself when it fits whole.
std::string FitText(HDC dc, const std::string& text, int width, int height) {
  auto heightOf = [&](const std::string& candidate) {
    RECT measure{0, 0, width, 0};
    DrawText(dc, candidate, &measure, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    return static_cast<int>(RectHeight(measure));
  };
  if (heightOf(text) <= height) return text;
  const std::string ellipsis = "\u2026";
  std::size_t low = 0;                   // fits
  std::size_t high = Utf16Length(text);  // does not
  // Binary search over UTF-16 lengths: low is taken to fit and high does not. For a 100-unit text
  // the first probe is 50; if 50 units plus the ellipsis fit, the next probe is 75, about seven
  // measurements in all. Trailing spaces are trimmed before the ellipsis. If nothing fits, low
  // stays 0 and only the ellipsis is shown.
  while (high - low > 1) {
    const std::size_t middle = (low + high) / 2;
    if (heightOf(TrimRight(CutToUnits(text, middle)) + ellipsis) <= height) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return TrimRight(CutToUnits(text, low)) + ellipsis;
}

void LayOut(HWND dialog, const Box& box) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const int icon = IconId(box.type);
  const int clientWidth = screenWidth - 2 * kMargin;
  const int textLeft = kMargin + (icon ? kIconSize + kMargin : 0);
  const int textWidth = clientWidth - textLeft - kMargin;
  HDC dc = GetDC(dialog);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  // Room left below the text for the margins, the button row and a further 60 pixels.
  const int maxText = screenHeight - 2 * kMargin - kButtonHeight - 60;
  // A text too long for the screen ends with an ellipsis, never mid-line.
  const std::string shown = FitText(dc, box.text, textWidth, maxText);
  RECT measure{0, 0, textWidth, 0};
  DrawText(dc, shown, &measure, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
  ReleaseDC(dialog, dc);
  const int textHeight = std::min<int>(maxText, RectHeight(measure));
  // Buttons go below the taller of text and icon. With an icon and 14-pixel text, top = 32 + 16 =
  // 48 and the client height is 48 + 22 + 8 = 78.
  const int top = std::max(textHeight, icon ? kIconSize : 0) + 2 * kMargin;
  const int clientHeight = top + kButtonHeight + kMargin;

  if (icon) {
    HWND iconControl = CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE | SS_ICON, kMargin, kMargin, kIconSize, kIconSize, dialog, kIconId);
    SendMessage(iconControl, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(ResourceId(icon))), 0);
  }
  HWND label = CreateWindowEx(0, WC_STATIC, shown, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, textLeft,
                              kMargin + std::max(0, ((icon ? kIconSize : 0) - textHeight) / 2), textWidth, textHeight, dialog, kTextId);
  SendMessage(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  const auto buttons = Buttons(box.type);
  // MB_DEFBUTTON2 counts only with two or more buttons; otherwise the first is default.
  const int defaultIndex = (box.type & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
  // Three buttons take 3 * 60 + 2 * 6 = 192 pixels, centred within the client width.
  const int total = static_cast<int>(buttons.size()) * kButtonWidth + (static_cast<int>(buttons.size()) - 1) * kButtonGap;
  int x = (clientWidth - total) / 2;
  HWND first = nullptr;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (static_cast<int>(i) == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND button = CreateWindowEx(0, WC_BUTTON, buttons[i].second, style, x, top, kButtonWidth, kButtonHeight, dialog, buttons[i].first);
    SendMessage(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    if (static_cast<int>(i) == defaultIndex) first = button;
    x += kButtonWidth + kButtonGap;
  }
  RECT frame{0, 0, clientWidth, clientHeight};
  // Turns the client size into a window size with the dialog's own style, then centres it, with y
  // clamped at 0 when the window is taller than the screen.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLong(dialog, GWL_STYLE)), false, 0);
  const int width = RectWidth(frame);
  const int height = RectHeight(frame);
  SetWindowPos(dialog, nullptr, (screenWidth - width) / 2, std::max(0, (screenHeight - height) / 2), width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // The nonzero lParam makes wParam the control handle, so focus goes to the default button.
  if (first) SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), 1);
}

INT_PTR BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* box = reinterpret_cast<const Box*>(lParam);
      // Only the type is kept; the Box lives on MessageBox's stack for the length of
      // DialogBoxIndirectParam.
      SetWindowLongPtr(hwnd, DWLP_USER, static_cast<LONG_PTR>(box->type));
      LayOut(hwnd, *box);
      return 0;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const auto type = static_cast<UINT>(GetWindowLongPtr(hwnd, DWLP_USER));
      // Only the ids of this box's own buttons end it. Other commands are consumed and the box
      // stays, so Escape does nothing in an MB_YESNO box.
      for (const auto& [buttonId, label] : Buttons(type)) {
        if (buttonId == id) {
          EndDialog(hwnd, id);
          return 1;
        }
      }
      // Escape or closing: Cancel where there is one; a lone OK answers OK.
      if (id == IDCANCEL && (type & MB_TYPEMASK) == MB_OK) EndDialog(hwnd, IDOK);
      return 1;
    }
    default: return 0;
  }
}

}  // namespace

int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) {
  // An empty caption becomes "Error", for the hook as well.
  const std::string title = caption.empty() ? std::string("Error") : std::string(caption);
  if (auto& hook = detail::MessageBoxHook()) return hook(detail::MessageBoxCall{owner, std::string(text), title, type});
  DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_CAPTION | WS_BORDER | DS_MODALFRAME;
  dialog.title = title;
  Box box{std::string(text), type};
  const INT_PTR result = DialogBoxIndirectParam(dialog, owner, BoxProc, reinterpret_cast<LPARAM>(&box));
  // A negative dialog result becomes 0.
  return result < 0 ? 0 : static_cast<int>(result);
}

}  // namespace quillo::win
