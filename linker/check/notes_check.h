#pragma once

// The interface check window: up to five tests of the connections to Notes
// (OLE session, Domino objects, mail database, notes:// links), a readable
// protocol of every step, the result of each test in the registry
// ("Check1" to "Check4") and a help page for every failure.
//
// With the run mode "AUTO" loading the window runs the tests of the test
// list in a row and shows the window only when one fails; otherwise the
// caller shows it and the user runs the tests with the buttons.

#include <memory>
#include <string>

#include "linker/check/check_context.h"
#include "shared/forms.h"

namespace rv {

class NotesSession;
class DominoSession;
class NotesDatabase;

class frmNotesCheck : public Form {
 public:
  explicit frmNotesCheck(CheckContext& context);

  // Empties the protocol, sets the texts; in the run mode "AUTO" runs the
  // automatic sequence and then closes itself or shows itself modally.
  void Form_Load() override;
  // Closes the help windows the tests opened.
  void Form_Unload() override;

  // Ask whether the Notes client runs; only Yes runs the test.
  void Test1_Click();
  void Test3_Click();
  void Test4_Click();
  // Runs the COM test at once.
  void Test2_Click();
  // Releases the test COM session and closes the window.
  void cmdQuit_Click();

  // The tests; each returns whether it passed.
  bool TestOle();
  bool TestCom();
  bool TestComLateBound();
  bool InitializeComTest(DominoSession& session, bool late_bound);
  bool TestMail();
  bool TestUrl();
  // The tests of the test list in a row; true when all passed.
  bool RunAutomaticSequence();

  // The mail database as server + "!!" + file path, or empty: from the
  // current location document (OLE mode) or the test COM session.
  std::string FindMailPath(bool use_com);
  // The mail database through the test OLE session; null after a protocol line.
  std::shared_ptr<NotesDatabase> OpenMailDatabase();

  // Appends GetString(frmNotesCheck, key, 0, default_text); with an empty
  // default the key itself is appended as literal text.
  void AppendLine(const std::string& key, const std::string& default_text);
  // The same with section "msg".
  void AppendMessageLine(const std::string& key, const std::string& default_text);

  // Shows a page of the help file; the empty topic closes the help windows.
  void ShowHelpTopic(const std::string& topic);
  bool HelpWindowOpen() const { return help_window_open_; }

  // The test sessions (tests inspect them).
  const std::shared_ptr<NotesSession>& TestOleSession() const { return test_ole_session_; }
  const std::shared_ptr<DominoSession>& TestComSession() const { return test_com_session_; }

  TextBox txtOutput{*this, "txtOutput", TextBox::Style::kMultiLine};
  Button Test1{*this, "Test1"};
  Button Test2{*this, "Test2"};
  Button Test3{*this, "Test3"};
  Button Test4{*this, "Test4"};
  Button cmdQuit{*this, "cmdQuit"};

 private:
  void Append(const std::string& text);
  void WriteResult(const char* value_name, const std::string& result);
  // "Does your Notes client run?" with Yes, No and Cancel; true for Yes.
  bool AskNotesRunning();
  // Creates the test OLE session; false (and no session) when it cannot.
  bool CreateTestOleSession();

  CheckContext& context_;
  std::shared_ptr<NotesSession> test_ole_session_;
  std::shared_ptr<DominoSession> test_com_session_;
  bool help_window_open_ = false;
};

}  // namespace rv
