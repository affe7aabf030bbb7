#include "platform/windows/html_help.h"

#include "platform/windows/win32.h"
// windows.h first
#include <htmlhelp.h>

#include "platform/windows/wide.h"
#include "shared/files.h"

namespace rv::win {

namespace {

using HtmlHelpFunction = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);

// HtmlHelpW of hhctrl.ocx, loaded once; null when it is not installed.
HtmlHelpFunction HtmlHelp() {
  static HtmlHelpFunction function = [] {
    HMODULE library = ::LoadLibraryW(L"hhctrl.ocx");
    if (library == nullptr) return HtmlHelpFunction(nullptr);
    return reinterpret_cast<HtmlHelpFunction>(
        reinterpret_cast<void*>(::GetProcAddress(library, "HtmlHelpW")));
  }();
  return function;
}

}  // namespace

HtmlHelpViewer::~HtmlHelpViewer() { CloseAll(); }

void HtmlHelpViewer::ShowTopic(const std::string& help_file, const std::string& topic) {
  last_shown_ = false;
  HtmlHelpFunction help = HtmlHelp();
  if (help == nullptr) return;
  std::wstring address = Wide(help_file + "::/" + LastPathPart(topic));
  opened_ = true;
  last_shown_ = help(::GetDesktopWindow(), address.c_str(), HH_DISPLAY_TOPIC, 0) != nullptr;
}

void HtmlHelpViewer::CloseAll() {
  if (!opened_) return;
  opened_ = false;
  if (HtmlHelpFunction help = HtmlHelp()) help(nullptr, nullptr, HH_CLOSE_ALL, 0);
}

}  // namespace rv::win
