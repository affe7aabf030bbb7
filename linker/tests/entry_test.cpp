#include "linker/linker_main.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linker/check/welcome.h"
#include "linker/linker_context.h"
#include "linker/start_up.h"
#include "linker/tests/desktop_support.h"
#include "shared/automation_error.h"
#include "shared/mindmanager_component.h"
#include "shared/notes_component.h"
#include "shared/settings.h"
#include "shared/testing/fake_platform.h"
#include "shared/testing/memory_registry.h"

namespace rv {
namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, BlanksSeparateQuotesGroupTenAtMost) {
  struct Case {
    std::string text;
    Args args;  // index 0 unused
  };
  const Case cases[] = {
      {"", {""}},
      {" \t  ", {""}},
      {"-x", {"", "-x"}},
      {"\"\"", {"", ""}},
      {"one two \"three four\"", {"", "one", "two", "three four"}},
      {"a\"b c\"d", {"", "ab cd"}},
      {"1 2 3 4 5 6 7 8 9 10 11 12", {"", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitCommandLine(c.text), c.args);
  }
  EXPECT_EQ(SplitCommandLine("a b c", 2), (Args{"", "a", "b"}));
}

TEST(ParseVersion, ComponentsDigitsAndAny) {
  EXPECT_EQ(ParseVersion("6.2.399"), (VersionTriple{0, 6, 2, 399}));
  EXPECT_EQ(ParseVersion("6"), (VersionTriple{0, 6, 0, 0}));
  EXPECT_EQ(ParseVersion("6.x.1"), (VersionTriple{0, 6, -1, 1}));
  EXPECT_EQ(ParseVersion("Version 7.1"), (VersionTriple{0, 7, 1, 0}));
  // A runaway digit string is clamped, never overflows.
  EXPECT_EQ(ParseVersion("99999999999999999999.1")[1], 2147483647);
}

// Only the version text of MindManager is asked for here.
class VersionOnlyApp : public MindManagerApplication {
 public:
  explicit VersionOnlyApp(std::string version) : version_(std::move(version)) {}
  std::string Version() override { return version_; }
  std::shared_ptr<MindManagerDocuments> Documents(bool) override { return nullptr; }
  std::shared_ptr<MindManagerDocument> ActiveDocument() override { return nullptr; }
  WindowHandle MainWindowHandle() override { return 0; }
  int WindowState() override { return 1; }
  std::shared_ptr<MindManagerAddInHandler> AddInHandler(
      std::shared_ptr<MindManagerTopic>) override {
    return nullptr;
  }
  std::int32_t SettingsProperty() override { return 0; }

 private:
  std::string version_;
};

TEST(CheckMindManagerVersion, SupportedRange) {
  struct Case {
    const char* version;
    bool supported;
  };
  const Case cases[] = {{"6.2.1", true},     {"6.0.0", true},     {"6.5.1234", true},
                        {"6.99.5000", true}, {"6.0.1000", false}, {"5.9.9", false},
                        {"7.0.0", false},    {"6", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    LinkerContext context;
    context.MindManagerApp = std::make_shared<VersionOnlyApp>(c.version);
    EXPECT_EQ(CheckMindManagerVersion(context), c.supported);
  }
}

class RecordingShell : public Shell {
 public:
  long Open(const ShellRequest& request) override {
    requests.push_back(request);
    return 42;
  }
  std::vector<ShellRequest> requests;
};

class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.platform.registry = &registry_;
    context_.platform.ui = &ui_;
    context_.platform.shell = &shell_;
    context_.platform.locale = &locale_;
    context_.strings.text = ".";  // no resource file: the English defaults
    context_.msgTitle = "Ravelin";
    Machine("MainDir", Text("/opt/Ravelin3/"));
    Machine("Language", Dword(1031));
    context_.settings = LoadSettings(registry_, locale_);
  }
  static RegistryValue Text(const std::string& text) {
    RegistryValue v;
    v.type = RegistryType::kSz;
    v.text = text;
    return v;
  }
  static RegistryValue Dword(std::uint32_t n) {
    RegistryValue v;
    v.type = RegistryType::kDword;
    v.dword = n;
    return v;
  }
  void Machine(const std::string& name, const RegistryValue& value) {
    registry_.CreateKey(Hive::kLocalMachine, kSettingsKey, nullptr);
    registry_.SetValue(Hive::kLocalMachine, kSettingsKey, name, value);
  }
  std::string User(const std::string& key, const std::string& name) {
    RegistryValue v;
    if (registry_.QueryValue(Hive::kCurrentUser, key, name, &v) != 0) return "<missing>";
    return v.type == RegistryType::kDword ? std::to_string(v.dword) : v.text;
  }

  testing::MemoryRegistry registry_;
  testing::FakeUi ui_;
  RecordingShell shell_;
  testing::FixedLocale locale_ = testing::FixedLocale::Mdy();
  LinkerContext context_;
};

