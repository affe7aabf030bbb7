#pragma once

// What both map-part dialogs need from MindManager and Notes: the topic they
// edit, and the database and view that Notes has current.

#include <memory>
#include <optional>
#include <string>

#include "settings_tool/kestrel_context.h"
#include "shared/automation_error.h"

namespace rv {

class MindManagerDocument;
class MindManagerTopic;

// The primary selected topic of MindManager's active map. No application
// object, no open map or no selected topic throws AutomationError 91: the
// dialogs cannot work without one.
std::shared_ptr<MindManagerTopic> PrimarySelectedTopic(KestrelContext& context);

// The topic a map-part dialog edits: the primary selected topic when the
// dialog loads. The dialog keeps it and saves to it, whatever the user
// selects in MindManager while the dialog is open.
struct EditedTopic {
  std::shared_ptr<MindManagerDocument> map;
  std::shared_ptr<MindManagerTopic> topic;
  std::string guid;
};
// The primary selected topic of the active map; throws as PrimarySelectedTopic.
EditedTopic SelectedTopicToEdit(KestrelContext& context);
// False once the topic is no longer in its map (deleted, or its map closed).
bool StillInMap(const EditedTopic& edited);
// Says that the edited topic is gone and the settings were not saved.
void ShowEditedTopicGone(KestrelContext& context);

// A database (and possibly a view) to bind a map part to.
struct NotesBinding {
  std::string server;
  std::string path;
  std::string replica_id;
  std::string view;
  std::string selection_formula;
};

// The database the Notes client has current (through "Notes.NotesSession");
// nullopt when there is none. Throws AutomationError when the session cannot
// be created.
std::optional<NotesBinding> CurrentNotesDatabase(KestrelContext& context);

// The current view and its database (through "Notes.NotesUIWorkspace"),
// found again by name in that database; nullopt when there is none. Throws
// AutomationError when the workspace cannot be created.
std::optional<NotesBinding> CurrentNotesView(KestrelContext& context);

// Shows the description of an error that a button could not recover from,
// as the Notes session opening does.
void ShowAutomationError(KestrelContext& context, const AutomationError& error);

// What the "current database" and "current view" buttons take over. Notes
// not running must not end the tool and take the unsaved settings with it:
// the error is shown and nullopt returned, and the dialog changes nothing.
// No current database gives an empty binding; no current view shows
// "msgNoView" and gives nullopt.
std::optional<NotesBinding> CurrentDatabaseForButton(KestrelContext& context);
std::optional<NotesBinding> CurrentViewForButton(KestrelContext& context);

}  // namespace rv
