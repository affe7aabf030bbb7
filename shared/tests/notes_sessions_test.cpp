#include "shared/notes_sessions.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shared/automation_error.h"
#include "shared/context.h"
#include "shared/notes_component.h"
#include "shared/password_dialog.h"
#include "shared/settings.h"
#include "shared/testing/fake_platform.h"
#include "shared/testing/memory_registry.h"

namespace rv {
namespace {

[[noreturn]] void NotSupported() {
  throw AutomationError(438, "Object doesn't support this property or method");
}

// What the doubles below share: the client's notes.ini, the Domino ID's
// password, which ProgIDs cannot be created, and what was called.
struct NotesWorld {
  std::map<std::string, std::string> ini = {{"Location", "Office,1,2"}};
  std::string id_password;
  std::string user = "CN=John Doe/OU=Sales/O=Acme";
  std::set<std::string> missing;
  // The name of the OLE session call that throws ("" for none).
  std::string failing_call;

  std::map<std::string, int> created;
  std::vector<std::string> initialize_calls;
  std::vector<std::pair<std::string, std::string>> variables_set;
};

class FakeOleSession : public NotesSession {
 public:
  explicit FakeOleSession(NotesWorld& world) : world_(world) {}

  std::shared_ptr<NotesDatabase> CurrentDatabase() override { NotSupported(); }
  std::shared_ptr<NotesDatabase> GetDatabase(const std::string&, const std::string&) override {
    NotSupported();
  }
  std::string GetEnvironmentString(const std::string& name, bool is_system) override {
    Call("GetEnvironmentString");
    auto it = world_.ini.find(is_system ? name : "$" + name);
    return it == world_.ini.end() ? std::string() : it->second;
  }
  void SetEnvironmentVar(const std::string& name, const std::string& value) override {
    Call("SetEnvironmentVar");
    world_.variables_set.emplace_back(name, value);
    world_.ini["$" + name] = value;
  }
  std::shared_ptr<NotesName> CreateName(const std::string& name) override {
    Call("CreateName");
    if (name != world_.user) throw AutomationError(4000, "Not the session's user");
    return nullptr;
  }
  std::shared_ptr<NotesDateTime> CreateDateTime(const std::string& text) override {
    Call("CreateDateTime");
    if (text != "01/01/90") throw AutomationError(4000, "Unexpected date");
    return nullptr;
  }
  std::string UserName() override {
    Call("UserName");
    return world_.user;
  }

 private:
  void Call(const std::string& name) {
    if (world_.failing_call == name) throw AutomationError(4000, name + " failed in Notes");
  }
  NotesWorld& world_;
};

class FakeWorkspace : public NotesUIWorkspace {
 public:
  std::shared_ptr<NotesUIDocument> CURRENTDOCUMENT() override { NotSupported(); }
  std::shared_ptr<NotesUIView> CURRENTVIEW() override { NotSupported(); }
  std::shared_ptr<NotesUIDocument> COMPOSEDOCUMENT(const std::string&, const std::string&,
                                                   const std::string&) override {
    NotSupported();
  }
};

// Unlocks only with the ID's password; a wrong one throws, as Notes does.
class FakeDominoSession : public DominoSession {
 public:
  explicit FakeDominoSession(NotesWorld& world) : world_(world) {}

  void Initialize(const std::string& password) override {
    world_.initialize_calls.push_back(password);
    unlocked_ = password == world_.id_password;
    if (!unlocked_) throw AutomationError(4000, "Wrong Password");
  }
  std::string UserName() override { return unlocked_ ? world_.user : std::string(); }
  long NotesBuildVersion() override { NotSupported(); }
  std::shared_ptr<NotesDatabase> GetDatabase(const std::string&, const std::string&,
                                             bool) override {
    NotSupported();
  }
  std::shared_ptr<NotesDbDirectory> GetDbDirectory(const std::string&) override { NotSupported(); }
  ValueList Evaluate(const std::string&, NotesDocument*) override { NotSupported(); }
  void SetEnvironmentVar(const std::string&, const std::string&, bool) override { NotSupported(); }
  std::string GetEnvironmentString(const std::string&, bool) override { NotSupported(); }