TEST_F(RegistrationTest, FirstRunWritesTheUserPartAndStartsTheIconInstallerOnce) {
  ui_.answers = {answer::kYes};  // start without a passed interface check
  EXPECT_TRUE(RegisterInstallation(context_));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].style, 276);
  EXPECT_EQ(User(kSettingsKey, "V"), "20090823");
  EXPECT_EQ(User(kSettingsKey, "MainDir"), "/opt/Ravelin3/");
  EXPECT_EQ(User(kSettingsKey, "Language"), "1031");
  EXPECT_EQ(User(kSettingsKey, "Links"), "W");
  EXPECT_EQ(User(kSettingsKey, "RVSymbols"), "20090823");
  EXPECT_EQ(User(kMindManagerPackageKey, "Path"), "/opt/Ravelin3");
  EXPECT_EQ(User(kMindManagerPackageKey, "Type"), "0");
  ASSERT_EQ(shell_.requests.size(), 1u);
  EXPECT_EQ(shell_.requests[0].verb, "open");
  EXPECT_EQ(shell_.requests[0].file, "/opt/Ravelin3/Notes65/Glyphset");
  EXPECT_EQ(shell_.requests[0].parameters, "/SILENT");

  // The icon set is recorded: the next start leaves the installer alone.
  context_.settings = LoadSettings(registry_, locale_);
  ui_.answers = {answer::kYes};
  EXPECT_TRUE(RegisterInstallation(context_));
  EXPECT_EQ(shell_.requests.size(), 1u);
}

TEST_F(RegistrationTest, DecliningAfterAFailedCheckStopsTheStart) {
  ui_.answers = {answer::kNo};
  EXPECT_FALSE(RegisterInstallation(context_));
  EXPECT_TRUE(context_.error_reported);
  EXPECT_EQ(User(kSettingsKey, "V"), "<missing>");
  EXPECT_TRUE(shell_.requests.empty());
}

TEST_F(RegistrationTest, NoQuestionWhenTheCheckIsNotDueOrHasPassed) {
  Machine("CheckFirst", Text("0"));
  context_.settings = LoadSettings(registry_, locale_);
  EXPECT_TRUE(RegisterInstallation(context_));
  EXPECT_TRUE(ui_.messages.empty());

  registry_.DeleteKey(Hive::kLocalMachine, kSettingsKey);
  Machine("MainDir", Text("/opt/Ravelin3/"));
  for (const char* check : {"Check1", "Check2", "Check3", "Check4"}) {
    registry_.SetValue(Hive::kCurrentUser, kSettingsKey, check, Text("OK"));
  }
  context_.settings = LoadSettings(registry_, locale_);
  EXPECT_TRUE(RegisterInstallation(context_));
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(RegistrationTest, WithoutTheMachinePart9001AndTheStartGoesOn) {
  registry_.DeleteKey(Hive::kLocalMachine, "Software\\Ravelin3");
  context_.settings = LoadSettings(registry_, locale_);
  context_.settings.CheckFirst = false;
  EXPECT_TRUE(RegisterInstallation(context_));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0],
            (testing::MessageBoxCall{"9001: Error reading the application settings!", mb::kCritical,
                                     "Ravelin Setup"}));
  EXPECT_EQ(User(kSettingsKey, "V"), "<missing>");
  EXPECT_TRUE(shell_.requests.empty());
  EXPECT_FALSE(context_.error_reported);  // the import then runs and decides
}

