#include "linker/notes_links.h"

#include "linker/automation_objects.h"
#include "linker/linker_context.h"
#include "shared/automation_error.h"
#include "shared/helpers.h"
#include "shared/mindmanager_component.h"
#include "shared/notes_component.h"
#include "shared/platform.h"
#include "shared/strings.h"

namespace rv {
namespace {

NotesSession& OleSession(SharedContext& context) {
  if (!context.notes.ole_session) {
    throw AutomationError(error_number::kObjectRequired, "Object required");
  }
  return *context.notes.ole_session;
}

}  // namespace

std::string ServerCommonName(SharedContext& context, const std::string& server) {
  return Required(OleSession(context).CreateName(server))->Common();
}

std::string ViewUrl(const std::string& server_common_name, const std::string& replica_id,
                    const std::string& view_unid) {
  return "notes://" + server_common_name + "/" + replica_id + "/" + view_unid;
}

std::string ViewUrl(SharedContext& context, NotesView& view) {
  std::shared_ptr<NotesDatabase> database = Required(view.Parent());
  return ViewUrl(ServerCommonName(context, database->Server()), database->ReplicaID(),
                 view.UniversalID());
}

std::string DocumentUrl(SharedContext& context, NotesDocument& document) {
  std::shared_ptr<NotesDatabase> database = Required(document.ParentDatabase());
  // The view segment stays empty: Notes finds the document by its ID alone.
  return "notes://" + ServerCommonName(context, database->Server()) + "/" + database->ReplicaID() +
         "//" + document.UniversalID();
}

void LinkCurrentView(LinkerContext& context) {
  if (!NotesSessionIsCurrent(context) && !OpenNotesSession(context)) return;
  if (!context.MindManagerApp) return;
  MindManagerApplication& app = *context.MindManagerApp;
  if (Required(app.Documents(false))->Count() == 0) return;
  std::shared_ptr<MindManagerDocument> map = app.ActiveDocument();
  if (!map || map->ReadOnly()) return;
  std::shared_ptr<MindManagerSelection> selection = map->Selection();
  if (!selection) return;
  std::shared_ptr<MindManagerTopic> topic = selection->PrimaryTopic();
  if (!topic) return;

  // A first run links the view Notes showed before the interface check.
  std::shared_ptr<NotesDatabase> database;
  std::string view_name;
  if (const std::optional<NotesSelectionRecord>& recorded = context.recorded_selection) {
    if (!recorded->has_view) return;
    database = Required(recorded->view_database);
    view_name = recorded->view_name;
  } else {
    std::shared_ptr<NotesUIView> ui_view = Required(context.notes.ole_workspace)->CURRENTVIEW();
    if (!ui_view) return;
    database = Required(Required(ui_view->View())->Parent());
    view_name = ui_view->VIEWNAME();
  }
  std::shared_ptr<NotesView> view;
  if (!view_name.empty()) view = database->GetView(view_name);
  if (view_name.empty() || !view) {
    ShowMessage(context,
                GetString(context, "msg", "msgNoView", 0, "The current view could not be found!"),
                mb::kOkOnly);
    context.error_reported = true;
    return;
  }

  std::string server_name = ServerCommonName(context, database->Server());
  std::shared_ptr<MindManagerAttributes> attributes =
      Required(topic->Attributes(context.LinkNamespace));
  attributes->Set("M6NType", "View");
  attributes->Set("Server", database->Server());
  attributes->Set("ReplicaID", database->ReplicaID());
  attributes->Set("Path", database->FilePath());
  attributes->Set("View", view_name);
  // A link the user has put on the topic is kept; the binding is rewritten.
  if (!topic->HasHyperlink()) {
    topic->CreateHyperlink(ViewUrl(server_name, database->ReplicaID(), view->UniversalID()));
  }
}

std::string BrowserValue(LinkerContext& context, const std::string& what) {
  const std::optional<NotesSelectionRecord>& recorded = context.recorded_selection;
  std::shared_ptr<NotesUIDocument> ui_document =
      Required(recorded ? recorded->current_ui_document
                        : Required(context.notes.ole_workspace)->CURRENTDOCUMENT());
  std::shared_ptr<NotesEmbeddedBrowser> browser = Required(ui_document->GetObject("Browser"));
  // The page is read as the client does before asking for its address.
  browser->Document();
  if (what == "URL") return browser->LOCATIONURL();
  if (what == "SUBJECT") return browser->LOCATIONNAME();
  return "";
}

std::shared_ptr<NotesDocument> OpenDocumentByUnid(SharedContext& context,
                                                  const std::shared_ptr<NotesDocument>& document) {
  if (!document) return nullptr;
  if (!OpenComSession(context)) return nullptr;
  std::shared_ptr<NotesDatabase> ole_database = Required(document->ParentDatabase());
  // Opened without create-on-fail: a database that is gone is an answer
  // ("no document"), never a reason to create an empty one in its place.
  std::shared_ptr<NotesDatabase> domino_database =
      Required(context.notes.com_session)
          ->GetDatabase(ole_database->Server(), ole_database->FilePath(), false);
  if (!domino_database || !ole_database->IsOpen()) return nullptr;
  return domino_database->GetDocumentByUNID(document->UniversalID());
}

}  // namespace rv
