#include "settings_tool/tests/settings_tool_support.h"

#include "shared/automation_error.h"
#include "shared/captions.h"
#include "shared/context.h"

namespace rv::testing {
namespace {

[[noreturn]] void Unused(const char* what) {
  throw AutomationError(error_number::kAutomation, std::string(what) + " is not faked");
}

}  // namespace

// ---------------------------------------------------------------- MindManager

std::string FakeAttributes::Get(const std::string& name) {
  auto it = values.find(name);
  return it == values.end() ? std::string() : it->second;
}

void FakeAttributes::Set(const std::string& name, const std::string& value) {
  values[name] = value;
  writes.emplace_back(name, value);
}

bool FakeTopic::HasAttributes(const std::string& namespace_uri) {
  return namespaces.count(namespace_uri) != 0;
}

std::shared_ptr<MindManagerAttributes> FakeTopic::Attributes(const std::string& namespace_uri) {
  auto& slot = namespaces[namespace_uri];
  if (!slot) slot = std::make_shared<FakeAttributes>();
  return slot;
}

FakeAttributes* FakeTopic::In(const std::string& namespace_uri) {
  auto it = namespaces.find(namespace_uri);
  return it == namespaces.end() ? nullptr : it->second.get();
}

std::string FakeTopic::NextGuid() {
  static int next = 0;
  return "FAKE-TOPIC-" + std::to_string(++next);
}
std::string FakeTopic::Guid() { return guid; }
std::string FakeTopic::Text() { return "Map part"; }
void FakeTopic::SetText(const std::string&) { Unused("Topic.SetText"); }
std::shared_ptr<MindManagerTitle> FakeTopic::Title() { Unused("Topic.Title"); }
std::shared_ptr<MindManagerTopic> FakeTopic::Parent() { Unused("Topic.Parent"); }
int FakeTopic::SubTopicCount() { Unused("Topic.SubTopicCount"); }
std::shared_ptr<MindManagerTopic> FakeTopic::SubTopic(int) { Unused("Topic.SubTopic"); }
std::shared_ptr<MindManagerTopic> FakeTopic::AddSubTopic(const std::string&) {
  Unused("Topic.AddSubTopic");
}
std::string FakeTopic::Style() { Unused("Topic.Style"); }
void FakeTopic::SetStyle(const std::string&) { Unused("Topic.SetStyle"); }
std::string FakeTopic::TextStyle() { Unused("Topic.TextStyle"); }
void FakeTopic::SetTextStyle(const std::string&) { Unused("Topic.SetTextStyle"); }
void FakeTopic::Delete() { deleted = true; }
std::shared_ptr<MindManagerDocument> FakeTopic::Document() { Unused("Topic.Document"); }
void FakeTopic::Select() { Unused("Topic.Select"); }
std::shared_ptr<MindManagerNotes> FakeTopic::Notes() { Unused("Topic.Notes"); }
bool FakeTopic::HasHyperlink() { Unused("Topic.HasHyperlink"); }
std::shared_ptr<MindManagerHyperlink> FakeTopic::Hyperlink() { Unused("Topic.Hyperlink"); }
std::shared_ptr<MindManagerHyperlink> FakeTopic::CreateHyperlink(const std::string&) {
  Unused("Topic.CreateHyperlink");
}
std::shared_ptr<MindManagerIcons> FakeTopic::Icons() { Unused("Topic.Icons"); }
std::shared_ptr<MindManagerAttachments> FakeTopic::Attachments() { Unused("Topic.Attachments"); }
std::shared_ptr<MindManagerTask> FakeTopic::Task() { Unused("Topic.Task"); }
std::string FakeTopic::OutlineText() { Unused("Topic.OutlineText"); }
std::string FakeTopic::BookmarkName() { Unused("Topic.BookmarkName"); }
std::shared_ptr<MindManagerPropertyContainer> FakeTopic::PropertyContainer() {
  Unused("Topic.PropertyContainer");
}

std::shared_ptr<MindManagerTopic> FakeSelection::Item(int index) {
  if (index != 1 || !primary) Unused("Selection.Item");
  return primary;
}

std::shared_ptr<MindManagerTopic> FakeDocument::CentralTopic() { Unused("Document.CentralTopic"); }
std::shared_ptr<MindManagerTopic> FakeDocument::TopicByGuid(const std::string& guid) {
  std::vector<std::shared_ptr<FakeTopic>> all = topics;
  all.push_back(selection->primary);
  for (const std::shared_ptr<FakeTopic>& topic : all) {
    if (topic && !topic->deleted && topic->guid == guid) return topic;
  }
  return nullptr;
}
bool FakeDocument::HasAttributes(const std::string&) { Unused("Document.HasAttributes"); }
std::shared_ptr<MindManagerAttributes> FakeDocument::Attributes(const std::string&) {
  Unused("Document.Attributes");
}
std::string FakeDocument::Author() { Unused("Document.Author"); }
std::string FakeDocument::Subject() { Unused("Document.Subject"); }
int FakeDocument::VersionNumber() { Unused("Document.VersionNumber"); }
std::shared_ptr<MindManagerImageExporter> FakeDocument::ImageExporter() {
  Unused("Document.ImageExporter");
}
std::shared_ptr<MindManagerResourceList> FakeDocument::ResourceList() {
  Unused("Document.ResourceList");
}

std::shared_ptr<MindManagerDocuments> FakeApplication::Documents(bool) {
  Unused("Application.Documents");
}
std::shared_ptr<MindManagerAddInHandler> FakeApplication::AddInHandler(
    std::shared_ptr<MindManagerTopic>) {
  Unused("Application.AddInHandler");
}
std::int32_t FakeApplication::SettingsProperty() {
  log_.push_back("settings property");
  return 0;
}

std::shared_ptr<MindManagerApplication> FakeMindManagerFactory::CreateApplication() {
  log_.push_back("create mindmanager");
  if (!installed) {
    throw AutomationError(error_number::kCannotCreateObject,
                          "ActiveX component can't create object");
  }
  return application;
}

long LoggingRegistry::QueryValue(Hive hive, const std::string& key, const std::string& name,
                                 RegistryValue* value) {
  if (!logged_) {
    logged_ = true;
    log_.push_back("read registry");
  }
  return MemoryRegistry::QueryValue(hive, key, name, value);
}

long LoggingRegistry::SetValue(Hive hive, const std::string& key, const std::string& name,
                               const RegistryValue& value) {
  set_order.push_back(name);
  return MemoryRegistry::SetValue(hive, key, name, value);
}

// ---------------------------------------------------------------- Notes

std::string FakeNotesView::UniversalID() { Unused("View.UniversalID"); }
std::shared_ptr<NotesDocumentCollection> FakeNotesView::GetAllDocumentsByKey(const Value&, bool) {
  Unused("View.GetAllDocumentsByKey");
}
std::shared_ptr<NotesDocument> FakeNotesView::GetFirstDocument() {
  Unused("View.GetFirstDocument");
}
std::shared_ptr<NotesDocument> FakeNotesView::GetNextDocument(NotesDocument&) {
  Unused("View.GetNextDocument");
}

// A document that is only ever the context of an evaluation.
class FakeNotesDocument : public NotesDocument {
 public:
  ValueList GetItemValue(const std::string&) override { return {}; }
  std::shared_ptr<NotesItem> ReplaceItemValue(const std::string&, const ValueList&) override {
    Unused("Document.ReplaceItemValue");
  }
  bool HasItem(const std::string&) override { return false; }
  std::shared_ptr<NotesItem> GetFirstItem(const std::string&) override { return nullptr; }
  std::vector<std::shared_ptr<NotesItem>> Items() override { return {}; }
  bool HasEmbedded() override { return false; }
  std::vector<std::shared_ptr<NotesEmbeddedObject>> EmbeddedObjects() override { return {}; }
  std::shared_ptr<NotesEmbeddedObject> GetAttachment(const std::string&) override {
    return nullptr;
  }
  std::shared_ptr<NotesRichTextItem> CreateRichTextItem(const std::string&) override {
    Unused("Document.CreateRichTextItem");
  }
  bool RenderToRTItem(NotesRichTextItem&) override { Unused("Document.RenderToRTItem"); }
  std::shared_ptr<NotesDatabase> ParentDatabase() override { Unused("Document.ParentDatabase"); }
  std::string UniversalID() override { return ""; }
  std::string NoteID() override { return ""; }
  std::shared_ptr<NotesDocument> CopyToDatabase(NotesDatabase&) override {
    Unused("Document.CopyToDatabase");
  }
};

std::shared_ptr<NotesView> FakeNotesDatabase::GetView(const std::string& name) {
  for (const auto& view : views) {
    if (view->name == name) return view;
  }
  return nullptr;
}
std::shared_ptr<NotesDocument> FakeNotesDatabase::GetProfileDocument(const std::string&,
                                                                     const std::string&) {
  Unused("Database.GetProfileDocument");
}
std::shared_ptr<NotesDocument> FakeNotesDatabase::CreateDocument() {
  ++documents_created;
  return std::make_shared<FakeNotesDocument>();
}
std::shared_ptr<NotesDocument> FakeNotesDatabase::GetDocumentByUNID(const std::string&) {
  Unused("Database.GetDocumentByUNID");
}
std::shared_ptr<NotesDocument> FakeNotesDatabase::GetDocumentByID(const std::string&) {
  Unused("Database.GetDocumentByID");
}
std::shared_ptr<NotesOutline> FakeNotesDatabase::GetOutline(const std::string&) {
  Unused("Database.GetOutline");
}
std::shared_ptr<FakeNotesView> FakeNotesDatabase::AddView(const std::string& name,
                                                          const std::string& formula) {
  auto view = std::make_shared<FakeNotesView>();
  view->name = name;
  view->selection_formula = formula;
  view->parent = shared_from_this();
  views.push_back(view);
  return view;
}

std::shared_ptr<NotesDatabase> FakeNotesSession::GetDatabase(const std::string&,
                                                             const std::string&) {
  Unused("Session.GetDatabase");
}
std::string FakeNotesSession::GetEnvironmentString(const std::string&, bool) { return ""; }
void FakeNotesSession::SetEnvironmentVar(const std::string&, const std::string&) {}
std::shared_ptr<NotesName> FakeNotesSession::CreateName(const std::string&) {
  Unused("Session.CreateName");
}
std::shared_ptr<NotesDateTime> FakeNotesSession::CreateDateTime(const std::string&) {
  Unused("Session.CreateDateTime");
}

std::shared_ptr<NotesDocumentCollection> FakeUIView::Documents() { Unused("UIView.Documents"); }

std::shared_ptr<NotesUIDocument> FakeUIWorkspace::CURRENTDOCUMENT() {
  Unused("Workspace.CURRENTDOCUMENT");
}
std::shared_ptr<NotesUIDocument> FakeUIWorkspace::COMPOSEDOCUMENT(const std::string&,
                                                                  const std::string&,
                                                                  const std::string&) {
  Unused("Workspace.COMPOSEDOCUMENT");
}

std::shared_ptr<NotesDatabase> FakeDbDirectory::OpenMailDatabase() {
  if (fails)
    throw AutomationError(4063, "Database Server/mail/jsample.nsf has not been opened yet");
  return mail;
}

void FakeDomino::Initialize(const std::string&) { initialised = true; }
std::shared_ptr<NotesDatabase> FakeDomino::GetDatabase(const std::string&, const std::string&,
                                                       bool) {
  Unused("Domino.GetDatabase");
}
std::shared_ptr<NotesDbDirectory> FakeDomino::GetDbDirectory(const std::string&) {
  return directory;
}
ValueList FakeDomino::Evaluate(const std::string& formula, NotesDocument* document) {
  evaluated.push_back(formula);
  contexts.push_back(document);
  int depth = 0;
  bool quoted = false;
  for (char c : formula) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) break;
  }
  if (depth != 0 || quoted) {
    throw AutomationError(error_number::kNotesError + 1, "Formula error: unbalanced formula");
  }
  return {Value("ok")};
}
void FakeDomino::SetEnvironmentVar(const std::string&, const std::string&, bool) {}
std::string FakeDomino::GetEnvironmentString(const std::string&, bool) { return ""; }

