// The Windows Ui with the headless renderer: the password dialog run from a
// script against the Win32 registry and DPAPI, and its journal.

#include "platform/windows/windows_ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui_headless/headless_renderer.h"
#include "platform/windows/dpapi_secret_store.h"
#include "platform/windows/win32.h"
#include "platform/windows/win_registry.h"
#include "platform/windows/win_system.h"
#include "shared/files.h"
#include "shared/password_dialog.h"
#include "shared/settings.h"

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

}  // namespace
}  // namespace rv::win
