// The Windows Ui with the headless renderer: the password dialog run from a
// script against the Win32 registry and DPAPI, and its journal.

#include "platform/windows/windows_ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui_headless/headless_renderer.h"
#include "platform/windows/dpapi_secret_store.h"
#include "platform/windows/win32.h"
#include "platform/windows/win_registry.h"
#include "platform/windows/win_system.h"
#include "shared/files.h"
#include "shared/password_dialog.h"
#include "shared/settings.h"
#include "shared/testing/temp_folder.h"

namespace rv::win {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

class WindowsUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(PathFromUtf8(WinEnvironment().TempDir())) /
           ("rv ui " + std::to_string(::GetCurrentProcessId()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    registry_.DeleteKey(Hive::kCurrentUser, kSettingsKey);
  }
  void TearDown() override {
    registry_.DeleteKey(Hive::kCurrentUser, kSettingsKey);
    fs::remove_all(dir_);
  }
  std::unique_ptr<desktop::HeadlessRenderer> Scripted(const std::string& script) {
    return std::make_unique<desktop::HeadlessRenderer>(
        desktop::UiScript::Parse(script, "the test's script"));
  }
  std::string Journal() { return ReadFileBytes(Utf8FromPath(dir_ / "journal.jsonl")); }

  fs::path dir_;
  WinRegistry registry_;
};

TEST_F(WindowsUiTest, ThePasswordDialogSavesThroughDpapiAndLeavesNoTraceOfThePassword) {
  WindowsUi ui(Scripted(R"({"form": "frmPassword", "actions": [)"
                        R"({"set": "txtPassword", "text": "Tr0ub4dor"}, {"check": "cbPassword"},)"
                        R"( {"click": "cmdOK"}]})"),
               dir_ / "journal.jsonl");
  ASSERT_EQ(CreateKey(registry_, Hive::kCurrentUser, kSettingsKey), 1);
  DpapiSecretStore secrets;
  SharedContext context;
  context.platform.registry = &registry_;
  context.platform.ui = &ui;
  context.platform.secrets = &secrets;
  context.strings.text = ".";

  frmPassword form(context);
  ui.ShowModal(form);

  Value wp, th;
  QueryValue(registry_, Hive::kCurrentUser, kSettingsKey, "WP", wp);
  QueryValue(registry_, Hive::kCurrentUser, kSettingsKey, "TH", th);
  ASSERT_TRUE(wp.IsText());
  EXPECT_EQ(wp.AsText(), "P");
  ASSERT_TRUE(th.IsText());
  EXPECT_EQ(th.AsText().find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(SavedPassword(context), "Tr0ub4dor");

  std::string journal = Journal();
  EXPECT_THAT(journal, HasSubstr("\"form\":\"frmPassword\""));
  EXPECT_THAT(journal, HasSubstr("\"closed_by\":\"cmdOK\""));
  EXPECT_THAT(journal, HasSubstr("\"cbPassword\":true"));
  EXPECT_THAT(journal, Not(HasSubstr("Tr0ub4dor")));
}

TEST_F(WindowsUiTest, MessageAndInputBoxesAreAnsweredAndJournaled) {
  WindowsUi ui(Scripted(R"([{"msgbox": "no", "match": "Notes client"},)"
                        R"( {"inputbox": "Hub/Acme", "match": "server"}])"),
               dir_ / "journal.jsonl");
  EXPECT_EQ(ui.MessageBox("Does your Notes client run?", mb::kYesNo | mb::kQuestion, "Ravelin"),
            answer::kNo);
  EXPECT_EQ(ui.InputBox("Mail server", "Ravelin", ""), "Hub/Acme");
  // Without an entry: the default button, and Cancel for an input box.
  EXPECT_EQ(ui.MessageBox("Übertragen?", mb::kYesNoCancel | mb::kDefaultButton2, ""), answer::kNo);
  EXPECT_EQ(ui.InputBox("Name", "", "default"), "");
  std::string journal = Journal();
  EXPECT_THAT(journal, HasSubstr(R"("button":"no","event":"msgbox","program":)"));
  EXPECT_THAT(journal, HasSubstr(R"("text":"Übertragen?")"));
  EXPECT_THAT(journal, HasSubstr(R"("answer":"Hub/Acme")"));
  EXPECT_THAT(journal, HasSubstr(R"("cancelled":true)"));
}

// RAVELIN_UI for the time of one case.
class UiVariable {
 public:
  explicit UiVariable(const wchar_t* value) { ::SetEnvironmentVariableW(L"RAVELIN_UI", value); }
  ~UiVariable() { ::SetEnvironmentVariableW(L"RAVELIN_UI", L"headless"); }
  UiVariable(const UiVariable&) = delete;
  UiVariable& operator=(const UiVariable&) = delete;
};

TEST(WindowsUi, RavelinUiChoosesHeadlessOtherwiseTheWin32Dialogs) {
  struct Case {
    const wchar_t* value;
    const char* renderer;
  } cases[] = {{L"headless", "headless"},
               {nullptr, "win32"},
               {L"", "win32"},
               {L"win32", "win32"},
               {L"qt", "win32"}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.renderer);
    UiVariable variable(row.value);
    WindowsUi ui;
    EXPECT_EQ(ui.RendererName(), row.renderer);
  }
}

std::vector<nlohmann::json> JournalLines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(WindowsUi, AProgressWindowIsJournaledWhenItOpensAndCloses) {
  testing::TempFolder folder;
  std::filesystem::path journal = folder.Path() / "journal.jsonl";
  desktop::UiScript script = desktop::UiScript::Parse(
      R"([{"progress": "cancel", "after": 3, "match": "Importing"}])", "script");
  WindowsUi ui(std::make_unique<desktop::HeadlessRenderer>(std::move(script)), journal);
  {
    std::unique_ptr<ProgressWindow> progress =
        ui.OpenProgress("Ravelin", "Importing document 1 of 60", "Abbrechen", 60);
    ASSERT_NE(progress, nullptr);
    for (int done = 1; done <= 3; ++done) {
      progress->Update(done, "Importing document " + std::to_string(done + 1) + " of 60");
    }
    EXPECT_TRUE(progress->CancelRequested());
    // One line when it opens; none per step.
    EXPECT_EQ(JournalLines(journal).size(), 1u);
  }
  std::vector<nlohmann::json> lines = JournalLines(journal);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["event"], "progress");
  EXPECT_EQ(lines[0]["state"], "open");
  EXPECT_EQ(lines[0]["total"], 60);
  EXPECT_EQ(lines[1]["state"], "closed");
  EXPECT_EQ(lines[1]["done"], 3);
  EXPECT_EQ(lines[1]["text"], "Importing document 4 of 60");
  EXPECT_EQ(lines[1]["cancelled"], true);
}

}  // namespace
}  // namespace rv::win
