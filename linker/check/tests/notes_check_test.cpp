// The interface check window on a stand-in desktop: the tests, their
// protocol, registry results and help pages, the automatic sequence and
// the buttons.

#include "linker/check/notes_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "linker/check/tests/check_test_support.h"
#include "platform/notes/client_state.h"
#include "shared/notes_component.h"
#include "shared/settings.h"

namespace rv {
namespace {

using check_testing::kInboxUnid;
using check_testing::kMailReplica;
using check_testing::kMailServer;
using check_testing::kUser;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// True when `run` appears in `lines` as consecutive lines.
bool HasRun(const std::vector<std::string>& lines, const std::vector<std::string>& run) {
  if (run.empty()) return true;
  for (std::size_t i = 0; i + run.size() <= lines.size(); ++i) {
    if (std::equal(run.begin(), run.end(), lines.begin() + static_cast<long>(i))) return true;
  }
  return false;
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "[" + line + "]\n";
  return text;
}

class NotesCheckTest : public check_testing::CheckDesktopTest {
 protected:
  // Loads the window in the automatic mode with a test list; returns its protocol.
  std::vector<std::string> RunAutomatic(const std::string& tests) {
    context_.check_tests = tests;
    context_.check_run_mode = "AUTO";
    frmNotesCheck check(context_);
    check.Load();
    EXPECT_FALSE(check.Loaded());
    EXPECT_FALSE(check.HelpWindowOpen());
    return Lines(check.txtOutput.Text());
  }
  // How often the check window was shown.
  std::size_t TimesShown() {
    std::size_t shown = 0;
    for (const auto& entry : Journaled("form")) {
      if (entry["form"] == "frmNotesCheck" && entry["shown"] == true) ++shown;
    }
    return shown;
  }
};

TEST_F(NotesCheckTest, AutomaticCheckOnAWorkingDesktopPassesWithoutShowingTheWindow) {
  const std::filesystem::path mail_file = notes_->DatabaseFile(kMailServer, "mail/jdoe.nsf");
  const std::string mail_before = ReadBytes(mail_file);
  std::vector<std::string> lines = RunAutomatic("1234");
  EXPECT_EQ(TimesShown(), 0u);
  for (const char* name : {"Check1", "Check2", "Check3", "Check4"}) {
    EXPECT_EQ(UserValue(name), "OK") << name;
  }
  EXPECT_THAT(HelpTopics(), IsEmpty());
  SCOPED_TRACE(Joined(lines));
  EXPECT_TRUE(HasRun(lines, {"Test OLE successfully", "Username:", check_testing::kUser, ""}));
  EXPECT_TRUE(HasRun(lines, {"COM starts", "COM Init", "Test COM successfully",
                             "Username:", check_testing::kUser, ""}));
  EXPECT_TRUE(
      HasRun(lines, {"Test Mail successfully", "Your Notes client should show a new mail.", ""}));
  EXPECT_TRUE(
      HasRun(lines, {"The test is successful, if your Notes client shows the inbox folder.", ""}));

  // The memo was composed in the mail database on the mail server.
  auto composed = Journaled("notes document composed");
  ASSERT_EQ(composed.size(), 1u);
  EXPECT_EQ(composed[0]["server"], kMailServer);
  EXPECT_EQ(composed[0]["form"], "Memo");
  // Nobody saved it: the mail database is as it was.
  EXPECT_EQ(ReadBytes(mail_file), mail_before);
  // The inbox link went to the client through the shell, hidden, and the
  // client shows the inbox now.
  auto opened = Journaled("shell_open");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["verb"], "open");
  EXPECT_EQ(opened[0]["show"], 0);
  EXPECT_EQ(opened[0]["file"], std::string("notes://Hub/") + kMailReplica + "/" + kInboxUnid);
  EXPECT_EQ(opened[0]["result"], "opened");
  notes::ClientState client = notes::ReadClientState(paths_->NotesClient());
  ASSERT_TRUE(client.current_view);
  EXPECT_EQ(client.current_view->name, "($Inbox)");
  EXPECT_EQ(client.current_view->database.server, kMailServer);
  // The one question of the automatic check was answered Yes.
  auto boxes = Journaled("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], "Do your Notes client shows the inbox ?");
  EXPECT_EQ(boxes[0]["title"], "Ravelin");
  EXPECT_EQ(boxes[0]["style"], mb::kYesNo | mb::kQuestion);

  Settings reloaded = LoadSettings(*registry_, locale_);
  EXPECT_TRUE(reloaded.Check1 && reloaded.Check2 && reloaded.Check3 && reloaded.Check4);
}

TEST_F(NotesCheckTest, AutomaticCheckStopsAtTheFirstFailureAndShowsTheWindow) {
  Client([](notes::ClientState& client) { client.running = false; });
  std::vector<std::string> lines = RunAutomatic("1234");
  EXPECT_THAT(lines, ElementsAre("", "Test OLE failed", "Error code 1", ""));
  EXPECT_EQ(TimesShown(), 1u);
  EXPECT_EQ(UserValue("Check1"), "");
  for (const char* name : {"Check2", "Check3", "Check4"}) {
    EXPECT_EQ(UserValue(name), std::nullopt) << name << " must not have run";
  }
  EXPECT_THAT(HelpTopics(), ElementsAre("Err_1.htm"));
  auto help = Journaled("help_topic");
  EXPECT_EQ(help[0]["found"], true);
  EXPECT_EQ(help[0]["help_file"], (install_dir_ / "Ravelin.chm").string());
  // The window was open with the help page; closing it closed the help.
  EXPECT_EQ(Journaled("help_closed").size(), 1u);
}

TEST_F(NotesCheckTest, AFailedMailTestStopsTheSequence) {
  NotesEnv("Location", "Travel,2A6B");
  std::vector<std::string> lines = RunAutomatic("1345");
  EXPECT_EQ(TimesShown(), 1u);
  EXPECT_EQ(UserValue("Check1"), "OK");
  EXPECT_EQ(UserValue("Check3"), "");
  EXPECT_EQ(UserValue("Check4"), std::nullopt);
  EXPECT_EQ(UserValue("Check2"), std::nullopt);
  SCOPED_TRACE(Joined(lines));
  EXPECT_TRUE(HasRun(lines, {"Test Mail failed", "Error code 20", "", ""}));
  for (const std::string& line : lines) EXPECT_THAT(line, ::testing::Not(HasSubstr("URL")));
}

// A protected ID without the option fails with error code 3 (the failure
// table below); with it, the running client lends its unlocked ID.
TEST_F(NotesCheckTest, BothComTestsOpenAProtectedIdWhenTheClientSharesItsPassword) {
  Client([](notes::ClientState& client) {
    client.password_hash = notes::HashPassword("s3cret");
    client.share_password = true;
  });
  struct Row {
    const char* tests;
    std::vector<std::string> run;
  };
  const Row rows[] = {
      {"2", {"", "COM starts", "COM Init", "Test COM successfully", "Username:", kUser, ""}},
      {"5",
       {"COM Check starts", "COM starts", "COM Init", "Test COM successfully", "Username:", kUser,
        ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tests);
    std::vector<std::string> lines = RunAutomatic(row.tests);
    SCOPED_TRACE(Joined(lines));
    EXPECT_TRUE(HasRun(lines, row.run));
    EXPECT_EQ(UserValue("Check2"), "OK");
    EXPECT_EQ(TimesShown(), 0u);
  }
}

// Test 2 creates the Domino session as a caller bound to its interface
// does, test 5 by its ProgID: on Windows two different creation calls.
TEST_F(NotesCheckTest, TheTwoComTestsCreateTheSessionTwoDifferentWays) {
  const std::pair<const char*, const char*> rows[] = {{"2", "bound Lotus.NotesSession"},
                                                      {"5", "late Lotus.NotesSession"}};
  for (const auto& [tests, creation] : rows) {
    SCOPED_TRACE(tests);
    factory_->created.clear();
    RunAutomatic(tests);
    EXPECT_EQ(factory_->created, std::vector<std::string>{creation});
  }
}

using Desk = check_testing::CheckDesktopTest;
using Factory = check_testing::SelectiveFactory;

struct FailureCase {
  const char* name;
  const char* tests;
  std::function<void(check_testing::CheckDesktopTest&, check_testing::SelectiveFactory&)> setup;
  std::vector<std::string> run;  // consecutive protocol lines
  const char* help;
  const char* result;  // the registry value left empty
};

class NotesCheckFailureTest : public NotesCheckTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(NotesCheckFailureTest, ReportsTheFailureAndOpensItsHelpPage) {
  const FailureCase& row = GetParam();
  row.setup(*this, *factory_);
  std::vector<std::string> lines = RunAutomatic(row.tests);
  SCOPED_TRACE(Joined(lines));
  EXPECT_TRUE(HasRun(lines, row.run));
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(TimesShown(), 1u);
  EXPECT_THAT(HelpTopics(), ElementsAre(row.help));
  EXPECT_EQ(UserValue(row.result), "");
}

const FailureCase kFailures[] = {
    {"ComNotInstalled",
     "2",
     [](Desk& t, Factory&) { t.Client([](notes::ClientState& c) { c.com_installed = false; }); },
     {"", "Test COM failed", "Error code 2",
      "See the help file being started for more information.", ""},
     "Err_2.htm",
     "Check2"},
    {"ComIdWithPassword",
     "2",
     [](Desk& t, Factory&) {
       t.Client([](notes::ClientState& c) { c.password_hash = notes::HashPassword("s3cret"); });
     },
     {"", "COM starts", "COM Init", "Test COM failed", "Error code 3", ""},
     "Err_3.htm",
     "Check2"},
    {"LateBoundComNotInstalled",
     "5",
     [](Desk&, Factory& f) { f.refused.insert(kProgIdDominoSession); },
     {"", "COM Check starts", "Test COM failed", "Error code 2", ""},
     "Err_2.htm",
     "Check2"},
    {"LateBoundComIdWithPassword",
     "5",
     [](Desk& t, Factory&) {
       t.Client([](notes::ClientState& c) { c.password_hash = notes::HashPassword("s3cret"); });
     },
     {"COM Check starts", "COM starts", "COM Init", "Test COM failed", "Error code 3", ""},
     "Err_3.htm",
     "Check2"},
    {"MailWithoutClient",
     "3",
     [](Desk& t, Factory&) { t.Client([](notes::ClientState& c) { c.running = false; }); },
     {"", "Test Mail failed", "Error code 1", ""},
     "Err_1.htm",
     "Check3"},
    {"MailWithoutUserName",
     "3",
     [](Desk& t, Factory&) { t.Client([](notes::ClientState& c) { c.user = ""; }); },
     {"", "Test Mail failed", "Error code 2", ""},
     "Err_2.htm",
     "Check3"},
    {"MailWithoutAddressBook",
     "3",
     [](Desk& t, Factory&) { t.NotesEnv("Names", "other.nsf"); },
     {"Your local address book could not be found. Please contact your administrator.",
      "Your mail Database could not be found!", "Test Mail failed", "Error code 20", "", ""},
     "Err_21.htm",
     "Check3"},
    {"MailLocationNotFound",
     "3",
     [](Desk& t, Factory&) { t.NotesEnv("Location", "Travel,2A6B"); },
     {"Location not found: Travel", "Your mail Database could not be found!", "Test Mail failed",
      "Error code 20", "", ""},
     "Err_21.htm",
     "Check3"},
    {"MailDatabaseMissing",
     "3",
     [](Desk& t, Factory&) { t.RemoveDatabase("mail/jdoe.nsf", kMailServer); },
     {"Test Mail failed", "Error code 21",
      "Path of your mail database:", "CN=Hub/O=Acme!!mail/jdoe.nsf", ""},
     "Err_21.htm",
     "Check3"},
    {"MailWithoutWorkspace",
     "3",
     [](Desk&, Factory& f) { f.refused.insert(kProgIdNotesUIWorkspace); },
     {"", "Test Mail failed", "Error code 22", ""},
     "Err_1.htm",
     "Check3"},
    {"MailComposeFails",
     "3",
     [](Desk&, Factory& f) { f.compose_fails = true; },
     {"", "Test Mail failed", "Error code 23", "CN=Hub/O=Acme!!mail/jdoe.nsf", ""},
     "Err_21.htm",
     "Check3"},
    {"UrlWithoutClient",
     "4",
     [](Desk& t, Factory&) { t.Client([](notes::ClientState& c) { c.running = false; }); },
     {"", "Test URL failed", "Error code 1", ""},
     "Err_1.htm",
     "Check4"},
    {"UrlWithoutMailDatabase",
     "4",
     [](Desk& t, Factory&) { t.NotesEnv("Location", "Travel,2A6B"); },
     {"Your mail Database could not be found!", "Test URL failed", "Error code 21", ""},
     "Err_21.htm",
     "Check4"},
    // A mail database that does not open is the database's failure, not a
    // missing inbox.
    {"UrlMailDatabaseMissing",
     "4",
     [](Desk& t, Factory&) { t.RemoveDatabase("mail/jdoe.nsf", kMailServer); },
     {"", "Test URL failed", "Error code 21", ""},
     "Err_21.htm",
     "Check4"},
    {"UrlWithoutInbox",
     "4",
     [](Desk& t, Factory&) { t.Import("mail_noinbox.dxl", "mail/jdoe.nsf", kMailServer); },
     {"", "Test URL failed", "Inbox not found", ""},
     "Err_URL.htm",
     "Check4"},
};

INSTANTIATE_TEST_SUITE_P(Failures, NotesCheckFailureTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& row) {
                           return std::string(row.param.name);
                         });

TEST_F(NotesCheckTest, NoToTheInboxQuestionLeavesTheUrlResultEmpty) {
  Script(R"([{"msgbox": "no", "match": "inbox"}])");
  std::vector<std::string> lines = RunAutomatic("4");
  EXPECT_EQ(UserValue("Check4"), "");
  EXPECT_THAT(HelpTopics(), ElementsAre("Err_URL.htm"));
  EXPECT_EQ(TimesShown(), 1u);
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(lines[lines.size() - 2],
            "The test is successful, if your Notes client shows the inbox folder.");
}

TEST_F(NotesCheckTest, LocationLookup) {
  struct Row {
    const char* location;
    const char* names;
    std::string mail_path;  // what FindMailPath finds in OLE mode
    std::string message;    // the protocol line it leaves, if any
  };
  const Row rows[] = {
      // Jane Roe's "Office" comes first and is passed over; the user's own
      // matches in any letter case.
      {"Office,2A6A", "names.nsf", "CN=Hub/O=Acme!!mail/jdoe.nsf", ""},
      // Source "*" matches every user; MailType "1" makes it local.
      {"Island,2A6C", "names.nsf", "!!mail/jdoe.nsf", ""},
      // Only the first of two address books is opened.
      {"Office,2A6A", "names.nsf,other.nsf", "CN=Hub/O=Acme!!mail/jdoe.nsf", ""},
      {"Office,2A6A", "other.nsf,names.nsf", "",
       "Your local address book could not be found. Please contact your administrator."},
      {"Office,2A6A", "", "CN=Hub/O=Acme!!mail/jdoe.nsf", ""},
      {"Travel,2A6B", "names.nsf", "", "Location not found: Travel"},
      // No location name: nothing to look up, nothing to report.
      {"Office", "names.nsf", "", ""},
      {",2A6A", "names.nsf", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.location) + " / " + row.names);
    NotesEnv("Location", row.location);
    NotesEnv("Names", row.names);
    frmNotesCheck check(context_);
    ASSERT_TRUE(check.TestOle());
    check.txtOutput.SetText("");
    EXPECT_EQ(check.FindMailPath(false), row.mail_path);
    std::vector<std::string> expected = {""};
    if (!row.message.empty()) expected.push_back(row.message);
    EXPECT_THAT(Lines(check.txtOutput.Text()), ElementsAreArray(expected));
  }
}

TEST_F(NotesCheckTest, TheMailPathFromTheComSession) {
  frmNotesCheck check(context_);
  // Without the COM test there is no session to ask.
  EXPECT_EQ(check.FindMailPath(true), "");
  ASSERT_TRUE(check.TestCom());
  // The database's FilePath, as Notes spells it.
  EXPECT_EQ(check.FindMailPath(true), "CN=Hub/O=Acme!!mail\\jdoe.nsf");
  // An error is written into the protocol.
  NotesEnv("MailFile", "");
  check.txtOutput.SetText("");
  EXPECT_EQ(check.FindMailPath(true), "");
  EXPECT_THAT(Lines(check.txtOutput.Text()),
              ElementsAre("", "Notes error: no mail file is set in notes.ini"));
}

TEST_F(NotesCheckTest, WithoutTheLocationTheMailDatabaseComesFromTheComSession) {
  NotesEnv("Location", "Travel,2A6B");
  std::vector<std::string> lines = RunAutomatic("123");
  EXPECT_EQ(TimesShown(), 0u);
  EXPECT_EQ(UserValue("Check3"), "OK");
  SCOPED_TRACE(Joined(lines));
  EXPECT_TRUE(HasRun(lines, {"Location not found: Travel", "Location not found: Travel",
                             "Test Mail successfully"}));
}

TEST_F(NotesCheckTest, ALocalMailDatabaseGivesALinkWithoutServer) {
  NotesEnv("Location", "Island,2A6C");
  RunAutomatic("34");
  EXPECT_EQ(UserValue("Check3"), "OK");
  EXPECT_EQ(UserValue("Check4"), "OK");
  auto composed = Journaled("notes document composed");
  ASSERT_EQ(composed.size(), 1u);
  EXPECT_EQ(composed[0]["server"], "");
  auto opened = Journaled("shell_open");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["file"], std::string("notes:///") + kMailReplica + "/" + kInboxUnid);
  notes::ClientState client = notes::ReadClientState(paths_->NotesClient());
  ASSERT_TRUE(client.current_view);
  EXPECT_EQ(client.current_view->database.server, "");
  EXPECT_EQ(client.current_view->name, "($Inbox)");
}