// The user part cannot take MindManager's package key.
class NoPackageKeyRegistry : public testing::MemoryRegistry {
 public:
  long CreateKey(Hive hive, const std::string& key, bool* created) override {
    if (hive == Hive::kCurrentUser && key == kMindManagerPackageKey) {
      return registry_error::kAccessDenied;
    }
    return MemoryRegistry::CreateKey(hive, key, created);
  }
};

TEST_F(RegistrationTest, WithoutThePackageKey9002AndTheStartGoesOn) {
  NoPackageKeyRegistry registry;
  registry.CreateKey(Hive::kLocalMachine, kSettingsKey, nullptr);
  registry.SetValue(Hive::kLocalMachine, kSettingsKey, "MainDir", Text("/opt/Ravelin3/"));
  context_.platform.registry = &registry;
  context_.settings = LoadSettings(registry, locale_);
  context_.settings.CheckFirst = false;
  EXPECT_TRUE(RegisterInstallation(context_));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0], (testing::MessageBoxCall{"9002: Error creating the user settings!",
                                                      mb::kCritical, "Ravelin Setup"}));
  EXPECT_TRUE(shell_.requests.empty());
  EXPECT_FALSE(context_.error_reported);
}

TEST_F(RegistrationTest, WithoutAnInstallationDirectoryNothingIsStarted) {
  registry_.DeleteKey(Hive::kLocalMachine, kSettingsKey);
  Machine("CheckFirst", Text("0"));
  context_.settings = LoadSettings(registry_, locale_);
  EXPECT_TRUE(RegisterInstallation(context_));
  EXPECT_TRUE(shell_.requests.empty());  // never a program relative to the current folder
  EXPECT_EQ(User(kSettingsKey, "RVSymbols"), "20090823");
}

TEST_F(RegistrationTest, AMainDirWithoutItsSeparatorStillStartsTheIconInstaller) {
  for (const char* main_dir : {"/opt/Ravelin3", "/opt/Ravelin3\\"}) {
    SCOPED_TRACE(main_dir);
    registry_.DeleteKey(Hive::kCurrentUser, "Software");
    shell_.requests.clear();
    Machine("MainDir", Text(main_dir));
    Machine("CheckFirst", Text("0"));
    context_.settings = LoadSettings(registry_, locale_);
    EXPECT_TRUE(RegisterInstallation(context_));
    ASSERT_EQ(shell_.requests.size(), 1u);
    EXPECT_EQ(shell_.requests[0].file, "/opt/Ravelin3/Notes65/Glyphset");
    EXPECT_EQ(User(kSettingsKey, "RVSymbols"), "20090823");
  }
}

TEST(CopyRegistryValue, KindsAndMissingSource) {
  testing::MemoryRegistry registry;
  LinkerContext context;
  context.platform.registry = &registry;
  registry.CreateKey(Hive::kLocalMachine, "Src", nullptr);
  registry.CreateKey(Hive::kCurrentUser, "Dst", nullptr);
  CopyRegistryValue(context, Hive::kLocalMachine, "Src", "Missing", 1, Hive::kCurrentUser, "Dst");
  CopyRegistryValue(context, Hive::kLocalMachine, "Src", "Number", 4, Hive::kCurrentUser, "Dst");
  CopyRegistryValue(context, Hive::kLocalMachine, "Src", "Other", 3, Hive::kCurrentUser, "Dst");
  RegistryValue v;
  ASSERT_EQ(registry.QueryValue(Hive::kCurrentUser, "Dst", "Missing", &v), 0);
  EXPECT_EQ(v.type, RegistryType::kSz);
  EXPECT_EQ(v.text, "");
  ASSERT_EQ(registry.QueryValue(Hive::kCurrentUser, "Dst", "Number", &v), 0);
  EXPECT_EQ(v.type, RegistryType::kDword);
  EXPECT_NE(registry.QueryValue(Hive::kCurrentUser, "Dst", "Other", &v), 0);
}

