#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/desktop/journal.h"
#include "platform/ui_headless/desktop_ui.h"
#include "platform/ui_headless/headless_renderer.h"
#include "shared/forms.h"
#include "shared/testing/temp_folder.h"

namespace rv::desktop {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class frmLogin : public Form {
 public:
  frmLogin() : Form("frmLogin") {
    Row({&tvPages, &picPage(0), &picPage(1)}, RowStyle::kFlow);
    Row({&cmdOK, &cmdCancel}, RowStyle::kButtons);
    picPage(0).Row({&lblUser, &txtUser}).Row({&txtSecret}).Row({&chkRemember});
    picPage(1).Row({&optMode(0)}).Row({&optMode(1)}).Row({&cmbServer});
    tvPages.OnNodeClick([this](const Tree::Node& node) {
      for (Panel* panel : picPage.Elements())
        panel->SetVisible(panel->Index() == node.key[1] - '0');
    });
    txtUser.OnValidate([this](bool&) {
      if (txtUser.Text().empty()) txtUser.SetText("nobody");
    });
    cmdOK.OnClick([this] {
      ok_clicked = true;
      Unload();
    });
    cmdCancel.OnClick([this] { Unload(); });
    SetCancelButton(&cmdCancel);
  }

  void Form_Load() override {
    SetCaption("Login to Notes");
    tvPages.AddNode("", "P0", "Account");
    tvPages.AddNode("", "P1", "Server");
    picPage(1).SetVisible(false);
    cmbServer.AddItem("Local", 0);
    cmbServer.AddItem("Hub/Acme", 1);
    cmdCancel.SetEnabled(!cancel_disabled);
    if (unload_on_load) Unload();
    if (show_on_load) ui->ShowModal(*this);
  }

  Tree tvPages{*this, "tvPages"};
  ControlArray<Panel> picPage{*this, "picPage", {0, 1}};
  Label lblUser{*this, "lblUser"};
  TextBox txtUser{*this, "txtUser"};
  TextBox txtSecret{*this, "txtSecret", TextBox::Style::kPassword};
  CheckBox chkRemember{*this, "chkRemember"};
  ControlArray<OptionButton> optMode{*this, "optMode", {0, 1}};
  List cmbServer{*this, "cmbServer"};
  Button cmdOK{*this, "cmdOK"};
  Button cmdCancel{*this, "cmdCancel"};

  bool ok_clicked = false;
  bool unload_on_load = false;
  bool show_on_load = false;
  bool cancel_disabled = false;
  Ui* ui = nullptr;
};

class HeadlessUi : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("rv_headless_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  DesktopUi& MakeUi(const std::string& script) {
    ui_ = std::make_unique<DesktopUi>(
        Journal(dir_ / "journal.jsonl"),
        std::make_unique<HeadlessRenderer>(UiScript::Parse(script, "script.json")));
    return *ui_;
  }
  std::vector<json> Entries() const { return Journal(dir_ / "journal.jsonl").Read(); }

  std::filesystem::path dir_;
  std::unique_ptr<DesktopUi> ui_;
};

