#include "shared/notes_sessions.h"

#include <optional>

#include "shared/automation_error.h"
#include "shared/context.h"
#include "shared/helpers.h"
#include "shared/notes_component.h"
#include "shared/password_dialog.h"
#include "shared/platform.h"

namespace rv {
namespace {

// Asks for the Notes password; the dialog leaves what was entered in
// memory (and, saved, in TH).
void AskForPassword(SharedContext& context) {
  frmPassword dialog(context);
  context.ui().ShowModal(dialog);
}

// Initialises with the password of this run: the one typed into the dialog,
// else the saved one. A saved one that cannot be recovered counts as a wrong
// password (the session stays without a user name).
void InitializeWithSavedPassword(SharedContext& context, DominoSession& session) {
  IgnoreErrors([&] {
    std::optional<std::string> password = context.notes.entered_password;
    if (!password) password = SavedPassword(context);
    if (password) session.Initialize(*password);
  });
}

bool TryUserName(DominoSession& session) {
  std::string user;
  IgnoreErrors([&] { user = session.UserName(); });
  return !user.empty();
}

}  // namespace

bool NotesSessionIsCurrent(SharedContext& context) {
  NotesSessions& notes = context.notes;
  if (!notes.ole_session || !notes.ole_workspace) return false;
  bool current = false;
  IgnoreErrors([&] {
    current = notes.ole_session->GetEnvironmentString("Location", true) == notes.saved_location;
  });
  return current;
}

bool OpenNotesSession(SharedContext& context) {
  NotesSessions& notes = context.notes;
  try {
    if (context.platform.notes == nullptr) {
      throw AutomationError(error_number::kCannotCreateObject,
                            "ActiveX component can't create object");
    }
    notes.ole_workspace = CreateNotesUIWorkspace(*context.platform.notes);
    notes.ole_session = CreateNotesSession(*context.platform.notes);
    notes.ole_session->CreateName(notes.ole_session->UserName());
    notes.ole_session->CreateDateTime("01/01/90");
    notes.mail_database.reset();
    notes.mail_database_looked_up = false;
    notes.saved_location = notes.ole_session->GetEnvironmentString("Location", true);
    notes.ole_session->SetEnvironmentVar("RV_HOME", context.settings.MainDir);
    return true;
  } catch (const AutomationError& error) {
    // A half-opened channel must not pass for a current one on the next
    // command: it has neither RV_HOME nor a fresh mail database.
    notes.ole_session.reset();
    notes.ole_workspace.reset();
    ShowMessage(context, error.Description(), mb::kOkOnly);
    context.error_reported = true;
    return false;
  }
}

bool OpenComSession(SharedContext& context) {
  NotesSessions& notes = context.notes;
  Settings& settings = context.settings;
  if (settings.COM) return false;
  if (notes.com_initialised) return true;
  try {
    if (context.platform.notes == nullptr) {
      throw AutomationError(error_number::kCannotCreateObject,
                            "ActiveX component can't create object");
    }
    notes.com_session = CreateDominoSession(*context.platform.notes);
  } catch (const AutomationError&) {
    // The Domino objects are not installed: not tried again in this run.
    settings.COM = true;
    notes.com_initialised = false;
    return false;
  }
  if (!notes.com_session) {
    notes.com_initialised = false;
    return false;
  }
  DominoSession& session = *notes.com_session;
  bool retry = true;
  for (;;) {
    if (settings.WP != "P") {
      retry = false;
      IgnoreErrors([&] { session.Initialize(""); });
    } else if (!settings.TH.empty() || notes.entered_password) {
      InitializeWithSavedPassword(context, session);
    } else {
      retry = false;
      if (!settings.TabletPC) AskForPassword(context);
      InitializeWithSavedPassword(context, session);
    }
    if (TryUserName(session)) {
      notes.com_initialised = true;
      return true;
    }
    if (!retry) {
      IgnoreErrors([&] { session.Initialize(""); });
      if (TryUserName(session)) {
        notes.com_initialised = true;
        return true;
      }
      notes.com_session.reset();
      notes.com_initialised = false;
      return false;
    }
    // The saved password failed: forget it and ask.
    settings.TH.clear();
    notes.entered_password.reset();
  }
}

}  // namespace rv
