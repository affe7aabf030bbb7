#include "platform/windows/win_shell.h"

#include "platform/windows/win32.h"
// windows.h first
#include <shellapi.h>

#include "platform/windows/wide.h"

namespace rv::win {

namespace {

int ShowCommand(ShowState show) {
  switch (show) {
    case ShowState::kHidden:
      return SW_HIDE;
    case ShowState::kMinimized:
      return SW_SHOWMINIMIZED;
    case ShowState::kMaximized:
      return SW_SHOWMAXIMIZED;
    case ShowState::kNormal:
    default:
      return SW_SHOWNORMAL;
  }
}

// The SE_ERR_ number of a failure ShellExecuteExW reports through
// GetLastError only.
long ShellError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND:
      return SE_ERR_PNF;
    case ERROR_ACCESS_DENIED:
      return SE_ERR_ACCESSDENIED;
    case ERROR_NO_ASSOCIATION:
      return SE_ERR_NOASSOC;
    case ERROR_NOT_ENOUGH_MEMORY:
      return SE_ERR_OOM;
    case ERROR_DDE_FAIL:
      return SE_ERR_DDEFAIL;
    case ERROR_BAD_FORMAT:
      return ERROR_BAD_FORMAT;
    default:
      return error > 0 && error <= 32 ? static_cast<long>(error) : SE_ERR_NOASSOC;
  }
}

}  // namespace

long WinShell::Open(const ShellRequest& request) {
  std::wstring verb = Wide(request.verb);
  std::wstring file = Wide(request.file);
  std::wstring parameters = Wide(request.parameters);
  std::wstring directory = Wide(request.directory);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // No error dialog of the shell's own (the caller reports), and the call
  // returns only once the target has been started.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = verb.empty() ? nullptr : verb.c_str();
  info.lpFile = file.c_str();
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.lpDirectory = directory.empty() ? nullptr : directory.c_str();
  info.nShow = ShowCommand(request.show);
  if (::ShellExecuteExW(&info)) {
    long instance = static_cast<long>(reinterpret_cast<std::intptr_t>(info.hInstApp));
    return instance > 32 ? instance : 33;
  }
  long instance = static_cast<long>(reinterpret_cast<std::intptr_t>(info.hInstApp));
  if (instance > 0 && instance <= 32) return instance;
  return ShellError(::GetLastError());
}

}  // namespace rv::win
