#include "platform/windows/notes_com.h"

#include <utility>

#include "platform/windows/remote_object.h"

namespace rv::win {

namespace {

using Remote = RemoteObject;

// The object behind an argument that must be one of ours.
template <typename Wrapper, typename Interface>
const ComObject& Unwrap(Interface& object) {
  auto* remote = dynamic_cast<Wrapper*>(&object);
  if (remote == nullptr) throw AutomationError(error_number::kTypeMismatch, "Type mismatch");
  return remote->Self();
}

ValueList ToValues(const ComValue& value) {
  ValueList values;
  if (value.Kind() == ComKind::kList) {
    for (const ComValue& element : value.AsList()) values.push_back(element.ToValue());
  } else {
    values.push_back(value.ToValue());
  }
  return values;
}

ComValue FromValues(const ValueList& values) {
  if (values.size() == 1) return ComValue::FromValue(values.front());
  ComList list;
  for (const Value& value : values) list.push_back(ComValue::FromValue(value));
  return list;
}

template <typename T>
std::shared_ptr<T> Wrap(ComObject object) {
  if (object.IsNothing()) return nullptr;
  return std::make_shared<T>(std::move(object));
}

class ComName : public NotesName, public Remote {
 public:
  using Remote::Remote;
  std::string Abbreviated() override { return Text("Abbreviated"); }
  std::string Canonical() override { return Text("Canonical"); }
  std::string Common() override { return Text("Common"); }
};

class ComDateTime : public NotesDateTime, public Remote {
 public:
  using Remote::Remote;
  DateTime Value() override { return Get("LSLocalTime").AsDate(); }
};

class ComEmbeddedObject : public NotesEmbeddedObject, public Remote {
 public:
  using Remote::Remote;
  std::string Name() override { return Text("Name"); }
  std::string Source() override { return Text("Source"); }
  int Type() override { return Integer("Type"); }
  void ExtractFile(const std::string& path) override { Get("ExtractFile", {path}); }
  void Remove() override { Get("Remove"); }
};

std::vector<std::shared_ptr<NotesEmbeddedObject>> EmbeddedOf(const std::vector<ComObject>& list) {
  std::vector<std::shared_ptr<NotesEmbeddedObject>> objects;
  for (const ComObject& object : list) objects.push_back(Wrap<ComEmbeddedObject>(object));
  return objects;
}

// The members of every item, for a plain and a rich text item alike.
template <typename Interface>
class ComItemOf : public Interface, public Remote {
 public:
  using Remote::Remote;
  std::string Name() override { return Text("Name"); }
  int Type() override { return Integer("Type"); }
  ValueList Values() override { return ToValues(Get("Values")); }
  std::string GetFormattedText(bool tabstrip, int line_length) override {
    return Text("GetFormattedText", {tabstrip, line_length});
  }
  void Remove() override { Get("Remove"); }
};

using ComItem = ComItemOf<NotesItem>;

class ComRichTextItem : public ComItemOf<NotesRichTextItem> {
 public:
  using ComItemOf::ComItemOf;
  std::vector<std::shared_ptr<NotesEmbeddedObject>> EmbeddedObjects() override {
    return EmbeddedOf(Objects("EmbeddedObjects", "NotesEmbeddedObject"));
  }
  void AppendText(const std::string& text) override { Get("AppendText", {text}); }
  void AddNewLine(int count) override { Get("AddNewLine", {count}); }
};

// An item as the right class: rich text items are NotesRichTextItem.
std::shared_ptr<NotesItem> ItemOf(ComObject object) {
  if (object.IsNothing()) return nullptr;
  ComObject item = object.As("NotesItem");
  if (Call(item, "Type").AsInteger() == notes_item_type::kRichText) {
    return std::make_shared<ComRichTextItem>(object.As("NotesRichTextItem"));
  }
  return std::make_shared<ComItem>(item);
}

class ComDocument;

class ComDatabase : public NotesDatabase, public Remote {
 public:
  using Remote::Remote;
  std::string Server() override { return Text("Server"); }
  std::string FilePath() override { return Text("FilePath"); }
  std::string ReplicaID() override { return Text("ReplicaID"); }
  std::string Title() override { return Text("Title"); }
  bool IsOpen() override { return Flag("IsOpen"); }
  bool Open() override { return Flag("Open"); }
  std::shared_ptr<NotesView> GetView(const std::string& name) override;
  std::shared_ptr<NotesDocument> GetProfileDocument(const std::string& name,
                                                    const std::string& key) override;
  std::shared_ptr<NotesDocument> CreateDocument() override;
  std::shared_ptr<NotesDocument> GetDocumentByUNID(const std::string& unid) override;
  std::shared_ptr<NotesDocument> GetDocumentByID(const std::string& note_id) override;
  std::shared_ptr<NotesOutline> GetOutline(const std::string& name) override;
};

class ComDocument : public NotesDocument, public Remote {
 public:
  using Remote::Remote;
  ValueList GetItemValue(const std::string& name) override {
    return ToValues(Get("GetItemValue", {name}));
  }
  std::shared_ptr<NotesItem> ReplaceItemValue(const std::string& name,
                                              const ValueList& values) override {
    return ItemOf(Object("ReplaceItemValue", "NotesItem", {name, FromValues(values)}));
  }
  bool HasItem(const std::string& name) override { return Flag("HasItem", {name}); }
  std::shared_ptr<NotesItem> GetFirstItem(const std::string& name) override {
    return ItemOf(Object("GetFirstItem", "NotesItem", {name}));
  }
  std::vector<std::shared_ptr<NotesItem>> Items() override {
    std::vector<std::shared_ptr<NotesItem>> items;
    for (const ComObject& item : Objects("Items", "NotesItem")) items.push_back(ItemOf(item));
    return items;
  }
  bool HasEmbedded() override { return Flag("HasEmbedded"); }
  std::vector<std::shared_ptr<NotesEmbeddedObject>> EmbeddedObjects() override {
    return EmbeddedOf(Objects("EmbeddedObjects", "NotesEmbeddedObject"));
  }
  std::shared_ptr<NotesEmbeddedObject> GetAttachment(const std::string& name) override {
    return Wrap<ComEmbeddedObject>(Object("GetAttachment", "NotesEmbeddedObject", {name}));
  }
  std::shared_ptr<NotesRichTextItem> CreateRichTextItem(const std::string& name) override {
    ComObject item = Object("CreateRichTextItem", "NotesRichTextItem", {name});
    if (item.IsNothing()) ThrowNothing();
    return std::make_shared<ComRichTextItem>(item);
  }
  bool RenderToRTItem(NotesRichTextItem& target) override {
    return Flag("RenderToRTItem", {Unwrap<ComRichTextItem>(target)});
  }
  std::shared_ptr<NotesDatabase> ParentDatabase() override {
    return Wrap<ComDatabase>(Object("ParentDatabase", "NotesDatabase"));
  }
  std::string UniversalID() override { return Text("UniversalID"); }
  std::string NoteID() override { return Text("NoteID"); }
  std::shared_ptr<NotesDocument> CopyToDatabase(NotesDatabase& target) override {
    return Wrap<ComDocument>(
        Object("CopyToDatabase", "NotesDocument", {Unwrap<ComDatabase>(target)}));
  }
};

class ComCollection : public NotesDocumentCollection, public Remote {
 public:
  using Remote::Remote;
  int Count() override { return Integer("Count"); }
  std::shared_ptr<NotesDocument> GetNthDocument(int n) override {
    return Wrap<ComDocument>(Object("GetNthDocument", "NotesDocument", {n}));
  }
  std::shared_ptr<NotesDocument> GetFirstDocument() override {
    return Wrap<ComDocument>(Object("GetFirstDocument", "NotesDocument"));
  }
  std::shared_ptr<NotesDocument> GetNextDocument(NotesDocument& document) override {
    return Wrap<ComDocument>(
        Object("GetNextDocument", "NotesDocument", {Unwrap<ComDocument>(document)}));
  }
};

class ComView : public NotesView, public Remote {
 public:
  using Remote::Remote;
  std::string Name() override { return Text("Name"); }
  std::shared_ptr<NotesDatabase> Parent() override {
    return Wrap<ComDatabase>(Object("Parent", "NotesDatabase"));
  }
  std::string UniversalID() override { return Text("UniversalID"); }
  std::string SelectionFormula() override { return Text("SelectionFormula"); }
  std::shared_ptr<NotesDocumentCollection> GetAllDocumentsByKey(const Value& key,
                                                                bool exact) override {
    return Wrap<ComCollection>(Object("GetAllDocumentsByKey", "NotesDocumentCollection",
                                      {ComValue::FromValue(key), exact}));
  }
  std::shared_ptr<NotesDocument> GetFirstDocument() override {
    return Wrap<ComDocument>(Object("GetFirstDocument", "NotesDocument"));
  }
  std::shared_ptr<NotesDocument> GetNextDocument(NotesDocument& document) override {
    return Wrap<ComDocument>(
        Object("GetNextDocument", "NotesDocument", {Unwrap<ComDocument>(document)}));
  }
};

class ComOutlineEntry : public NotesOutlineEntry, public Remote {
 public:
  using Remote::Remote;
  std::string Label() override { return Text("Label"); }
  int Level() override { return Integer("Level"); }
};

class ComOutline : public NotesOutline, public Remote {
 public:
  using Remote::Remote;
  std::string Name() override { return Text("Name"); }
  std::shared_ptr<NotesOutlineEntry> GetFirst() override {
    return Wrap<ComOutlineEntry>(Object("GetFirst", "NotesOutlineEntry"));
  }
  std::shared_ptr<NotesOutlineEntry> GetNext(NotesOutlineEntry& entry) override {
    return Wrap<ComOutlineEntry>(
        Object("GetNext", "NotesOutlineEntry", {Unwrap<ComOutlineEntry>(entry)}));
  }
  void RemoveEntry(NotesOutlineEntry& entry) override {
    Get("RemoveEntry", {Unwrap<ComOutlineEntry>(entry)});
  }
  void AddEntry(NotesOutlineEntry& entry, NotesOutlineEntry& reference, bool after,
                bool as_child) override {
    Get("AddEntry",
        {Unwrap<ComOutlineEntry>(entry), Unwrap<ComOutlineEntry>(reference), after, as_child});
  }
  void Save() override { Get("Save"); }
};

std::shared_ptr<NotesView> ComDatabase::GetView(const std::string& name) {
  return Wrap<ComView>(Object("GetView", "NotesView", {name}));
}
std::shared_ptr<NotesDocument> ComDatabase::GetProfileDocument(const std::string& name,
                                                               const std::string& key) {
  // An empty key is left out, as a caller without a user key does.
  ComList args = key.empty() ? ComList{name} : ComList{name, key};
  return Wrap<ComDocument>(Object("GetProfileDocument", "NotesDocument", args));
}
std::shared_ptr<NotesDocument> ComDatabase::CreateDocument() {
  return Wrap<ComDocument>(Object("CreateDocument", "NotesDocument"));
}
std::shared_ptr<NotesDocument> ComDatabase::GetDocumentByUNID(const std::string& unid) {
  ComObject document = Object("GetDocumentByUNID", "NotesDocument", {unid});
  if (document.IsNothing()) ThrowNothing();
  return std::make_shared<ComDocument>(document);
}
std::shared_ptr<NotesDocument> ComDatabase::GetDocumentByID(const std::string& note_id) {
  return Wrap<ComDocument>(Object("GetDocumentByID", "NotesDocument", {note_id}));
}
std::shared_ptr<NotesOutline> ComDatabase::GetOutline(const std::string& name) {
  return Wrap<ComOutline>(Object("GetOutline", "NotesOutline", {name}));
}

// ---------------------------------------------------------------- OLE binding

class ComBrowserPage : public NotesBrowserPage, public Remote {
 public:
  using Remote::Remote;
  std::string Title() override { return Text("Title"); }
};

class ComEmbeddedBrowser : public NotesEmbeddedBrowser, public Remote {
 public:
  using Remote::Remote;
  std::shared_ptr<NotesBrowserPage> Document() override {
    return Wrap<ComBrowserPage>(Object("Document", "NotesBrowserPage"));
  }
  std::string LOCATIONURL() override { return Text("LOCATIONURL"); }
  std::string LOCATIONNAME() override { return Text("LOCATIONNAME"); }
};

class ComUIDocument : public NotesUIDocument, public Remote {
 public:
  using Remote::Remote;
  std::shared_ptr<NotesDocument> Document() override {
    return Wrap<ComDocument>(Object("Document", "NotesDocument"));
  }
  std::shared_ptr<NotesEmbeddedBrowser> GetObject(const std::string& name) override {
    ComObject browser = Object("GetObject", "NotesEmbeddedBrowser", {name});
    if (browser.IsNothing()) ThrowNothing();
    return std::make_shared<ComEmbeddedBrowser>(browser);
  }
};

class ComUIView : public NotesUIView, public Remote {
 public:
  using Remote::Remote;
  std::shared_ptr<NotesView> View() override { return Wrap<ComView>(Object("View", "NotesView")); }
  std::string VIEWNAME() override { return Text("VIEWNAME"); }
  std::shared_ptr<NotesDocumentCollection> Documents() override {
    return Wrap<ComCollection>(Object("Documents", "NotesDocumentCollection"));
  }
};

class ComSession : public NotesSession, public Remote {
 public:
  using Remote::Remote;
  std::shared_ptr<NotesDatabase> CurrentDatabase() override {
    return Wrap<ComDatabase>(Object("CurrentDatabase", "NotesDatabase"));
  }
  std::shared_ptr<NotesDatabase> GetDatabase(const std::string& server,
                                             const std::string& path) override {
    // Notes' third argument (create on fail) is left out: it defaults to no.
    return Wrap<ComDatabase>(Object("GetDatabase", "NotesDatabase", {server, path}));
  }
  std::string GetEnvironmentString(const std::string& name, bool is_system) override {
    return Get("GetEnvironmentString", {name, is_system}).AsText();
  }
  void SetEnvironmentVar(const std::string& name, const std::string& value) override {
    Get("SetEnvironmentVar", {name, value});
  }
  std::shared_ptr<NotesName> CreateName(const std::string& name) override {
    ComObject object = Object("CreateName", "NotesName", {name});
    if (object.IsNothing()) ThrowNothing();
    return std::make_shared<ComName>(object);
  }
  std::shared_ptr<NotesDateTime> CreateDateTime(const std::string& text) override {
    ComObject object = Object("CreateDateTime", "NotesDateTime", {text});
    if (object.IsNothing()) ThrowNothing();
    return std::make_shared<ComDateTime>(object);
  }
  std::string UserName() override { return Text("UserName"); }
};

class ComUIWorkspace : public NotesUIWorkspace, public Remote {
 public:
  using Remote::Remote;
  std::shared_ptr<NotesUIDocument> CURRENTDOCUMENT() override {
    return Wrap<ComUIDocument>(Object("CURRENTDOCUMENT", "NotesUIDocument"));
  }
  std::shared_ptr<NotesUIView> CURRENTVIEW() override {
    return Wrap<ComUIView>(Object("CURRENTVIEW", "NotesUIView"));
  }
  std::shared_ptr<NotesUIDocument> COMPOSEDOCUMENT(const std::string& server,
                                                   const std::string& file,
                                                   const std::string& form) override {
    return Wrap<ComUIDocument>(Object("COMPOSEDOCUMENT", "NotesUIDocument", {server, file, form}));
  }
};

// ---------------------------------------------------------------- Domino binding

class ComDbDirectory : public NotesDbDirectory, public Remote {
 public:
  using Remote::Remote;
  std::shared_ptr<NotesDatabase> OpenMailDatabase() override {
    return Wrap<ComDatabase>(Object("OpenMailDatabase", "NotesDatabase"));
  }
};

class ComDominoSession : public DominoSession, public Remote {
 public:
  using Remote::Remote;
  void Initialize(const std::string& password) override { Get("Initialize", {password}); }
  void InitializeWithoutArguments() override { Get("Initialize"); }
  std::string UserName() override { return Text("UserName"); }
  long NotesBuildVersion() override { return Integer("NotesBuildVersion"); }
  std::shared_ptr<NotesDatabase> GetDatabase(const std::string& server, const std::string& file,
                                             bool create_on_fail) override {
    return Wrap<ComDatabase>(
        Object("GetDatabase", "NotesDatabase", {server, file, create_on_fail}));
  }
  std::shared_ptr<NotesDbDirectory> GetDbDirectory(const std::string& server) override {
    return Wrap<ComDbDirectory>(Object("GetDbDirectory", "NotesDbDirectory", {server}));
  }
  ValueList Evaluate(const std::string& formula, NotesDocument* document) override {
    ComList args{formula};
    if (document != nullptr) args.push_back(Unwrap<ComDocument>(*document));
    return ToValues(Get("Evaluate", args));
  }
  void SetEnvironmentVar(const std::string& name, const std::string& value,
                         bool is_system) override {
    Get("SetEnvironmentVar", {name, value, is_system});
  }
  std::string GetEnvironmentString(const std::string& name, bool is_system) override {
    return Get("GetEnvironmentString", {name, is_system}).AsText();
  }
};

}  // namespace

std::shared_ptr<NotesAutomationObject> WrapNotesObject(const std::string& prog_id,
                                                       ComObject object) {
  if (object.IsNothing()) return nullptr;
  if (prog_id == kProgIdNotesUIWorkspace) {
    return std::make_shared<ComUIWorkspace>(object.As("NotesUIWorkspace"));
  }
  if (prog_id == kProgIdDominoSession) {
    return std::make_shared<ComDominoSession>(object.As("NotesSession"));
  }
  return std::make_shared<ComSession>(object.As("NotesSession"));
}

}  // namespace rv::win
