#include "settings_tool/map_part.h"

#include "shared/automation_error.h"
#include "shared/helpers.h"
#include "shared/mindmanager_component.h"
#include "shared/notes_component.h"
#include "shared/strings.h"

namespace rv {
namespace {

constexpr long kObjectNotSet = 91;

NotesFactory& Notes(KestrelContext& context) {
  if (context.platform.notes == nullptr) {
    throw AutomationError(error_number::kCannotCreateObject,
                          "ActiveX component can't create object");
  }
  return *context.platform.notes;
}

}  // namespace

std::shared_ptr<MindManagerTopic> PrimarySelectedTopic(KestrelContext& context) {
  if (!context.MindManagerApp) {
    throw AutomationError(kObjectNotSet, "Object variable not set (MindManager application)");
  }
  std::shared_ptr<MindManagerDocument> document = context.MindManagerApp->ActiveDocument();
  if (!document) throw AutomationError(kObjectNotSet, "No map is open in MindManager");
  std::shared_ptr<MindManagerSelection> selection = document->Selection();
  std::shared_ptr<MindManagerTopic> topic = selection ? selection->PrimaryTopic() : nullptr;
  if (!topic) {
    throw AutomationError(kObjectNotSet, "No topic is selected in the map " + document->Name());
  }
  return topic;
}

EditedTopic SelectedTopicToEdit(KestrelContext& context) {
  std::shared_ptr<MindManagerTopic> topic = PrimarySelectedTopic(context);
  return EditedTopic{context.MindManagerApp->ActiveDocument(), topic, topic->Guid()};
}

bool StillInMap(const EditedTopic& edited) {
  if (!edited.map) return false;
  bool found = false;
  IgnoreErrors([&] { found = edited.map->TopicByGuid(edited.guid) != nullptr; });
  return found;
}

void ShowEditedTopicGone(KestrelContext& context) {
  ShowMessage(context,
              GetString(context, "msg", "msgMapPartTopicDeleted", 0,
                        "The topic of these map part settings has been deleted. The settings "
                        "were not saved."),
              mb::kExclamation);
}

std::optional<NotesBinding> CurrentNotesDatabase(KestrelContext& context) {
  std::shared_ptr<NotesSession> session = CreateNotesSession(Notes(context));
  std::shared_ptr<NotesDatabase> database = session->CurrentDatabase();
  if (!database) return std::nullopt;
  return NotesBinding{database->Server(), database->FilePath(), database->ReplicaID(), "", ""};
}

std::optional<NotesBinding> CurrentNotesView(KestrelContext& context) {
  std::shared_ptr<NotesUIWorkspace> workspace = CreateNotesUIWorkspace(Notes(context));
  std::shared_ptr<NotesUIView> ui_view = workspace->CURRENTVIEW();
  if (!ui_view) return std::nullopt;
  std::shared_ptr<NotesView> back_end = ui_view->View();
  std::string name = ui_view->VIEWNAME();
  std::shared_ptr<NotesDatabase> database = back_end ? back_end->Parent() : nullptr;
  if (name.empty() || !database) return std::nullopt;
  std::shared_ptr<NotesView> view = database->GetView(name);
  if (!view) return std::nullopt;
  return NotesBinding{database->Server(), database->FilePath(), database->ReplicaID(), name,
                      view->SelectionFormula()};
}

void ShowAutomationError(KestrelContext& context, const AutomationError& error) {
  ShowMessage(context, error.Description(), mb::kOkOnly);
}

std::optional<NotesBinding> CurrentDatabaseForButton(KestrelContext& context) {
  try {
    return CurrentNotesDatabase(context).value_or(NotesBinding{});
  } catch (const AutomationError& error) {
    ShowAutomationError(context, error);
    return std::nullopt;
  }
}

std::optional<NotesBinding> CurrentViewForButton(KestrelContext& context) {
  std::optional<NotesBinding> binding;
  try {
    binding = CurrentNotesView(context);
  } catch (const AutomationError& error) {
    ShowAutomationError(context, error);
    return std::nullopt;
  }
  if (!binding) {
    ShowMessage(context,
                GetString(context, "msg", "msgNoView", 0, "The current view could not be found!"),
                mb::kOkOnly);
  }
  return binding;
}

}  // namespace rv
