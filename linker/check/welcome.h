#pragma once

// The first-run welcome dialog: explains the interface check and lets the
// user choose how it runs (automatically, with the check window, not this
// time, never again).

#include "linker/check/check_context.h"
#include "shared/forms.h"

namespace rv {

class dlgNotesTest : public Form {
 public:
  explicit dlgNotesTest(CheckContext& context);

  // Sets the texts, chooses the automatic check, centres the dialog.
  void Form_Load() override;
  // Acts on the chosen option and closes the dialog.
  void cmdOK_Click();

  Label lblWelcome{*this, "lblWelcome"};
  Label lblTip{*this, "lblTip"};
  Label lblRadioCaption{*this, "lblRadioCaption"};
  ControlArray<OptionButton> rbCheck{*this, "rbCheck", {0, 1, 2, 3}};
  Button cmdOK{*this, "cmdOK"};

 private:
  CheckContext& context_;
};

// Shows dlgNotesTest modally (the start-up calls it when the interface check
// is due). A test list the start-up left empty becomes the resources' one.
void ShowWelcomeDialog(CheckContext& context);

// Adds the forms of this folder ("frmNotesCheck", "dlgNotesTest") to a catalog.
void AddCheckForms(FormCatalog& catalog);

}  // namespace rv
