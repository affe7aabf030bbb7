// A program for the shell tests: writes what it was started with (the text
// after its name on the command line, its working folder and its show
// state) as UTF-8 lines to the file RV_SHELL_TARGET_OUT names.

#include <string>

#include "platform/windows/wide.h"
#include "platform/windows/win32.h"
#include "platform/windows/win_system.h"

int main() {
  std::wstring out(32768, L'\0');
  DWORD length = ::GetEnvironmentVariableW(L"RV_SHELL_TARGET_OUT", out.data(), 32768);
  if (length == 0) return 2;
  out.resize(length);
  wchar_t folder[MAX_PATH];
  DWORD folder_length = ::GetCurrentDirectoryW(MAX_PATH, folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  ::GetStartupInfoW(&startup);
  int show = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : -1;
  std::string text = rv::win::Utf8(rv::win::TextAfterProgramName(::GetCommandLineW())) + "\n" +
                     rv::win::Utf8(std::wstring_view(folder, folder_length)) + "\n" +
                     std::to_string(show) + "\n";
  // Written under another name first, so that the test never reads half of it.
  std::wstring temp = out + L".part";
  HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(file);
  return ::MoveFileExW(temp.c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
