#pragma once

// Fakes of MindManager and Notes for the settings tool's tests, and a
// fixture context wired to them: one map with one selected topic, a Notes
// client with a current database and view, Domino objects with a mail
// database and a formula check.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "settings_tool/kestrel_context.h"
#include "shared/mindmanager_component.h"
#include "shared/notes_component.h"
#include "shared/testing/fake_platform.h"
#include "shared/testing/memory_registry.h"

namespace rv::testing {

// What happened, in order, across the fakes ("create mindmanager", "read
// registry", "settings property").
using EventLog = std::vector<std::string>;

class FakeAttributes : public MindManagerAttributes {
 public:
  std::string Get(const std::string& name) override;
  void Set(const std::string& name, const std::string& value) override;

  std::map<std::string, std::string> values;
  // Every Set, in order.
  std::vector<std::pair<std::string, std::string>> writes;
};

class FakeTopic : public MindManagerTopic {
 public:
  bool HasAttributes(const std::string& namespace_uri) override;
  std::shared_ptr<MindManagerAttributes> Attributes(const std::string& namespace_uri) override;
  // The attributes of a namespace; null when the topic has none there.
  FakeAttributes* In(const std::string& namespace_uri);

  std::string Guid() override;
  std::string Text() override;
  void SetText(const std::string&) override;
  std::shared_ptr<MindManagerTitle> Title() override;
  std::shared_ptr<MindManagerTopic> Parent() override;
  int SubTopicCount() override;
  std::shared_ptr<MindManagerTopic> SubTopic(int) override;
  std::shared_ptr<MindManagerTopic> AddSubTopic(const std::string&) override;
  std::string Style() override;
  void SetStyle(const std::string&) override;
  std::string TextStyle() override;
  void SetTextStyle(const std::string&) override;
  void Delete() override;
  std::shared_ptr<MindManagerDocument> Document() override;
  void Select() override;
  std::shared_ptr<MindManagerNotes> Notes() override;
  bool HasHyperlink() override;
  std::shared_ptr<MindManagerHyperlink> Hyperlink() override;
  std::shared_ptr<MindManagerHyperlink> CreateHyperlink(const std::string&) override;
  std::shared_ptr<MindManagerIcons> Icons() override;
  std::shared_ptr<MindManagerAttachments> Attachments() override;
  std::shared_ptr<MindManagerTask> Task() override;
  std::string OutlineText() override;
  std::string BookmarkName() override;
  std::shared_ptr<MindManagerPropertyContainer> PropertyContainer() override;

  std::map<std::string, std::shared_ptr<FakeAttributes>> namespaces;
  // Unique per topic; Delete takes the topic out of its map.
  std::string guid = NextGuid();
  bool deleted = false;

 private:
  static std::string NextGuid();
};

class FakeSelection : public MindManagerSelection {
 public:
  int Count() override { return primary ? 1 : 0; }
  std::shared_ptr<MindManagerTopic> PrimaryTopic() override { return primary; }
  std::shared_ptr<MindManagerTopic> Item(int index) override;

  std::shared_ptr<FakeTopic> primary;
};

class FakeDocument : public MindManagerDocument {
 public:
  std::string Name() override { return "Map1"; }
  std::string FullName() override { return "Map1"; }
  std::string Path() override { return ""; }
  bool ReadOnly() override { return false; }
  std::shared_ptr<MindManagerTopic> CentralTopic() override;
  std::shared_ptr<MindManagerSelection> Selection() override { return selection; }
  std::shared_ptr<MindManagerTopic> TopicByGuid(const std::string&) override;
  std::vector<std::shared_ptr<MindManagerTopic>> TopicsWithAttribute(const std::string&,
                                                                     const std::string&) override {
    return {};
  }
  bool HasAttributes(const std::string&) override;
  std::shared_ptr<MindManagerAttributes> Attributes(const std::string&) override;
  std::string Author() override;
  std::string Subject() override;
  int VersionNumber() override;
  std::shared_ptr<MindManagerImageExporter> ImageExporter() override;
  std::shared_ptr<MindManagerResourceList> ResourceList() override;

