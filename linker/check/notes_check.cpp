#include "linker/check/notes_check.h"

#include "shared/automation_error.h"
#include "shared/files.h"
#include "shared/helpers.h"
#include "shared/notes_component.h"
#include "shared/settings.h"
#include "shared/strings.h"

namespace rv {

namespace {

constexpr const char* kSection = "frmNotesCheck";
constexpr const char* kCrLf = "\r\n";
constexpr const char* kHelpFile = "Ravelin.chm";

// Creates an automation object of the given kind; null when it cannot be
// created (the error is cleared, as every test expects).
// `bound`: created as a caller bound to the class's interface does, not by
// the ProgID's late binding.
template <typename T>
std::shared_ptr<T> TryCreate(SharedContext& context, const char* prog_id, bool bound = false) {
  if (context.platform.notes == nullptr) return nullptr;
  std::shared_ptr<T> object;
  IgnoreErrors([&] {
    NotesFactory& factory = *context.platform.notes;
    object = std::dynamic_pointer_cast<T>(bound ? factory.CreateBound(prog_id)
                                                : factory.CreateObject(prog_id));
  });
  return object;
}

// The first value of an item as text.
std::string FirstText(SharedContext& context, NotesDocument& document, const std::string& item) {
  ValueList values = document.GetItemValue(item);
  if (values.empty()) return "";
  const Value& first = values.front();
  if (first.IsText()) return first.AsText();
  if (first.IsEmpty()) return "";
  if (context.platform.locale == nullptr) {
    throw AutomationError(error_number::kTypeMismatch, "Type mismatch");
  }
  return ToText(first, *context.platform.locale);
}

std::string UserNameOf(DominoSession& session) {
  std::string name;
  IgnoreErrors([&] { name = session.UserName(); });
  return name;
}

}  // namespace

frmNotesCheck::frmNotesCheck(CheckContext& context) : Form("frmNotesCheck"), context_(context) {
  SetSize(7800, 6000);
  txtOutput.SetLocked(true);
  txtOutput.SetHeight(4200);
  Row({&txtOutput});
  Row({&Test1, &Test2, &Test3, &Test4, &cmdQuit}, RowStyle::kFlow);
  SetCancelButton(&cmdQuit);
  Test1.OnClick([this] { Test1_Click(); });
  Test2.OnClick([this] { Test2_Click(); });
  Test3.OnClick([this] { Test3_Click(); });
  Test4.OnClick([this] { Test4_Click(); });
  cmdQuit.OnClick([this] { cmdQuit_Click(); });
}

void frmNotesCheck::Form_Load() {
  txtOutput.SetText("");
  SetCaption(GetString(context_, kSection, "Caption", 0, "Ravelin: Interface Check"));
  Test1.SetCaption("Test 1 (OLE)");
  Test2.SetCaption("Test 2 (COM)");
  Test3.SetCaption("Test 3 (User)");
  Test4.SetCaption("Test 4 (URL)");
  cmdQuit.SetCaption(GetString(context_, kSection, "CaptionQuit", 0, "Quit"));
  if (context_.platform.ui != nullptr) CentreOnScreen(context_.ui().Screen());

  if (context_.check_run_mode == "AUTO") {
    if (RunAutomaticSequence()) {
      Unload();
    } else {
      // The user must see why: the protocol and the buttons to try again.
      context_.ui().ShowModal(*this);
    }
  }
}

void frmNotesCheck::Form_Unload() { ShowHelpTopic(""); }

bool frmNotesCheck::RunAutomaticSequence() {
  const std::string& tests = context_.check_tests;
  auto listed = [&](char digit) { return tests.find(digit) != std::string::npos; };
  bool passed = true;
  if (listed('1')) passed = TestOle();
  if (passed && listed('2')) passed = TestCom();
  if (passed && listed('3')) passed = TestMail();
  if (passed && listed('4')) passed = TestUrl();
  if (passed && listed('5')) passed = TestComLateBound();
  return passed;
}

// ---------------------------------------------------------------- buttons

bool frmNotesCheck::AskNotesRunning() {
  std::string text =
      GetString(context_, "msg", "msgIsRunningNotes", 0, "Does your Notes client run?");
  std::string title = GetString(context_, "msg", "msgTitle", 0, "Ravelin");
  return context_.ui().MessageBox(text, mb::kYesNoCancel | mb::kQuestion, title) == answer::kYes;
}

void frmNotesCheck::Test1_Click() {
  if (AskNotesRunning()) TestOle();
}

void frmNotesCheck::Test2_Click() { TestCom(); }

void frmNotesCheck::Test3_Click() {
  if (AskNotesRunning()) TestMail();
}

void frmNotesCheck::Test4_Click() {
  if (AskNotesRunning()) TestUrl();
}

void frmNotesCheck::cmdQuit_Click() {
  test_com_session_.reset();
  Unload();
}

// ---------------------------------------------------------------- protocol

void frmNotesCheck::Append(const std::string& text) {
  txtOutput.SetText(txtOutput.Text() + kCrLf + text);
}

void frmNotesCheck::AppendLine(const std::string& key, const std::string& default_text) {
  Append(default_text.empty() ? key : GetString(context_, kSection, key, 0, default_text));
}

void frmNotesCheck::AppendMessageLine(const std::string& key, const std::string& default_text) {
  Append(default_text.empty() ? key : GetString(context_, "msg", key, 0, default_text));
}

void frmNotesCheck::WriteResult(const char* value_name, const std::string& result) {
  SetValueCreatingKey(context_.registry(), Hive::kCurrentUser, kSettingsKey, value_name,
                      Value(result));
}

// ---------------------------------------------------------------- help

void frmNotesCheck::ShowHelpTopic(const std::string& topic) {
  HelpViewer* help = context_.platform.help;
  if (!topic.empty()) {
    std::string file;
    if (!context_.settings.MainDir.empty()) {
      file = InstallationPath(context_.settings.MainDir, {kHelpFile}).value_or("");
    } else if (context_.platform.environment != nullptr) {
      file = JoinPath(context_.platform.environment->ProgramDir(), kHelpFile);
    }
    if (file.empty() || help == nullptr || !FileExists(file)) return;
    help->ShowTopic(file, topic);
    help_window_open_ = true;
  } else if (help_window_open_) {
    help_window_open_ = false;
    if (help != nullptr) help->CloseAll();
  }
}

// ---------------------------------------------------------------- tests

bool frmNotesCheck::CreateTestOleSession() {
  // A session left over from an earlier test must not pass for a new one.
  test_ole_session_ = TryCreate<NotesSession>(context_, kProgIdNotesSession);
  return test_ole_session_ != nullptr;
}

bool frmNotesCheck::TestOle() {
  WriteResult("Check1", "");
  if (!CreateTestOleSession()) {
    AppendLine("OLEFailed", "Test OLE failed");
    AppendLine("Err1", "Error code 1");
    AppendLine("", "");
    ShowHelpTopic("Err_1.htm");
    return false;
  }
  std::string user;
  IgnoreErrors([&] { user = test_ole_session_->UserName(); });
  AppendLine("OLESuccess", "Test OLE successfully");
  AppendLine("Username", "Username:");
  AppendLine(user, "");
  AppendLine("", "");
  WriteResult("Check1", "OK");
  return true;
}

bool frmNotesCheck::TestCom() {
  WriteResult("Check2", "");
  test_com_session_ = TryCreate<DominoSession>(context_, kProgIdDominoSession, true);
  if (!test_com_session_) {
    AppendLine("COMFailed", "Test COM failed");
    AppendLine("Err2", "Error code 2");
    AppendLine("HelpLink", "See the help file being started for more information.");
    AppendLine("", "");
    ShowHelpTopic("Err_2.htm");
    return false;
  }
  return InitializeComTest(*test_com_session_, false);
}

bool frmNotesCheck::TestComLateBound() {
  WriteResult("Check2", "");
  AppendLine("COMCheckStart", "COM Check starts");
  auto session = TryCreate<DominoSession>(context_, kProgIdDominoSession);
  if (!session) {
    AppendLine("COMFailed", "Test COM failed");
    AppendLine("Err2", "Error code 2");
    AppendLine("", "");
    ShowHelpTopic("Err_2.htm");
    return false;
  }
  return InitializeComTest(*session, true);
}

// The common end of both COM tests: the empty password (the late-bound test
// passes no argument at all), then the user name.
bool frmNotesCheck::InitializeComTest(DominoSession& session, bool late_bound) {
  AppendLine("COMStart", "COM starts");
  IgnoreErrors([&] {
    if (late_bound) {
      session.InitializeWithoutArguments();
    } else {
      session.Initialize("");
    }
  });
  AppendLine("COMInit", "COM Init");
  std::string user = UserNameOf(session);
  if (user.empty()) {
    AppendLine("COMFailed", "Test COM failed");
    AppendLine("Err3", "Error code 3");
    AppendLine("", "");
    ShowHelpTopic("Err_3.htm");
    return false;
  }
  AppendLine("COMSuccess", "Test COM successfully");
  AppendLine("Username", "Username:");
  AppendLine(user, "");
  AppendLine("", "");
  WriteResult("Check2", "OK");
  return true;
}

bool frmNotesCheck::TestMail() {
  WriteResult("Check3", "");
  auto fail = [&](const char* code_key, const char* code_text) {
    AppendLine("MailFailed", "Test Mail failed");
    AppendLine(code_key, code_text);
  };
  if (!CreateTestOleSession()) {
    fail("Err1", "Error code 1");
    AppendLine("", "");
    ShowHelpTopic("Err_1.htm");
    return false;
  }
  std::string user;
  IgnoreErrors([&] { user = test_ole_session_->UserName(); });
  if (user.empty()) {
    fail("Err2", "Error code 2");
    AppendLine("", "");
    ShowHelpTopic("Err_2.htm");
    return false;
  }

  std::string mail_path = FindMailPath(false);
  std::shared_ptr<NotesDatabase> database = OpenMailDatabase();
  if (!database) {
    fail("Err20", "Error code 20");
    AppendLine(mail_path, "");
    AppendLine("", "");
    ShowHelpTopic("Err_21.htm");
    return false;
  }
  bool open = false;
  IgnoreErrors([&] { open = database->IsOpen() || database->Open(); });
  if (!open) {
    fail("Err21", "Error code 21");
    AppendLine("PathMail", "Path of your mail database:");
    AppendLine(mail_path, "");
    AppendLine("", "");
    ShowHelpTopic("Err_21.htm");
    return false;
  }

  auto workspace = TryCreate<NotesUIWorkspace>(context_, kProgIdNotesUIWorkspace);
  if (!workspace) {
    fail("Err22", "Error code 22");
    AppendLine("", "");
    ShowHelpTopic("Err_1.htm");
    return false;
  }
  std::shared_ptr<NotesUIDocument> memo;
  IgnoreErrors(
      [&] { memo = workspace->COMPOSEDOCUMENT(database->Server(), database->FilePath(), "Memo"); });
  if (!memo) {
    fail("Err23", "Error code 23");
    AppendLine(mail_path, "");
    AppendLine("", "");
    ShowHelpTopic("Err_21.htm");
    return false;
  }
  AppendLine("MailSuccess", "Test Mail successfully");
  AppendLine("InboxShow", "Your Notes client should show a new mail.");
  AppendLine("", "");
  WriteResult("Check3", "OK");
  return true;
}

bool frmNotesCheck::TestUrl() {
  WriteResult("Check4", "");
  if (!CreateTestOleSession()) {
    AppendLine("URLFailed", "Test URL failed");
    AppendLine("Err1", "Error code 1");
    AppendLine("", "");
    ShowHelpTopic("Err_1.htm");
    return false;
  }
  std::shared_ptr<NotesDatabase> database = OpenMailDatabase();
  // A database that does not open has no inbox to show; it is the mail
  // database that failed, not the link.
  bool open = false;
  if (database) IgnoreErrors([&] { open = database->IsOpen() || database->Open(); });
  if (!open) {
    AppendLine("URLFailed", "Test URL failed");
    AppendLine("Err21", "Error code 21");
    AppendLine("", "");
    ShowHelpTopic("Err_21.htm");
    return false;
  }
  std::shared_ptr<NotesView> inbox;
  IgnoreErrors([&] { inbox = database->GetView("($Inbox)"); });
  if (!inbox) {
    AppendLine("URLFailed", "Test URL failed");
    AppendLine("InboxNotFound", "Inbox not found");
    AppendLine("", "");
    ShowHelpTopic("Err_URL.htm");
    return false;
  }

  std::string server;
  std::string replica;
  std::string view;
  IgnoreErrors([&] {
    std::string full = database->Server();
    if (!full.empty()) server = test_ole_session_->CreateName(full)->Common();
  });
  IgnoreErrors([&] { replica = database->ReplicaID(); });
  IgnoreErrors([&] { view = inbox->UniversalID(); });
  std::string link = "notes://" + server + "/" + replica + "/" + view;
  if (context_.platform.shell != nullptr) {
    ShellRequest request;
    request.verb = "open";
    request.file = link;
    request.show = ShowState::kHidden;
    context_.platform.shell->Open(request);
  }

  AppendLine("InboxShow", "The test is successful, if your Notes client shows the inbox folder.");
  AppendLine("", "");
  std::string question =
      GetString(context_, kSection, "InboxQuestion", 0, "Do your Notes client shows the inbox ?");
  if (context_.ui().MessageBox(question, mb::kYesNo | mb::kQuestion, "Ravelin") == answer::kYes) {
    WriteResult("Check4", "OK");
    return true;
  }
  ShowHelpTopic("Err_URL.htm");
  return false;
}

// ---------------------------------------------------------------- mail database

std::string frmNotesCheck::FindMailPath(bool use_com) {
  if (use_com) {
    if (!test_com_session_) return "";
    try {
      std::shared_ptr<NotesDatabase> mail =
          test_com_session_->GetDbDirectory("")->OpenMailDatabase();
      if (!mail) return "";
      return mail->Server() + "!!" + mail->FilePath();
    } catch (const AutomationError& error) {
      AppendLine(error.Description(), "");
      return "";
    }
  }

  if (!test_ole_session_) return "";
  try {
    NotesSession& session = *test_ole_session_;
    std::string names = session.GetEnvironmentString("Names", true);
    if (names.find(',') != std::string::npos) names = TextBefore(names, ",");
    if (names.empty()) names = "names.nsf";

    std::shared_ptr<NotesDatabase> book = session.GetDatabase("", names);
    if (!book || !book->IsOpen()) {
      AppendMessageLine("msgNoNames",
                        "Your local address book could not be found. Please contact your "
                        "administrator.");
      return "";
    }
    std::shared_ptr<NotesView> locations = book->GetView("Locations");
    std::string location = TextBefore(session.GetEnvironmentString("Location", true), ",");
    if (location.empty()) return "";
    if (!locations) throw AutomationError(error_number::kObjectRequired, "Object required");

    std::string user = UpperCase(session.UserName());
    std::shared_ptr<NotesDocumentCollection> found =
        locations->GetAllDocumentsByKey(Value(location), false);
    std::shared_ptr<NotesDocument> wanted;
    for (auto document = found ? found->GetFirstDocument() : nullptr; document;
         document = found->GetNextDocument(*document)) {
      if (FirstText(context_, *document, "Name") != location) continue;
      std::string source = FirstText(context_, *document, "Source");
      if (UpperCase(source) == user || source == "*") {
        wanted = document;
        break;
      }
    }
    if (!wanted) {
      std::string text =
          GetString(context_, kSection, "msgLocationNotFound", 0, "Location not found: %1");
      AppendLine(ReplaceAll(text, "%1", location), "");
      return "";
    }
    std::string server;
    if (FirstText(context_, *wanted, "MailType") == "0") {
      server = FirstText(context_, *wanted, "MailServer");
    }
    return server + "!!" + FirstText(context_, *wanted, "MailFile");
  } catch (const AutomationError&) {
    return "";
  }
}

std::shared_ptr<NotesDatabase> frmNotesCheck::OpenMailDatabase() {
  std::string path = FindMailPath(false);
  if (path.empty()) path = FindMailPath(true);
  if (path.empty()) {
    AppendLine("msgNoMailDB", "Your mail Database could not be found!");
    return nullptr;
  }
  std::size_t split = path.find("!!");
  std::string server = path.substr(0, split);
  std::string file = split == std::string::npos ? "" : path.substr(split + 2);
  std::shared_ptr<NotesDatabase> database;
  if (test_ole_session_) {
    IgnoreErrors([&] { database = test_ole_session_->GetDatabase(server, file); });
  }
  if (!database) {
    AppendMessageLine("msgNoMailDB", "Your mail database could not be found!");
    return nullptr;
  }
  return database;
}

}  // namespace rv