TEST_F(NotesCheckTest, TheButtonsAskWhetherNotesRunsExceptTheComTest) {
  context_.check_run_mode = "DIALOG";
  Script(R"([
    {"form": "frmNotesCheck", "actions": [
      {"click": "Test1"}, {"click": "Test3"}, {"click": "Test2"}, {"click": "Test4"},
      {"click": "Test1"}, {"click": "cmdQuit"}]},
    {"msgbox": "no", "match": "Notes client run"},
    {"msgbox": "cancel", "match": "Notes client run"},
    {"msgbox": "yes", "match": "Notes client run"},
    {"msgbox": "yes", "match": "inbox"},
    {"msgbox": "yes", "match": "Notes client run"}
  ])");
  frmNotesCheck check(context_);
  check.Load();
  EXPECT_TRUE(check.Loaded());
  context_.ui().ShowModal(check);
  EXPECT_FALSE(check.Loaded());
  EXPECT_EQ(check.ClosedBy().by, "cmdQuit");
  // No and Cancel ran nothing; the COM test ran without a question.
  EXPECT_EQ(UserValue("Check1"), "OK");
  EXPECT_EQ(UserValue("Check2"), "OK");
  EXPECT_EQ(UserValue("Check3"), std::nullopt);
  EXPECT_EQ(UserValue("Check4"), "OK");
  auto boxes = Journaled("msgbox");
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0]["text"], "Does your Notes client run?");
  EXPECT_EQ(boxes[0]["title"], "Ravelin");
  EXPECT_EQ(boxes[0]["style"], mb::kYesNoCancel | mb::kQuestion);
  // Quit released the test COM session.
  EXPECT_EQ(check.TestComSession(), nullptr);
  EXPECT_EQ(TimesShown(), 1u);
  EXPECT_EQ(check.Caption(), "Ravelin: Interface Check");
}

