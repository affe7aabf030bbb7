// How the programs end: exit code 0 when the run did its job, 1 after an
// error it reported, and what a headless run showed, on stderr. Each case
// runs a built program as a process on a fresh desktop made with rvdesk
// (docs/desktop.md, "How the programs end").

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/testing/run_process.h"

namespace {

namespace fs = std::filesystem;
using rv::testing::ProcessResult;
using rv::testing::ReadWholeFile;

constexpr const char* kUserSettings = "Software\\Ravelin3\\Settings";

// A desktop from the demo example with the installation, the first-run
// check switched off, the icons installed, "Planning" selected in the map and two memos in the
// inbox: a plain import would do its job.
class Desktop {
 public:
  explicit Desktop(const std::string& name) : folder_("exit-" + name) {}

  int Rvdesk(const std::vector<std::string>& args) {
    ProcessResult run = Run("tools/rvdesk/rvdesk", args);
    log_ += run.out + run.err;
    return run.code;
  }
  ProcessResult Run(const fs::path& program, const std::vector<std::string>& args,
                    std::map<std::string, std::string> env = {}) {
    rv::testing::ProcessOptions options;
    options.env = std::move(env);
    options.env.try_emplace("RAVELIN_DESKTOP", Root().string());
    options.env.try_emplace("RAVELIN_UI", "headless");
    fs::path file = program.is_absolute() ? program : rv::testing::BuiltFile(program);
    return rv::testing::RunProcess(file, args, options);
  }
  void Prepare() {
    ASSERT_EQ(Rvdesk({"init", "--example", "demo"}), 0) << log_;
    ASSERT_EQ(Rvdesk({"install"}), 0) << log_;
    ASSERT_EQ(Rvdesk({"reg", "set", "HKCU", kUserSettings, "CheckFirst", "0"}), 0) << log_;
    // The icons are in: the linker starts no icon installer that would run
    // on its own beside the case (programs_test covers that start).
    ASSERT_EQ(Rvdesk({"reg", "set", "HKCU", kUserSettings, "RVSymbols", "20090823"}), 0) << log_;
    ASSERT_EQ(Rvdesk({"mm", "select", "Project Apollo/Planning"}), 0) << log_;
    ASSERT_EQ(Rvdesk({"notes", "select", "mail\\aberger.nsf", "($Inbox)",
                      "0A1B2C3D4E5F60718293A4B5C6D7E801", "0A1B2C3D4E5F60718293A4B5C6D7E802"}),
              0)
        << log_;
    ASSERT_EQ(Rvdesk({"journal", "--clear"}), 0) << log_;
  }
  // Replaces a text in a file of the desktop.
  void Edit(const fs::path& relative, const std::string& from, const std::string& to) {
    std::string text = ReadWholeFile(Root() / relative);
    std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << relative << " lacks " << from;
    text.replace(at, from.size(), to);
    std::ofstream(Root() / relative, std::ios::binary | std::ios::trunc) << text;
  }
  int Imported() {
    ProcessResult outline =
        Run("tools/rvdesk/rvdesk", {"mm", "outline", "--topic", "Project Apollo/Planning"});
    int count = 0;
    for (std::size_t at = 0; (at = outline.out.find("[from Notes]", at)) != std::string::npos;
         ++at) {
      ++count;
    }
    return count;
  }

  fs::path Root() const { return folder_.Path(); }
  const std::string& Log() const { return log_; }