 private:
  NotesWorld& world_;
  bool unlocked_ = false;
};

class FakeNotesFactory : public NotesFactory {
 public:
  explicit FakeNotesFactory(NotesWorld& world) : world_(world) {}

  std::shared_ptr<NotesAutomationObject> CreateObject(const std::string& prog_id) override {
    ++world_.created[prog_id];
    if (world_.missing.count(prog_id) != 0) {
      throw AutomationError(error_number::kCannotCreateObject,
                            "ActiveX component can't create object");
    }
    if (prog_id == kProgIdNotesSession) return std::make_shared<FakeOleSession>(world_);
    if (prog_id == kProgIdNotesUIWorkspace) return std::make_shared<FakeWorkspace>();
    if (prog_id == kProgIdDominoSession) return std::make_shared<FakeDominoSession>(world_);
    throw AutomationError(error_number::kCannotCreateObject,
                          "ActiveX component can't create object");
  }

 private:
  NotesWorld& world_;
};

// Seals by wrapping in a marker; only texts it made come back.
class MarkingSecretStore : public SecretStore {
 public:
  std::string Protect(const std::string& secret) override {
    if (fails) throw AutomationError(error_number::kFileAccess, "the key file is damaged");
    return "SEALED(" + secret + ")";
  }
  std::optional<std::string> Unprotect(const std::string& text) override {
    if (text.rfind("SEALED(", 0) != 0 || text.back() != ')') return std::nullopt;
    return text.substr(7, text.size() - 8);
  }
  bool fails = false;  // a damaged key file
};

// Only its object identity matters: the cached mail database.
class NoDatabase : public NotesDatabase {
 public:
  std::string Server() override { NotSupported(); }
  std::string FilePath() override { NotSupported(); }
  std::string ReplicaID() override { NotSupported(); }
  std::string Title() override { NotSupported(); }
  bool IsOpen() override { NotSupported(); }
  bool Open() override { NotSupported(); }
  std::shared_ptr<NotesView> GetView(const std::string&) override { NotSupported(); }
  std::shared_ptr<NotesDocument> GetProfileDocument(const std::string&,
                                                    const std::string&) override {
    NotSupported();
  }
  std::shared_ptr<NotesDocument> CreateDocument() override { NotSupported(); }
  std::shared_ptr<NotesDocument> GetDocumentByUNID(const std::string&) override { NotSupported(); }
  std::shared_ptr<NotesDocument> GetDocumentByID(const std::string&) override { NotSupported(); }
  std::shared_ptr<NotesOutline> GetOutline(const std::string&) override { NotSupported(); }
};

class NotesSessionsTest : public ::testing::Test {
 protected:
  NotesSessionsTest() {
    context_.platform.registry = &registry_;
    context_.platform.ui = &ui_;
    context_.platform.secrets = &secrets_;
    context_.platform.locale = &locale_;
    context_.platform.notes = &factory_;
    context_.strings.text = ".";  // no resource file: the English defaults
    context_.msgTitle = "Ravelin";
    context_.settings.MainDir = "/opt/Ravelin3/";
    registry_.CreateKey(Hive::kCurrentUser, kSettingsKey, nullptr);
  }

  // The dialog as the user fills it: `typed` and "Save password" ticked or
  // not, then OK; nullopt clicks Cancel.
  void AnswerDialog(std::optional<std::string> typed, bool save = false) {
    ui_.on_show_modal = [typed, save](Form& shown) {
      auto& dialog = dynamic_cast<frmPassword&>(shown);
      dialog.Load();
      if (!typed) {
        dialog.cmdCancel.UserClick();
        return;
      }
      dialog.txtPassword.UserType(*typed);
      dialog.cbPassword.UserSetValue(save);
      dialog.cmdOK.UserClick();
    };
  }

  std::string User(const char* name) {
    Value value;
    QueryValue(registry_, Hive::kCurrentUser, kSettingsKey, name, value);
    return value.IsEmpty() ? std::string("<absent>") : value.AsText();
  }

