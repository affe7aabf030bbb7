#include "platform/desktop/desktop_registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>  // waitpid
#include <unistd.h>    // fork

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/desktop/state_file.h"
#include "shared/automation_error.h"
#include "shared/settings.h"
#include "shared/testing/fake_platform.h"
#include "shared/testing/hive_text.h"

namespace rv::desktop {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class DesktopRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("rv-registry-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  DesktopPaths Paths() const { return DesktopPaths(root_); }

  static RegistryValue Text(std::string text) {
    RegistryValue value;
    value.type = RegistryType::kSz;
    value.text = std::move(text);
    return value;
  }
  static RegistryValue Dword(std::uint32_t n) {
    RegistryValue value;
    value.type = RegistryType::kDword;
    value.dword = n;
    return value;
  }

  fs::path root_;
};

TEST_F(DesktopRegistryTest, WritesAreSeenByAnotherInstanceAndLandInTheFile) {
  DesktopRegistry first(Paths());
  DesktopRegistry second(Paths());
  bool created = false;
  EXPECT_FALSE(second.KeyExists(Hive::kCurrentUser, kSettingsKey));
  ASSERT_EQ(first.CreateKey(Hive::kCurrentUser, kSettingsKey, &created), 0);
  EXPECT_TRUE(created);
  ASSERT_EQ(first.CreateKey(Hive::kCurrentUser, "software\\RAVELIN3\\settings", &created), 0);
  EXPECT_FALSE(created);
  EXPECT_EQ(first.SetValue(Hive::kCurrentUser, kSettingsKey, "LNMaxDocs", Dword(30)), 0);
  RegistryValue value;
  ASSERT_EQ(second.QueryValue(Hive::kCurrentUser, kSettingsKey, "lnmaxdocs", &value), 0);
  EXPECT_EQ(value, Dword(30));
  // The second instance has parsed the hive; a change by the first must
  // still be seen.
  EXPECT_EQ(first.SetValue(Hive::kCurrentUser, kSettingsKey, "LNMaxDocs", Dword(31)), 0);
  ASSERT_EQ(second.QueryValue(Hive::kCurrentUser, kSettingsKey, "LNMaxDocs", &value), 0);
  EXPECT_EQ(value, Dword(31));
  EXPECT_EQ(second.QueryValue(Hive::kLocalMachine, kSettingsKey, "LNMaxDocs", &value),
            registry_error::kFileNotFound);

  std::string file = *ReadStateFile(Paths().UserHive());
  EXPECT_EQ(file.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(rv::testing::HiveText(file),
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\Software]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Ravelin3]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Ravelin3\\Settings]\n"
            "\"LNMaxDocs\"=dword:0000001f\n\n");
  EXPECT_FALSE(fs::exists(Paths().MachineHive()));
}

TEST_F(DesktopRegistryTest, AHiveWithADeepKeyStaysItsSizeThroughChanges) {
  // A file that names one key 500 levels deep (its parents only implied):
  // another program's change elsewhere, undone again, leaves the same bytes.
  std::string deep = "Software";
  for (int i = 1; i < 500; ++i) deep += "\\Level" + std::to_string(i);
  std::string utf8 =
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\" + deep + "]\n\"v\"=\"1\"\n";
  WriteStateFileAtomically(Paths().UserHive(), utf8);
  DesktopRegistry registry(Paths());
  ASSERT_EQ(registry.SetValue(Hive::kCurrentUser, deep, "v", Text("2")), 0);
  std::string written = *ReadStateFile(Paths().UserHive());
  EXPECT_LT(written.size(), 3 * utf8.size());  // UTF-16 of the same lines, not 500 of them
  ASSERT_EQ(registry.CreateKey(Hive::kCurrentUser, kSettingsKey, nullptr), 0);
  ASSERT_EQ(registry.DeleteKey(Hive::kCurrentUser, "Software\\Ravelin3"), 0);
  EXPECT_EQ(*ReadStateFile(Paths().UserHive()), written);
  RegistryValue value;
  ASSERT_EQ(DesktopRegistry(Paths()).QueryValue(Hive::kCurrentUser, deep, "v", &value), 0);
  EXPECT_EQ(value, Text("2"));
}

