// The built programs on a desktop made with rvdesk from the demo example.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/testing/hive_text.h"
#include "shared/testing/run_process.h"

namespace {

namespace fs = std::filesystem;
using rv::testing::HiveText;
using rv::testing::ReadWholeFile;

int Count(const std::string& text, const std::string& pattern) {
  std::regex re(pattern);
  return static_cast<int>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Rvdesk({"init", "--example", "demo"}), 0);
    ASSERT_EQ(Rvdesk({"install"}), 0);
  }
  // Runs a program on the test's desktop; what it prints is added to `output_`.
  rv::testing::ProcessResult Run(const fs::path& program, const std::vector<std::string>& args,
                                 std::map<std::string, std::string> env = {}) {
    rv::testing::ProcessOptions options;
    options.env = std::move(env);
    options.env["RAVELIN_DESKTOP"] = desktop_.string();
    options.env["RAVELIN_UI"] = "headless";
    options.stderr_to_stdout = true;
    rv::testing::ProcessResult run = rv::testing::RunProcess(program, args, options);
    output_ += run.out;
    return run;
  }
  int Rvdesk(const std::vector<std::string>& args) {
    return Run(rv::testing::BuiltFile("tools/rvdesk/rvdesk"), args).code;
  }
  int Ravelin(const std::vector<std::string>& args = {}) {
    return Run(rv::testing::BuiltFile("bin/Ravelin31"), args).code;
  }
  // Runs a program with a headless script written to the desktop.
  int RunScripted(const fs::path& program, const std::vector<std::string>& args,
                  const std::string& script) {
    fs::path file = desktop_ / "script.json";
    std::ofstream(file, std::ios::binary) << script;
    return Run(program, args, {{"RAVELIN_UI_SCRIPT", file.string()}}).code;
  }
  std::string UserValue(const std::string& name) {
    rv::testing::ProcessResult got =
        Run(rv::testing::BuiltFile("tools/rvdesk/rvdesk"),
            {"reg", "get", "HKCU", "Software\\Ravelin3\\Settings", name});
    return got.code == 0 && !got.out.empty() ? got.out.substr(0, got.out.size() - 1) : "";
  }
  std::string Journal() { return ReadWholeFile(desktop_ / "journal.jsonl"); }
  std::string Ini() { return ReadWholeFile(desktop_ / "notes/notes.ini"); }
  std::string Bookmarks() { return ReadWholeFile(desktop_ / "notes/data/bookmark.nsf"); }

  rv::testing::TempFolder folder_{std::string("programs-") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  fs::path desktop_ = folder_.Path();
  std::string output_;
};

TEST_F(ProgramsTest, BackLinkSelectsTheTopicClearsTheVariablesAndActivatesMindManager) {
  const std::string design_review = "q4MFyW8tEoNi0s63sXsHWQ==";
  ASSERT_EQ(Rvdesk({"notes", "env", "set", "RVCommand", "MMAPP"}), 0);
  ASSERT_EQ(
      Rvdesk({"notes", "env", "set", "RVMap", (desktop_ / "Documents/Projects.mmap").string()}), 0);
  ASSERT_EQ(Rvdesk({"notes", "env", "set", "RVTopic", design_review}), 0);
  ASSERT_EQ(Rvdesk({"journal", "--clear"}), 0);
  ASSERT_EQ(Ravelin(), 0);
  std::string ini = Ini();
  for (const char* name : {"RVCommand", "RVMap", "RVTopic"}) {
    EXPECT_NE(ini.find(std::string("$") + name + "=\n"), std::string::npos) << ini;
  }
  std::string journal = Journal();
  EXPECT_NE(journal.find("\"event\":\"window.foreground\""), std::string::npos) << journal;
  EXPECT_NE(journal.find("MindManagerMainFrame"), std::string::npos) << journal;
  rv::testing::ProcessResult shown =
      Run(rv::testing::BuiltFile("tools/rvdesk/rvdesk"), {"mm", "show", "--json"});
  ASSERT_EQ(shown.code, 0);
  nlohmann::json show = nlohmann::json::parse(shown.out);
  EXPECT_EQ(show["full_name"], (desktop_ / "Documents/Projects.mmap").string());
  EXPECT_EQ(show["selection"], nlohmann::json::array({design_review}));
}

