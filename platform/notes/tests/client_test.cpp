// The client side: objects by ProgID, the environment with its "$" rule,
// names and date-times, the UI state of client.xml, the Domino session and
// the client's main window.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/desktop/journal.h"
#include "platform/notes/client_state.h"
#include "platform/notes/dxl.h"
#include "platform/notes/notes_ini.h"
#include "platform/notes/notes_names.h"
#include "platform/notes/notes_windows.h"
#include "platform/notes/tests/notes_test_support.h"
#include "shared/automation_error.h"
#include "shared/notes_component.h"
#include "shared/testing/fake_platform.h"
#include "shared/testing/run_process.h"

namespace rv::notes {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ReadFile;

constexpr const char* kMemo = "A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1";

class ClientTest : public testing::NotesDesktopTest {
 protected:
  void SetUp() override {
    NotesDesktopTest::SetUp();
    Import("mail.dxl", "mail/jdoe.nsf");
  }
};

long CreateError(NotesFactory& factory, const std::string& prog_id) {
  try {
    factory.CreateObject(prog_id);
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Description(), "ActiveX component can't create object");
    return error.Number();
  }
  return 0;
}

TEST_F(ClientTest, ObjectsExistOnlyWhileTheClientRunsOrTheDominoObjectsAreInstalled) {
  struct Row {
    bool running, com;
    long ole, workspace, domino;
  };
  const Row rows[] = {
      {false, false, 429, 429, 429},
      {true, false, 0, 0, 429},
      {false, true, 429, 429, 0},
      {true, true, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.running) + std::to_string(row.com));
    Client([&](ClientState& client) {
      client.running = row.running;
      client.com_installed = row.com;
    });
    EXPECT_EQ(CreateError(*notes_, "Notes.NotesSession"), row.ole);
    EXPECT_EQ(CreateError(*notes_, "notes.notesuiworkspace"), row.workspace);
    EXPECT_EQ(CreateError(*notes_, "Lotus.NotesSession"), row.domino);
  }
  EXPECT_EQ(CreateError(*notes_, "Notes.Other"), 429);
}