TEST_F(NotesCheckTest, TheComSessionLastsFromOneButtonToTheNext) {
  frmNotesCheck check(context_);
  check.Test2_Click();
  auto session = check.TestComSession();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->UserName(), check_testing::kUser);
  check.Test1_Click();  // the default answer is Yes
  EXPECT_EQ(check.TestComSession(), session);
}

TEST_F(NotesCheckTest, ClosingTheWindowClosesTheHelpItOpened) {
  Client([](notes::ClientState& client) { client.com_installed = false; });
  frmNotesCheck check(context_);
  check.Load();
  EXPECT_FALSE(check.TestCom());
  EXPECT_TRUE(check.HelpWindowOpen());
  EXPECT_EQ(help_->OpenPages().size(), 1u);
  check.Unload();
  EXPECT_FALSE(check.HelpWindowOpen());
  EXPECT_THAT(help_->OpenPages(), IsEmpty());
  EXPECT_EQ(Journaled("help_closed").size(), 1u);
  // Without help open, closing asks the help system for nothing.
  frmNotesCheck other(context_);
  other.Load();
  other.Unload();
  EXPECT_EQ(Journaled("help_closed").size(), 1u);
}

TEST_F(NotesCheckTest, WhereTheHelpFileIsLookedFor) {
  struct Row {
    std::string main_dir;
    std::string program_dir;
    bool with_help_file;
    std::string expected;  // the help file shown; empty: none
  };
  std::string install = install_dir_.string();
  const Row rows[] = {
      {install + "/", "/nowhere", true, install + "/Ravelin.chm"},
      // Written on Windows: a trailing backslash.
      {install + "\\", "/nowhere", true, install + "/Ravelin.chm"},
      {install, "/nowhere", true, install + "/Ravelin.chm"},
      // Never a file of the current folder.
      {"Ravelin3/", install, true, ""},
      {"", install, true, install + "/Ravelin.chm"},
      {install + "/", install, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.main_dir + " | " + row.program_dir);
    context_.settings.MainDir = row.main_dir;
    environment_.program_dir = row.program_dir;
    if (!row.with_help_file) std::filesystem::remove(install_dir_ / "Ravelin.chm");
    std::size_t before = Journaled("help_topic").size();
    frmNotesCheck check(context_);
    check.ShowHelpTopic("Err_2.htm");
    auto shown = Journaled("help_topic");
    if (row.expected.empty()) {
      EXPECT_EQ(shown.size(), before);
      EXPECT_FALSE(check.HelpWindowOpen());
    } else {
      ASSERT_EQ(shown.size(), before + 1);
      EXPECT_EQ(shown.back()["help_file"], row.expected);
      EXPECT_EQ(shown.back()["found"], true);
      EXPECT_TRUE(check.HelpWindowOpen());
    }
  }
}

