// Drives the built rvdesk as a user would: init, reg, journal.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/journal.h"
#include "shared/testing/hive_text.h"
#include "shared/testing/run_process.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Result = rv::testing::ProcessResult;
using rv::testing::HiveText;
using rv::testing::ReadWholeFile;

class RvdeskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("RV_BINARY_DIR"), nullptr) << "RV_BINARY_DIR is not set";
  }

  // Runs rvdesk without a shell, so arguments reach it exactly.
  Result Run(std::vector<std::string> args, bool with_desktop = true) {
    if (with_desktop) args.insert(args.begin(), {"--desktop", desktop_.string()});
    return rv::testing::RunProcess(rv::testing::BuiltFile("tools/rvdesk/rvdesk"), args);
  }

  rv::testing::TempFolder folder_{std::string("rvdesk-") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  fs::path root_ = folder_.Path();
  fs::path desktop_ = root_ / "desktop";
};

TEST_F(RvdeskTest, InitThenSetAndGetADwordCaseInsensitively) {
  ASSERT_EQ(Run({"init"}).code, 0);
  rv::desktop::DesktopPaths paths(desktop_);
  // Empty hives, in the registry editor's UTF-16 form.
  EXPECT_EQ(HiveText(ReadWholeFile(paths.UserHive())), "Windows Registry Editor Version 5.00\n\n");
  EXPECT_EQ(HiveText(ReadWholeFile(paths.MachineHive())),
            "Windows Registry Editor Version 5.00\n\n");
  EXPECT_EQ(ReadWholeFile(paths.NotesIni()), "[Notes]\n");
  EXPECT_TRUE(fs::exists(paths.Journal()));
  EXPECT_TRUE(fs::is_directory(paths.NotesData()));
  EXPECT_TRUE(fs::is_directory(paths.MindManagerDocuments()));

  Result set =
      Run({"reg", "set", "HKCU", "Software\\Ravelin3\\Settings", "LNMaxDocs", "30", "--dword"});
  ASSERT_EQ(set.code, 0) << set.err;
  Result get = Run({"reg", "get", "HKCU", "Software\\Ravelin3\\Settings", "lnmaxdocs"});
  EXPECT_EQ(get.code, 0) << get.err;
  EXPECT_EQ(get.out, "30\n");
  EXPECT_THAT(HiveText(ReadWholeFile(paths.UserHive())),
              HasSubstr("\n[HKEY_CURRENT_USER\\Software\\Ravelin3\\Settings]\n"
                        "\"LNMaxDocs\"=dword:0000001e\n"));

  ASSERT_EQ(Run({"reg", "set", "hkey_local_machine", "Software\\Ravelin3\\Settings", "MainDir",
                 "C:\\Ravelin3\\"})
                .code,
            0);
  EXPECT_EQ(Run({"reg", "get", "HKLM", "software\\ravelin3\\settings", "MAINDIR"}).out,
            "C:\\Ravelin3\\\n");
  EXPECT_EQ(Run({"--json", "reg", "get", "HKLM", "Software\\Ravelin3\\Settings", "MainDir"}).out,
            "{\"type\":\"REG_SZ\",\"value\":\"C:\\\\Ravelin3\\\\\"}\n");
  // A second init keeps what the desktop holds.
  ASSERT_EQ(Run({"init"}).code, 0);
  EXPECT_EQ(Run({"reg", "get", "HKCU", "Software\\Ravelin3\\Settings", "LNMaxDocs"}).out, "30\n");
}

