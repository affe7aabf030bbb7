#include "linker/import.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "linker/automation_objects.h"
#include "linker/field_values.h"
#include "linker/import_steps.h"
#include "linker/linker_context.h"
#include "linker/mail_database.h"
#include "linker/notes_links.h"
#include "shared/automation_error.h"
#include "shared/context.h"
#include "shared/files.h"
#include "shared/helpers.h"
#include "shared/mindmanager_component.h"
#include "shared/notes_component.h"
#include "shared/platform.h"
#include "shared/strings.h"

namespace rv {
namespace {

constexpr const char* kCrLf = "\r\n";

// With RAVELIN_DEBUG set, the automation calls each imported document took
// go to stderr (a backend that counts them: the COM bindings).
class CallsPerDocument {
 public:
  explicit CallsPerDocument(const Platform& platform)
      : count_(platform.environment != nullptr &&
                       !platform.environment->Variable("RAVELIN_DEBUG").empty()
                   ? platform.call_count
                   : nullptr) {
    Restart();
  }
  void Report(int index) {
    if (count_ == nullptr) return;
    std::cerr << "import: document " << index << ": " << count_->NotesCalls() - notes_
              << " Notes calls, " << count_->MindManagerCalls() - mindmanager_
              << " MindManager calls\n";
    Restart();
  }

 private:
  void Restart() {
    if (count_ == nullptr) return;
    notes_ = count_->NotesCalls();
    mindmanager_ = count_->MindManagerCalls();
  }
  const AutomationCallCount* count_;
  long notes_ = 0;
  long mindmanager_ = 0;
};

// From this many selected documents on, the import shows its progress
// window: each document costs many calls into Notes and MindManager.
constexpr int kProgressFrom = 50;

std::string ProgressText(LinkerContext& context, int index, int count) {
  std::string text =
      GetString(context, "msg", "msgImportProgress", 0, "Importing document %1 of %2");
  return ReplaceAll(ReplaceAll(text, "%1", std::to_string(index)), "%2", std::to_string(count));
}

Value FirstValue(const ValueList& values) { return values.empty() ? Value("") : values.front(); }

std::string FirstText(LinkerContext& context, NotesDocument& document, const std::string& item) {
  return ToText(FirstValue(document.GetItemValue(item)), context.locale());
}

std::string Joined(LinkerContext& context, const ValueList& values, const std::string& separator) {
  std::string result;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) result += separator;
    result += ToText(values[i], context.locale());
  }
  return result;
}

// The stretch of a view-mode import in which a failing step is skipped and
// the next one runs; it remembers that something failed, as the import asks
// once the selection has been read.
class SkipWindow {
 public:
  template <typename Step>
  void Run(Step&& step) {
    if (!IgnoreErrors(step)) failed_ = true;
  }
  // True when a step failed since the last call (the failure is cleared).
  bool TakeFailure() { return std::exchange(failed_, false); }

 private:
  bool failed_ = false;
};

// Sets the record and the flags beside it for one document.
void ResetCategoryRecord(LinkerContext& context, NotesDocument& document) {
  CategorySettings& record = context.settings.Category;
  record.CMFieldName = "";
  record.CMRessourceField = "";
  record.CMCategoryField = "Categories";
  record.CMSubjectField = "Subject";
  record.CMStartField = "StartDate";
  if (IsDate(FirstValue(document.GetItemValue("DueDate")), context.locale())) {
    record.CMEndField = "DueDate";
  } else if (IsDate(FirstValue(document.GetItemValue("EndDate")), context.locale())) {
    record.CMEndField = "EndDate";
  }  // otherwise the value in force stays: the setting, then the previous document's
  record.CMPrioField = "Priority";
  record.CMCompleteField = "";
  record.CMIconField = "";
  record.CMDelimiter = "";
  record.CMFormula = "";
  record.CMFormulaReturn = "";
  context.CMDocContent = context.settings.DocContent;
  context.CMDocContentForm = "";
  context.CMWithoutLinks = false;
}

// The identity of the binding database, read once: it is one database for
// the whole import.
struct BindingDatabase {
  std::string server;
  std::string path;
  std::string replica_id;
};

