/*
 * Builds the parent windows, controls and dialog templates that the control tests use, and
 * converts captured pixels back to COLORREF. ParentProc stores every WM_COMMAND in the
 * function-static vector behind ReceivedCommands. MakeCommandParent registers the class, clears
 * that vector and creates the parent, and MakeControl places children in it, so notifications from
 * those children collect in the vector until a caller clears it.
 */
#include "tests/ui/ui_test_support.h"

namespace quillo::test {

using namespace win;

namespace {

constexpr const char* kParentClass = "TestCommandParent";

// Only hwnd, message, wParam and lParam are copied into the stored MSG; all other messages go to
// DefWindowProc.
LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    ReceivedCommands().push_back(msg);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

std::vector<MSG>& ReceivedCommands() {
  // A function-local static, so one vector is shared by every parent window in the process.
  static std::vector<MSG> commands;
  return commands;
}

HWND MakeCommandParent() {
  WNDCLASS wc;
  wc.lpfnWndProc = ParentProc;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kParentClass;
  RegisterClass(wc);
  ReceivedCommands().clear();
  // The popup covers kScreenShortSide x kScreenLongSide from the screen's top-left corner.
  return CreateWindowEx(0, kParentClass, "", WS_POPUP | WS_VISIBLE, 0, 0, kScreenShortSide, kScreenLongSide, nullptr);
}

HWND MakeControl(HWND parent, const char* className, int id, int x, int y, int width, int height, DWORD style) {
  return CreateWindowEx(0, className, "", WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent, id);
}

void RegisterTestDialog(const char* name, short cx, short cy, std::vector<DialogItemTemplate> items) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE;
  t.cx = cx;
  t.cy = cy;
  t.items = std::move(items);
  RegisterDialogTemplate(name, std::move(t));
}

COLORREF ColorAt(const Image& image, int x, int y) {
  const std::uint32_t p = image.At(x, y);
  // Red comes from bits 16 to 23, green from bits 8 to 15 (the cast to BYTE drops the higher
  // bits), and blue from the low byte.
  return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}

}  // namespace quillo::test
