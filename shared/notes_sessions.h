#pragma once

// The program-wide Notes sessions: the OLE channel to the running client
// (session and UI workspace) and the COM channel to the Domino objects,
// opened on first use and kept current.

#include <memory>
#include <optional>
#include <string>

namespace rv {

struct SharedContext;
class NotesSession;
class NotesUIWorkspace;
class DominoSession;
class NotesDatabase;

// The state of both channels for one program run.
struct NotesSessions {
  std::shared_ptr<NotesSession> ole_session;
  std::shared_ptr<NotesUIWorkspace> ole_workspace;
  // "Location" when the OLE session was opened.
  std::string saved_location;
  std::shared_ptr<DominoSession> com_session;
  bool com_initialised = false;
  // What was typed into the password dialog: the password of this run,
  // whether or not it could be saved. Kept in memory only.
  std::optional<std::string> entered_password;
  // The user's mail database, found once per run; cleared when the OLE
  // session is (re)opened.
  std::shared_ptr<NotesDatabase> mail_database;
  bool mail_database_looked_up = false;
};

// True when both OLE objects exist and the Notes location is unchanged.
bool NotesSessionIsCurrent(SharedContext& context);
// Opens (or reopens) the OLE channel; shows the error and returns false
// when it cannot.
bool OpenNotesSession(SharedContext& context);
// True when the COM session is usable; opens and initialises it on first use.
bool OpenComSession(SharedContext& context);

}  // namespace rv
