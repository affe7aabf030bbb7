// The Windows programs run as a user starts them, under Wine: the command
// line, the registry, message boxes answered by a headless script and the
// journal (RAVELIN_JOURNAL) of what was shown. Notes and MindManager cannot
// be created by these programs yet (error 429).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/windows/wide.h"
#include "platform/windows/win32.h"
#include "platform/windows/win_registry.h"
#include "platform/windows/win_system.h"
#include "shared/files.h"
#include "shared/settings.h"

namespace rv::win {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Finished {
  long code = -1;
  std::string err;
  std::vector<json> journal;
};

class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(PathFromUtf8(WinEnvironment().TempDir())) /
           PathFromUtf8("rv programs " + std::to_string(::GetCurrentProcessId()) + " " +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    registry_.DeleteKey(Hive::kLocalMachine, kSettingsKey);
    registry_.DeleteKey(Hive::kCurrentUser, kSettingsKey);
  }
  void TearDown() override {
    registry_.DeleteKey(Hive::kLocalMachine, kSettingsKey);
    registry_.DeleteKey(Hive::kCurrentUser, kSettingsKey);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Starts a built program (bin/NAME.exe) with the raw argument text and
  // extra environment, and waits for it.
  Finished Start(const std::string& program, const std::string& arguments,
                 std::map<std::string, std::string> env = {}) {
    fs::path exe = PathFromUtf8(BinaryDir()) / "bin" / PathFromUtf8(program + ".exe");
    fs::path journal = dir_ / "journal.jsonl";
    fs::path err = dir_ / "stderr.txt";
    fs::remove(journal);
    env["RAVELIN_JOURNAL"] = Utf8FromPath(journal);
    env["RAVELIN_UI"] = env.count("RAVELIN_UI") ? env["RAVELIN_UI"] : "headless";
    for (const auto& [name, value] : env) {
      ::SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str());
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE err_file = ::CreateFileW(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = err_file;
    startup.hStdOutput = err_file;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    std::wstring line = L"\"" + exe.wstring() + L"\"";
    if (!arguments.empty()) line += L" " + Wide(arguments);
    PROCESS_INFORMATION process{};
    Finished run;
    if (::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir_.c_str(),
                         &startup, &process)) {
      if (::WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        run.code = static_cast<long>(code);
      } else {
        ::TerminateProcess(process.hProcess, 99);
      }
      ::CloseHandle(process.hThread);
      ::CloseHandle(process.hProcess);
    }
    ::CloseHandle(err_file);
    for (const auto& [name, value] : env) ::SetEnvironmentVariableW(Wide(name).c_str(), nullptr);
    run.err = ReadFileBytes(Utf8FromPath(err));
    if (fs::exists(journal)) {
      std::ifstream in(journal);
      for (std::string entry; std::getline(in, entry);) run.journal.push_back(json::parse(entry));
    }
    return run;
  }

  std::string Script(const std::string& text) {
    fs::path file = dir_ / "script.json";
    std::ofstream(file, std::ios::binary) << text;
    return Utf8FromPath(file);
  }

  static std::string BinaryDir() { return WinEnvironment().Variable("RV_BINARY_DIR"); }

  fs::path dir_;
  WinRegistry registry_;
};

TEST_F(ProgramsTest, RavelinWithAnArgumentEndsAtOnceAndShowsNothing) {
  for (const char* arguments : {"x", "\"\"", "/SILENT"}) {
    SCOPED_TRACE(arguments);
    Finished run = Start("Ravelin31", arguments);
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.journal.empty());
  }
}

TEST_F(ProgramsTest, WithoutMindManagerTheLinkerReportsTheStartUpError) {
  Finished run = Start("Ravelin31", "");
  EXPECT_EQ(run.code, 1);
  ASSERT_EQ(run.journal.size(), 1u);
  EXPECT_EQ(run.journal[0]["event"], "msgbox");
  EXPECT_EQ(run.journal[0]["program"], "Ravelin31.exe");
  EXPECT_EQ(run.journal[0]["text"], "1011: \r\nActiveX component can't create object");
  EXPECT_EQ(run.journal[0]["style"], 48);
  // Run headless, what was shown is on stderr too, as on Linux.
  EXPECT_NE(run.err.find("Ravelin31.exe: message box \"Ravelin\": 1011: ActiveX component can't "
                         "create object -> ok"),
            std::string::npos)
      << run.err;
}

