#include "shared/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shared/automation_error.h"
#include "shared/testing/fake_platform.h"
#include "shared/testing/memory_registry.h"

namespace rv {
namespace {

using testing::FixedLocale;
using testing::MemoryRegistry;

constexpr Hive kMachine = Hive::kLocalMachine;
constexpr Hive kUser = Hive::kCurrentUser;

class SettingsTest : public ::testing::Test {
 protected:
  Settings Load() { return LoadSettings(registry_, locale_); }
  void User(const char* name, std::string text) {
    registry_.PutText(kUser, kSettingsKey, name, std::move(text));
  }
  void Machine(const char* name, std::string text) {
    registry_.PutText(kMachine, kSettingsKey, name, std::move(text));
  }
  void UserPart() { registry_.CreateKey(kUser, kSettingsKey, nullptr); }

  MemoryRegistry registry_;
  FixedLocale locale_ = FixedLocale::Dmy();
};

// ------------------------------------------------------------ operations

TEST_F(SettingsTest, CreateKeyTellsCreatedFromOpened) {
  EXPECT_FALSE(KeyExists(registry_, kUser, kSettingsKey));
  EXPECT_EQ(CreateKey(registry_, kUser, kSettingsKey), 1);
  EXPECT_EQ(CreateKey(registry_, kUser, "software\\ravelin3\\SETTINGS"), 2);
  EXPECT_TRUE(KeyExists(registry_, kUser, "Software\\Ravelin3"));
  EXPECT_EQ(CreateKey(registry_, kUser, "\\bad"), 0);
}

TEST_F(SettingsTest, SetValueStoresIntegersAsDwordAndTextAsSzAndNothingElse) {
  UserPart();
  EXPECT_EQ(SetValue(registry_, kUser, kSettingsKey, "LNMaxDocs", 30), 0);
  EXPECT_EQ(SetValue(registry_, kUser, kSettingsKey, "Neg", -1), 0);
  EXPECT_EQ(SetValue(registry_, kUser, kSettingsKey, "WP", "P"), 0);
  RegistryValue value;
  ASSERT_EQ(registry_.QueryValue(kUser, kSettingsKey, "LNMaxDocs", &value), 0);
  EXPECT_EQ(value.type, RegistryType::kDword);
  EXPECT_EQ(value.dword, 30u);
  ASSERT_EQ(registry_.QueryValue(kUser, kSettingsKey, "Neg", &value), 0);
  EXPECT_EQ(value.dword, 0xFFFFFFFFu);
  ASSERT_EQ(registry_.QueryValue(kUser, kSettingsKey, "WP", &value), 0);
  EXPECT_EQ(value.type, RegistryType::kSz);
  EXPECT_EQ(value.text, "P");

  int writes = registry_.Writes();
  const Value others[] = {Value(true), Value(1.5), Value(MakeDate(2026, 1, 2)), Value()};
  for (const Value& other : others) {
    EXPECT_EQ(SetValue(registry_, kUser, kSettingsKey, "Other", other), 0);
  }
  EXPECT_EQ(registry_.Writes(), writes);
  EXPECT_EQ(registry_.QueryValue(kUser, kSettingsKey, "Other", &value),
            registry_error::kFileNotFound);
  // A missing key is an error whatever the value.
  EXPECT_EQ(SetValue(registry_, kUser, "Software\\Missing", "x", "y"),
            registry_error::kFileNotFound);
  EXPECT_EQ(SetValue(registry_, kUser, "Software\\Missing", "x", true),
            registry_error::kFileNotFound);
}

TEST_F(SettingsTest, SetValueCreatingKeyCreatesTheMissingKey) {
  EXPECT_EQ(SetValueCreatingKey(registry_, kUser, kSettingsKey, "V", "3.1"), 0);
  Value value{std::string()};
  EXPECT_EQ(QueryValue(registry_, kUser, kSettingsKey, "v", value), 0);
  EXPECT_EQ(value, Value("3.1"));
}

TEST_F(SettingsTest, QueryValueConvertsTextAndDwordAndLeavesTheRestAlone) {
  RegistryValue binary;
  binary.type = RegistryType::kBinary;
  binary.bytes = {1, 2};
  RegistryValue expand;
  expand.type = RegistryType::kExpandSz;
  expand.text = "%TEMP%";
  registry_.Put(kUser, kSettingsKey, "Binary", binary);
  registry_.Put(kUser, kSettingsKey, "Expand", expand);
  registry_.PutDword(kUser, kSettingsKey, "Big", 0xFFFFFFFE);
  User("Padded", "  abc  ");
  User("Zero", std::string("ab\0cd", 5));
  User("LeadingZero", std::string("\0abc", 4));
  User("PaddedZero", std::string("  a \0 b  ", 9));
  struct Case {
    const char* name;
    Value expected;
    long result;
  };
  const Case cases[] = {
      {"Padded", Value("abc"), 0},    {"Zero", Value("ab"), 0},
      {"LeadingZero", Value(""), 0},  {"PaddedZero", Value("a "), 0},
      {"Big", Value(-2), 0},          {"Binary", Value("preset"), 0},
      {"Expand", Value("preset"), 0}, {"Missing", Value("preset"), registry_error::kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value value("preset");
    EXPECT_EQ(QueryValue(registry_, kUser, kSettingsKey, c.name, value), c.result);
    EXPECT_EQ(value, c.expected);
  }
  Value value("preset");
  EXPECT_EQ(QueryValue(registry_, kUser, "Software\\Missing", "x", value),
            registry_error::kFileNotFound);
  EXPECT_EQ(value, Value("preset"));
}

TEST_F(SettingsTest, DeleteKeyRemovesEverythingBelow) {
  User("x", "1");
  EXPECT_EQ(DeleteKey(registry_, kUser, "Software\\Ravelin3"), 0);
  EXPECT_FALSE(KeyExists(registry_, kUser, kSettingsKey));
  EXPECT_EQ(DeleteKey(registry_, kUser, "Software\\Ravelin3"), registry_error::kFileNotFound);
}

// ------------------------------------------------------------ loading

TEST_F(SettingsTest, WithoutAnyKeyEveryDefaultHolds) {
  Settings settings = Load();
  EXPECT_EQ(settings, Settings{});
  EXPECT_EQ(settings.LNStartTime, MakeTime(9, 0, 0));
  EXPECT_TRUE(settings.DocContent);
  EXPECT_TRUE(settings.NotesReadOnly);
  EXPECT_TRUE(settings.CheckFirst);
  EXPECT_FALSE(settings.LNClipboard);
  EXPECT_EQ(settings.LNPickList, "SP");
  EXPECT_EQ(settings.LNMaxDocs, 20);
  EXPECT_EQ(settings.ResName, "A");
  EXPECT_EQ(settings.Category.CMDelimiter, "\\");
}

TEST_F(SettingsTest, WithoutAUserPartOnlyTheMachinePartCounts) {
  Machine("MainDir", "C:\\Ravelin3\\");
  Machine("ResName", "CN");
  registry_.PutDword(kMachine, kSettingsKey, "Language", 1031);
  Settings settings = Load();
  EXPECT_EQ(settings.MainDir, "C:\\Ravelin3\\");
  EXPECT_EQ(settings.ResName, "A");  // read only together with the user part
  EXPECT_EQ(settings.MachineLanguage, 1031);
  EXPECT_EQ(settings.Language, 1031);
  EXPECT_FALSE(settings.LNClipboard);
  EXPECT_TRUE(settings.DocContent);
}

TEST_F(SettingsTest, AnEmptyUserPartSwitchesTheClipboardOn) {
  UserPart();
  Settings settings = Load();
  EXPECT_TRUE(settings.LNClipboard);
  EXPECT_TRUE(settings.DocContent);
  EXPECT_TRUE(settings.NotesReadOnly);
  EXPECT_FALSE(settings.COM);
}

struct CodeCase {
  const char* label;
  const char* name;
  std::string stored;  // "" with `missing` true: the value does not exist
  bool missing;
  std::function<bool(const Settings&)> field;
  bool expected;
};

TEST_F(SettingsTest, BooleanCodesAreReadCaseSensitively) {
  auto clipboard = [](const Settings& s) { return s.LNClipboard; };
  auto doc_content = [](const Settings& s) { return s.DocContent; };
  auto read_only = [](const Settings& s) { return s.NotesReadOnly; };
  auto com = [](const Settings& s) { return s.COM; };
  auto check2 = [](const Settings& s) { return s.Check2; };
  auto check4 = [](const Settings& s) { return s.Check4; };
  auto check_first = [](const Settings& s) { return s.CheckFirst; };
  auto refresh = [](const Settings& s) { return s.LNRefresh; };
  const CodeCase cases[] = {
      {"clipboard missing", "LNClipboard", "", true, clipboard, true},
      {"clipboard X", "LNClipboard", "X", false, clipboard, false},
      {"clipboard blank X", "LNClipboard", " X ", false, clipboard, false},
      {"clipboard x", "LNClipboard", "x", false, clipboard, true},
      {"clipboard C", "LNClipboard", "C", false, clipboard, true},
      {"doc content X", "DocContent", "X", false, doc_content, false},
      {"doc content C", "DocContent", "C", false, doc_content, true},
      {"read-only X", "NotesReadOnly", "X", false, read_only, false},
      {"read-only R", "NotesReadOnly", "R", false, read_only, true},
      {"com D", "COM", "D", false, com, true},
      {"com d", "COM", "d", false, com, false},
      {"com X", "COM", "X", false, com, false},
      {"check2 empty", "Check2", "", false, check2, false},
      {"check2 ok", "Check2", "ok", false, check2, false},
      {"check2 OK", "Check2", "OK", false, check2, true},
      {"check4 OK", "Check4", "OK", false, check4, true},
      {"check first 0", "CheckFirst", "0", false, check_first, false},
      {"check first 1", "CheckFirst", "1", false, check_first, true},
      // Missing means off, so nothing changes for a user who never chose.
      {"refresh missing", "LNRefresh", "", true, refresh, false},
      {"refresh U", "LNRefresh", "U", false, refresh, true},
      {"refresh X", "LNRefresh", "X", false, refresh, false},
      {"refresh u", "LNRefresh", "u", false, refresh, false},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryRegistry fresh;
    registry_ = fresh;
    UserPart();
    if (!c.missing) User(c.name, c.stored);
    EXPECT_EQ(c.field(Load()), c.expected);
  }
}

TEST_F(SettingsTest, CheckFirstZeroInTheMachinePartIsFinal) {
  Machine("CheckFirst", "0");
  User("CheckFirst", "1");
  EXPECT_FALSE(Load().CheckFirst);
  // A DWORD 0 reads as the text "0".
  MemoryRegistry fresh;
  registry_ = fresh;
  registry_.PutDword(kMachine, kSettingsKey, "CheckFirst", 0);
  EXPECT_FALSE(Load().CheckFirst);
}

TEST_F(SettingsTest, LanguageFallsBackToTheMachineAndThenToMindManager) {
  registry_.PutDword(kMachine, kMindManagerSettingsKey, "DefaultLanguageId", 1031);
  registry_.PutDword(kMachine, kSettingsKey, "Language", 0);
  registry_.PutDword(kUser, kSettingsKey, "Language", 0);
  Settings settings = Load();
  EXPECT_EQ(settings.MachineLanguage, 1031);
  EXPECT_EQ(settings.Language, 1031);

  registry_.PutDword(kMachine, kSettingsKey, "Language", 1036);
  settings = Load();
  EXPECT_EQ(settings.MachineLanguage, 1036);
  EXPECT_EQ(settings.Language, 1036);

  registry_.PutDword(kUser, kSettingsKey, "Language", 1033);
  EXPECT_EQ(Load().Language, 1033);
  // A negative user language is not taken; a negative MindManager one neither.
  registry_.PutDword(kUser, kSettingsKey, "Language", static_cast<std::uint32_t>(-5));
  EXPECT_EQ(Load().Language, 1036);
}

TEST_F(SettingsTest, TheUserValuesWinWhereBothPartsHoldOne) {
  Machine("MainDir", "C:\\Machine\\");
  Machine("ResName", "C");
  User("MainDir", "D:\\User\\");
  Settings settings = Load();
  EXPECT_EQ(settings.MainDir, "D:\\User\\");
  EXPECT_EQ(settings.ResName, "C");
  User("ResName", "CN");
  User("MainDir", "");
  settings = Load();
  EXPECT_EQ(settings.MainDir, "C:\\Machine\\");  // an empty user value keeps the machine's
  EXPECT_EQ(settings.ResName, "CN");
}

TEST_F(SettingsTest, TabletMarkerComesFirstThenTheMachineValue) {
  registry_.PutDword(kMachine, kTabletKey, "Installed", 1);
  Machine("TabletPC", "No");
  EXPECT_TRUE(Load().TabletPC);
  registry_.PutDword(kMachine, kTabletKey, "Installed", 0);
  EXPECT_FALSE(Load().TabletPC);
  Machine("TabletPC", "Yes");
  EXPECT_TRUE(Load().TabletPC);
  Machine("TabletPC", "yes");
  EXPECT_FALSE(Load().TabletPC);
}

TEST_F(SettingsTest, NumbersAndTextsFollowTheirRules) {
  registry_.PutDword(kUser, kSettingsKey, "LNMaxDocs", 0);
  registry_.PutDword(kUser, kSettingsKey, "LNTextImport", static_cast<std::uint32_t>(-1));
  registry_.PutDword(kUser, kSettingsKey, "TaskFollow", 70000);  // beyond 16 bits: skipped
  User("LNStartTime", "  14:30  ");
  User("LNPickList", "  P ");
  User("InheritedStyle", ";style;Größe;");
  User("CMFieldName", "   ");
  User("CMDelimiter", " / ");
  User("TH", "00ff");
  Settings settings = Load();
  EXPECT_EQ(settings.LNMaxDocs, 20);
  EXPECT_EQ(settings.LNTextImport, 0);
  EXPECT_EQ(settings.TaskFollow, 0);
  EXPECT_EQ(settings.LNStartTime, MakeTime(14, 30, 0));
  EXPECT_EQ(settings.LNPickList, "P");
  EXPECT_EQ(settings.InheritedStyle, ";STYLE;GRÖßE;");
  EXPECT_EQ(settings.Category.CMFieldName, "Categories");
  EXPECT_EQ(settings.Category.CMDelimiter, "/");
  EXPECT_EQ(settings.TH, "00ff");

  registry_.PutDword(kUser, kSettingsKey, "LNMaxDocs", static_cast<std::uint32_t>(-3));
  registry_.PutDword(kUser, kSettingsKey, "TaskFollow", 2);
  User("LNStartTime", "no time");
  settings = Load();
  EXPECT_EQ(settings.LNMaxDocs, -3);  // "taken if not 0"
  EXPECT_EQ(settings.TaskFollow, 2);
  EXPECT_EQ(settings.LNStartTime, MakeTime(9, 0, 0));
  // A number stored as text still reads; a text that is no number is skipped.
  User("LNMaxDocs", "45");
  User("LNTextImport", "many");
  settings = Load();
  EXPECT_EQ(settings.LNMaxDocs, 45);
  EXPECT_EQ(settings.LNTextImport, 0);
}

TEST_F(SettingsTest, EmbeddedZeroesCutAndBinaryValuesAreIgnored) {
  User("MP2", std::string("abc\0def", 7));
  RegistryValue binary;
  binary.type = RegistryType::kBinary;
  binary.bytes = {'X'};
  registry_.Put(kUser, kSettingsKey, "DocContent", binary);
  registry_.Put(kUser, kSettingsKey, "CMSubjectField", binary);
  Settings settings = Load();
  EXPECT_EQ(settings.MP2, "abc");
  EXPECT_TRUE(settings.DocContent);
  EXPECT_EQ(settings.Category.CMSubjectField, "Subject");
}

TEST_F(SettingsTest, EveryStoredValueIsTaken) {
  registry_.PutDword(kMachine, kSettingsKey, "Language", 1031);
  Machine("MainDir", "C:\\M\\");
  Machine("ResName", "C");
  const char* texts[][2] = {
      {"CheckFirst", "1"},
      {"Check1", "OK"},
      {"Check2", "OK"},
      {"Check3", "OK"},
      {"Check4", "OK"},
      {"RVSymbols", "20240101"},
      {"MP2", "m"},
      {"COM", "D"},
      {"NotesReadOnly", "X"},
      {"DocContent", "X"},
      {"LNStartTime", "07:45"},
      {"MainDir", "C:\\U\\"},
      {"ResName", "CN"},
      {"LNPicklist", "S"},
      {"LNClipboard", "X"},
      {"WP", "P"},
      {"TH", "ab"},
      {"InheritedStyle", ";style;"},
      {"CMFieldName", "F"},
      {"CMRessourceField", "R"},
      {"CMCategoryField", "C"},
      {"CMSubjectField", "S"},
      {"CMStartField", "St"},
      {"CMEndField", "E"},
      {"CMPrioField", "P"},
      {"CMIconField", "I"},
      {"CMDelimiter", ";"},
      {"CMFormula", "SELECT @All"},
      {"CMFormulaReturn", "Subject"},
      {"LNRefresh", "U"},
  };
  for (const auto& text : texts) User(text[0], text[1]);
  registry_.PutDword(kUser, kSettingsKey, "LNMaxDocs", 50);
  registry_.PutDword(kUser, kSettingsKey, "LNTextImport", 2);
  registry_.PutDword(kUser, kSettingsKey, "Language", 1033);
  registry_.PutDword(kUser, kSettingsKey, "TaskFollow", 3);
  Settings expected;
  expected.LNStartTime = MakeTime(7, 45, 0);
  expected.LNTextImport = 2;
  expected.MainDir = "C:\\U\\";
  expected.MachineLanguage = 1031;
  expected.ResName = "CN";
  expected.LNMaxDocs = 50;
  expected.LNPickList = "S";
  expected.WP = "P";
  expected.TH = "ab";
  expected.COM = true;
  expected.TaskFollow = 3;
  expected.DocContent = false;
  expected.NotesReadOnly = false;
  expected.LNClipboard = false;
  expected.MP2 = "m";
  expected.InheritedStyle = ";STYLE;";
  expected.Category = {"F", "R", "C", "S", "St", "E", "P", "", "I", ";", "SELECT @All", "Subject"};
  expected.Language = 1033;
  expected.RVSymbols = "20240101";
  expected.Check1 = expected.Check2 = expected.Check3 = expected.Check4 = true;
  expected.LNRefresh = true;
  EXPECT_EQ(Load(), expected);
}

// A registry whose every call fails as an unreadable hive does.
class BrokenRegistry : public MemoryRegistry {
 public:
  long QueryValue(Hive, const std::string&, const std::string&, RegistryValue*) override {
    throw AutomationError(1009, "broken hive");
  }
};

TEST_F(SettingsTest, LoadingNeverFails) {
  BrokenRegistry broken;
  broken.PutText(kUser, kSettingsKey, "LNMaxDocs", "1");
  broken.PutText(kMachine, kSettingsKey, "MainDir", "x");
  Settings settings;
  EXPECT_NO_THROW(settings = LoadSettings(broken, locale_));
  EXPECT_EQ(settings.LNMaxDocs, 20);
  EXPECT_EQ(settings.MainDir, "");
  // Each failed read keeps the default, even where a missing value would not.
  EXPECT_FALSE(settings.LNClipboard);
  EXPECT_TRUE(settings.DocContent);
}

}  // namespace
}  // namespace rv