TEST_F(ProgramsTest, ImportingADocumentAgainRefreshesItsTopicAndJournalsIt) {
  ASSERT_EQ(Rvdesk({"mm", "select", "Project Apollo/Meetings"}), 0);
  ASSERT_EQ(Rvdesk({"notes", "select", "mail\\aberger.nsf", "($Inbox)",
                    "0A1B2C3D4E5F60718293A4B5C6D7E805"}),
            0);
  ASSERT_EQ(Rvdesk({"reg", "set", "HKCU", "Software\\Ravelin3\\Settings", "CheckFirst", "0"}), 0);
  ASSERT_EQ(Rvdesk({"reg", "set", "HKCU", "Software\\Ravelin3\\Settings", "LNRefresh", "U"}), 0);
  ASSERT_EQ(Ravelin(), 0);
  ASSERT_EQ(Ravelin(), 0);

  rv::testing::ProcessResult outline = Run(rv::testing::BuiltFile("tools/rvdesk/rvdesk"),
                                           {"mm", "outline", "--topic", "Project Apollo/Meetings"});
  ASSERT_EQ(outline.code, 0);
  EXPECT_EQ(Count(outline.out, "Apollo steering committee   \\[from Notes\\]"), 1) << outline.out;
  std::string journal = Journal();
  EXPECT_EQ(Count(journal, "\"event\":\"import.refresh\""), 1) << journal;
  EXPECT_EQ(Count(journal, "\"found\":\"subtopic\""), 1) << journal;
}

TEST_F(ProgramsTest, AnArgumentMakesTheLinkerDoNothingAtAll) {
  ASSERT_EQ(Rvdesk({"notes", "env", "set", "$RVCommand", "MMAPP"}), 0);
  ASSERT_EQ(Rvdesk({"journal", "--clear"}), 0);
  std::string ini = Ini();
  std::string user = ReadWholeFile(desktop_ / "registry/HKEY_CURRENT_USER.reg");
  std::string app = ReadWholeFile(desktop_ / "mindmanager/application.xml");
  ASSERT_EQ(Ravelin({"-x"}), 0);
  EXPECT_EQ(Journal(), "");
  EXPECT_EQ(Ini(), ini);
  EXPECT_EQ(ReadWholeFile(desktop_ / "registry/HKEY_CURRENT_USER.reg"), user);
  EXPECT_EQ(ReadWholeFile(desktop_ / "mindmanager/application.xml"), app);
}