// The back-link against the stand-in desktop of the linker's tests.
class BackLinkTest : public linker_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    context_.notes.ole_session = CreateNotesSession(*notes_);
  }
  void Variables(const std::string& map, const std::string& topic) {
    WriteNotesIni("[Notes]\r\n$RVCommand=MMAPP\r\n$RVMap=" + map + "\r\n$RVTopic=" + topic +
                  "\r\n");
  }
  std::string Variable(const std::string& name) {
    return context_.notes.ole_session->GetEnvironmentString(name, false);
  }
};

TEST_F(BackLinkTest, MissingMapUsesTheActiveMapAndSelectsTheTopic) {
  std::shared_ptr<MindManagerTopic> other = map_->CentralTopic()->AddSubTopic("Other");
  Variables((root_ / "gone.mmap").string(), other->Guid());
  FollowBackLink(context_);
  EXPECT_EQ(map_->Selection()->PrimaryTopic()->Guid(), other->Guid());
  EXPECT_EQ(windows_.foreground, (std::vector<WindowHandle>{app_->MainWindowHandle()}));
  for (const char* name : {"RVCommand", "RVMap", "RVTopic"}) EXPECT_EQ(Variable(name), "");
}

TEST_F(BackLinkTest, UnknownTopicKeepsTheSelectionAndStillComesToTheFront) {
  Variables((root_ / "gone.mmap").string(), "AAAAAAAAAAAAAAAAAAAAAA==");
  FollowBackLink(context_);
  EXPECT_EQ(map_->Selection()->PrimaryTopic()->Guid(), target_->Guid());
  EXPECT_EQ(windows_.foreground.size(), 1u);
  EXPECT_TRUE(ui_.messages.empty());
}

// Hands out the desktop's MindManager, as attaching to the running one does.
class RunningMindManager : public MindManagerFactory {
 public:
  std::shared_ptr<MindManagerApplication> CreateApplication() override { return app; }

  std::shared_ptr<MindManagerApplication> app;
};

// The whole start in import mode, against the stand-in desktop.
class LinkerMainImportTest : public linker_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    mindmanager_.app = app_;
    context_.platform.mindmanager = &mindmanager_;
    context_.platform.registry = &registry_;
    context_.platform.shell = &shell_;
    context_.platform.environment = &environment_;
    registry_.PutText(Hive::kLocalMachine, kSettingsKey, "MainDir", context_.settings.MainDir);
    registry_.PutText(Hive::kLocalMachine, kSettingsKey, "CheckFirst", "0");
    registry_.PutText(Hive::kCurrentUser, kSettingsKey, "DocContent", "X");
    PutDatabase(linker_testing::kServer, linker_testing::kProjectsPath,
                {{"Memo", linker_testing::Unid(1), linker_testing::TextItem("Subject", "Budget")}});
  }

  RunningMindManager mindmanager_;
  testing::MemoryRegistry registry_;
  RecordingShell shell_;
  testing::FakeEnvironment environment_;
};

TEST_F(LinkerMainImportTest, AFailureTheImportDoesNotHandleEndsWithTheStartupError) {
  // The document in the front window no longer exists in its database:
  // reading it fails before any document is taken.
  OpenDocument(linker_testing::Unid(99));
  std::string description;
  try {
    CreateNotesUIWorkspace(*notes_)->CURRENTDOCUMENT()->Document();
  } catch (const AutomationError& error) {
    description = error.Description();
  }
  ASSERT_FALSE(description.empty());

  LinkerMain(context_);

  EXPECT_EQ(ui_.messages, (std::vector<testing::MessageBoxCall>{
                              {"1011: \r\n" + description, mb::kExclamation, "Ravelin"}}));
  EXPECT_TRUE(windows_.foreground.empty());
  EXPECT_TRUE(SubTopics(target_->Guid()).empty());
  EXPECT_TRUE(context_.error_reported);
}

