#include "linker/check/welcome.h"

#include <memory>

#include "linker/check/notes_check.h"
#include "shared/automation_error.h"
#include "shared/settings.h"
#include "shared/strings.h"

namespace rv {

namespace {

constexpr const char* kSection = "dlgNotesCheck";

// The built-in tip keeps its two "\n" sequences as they are: line breaks
// in resource texts are written <CRLF>.
constexpr const char* kTip =
    "You launch Ravelin just the first time. \\nSo that Ravelin can properly function, it is "
    "necessary that the connections to Lotus Notes are properly set up and function perfectly. "
    "\\nTo guarantee this we recommend you to launch the interface check and only to use the "
    "functions of Ravelin after successful test course.";

}  // namespace

dlgNotesTest::dlgNotesTest(CheckContext& context) : Form("dlgNotesTest"), context_(context) {
  SetSize(6600, 5100);
  Row({&lblWelcome});
  Row({&lblTip});
  Row({&lblRadioCaption});
  for (OptionButton* option : rbCheck.Elements()) Row({option});
  Row({&cmdOK}, RowStyle::kButtons);
  SetDefaultButton(&cmdOK);
  cmdOK.OnClick([this] { cmdOK_Click(); });
}

void dlgNotesTest::Form_Load() {
  SetCaption(GetString(context_, kSection, "Caption", 0, "Welcome to Ravelin"));
  lblWelcome.SetCaption(GetString(context_, kSection, "Welcome", 0, "Welcome"));
  lblTip.SetCaption(GetString(context_, kSection, "Tip", 0, kTip));
  lblRadioCaption.SetCaption(
      GetString(context_, kSection, "RadioCaption", 0, "Lotus Notes Interface check"));
  rbCheck(0).SetCaption(
      GetString(context_, kSection, "RadioAuto", 0, "Interface check is running automatically"));
  rbCheck(1).SetCaption(
      GetString(context_, kSection, "RadioManual", 0, "Interface check is running with dialog"));
  rbCheck(2).SetCaption(
      GetString(context_, kSection, "RadioSkip1", 0, "Skip interface check for one time"));
  rbCheck(3).SetCaption(
      GetString(context_, kSection, "RadioSkip0", 0, "Skip interface check for every time"));
  cmdOK.SetCaption(GetString(context_, kSection, "CaptionOK", 0, "OK"));
  rbCheck(0).SetValue(true);
  CentreOnScreen(context_.ui().Screen());
}

void dlgNotesTest::cmdOK_Click() {
  if (rbCheck(0).Value()) {
    context_.check_run_mode = "AUTO";
    frmNotesCheck check(context_);
    // Loading runs the tests; the window closes itself again when they all
    // pass, or shows itself until the user quits it.
    IgnoreErrors([&] { check.Load(); });
    context_.check_run_mode.clear();
  } else if (rbCheck(1).Value()) {
    context_.check_run_mode = "DIALOG";
    frmNotesCheck check(context_);
    check.Load();
    context_.ui().ShowModal(check);
  } else if (rbCheck(3).Value()) {
    SetValueCreatingKey(context_.registry(), Hive::kCurrentUser, kSettingsKey, "CheckFirst",
                        Value("0"));
  }
  // Item 2 stores nothing: the check is offered again at the next start.
  Unload();
}

void ShowWelcomeDialog(CheckContext& context) {
  if (context.check_tests.empty()) {
    context.check_tests = GetString(context, "RVCheck", "Pro", 0, "1234");
  }
  dlgNotesTest dialog(context);
  context.ui().ShowModal(dialog);
}

namespace {

// The catalog builds forms against a plain program context; the check's
// forms need the check's own, so each gets its own copy of the one given.
struct CheckContextCopy {
  explicit CheckContextCopy(SharedContext& shared) {
    static_cast<SharedContext&>(check_context) = shared;
  }
  CheckContext check_context;
};

template <typename F>
class CatalogForm : private CheckContextCopy, public F {
 public:
  explicit CatalogForm(SharedContext& shared) : CheckContextCopy(shared), F(check_context) {}
};

}  // namespace

void AddCheckForms(FormCatalog& catalog) {
  catalog.Add("frmNotesCheck", [](SharedContext& context) {
    return std::make_unique<CatalogForm<frmNotesCheck>>(context);
  });
  catalog.Add("dlgNotesTest", [](SharedContext& context) {
    return std::make_unique<CatalogForm<dlgNotesTest>>(context);
  });
}

}  // namespace rv
