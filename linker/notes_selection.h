#pragma once

// What the user had selected in Notes when the linker started. The
// interface check of a first run opens the inbox and composes a memo in the
// client; the import of that run still takes what the user had chosen.

#include <memory>
#include <optional>
#include <string>

namespace rv {

struct LinkerContext;
class NotesDatabase;
class NotesDocument;
class NotesDocumentCollection;
class NotesUIDocument;

struct NotesSelectionRecord {
  // The session's current database; null when there is none.
  std::shared_ptr<NotesDatabase> current_database;
  // The front window's document (for its embedded browser) and its
  // back-end document; null when it shows none.
  std::shared_ptr<NotesUIDocument> current_ui_document;
  std::shared_ptr<NotesDocument> current_document;
  // Whether the front window showed a view; its name and the database of
  // its back-end view.
  bool has_view = false;
  std::string view_name;
  std::shared_ptr<NotesDatabase> view_database;
  // The documents selected in that view, in selection order (a fixed copy:
  // later changes in the client do not reach it); null without a view.
  std::shared_ptr<NotesDocumentCollection> selected;
};

// Reads the current database, the front window's document and view and the
// view's selection, through the run's OLE objects (created quietly when the
// run has none yet). nullopt when any of it cannot be read; the import then
// reads Notes itself.
std::optional<NotesSelectionRecord> RecordNotesSelection(LinkerContext& context);

}  // namespace rv
