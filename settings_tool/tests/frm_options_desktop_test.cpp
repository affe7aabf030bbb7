// The general options dialog on the desktop's registry: a save reaches the
// user's hive file in one locked write.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/desktop_registry.h"
#include "platform/desktop/state_file.h"
#include "settings_tool/frm_options.h"
#include "settings_tool/tests/settings_tool_support.h"
#include "shared/settings.h"
#include "shared/testing/temp_folder.h"

namespace rv {
namespace {

// The desktop's registry, with the user's hive file read after every value
// written: what a crash at that moment would leave behind.
class WatchedRegistry : public desktop::DesktopRegistry {
 public:
  using DesktopRegistry::DesktopRegistry;
  long SetValue(Hive hive, const std::string& key, const std::string& name,
                const RegistryValue& value) override {
    long result = DesktopRegistry::SetValue(hive, key, name, value);
    after_each_value.push_back(desktop::ReadStateFile(File(Hive::kCurrentUser)));
    return result;
  }
  std::vector<std::optional<std::string>> after_each_value;
};

TEST(FrmOptionsOnTheDesktop, SavingReachesTheHiveInOneWrite) {
  testing::TempFolder folder;
  const std::filesystem::path& dir = folder.Path();
  WatchedRegistry registry(dir / "HKEY_LOCAL_MACHINE.reg", dir / "HKEY_CURRENT_USER.reg");
  SetValueCreatingKey(registry, Hive::kCurrentUser, kSettingsKey, "COM", Value("X"));
  SetValueCreatingKey(registry, Hive::kCurrentUser, kSettingsKey, "LNMaxDocs", Value(20));
  const std::optional<std::string> old_hive =
      desktop::ReadStateFile(registry.File(Hive::kCurrentUser));
  registry.after_each_value.clear();

  testing::KestrelFixture fixture;
  fixture.Prepare();
  fixture.context.platform.registry = &registry;
  frmOptions form(fixture.context);
  form.Load();
  form.LNMaxDocs.SetText("35");
  form.chkCOM.SetValue(true);
  form.cmdApply.UserClick();

  // Every value went in, in its order, and none reached the file alone.
  ASSERT_EQ(registry.after_each_value.size(), 13u);
  for (const std::optional<std::string>& hive : registry.after_each_value) {
    EXPECT_EQ(hive, old_hive);
  }
  desktop::DesktopRegistry other_program(dir / "HKEY_LOCAL_MACHINE.reg",
                                         dir / "HKEY_CURRENT_USER.reg");
  Settings saved = LoadSettings(other_program, fixture.locale);
  EXPECT_EQ(saved.LNMaxDocs, 35);
  EXPECT_TRUE(saved.COM);
  EXPECT_EQ(saved.LNPickList, "SP");
}

}  // namespace
}  // namespace rv