  NotesWorld world_;
  FakeNotesFactory factory_{world_};
  testing::MemoryRegistry registry_;
  testing::FakeUi ui_;
  MarkingSecretStore secrets_;
  testing::FixedLocale locale_ = testing::FixedLocale::Mdy();
  SharedContext context_;
};

// ---------------------------------------------------------------- the OLE channel

TEST_F(NotesSessionsTest, OpeningSavesTheLocationSetsTheHomeAndMakesTheSessionCurrent) {
  EXPECT_FALSE(NotesSessionIsCurrent(context_));

  ASSERT_TRUE(OpenNotesSession(context_));

  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_TRUE(context_.notes.ole_session);
  EXPECT_TRUE(context_.notes.ole_workspace);
  EXPECT_EQ(context_.notes.saved_location, "Office,1,2");
  using Set = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(world_.variables_set, (Set{{"RV_HOME", "/opt/Ravelin3/"}}));
  EXPECT_EQ(world_.ini["$RV_HOME"], "/opt/Ravelin3/");  // a user variable of the client
  EXPECT_TRUE(NotesSessionIsCurrent(context_));
  EXPECT_EQ(world_.created[kProgIdNotesSession], 1);
  EXPECT_EQ(world_.created[kProgIdDominoSession], 0);  // the COM channel is separate
}

TEST_F(NotesSessionsTest, ANewLocationMakesTheSessionStaleAndReopeningStartsAfresh) {
  ASSERT_TRUE(OpenNotesSession(context_));
  context_.notes.mail_database = std::make_shared<NoDatabase>();
  context_.notes.mail_database_looked_up = true;
  std::shared_ptr<NotesSession> first = context_.notes.ole_session;

  world_.ini["Location"] = "Home,3,4";
  EXPECT_FALSE(NotesSessionIsCurrent(context_));
  // The old location stays until the session is opened again.
  EXPECT_EQ(context_.notes.saved_location, "Office,1,2");

  ASSERT_TRUE(OpenNotesSession(context_));
  EXPECT_NE(context_.notes.ole_session, first);
  EXPECT_EQ(world_.created[kProgIdNotesSession], 2);
  EXPECT_EQ(world_.created[kProgIdNotesUIWorkspace], 2);
  EXPECT_EQ(context_.notes.saved_location, "Home,3,4");
  EXPECT_EQ(world_.variables_set.size(), 2u);
  EXPECT_EQ(world_.variables_set.back(),
            std::make_pair(std::string("RV_HOME"), context_.settings.MainDir));
  // The mail database of the old location is looked up again.
  EXPECT_FALSE(context_.notes.mail_database);
  EXPECT_FALSE(context_.notes.mail_database_looked_up);
  EXPECT_TRUE(NotesSessionIsCurrent(context_));
}

TEST_F(NotesSessionsTest, ALocationThatCannotBeReadIsNotCurrent) {
  ASSERT_TRUE(OpenNotesSession(context_));
  world_.failing_call = "GetEnvironmentString";
  EXPECT_FALSE(NotesSessionIsCurrent(context_));
  world_.failing_call.clear();
  EXPECT_TRUE(NotesSessionIsCurrent(context_));
  // Without the workspace the channel is not open, whatever the location.
  context_.notes.ole_workspace.reset();
  EXPECT_FALSE(NotesSessionIsCurrent(context_));
}

TEST_F(NotesSessionsTest, AFailingOpenShowsTheErrorAndLeavesTheChannelClosed) {
  struct Case {
    const char* name;
    const char* missing;       // a ProgID that cannot be created
    const char* failing_call;  // or an OLE session call that throws
    std::string shown;
  };
  const Case cases[] = {
      {"no client", kProgIdNotesUIWorkspace, "", "ActiveX component can't create object"},
      {"no session", kProgIdNotesSession, "", "ActiveX component can't create object"},
      {"user name", "", "UserName", "UserName failed in Notes"},
      {"name", "", "CreateName", "CreateName failed in Notes"},
      {"date", "", "CreateDateTime", "CreateDateTime failed in Notes"},
      {"location", "", "GetEnvironmentString", "GetEnvironmentString failed in Notes"},
      {"home", "", "SetEnvironmentVar", "SetEnvironmentVar failed in Notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    context_.notes = NotesSessions();
    ui_.messages.clear();
    world_.missing = {c.missing};
    world_.failing_call = c.failing_call;
    // An empty location is what a half-opened session would compare equal to.
    world_.ini.erase("Location");

    EXPECT_FALSE(OpenNotesSession(context_));

    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0], (testing::MessageBoxCall{c.shown, mb::kOkOnly, "Ravelin"}));
    world_.missing.clear();
    world_.failing_call.clear();
    EXPECT_FALSE(NotesSessionIsCurrent(context_));
  }
}

TEST_F(NotesSessionsTest, WithoutAnyNotesComponentTheOpenFailsWithTheCreationError) {
  context_.platform.notes = nullptr;
  EXPECT_FALSE(OpenNotesSession(context_));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "ActiveX component can't create object");
  EXPECT_FALSE(OpenComSession(context_));
  EXPECT_TRUE(context_.settings.COM);
}