TEST_F(HeadlessUi, ScriptDrivesEveryControlKindAndTheJournalKeepsNoPassword) {
  DesktopUi& ui = MakeUi(R"js([
    {"form": "frmLogin", "actions": [
      {"set": "txtUser", "text": "Jo Sample"},
      {"set": "txtSecret", "text": "s3cret!"},
      {"check": "chkRemember"},
      {"node": "tvPages", "key": "P1"},
      {"choose": "optMode(1)"},
      {"select": "cmbServer", "item": "Hub/Acme"},
      {"click": "cmdOK"}
    ]}
  ])js");
  frmLogin form;
  ui.ShowModal(form);
  EXPECT_FALSE(form.Loaded());
  EXPECT_TRUE(form.ok_clicked);
  EXPECT_EQ(form.txtSecret.Text(), "s3cret!");
  EXPECT_TRUE(form.optMode(1).Value());
  EXPECT_EQ(form.cmbServer.ListIndex(), 1);

  std::vector<json> entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["event"], "form");
  EXPECT_EQ(entries[0]["form"], "frmLogin");
  EXPECT_EQ(entries[0]["caption"], "Login to Notes");
  EXPECT_EQ(entries[0]["closed_by"], "cmdOK");
  EXPECT_EQ(entries[0]["shown"], true);
  const json& controls = entries[0]["controls"];
  EXPECT_EQ(controls["txtUser"], "Jo Sample");
  EXPECT_EQ(controls["chkRemember"], true);
  EXPECT_EQ(controls["optMode(1)"], true);
  EXPECT_EQ(controls["cmbServer"]["text"], "Hub/Acme");
  EXPECT_EQ(controls["tvPages"], "P1");
  EXPECT_FALSE(controls.contains("txtSecret"));
  std::ifstream raw(dir_ / "journal.jsonl");
  std::string text((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
  EXPECT_THAT(text, ::testing::Not(HasSubstr("s3cret")));
}

TEST_F(HeadlessUi, EachDialogIsOneReadableLineOnStderrWithoutThePassword) {
  DesktopUi& ui = MakeUi(R"js([
    {"form": "frmLogin", "actions": [{"set": "txtSecret", "text": "s3cret!"}, {"click": "cmdOK"}]},
    {"msgbox": "no"},
    {"inputbox": "Hub/Acme", "match": "server"}
  ])js");
  ::testing::internal::CaptureStderr();
  frmLogin form;
  ui.ShowModal(form);
  ui.MessageBox("1011: \r\nObject required\r\n\r\nTry again?", mb::kYesNo, "Ravelin");
  ui.InputBox("Which server?", "Ravelin", "");
  ui.InputBox("Your name?", "Ravelin", "Jo");
  std::string err = ::testing::internal::GetCapturedStderr();
  std::string program = Journal::ProgramName();
  EXPECT_EQ(err, program + ": form frmLogin \"Login to Notes\": closed by cmdOK\n" + program +
                     ": message box \"Ravelin\": 1011: Object required Try again? -> no\n" +
                     program + ": input box \"Ravelin\": Which server? -> \"Hub/Acme\"\n" +
                     program + ": input box \"Ravelin\": Your name? -> cancelled\n");
  EXPECT_THAT(err, ::testing::Not(HasSubstr("s3cret")));
}

TEST_F(HeadlessUi, AProgressWindowIsJournaledOnceOpenAndOnceClosedAndTheScriptCancels) {
  DesktopUi& ui = MakeUi(R"js({"progress": "cancel", "after": 3})js");
  ::testing::internal::CaptureStderr();
  int done = 0;
  {
    std::unique_ptr<ProgressWindow> progress =
        ui.OpenProgress("Ravelin", "Importing document 1 of 60", "Cancel", 60);
    ASSERT_NE(progress, nullptr);
    for (done = 1; done <= 60; ++done) {
      progress->Update(done, "Importing document " + std::to_string(done + 1) + " of 60");
      if (progress->CancelRequested()) break;
    }
    EXPECT_TRUE(progress->CancelRequested());  // it stays pressed
  }
  EXPECT_EQ(done, 3);
  std::string err = ::testing::internal::GetCapturedStderr();
  std::vector<json> entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["event"], "progress");
  EXPECT_EQ(entries[0]["state"], "open");
  EXPECT_EQ(entries[0]["text"], "Importing document 1 of 60");
  EXPECT_EQ(entries[0]["total"], 60);
  EXPECT_EQ(entries[1]["state"], "closed");
  EXPECT_EQ(entries[1]["done"], 3);
  EXPECT_EQ(entries[1]["cancelled"], true);
  std::string program = Journal::ProgramName();
  EXPECT_EQ(err, program +
                     ": progress window \"Ravelin\": Importing document 1 of 60 (Cancel stops "
                     "after the current step)\n" +
                     program + ": progress window \"Ravelin\" closed: 3 of 60 done, cancelled\n");

  // Without an entry nobody presses Cancel.
  DesktopUi& plain = MakeUi("");
  std::unique_ptr<ProgressWindow> progress = plain.OpenProgress("Ravelin", "Step 1", "Cancel", 2);
  progress->Update(1, "Step 2");
  EXPECT_FALSE(progress->CancelRequested());
}

TEST_F(HeadlessUi, LeavingABoxRunsItsValidateHandler) {
  DesktopUi& ui =
      MakeUi(R"js({"form": "frmLogin", "actions": [{"leave": "txtUser"}, {"escape": true}]})js");
  frmLogin form;
  ui.ShowModal(form);
  EXPECT_EQ(form.txtUser.Text(), "nobody");
  EXPECT_EQ(form.ClosedBy().by, "cmdCancel");
}