TEST_F(RvdeskTest, MissingValuesAndBadInputAreReported) {
  ASSERT_EQ(Run({"init"}).code, 0);
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  std::string deep = "K";
  for (int i = 0; i < 512; ++i) deep += "\\K";
  const Case cases[] = {
      {{"reg", "get", "HKCU", "Software\\None", "x"}, 1, "no value 'x'"},
      {{"reg", "set", "HKCU", deep, "n", "v"}, 1, "a key path has at most 512 levels"},
      {{"reg", "get", "HKCR", "Software", "x"}, 2, "unknown hive 'HKCR'"},
      {{"reg", "get", "HKCU", "Software"}, 2, "usage"},
      {{"reg", "set", "HKCU", "Software\\A", "n", "12x", "--dword"}, 2, "no 32-bit number"},
      {{"reg", "set", "HKCU", "Software\\A", "n", "4294967296", "--dword"}, 2, "no 32-bit number"},
      {{"reg", "set", "HKCU", "Software\\\\A", "n", "v"}, 1, "cannot set"},
      {{"reg", "delete", "HKCU", "Software\\None"}, 1, "no key"},
      {{"reg", "delete", "HKCU", "Software", "none"}, 1, "no value 'none'"},
      {{"init", "--example", "../etc"}, 2, "no example name"},
      {{"init", "--example", "no-such-example"}, 1, "there is no example 'no-such-example'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
    Result result = Run(c.args);
    EXPECT_EQ(result.code, c.code);
    EXPECT_THAT(result.err, HasSubstr(c.message));
  }
  // The value of a refused --dword was not written as anything else.
  EXPECT_EQ(Run({"reg", "get", "HKCU", "Software\\A", "n"}).code, 1);
}

TEST_F(RvdeskTest, DeletesValuesAndKeys) {
  ASSERT_EQ(Run({"init"}).code, 0);
  ASSERT_EQ(Run({"reg", "set", "HKCU", "Software\\A\\B", "x", "1"}).code, 0);
  ASSERT_EQ(Run({"reg", "set", "HKCU", "Software\\A\\B", "y", "2"}).code, 0);
  EXPECT_EQ(Run({"reg", "delete", "HKCU", "Software\\A\\B", "X"}).code, 0);
  EXPECT_EQ(Run({"reg", "get", "HKCU", "Software\\A\\B", "x"}).code, 1);
  EXPECT_EQ(Run({"reg", "get", "HKCU", "Software\\A\\B", "y"}).out, "2\n");
  EXPECT_EQ(Run({"reg", "delete", "HKCU", "software\\a"}).code, 0);
  EXPECT_EQ(Run({"reg", "get", "HKCU", "Software\\A\\B", "y"}).code, 1);
}

TEST_F(RvdeskTest, InitCopiesAnExampleOverTheDesktop) {
  fs::path source = root_ / "source";
  fs::create_directories(source / "examples" / "demo" / "registry");
  std::ofstream(source / "examples" / "demo" / "registry" / "HKEY_CURRENT_USER.reg")
      << "Windows Registry Editor Version 5.00\r\n\r\n"
         "[HKEY_CURRENT_USER\\Software\\Ravelin3\\Settings]\r\n\"WP\"=\"P\"\r\n";
  ::setenv("RV_SOURCE_DIR", source.c_str(), 1);
  Result init = Run({"init", "--example", "demo"});
  ASSERT_EQ(init.code, 0) << init.err;
  EXPECT_EQ(Run({"reg", "get", "HKCU", "Software\\Ravelin3\\Settings", "wp"}).out, "P\n");
  EXPECT_TRUE(fs::exists(rv::desktop::DesktopPaths(desktop_).MachineHive()));
}

TEST_F(RvdeskTest, InitAnchorsTheSavedMapsOfAnExampleBelowTheDesktop) {
  fs::path example = root_ / "source" / "examples" / "maps";
  fs::create_directories(example / "mindmanager");
  auto write_state = [&](const std::string& relative) {
    std::ofstream(example / "mindmanager" / "application.xml")
        << "<mindmanager running='yes'><documents active='1'>"
           "<document id='1' name='P.mmap' full-name='"
        << relative
        << "' working-copy='P.mmap'/>"
           "<document id='2' name='Q.mmap' full-name='/elsewhere/Q.mmap' working-copy='Q.mmap'/>"
           "<document id='3' name='Map1' full-name='' working-copy='3.mmap'/>"
           "</documents></mindmanager>";
  };
  ::setenv("RV_SOURCE_DIR", (root_ / "source").c_str(), 1);
  write_state("Documents/./P.mmap");
  Result init = Run({"init", "--example", "maps"});
  ASSERT_EQ(init.code, 0) << init.err;
  std::string state = ReadWholeFile(desktop_ / "mindmanager" / "application.xml");
  EXPECT_THAT(
      state, HasSubstr("full-name=\"" +
                       fs::absolute(desktop_ / "Documents" / "P.mmap").lexically_normal().string() +
                       "\""));
  EXPECT_THAT(state, HasSubstr("full-name=\"/elsewhere/Q.mmap\""));
  EXPECT_THAT(state, HasSubstr("full-name=\"\""));

  // A full name that climbs out of the desktop is refused, not followed.
  fs::remove_all(desktop_);
  write_state("Documents/../../P.mmap");
  Result outside = Run({"init", "--example", "maps"});
  EXPECT_EQ(outside.code, 1);
  EXPECT_THAT(outside.err, HasSubstr("leaves the desktop"));
}

TEST_F(RvdeskTest, JournalPrintsLinesOrAnArrayAndClears) {
  ASSERT_EQ(Run({"init"}).code, 0);
  rv::desktop::Journal journal(rv::desktop::DesktopPaths(desktop_).Journal(), "Ravelin31");
  journal.Append("messagebox", {{"text", "Hello"}});
  journal.Append("shell", {{"file", "x"}});
  Result lines = Run({"journal"});
  EXPECT_EQ(lines.out,
            "{\"event\":\"messagebox\",\"program\":\"Ravelin31\",\"text\":\"Hello\"}\n"
            "{\"event\":\"shell\",\"file\":\"x\",\"program\":\"Ravelin31\"}\n");
  Result json = Run({"journal", "--json"});
  nlohmann::json parsed = nlohmann::json::parse(json.out);
  ASSERT_TRUE(parsed.is_array());
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[1]["event"], "shell");
  EXPECT_EQ(Run({"journal", "--clear"}).code, 0);
  EXPECT_EQ(Run({"journal"}).out, "");
  EXPECT_EQ(Run({"journal", "--json"}).out, "[]\n");
}

}  // namespace