// ---------------------------------------------------------------- the COM channel

using Calls = std::vector<std::string>;

TEST_F(NotesSessionsTest, ThePasswordTriedFollowsTheSettingsAndTheDialog) {
  enum class Dialog { kNone, kOk, kOkSaved, kCancel };
  struct Case {
    const char* name;
    std::string wp;
    std::string th;  // in memory, as loaded
    bool tablet;
    std::string id_password;
    Dialog dialog;
    std::string typed;
    // Expected:
    bool opened;
    Calls calls;
    int dialogs;
    std::string th_after;
    std::string registry_th;
    std::string registry_wp;
  };
  const Case cases[] = {
      {"no password asked, none needed",
       "",
       "",
       false,
       "",
       Dialog::kNone,
       "",
       true,
       {""},
       0,
       "",
       "<absent>",
       "P"},
      {"no password asked, one needed",
       "",
       "SEALED(pw)",
       false,
       "pw",
       Dialog::kNone,
       "",
       false,
       {"", ""},
       0,
       "SEALED(pw)",
       "<absent>",
       "P"},
      {"saved password right",
       "P",
       "SEALED(pw)",
       false,
       "pw",
       Dialog::kNone,
       "",
       true,
       {"pw"},
       0,
       "SEALED(pw)",
       "<absent>",
       "P"},
      {"saved password wrong, entered right and saved", "P", "SEALED(old)", false, "pw",
       Dialog::kOkSaved, "pw", true, Calls{"old", "pw"}, 1, "SEALED(pw)", "SEALED(pw)", "P"},
      {"saved password wrong, entered wrong too", "P", "SEALED(old)", false, "pw", Dialog::kOk,
       "bad", false, Calls{"old", "bad", ""}, 1, "", "", "P"},
      {"saved password of another key", "P", "E4E4E4", false, "pw", Dialog::kOk, "pw", true,
       Calls{"pw"}, 1, "", "", "P"},
      {"tablet without a saved password",
       "P",
       "",
       true,
       "",
       Dialog::kOk,
       "never",
       true,
       {""},
       0,
       "",
       "<absent>",
       "P"},
      {"tablet, the ID needs one",
       "P",
       "",
       true,
       "pw",
       Dialog::kOk,
       "never",
       false,
       {"", ""},
       0,
       "",
       "<absent>",
       "P"},
      {"entered for this run only",
       "P",
       "",
       false,
       "pw",
       Dialog::kOk,
       "pw",
       true,
       {"pw"},
       1,
       "",
       "",
       "P"},
      {"dialog cancelled",
       "P",
       "",
       false,
       "",
       Dialog::kCancel,
       "",
       true,
       {""},
       1,
       "",
       "<absent>",
       "P"},
      {"dialog cancelled, the ID needs one",
       "P",
       "",
       false,
       "pw",
       Dialog::kCancel,
       "",
       false,
       {"", ""},
       1,
       "",
       "<absent>",
       "P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    context_.notes = NotesSessions();
    world_.initialize_calls.clear();
    world_.id_password = c.id_password;
    registry_.DeleteKey(Hive::kCurrentUser, kSettingsKey);
    registry_.PutText(Hive::kCurrentUser, kSettingsKey, "WP", "P");
    context_.settings.WP = c.wp;
    context_.settings.TH = c.th;
    context_.settings.TabletPC = c.tablet;
    ui_.modal_count = 0;
    ui_.on_show_modal = nullptr;
    if (c.dialog == Dialog::kCancel) AnswerDialog(std::nullopt);
    if (c.dialog == Dialog::kOk || c.dialog == Dialog::kOkSaved) {
      AnswerDialog(c.typed, c.dialog == Dialog::kOkSaved);
    }

    EXPECT_EQ(OpenComSession(context_), c.opened);

    EXPECT_EQ(world_.initialize_calls, c.calls);
    EXPECT_EQ(ui_.modal_count, c.dialogs);
    EXPECT_EQ(context_.notes.com_initialised, c.opened);
    EXPECT_EQ(context_.notes.com_session != nullptr, c.opened);
    EXPECT_EQ(context_.settings.TH, c.th_after);
    EXPECT_EQ(User("TH"), c.registry_th);
    EXPECT_EQ(User("WP"), c.registry_wp);
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_FALSE(context_.settings.COM);
  }
}

TEST_F(NotesSessionsTest, AnOpenedSessionIsKeptAndAFailedOneIsTriedAgainLater) {
  world_.id_password = "pw";
  context_.settings.WP = "P";
  AnswerDialog("wrong");
  EXPECT_FALSE(OpenComSession(context_));
  EXPECT_EQ(world_.created[kProgIdDominoSession], 1);

  AnswerDialog("pw");
  EXPECT_TRUE(OpenComSession(context_));
  EXPECT_EQ(world_.created[kProgIdDominoSession], 2);
  EXPECT_EQ(ui_.modal_count, 2);

  world_.initialize_calls.clear();
  EXPECT_TRUE(OpenComSession(context_));
  EXPECT_EQ(world_.created[kProgIdDominoSession], 2);
  EXPECT_TRUE(world_.initialize_calls.empty());
  EXPECT_EQ(ui_.modal_count, 2);
}

TEST_F(NotesSessionsTest, AStoreThatCannotProtectThePasswordNeverBlocksTheLogin) {
  world_.id_password = "pw";
  context_.settings.WP = "P";
  secrets_.fails = true;
  AnswerDialog("pw", true);

  EXPECT_TRUE(OpenComSession(context_));

  EXPECT_EQ(world_.initialize_calls, (std::vector<std::string>{"pw"}));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text,
            "Your password could not be saved. It is used for this session only.\r\n"
            "the key file is damaged");
  EXPECT_EQ(context_.settings.TH, "");
  EXPECT_EQ(User("TH"), "<absent>");
  EXPECT_EQ(User("WP"), "P");
}