void WriteBindingAttributes(LinkerContext& context, MindManagerTopic& topic,
                            const BindingDatabase& database, const std::string& view_name,
                            NotesDocument& document) {
  const CategorySettings& record = context.settings.Category;
  std::shared_ptr<MindManagerAttributes> attributes =
      Required(topic.Attributes(context.LinkNamespace));
  attributes->Set("M6NType", "Notes");
  attributes->Set("Server", database.server);
  attributes->Set("Path", database.path);
  attributes->Set("ReplicaID", database.replica_id);
  attributes->Set("View", view_name);
  attributes->Set("Doc", document.UniversalID());
  attributes->Set("Type", "NEW");
  attributes->Set("CMRessourceField", record.CMRessourceField);
  attributes->Set("CMCategoryField", record.CMCategoryField);
  attributes->Set("CMSubjectField", record.CMSubjectField);
  attributes->Set("CMStartField", record.CMStartField);
  attributes->Set("CMEndField", record.CMEndField);
  attributes->Set("CMCompleteField", record.CMCompleteField);
  attributes->Set("CMPrioField", record.CMPrioField);
  attributes->Set("CMIconField", record.CMIconField);
  attributes->Set("CMDocContent", context.CMDocContent ? "1" : "");
  attributes->Set("CMDocContentForm", context.CMDocContentForm);
  attributes->Set("CMWithoutLinks", context.CMWithoutLinks ? "1" : "0");
}

// The topics of the map bound to a document that is imported again: the
// one to refresh and the others bound to it too, which stay as they are.
struct BoundTopics {
  std::shared_ptr<MindManagerTopic> refreshed;
  // The refreshed topic is not a subtopic of the selected one: the user
  // has moved it.
  bool moved = false;
  std::vector<std::shared_ptr<MindManagerTopic>> others;
};

// The topics of the map bound to documents of the binding database (a map
// part of kind "Notes" with its replica ID), by universal ID, each list in
// map order. Read once per import: the import
// binds topics only to documents it has already taken, so the index stays
// true for the documents still to come.
using BoundIndex = std::unordered_map<std::string, std::vector<std::shared_ptr<MindManagerTopic>>>;

BoundIndex IndexBoundTopics(LinkerContext& context, MindManagerDocument& map,
                            const std::string& replica_id) {
  BoundIndex index;
  for (const std::shared_ptr<MindManagerTopic>& topic :
       map.TopicsWithAttribute(context.LinkNamespace, "Doc")) {
    std::shared_ptr<MindManagerAttributes> attributes =
        Required(Required(topic)->Attributes(context.LinkNamespace));
    // A topic made a view link since keeps its old "Doc" but is bound no more.
    if (attributes->Get("M6NType") == "Notes" && attributes->Get("ReplicaID") == replica_id) {
      index[attributes->Get("Doc")].push_back(topic);
    }
  }
  return index;
}

// The topics bound to one document: a subtopic of the parent is refreshed;
// otherwise the first in map order.
BoundTopics FindBoundTopics(const BoundIndex& index, MindManagerTopic& parent,
                            const std::string& unid) {
  BoundTopics bound;
  auto found = index.find(unid);
  if (unid.empty() || found == index.end()) return bound;
  const std::vector<std::shared_ptr<MindManagerTopic>>& candidates = found->second;
  const std::string parent_id = parent.Guid();
  auto chosen = std::find_if(candidates.begin(), candidates.end(), [&](const auto& topic) {
    std::shared_ptr<MindManagerTopic> up = topic->Parent();
    return up && up->Guid() == parent_id;
  });
  bound.moved = chosen == candidates.end();
  if (bound.moved) chosen = candidates.begin();
  bound.refreshed = *chosen;
  for (const std::shared_ptr<MindManagerTopic>& topic : candidates) {
    if (topic != bound.refreshed) bound.others.push_back(topic);
  }
  return bound;
}

// One event per refreshed topic, and one for each other topic bound to the
// same document, so that the user finds them.
void RecordRefresh(LinkerContext& context, const BoundTopics& bound, const std::string& unid) {
  EventRecorder* events = context.platform.events;
  if (!events) return;
  const std::string refreshed = bound.refreshed->Guid();
  events->Record("import.refresh", {{"topic", refreshed},
                                    {"title", bound.refreshed->Text()},
                                    {"doc", unid},
                                    {"found", bound.moved ? "moved" : "subtopic"}});
  for (const std::shared_ptr<MindManagerTopic>& other : bound.others) {
    events->Record("import.refresh.skipped", {{"topic", other->Guid()},
                                              {"title", other->Text()},
                                              {"doc", unid},
                                              {"refreshed", refreshed}});
  }
}