TEST_F(ClientTest, EnvironmentFollowsTheDollarRule) {
  RunningClient();
  testing::WriteFile(paths_->NotesIni(), "[Notes]\r\nLocation=Office,852,x\r\n$Keep=1\r\n");
  auto session = CreateNotesSession(*notes_);
  auto domino = CreateDominoSession(*notes_);
  session->SetEnvironmentVar("RV_HOME", "/opt/ravelin");
  domino->SetEnvironmentVar("RVCommand", "OPEN", false);
  domino->SetEnvironmentVar("MailFile", "mail/jdoe.nsf", true);
  struct Row {
    const char* name;
    bool is_system;
    const char* value;
  };
  const Row rows[] = {
      {"Location", true, "Office,852,x"},  {"Location", false, ""},
      {"RV_HOME", false, "/opt/ravelin"},  {"RV_HOME", true, ""},
      {"$RV_HOME", true, "/opt/ravelin"},  {"rvcommand", false, "OPEN"},
      {"MailFile", true, "mail/jdoe.nsf"}, {"Keep", false, "1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(session->GetEnvironmentString(row.name, row.is_system), row.value);
    EXPECT_EQ(domino->GetEnvironmentString(row.name, row.is_system), row.value);
  }
  EXPECT_EQ(ReadFile(paths_->NotesIni()),
            "[Notes]\nLocation=Office,852,x\n$Keep=1\n$RV_HOME=/opt/ravelin\n$RVCommand=OPEN\n"
            "MailFile=mail/jdoe.nsf\n");
  session->SetEnvironmentVar("rv_home", "/other");
  EXPECT_EQ(NotesIni(paths_->NotesIni()).Get("$RV_HOME"), "/other");
  EXPECT_THROW(session->SetEnvironmentVar("A=B", "x"), AutomationError);
  EXPECT_THROW(session->SetEnvironmentVar("A", "line\nbreak"), AutomationError);
}

TEST(NotesNames, FormsAsNotesGivesThem) {
  struct Row {
    const char* name;
    const char* canonical;
    const char* abbreviated;
    const char* common;
  };
  const Row rows[] = {
      {"CN=John Doe/OU=Sales/O=Acme", "CN=John Doe/OU=Sales/O=Acme", "John Doe/Sales/Acme",
       "John Doe"},
      {"John Doe/Sales/Acme", "CN=John Doe/OU=Sales/O=Acme", "John Doe/Sales/Acme", "John Doe"},
      {"John Doe/Acme", "CN=John Doe/O=Acme", "John Doe/Acme", "John Doe"},
      {"John Doe/East/Sales/Acme/US", "CN=John Doe/OU=East/OU=Sales/O=Acme/C=US",
       "John Doe/East/Sales/Acme/US", "John Doe"},
      {"cn=Apps/o=Acme", "CN=Apps/O=Acme", "Apps/Acme", "Apps"},
      {"CN=Jane Roe/O=Acme@AcmeMail", "CN=Jane Roe/O=Acme@AcmeMail", "Jane Roe/Acme@AcmeMail",
       "Jane Roe"},
      {"John Doe", "John Doe", "John Doe", "John Doe"},
      {"  LocalDomainServers ", "LocalDomainServers", "LocalDomainServers", "LocalDomainServers"},
      {"John Doe <jdoe@acme.com>", "John Doe <jdoe@acme.com>", "John Doe <jdoe@acme.com>",
       "John Doe"},
      {"\"Doe, John\" <jdoe@acme.com>", "\"Doe, John\" <jdoe@acme.com>",
       "\"Doe, John\" <jdoe@acme.com>", "Doe, John"},
      {"jdoe@acme.com", "jdoe@acme.com", "jdoe@acme.com", "jdoe@acme.com"},
      {"", "", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NameForms forms = FormsOfName(row.name);
    EXPECT_EQ(forms.canonical, row.canonical);
    EXPECT_EQ(forms.abbreviated, row.abbreviated);
    EXPECT_EQ(forms.common, row.common);
  }
}

TEST_F(ClientTest, SessionNamesDatesAndDatabases) {
  RunningClient();
  Client([](ClientState& client) { client.current_database = DatabasePlace{"", "mail/jdoe.nsf"}; });
  auto session = CreateNotesSession(*notes_);
  EXPECT_EQ(session->UserName(), "CN=John Doe/OU=Sales/O=Acme");
  EXPECT_EQ(session->CreateName(session->UserName())->Common(), "John Doe");
  EXPECT_NEAR(session->CreateDateTime("01/01/90")->Value().serial, MakeDate(1990, 1, 1).serial,
              1e-9);
  EXPECT_THROW(session->CreateDateTime("no date"), AutomationError);
  EXPECT_EQ(session->CurrentDatabase()->FilePath(), "mail\\jdoe.nsf");
  auto missing = session->GetDatabase("", "names.nsf");
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->IsOpen());
  EXPECT_FALSE(std::filesystem::exists(notes_->DatabaseFile("", "names.nsf")));
  Client([](ClientState& client) { client.current_database.reset(); });
  EXPECT_EQ(session->CurrentDatabase(), nullptr);
}

TEST_F(ClientTest, TheUIWorkspaceShowsWhatClientXmlHoldsOpen) {
  RunningClient();
  auto workspace = CreateNotesUIWorkspace(*notes_);
  EXPECT_EQ(workspace->CURRENTVIEW(), nullptr);
  EXPECT_EQ(workspace->CURRENTDOCUMENT(), nullptr);
  Client([](ClientState& client) {
    client.current_view =
        ClientState::View{{"", "mail/jdoe.nsf"},
                          "People",
                          {"E5E5E5E5E5E5E5E5E5E5E5E5E5E5E5E5", "C3C3C3C3C3C3C3C3C3C3C3C3C3C3C3C3"}};
    client.current_document = ClientState::Document{
        {"", "mail/jdoe.nsf"}, kMemo, ClientState::Browser{"https://x.example/", "X"}};
  });
  auto view = workspace->CURRENTVIEW();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->VIEWNAME(), "People");
  EXPECT_EQ(view->View()->Parent()->FilePath(), "mail\\jdoe.nsf");
  auto selected = view->Documents();
  ASSERT_EQ(selected->Count(), 2);
  EXPECT_EQ(selected->GetNthDocument(1)->GetItemValue("LastName"), ValueList{Value("Miller")});
  EXPECT_EQ(selected->GetNthDocument(2)->GetItemValue("LastName"), ValueList{Value("Millerson")});

  auto document = workspace->CURRENTDOCUMENT();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->Document()->GetItemValue("Form"), ValueList{Value("Memo")});
  // The window keeps its back-end document.
  document->Document()->ReplaceItemValue("Form", {Value("Reply")});
  EXPECT_EQ(document->Document()->GetItemValue("Form"), ValueList{Value("Reply")});
  auto browser = document->GetObject("Browser");
  EXPECT_EQ(browser->LOCATIONURL(), "https://x.example/");
  EXPECT_EQ(browser->LOCATIONNAME(), "X");
  EXPECT_EQ(browser->Document()->Title(), "X");
  EXPECT_THROW(document->GetObject("Other"), AutomationError);

  Client([](ClientState& client) { client.current_document->browser.reset(); });
  EXPECT_THROW(workspace->CURRENTDOCUMENT()->GetObject("Browser"), AutomationError);
  // A window whose view design is gone: it still knows its database, which
  // no longer finds the view.
  Client([](ClientState& client) { client.current_view->name = "Gone"; });
  auto gone = workspace->CURRENTVIEW()->View();
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->Parent()->FilePath(), "mail\\jdoe.nsf");
  EXPECT_EQ(gone->Parent()->GetView("Gone"), nullptr);
  EXPECT_EQ(gone->GetFirstDocument(), nullptr);
}

