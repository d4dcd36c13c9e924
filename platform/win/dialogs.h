// Dialogs created from templates: modeless and modal creation, the dialog
// window class ("dialog") and its default procedure, keyboard navigation
// (Tab, Enter as the default command, Escape as IDCANCEL, arrows in radio
// groups, WM_NEXTDLGCTL), dialog units and the item helpers.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/resources.h"
#include "platform/win/types.h"

namespace quillo::win {

inline constexpr const char* kDialogClass = "dialog";
// The dialog window's extra words.
inline constexpr int DWLP_MSGRESULT = 0;
inline constexpr int DWLP_DLGPROC = DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT));
inline constexpr int DWLP_USER = DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC));
inline constexpr int DLGWINDOWEXTRA = DWLP_USER + static_cast<int>(sizeof(LONG_PTR));

// Dialog units: a horizontal unit is a quarter and a vertical one an eighth
// of these base units (pixels).
inline constexpr int kDialogBaseUnitX = 6;
inline constexpr int kDialogBaseUnitY = 13;

// The procedure receives WM_INITDIALOG with `param` in lParam. A template
// with WS_VISIBLE is shown at once. Null when the template is missing or a
// control cannot be made.
HWND CreateDialogParam(const ResourceId& id, HWND parent, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParam(const DialogTemplate& dialog, HWND parent, DLGPROC proc, LPARAM param);
// Runs a nested message loop, with the owner disabled, until EndDialog;
// answers its result, or -1 when the dialog cannot be made. A WM_QUIT met
// meanwhile ends the loop and is posted again.
INT_PTR DialogBoxParam(const ResourceId& id, HWND parent, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParam(const DialogTemplate& dialog, HWND parent, DLGPROC proc, LPARAM param);
bool EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

bool MapDialogRect(HWND dialog, RECT* rect);
// Handles the keyboard navigation of `dialog` and dispatches every other
// message meant for it or its controls. False for messages of other windows.
bool IsDialogMessage(HWND dialog, MSG* msg);
HWND GetNextDlgTabItem(HWND dialog, HWND control, bool previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, bool previous);

bool SetDlgItemText(HWND dialog, int id, std::string_view text);
std::string GetDlgItemText(HWND dialog, int id);
bool SetDlgItemInt(HWND dialog, int id, int value, bool isSigned);
// 0 with *translated false when the text is not a number.
int GetDlgItemInt(HWND dialog, int id, bool* translated, bool isSigned);
bool CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
bool CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace quillo::win