TEST_F(ProgramsTest, TheSettingsToolNeedsMindManagerForEveryCommandWord) {
  for (const char* arguments : {"OPTIONS", "ENCRYPT", "\" OPTIONS\""}) {
    SCOPED_TRACE(arguments);
    Finished run = Start("Kestrel31", arguments);
    EXPECT_EQ(run.code, 1);
    ASSERT_EQ(run.journal.size(), 1u);
    EXPECT_EQ(run.journal[0]["text"],
              "Run-time error '429':\r\n\r\nActiveX component can't create object");
    EXPECT_EQ(run.journal[0]["title"], "Kestrel31");
  }
  // Without a word it ends at once.
  Finished none = Start("Kestrel31", "");
  EXPECT_EQ(none.code, 0);
  EXPECT_TRUE(none.journal.empty());
}

TEST_F(ProgramsTest, TheIconInstallerReadsTheInstallationFolderFromTheMachinePart) {
  // Silent: no message box, the status on stderr.
  Finished missing = Start("Glyphset", "/SILENT");
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.journal.size(), 0u);
  EXPECT_NE(missing.err.find("Glyphset: NOT_MAINDIR: "), std::string::npos) << missing.err;

  Finished asked = Start("Glyphset", "");
  ASSERT_EQ(asked.journal.size(), 1u);
  EXPECT_EQ(asked.journal[0]["text"],
            "The main directory of Ravelin could not be found. Icon installation canceled!");

  // With the installation found, the next step needs the Domino objects;
  // without them nothing is shown and stderr says why.
  fs::path install = dir_ / PathFromUtf8("Programme Größe") / "Ravelin3";
  fs::create_directories(install / "Notes65");
  ASSERT_EQ(SetValueCreatingKey(registry_, Hive::kLocalMachine, kSettingsKey, "MainDir",
                                Utf8FromPath(install) + "\\"),
            0);
  ASSERT_EQ(SetValue(registry_, Hive::kLocalMachine, kSettingsKey, "Language", 1031), 0);
  Finished installed = Start("Glyphset", "");
  EXPECT_EQ(installed.code, 1);
  EXPECT_TRUE(installed.journal.empty());
  EXPECT_NE(installed.err.find("Glyphset: NO_DOMINO: "), std::string::npos) << installed.err;
  // The same with the language missing: the installation is not found.
  ASSERT_EQ(registry_.DeleteValue(Hive::kLocalMachine, kSettingsKey, "Language"), 0);
  Finished no_language = Start("Glyphset", "");
  ASSERT_EQ(no_language.journal.size(), 1u);
  EXPECT_EQ(no_language.journal[0]["text"],
            "The main directory of Ravelin could not be found. Icon installation canceled!");
}

TEST_F(ProgramsTest, HeadlessScriptsAnswerAsOnLinuxAndABrokenOneEndsTheRun) {
  Finished answered = Start(
      "Ravelin31", "", {{"RAVELIN_UI_SCRIPT", Script(R"([{"msgbox": "ok", "match": "1011"}])")}});
  ASSERT_EQ(answered.journal.size(), 1u);
  EXPECT_EQ(answered.journal[0]["button"], "ok");

  Finished refused = Start(
      "Ravelin31", "", {{"RAVELIN_UI_SCRIPT", Script(R"([{"msgbox": "yes", "match": "1011"}])")}});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("Ravelin31.exe: "), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("which the message box does not offer"), std::string::npos)
      << refused.err;
  // Any other RAVELIN_UI shows the Win32 dialogs (windows_ui_test).
}

}  // namespace
}  // namespace rv::win