TEST_F(NotesSessionsTest, MissingDominoObjectsAreNotTriedAgainInTheRun) {
  world_.missing = {kProgIdDominoSession};
  EXPECT_FALSE(OpenComSession(context_));
  EXPECT_TRUE(context_.settings.COM);
  EXPECT_FALSE(context_.notes.com_initialised);

  world_.missing.clear();
  EXPECT_FALSE(OpenComSession(context_));
  EXPECT_EQ(world_.created[kProgIdDominoSession], 1);
  EXPECT_TRUE(ui_.messages.empty());   // silent: callers fall back
  EXPECT_EQ(User("COM"), "<absent>");  // for this run only
}

TEST_F(NotesSessionsTest, TheComChannelSwitchedOffInTheSettingsCreatesNothing) {
  registry_.PutText(Hive::kCurrentUser, kSettingsKey, "COM", "D");
  registry_.PutText(Hive::kCurrentUser, kSettingsKey, "WP", "P");
  context_.settings = LoadSettings(registry_, locale_);
  ASSERT_TRUE(context_.settings.COM);

  EXPECT_FALSE(OpenComSession(context_));

  EXPECT_TRUE(world_.created.empty());
  EXPECT_EQ(ui_.modal_count, 0);
}

}  // namespace
}  // namespace rv
