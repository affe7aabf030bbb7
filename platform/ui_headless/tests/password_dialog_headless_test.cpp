// The password dialog run headless against a real desktop: registry hives,
// secret key file and journal in a temporary folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/desktop/desktop_registry.h"
#include "platform/desktop/journal.h"
#include "platform/desktop/secret_store.h"
#include "platform/ui_headless/desktop_ui.h"
#include "platform/ui_headless/headless_renderer.h"
#include "shared/password_dialog.h"
#include "shared/settings.h"
#include "shared/testing/hive_text.h"

namespace rv::desktop {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PasswordDialogHeadless, ScriptedSaveLeavesAProtectedPasswordAndNoTraceOfIt) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("rv_pw_headless_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    std::ofstream(dir / "script.jsonl")
        << R"({"form": "frmPassword", "actions": [{"set": "txtPassword", "text": "Tr0ub4dor"}, )"
        << R"({"check": "cbPassword"}, {"click": "cmdOK"}]})"
        << "\n";
  }
  DesktopRegistry registry(dir / "HKEY_LOCAL_MACHINE.reg", dir / "HKEY_CURRENT_USER.reg");
  registry.CreateKey(Hive::kCurrentUser, kSettingsKey, nullptr);
  FileSecretStore secrets(dir / "config" / "secret.key");
  DesktopUi ui(Journal(dir / "journal.jsonl"),
               std::make_unique<HeadlessRenderer>(UiScript::Load(dir / "script.jsonl")));
  SharedContext context;
  context.platform.registry = &registry;
  context.platform.ui = &ui;
  context.platform.secrets = &secrets;
  context.strings.text = ".";

  frmPassword form(context);
  ui.ShowModal(form);

  // What the session code reads next run: the settings from the hives.
  DesktopRegistry reread(dir / "HKEY_LOCAL_MACHINE.reg", dir / "HKEY_CURRENT_USER.reg");
  Value wp, th;
  QueryValue(reread, Hive::kCurrentUser, kSettingsKey, "WP", wp);
  QueryValue(reread, Hive::kCurrentUser, kSettingsKey, "TH", th);
  ASSERT_TRUE(wp.IsText());
  EXPECT_EQ(wp.AsText(), "P");
  ASSERT_TRUE(th.IsText());
  EXPECT_EQ(th.AsText(), context.settings.TH);
  EXPECT_EQ(th.AsText().find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_NE(th.AsText(), EncodePassword("Tr0ub4dor"));
  EXPECT_EQ(secrets.Unprotect(th.AsText()), "Tr0ub4dor");
  EXPECT_EQ(SavedPassword(context), "Tr0ub4dor");

  std::string user_hive = rv::testing::HiveText(Slurp(dir / "HKEY_CURRENT_USER.reg"));
  EXPECT_THAT(user_hive, HasSubstr("\"TH\"=\"" + th.AsText() + "\""));
  std::string journal = Slurp(dir / "journal.jsonl");
  EXPECT_THAT(journal, HasSubstr("\"form\":\"frmPassword\""));
  EXPECT_THAT(journal, HasSubstr("\"closed_by\":\"cmdOK\""));
  EXPECT_THAT(journal, HasSubstr("\"cbPassword\":true"));
  for (const std::string& text : {user_hive, journal}) {
    EXPECT_THAT(text, Not(HasSubstr("Tr0ub4dor")));
    EXPECT_THAT(text, Not(HasSubstr(EncodePassword("Tr0ub4dor"))));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rv::desktop
