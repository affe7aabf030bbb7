#include "platform/notes/notes_standin.h"

#include "platform/notes/client_state.h"
#include "platform/notes/notes_ini.h"
#include "platform/notes/notes_names.h"
#include "platform/notes/objects.h"
#include "platform/notes/store.h"
#include "shared/automation_error.h"
#include "shared/platform.h"
#include "shared/value.h"

namespace rv::notes {
namespace {

[[noreturn]] void NotesFail(long number, const std::string& text) {
  throw AutomationError(number, "Notes error: " + text);
}

class StandInName : public NotesName {
 public:
  explicit StandInName(const std::string& name) : forms_(FormsOfName(name)) {}
  std::string Abbreviated() override { return forms_.abbreviated; }
  std::string Canonical() override { return forms_.canonical; }
  std::string Common() override { return forms_.common; }

 private:
  NameForms forms_;
};

class StandInDateTime : public NotesDateTime {
 public:
  explicit StandInDateTime(DateTime value) : value_(value) {}
  DateTime Value() override { return value_; }

 private:
  DateTime value_;
};

std::shared_ptr<StandInDatabase> OpenPlace(const std::shared_ptr<Store>& store,
                                           const DatabasePlace& place) {
  return std::make_shared<StandInDatabase>(store, place.server, place.path);
}

// ---------------------------------------------------------------- OLE: session

class OleSession : public NotesSession {
 public:
  explicit OleSession(std::shared_ptr<Store> store) : store_(std::move(store)) {}

  std::shared_ptr<NotesDatabase> CurrentDatabase() override {
    ClientState client = store_->Client();
    if (!client.current_database) return nullptr;
    auto database = OpenPlace(store_, *client.current_database);
    return database->IsOpen() ? database : nullptr;
  }
  std::shared_ptr<NotesDatabase> GetDatabase(const std::string& server,
                                             const std::string& path) override {
    return std::make_shared<StandInDatabase>(store_, server, path);
  }
  std::string GetEnvironmentString(const std::string& name, bool is_system) override {
    return store_->ini().Get(EnvironmentKey(name, is_system)).value_or("");
  }
  void SetEnvironmentVar(const std::string& name, const std::string& value) override {
    store_->ini().Set(EnvironmentKey(name, false), value);
  }
  std::shared_ptr<NotesName> CreateName(const std::string& name) override {
    return std::make_shared<StandInName>(name);
  }
  std::shared_ptr<NotesDateTime> CreateDateTime(const std::string& text) override {
    auto value = NotesTextToDate(text, store_->locale());
    if (!value)
      NotesFail(notes_error::kGeneral, "Unable to interpret time or date \"" + text + "\"");
    return std::make_shared<StandInDateTime>(*value);
  }
  std::string UserName() override { return FormsOfName(store_->Client().user).canonical; }

 private:
  std::shared_ptr<Store> store_;
};

// ---------------------------------------------------------------- OLE: UI objects

class BrowserPage : public NotesBrowserPage {
 public:
  explicit BrowserPage(std::string title) : title_(std::move(title)) {}
  std::string Title() override { return title_; }

 private:
  std::string title_;
};

class EmbeddedBrowser : public NotesEmbeddedBrowser {
 public:
  explicit EmbeddedBrowser(ClientState::Browser browser) : browser_(std::move(browser)) {}
  std::shared_ptr<NotesBrowserPage> Document() override {
    if (browser_.url.empty()) return nullptr;
    return std::make_shared<BrowserPage>(browser_.title);
  }
  std::string LOCATIONURL() override { return browser_.url; }
  std::string LOCATIONNAME() override { return browser_.title; }

 private:
  ClientState::Browser browser_;
};

class UIDocument : public NotesUIDocument {
 public:
  UIDocument(std::shared_ptr<StandInDatabase> database, std::string unid,
             std::optional<ClientState::Browser> browser,
             std::shared_ptr<NotesDocument> document = nullptr)
      : database_(std::move(database)),
        unid_(std::move(unid)),
        browser_(std::move(browser)),
        document_(std::move(document)) {}

  std::shared_ptr<NotesDocument> Document() override {
    // The window keeps its back-end document, with what was changed in memory.
    if (!document_) document_ = database_->GetDocumentByUNID(unid_);
    return document_;
  }
  std::shared_ptr<NotesEmbeddedBrowser> GetObject(const std::string& name) override {
    if (!browser_ || !EqualsIgnoreCase(Trim(name), "Browser")) {
      NotesFail(notes_error::kNoEmbeddedObject,
                "the document has no embedded object \"" + name + "\"");
    }
    return std::make_shared<EmbeddedBrowser>(*browser_);
  }

