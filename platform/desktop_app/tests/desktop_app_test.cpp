// A program run on the desktop ends with a message and an exit code, not an
// aborted process, when something stops it.

#include "platform/desktop_app/desktop_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>  // getpid

#include "shared/platform.h"
#include "shared/testing/temp_folder.h"

namespace rv::desktop {
namespace {

namespace fs = std::filesystem;

class DesktopAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A desktop as rvdesk init makes it: the two registry hives.
    fs::create_directories(desktop_ / "registry");
    for (const char* hive : {"HKEY_LOCAL_MACHINE.reg", "HKEY_CURRENT_USER.reg"}) {
      std::ofstream(desktop_ / "registry" / hive) << "Windows Registry Editor Version 5.00\n";
    }
    ::setenv("RAVELIN_DESKTOP", desktop_.c_str(), 1);
    ::setenv("RAVELIN_UI", "headless", 1);
  }
  void TearDown() override { ::unsetenv("RAVELIN_UI_SCRIPT"); }

  testing::TempFolder folder_;
  fs::path desktop_ = folder_.Path();
};

TEST_F(DesktopAppTest, AScriptThatCannotBeFollowedEndsTheRunWithItsMessage) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"{not json", "line 1 is not valid JSON"},
      {R"([{"msgbox": "yes"}])", "which the message box does not offer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    fs::path script = desktop_ / "script.json";
    std::ofstream(script) << c.script;
    ::setenv("RAVELIN_UI_SCRIPT", script.c_str(), 1);
    const char* argv[] = {"Kestrel31", "OPTIONS"};
    bool asked = false;
    ::testing::internal::CaptureStderr();
    int code = RunOnDesktop(2, argv, [&](Platform& platform) {
      asked = true;
      platform.ui->MessageBox("Saved.", 0, "Ravelin");
      return 0;
    });
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(asked);
    EXPECT_EQ(code, 1);
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_NE(errors.find(script.string()), std::string::npos) << errors;
  }
}

}  // namespace
}  // namespace rv::desktop