TEST_F(ProgramsTest, FirstRunRegistersAndInstallsTheToolbarIconsOnce) {
  std::ofstream(desktop_ / "script.jsonl") << R"({"msgbox": "yes", "match": "required interface"})"
                                           << "\n";
  ASSERT_EQ(Run(rv::testing::BuiltFile("bin/Ravelin31"), {},
                {{"RAVELIN_UI_SCRIPT", (desktop_ / "script.jsonl").string()}})
                .code,
            0);
  std::string user = HiveText(ReadWholeFile(desktop_ / "registry/HKEY_CURRENT_USER.reg"));
  for (const char* value :
       {"\"V\"=\"20090823\"", "\"MainDir\"=", "\"Language\"=dword:00000409", "\"Links\"=\"W\"",
        "\"RVSymbols\"=\"20090823\"", "Template\\Packages\\Ravelin]"}) {
    EXPECT_NE(user.find(value), std::string::npos) << value << "\n" << user;
  }
  EXPECT_NE(Journal().find("\"arguments\":[\"/SILENT\"]"), std::string::npos) << Journal();
  // The installer runs on its own; RV_HOME (without the trailing separator
  // the import's session writes) is the last thing it does.
  fs::path main_dir = desktop_ / "programs" / "Ravelin3";
  const std::string home = "$RV_HOME=" + fs::absolute(main_dir).lexically_normal().string() + "\n";
  for (int i = 0; i < 400 && Ini().find(home) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(Ini().find(home), std::string::npos) << Ini();
  EXPECT_EQ(Count(Bookmarks(), "label=\"RVMindManager1033\""), 1) << output_;
  EXPECT_EQ(Count(Bookmarks(), "label=\"RVRavelin1033\""), 1);

  ASSERT_EQ(Run(main_dir / "Notes65/Glyphset", {"/SILENT"}).code, 0);
  EXPECT_EQ(Count(Bookmarks(), "label=\"RVMindManager1033\""), 1);
  EXPECT_EQ(Count(Bookmarks(), "label=\"RVRavelin1033\""), 1);
  EXPECT_EQ(Count(Bookmarks(), "<imageresource"), 2);
}

TEST_F(ProgramsTest, FirstRunWithAFailedCheckAsksWhetherToStartAndNoEndsIt) {
  // Without the Domino objects the automatic check fails at its COM test:
  // the check window shows why, with its help page, and the start-up asks
  // whether to start nevertheless; its default, No, ends the run (exit 1:
  // the job was not done).
  ASSERT_EQ(Rvdesk({"notes", "client", "--com", "no"}), 0);
  ASSERT_EQ(Rvdesk({"journal", "--clear"}), 0);
  ASSERT_EQ(Ravelin(), 1);
  std::vector<nlohmann::json> entries;
  std::istringstream lines(Journal());
  for (std::string line; std::getline(lines, line);) entries.push_back(nlohmann::json::parse(line));
  std::vector<std::string> forms;
  const nlohmann::json* check = nullptr;
  const nlohmann::json* question = nullptr;
  const nlohmann::json* help = nullptr;
  for (const nlohmann::json& entry : entries) {
    if (entry["event"] == "form") {
      forms.push_back(entry["form"]);
      if (entry["form"] == "frmNotesCheck") check = &entry;
    }
    if (entry["event"] == "help_topic") help = &entry;
    if (entry["event"] == "msgbox" &&
        entry["text"].get<std::string>().find("required interface") != std::string::npos) {
      question = &entry;
    }
    EXPECT_NE(entry["event"], "process_started") << entry.dump();
  }
  EXPECT_EQ(forms, (std::vector<std::string>{"frmNotesCheck", "dlgNotesTest"})) << Journal();
  ASSERT_NE(check, nullptr);
  EXPECT_EQ((*check)["shown"], true);
  std::string protocol = (*check)["controls"]["txtOutput"];
  EXPECT_NE(protocol.find("Test COM failed\r\nError code 2\r\n"), std::string::npos) << protocol;
  ASSERT_NE(help, nullptr) << Journal();
  EXPECT_EQ((*help)["topic"], "Err_2.htm");
  EXPECT_EQ((*help)["found"], true);
  ASSERT_NE(question, nullptr) << Journal();
  EXPECT_EQ((*question)["style"], 276);
  EXPECT_EQ((*question)["button"], "no");
  // Nothing of the registration after the question, and no import.
  std::string user = HiveText(ReadWholeFile(desktop_ / "registry/HKEY_CURRENT_USER.reg"));
  EXPECT_EQ(user.find("\"V\"="), std::string::npos) << user;
  EXPECT_NE(user.find("\"Check1\"=\"OK\""), std::string::npos) << user;
  EXPECT_NE(user.find("\"Check2\"=\"\""), std::string::npos) << user;
}

}  // namespace

namespace {

// The interface check tool of the Support folder: started by the settings
// tool's Support button, and run on its own with the check's buttons.
TEST_F(ProgramsTest, TheSupportButtonStartsTheInterfaceCheckTool) {
  fs::path tool = desktop_ / "programs" / "Ravelin3" / "Support" / "Ravelin3Check";
  ASSERT_TRUE(fs::is_regular_file(tool)) << "rvdesk install puts the tool into Support";
  ASSERT_EQ(Rvdesk({"journal", "--clear"}), 0);
  ASSERT_EQ(RunScripted(rv::testing::BuiltFile("bin/Kestrel31"), {"OPTIONS"},
                        R"([{"form": "frmOptions", "actions": [
                              {"node": "tvOptions", "key": "V3"},
                              {"click": "cmdCheckTool"},
                              {"click": "cmdCancel"}]},
                            {"form": "frmNotesCheck", "actions": [{"click": "cmdQuit"}]}])"),
            0)
      << output_;
  // The tool runs on its own; it is done when its window has been journaled.
  for (int i = 0; i < 400 && Journal().find("\"form\":\"frmNotesCheck\"") == std::string::npos;
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::string journal = Journal();
  EXPECT_EQ(Count(journal, R"("event":"process_started")"), 1) << journal;
  EXPECT_NE(journal.find("Support/Ravelin3Check\""), std::string::npos) << journal;
  // Started hidden, as the button asks, and shown all the same.
  EXPECT_NE(journal.find("\"show\":0"), std::string::npos) << journal;
  EXPECT_NE(journal.find(R"("form":"frmNotesCheck")"), std::string::npos) << journal;
  EXPECT_NE(journal.find(R"("program":"Ravelin3Check")"), std::string::npos) << journal;
  EXPECT_NE(journal.find(R"("shown":true)"), std::string::npos) << journal;
}