  std::shared_ptr<FakeSelection> selection = std::make_shared<FakeSelection>();
  // The map's topics besides the selected one (TopicByGuid finds both).
  std::vector<std::shared_ptr<FakeTopic>> topics;
};

class FakeApplication : public MindManagerApplication {
 public:
  explicit FakeApplication(EventLog& log) : log_(log) {}
  std::string Version() override { return "6.2.399"; }
  std::shared_ptr<MindManagerDocuments> Documents(bool) override;
  std::shared_ptr<MindManagerDocument> ActiveDocument() override { return active; }
  WindowHandle MainWindowHandle() override { return 0; }
  int WindowState() override { return 0; }
  std::shared_ptr<MindManagerAddInHandler> AddInHandler(std::shared_ptr<MindManagerTopic>) override;
  std::int32_t SettingsProperty() override;

  std::shared_ptr<FakeDocument> active;

 private:
  EventLog& log_;
};

class FakeMindManagerFactory : public MindManagerFactory {
 public:
  explicit FakeMindManagerFactory(EventLog& log) : log_(log) {}
  std::shared_ptr<MindManagerApplication> CreateApplication() override;

  bool installed = true;
  std::shared_ptr<FakeApplication> application;

 private:
  EventLog& log_;
};

// Records every shell request; opens succeed.
class RecordingShell : public Shell {
 public:
  long Open(const ShellRequest& request) override {
    requests.push_back(request);
    return 42;
  }
  std::vector<ShellRequest> requests;
};

// A registry that notes its first read in the event log.
class LoggingRegistry : public MemoryRegistry {
 public:
  explicit LoggingRegistry(EventLog& log) : log_(log) {}
  long QueryValue(Hive hive, const std::string& key, const std::string& name,
                  RegistryValue* value) override;
  long SetValue(Hive hive, const std::string& key, const std::string& name,
                const RegistryValue& value) override;

  // The names of the values set, in order.
  std::vector<std::string> set_order;

 private:
  EventLog& log_;
  bool logged_ = false;
};

// ---------------------------------------------------------------- Notes

class FakeNotesDocument;

class FakeNotesView : public NotesView {
 public:
  std::string Name() override { return name; }
  std::shared_ptr<NotesDatabase> Parent() override { return parent.lock(); }
  std::string UniversalID() override;
  std::string SelectionFormula() override { return selection_formula; }
  std::shared_ptr<NotesDocumentCollection> GetAllDocumentsByKey(const Value&, bool) override;
  std::shared_ptr<NotesDocument> GetFirstDocument() override;
  std::shared_ptr<NotesDocument> GetNextDocument(NotesDocument&) override;

  std::string name;
  std::string selection_formula;
  std::weak_ptr<NotesDatabase> parent;
};

class FakeNotesDatabase : public NotesDatabase,
                          public std::enable_shared_from_this<FakeNotesDatabase> {
 public:
  std::string Server() override { return server; }
  std::string FilePath() override { return path; }
  std::string ReplicaID() override { return replica_id; }
  std::string Title() override { return "Fake"; }
  bool IsOpen() override { return true; }
  bool Open() override { return true; }
  std::shared_ptr<NotesView> GetView(const std::string& name) override;
  std::shared_ptr<NotesDocument> GetProfileDocument(const std::string&,
                                                    const std::string&) override;
  std::shared_ptr<NotesDocument> CreateDocument() override;
  std::shared_ptr<NotesDocument> GetDocumentByUNID(const std::string&) override;
  std::shared_ptr<NotesDocument> GetDocumentByID(const std::string&) override;
  std::shared_ptr<NotesOutline> GetOutline(const std::string&) override;

  // Adds a view whose parent is this database.
  std::shared_ptr<FakeNotesView> AddView(const std::string& name, const std::string& formula);

  std::string server;
  std::string path;
  std::string replica_id;
  std::vector<std::shared_ptr<FakeNotesView>> views;
  int documents_created = 0;
};

class FakeNotesSession : public NotesSession {
 public:
  std::shared_ptr<NotesDatabase> CurrentDatabase() override { return current; }
  std::shared_ptr<NotesDatabase> GetDatabase(const std::string&, const std::string&) override;
  std::string GetEnvironmentString(const std::string&, bool) override;
  void SetEnvironmentVar(const std::string&, const std::string&) override;
  std::shared_ptr<NotesName> CreateName(const std::string&) override;
  std::shared_ptr<NotesDateTime> CreateDateTime(const std::string&) override;
  std::string UserName() override { return "Jo Sample/Ravelin"; }