TEST_F(LinkerMainImportTest, ATaskDurationBeyondTheRangeEndsWithTheOverflow) {
  PutDatabase(linker_testing::kServer, linker_testing::kProjectsPath,
              {{"Task", linker_testing::Unid(2),
                linker_testing::TextItem("Subject", "Forever") +
                    linker_testing::NumberItem("Duration", "3e9")}});
  OpenDocument(linker_testing::Unid(2));

  LinkerMain(context_);

  EXPECT_EQ(
      ui_.messages,
      (std::vector<testing::MessageBoxCall>{{"1011: \r\nOverflow", mb::kExclamation, "Ravelin"}}));
  std::vector<std::string> topics = SubTopics(target_->Guid());
  ASSERT_EQ(topics.size(), 1u);
  EXPECT_EQ(MapData().Task(topics[0]).duration_days, 0);
}

TEST_F(LinkerMainImportTest, ASuccessfulImportBringsMindManagerToTheFront) {
  OpenDocument(linker_testing::Unid(1));

  LinkerMain(context_);

  EXPECT_TRUE(ui_.messages.empty());
  std::vector<std::string> topics = SubTopics(target_->Guid());
  ASSERT_EQ(topics.size(), 1u);
  EXPECT_EQ(MapData().Text(topics[0]), "Budget");
  ASSERT_FALSE(windows_.foreground.empty());
  EXPECT_EQ(windows_.foreground.back(), app_->MainWindowHandle());
  EXPECT_FALSE(context_.error_reported);
}

// A first run: the welcome dialog comes before the import, and the check it
// runs changes what the Notes client shows.
class FirstRunImportTest : public LinkerMainImportTest {
 protected:
  static constexpr const char* kMailPath = "mail\\jdoe.nsf";

  void SetUp() override {
    LinkerMainImportTest::SetUp();
    registry_.DeleteValue(Hive::kLocalMachine, kSettingsKey, "CheckFirst");  // the check is due
    Client([](notes::ClientState& client) {
      client.current_database.reset();
      client.current_view.reset();
      client.current_document.reset();
    });
    PutDatabase(linker_testing::kServer, linker_testing::kProjectsPath,
                {{"Memo", linker_testing::Unid(1), linker_testing::TextItem("Subject", "Budget")},
                 {"Memo", linker_testing::Unid(2), linker_testing::TextItem("Subject", "Plan")}});
    std::string mail = linker_testing::DatabaseDxl(kMailPath, "C1257A2B003D0001", {});
    mail.insert(mail.rfind("</database>"),
                "<view name='($Inbox)'><noteinfo noteid='126' "
                "unid='AAAA0000AAAA0000AAAA0000AAAA0009'/><code event='selection'>"
                "<formula>SELECT @All</formula></code></view>\n");
    WriteFile(notes_->DatabaseFile("", kMailPath), mail);
    // The user starts anyway after a check that did not pass.
    ui_ = testing::FakeUi();
    ui_.answers = {answer::kYes};
    registry_.DeleteKey(Hive::kCurrentUser, "Software");
  }

  // What the interface check does to the client: the URL test opens the
  // inbox, the mail test composes a memo.
  void OpenInbox() {
    Client([](notes::ClientState& client) {
      client.current_database = notes::DatabasePlace{"", kMailPath};
      client.current_view = notes::ClientState::View{{"", kMailPath}, "($Inbox)", {}};
      client.current_document.reset();
    });
  }
  void ComposeMemo() { CreateNotesUIWorkspace(*notes_)->COMPOSEDOCUMENT("", kMailPath, "Memo"); }