void ApplyTaskDocument(LinkerContext& context, MindManagerTopic& topic,
                       const std::shared_ptr<NotesDocument>& document) {
  if (FirstText(context, *document, "Form") != "Task") return;
  std::shared_ptr<MindManagerTask> task = Required(topic.Task());
  Value duration = FirstValue(document->GetItemValue("Duration"));
  if (IsNumeric(duration, context.locale())) {
    // The next lower whole number; one beyond the task's range is an overflow.
    double days = IntegerPart(ToNumber(duration, context.locale()));
    task->SetDuration(ToInt32(Value(days), context.locale()));
  }
  task->SetResources(RecipientNames(context, *document, ""));
  task->SetComplete(FirstText(context, *document, "AssignState") == "9" ? 100 : 0);
}

// True when the document names its topic's title itself ("RavelinSubject").
bool HasChosenTitle(LinkerContext& context, NotesDocument& document) {
  return !Trim(FirstText(context, document, "RavelinSubject")).empty();
}

// The custom icon file a document names, only ever inside MainDir's Icons
// folder; nullopt for a value that is not a plain file name there or names
// no file.
std::optional<std::string> IconFile(LinkerContext& context, const std::string& name) {
  if (!IsPlainFileName(name)) return std::nullopt;
  std::optional<std::string> path = InstallationPath(context.settings.MainDir, {"Icons", name});
  if (!path || !FileExists(*path)) return std::nullopt;
  return path;
}

// Feeds the sections of one BuildDocumentTopic call, keeping the Domino
// document of the first formula field for the rest of the call.
class FieldSource {
 public:
  FieldSource(LinkerContext& context, const std::shared_ptr<MindManagerTopic>& topic,
              const std::shared_ptr<NotesDocument>& document)
      : context_(context), topic_(topic), document_(document) {}

  // The values of a record field; nullopt when the field is off or its
  // formula has no Domino document to run against.
  std::optional<ValueList> Values(const std::string& field) {
    if (field.empty()) return std::nullopt;
    if (field.front() != '@') return document_->GetItemValue(field);
    if (!domino_document_) domino_document_ = OpenDocumentByUnid(context_, document_);
    if (!domino_document_) return std::nullopt;
    std::string formula = ExpandFormulaPlaceholders(context_, field.substr(1), topic_);
    return Required(context_.notes.com_session)->Evaluate(formula, domino_document_.get());
  }

 private:
  LinkerContext& context_;
  const std::shared_ptr<MindManagerTopic>& topic_;
  const std::shared_ptr<NotesDocument>& document_;
  std::shared_ptr<NotesDocument> domino_document_;
};

void ContentAndLink(LinkerContext& context, const std::shared_ptr<MindManagerTopic>& topic,
                    const std::shared_ptr<NotesDocument>& document) {
  context.link_back = !context.CMWithoutLinks;
  if (context.CMDocContent) {
    std::optional<std::string> html = RunContentTemplate(context, document, topic);
    if (html && !html->empty() && *html != "/RTF/") Required(topic->Notes())->SetXhtml(*html);
    // The setting is "open read-only": read-only notes are not editable.
    bool editable = !context.settings.NotesReadOnly;
    if (context.notes_option == "W") editable = true;
    if (context.notes_option == "R") editable = false;
    Required(topic->Notes())->SetEditable(editable);
  }
  if (context.link_back) topic->CreateHyperlink(DocumentUrl(context, *document));
}

}  // namespace

