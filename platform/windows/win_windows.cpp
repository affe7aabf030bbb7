#include "platform/windows/win_windows.h"

#include "platform/windows/win32.h"

#include "platform/windows/wide.h"

namespace rv::win {

namespace {

HWND Handle(WindowHandle window) {
  return reinterpret_cast<HWND>(static_cast<std::intptr_t>(window));
}

std::string ClassName(HWND window) {
  wchar_t buffer[257];
  int length = ::GetClassNameW(window, buffer, 257);
  return length > 0 ? Utf8(std::wstring_view(buffer, static_cast<std::size_t>(length))) : "";
}

std::string Title(HWND window) {
  int length = ::GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
  int got = ::GetWindowTextW(window, title.data(), length + 1);
  title.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return Utf8(title);
}

BOOL CALLBACK Collect(HWND window, LPARAM found) {
  reinterpret_cast<std::vector<WindowInfo>*>(found)->push_back(
      WindowInfo{static_cast<WindowHandle>(reinterpret_cast<std::intptr_t>(window)),
                 ClassName(window), Title(window)});
  return TRUE;
}

}  // namespace

std::vector<WindowInfo> WinWindows::EnumerateTopLevel() {
  std::vector<WindowInfo> found;
  ::EnumWindows(Collect, reinterpret_cast<LPARAM>(&found));
  return found;
}

bool WinWindows::ShowMaximized(WindowHandle window) {
  HWND handle = Handle(window);
  if (window == 0 || !::IsWindow(handle)) return false;
  ::ShowWindow(handle, SW_SHOWMAXIMIZED);
  return true;
}

bool WinWindows::SetForeground(WindowHandle window) {
  HWND handle = Handle(window);
  if (window == 0 || !::IsWindow(handle)) return false;
  if (::IsIconic(handle)) ::ShowWindow(handle, SW_RESTORE);
  if (!::SetForegroundWindow(handle)) {
    FLASHWINFO flash{sizeof(FLASHWINFO), handle, FLASHW_TRAY | FLASHW_TIMERNOFG, 0, 0};
    ::FlashWindowEx(&flash);
  }
  return true;
}

}  // namespace rv::win