TEST_F(ClientTest, AComposedDocumentStaysInItsWindowUntilSomethingSavesIt) {
  RunningClient();
  std::filesystem::path file = notes_->DatabaseFile("", "mail/jdoe.nsf");
  const std::string before = ReadFile(file);
  auto workspace = CreateNotesUIWorkspace(*notes_);
  EXPECT_EQ(workspace->COMPOSEDOCUMENT("", "missing.nsf", "Memo"), nullptr);
  auto composed = workspace->COMPOSEDOCUMENT("", "mail/jdoe.nsf", "Memo");
  ASSERT_NE(composed, nullptr);
  std::string unid = composed->Document()->UniversalID();
  EXPECT_EQ(composed->Document()->GetItemValue("Form"), ValueList{Value("Memo")});
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_THROW(FreshStandIn()->OpenDatabase("", "mail/jdoe.nsf")->GetDocumentByUNID(unid),
               AutomationError);

  ClientState client = ReadClientState(paths_->NotesClient());
  ASSERT_EQ(client.composed.size(), 1u);
  EXPECT_EQ(client.composed[0].form, "Memo");
  EXPECT_EQ(client.composed[0].unid, unid);
  EXPECT_EQ(client.composed[0].database.path, "mail\\jdoe.nsf");
  ASSERT_TRUE(client.current_document);
  EXPECT_EQ(client.current_document->unid, unid);
  auto entries = desktop::Journal(paths_->Journal()).Read();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back()["event"], "notes document composed");
  EXPECT_EQ(entries.back()["form"], "Memo");
  EXPECT_EQ(entries.back()["unid"], unid);

  // The next program finds the window with the new, unsaved memo.
  auto current = CreateNotesUIWorkspace(*FreshStandIn())->CURRENTDOCUMENT();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->Document()->UniversalID(), unid);
  EXPECT_EQ(current->Document()->GetItemValue("Form"), ValueList{Value("Memo")});
  EXPECT_FALSE(current->Document()->HasItem("Subject"));

  // Saved, it is the database's document.
  auto other = FreshStandIn();
  auto window = CreateNotesUIWorkspace(*other)->CURRENTDOCUMENT();
  window->Document()->ReplaceItemValue("Subject", {Value("Saved")});
  window->Document()->CopyToDatabase(*other->OpenDatabase("", "mail/jdoe.nsf"));
  EXPECT_EQ(CreateNotesUIWorkspace(*FreshStandIn())
                ->CURRENTDOCUMENT()
                ->Document()
                ->GetItemValue("Subject"),
            ValueList{Value("Saved")});
}