 private:
  std::shared_ptr<StandInDatabase> database_;
  std::string unid_;
  std::optional<ClientState::Browser> browser_;
  std::shared_ptr<NotesDocument> document_;
};

// A view whose design is gone from the database while its window is still
// open (deleted, or replaced by another design): the window knows its
// database and name, the database no longer finds it.
class WindowOnlyView : public NotesView {
 public:
  WindowOnlyView(std::shared_ptr<StandInDatabase> database, std::string name)
      : database_(std::move(database)), name_(std::move(name)) {}

  std::string Name() override { return name_; }
  std::shared_ptr<NotesDatabase> Parent() override { return database_; }
  std::string UniversalID() override { return std::string(32, '0'); }
  std::string SelectionFormula() override { return ""; }
  std::shared_ptr<NotesDocumentCollection> GetAllDocumentsByKey(const Value&, bool) override {
    NotesFail(notes_error::kGeneral, "the view " + name_ + " no longer exists");
  }
  std::shared_ptr<NotesDocument> GetFirstDocument() override { return nullptr; }
  std::shared_ptr<NotesDocument> GetNextDocument(NotesDocument&) override { return nullptr; }

 private:
  std::shared_ptr<StandInDatabase> database_;
  std::string name_;
};

class UIView : public NotesUIView {
 public:
  UIView(std::shared_ptr<StandInDatabase> database, ClientState::View view)
      : database_(std::move(database)), view_(std::move(view)) {}

  std::shared_ptr<NotesView> View() override {
    if (auto view = database_->GetView(view_.name)) return view;
    if (!database_->IsOpen()) {
      NotesFail(notes_error::kGeneral, "the database of the view " + view_.name + " is gone");
    }
    return std::make_shared<WindowOnlyView>(database_, view_.name);
  }
  std::string VIEWNAME() override { return view_.name; }
  std::shared_ptr<NotesDocumentCollection> Documents() override {
    return MakeCollection(database_, view_.selected);
  }

 private:
  std::shared_ptr<StandInDatabase> database_;
  ClientState::View view_;
};

class UIWorkspace : public NotesUIWorkspace {
 public:
  explicit UIWorkspace(std::shared_ptr<Store> store) : store_(std::move(store)) {}

  std::shared_ptr<NotesUIDocument> CURRENTDOCUMENT() override {
    ClientState client = store_->Client();
    if (!client.current_document) return nullptr;
    const ClientState::Document& current = *client.current_document;
    auto database = OpenPlace(store_, current.database);
    return std::make_shared<UIDocument>(database, current.unid, current.browser,
                                        UnsavedComposed(client, database, current));
  }
  std::shared_ptr<NotesUIView> CURRENTVIEW() override {
    ClientState client = store_->Client();
    if (!client.current_view) return nullptr;
    return std::make_shared<UIView>(OpenPlace(store_, client.current_view->database),
                                    *client.current_view);
  }
  std::shared_ptr<NotesUIDocument> COMPOSEDOCUMENT(const std::string& server,
                                                   const std::string& file,
                                                   const std::string& form) override {
    auto database = std::make_shared<StandInDatabase>(store_, server, file);
    if (!database->IsOpen()) return nullptr;
    // The new document lives in its window until something saves it; the
    // database stays as it was.
    auto document = database->NewDocument("");
    document->ReplaceItemValue("Form", {Value(form)});
    std::string unid = document->UniversalID();
    DatabasePlace place{Trim(server), NotesFilePath(file)};
    UpdateClientState(store_->Paths().NotesClient(), [&](ClientState& client) {
      client.composed.push_back({place, form, unid});
      client.current_document = ClientState::Document{place, unid, std::nullopt};
    });
    store_->journal().Append(
        "notes document composed",
        {{"server", place.server}, {"path", place.path}, {"form", form}, {"unid", unid}});
    return std::make_shared<UIDocument>(database, unid, std::nullopt, document);
  }

 private:
  // The current document when it is one composed and not saved since: a new
  // document of its form, as its window holds it.
  static std::shared_ptr<NotesDocument> UnsavedComposed(
      const ClientState& client, const std::shared_ptr<StandInDatabase>& database,
      const ClientState::Document& current) {
    for (const ClientState::Composed& composed : client.composed) {
      if (!EqualsIgnoreCase(composed.unid, current.unid) ||
          !SamePlace(composed.database, current.database)) {
        continue;
      }
      if (!database->IsOpen() || database->Data()->FindDocument(UpperCase(current.unid))) {
        return nullptr;  // gone, or saved since
      }
      auto document = database->NewDocument(current.unid);
      document->ReplaceItemValue("Form", {Value(composed.form)});
      return document;
    }
    return nullptr;
  }

  std::shared_ptr<Store> store_;
};

// ---------------------------------------------------------------- Domino objects

class DbDirectory : public NotesDbDirectory {
 public:
  DbDirectory(std::shared_ptr<Store> store, std::string server)
      : store_(std::move(store)), server_(std::move(server)) {}