 private:
  rv::testing::TempFolder folder_;
  std::string log_;
};

struct Case {
  const char* name;
  std::function<void(Desktop&)> setup;
  const char* program;  // below the build; "Glyphset" is the installed copy
  std::vector<std::string> args;
  int code;
  const char* err;  // part of stderr; "" for nothing on stderr
  int imported;     // new topics under Planning; -1: not looked at
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::string PrintName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

class ExitCodes : public ::testing::TestWithParam<Case> {};

TEST_P(ExitCodes, TheProgramEndsWithItsCodeAndSaysWhatItShowed) {
  const Case& c = GetParam();
  Desktop desktop(c.name);
  desktop.Prepare();
  if (::testing::Test::HasFatalFailure()) return;
  if (c.setup) c.setup(desktop);
  if (::testing::Test::HasFatalFailure()) return;
  fs::path program = std::string(c.program) == "Glyphset"
                         ? desktop.Root() / "programs/Ravelin3/Notes65/Glyphset"
                         : fs::path("bin") / c.program;
  ProcessResult run = desktop.Run(program, c.args);
  EXPECT_EQ(run.code, c.code) << run.err << desktop.Log();
  if (std::string(c.err).empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
  // Every line on stderr is one readable line naming the program.
  std::size_t start = 0;
  while (start < run.err.size()) {
    std::size_t end = run.err.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "stderr does not end with a line end: " << run.err;
    std::string line = run.err.substr(start, end - start);
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    start = end + 1;
  }
  if (c.imported >= 0) {
    EXPECT_EQ(desktop.Imported(), c.imported) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ExitCodes,
    ::testing::Values(
        Case{"ImportDone", nullptr, "Ravelin31", {}, 0, "", 2},
        Case{"ArgumentEndsAtOnce", nullptr, "Ravelin31", {"-x"}, 0, "", 0},
        Case{"Setup9001ThenImport",
             [](Desktop& d) {
               ASSERT_EQ(d.Rvdesk({"reg", "delete", "HKLM", kUserSettings}), 0);
             },
             "Ravelin31",
             {},
             0,
             "Ravelin31: message box \"Ravelin Setup\": 9001: Error reading the application "
             "settings! -> ok\n",
             2},
        Case{"MindManagerMissing1011",
             [](Desktop& d) {
               ASSERT_EQ(d.Rvdesk({"mm", "app", "--installed", "no"}), 0);
             },
             "Ravelin31",
             {},
             1,
             "Ravelin31: message box \"Ravelin\": 1011: ActiveX component can't create object "
             "(MindManager is not installed) -> ok\n",
             -1},
        Case{"NotesNotRunning1011",
             [](Desktop& d) {
               ASSERT_EQ(d.Rvdesk({"notes", "client", "--running", "no"}), 0);
             },
             "Ravelin31",
             {},
             1,
             "1011: ActiveX component can't create object -> ok",
             0},
        Case{"WrongMindManagerVersion",
             [](Desktop& d) {
               ASSERT_EQ(d.Rvdesk({"mm", "app", "--version", "7.0.1"}), 0);
             },
             "Ravelin31",
             {},
             1,
             "This MindManager version is not supported! -> ok",
             0},
        Case{"NoView",
             [](Desktop& d) { d.Edit("notes/client.xml", "name=\"($Inbox)\"", "name=\"Gone\""); },
             "Ravelin31",
             {},
             1,
             "The current view could not be found! -> ok",
             0},
        Case{"NoMailDatabase",
             [](Desktop& d) {
               // No current database, an unknown location and no Domino objects.
               std::ofstream(d.Root() / "notes/client.xml", std::ios::trunc)
                   << "<client running='yes' com='no'>"
                      "<user name='CN=Anna Berger/OU=Projects/O=RavelinDemo'/></client>";
               ASSERT_EQ(d.Rvdesk({"notes", "env", "set", "Location", "Nowhere", "--system"}), 0);
             },
             "Ravelin31",
             {},
             1,
             "Your mail database could not be found! -> ok",
             0},
        Case{"TemplateError4012",
             [](Desktop& d) {
               std::ofstream(d.Root() / "programs/Ravelin3/XHTML/Memo.tsr", std::ios::trunc)
                   << "MA:SUBJECT:URL\r\n";
             },
             "Ravelin31",
             {},
             1,
             ": 4012: Object required -> ok",
             2},
        Case{"NoDesktop",
             [](Desktop& d) { fs::remove_all(d.Root() / "registry"); },
             "Ravelin31",
             {},
             1,
             "is not a Ravelin desktop (it has no registry/HKEY_LOCAL_MACHINE.reg); make one "
             "with: rvdesk --desktop ",
             -1},
        Case{"SettingsDialog",
             nullptr,
             "Kestrel31",
             {"OPTIONS"},
             0,
             "Kestrel31: form frmOptions \"Ravelin Settings\": closed by cmdOK\n",
             -1},
        Case{"SettingsRunTimeError",
             [](Desktop& d) {
               ASSERT_EQ(d.Rvdesk({"mm", "app", "--installed", "no"}), 0);
             },
             "Kestrel31",
             {"OPTIONS"},
             1,
             "Kestrel31: message box \"Kestrel31\": Run-time error '429': ActiveX component "
             "can't create object (MindManager is not installed) -> ok\n",
             -1},
        Case{"IconsInstalled", nullptr, "Glyphset", {"/SILENT"}, 0, "", -1},
        Case{"IconsWithoutInstallationRecord",
             [](Desktop& d) {
               ASSERT_EQ(d.Rvdesk({"reg", "delete", "HKLM", kUserSettings}), 0);
             },
             "Glyphset",
             {},
             1,
             "Glyphset: message box \"Ravelin\": The main directory of Ravelin could not be "
             "found. Icon installation canceled! -> ok\n",
             -1},
        Case{"IconsSilentWithoutInstallationRecord",
             [](Desktop& d) {
               ASSERT_EQ(d.Rvdesk({"reg", "delete", "HKLM", kUserSettings}), 0);
             },
             "Glyphset",
             {"/SILENT"},
             1,
             "Glyphset: NOT_MAINDIR: The main directory of Ravelin could not be found.",
             -1},
        Case{"IconsWithoutDominoObjects",
             [](Desktop& d) {
               ASSERT_EQ(d.Rvdesk({"notes", "client", "--com", "no"}), 0);
             },
             "Glyphset",
             {},
             1,
             "Glyphset: NO_DOMINO: The Domino objects of Notes are not available.",
             -1}),
    PrintName);

// A long import on the real programs: 60 documents selected, Cancel pressed
// by the script after the 7th. The run did its job: exit 0, seven topics.
TEST(LongImport, AHeadlessScriptPressesCancelAndWhatWasImportedStays) {
  Desktop desktop("long-import");
  desktop.Prepare();
  if (::testing::Test::HasFatalFailure()) return;
  fs::path data =
      fs::path(std::getenv("RV_SOURCE_DIR")) / "platform/notes/tests/data/plomino-test_100docs.xml";
  ASSERT_EQ(desktop.Rvdesk({"notes", "import", data.string(), "--as", "big.nsf"}), 0);
  ProcessResult docs = desktop.Run(rv::testing::BuiltFile("tools/rvdesk/rvdesk"),
                                   {"--json", "notes", "docs", "big.nsf", "--view", "all_files"});
  ASSERT_EQ(docs.code, 0) << docs.err;
  std::vector<std::string> select = {"notes", "select", "big.nsf", "all_files"};
  for (const nlohmann::json& doc : nlohmann::json::parse(docs.out)) {
    if (select.size() < 4 + 60) select.push_back(doc["unid"].get<std::string>());
  }
  ASSERT_EQ(select.size(), 64u);
  ASSERT_EQ(desktop.Rvdesk(select), 0) << desktop.Log();
  fs::path script = desktop.Root() / "cancel.jsonl";
  std::ofstream(script) << R"({"progress": "cancel", "after": 7})"
                        << "\n";

  ProcessResult run = desktop.Run("bin/Ravelin31", {}, {{"RAVELIN_UI_SCRIPT", script.string()}});

  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(desktop.Imported(), 7);
  EXPECT_EQ(run.err,
            "Ravelin31: progress window \"Ravelin\": Importing document 1 of 60 (Cancel stops "
            "after the current step)\n"
            "Ravelin31: progress window \"Ravelin\" closed: 7 of 60 done, cancelled\n");
  std::string journal = ReadWholeFile(desktop.Root() / "journal.jsonl");
  int progress_lines = 0;
  for (std::size_t at = 0; (at = journal.find("\"event\":\"progress\"", at)) != std::string::npos;
       ++at) {
    ++progress_lines;
  }
  EXPECT_EQ(progress_lines, 2) << journal;  // opened and closed, not once per document
}

// Without a display that answers: RAVELIN_UI=qt ends with a message and exit
// code 1 instead of Qt's abort; without RAVELIN_UI the dialogs run headless.
TEST(NoDisplay, QtAskedForEndsClearlyAndTheDefaultGoesHeadless) {
  if (!fs::exists(rv::testing::BuiltFile("plugins/librv_ui_qt.so"))) {
    GTEST_SKIP() << "built without the Qt dialogs";
  }
  ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X77")) << "display :77 exists on this machine";
  Desktop desktop("no-display");
  desktop.Prepare();
  if (::testing::Test::HasFatalFailure()) return;
  struct Row {
    const char* ui;
    const char* display;
    int code;
    const char* err;
  } rows[] = {
      {"qt", ":77", 1,
       "Kestrel31: RAVELIN_UI=qt, but the Qt dialogs cannot be shown: the X display \":77\" "
       "does not answer\n"},
      {"qt", "", 1,
       "Kestrel31: RAVELIN_UI=qt, but the Qt dialogs cannot be shown: $DISPLAY is not set\n"},
      {"", ":77", 0,
       "Kestrel31: the Qt dialogs cannot be shown: the X display \":77\" does not answer; "
       "dialogs run headless\n"
       "Kestrel31: form frmOptions \"Ravelin Settings\": closed by cmdOK\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.ui) + " " + row.display);
    ProcessResult run = desktop.Run("bin/Kestrel31", {"OPTIONS"},
                                    {{"RAVELIN_UI", row.ui},
                                     {"DISPLAY", row.display},
                                     {"WAYLAND_DISPLAY", ""},
                                     {"XDG_SESSION_TYPE", ""},
                                     {"QT_QPA_PLATFORM", ""}});
    EXPECT_EQ(run.code, row.code);
    EXPECT_EQ(run.err, row.err);
  }
}

// A folder that is no desktop stays as it was: nothing is created there.
TEST(ExitCodesNoDesktop, NothingIsWrittenIntoAFolderThatIsNoDesktop) {
  rv::testing::TempFolder folder("exit-nothing-written");
  fs::path missing = folder.Path() / "not yet";
  for (const fs::path& dir : {folder.Path(), missing}) {
    SCOPED_TRACE(dir);
    for (const char* program : {"bin/Ravelin31", "bin/Kestrel31", "bin/Glyphset"}) {
      SCOPED_TRACE(program);
      rv::testing::ProcessOptions options;
      options.env["RAVELIN_DESKTOP"] = dir.string();
      options.env["RAVELIN_UI"] = "headless";
      std::vector<std::string> args;
      if (std::string(program) == "bin/Kestrel31") args = {"OPTIONS"};
      ProcessResult run = rv::testing::RunProcess(rv::testing::BuiltFile(program), args, options);
      EXPECT_EQ(run.code, 1);
      EXPECT_NE(run.err.find("make one with: rvdesk --desktop "), std::string::npos) << run.err;
    }
  }
  EXPECT_TRUE(fs::is_empty(folder.Path()));
  rv::testing::ProcessOptions options;
  options.env["RAVELIN_DESKTOP"] = missing.string();
  ProcessResult run = rv::testing::RunProcess(rv::testing::BuiltFile("bin/Ravelin31"), {}, options);
  EXPECT_NE(run.err.find("there is no desktop in " + missing.string() +
                         " (the folder does not exist); make one with: rvdesk --desktop '" +
                         missing.string() + "' init"),
            std::string::npos)
      << run.err;
}

}  // namespace
