// rvdesk's command line: wrong words, values and topics are named, and
// every command explains itself.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/testing/run_process.h"

namespace {

using ::testing::HasSubstr;
using Result = rv::testing::ProcessResult;

class RvdeskCli : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Run({"init", "--example", "demo"}).code, 0); }

  Result Run(std::vector<std::string> args, bool with_desktop = true) {
    if (with_desktop) args.insert(args.begin(), {"--desktop", desktop_.string()});
    return rv::testing::RunProcess(rv::testing::BuiltFile("tools/rvdesk/rvdesk"), args);
  }

  rv::testing::TempFolder folder_{"rvdesk-cli"};
  std::filesystem::path desktop_ = folder_.Path() / "desktop";
};

TEST_F(RvdeskCli, WrongUsageNamesWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {{"mm", "selct", "X"}, 2, "rvdesk mm: unknown command 'selct' (did you mean 'select'?)"},
      {{"mm", "selct", "X"}, 2, "app, new, open, outline, picture, save, select, show"},
      {{"frobnicate"},
       2,
       "unknown command 'frobnicate'; the commands of rvdesk are: bridge, init,"},
      {{"notes", "env", "gte", "X"}, 2, "rvdesk notes env: unknown command 'gte' (did you mean"},
      {{"mm"}, 2, "rvdesk mm: which command?"},
      {{"mm", "app", "--window-state", "3x"}, 2, "--window-state: '3x' is not a whole number"},
      {{"mm", "app", "--window-state", "9"}, 2, "'9' is out of range (1 to 3)"},
      {{"mm", "app", "--window-handle", "0x10"}, 2, "'0x10' is not a whole number"},
      {{"mm", "app", "--window-handle", ""}, 2, "'' is not a whole number"},
      {{"mm", "app", "--installed", "maybe"}, 2, "'maybe' is neither yes nor no"},
      {{"mm", "outline", "--notes-lines", "1.5"}, 2, "'1.5' is not a whole number"},
      {{"mm", "outline", "--notes-lines", "99999999999999999999"}, 2, "out of range"},
      {{"notes", "client", "--build", "12x"}, 2, "--build: '12x' is not a whole number"},
      {{"notes", "client", "--window", "modern"}, 2, "'modern' is not one of notes8, classic"},
      {{"install", "--language", "-1031"}, 2, "'-1031' is out of range (1 to 65535)"},
      {{"mm", "show", "extra"}, 2, "unexpected argument(s): extra"},
      {{"mm", "app", "--addin-namespace", "urn:x"}, 2, "--addin-namespace requires --addin"},
      {{"notes", "eval", "1", "--db", "mail.nsf"}, 2, "--db requires --unid"},
      {{"reg", "get", "HKCU", "Software"}, 2, "usage: rvdesk reg get HIVE KEY NAME"},
      {{"mm", "select", "Meetings"}, 1, "did you mean 'Project Apollo/Meetings'?"},
      {{"mm", "outline", "--topic", "Apollo/Meetings"}, 1, "did you mean 'Project Apollo/"},
      {{"mm", "picture", "x.jpg", "--topic", "project apollo/planning/schedule"},
       1,
       "did you mean 'Project Apollo/Planning/Schedule'?"},
      {{"mm", "select", "Nowhere"}, 1, "a title path starts at the central topic 'Project Apollo'"},
      {{"notes", "select", "mail\\aberger.nsf", "($ToDo)", "0A1B2C3D4E5F60718293A4B5C6D7E805"},
       1,
       "document 0A1B2C3D4E5F60718293A4B5C6D7E805 is not in the view ($ToDo)"},
      {{"notes", "select", "mail\\aberger.nsf", "($ToDo)", "0A1B2C"},
       2,
       "'0A1B2C' is no universal ID"},
      {{"notes", "show", "mail\\aberger.nsf", "x"}, 2, "'x' is no universal ID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Result result = Run(c.args);
    EXPECT_EQ(result.code, c.code);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_EQ(result.out, "");
  }
  // A refused value left the state as it was.
  EXPECT_THAT(Run({"mm", "app"}).out, HasSubstr("window 133710 state 1\n"));
  // A selection in a view that holds the document is taken; "010" is ten.
  EXPECT_EQ(
      Run({"notes", "select", "mail\\aberger.nsf", "($ToDo)", "0A1B2C3D4E5F60718293A4B5C6D7E804"})
          .code,
      0);
  EXPECT_EQ(Run({"mm", "app", "--window-state", "03"}).code, 0);
  EXPECT_THAT(Run({"mm", "app"}).out, HasSubstr("state 3\n"));
}

TEST_F(RvdeskCli, DesktopWithoutAFolderIsRefused) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--desktop"},
                                             {"--desktop", "--json", "mm", "show"},
                                             {"mm", "show", "--desktop"},
                                             {"--desktop=", "init"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    Result result = Run(args, false);
    EXPECT_EQ(result.code, 2);
    EXPECT_THAT(result.err, HasSubstr("--desktop needs a folder"));
  }
}

TEST_F(RvdeskCli, EveryCommandShowsItsUsageWithAnExample) {
  Result top = Run({"--help"}, false);
  ASSERT_EQ(top.code, 0);
  EXPECT_THAT(top.out, HasSubstr("usage: rvdesk [--desktop DIR] [--json] COMMAND ..."));
  // The list ends with a typical session.
  std::size_t session = top.out.find("A typical session:\n");
  ASSERT_NE(session, std::string::npos);
  EXPECT_THAT(top.out.substr(session), HasSubstr("rvdesk init --example demo"));
  EXPECT_EQ(Run({"help"}, false).out, top.out);
  const char* commands[] = {"init",          "install",       "journal",      "reg get",
                            "reg set",       "reg delete",    "reg show",     "notes client",
                            "notes env get", "notes env set", "notes import", "notes docs",
                            "notes select",  "notes open",    "notes close",  "notes show",
                            "notes eval",    "mm app",        "mm open",      "mm new",
                            "mm select",     "mm show",       "mm save",      "mm picture",
                            "mm outline",    "ui preview"};
  for (const std::string command : commands) {
    SCOPED_TRACE(command);
    EXPECT_THAT(top.out, HasSubstr("  rvdesk " + command));
    std::vector<std::string> args;
    for (std::size_t start = 0; start < command.size();) {
      std::size_t end = command.find(' ', start);
      if (end == std::string::npos) end = command.size();
      args.push_back(command.substr(start, end - start));
      start = end + 1;
    }
    args.push_back("--help");
    Result help = Run(args, false);
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("usage: rvdesk " + command, 0), 0u) << help.out;
    EXPECT_THAT(help.out, HasSubstr("\nExample:\n  rvdesk "));
  }
  Result app = Run({"mm", "app", "--help"}, false);
  EXPECT_THAT(app.out, HasSubstr("--window-state N"));
  EXPECT_THAT(app.out, HasSubstr("1 normal, 2 maximised, 3 minimised"));
}

}  // namespace