  // The welcome dialog runs `check` and is then left with "skip once".
  void WhenTheCheckRuns(std::function<void()> check) {
    ui_.on_show_modal = [check = std::move(check)](Form& form) {
      auto* welcome = dynamic_cast<dlgNotesTest*>(&form);
      ASSERT_NE(welcome, nullptr);
      check();
      welcome->rbCheck(2).SetValue(true);
      welcome->cmdOK_Click();
    };
  }
  static void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    for (const std::string& oid : SubTopics(target_->Guid())) titles.push_back(MapData().Text(oid));
    return titles;
  }
  std::string TargetAttribute(const std::string& name) {
    for (const auto& [key, value] : LinkAttributes(target_->Guid())) {
      if (key == name) return value;
    }
    return "<absent>";
  }
};

TEST_F(FirstRunImportTest, TheImportTakesWhatTheUserHadSelectedBeforeTheCheck) {
  struct Case {
    const char* name;
    std::function<void()> before;
    std::function<void()> check;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"view selection, then a memo composed",
       [this] {
         SelectInView({linker_testing::Unid(2), linker_testing::Unid(1)});
       },
       [this] { ComposeMemo(); },
       {"Plan", "Budget"}},
      {"view selection, then the inbox opened",
       [this] { SelectInView({linker_testing::Unid(1)}); },
       [this] { OpenInbox(); },
       {"Budget"}},
      {"open document, then the inbox opened and a memo composed",
       [this] { OpenDocument(linker_testing::Unid(2)); },
       [this] {
         OpenInbox();
         ComposeMemo();
       },
       {"Plan"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.before();
    WhenTheCheckRuns(c.check);

    LinkerMain(context_);

    EXPECT_EQ(ui_.modal_count, 1);
    EXPECT_EQ(Titles(), c.titles);
    EXPECT_EQ(TargetAttribute("M6NType"), "<absent>");
  }
}

TEST_F(FirstRunImportTest, AnEmptySelectionLinksTheViewTheUserHadNotTheInbox) {
  SelectInView({});
  WhenTheCheckRuns([&] { OpenInbox(); });

  LinkerMain(context_);

  EXPECT_TRUE(Titles().empty());
  EXPECT_EQ(TargetAttribute("M6NType"), "View");
  EXPECT_EQ(TargetAttribute("View"), "Projects");
  EXPECT_EQ(TargetAttribute("Path"), linker_testing::kProjectsPath);
}

TEST_F(FirstRunImportTest, WithoutARecordTheImportReadsNotesAsItIsThen) {
  // The view in the front window cannot be read when the record is taken
  // (its database is gone); the check composes a memo, which is then what
  // Notes shows.
  Client([](notes::ClientState& client) {
    client.current_database = notes::DatabasePlace{"", kMailPath};
    client.current_view = notes::ClientState::View{{"", "gone.nsf"}, "Projects", {}};
  });
  WhenTheCheckRuns([&] { ComposeMemo(); });

  LinkerMain(context_);

  EXPECT_FALSE(context_.recorded_selection.has_value());
  ASSERT_EQ(Titles().size(), 1u);
  EXPECT_EQ(Titles()[0].rfind("Memo: ", 0), 0u);
  EXPECT_EQ(TargetAttribute("M6NType"), "<absent>");
}

TEST(LinkerMain, AnyArgumentEndsTheProgramBeforeAnythingIsCreated) {
  for (const char* line : {"-x", "\"\"", "a b"}) {
    SCOPED_TRACE(line);
    testing::FakeEnvironment environment;
    environment.command_line = line;
    LinkerContext context;
    context.platform.environment = &environment;  // nothing else: touching it would crash
    LinkerMain(context);
    EXPECT_EQ(context.BuildKind, "EXE");
    EXPECT_FALSE(context.MindManagerApp);
  }
}

}  // namespace
}  // namespace rv
