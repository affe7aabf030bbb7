#include "linker/notes_selection.h"

#include <utility>
#include <vector>

#include "linker/automation_objects.h"
#include "linker/linker_context.h"
#include "shared/automation_error.h"
#include "shared/notes_component.h"

namespace rv {
namespace {

// A selection copied out of the client: its documents stay what they were
// when it was taken.
class FixedCollection : public NotesDocumentCollection {
 public:
  explicit FixedCollection(std::vector<std::shared_ptr<NotesDocument>> documents)
      : documents_(std::move(documents)) {}

  int Count() override { return static_cast<int>(documents_.size()); }
  std::shared_ptr<NotesDocument> GetNthDocument(int n) override {
    if (n < 1 || n > Count()) return nullptr;
    return documents_[static_cast<std::size_t>(n - 1)];
  }
  std::shared_ptr<NotesDocument> GetFirstDocument() override { return GetNthDocument(1); }
  std::shared_ptr<NotesDocument> GetNextDocument(NotesDocument& document) override {
    for (std::size_t i = 0; i < documents_.size(); ++i) {
      if (documents_[i].get() == &document) return GetNthDocument(static_cast<int>(i) + 2);
    }
    return nullptr;
  }

 private:
  std::vector<std::shared_ptr<NotesDocument>> documents_;
};

NotesSelectionRecord Record(LinkerContext& context) {
  if (context.platform.notes == nullptr) {
    throw AutomationError(error_number::kCannotCreateObject,
                          "ActiveX component can't create object");
  }
  NotesFactory& factory = *context.platform.notes;
  std::shared_ptr<NotesSession> session = context.notes.ole_session;
  if (!session) session = CreateNotesSession(factory);
  std::shared_ptr<NotesUIWorkspace> workspace = context.notes.ole_workspace;
  if (!workspace) workspace = CreateNotesUIWorkspace(factory);

  NotesSelectionRecord record;
  record.current_database = session->CurrentDatabase();
  record.current_ui_document = workspace->CURRENTDOCUMENT();
  if (record.current_ui_document) {
    record.current_document = record.current_ui_document->Document();
  }
  if (std::shared_ptr<NotesUIView> ui_view = workspace->CURRENTVIEW()) {
    record.has_view = true;
    record.view_database = Required(ui_view->View())->Parent();
    record.view_name = ui_view->VIEWNAME();
    std::vector<std::shared_ptr<NotesDocument>> documents;
    if (std::shared_ptr<NotesDocumentCollection> selected = ui_view->Documents()) {
      const int count = selected->Count();
      for (int i = 1; i <= count; ++i) {
        std::shared_ptr<NotesDocument> document = selected->GetNthDocument(i);
        if (!document) break;  // the import stops at the first missing one, too
        documents.push_back(std::move(document));
      }
    }
    record.selected = std::make_shared<FixedCollection>(std::move(documents));
  }
  return record;
}

}  // namespace

std::optional<NotesSelectionRecord> RecordNotesSelection(LinkerContext& context) {
  try {
    return Record(context);
  } catch (const AutomationError&) {
    return std::nullopt;
  }
}

}  // namespace rv
