// Window classes and windows: creation, destruction, procedures, extra
// bytes, user data, properties, text, visibility, enabling and the tree.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/messages.h"
#include "platform/win/styles.h"
#include "platform/win/types.h"

namespace quillo::win {

struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;
  const char* lpszClassName = nullptr;
};

// Handed to WM_NCCREATE and WM_CREATE in lParam.
struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HWND hwndParent = nullptr;
  int id = 0;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  DWORD style = 0;
  const char* lpszName = nullptr;
  const char* lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

// Class names compare without regard to case. Registering a name that
// exists already changes nothing and answers 0.
ATOM RegisterClass(const WNDCLASS& wc);
// Fails while windows of the class exist.
bool UnregisterClass(std::string_view className);
bool GetClassInfo(std::string_view className, WNDCLASS* out);
std::string GetClassName(HWND hwnd);

// A child window (WS_CHILD) gets `id` and lives in `parent`; any other
// window is top-level, owned by `parent`, placed in screen coordinates.
HWND CreateWindowEx(DWORD exStyle, std::string_view className, std::string_view text, DWORD style, int x, int y,
                    int width, int height, HWND parent, int id = 0, void* createParam = nullptr);
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Negative indexes; non-negative ones are byte offsets into the extra bytes.
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;
// 32-bit access to the extra bytes (and the style words).
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
// Pointer-sized access.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

// Named properties; names compare without regard to case.
bool SetProp(HWND hwnd, std::string_view name, HANDLE value);
HANDLE GetProp(HWND hwnd, std::string_view name);
HANDLE RemoveProp(HWND hwnd, std::string_view name);

// The parent of a child window, the owner of a top-level one.
HWND GetParent(HWND hwnd);
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetTopLevel(HWND hwnd);
bool IsChild(HWND parent, HWND hwnd);
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
// A top-level window by class and title; an empty argument matches any.
HWND FindWindow(std::string_view className, std::string_view title);

bool SetWindowText(HWND hwnd, std::string_view text);
std::string GetWindowText(HWND hwnd);
int GetWindowTextLength(HWND hwnd);
// Copies at most size - 1 bytes of the UTF-8 text, never splitting a
// character, and terminates; answers the bytes copied. Used by WM_GETTEXT.
int CopyTextToBuffer(std::string_view text, char* buffer, std::size_t size);

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
// Answers whether the window was visible before.
bool ShowWindow(HWND hwnd, int command);
bool IsWindowVisible(HWND hwnd);
// SW_MINIMIZE and SW_RESTORE on a top-level window minimise and restore the
// display's window (all of the program's windows together); each shown
// top-level window then gets WM_SIZE with SIZE_MINIMIZED or SIZE_RESTORED.
bool IsIconic(HWND hwnd);
// Answers whether the window was disabled before. Disabling the window
// that has the keyboard focus leaves no window with the focus.
bool EnableWindow(HWND hwnd, bool enable);
bool IsWindowEnabled(HWND hwnd);

HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
bool SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();

}  // namespace quillo::win