TEST_F(DesktopRegistryTest, AnswersWithTheRegistrysErrorCodes) {
  DesktopRegistry registry(Paths());
  RegistryValue value = Text("kept");
  EXPECT_EQ(registry.SetValue(Hive::kCurrentUser, "Missing", "x", Text("y")),
            registry_error::kFileNotFound);
  EXPECT_EQ(registry.QueryValue(Hive::kCurrentUser, "Missing", "x", &value),
            registry_error::kFileNotFound);
  EXPECT_EQ(value, Text("kept"));
  EXPECT_EQ(registry.DeleteKey(Hive::kCurrentUser, "Missing"), registry_error::kFileNotFound);
  EXPECT_EQ(registry.DeleteValue(Hive::kCurrentUser, "Missing", "x"),
            registry_error::kFileNotFound);
  EXPECT_EQ(registry.CreateKey(Hive::kCurrentUser, "A\\\\B", nullptr),
            registry_error::kInvalidParameter);
  // Keys nest at most 512 levels, as on Windows.
  std::string deep = "K";
  for (int i = 1; i < 512; ++i) deep += "\\K";
  EXPECT_EQ(registry.CreateKey(Hive::kCurrentUser, deep, nullptr), 0);
  EXPECT_EQ(registry.CreateKey(Hive::kCurrentUser, deep + "\\K", nullptr),
            registry_error::kInvalidParameter);
  EXPECT_EQ(registry.SetValue(Hive::kCurrentUser, deep + "\\K", "x", Text("y")),
            registry_error::kInvalidParameter);
  EXPECT_FALSE(registry.KeyExists(Hive::kCurrentUser, deep + "\\K"));
  EXPECT_EQ(registry.DeleteKey(Hive::kCurrentUser, "K"), 0);
  EXPECT_EQ(registry.DeleteKey(Hive::kCurrentUser, ""), registry_error::kAccessDenied);
  ASSERT_EQ(registry.CreateKey(Hive::kCurrentUser, "A\\B\\C", nullptr), 0);
  EXPECT_EQ(registry.SetValue(Hive::kCurrentUser, "A", "bad\nname", Text("y")),
            registry_error::kInvalidParameter);
  EXPECT_EQ(registry.SetValue(Hive::kCurrentUser, "A", "x", Text("\xE4")),
            registry_error::kInvalidParameter);
  ASSERT_EQ(registry.SetValue(Hive::kCurrentUser, "A\\B\\C", "x", Text("y")), 0);
  ASSERT_EQ(registry.DeleteValue(Hive::kCurrentUser, "a\\b\\c", "X"), 0);
  EXPECT_EQ(registry.QueryValue(Hive::kCurrentUser, "A\\B\\C", "x", &value),
            registry_error::kFileNotFound);
  ASSERT_EQ(registry.DeleteKey(Hive::kCurrentUser, "a\\B"), 0);
  EXPECT_TRUE(registry.KeyExists(Hive::kCurrentUser, "A"));
  EXPECT_FALSE(registry.KeyExists(Hive::kCurrentUser, "A\\B\\C"));
  EXPECT_EQ(registry.Flush(Hive::kCurrentUser), 0);
}

TEST_F(DesktopRegistryTest, ABatchReachesTheFileInOneWriteAndEachChangeAnswersAsAlone) {
  DesktopRegistry registry(Paths());
  DesktopRegistry other(Paths());
  ASSERT_EQ(registry.CreateKey(Hive::kCurrentUser, kSettingsKey, nullptr), 0);
  ASSERT_EQ(registry.SetValue(Hive::kCurrentUser, kSettingsKey, "COM", Text("X")), 0);
  const std::optional<std::string> old_file = ReadStateFile(Paths().UserHive());

  for (bool write : {false, true}) {
    SCOPED_TRACE(write ? "written" : "dropped");
    registry.BeginWriteBatch(Hive::kCurrentUser);
    EXPECT_EQ(registry.SetValue(Hive::kCurrentUser, kSettingsKey, "COM", Text("D")), 0);
    EXPECT_EQ(registry.SetValue(Hive::kCurrentUser, kSettingsKey, "LNMaxDocs", Dword(35)), 0);
    EXPECT_EQ(registry.SetValue(Hive::kCurrentUser, "Missing", "x", Text("y")),
              registry_error::kFileNotFound);
    EXPECT_EQ(registry.SetValue(Hive::kCurrentUser, kSettingsKey, "bad\nname", Text("y")),
              registry_error::kInvalidParameter);
    // The batch sees its own changes; the file (and another program) does not yet.
    RegistryValue value;
    ASSERT_EQ(registry.QueryValue(Hive::kCurrentUser, kSettingsKey, "COM", &value), 0);
    EXPECT_EQ(value, Text("D"));
    EXPECT_EQ(ReadStateFile(Paths().UserHive()), old_file);
    ASSERT_EQ(other.QueryValue(Hive::kCurrentUser, kSettingsKey, "COM", &value), 0);
    EXPECT_EQ(value, Text("X"));
    registry.EndWriteBatch(Hive::kCurrentUser, write);

    ASSERT_EQ(other.QueryValue(Hive::kCurrentUser, kSettingsKey, "COM", &value), 0);
    EXPECT_EQ(value, Text(write ? "D" : "X"));
    EXPECT_EQ(other.QueryValue(Hive::kCurrentUser, kSettingsKey, "LNMaxDocs", &value),
              write ? 0 : registry_error::kFileNotFound);
  }
  // The lock is free again: the next change goes straight through.
  EXPECT_EQ(other.SetValue(Hive::kCurrentUser, kSettingsKey, "WP", Text("P")), 0);
}