  std::shared_ptr<NotesDatabase> current;
};

class FakeUIView : public NotesUIView {
 public:
  std::shared_ptr<NotesView> View() override { return view; }
  std::string VIEWNAME() override { return name; }
  std::shared_ptr<NotesDocumentCollection> Documents() override;

  std::shared_ptr<NotesView> view;
  std::string name;
};

class FakeUIWorkspace : public NotesUIWorkspace {
 public:
  std::shared_ptr<NotesUIDocument> CURRENTDOCUMENT() override;
  std::shared_ptr<NotesUIView> CURRENTVIEW() override { return current_view; }
  std::shared_ptr<NotesUIDocument> COMPOSEDOCUMENT(const std::string&, const std::string&,
                                                   const std::string&) override;

  std::shared_ptr<NotesUIView> current_view;
};

class FakeDbDirectory : public NotesDbDirectory {
 public:
  std::shared_ptr<NotesDatabase> OpenMailDatabase() override;

  std::shared_ptr<NotesDatabase> mail;
  bool fails = false;
};

// The Domino session: initialises with any password; Evaluate rejects a
// formula whose parentheses or quotes do not pair up, as a syntax check.
class FakeDomino : public DominoSession {
 public:
  void Initialize(const std::string& password) override;
  std::string UserName() override { return initialised ? user : ""; }
  long NotesBuildVersion() override { return 400; }
  std::shared_ptr<NotesDatabase> GetDatabase(const std::string&, const std::string&, bool) override;
  std::shared_ptr<NotesDbDirectory> GetDbDirectory(const std::string& server) override;
  ValueList Evaluate(const std::string& formula, NotesDocument* document) override;
  void SetEnvironmentVar(const std::string&, const std::string&, bool) override;
  std::string GetEnvironmentString(const std::string&, bool) override;

  std::string user = "Jo Sample/Ravelin";
  bool initialised = false;
  std::shared_ptr<FakeDbDirectory> directory = std::make_shared<FakeDbDirectory>();
  std::vector<std::string> evaluated;
  std::vector<NotesDocument*> contexts;
};

class FakeNotesFactory : public NotesFactory {
 public:
  std::shared_ptr<NotesAutomationObject> CreateObject(const std::string& prog_id) override;

  bool client_running = true;
  bool domino_installed = true;
  std::shared_ptr<FakeNotesSession> session = std::make_shared<FakeNotesSession>();
  std::shared_ptr<FakeUIWorkspace> workspace = std::make_shared<FakeUIWorkspace>();
  std::shared_ptr<FakeDomino> domino = std::make_shared<FakeDomino>();
  std::vector<std::string> created;
};

// ---------------------------------------------------------------- fixture

// A complete settings-tool context over the fakes: an English resource file
// is not there (every text is its default), the topic is selected.
struct KestrelFixture {
  KestrelFixture();

  // Makes the context's namespaces and settings as the entry sets them.
  void Prepare();
  FakeAttributes* CategoryManagerAttributes() {
    return topic->In(context.CategoryManagerNamespace);
  }
  FakeAttributes* LinkAttributes() { return topic->In(context.LinkNamespace); }

  EventLog log;
  LoggingRegistry registry{log};
  FakeUi ui;
  RecordingShell shell;
  FixedClock clock;
  FixedLocale locale = FixedLocale::Dmy();
  FakeEnvironment environment;
  FakeMindManagerFactory mindmanager{log};
  FakeNotesFactory notes;
  std::shared_ptr<FakeTopic> topic = std::make_shared<FakeTopic>();
  KestrelContext context;
};

}  // namespace rv::testing
