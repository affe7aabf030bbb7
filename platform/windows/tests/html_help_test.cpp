#include "platform/windows/html_help.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/windows/win32.h"
#include "shared/files.h"

namespace rv::win {
namespace {

BOOL CALLBACK CountHelpWindow(HWND window, LPARAM counter) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  wchar_t name[64];
  if (process == ::GetCurrentProcessId() && ::GetClassNameW(window, name, 64) > 0 &&
      std::wstring(name) == L"HH Parent") {
    ++*reinterpret_cast<int*>(counter);
  }
  return TRUE;
}

// The help windows of this process that are still there.
int HelpWindows() {
  int count = 0;
  ::EnumWindows(CountHelpWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

// Lets the help windows handle their messages for a moment.
void Pump() {
  for (int i = 0; i < 20; ++i) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// RV_HELP_FILE: the Ravelin.chm of the build.
std::string HelpFile() {
  const char* file = std::getenv("RV_HELP_FILE");
  return file == nullptr ? std::string() : std::string(file);
}

TEST(HtmlHelpViewer, ShowsATopicOfTheHelpFileAndClosesEveryWindow) {
  ASSERT_TRUE(FileExists(HelpFile())) << HelpFile();
  HtmlHelpViewer help;
  help.ShowTopic(HelpFile(), "Err_2.htm");
  EXPECT_TRUE(help.LastTopicShown());
  // A topic given with a folder is looked up by its page name.
  help.ShowTopic(HelpFile(), "..\\..\\Err_21.htm");
  EXPECT_TRUE(help.LastTopicShown());
  Pump();
  EXPECT_GE(HelpWindows(), 1);
  help.CloseAll();
  Pump();
  EXPECT_EQ(HelpWindows(), 0);
}

TEST(HtmlHelpViewer, AMissingHelpFileShowsNothing) {
  HtmlHelpViewer help;
  help.ShowTopic(JoinPath(JoinPath(HelpFile(), ".."), "Missing.chm"), "Err_2.htm");
  EXPECT_FALSE(help.LastTopicShown());
  Pump();
  EXPECT_EQ(HelpWindows(), 0);
  help.CloseAll();
}

TEST(HtmlHelpViewer, WindowsStillOpenCloseWithTheViewer) {
  {
    HtmlHelpViewer help;
    help.ShowTopic(HelpFile(), "index.htm");
    Pump();
  }
  Pump();
  EXPECT_EQ(HelpWindows(), 0);
}

}  // namespace
}  // namespace rv::win