void BuildDocumentTopic(LinkerContext& context, const std::shared_ptr<MindManagerTopic>& topic,
                        const std::shared_ptr<NotesDocument>& document) {
  const CategorySettings& record = context.settings.Category;
  const Locale& locale = context.locale();
  FieldSource source(context, topic, document);
  auto task = [&] { return Required(Required(topic)->Task()); };

  // Each section: the record field, the condition on its first value, the
  // effect on the topic. A failure ends only its own section.
  auto section = [&](const std::string& field, auto&& condition, auto&& effect) {
    IgnoreErrors([&] {
      std::optional<ValueList> values = source.Values(field);
      if (!values) return;
      Value first = FirstValue(*values);
      if (condition(first)) effect(*values, first);
    });
  };
  auto not_empty = [&](const Value& first) { return !ToText(first, locale).empty(); };
  auto is_date = [&](const Value& first) { return IsDate(first, locale); };
  auto is_numeric = [&](const Value& first) { return IsNumeric(first, locale); };
  // Dates go through their text form and back, as the platform reads them.
  auto as_date = [&](const Value& first) { return ToDate(Value(ToText(first, locale)), locale); };

  // A subject of blanks only is none, so the topic keeps the title it was
  // made with; a title the document chose with "RavelinSubject" stays too.
  auto subject_for_title = [&](const Value& first) {
    return !Trim(ToText(first, locale)).empty() && !HasChosenTitle(context, *document);
  };
  section(record.CMSubjectField, subject_for_title, [&](const ValueList& values, const Value&) {
    Required(Required(topic)->Title())->SetText(Joined(context, values, kCrLf));
  });
  section(record.CMRessourceField, not_empty, [&](const ValueList& values, const Value&) {
    task()->SetResources(FormatNames(context, values));
  });
  section(record.CMCategoryField, not_empty, [&](const ValueList& values, const Value&) {
    task()->SetCategories(Joined(context, values, ","));
  });
  section(record.CMStartField, is_date,
          [&](const ValueList&, const Value& first) { task()->SetStartDate(as_date(first)); });
  section(record.CMEndField, is_date,
          [&](const ValueList&, const Value& first) { task()->SetDueDate(as_date(first)); });
  section(record.CMPrioField, is_numeric, [&](const ValueList&, const Value& first) {
    task()->SetPriority(ToInt32(first, locale));
  });
  section(record.CMCompleteField, is_numeric, [&](const ValueList&, const Value& first) {
    task()->SetComplete(ToInt32(first, locale));
  });
  section(record.CMIconField, not_empty, [&](const ValueList& values, const Value&) {
    std::shared_ptr<MindManagerIcons> icons = Required(Required(topic)->Icons());
    for (const Value& value : values) {
      if (IsNumeric(value, locale)) {
        icons->AddStockIcon(ToInt32(value, locale));
      } else if (std::optional<std::string> file = IconFile(context, ToText(value, locale))) {
        icons->AddCustomIcon(*file);
      }
    }
  });

  IgnoreErrors([&] {
    Required(topic);
    ContentAndLink(context, topic, document);
  });
}