TEST_F(ClientTest, CreateDateTimeReadsTheCommonSeparatorsInTheRegionalOrder) {
  RunningClient();
  rv::testing::FixedLocale german = rv::testing::FixedLocale::Dmy();
  NotesStandIn in_german(*paths_, german, clock_);
  struct Row {
    const char* text;
    DateTime mdy;  // serial 0: refused
    DateTime dmy;
  };
  const DateTime none{};
  const Row rows[] = {
      {"01/01/90", MakeDate(1990, 1, 1), MakeDate(1990, 1, 1)},
      {"01.01.1990", MakeDate(1990, 1, 1), MakeDate(1990, 1, 1)},
      {"1-1-90", MakeDate(1990, 1, 1), MakeDate(1990, 1, 1)},
      {"12/24/26", MakeDate(2026, 12, 24), none},
      {"24.12.26", none, MakeDate(2026, 12, 24)},
      {"5/1/2026", MakeDate(2026, 5, 1), MakeDate(2026, 1, 5)},
      {"2026-12-24", MakeDate(2026, 12, 24), MakeDate(2026, 12, 24)},
      {"24.12.2026 09:30", none, MakeDateTime({2026, 12, 24, 9, 30, 0})},
      {"01/01.90", none, none},
      {"13.13.90", none, none},
      {"01 01 90", none, none},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    for (NotesStandIn* notes : {notes_.get(), &in_german}) {
      DateTime expected = notes == notes_.get() ? row.mdy : row.dmy;
      auto session = CreateNotesSession(*notes);
      if (expected == none) {
        try {
          session->CreateDateTime(row.text);
          ADD_FAILURE() << "read as a date";
        } catch (const AutomationError& error) {
          EXPECT_THAT(error.Description(), HasSubstr("Unable to interpret time or date"));
        }
      } else {
        EXPECT_NEAR(session->CreateDateTime(row.text)->Value().serial, expected.serial, 1e-9);
      }
    }
  }
}

TEST_F(ClientTest, InitializeChecksThePasswordOfTheUserId) {
  RunningClient();
  Client([](ClientState& client) {
    client.password_hash = HashPassword("s3cret");
    client.build = 450;
  });
  EXPECT_THAT(ReadFile(paths_->NotesClient()), ::testing::Not(HasSubstr("s3cret")));
  auto domino = CreateDominoSession(*notes_);
  EXPECT_EQ(domino->UserName(), "");
  EXPECT_THROW(domino->NotesBuildVersion(), AutomationError);
  EXPECT_THROW(domino->GetDatabase("", "mail/jdoe.nsf", false), AutomationError);
  const char* wrong[] = {"", "S3cret", "s3cret ", "secret"};
  for (const char* password : wrong) {
    SCOPED_TRACE(password);
    try {
      domino->Initialize(password);
      ADD_FAILURE() << "accepted";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.Number(), notes_error::kWrongPassword);
      EXPECT_THAT(error.Description(), HasSubstr("Wrong Password"));
    }
    EXPECT_EQ(domino->UserName(), "");
  }
  domino->Initialize("s3cret");
  EXPECT_EQ(domino->UserName(), "CN=John Doe/OU=Sales/O=Acme");
  EXPECT_EQ(domino->NotesBuildVersion(), 450);
  // An ID without a password opens with any.
  Client([](ClientState& client) { client.password_hash.clear(); });
  auto other = CreateDominoSession(*notes_);
  other->Initialize("");
  EXPECT_EQ(other->UserName(), "CN=John Doe/OU=Sales/O=Acme");
}

TEST_F(ClientTest, ARunningClientThatSharesItsPasswordLendsTheIdToASessionWithoutOne) {
  RunningClient();
  const std::string hash = HashPassword("s3cret");
  struct Row {
    const char* name;
    bool share, running;
    const char* password;
    bool opens;
  };
  const Row rows[] = {
      {"shared, empty password", true, true, "", true},
      {"shared, right password", true, true, "s3cret", true},
      {"shared, wrong password is still checked", true, true, "wrong", false},
      {"shared, but the client does not run", true, false, "", false},
      {"not shared", false, true, "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Client([&](ClientState& client) {
      client.password_hash = hash;
      client.share_password = row.share;
      client.running = row.running;
    });
    auto domino = CreateDominoSession(*notes_);
    try {
      domino->Initialize(row.password);
      EXPECT_TRUE(row.opens);
    } catch (const AutomationError& error) {
      EXPECT_FALSE(row.opens);
      EXPECT_EQ(error.Number(), notes_error::kWrongPassword);
    }
    EXPECT_EQ(domino->UserName(), row.opens ? "CN=John Doe/OU=Sales/O=Acme" : "");
  }
  // The option is kept in client.xml.
  Client([](ClientState& client) { client.share_password = true; });
  EXPECT_TRUE(ReadClientState(paths_->NotesClient()).share_password);
  Client([](ClientState& client) { client.share_password = false; });
  EXPECT_FALSE(ReadClientState(paths_->NotesClient()).share_password);
}