TEST_F(NotesCheckTest, TheBuiltInTextsAreTheInstalledOnes) {
  // Every test failing, then every test passing, once with the installed
  // resources and once without any: the protocol must read the same.
  auto protocol = [&](bool with_resources) {
    context_.strings = StringTable{};
    context_.settings.MainDir = with_resources ? install_dir_.string() + "/" : "/nowhere/";
    frmNotesCheck check(context_);
    check.Load();
    std::string captions = check.Caption() + "|" + check.cmdQuit.Caption();
    Client([](notes::ClientState& c) {
      c.running = false;
      c.com_installed = false;
    });
    check.TestOle();
    check.TestCom();
    check.TestComLateBound();
    check.TestMail();
    check.TestUrl();
    Client([](notes::ClientState& c) {
      c.running = true;
      c.com_installed = true;
    });
    NotesEnv("Location", "Travel,2A6B");
    check.TestMail();
    NotesEnv("Location", "Office,2A6A");
    check.TestOle();
    check.TestCom();
    check.TestMail();
    check.TestUrl();
    RemoveDatabase("mail/jdoe.nsf", kMailServer);
    check.TestMail();
    Import("mail.dxl", "mail/jdoe.nsf", kMailServer);
    return captions + check.txtOutput.Text();
  };
  std::string installed = protocol(true);
  std::string built_in = protocol(false);
  EXPECT_EQ(installed, built_in);
  EXPECT_THAT(installed, HasSubstr("Test URL failed"));
  EXPECT_THAT(installed, HasSubstr("Test COM successfully"));
}

}  // namespace
}  // namespace rv