bool ImportNotesDocuments(LinkerContext& context) {
  if (!NotesSessionIsCurrent(context) && !OpenNotesSession(context)) return false;
  if (!context.MindManagerApp) return false;
  MindManagerApplication& app = *context.MindManagerApp;
  if (Required(app.Documents(false))->Count() == 0) return false;
  std::shared_ptr<MindManagerDocument> map = app.ActiveDocument();
  if (!map || map->ReadOnly()) return false;
  std::shared_ptr<MindManagerSelection> selection = map->Selection();
  if (!selection) return false;
  std::shared_ptr<MindManagerTopic> parent = selection->PrimaryTopic();
  if (!parent) return false;

  std::shared_ptr<NotesSession> session = Required(context.notes.ole_session);
  std::shared_ptr<NotesUIWorkspace> workspace = Required(context.notes.ole_workspace);
  // A first run takes what Notes showed before the interface check.
  const std::optional<NotesSelectionRecord>& recorded = context.recorded_selection;
  std::shared_ptr<NotesDatabase> database =
      recorded ? recorded->current_database : session->CurrentDatabase();
  if (!database) {
    database = OpenMailDatabase(context);
    if (!database) {
      context.error_reported = true;  // "Your mail database could not be found!"
      return false;
    }
  }

  // The document open in the front window wins over a view selection, as
  // long as it has a form.
  std::shared_ptr<NotesDocument> front_document;
  if (recorded) {
    front_document = recorded->current_document;
  } else if (std::shared_ptr<NotesUIDocument> ui_document = workspace->CURRENTDOCUMENT()) {
    front_document = ui_document->Document();
  }
  std::shared_ptr<NotesDocument> current_document;
  if (front_document && !FirstText(context, *front_document, "Form").empty()) {
    current_document = front_document;
  }
  const bool view_mode = !current_document;
  std::string view_name;

  std::shared_ptr<NotesDocumentCollection> selected;
  int count = 0;
  SkipWindow window;
  if (view_mode) {
    std::shared_ptr<NotesUIView> ui_view;
    if (!recorded) ui_view = workspace->CURRENTVIEW();
    if (recorded ? !recorded->has_view : !ui_view) {
      view_name = "($All)";
      if (!database->GetView(view_name)) return false;
    } else if (recorded) {
      database = recorded->view_database;
      view_name = recorded->view_name;
    } else {
      database = Required(ui_view->View())->Parent();
      view_name = ui_view->VIEWNAME();
    }
    if (view_name.empty() || !Required(database)->GetView(view_name)) {
      ShowMessage(context,
                  GetString(context, "msg", "msgNoView", 0, "The current view could not be found!"),
                  mb::kOkOnly);
      context.error_reported = true;
      return false;
    }

    // From here to the style of the first new topic, a failing step is
    // skipped and the next one runs.
    bool read = IgnoreErrors(
        [&] { selected = recorded ? recorded->selected : Required(ui_view)->Documents(); });
    if (read && selected) window.Run([&] { count = selected->Count(); });
    if (!read || !selected || count == 0) {
      // Nothing selected: the topic becomes a link to the view instead.
      window.TakeFailure();
      IgnoreErrors([&] { LinkCurrentView(context); });
      return false;
    }
    if (window.TakeFailure()) return false;
  }

  const bool inherit_style = context.settings.InheritedStyle.find(";STYLE;") != std::string::npos;
  std::shared_ptr<NotesDocument> document = current_document;
  if (view_mode) window.Run([&] { document = selected->GetNthDocument(1); });

  // Cancel is looked at between documents, here on the import's own
  // thread: the document being imported is finished, and what was imported
  // stays.
  std::unique_ptr<ProgressWindow> progress;
  if (view_mode && count >= kProgressFrom) {
    progress =
        context.ui().OpenProgress(context.msgTitle, ProgressText(context, 1, count),
                                  GetString(context, "msg", "msgImportCancel", 0, "Cancel"), count);
  }
  int imported = 0;

  std::optional<BindingDatabase> binding;
  CallsPerDocument calls(context.platform);
  auto binding_of = [&]() -> const BindingDatabase& {
    if (!binding) binding = {database->Server(), database->FilePath(), database->ReplicaID()};
    return *binding;
  };
  std::optional<BoundIndex> bound_index;
  for (int i = 1; document; ++i) {
    std::string title;
    std::shared_ptr<MindManagerTopic> topic;
    // The first document of a view selection still runs in the window;
    // every later step of the import fails the import.
    auto step = [&](auto&& action) {
      if (view_mode && i == 1) {
        window.Run(action);
      } else {
        action();
      }
    };
    // A document imported before refreshes its topic when the user asks
    // for it; otherwise, and for a document new to the map, a subtopic is
    // added.
    BoundTopics bound;
    if (context.settings.LNRefresh) {
      step([&] {
        if (!bound_index) bound_index = IndexBoundTopics(context, *map, binding_of().replica_id);
        bound = FindBoundTopics(*bound_index, *parent, document->UniversalID());
      });
    }
    context.refreshing = bound.refreshed != nullptr;
    step([&] { title = DocumentTopicTitle(context, *document); });
    if (bound.refreshed) {
      topic = bound.refreshed;
      step([&] { RecordRefresh(context, bound, document->UniversalID()); });
      // A title that could not be made leaves the one the topic has.
      if (!title.empty()) step([&] { topic->SetText(title); });
    } else {
      step([&] { topic = parent->AddSubTopic(title); });
      if (inherit_style) {
        step([&] { Required(topic)->SetStyle(parent->Style()); });
        step([&] { Required(topic)->SetTextStyle(parent->TextStyle()); });
      }
    }

    if (!topic) {
      // MindManager gave no topic back: take the first untitled one.
      for (int k = 1, n = parent->SubTopicCount(); k <= n; ++k) {
        std::shared_ptr<MindManagerTopic> candidate = parent->SubTopic(k);
        if (candidate && candidate->Text().empty()) {
          topic = candidate;
          topic->SetText(title);
          break;
        }
      }
    }
    std::shared_ptr<MindManagerTopic> new_topic = Required(topic);
    ResetCategoryRecord(context, *document);
    WriteBindingAttributes(context, *new_topic, binding_of(), view_name, *document);
    BuildDocumentTopic(context, topic, document);
    ApplyTaskDocument(context, *new_topic, document);
    imported = i;
    calls.Report(i);

    if (!view_mode || i + 1 > count) break;
    if (progress) {
      progress->Update(i, ProgressText(context, i + 1, count));
      if (progress->CancelRequested()) break;
    }
    document = selected->GetNthDocument(i + 1);
  }
  context.refreshing = false;
  if (progress) {
    progress->Update(imported, ProgressText(context, imported, count));
    progress.reset();
  }

  ActivateApplication(context, "MindManager", context.MindManagerApp.get());
  return true;
}

}  // namespace rv