std::shared_ptr<NotesAutomationObject> FakeNotesFactory::CreateObject(const std::string& prog_id) {
  created.push_back(prog_id);
  if (prog_id == kProgIdNotesSession && client_running) return session;
  if (prog_id == kProgIdNotesUIWorkspace && client_running) return workspace;
  if (prog_id == kProgIdDominoSession && domino_installed) return domino;
  throw AutomationError(error_number::kCannotCreateObject, "ActiveX component can't create object");
}

// ---------------------------------------------------------------- fixture

KestrelFixture::KestrelFixture() {
  auto application = std::make_shared<FakeApplication>(log);
  application->active = std::make_shared<FakeDocument>();
  application->active->selection->primary = topic;
  mindmanager.application = application;

  auto current = std::make_shared<FakeNotesDatabase>();
  current->server = "Mail01/Ravelin";
  current->path = "projects\\tasks.nsf";
  current->replica_id = "C1256F2A0047B1D2";
  auto view = current->AddView("By Category", "SELECT Form = \"Task\"\nAND Status != \"Done\"");
  notes.session->current = current;
  auto ui_view = std::make_shared<FakeUIView>();
  ui_view->view = view;
  ui_view->name = "By Category";
  notes.workspace->current_view = ui_view;
  auto mail = std::make_shared<FakeNotesDatabase>();
  mail->path = "mail\\jsample.nsf";
  notes.domino->directory->mail = mail;

  context.platform.registry = &registry;
  context.platform.ui = &ui;
  context.platform.shell = &shell;
  context.platform.clock = &clock;
  context.platform.locale = &locale;
  context.platform.environment = &environment;
  context.platform.notes = &notes;
  context.platform.mindmanager = &mindmanager;
  environment.command_line = "";
  // No resource file: every text is the built-in English one.
  context.settings.MainDir = "/nonexistent/ravelin/";
}

void KestrelFixture::Prepare() {
  context.MindManagerApp = mindmanager.application;
  context.LinkNamespace = kLinkNamespaceUri;
  context.CategoryManagerNamespace = kCategoryManagerNamespaceUri;
  context.msgTitle = "Ravelin";
}

}  // namespace rv::testing