TEST_F(HeadlessUi, FormsWithoutAnEntryTakeTheirDefaultWayOut) {
  struct Case {
    const char* name;
    bool has_default;
    const char* closed_by;
  };
  for (const Case& c :
       {Case{"default button", true, "cmdOK"}, Case{"no default", false, "frame"}}) {
    SCOPED_TRACE(c.name);
    // An entry for another form is not taken.
    DesktopUi& ui = MakeUi(R"js({"form": "frmOther", "actions": [{"click": "cmdOK"}]})js");
    frmLogin form;
    if (c.has_default) form.SetDefaultButton(&form.cmdOK);
    ui.ShowModal(form);
    EXPECT_FALSE(form.Loaded());
    EXPECT_EQ(form.ClosedBy().by, c.closed_by);
  }
  // A form still open after its actions goes the same way.
  DesktopUi& ui = MakeUi(R"js({"form": "frmLogin", "actions": [{"check": "chkRemember"}]})js");
  frmLogin form;
  ui.ShowModal(form);
  EXPECT_EQ(form.ClosedBy().by, "frame");
  EXPECT_TRUE(form.chkRemember.Value());
}

TEST_F(HeadlessUi, EntriesAreTakenInOrderAndByMatch) {
  DesktopUi& ui = MakeUi(R"js(
{"msgbox": "no", "match": "inbox"}
{"msgbox": "yes"}
{"msgbox": "cancel"}
{"inputbox": "Hub/Acme", "match": "server"}
{"inputbox": null}
{"form": "frmLogin", "match": "Other caption", "actions": [{"click": "cmdCancel"}]}
{"form": "frmLogin", "actions": [{"click": "cmdOK"}]}
)js");
  EXPECT_EQ(ui.MessageBox("Does your Notes client run?", mb::kYesNoCancel, "Ravelin"),
            answer::kYes);
  EXPECT_EQ(ui.MessageBox("Do your Notes client shows the inbox ?", mb::kYesNo, "Ravelin"),
            answer::kNo);
  EXPECT_EQ(ui.MessageBox("Again?", mb::kYesNoCancel, "Ravelin"), answer::kCancel);
  // Script used up: the default button.
  EXPECT_EQ(ui.MessageBox("Last", mb::kYesNo | mb::kDefaultButton2, "Ravelin"), answer::kNo);
  EXPECT_EQ(ui.InputBox("Value?", "Ravelin", "x"), "");
  EXPECT_EQ(ui.InputBox("Which server?", "Ravelin", ""), "Hub/Acme");
  EXPECT_EQ(ui.InputBox("Value?", "Ravelin", "x"), "");
  frmLogin form;
  ui.ShowModal(form);
  EXPECT_TRUE(form.ok_clicked);

  std::vector<json> entries = Entries();
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(entries[0]["event"], "msgbox");
  EXPECT_EQ(entries[0]["button"], "yes");
  EXPECT_EQ(entries[0]["style"], mb::kYesNoCancel);
  EXPECT_EQ(entries[0]["title"], "Ravelin");
  EXPECT_EQ(entries[4]["event"], "inputbox");
  EXPECT_EQ(entries[4]["cancelled"], true);
  EXPECT_EQ(entries[5]["answer"], "Hub/Acme");
  EXPECT_EQ(entries[5]["cancelled"], false);
}

TEST(MessageBoxDefaults, StyleFlagsChooseTheDefaultButton) {
  struct Case {
    int style;
    int answer;
  };
  const Case cases[] = {
      {mb::kOkOnly, answer::kOk},
      {mb::kOkCancel | mb::kDefaultButton2, answer::kCancel},
      {mb::kAbortRetryIgnore | mb::kDefaultButton3 | mb::kCritical, answer::kIgnore},
      {mb::kYesNoCancel | mb::kQuestion, answer::kYes},
      {mb::kYesNoCancel | mb::kDefaultButton3, answer::kCancel},
      {mb::kYesNo | mb::kDefaultButton2 | mb::kExclamation, answer::kNo},
      {mb::kYesNo | mb::kDefaultButton3, answer::kYes},  // beyond the set: its first
      {mb::kRetryCancel | mb::kInformation, answer::kRetry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HeadlessRenderer renderer;
    EXPECT_EQ(renderer.MessageBox("text", c.style, "title"), c.answer);
  }
}

TEST_F(HeadlessUi, FormsThatCloseOrShowThemselvesWhileLoadingAreJournaledOnce) {
  {
    DesktopUi& ui = MakeUi("");
    frmLogin form;
    form.unload_on_load = true;
    ui.ShowModal(form);
    EXPECT_FALSE(form.Loaded());
  }
  {
    DesktopUi& ui = MakeUi(R"js({"form": "frmLogin", "actions": [{"click": "cmdOK"}]})js");
    frmLogin form;
    form.show_on_load = true;
    form.ui = &ui;
    ui.ShowModal(form);
    EXPECT_TRUE(form.ok_clicked);
  }
  std::vector<json> entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["shown"], false);
  EXPECT_EQ(entries[0]["closed_by"], "load");
  EXPECT_EQ(entries[1]["shown"], true);
  EXPECT_EQ(entries[1]["closed_by"], "cmdOK");
}