TEST_F(ClientTest, DominoEvaluatesFormulasAndOpensTheMailDatabase) {
  RunningClient();
  testing::WriteFile(paths_->NotesIni(), "[Notes]\nMailServer=\nMailFile=mail/jdoe.nsf\n");
  auto domino = CreateDominoSession(*notes_);
  domino->Initialize("");
  auto mail = domino->GetDbDirectory("")->OpenMailDatabase();
  ASSERT_TRUE(mail->IsOpen());
  EXPECT_EQ(mail->FilePath(), "mail\\jdoe.nsf");
  auto memo = mail->GetDocumentByUNID(kMemo);
  EXPECT_EQ(domino->Evaluate("Subject + \"!\"", memo.get()),
            ValueList{Value("Quarterly figures!")});
  EXPECT_EQ(domino->Evaluate("@Elements(SendTo)", memo.get()), ValueList{Value(2.0)});
  EXPECT_EQ(domino->Evaluate("\"a\" : \"b\"", nullptr), (ValueList{Value("a"), Value("b")}));
  try {
    domino->Evaluate("Subject +", memo.get());
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), notes_error::kFormula);
  }
  testing::WriteFile(paths_->NotesIni(), "[Notes]\nMailFile=mail/nobody.nsf\n");
  EXPECT_THROW(domino->GetDbDirectory("")->OpenMailDatabase(), AutomationError);
}

TEST_F(ClientTest, TheMainWindowFollowsTheClient) {
  NotesWindowProvider windows(*paths_);
  EXPECT_TRUE(windows.Windows().empty());
  EXPECT_FALSE(windows.ShowMaximized(0x4e07));
  RunningClient();
  auto listed = windows.Windows();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].class_name, "SWT_Window0");
  EXPECT_THAT(listed[0].title, HasSubstr("IBM Lotus Notes"));
  EXPECT_FALSE(windows.SetForeground(listed[0].handle + 1));
  EXPECT_TRUE(windows.ShowMaximized(listed[0].handle));
  EXPECT_TRUE(windows.SetForeground(listed[0].handle));
  ClientState client = ReadClientState(paths_->NotesClient());
  EXPECT_TRUE(client.maximized);
  EXPECT_TRUE(client.foreground);
  std::vector<std::string> events;
  for (const auto& entry : desktop::Journal(paths_->Journal()).Read()) {
    events.push_back(entry["event"]);
  }
  EXPECT_THAT(events, ElementsAre("window maximized", "window activated"));
  Client([](ClientState& state) { state.window_style = "classic"; });
  EXPECT_EQ(windows.Windows()[0].class_name, "NOTES");
}

TEST_F(ClientTest, ADamagedClientFileIsAClearError) {
  testing::WriteFile(paths_->NotesClient(), "<client running='yes'>\n<ui>\n</client>");
  try {
    notes_->CreateObject("Notes.NotesSession");
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& error) {
    EXPECT_THAT(error.Description(), HasSubstr("client.xml"));
    EXPECT_THAT(error.Description(), HasSubstr("line 3"));
  }
}

TEST(ClientStateFile, NumbersOutOfRangeAreRefusedNotCut) {
  struct Case {
    const char* client;
    const char* message;  // empty: read as written
  };
  const Case cases[] = {
      {"<client build='2147483647'/>", ""},
      {"<client build='2147483648'/>", "'build' must be a whole number from 0 to 2147483647"},
      {"<client build='99999999999999999999'/>", "'build' must be a whole number"},
      {"<client build='-1'/>", "'build' must be a whole number"},
      {"<client build='405x'/>", "not \"405x\""},
      {"<client build=''/>", "'build' must be a whole number"},
      {"<client><window handle='9223372036854775807'/></client>", ""},
      {"<client><window handle='9223372036854775808'/></client>",
       "'handle' must be a whole number"},
  };
  rv::testing::TempFolder folder("client-numbers");
  std::filesystem::path file = folder.Path() / "client.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client);
    testing::WriteFile(file, c.client);
    if (std::string(c.message).empty()) {
      EXPECT_NO_THROW(ReadClientState(file));
      continue;
    }
    try {
      ReadClientState(file);
      ADD_FAILURE() << "read";
    } catch (const AutomationError& error) {
      EXPECT_THAT(error.Description(), HasSubstr("client.xml is damaged"));
      EXPECT_THAT(error.Description(), HasSubstr(c.message));
    }
  }
}

}  // namespace
}  // namespace rv::notes
