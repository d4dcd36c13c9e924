/*
 * Keeps a process-wide log of what recorder windows receive and gives each test a clean window
 * system. SetUp resets the system, empties the log and only then registers the recorder class;
 * TearDown resets and empties again. Seen filters the log by message number, keeping arrival
 * order.
 */
#include "tests/platform/win/win_fixture.h"

#include "platform/win/testing.h"

namespace quillo::win::test {

namespace {

LRESULT RecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Paint, background-erase and cursor messages stay out of the log, so the message counts in the
  // tests see only the others; every message still goes on to DefWindowProc.
  if (message != WM_PAINT && message != WM_ERASEBKGND && message != WM_SETCURSOR) {
    Log().push_back(Received{hwnd, message, wParam, lParam});
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

std::vector<Received>& Log() {
  static std::vector<Received> log;
  return log;
}

std::vector<Received> Seen(UINT message) {
  std::vector<Received> out;
  for (const Received& r : Log()) {
    if (r.message == message) out.push_back(r);
  }
  return out;
}

void WinTest::SetUp() {
  testing::ResetWindowSystem();
  Log().clear();
  WNDCLASS wc;
  wc.lpfnWndProc = RecorderProc;
  wc.cbWndExtra = 16;
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.lpszClassName = kRecorderClass;
  RegisterClass(wc);
}

void WinTest::TearDown() {
  testing::ResetWindowSystem();
  Log().clear();
}

HWND WinTest::MakeTop(int x, int y, int width, int height, DWORD style) {
  return CreateWindowEx(0, kRecorderClass, "top", style, x, y, width, height, nullptr);
}

HWND WinTest::MakeChild(HWND parent, int id, int x, int y, int width, int height, DWORD style) {
  return CreateWindowEx(0, kRecorderClass, "child", style, x, y, width, height, parent, id);
}

COLORREF PixelAt(const Image& image, int x, int y) {
  const std::uint32_t p = image.At(x, y);
  // Red comes from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, and the top byte is
  // dropped: 0xFFFF0000 becomes RGB(255, 0, 0).
  return RGB(static_cast<BYTE>((p >> 16) & 0xFF), static_cast<BYTE>((p >> 8) & 0xFF), static_cast<BYTE>(p & 0xFF));
}

DialogItemTemplate MakeItem(WORD atom, const char* text, int id, short y, DWORD style) {
  DialogItemTemplate i;
  i.windowClass = TemplateClass::Predefined(atom);
  i.text = text;
  i.id = id;
  i.x = 5;
  i.y = y;
  i.cx = 60;
  i.cy = 12;
  i.style = style | WS_VISIBLE;
  return i;
}

}  // namespace quillo::win::test