TEST_F(HeadlessUi, BadScriptsGiveClearErrors) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case parse_cases[] = {
      {"[{\"form\": \"frmLogin\",", "not a valid JSON array"},
      {"{\"form\": \"frmLogin\"}\n{oops}", "line 2 is not valid JSON"},
      {R"js({"form": "frmLogin", "msgbox": "ok"})js", "exactly one of"},
      {R"js({"form": "frmLogin", "actions": [{"press": "cmdOK"}]})js", "without a verb"},
      {R"js({"form": "frmLogin", "actions": [{"set": "txtUser"}]})js", "needs a \"text\""},
      {R"js({"form": "frmLogin", "actions": [{"select": "cmbServer"}]})js",
       "\"index\" or an \"item\""},
      {R"js({"msgbox": "maybe"})js", "\"msgbox\" is one of"},
      {R"js({"inputbox": 3})js", "null for cancel"},
      {R"js({"progress": "stop"})js", "\"progress\" is \"cancel\""},
      {R"js({"progress": "cancel", "after": -1})js", "\"after\" is a number of steps"},
      {R"js({"progress": "cancel", "after": "3"})js", "\"after\" is a number of steps"},
      {R"js({"progress": "cancel", "msgbox": "ok"})js", "exactly one of"},
  };
  for (const Case& c : parse_cases) {
    SCOPED_TRACE(c.script);
    try {
      UiScript::Parse(c.script, "script.json");
      ADD_FAILURE() << "no error";
    } catch (const UiScriptError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }
  const Case run_cases[] = {
      {R"js({"form": "frmLogin", "actions": [{"click": "cmdApply"}]})js",
       "has no control cmdApply"},
      {R"js({"form": "frmLogin", "actions": [{"check": "txtUser"}]})js",
       "is a textbox, not a checkbox"},
      {R"js({"form": "frmLogin", "actions": [{"choose": "optMode(0)"}]})js", "out of sight"},
      {R"js({"form": "frmLogin", "actions": [{"click": "cmdCancel"}]})js", "disabled"},
      {R"js({"form": "frmLogin", "actions": [{"node": "tvPages", "key": "P1"}, {"select": "cmbServer", "index": 5}]})js",
       "no entry"},
      {R"js({"form": "frmLogin", "actions": [{"node": "tvPages", "key": "P7"}]})js", "no node P7"},
      {R"js({"form": "frmLogin", "actions": [{"click": "cmdOK"}, {"click": "cmdOK"}]})js",
       "closed before the action"},
      {R"js({"msgbox": "yes"})js", "does not offer"},
  };
  for (const Case& c : run_cases) {
    SCOPED_TRACE(c.script);
    DesktopUi& ui = MakeUi(c.script);
    frmLogin form;
    form.cancel_disabled = true;
    try {
      if (std::string(c.script).find("msgbox") != std::string::npos) {
        ui.MessageBox("Saved.", mb::kOkOnly, "Ravelin");
      } else {
        ui.ShowModal(form);
      }
      ADD_FAILURE() << "no error";
    } catch (const UiScriptError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }
  EXPECT_THROW(UiScript::Load(dir_ / "missing.json"), UiScriptError);
}

TEST(DesktopUiChooser, EnvironmentChoosesTheRendererAndNothingShownLoadsNoQt) {
  testing::TempFolder folder;
  std::filesystem::path journal = folder.Path() / "journal.jsonl";
  ::setenv("RAVELIN_UI", "headless", 1);
  {
    DesktopUi ui{Journal(journal)};
    EXPECT_EQ(ui.RendererName(), "headless");
  }
  ::setenv("RAVELIN_UI", "motif", 1);
  {
    DesktopUi ui{Journal(journal)};
    EXPECT_THROW(ui.RendererName(), UiScriptError);
  }
  ::setenv("RAVELIN_UI", "qt", 1);
  ::setenv("RAVELIN_UI_QT_PLUGIN", "/nonexistent/librv_ui_qt.so", 1);
  {
    DesktopUi ui{Journal(journal)};
    EXPECT_THROW(ui.RendererName(), UiUnavailableError);
  }
  ::unsetenv("RAVELIN_UI_QT_PLUGIN");
  ::setenv("RAVELIN_UI", "headless", 1);
  std::ifstream maps("/proc/self/maps");
  std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  EXPECT_THAT(text, ::testing::Not(HasSubstr("libQt6")));
  std::filesystem::remove(journal);
}

}  // namespace
}  // namespace rv::desktop
