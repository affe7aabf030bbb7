#pragma once

// The Notes password dialog and the saved password.
//
// The saved password ("TH" in the user part, and Settings::TH in memory) is
// never the reversible scramble: it is the password protected through the
// SecretStore seam (hexadecimal text; the empty text for no password). The
// session code reads it back with SavedPassword, where the scrambled form
// used DecodePassword:
//
//   Initialize(DecodePassword(TH))   becomes
//   if (auto password = SavedPassword(context)) Initialize(*password);
//   else: a wrong saved password (not ours, another user's key, an old
//         scramble): clear TH in memory and ask again with the dialog.
//
// What the dialog's user typed serves the rest of the run from memory
// (NotesSessions::entered_password), before any saved one: it is protected
// only when it is to be saved, and a store that cannot protect it costs the
// saving, never the login.
//
// EncodePassword and DecodePassword remain as the pure scramble functions,
// for whatever must still read or write that form.

#include <optional>
#include <string>

#include "shared/context.h"
#include "shared/forms.h"

namespace rv {

// The scrambled form of a password and back. Both work on ANSI
// (Windows-1252) bytes; an empty text gives an empty text. A pair that is
// not hexadecimal throws AutomationError 13 (type mismatch).
std::string EncodePassword(const std::string& text);
std::string DecodePassword(const std::string& text);

// The protected form of a password to keep in TH: the empty text for an
// empty password, else context.platform.secrets->Protect(password).
std::string ProtectPassword(SharedContext& context, const std::string& password);
// The password behind the in-memory TH: "" when TH is empty, nullopt when it
// cannot be unprotected (which counts as a wrong saved password).
std::optional<std::string> SavedPassword(SharedContext& context);

class frmPassword : public Form {
 public:
  explicit frmPassword(SharedContext& context);

  void Form_Load() override;
  // Keeps the typed password in memory for this run. With "Save password"
  // ticked it is protected and kept in TH (memory and registry) with WP =
  // "P"; a store that cannot protect it is reported and TH is not written.
  // Not ticked: nothing is protected and the saved one is cleared there.
  void cmdOK_Click();
  void cmdCancel_Click();

  Label Label1{*this, "Label1"};
  TextBox txtPassword{*this, "txtPassword", TextBox::Style::kPassword};
  Label lblOptions{*this, "lblOptions"};
  CheckBox cbPassword{*this, "cbPassword"};
  Button cmdOK{*this, "cmdOK"};
  Button cmdCancel{*this, "cmdCancel"};

 private:
  SharedContext& context_;
};

// Adds the forms of this folder ("frmPassword") to a catalog.
void AddSharedForms(FormCatalog& catalog);

}  // namespace rv