  std::shared_ptr<NotesDatabase> OpenMailDatabase() override {
    std::string file = store_->ini().Get("MailFile").value_or("");
    std::string server = store_->ini().Get("MailServer").value_or("");
    if (Trim(file).empty()) NotesFail(notes_error::kGeneral, "no mail file is set in notes.ini");
    auto database = std::make_shared<StandInDatabase>(store_, server, file);
    if (!database->IsOpen()) {
      NotesFail(notes_error::kGeneral, "File does not exist: " + server + "!!" + file);
    }
    return database;
  }

 private:
  std::shared_ptr<Store> store_;
  std::string server_;
};

class ComSession : public DominoSession {
 public:
  explicit ComSession(std::shared_ptr<Store> store) : store_(std::move(store)) {}

  void Initialize(const std::string& password) override {
    ClientState client = store_->Client();
    if (client.user.empty()) NotesFail(notes_error::kGeneral, "Could not open the ID file");
    // With "Don't prompt for a password from other Notes-based programs" the
    // running client, which has the ID unlocked, lends it to a session that
    // brings no password; a password that is given is still checked.
    bool lent = client.share_password && client.running && password.empty();
    if (!lent && !client.password_hash.empty() && !CheckPassword(client.password_hash, password)) {
      initialized_ = false;
      NotesFail(notes_error::kWrongPassword,
                "Wrong Password. (Passwords are case sensitive - be sure to use correct upper and "
                "lower case.)");
    }
    user_ = FormsOfName(client.user).canonical;
    build_ = client.build;
    initialized_ = true;
  }
  std::string UserName() override { return initialized_ ? user_ : ""; }
  long NotesBuildVersion() override {
    Require();
    return build_;
  }
  std::shared_ptr<NotesDatabase> GetDatabase(const std::string& server, const std::string& file,
                                             bool create_on_fail) override {
    Require();
    auto database = std::make_shared<StandInDatabase>(store_, server, file);
    if (database->IsOpen()) return database;
    if (!create_on_fail) return nullptr;
    store_->CreateEmpty(database->File(), Trim(file));
    database->Open();
    return database;
  }
  std::shared_ptr<NotesDbDirectory> GetDbDirectory(const std::string& server) override {
    Require();
    return std::make_shared<DbDirectory>(store_, server);
  }
  ValueList Evaluate(const std::string& text, NotesDocument* document) override {
    Require();
    formula::Formula formula = CompileFormula(text, "formula");
    formula::Result result = EvaluateFormula(*store_, formula, document);
    if (result.is_error) NotesFail(notes_error::kFormula, result.error_message);
    return result.values;
  }
  void SetEnvironmentVar(const std::string& name, const std::string& value,
                         bool is_system) override {
    store_->ini().Set(EnvironmentKey(name, is_system), value);
  }
  std::string GetEnvironmentString(const std::string& name, bool is_system) override {
    return store_->ini().Get(EnvironmentKey(name, is_system)).value_or("");
  }

 private:
  void Require() {
    if (!initialized_)
      NotesFail(notes_error::kNotInitialized, "the session has not been initialized");
  }

  std::shared_ptr<Store> store_;
  bool initialized_ = false;
  std::string user_;
  long build_ = 0;
};

[[noreturn]] void CannotCreate() {
  throw AutomationError(error_number::kCannotCreateObject, "ActiveX component can't create object");
}

}  // namespace

NotesStandIn::NotesStandIn(desktop::DesktopPaths paths, const Locale& locale, Clock& clock)
    : store_(std::make_shared<Store>(std::move(paths), locale, clock)) {}

NotesStandIn::~NotesStandIn() = default;

std::shared_ptr<NotesAutomationObject> NotesStandIn::CreateObject(const std::string& prog_id) {
  ClientState client = store_->Client();
  std::string id = Trim(prog_id);
  if (EqualsIgnoreCase(id, kProgIdNotesSession)) {
    if (!client.running) CannotCreate();
    return std::make_shared<OleSession>(store_);
  }
  if (EqualsIgnoreCase(id, kProgIdNotesUIWorkspace)) {
    if (!client.running) CannotCreate();
    return std::make_shared<UIWorkspace>(store_);
  }
  if (EqualsIgnoreCase(id, kProgIdDominoSession)) {
    if (!client.com_installed) CannotCreate();
    return std::make_shared<ComSession>(store_);
  }
  CannotCreate();
}

std::shared_ptr<NotesDatabase> NotesStandIn::OpenDatabase(const std::string& server,
                                                          const std::string& path) {
  return std::make_shared<StandInDatabase>(store_, server, path);
}

std::filesystem::path NotesStandIn::DatabaseFile(const std::string& server,
                                                 const std::string& path) const {
  return store_->FileOf(server, path);
}

std::filesystem::path NotesStandIn::ServerFolder(const std::string& server) const {
  return store_->ServerFolder(server);
}

}  // namespace rv::notes
