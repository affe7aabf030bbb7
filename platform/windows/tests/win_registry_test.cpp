#include "platform/windows/win_registry.h"

#include <gtest/gtest.h>

#include "platform/windows/wide.h"
#include "platform/windows/win32.h"
#include "shared/settings.h"
#include "shared/testing/fake_platform.h"

namespace rv::win {
namespace {

constexpr Hive kMachine = Hive::kLocalMachine;
constexpr Hive kUser = Hive::kCurrentUser;

// Each test works below a key of its own, in both hives, removed again.
class WinRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = "Software\\Ravelin3 Tests\\" + std::to_string(::GetCurrentProcessId()) + "\\" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    registry_.DeleteKey(kUser, root_);
    registry_.DeleteKey(kMachine, root_);
  }
  void TearDown() override {
    registry_.DeleteKey(kUser, root_);
    registry_.DeleteKey(kMachine, root_);
  }
  std::string Key(const std::string& below = "") const {
    return below.empty() ? root_ : root_ + "\\" + below;
  }
  // The value's bytes and type as Windows stores them, read with the
  // plain API in the 32-bit view.
  std::pair<DWORD, std::vector<BYTE>> Raw(Hive hive, const std::string& name) {
    HKEY key = nullptr;
    HKEY root = hive == kUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    EXPECT_EQ(
        ::RegOpenKeyExW(root, Wide(root_).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key),
        ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    ::RegQueryValueExW(key, Wide(name).c_str(), nullptr, &type, nullptr, &size);
    std::vector<BYTE> data(size);
    ::RegQueryValueExW(key, Wide(name).c_str(), nullptr, &type, data.data(), &size);
    ::RegCloseKey(key);
    return {type, data};
  }

  WinRegistry registry_;
  std::string root_;
};

TEST_F(WinRegistryTest, CreateKeyTellsNewFromExistingAndMakesTheParents) {
  for (Hive hive : {kUser, kMachine}) {
    bool created = false;
    EXPECT_FALSE(registry_.KeyExists(hive, Key("a\\b")));
    EXPECT_EQ(registry_.CreateKey(hive, Key("a\\b"), &created), registry_error::kSuccess);
    EXPECT_TRUE(created);
    EXPECT_TRUE(registry_.KeyExists(hive, Key("a")));
    // Key names are case-insensitive, as Windows has them.
    EXPECT_EQ(registry_.CreateKey(hive, Key("A\\B"), &created), registry_error::kSuccess);
    EXPECT_FALSE(created);
    EXPECT_TRUE(registry_.KeyExists(hive, Key("A\\b")));
  }
  // A path that starts with a separator is no key path.
  EXPECT_NE(registry_.CreateKey(kUser, "\\" + Key("bad"), nullptr), registry_error::kSuccess);
}

TEST_F(WinRegistryTest, ValuesRoundTripWithTheirTypes) {
  ASSERT_EQ(registry_.CreateKey(kUser, Key(), nullptr), 0);
  const struct {
    const char* name;
    RegistryValue value;
  } cases[] = {
      {"Text", {RegistryType::kSz, "C:\\Program Files\\Ravelin3\\", 0, {}}},
      {"Umlauts", {RegistryType::kSz, "Größe – 10 €", 0, {}}},
      {"Empty", {RegistryType::kSz, "", 0, {}}},
      {"EmbeddedZero", {RegistryType::kSz, std::string("ab\0cd", 5), 0, {}}},
      {"Expand", {RegistryType::kExpandSz, "%TEMP%\\x", 0, {}}},
      {"Dword", {RegistryType::kDword, "", 0xFFFFFFFEu, {}}},
      {"Binary", {RegistryType::kBinary, "", 0, {0x00, 0xFF, 0x10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(registry_.SetValue(kUser, Key(), c.name, c.value), registry_error::kSuccess);
    RegistryValue read;
    ASSERT_EQ(registry_.QueryValue(kUser, Key(), c.name, &read), registry_error::kSuccess);
    EXPECT_EQ(read, c.value);
  }
  // Texts are UTF-16 and their stored length counts the terminating zero.
  auto [type, bytes] = Raw(kUser, "EmbeddedZero");
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(bytes.size(), 6 * sizeof(wchar_t));
  EXPECT_EQ(Raw(kUser, "Empty").second.size(), sizeof(wchar_t));
  EXPECT_EQ(Raw(kUser, "Dword").second.size(), 4u);
}

TEST_F(WinRegistryTest, ValueNamesAreCaseInsensitiveAndKeepTheirSpelling) {
  ASSERT_EQ(registry_.CreateKey(kUser, Key(), nullptr), 0);
  RegistryValue text{RegistryType::kSz, "SP", 0, {}};
  ASSERT_EQ(registry_.SetValue(kUser, Key(), "LNPickList", text), 0);
  text.text = "P";
  ASSERT_EQ(registry_.SetValue(kUser, Key(), "LNPicklist", text), 0);
  RegistryValue read;
  ASSERT_EQ(registry_.QueryValue(kUser, Key(), "lnpicklist", &read), 0);
  EXPECT_EQ(read.text, "P");

  HKEY key = nullptr;
  ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, Wide(Key()).c_str(), 0,
                            KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key),
            ERROR_SUCCESS);
  wchar_t name[64];
  DWORD length = 64;
  ASSERT_EQ(::RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  ::RegCloseKey(key);
  EXPECT_EQ(Utf8(std::wstring_view(name, length)), "LNPickList");
}

TEST_F(WinRegistryTest, MissingKeysAndValuesAreErrorsThatChangeNothing) {
  RegistryValue value{RegistryType::kSz, "kept", 0, {}};
  EXPECT_EQ(registry_.QueryValue(kUser, Key(), "Anything", &value), registry_error::kFileNotFound);
  EXPECT_EQ(registry_.SetValue(kUser, Key(), "Anything", value), registry_error::kFileNotFound);
  EXPECT_FALSE(registry_.KeyExists(kUser, Key()));
  ASSERT_EQ(registry_.CreateKey(kUser, Key(), nullptr), 0);
  EXPECT_EQ(registry_.QueryValue(kUser, Key(), "Anything", &value), registry_error::kFileNotFound);
  EXPECT_EQ(value.text, "kept");
  EXPECT_EQ(registry_.DeleteValue(kUser, Key(), "Anything"), registry_error::kFileNotFound);
  EXPECT_EQ(registry_.DeleteKey(kUser, Key("none")), registry_error::kFileNotFound);
}

TEST_F(WinRegistryTest, DeletingRemovesAValueOrAKeyWithEverythingBelowIt) {
  RegistryValue text{RegistryType::kSz, "x", 0, {}};
  ASSERT_EQ(registry_.CreateKey(kMachine, Key("Settings\\Deep\\Deeper"), nullptr), 0);
  ASSERT_EQ(registry_.SetValue(kMachine, Key("Settings"), "A", text), 0);
  ASSERT_EQ(registry_.SetValue(kMachine, Key("Settings"), "B", text), 0);
  ASSERT_EQ(registry_.SetValue(kMachine, Key("Settings\\Deep"), "C", text), 0);

  EXPECT_EQ(registry_.DeleteValue(kMachine, Key("Settings"), "a"), 0);
  RegistryValue read;
  EXPECT_EQ(registry_.QueryValue(kMachine, Key("Settings"), "A", &read), 2);
  EXPECT_EQ(registry_.QueryValue(kMachine, Key("Settings"), "B", &read), 0);

  EXPECT_EQ(registry_.DeleteKey(kMachine, Key("SETTINGS")), 0);
  EXPECT_FALSE(registry_.KeyExists(kMachine, Key("Settings")));
  EXPECT_TRUE(registry_.KeyExists(kMachine, Key()));
  EXPECT_EQ(registry_.Flush(kMachine), 0);
  EXPECT_EQ(registry_.Flush(kUser), 0);
}

// The settings operations on the real registry: what the options write is
// what the next start loads, the machine part being the installer's.
TEST_F(WinRegistryTest, SettingsWrittenAndLoadedThroughTheRegistry) {
  // The settings live at fixed places; this test borrows the user part and
  // puts back what was there.
  bool had_user_part = registry_.KeyExists(kUser, kSettingsKey);
  ASSERT_FALSE(had_user_part) << "the prefix already holds user settings";
  ASSERT_EQ(SetValueCreatingKey(registry_, kUser, kSettingsKey, "LNMaxDocs", 75), 0);
  ASSERT_EQ(SetValue(registry_, kUser, kSettingsKey, "ResName", "CN"), 0);
  ASSERT_EQ(SetValue(registry_, kUser, kSettingsKey, "DocContent", "X"), 0);
  ASSERT_EQ(SetValue(registry_, kUser, kSettingsKey, "CMFieldName", "  Kategorien  "), 0);
  testing::FixedLocale locale = testing::FixedLocale::Dmy();
  Settings settings = LoadSettings(registry_, locale);
  registry_.DeleteKey(kUser, kSettingsKey);
  EXPECT_EQ(settings.LNMaxDocs, 75);
  EXPECT_EQ(settings.ResName, "CN");
  EXPECT_FALSE(settings.DocContent);
  EXPECT_EQ(settings.Category.CMFieldName, "Kategorien");
}

}  // namespace
}  // namespace rv::win