TEST_F(ProgramsTest, TheCheckToolRunsTheFourTestsAndImportsNothing) {
  fs::path tool = desktop_ / "programs" / "Ravelin3" / "Support" / "Ravelin3Check";
  std::string map_before = ReadWholeFile(desktop_ / "mindmanager/application.xml");
  ASSERT_EQ(Rvdesk({"journal", "--clear"}), 0);
  // Three times "Does your Notes client run?", then the inbox question.
  ASSERT_EQ(RunScripted(tool, {}, R"([{"form": "frmNotesCheck", "actions": [
                                        {"click": "Test1"}, {"click": "Test2"},
                                        {"click": "Test3"}, {"click": "Test4"},
                                        {"click": "cmdQuit"}]},
                                      {"msgbox": "yes", "match": "Notes client run"},
                                      {"msgbox": "yes", "match": "Notes client run"},
                                      {"msgbox": "yes", "match": "Notes client run"},
                                      {"msgbox": "yes", "match": "inbox"}])"),
            0)
      << output_;
  for (const char* value : {"Check1", "Check2", "Check3", "Check4"}) {
    EXPECT_EQ(UserValue(value), "OK") << value << "\n" << output_;
  }
  std::string journal = Journal();
  std::size_t form = journal.find(R"("form":"frmNotesCheck")");
  ASSERT_NE(form, std::string::npos) << journal;
  nlohmann::json shown;
  std::istringstream lines(journal);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(R"("form":"frmNotesCheck")") != std::string::npos) {
      shown = nlohmann::json::parse(line);
    }
  }
  EXPECT_EQ(shown["closed_by"], "cmdQuit");
  std::string protocol = shown["controls"]["txtOutput"].get<std::string>();
  for (const char* line :
       {"Test OLE successfully", "Test COM successfully", "Test Mail successfully",
        "The test is successful, if your Notes client shows the inbox folder."}) {
    EXPECT_NE(protocol.find(line), std::string::npos) << line << "\n" << protocol;
  }
  // No import and no icon installer: MindManager's state is as it was, and
  // no process was started (the URL test hands its link to Notes).
  EXPECT_EQ(ReadWholeFile(desktop_ / "mindmanager/application.xml"), map_before);
  EXPECT_EQ(journal.find("process_started"), std::string::npos) << journal;
}

TEST_F(ProgramsTest, TheCheckToolShowsTheOleFailureWhenNotesIsNotRunning) {
  fs::path tool = desktop_ / "programs" / "Ravelin3" / "Support" / "Ravelin3Check";
  ASSERT_EQ(Rvdesk({"notes", "client", "--running", "no"}), 0);
  ASSERT_EQ(Rvdesk({"journal", "--clear"}), 0);
  ASSERT_EQ(RunScripted(tool, {}, R"([{"form": "frmNotesCheck", "actions": [
                                        {"click": "Test1"}, {"click": "cmdQuit"}]},
                                      {"msgbox": "yes", "match": "Notes client run"}])"),
            0)
      << output_;
  std::string journal = Journal();
  EXPECT_NE(journal.find("Test OLE failed"), std::string::npos) << journal;
  EXPECT_NE(journal.find("Error code 1"), std::string::npos) << journal;
  EXPECT_NE(journal.find("Err_1.htm"), std::string::npos) << journal;
  EXPECT_EQ(UserValue("Check1"), "");
}

}  // namespace