namespace {

// Every command but init needs a desktop made by init; pointed at another
// folder it says so, names the way to make one and writes nothing there.
TEST_F(RvdeskTest, CommandsOtherThanInitRefuseAFolderThatIsNoDesktop) {
  const std::vector<std::vector<std::string>> commands = {
      {"install"},
      {"reg", "set", "HKCU", "Software\\Ravelin3\\Settings", "CheckFirst", "0"},
      {"reg", "show", "HKLM"},
      {"journal", "--clear"},
      {"notes", "env", "set", "RVCommand", "MMAPP"},
      {"notes", "client", "--running", "yes"},
      {"mm", "new", "Map1"},
  };
  for (bool folder_exists : {false, true}) {
    if (folder_exists) fs::create_directories(desktop_ / "notes");  // a folder, but no desktop
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(command[0] + (command.size() > 1 ? " " + command[1] : ""));
      Result run = Run(command);
      EXPECT_EQ(run.code, 1);
      EXPECT_THAT(run.err,
                  HasSubstr(folder_exists ? desktop_.string() + " is not a Ravelin desktop (it "
                                                                "has no registry/"
                                          : "there is no desktop in " + desktop_.string()));
      EXPECT_THAT(run.err,
                  HasSubstr("; make one with: rvdesk --desktop " + desktop_.string() + " init\n"));
    }
    EXPECT_EQ(fs::exists(desktop_), folder_exists);
    if (folder_exists) {
      EXPECT_FALSE(fs::exists(desktop_ / "registry"));
      EXPECT_TRUE(fs::is_empty(desktop_ / "notes"));
    }
  }
  ASSERT_EQ(Run({"init"}).code, 0);
  EXPECT_EQ(Run({"reg", "show", "HKLM"}).code, 0);
}

}  // namespace
