#include "platform/windows/win_shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/windows/wide.h"
#include "platform/windows/win32.h"
// win32.h first
#include <shellapi.h>  // SE_ERR_FNF

#include "platform/windows/win_system.h"
#include "shared/automation_error.h"
#include "shared/files.h"

namespace rv::win {
namespace {

namespace fs = std::filesystem;

struct Started {
  std::string parameters;
  std::string folder;
  int show = -2;
};

class WinShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(PathFromUtf8(WinEnvironment().TempDir())) /
           PathFromUtf8("rv shell Größe " + std::to_string(::GetCurrentProcessId()) + " " +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    out_ = dir_ / "started.txt";
    ::SetEnvironmentVariableW(L"RV_SHELL_TARGET_OUT", out_.c_str());
    // The target program, copied into a folder whose name is not ASCII.
    target_ = dir_ / PathFromUtf8(rv::ProgramFileName("Zielprogramm ä"));
    fs::copy_file(
        PathFromUtf8(JoinPath(WinEnvironment().ProgramDir(), rv::ProgramFileName("shell_target"))),
        target_);
  }
  // The last program started may still be ending, in the folder.
  void TearDown() override {
    std::error_code ec;
    for (int i = 0; i < 40 && (fs::remove_all(dir_, ec), fs::exists(dir_)); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // What the target wrote, once it has run (a few seconds at most).
  std::optional<Started> WaitForTarget() {
    // The file appears by a rename; under Wine it can be seen a moment before
    // it can be opened, so a read that fails is tried again.
    std::optional<std::string> read;
    for (int i = 0; i < 200 && !read; ++i) {
      if (fs::exists(out_)) {
        try {
          read = ReadFileBytes(Utf8FromPath(out_));
        } catch (const AutomationError&) {
        }
      }
      if (!read) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!read) return std::nullopt;
    std::string text = *read;
    std::error_code ignored;
    fs::remove(out_, ignored);
    Started started;
    std::size_t first = text.find('\n');
    std::size_t second = text.find('\n', first + 1);
    started.parameters = text.substr(0, first);
    started.folder = text.substr(first + 1, second - first - 1);
    started.show = std::stoi(text.substr(second + 1));
    return started;
  }

  fs::path dir_;
  fs::path out_;
  fs::path target_;
  WinShell shell_;
};

TEST_F(WinShellTest, StartsAProgramWithItsParametersFolderAndShowState) {
  const struct {
    const char* parameters;
    ShowState show;
    int show_command;
  } cases[] = {
      {"/SILENT", ShowState::kNormal, SW_SHOWNORMAL},
      {"\"a b\" Größe", ShowState::kHidden, SW_HIDE},
      // Passed as they are: no command interpreter reads them.
      {"x & echo y | more > z", ShowState::kMaximized, SW_SHOWMAXIMIZED},
      {"", ShowState::kMinimized, SW_SHOWMINIMIZED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters);
    long result =
        shell_.Open({"open", Utf8FromPath(target_), c.parameters, Utf8FromPath(dir_), c.show});
    EXPECT_GT(result, 32);
    std::optional<Started> started = WaitForTarget();
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->parameters, c.parameters);
    EXPECT_EQ(fs::equivalent(PathFromUtf8(started->folder), dir_), true) << started->folder;
    EXPECT_EQ(started->show, c.show_command);
  }
  EXPECT_FALSE(fs::exists(dir_ / "z"));
}

TEST_F(WinShellTest, FailuresGiveTheShellsErrorNumbers) {
  EXPECT_EQ(shell_.Open({"open", Utf8FromPath(dir_ / "missing.exe"), "", "", ShowState::kNormal}),
            SE_ERR_FNF);
  long no_handler =
      shell_.Open({"open", "ravelin-test-nothing:registered", "", "", ShowState::kNormal});
  EXPECT_GT(no_handler, 0);
  EXPECT_LE(no_handler, 32);
}

}  // namespace
}  // namespace rv::win