TEST_F(DesktopRegistryTest, AMalformedHiveFailsTheWriteAndStaysAsItWas) {
  const std::string broken =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n"
      "\"a\"=dword:zz\r\n";
  fs::create_directories(Paths().RegistryDir());
  std::ofstream(Paths().UserHive(), std::ios::binary) << broken;
  DesktopRegistry registry(Paths());
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    try {
      switch (attempt) {
        case 0:
          registry.SetValue(Hive::kCurrentUser, "Software", "b", Text("c"));
          break;
        case 1:
          registry.CreateKey(Hive::kCurrentUser, "Other", nullptr);
          break;
        default:
          registry.DeleteKey(Hive::kCurrentUser, "Software");
          break;
      }
      ADD_FAILURE() << "the write went through";
    } catch (const AutomationError& error) {
      EXPECT_THAT(error.Description(), HasSubstr(Paths().UserHive().string()));
      EXPECT_THAT(error.Description(), HasSubstr("line 4"));
    }
    EXPECT_EQ(*ReadStateFile(Paths().UserHive()), broken);
  }
  // The other hive is unaffected.
  EXPECT_EQ(registry.CreateKey(Hive::kLocalMachine, kSettingsKey, nullptr), 0);
}

std::string ValueName(int child, int i) {
  std::string name = "P";
  name += std::to_string(child);
  name += 'V';
  name += std::to_string(i);
  return name;
}

TEST_F(DesktopRegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kValues = 500;
  DesktopRegistry setup(Paths());
  ASSERT_EQ(setup.CreateKey(Hive::kCurrentUser, kSettingsKey, nullptr), 0);
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      char start = 0;
      // Both start when the pipe is closed.
      [[maybe_unused]] ssize_t ignored = ::read(go[0], &start, 1);
      DesktopRegistry registry(Paths());
      int failures = 0;
      for (int i = 0; i < kValues; ++i) {
        std::string name = ValueName(child, i);
        RegistryValue value;
        value.type = RegistryType::kDword;
        value.dword = static_cast<std::uint32_t>(i);
        if (registry.SetValue(Hive::kCurrentUser, kSettingsKey, name, value) != 0) ++failures;
      }
      std::_Exit(failures == 0 ? 0 : 1);
    }
    children[child] = pid;
  }
  ::close(go[0]);
  ::close(go[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  RegistryHive hive = setup.Load(Hive::kCurrentUser);
  ASSERT_NE(hive.FindKey(kSettingsKey), nullptr);
  EXPECT_EQ(hive.FindKey(kSettingsKey)->values.size(), 2u * kValues);
  for (int child = 0; child < 2; ++child) {
    for (int i = 0; i < kValues; ++i) {
      const RegistryValue* value = hive.FindValue(kSettingsKey, ValueName(child, i));
      ASSERT_NE(value, nullptr) << child << " " << i;
      EXPECT_EQ(value->dword, static_cast<std::uint32_t>(i));
    }
  }
}

TEST_F(DesktopRegistryTest, SettingsLoadFromTheHiveFiles) {
  fs::create_directories(Paths().RegistryDir());
  std::ofstream(Paths().MachineHive(), std::ios::binary)
      << "Windows Registry Editor Version 5.00\r\n\r\n"
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ravelin3\\Settings]\r\n"
         "\"MainDir\"=\"C:\\\\Ravelin3\\\\\"\r\n\"Language\"=dword:00000407\r\n"
         "\"CheckFirst\"=\"1\"\r\n";
  DesktopRegistry registry(Paths());
  ASSERT_EQ(SetValueCreatingKey(registry, Hive::kCurrentUser, kSettingsKey, "LNPicklist", "P"), 0);
  ASSERT_EQ(SetValue(registry, Hive::kCurrentUser, kSettingsKey, "LNMaxDocs", 30), 0);
  ASSERT_EQ(SetValue(registry, Hive::kCurrentUser, kSettingsKey, "LNStartTime", "08:15:00"), 0);
  testing::FixedLocale locale = testing::FixedLocale::Dmy();
  Settings settings = LoadSettings(registry, locale);
  EXPECT_EQ(settings.MainDir, "C:\\Ravelin3\\");
  EXPECT_EQ(settings.Language, 1031);
  EXPECT_EQ(settings.LNPickList, "P");
  EXPECT_EQ(settings.LNMaxDocs, 30);
  EXPECT_EQ(settings.LNStartTime, MakeTime(8, 15, 0));
  EXPECT_TRUE(settings.LNClipboard);
}

}  // namespace
}  // namespace rv::desktop
