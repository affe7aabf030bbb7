#pragma once

// The Lotus Notes automation component: the objects of both bindings (the OLE
// objects of the running client, called by operation name, and the Domino
// COM objects), as abstract classes. The desktop stand-in implements them on
// DXL databases; a native backend will implement them over IDispatch.
//
// Rules that hold for every class:
// - Objects are shared_ptr; a null pointer is what Notes returns as Nothing.
// - Every failing operation throws rv::AutomationError.
// - Item values are rv::ValueList (text, number, date-time values).
// - Item, view and form names compare case-insensitively, as in Notes.

#include <memory>
#include <string>
#include <vector>

#include "shared/automation_error.h"
#include "shared/value.h"

namespace rv {

class NotesDatabase;
class NotesDocument;
class NotesItem;
class NotesRichTextItem;
class NotesEmbeddedObject;
class NotesView;
class NotesDocumentCollection;
class NotesOutline;
class NotesOutlineEntry;

// Item types as Notes reports them (NotesItem::Type).
namespace notes_item_type {
inline constexpr int kRichText = 1;
inline constexpr int kNoteLinks = 7;
inline constexpr int kUserData = 14;
inline constexpr int kHtml = 21;
inline constexpr int kMimePart = 25;
inline constexpr int kErrorItem = 256;
inline constexpr int kNumbers = 768;
inline constexpr int kDateTimes = 1024;
inline constexpr int kNames = 1074;
inline constexpr int kReaders = 1075;
inline constexpr int kAuthors = 1076;
inline constexpr int kAttachment = 1084;
inline constexpr int kEmbeddedObject = 1090;
inline constexpr int kText = 1280;
inline constexpr int kFormula = 1536;
}  // namespace notes_item_type

// Embedded object types (NotesEmbeddedObject::Type).
namespace notes_object_type {
inline constexpr int kObjectLink = 1452;
inline constexpr int kEmbeddedObject = 1453;
inline constexpr int kAttachment = 1454;
}  // namespace notes_object_type

// The ProgIDs the factory knows.
inline constexpr const char* kProgIdNotesSession = "Notes.NotesSession";
inline constexpr const char* kProgIdNotesUIWorkspace = "Notes.NotesUIWorkspace";
inline constexpr const char* kProgIdDominoSession = "Lotus.NotesSession";

// Every object created by ProgID derives from this.
class NotesAutomationObject {
 public:
  virtual ~NotesAutomationObject() = default;
};

// ---------------------------------------------------------------- small objects

// A Notes user or server name in its three forms.
class NotesName {
 public:
  virtual ~NotesName() = default;
  // "John Doe/Sales/Acme" for "CN=John Doe/OU=Sales/O=Acme"; flat names as they are.
  virtual std::string Abbreviated() = 0;
  // "CN=John Doe/OU=Sales/O=Acme"; flat names as they are.
  virtual std::string Canonical() = 0;
  // "John Doe"; for an Internet address its phrase, else the address.
  virtual std::string Common() = 0;
};

// A date-time made by the session.
class NotesDateTime {
 public:
  virtual ~NotesDateTime() = default;
  // The date-time as a serial.
  virtual DateTime Value() = 0;
};

// An attachment, an embedded OLE object or an object link.
class NotesEmbeddedObject {
 public:
  virtual ~NotesEmbeddedObject() = default;
  // The object's internal name (for an attachment, the name in its $FILE item).
  virtual std::string Name() = 0;
  // The file name of an attachment; the source of an OLE object.
  virtual std::string Source() = 0;
  // One of notes_object_type.
  virtual int Type() = 0;
  // Writes an attachment's bytes to the file at `path`.
  virtual void ExtractFile(const std::string& path) = 0;
  // Removes the object from its document, in memory.
  virtual void Remove() = 0;
};

// One item of a document.
class NotesItem {
 public:
  virtual ~NotesItem() = default;
  // The item's name as the document spells it.
  virtual std::string Name() = 0;
  // One of notes_item_type.
  virtual int Type() = 0;
  // The item's values (a rich text item gives its text as one value).
  virtual ValueList Values() = 0;
  // The item's text; tabs removed when `tabstrip`; lines wrapped at `line_length` (0: never).
  virtual std::string GetFormattedText(bool tabstrip, int line_length) = 0;
  // Removes the item from its document, in memory.
  virtual void Remove() = 0;
};

// A rich text item: paragraphs, attachments and embedded objects.
class NotesRichTextItem : public NotesItem {
 public:
  // The attachments and objects this item holds, in document order.
  virtual std::vector<std::shared_ptr<NotesEmbeddedObject>> EmbeddedObjects() = 0;
  // Appends text to the item's last paragraph, in memory.
  virtual void AppendText(const std::string& text) = 0;
  // Starts `count` new paragraphs, in memory.
  virtual void AddNewLine(int count) = 0;
};

// ---------------------------------------------------------------- documents

class NotesDocument {
 public:
  virtual ~NotesDocument() = default;
  // The item's values; a missing or empty item gives one empty text, as Notes does.
  virtual ValueList GetItemValue(const std::string& name) = 0;
  // Replaces (or creates) the item with these values, in memory.
  virtual std::shared_ptr<NotesItem> ReplaceItemValue(const std::string& name,
                                                      const ValueList& values) = 0;
  // True when the document has an item of that name.
  virtual bool HasItem(const std::string& name) = 0;
  // The first item of that name; null when there is none.
  virtual std::shared_ptr<NotesItem> GetFirstItem(const std::string& name) = 0;
  // Every item in document order (rich text items are NotesRichTextItem).
  virtual std::vector<std::shared_ptr<NotesItem>> Items() = 0;
  // True when the document holds attachments or embedded objects.
  virtual bool HasEmbedded() = 0;
  // The document's embedded OLE objects; file attachments are not among them.
  virtual std::vector<std::shared_ptr<NotesEmbeddedObject>> EmbeddedObjects() = 0;
  // The attachment of that file name; null when there is none.
  virtual std::shared_ptr<NotesEmbeddedObject> GetAttachment(const std::string& name) = 0;
  // Creates an empty rich text item, in memory.
  virtual std::shared_ptr<NotesRichTextItem> CreateRichTextItem(const std::string& name) = 0;
  // Renders this document into a rich text item of another document; true when done.
  virtual bool RenderToRTItem(NotesRichTextItem& target) = 0;
  // The database holding the document.
  virtual std::shared_ptr<NotesDatabase> ParentDatabase() = 0;
  // The 32 hexadecimal digits of the document's universal ID.
  virtual std::string UniversalID() = 0;
  // The note ID in hexadecimal without leading zeros ("14E").
  virtual std::string NoteID() = 0;
  // Copies the document (as it is in memory) into a database and saves the copy there.
  virtual std::shared_ptr<NotesDocument> CopyToDatabase(NotesDatabase& target) = 0;
};

// A set of documents (a view's selection, a key lookup).
class NotesDocumentCollection {
 public:
  virtual ~NotesDocumentCollection() = default;
  // How many documents the collection holds.
  virtual int Count() = 0;
  // The n-th document, counted from 1; null outside 1..Count.
  virtual std::shared_ptr<NotesDocument> GetNthDocument(int n) = 0;
  // The first document; null for an empty collection.
  virtual std::shared_ptr<NotesDocument> GetFirstDocument() = 0;
  // The document after `document`; null after the last.
  virtual std::shared_ptr<NotesDocument> GetNextDocument(NotesDocument& document) = 0;
};

// ---------------------------------------------------------------- views, outlines

class NotesView {
 public:
  virtual ~NotesView() = default;
  // The view's name (its first name when it has aliases).
  virtual std::string Name() = 0;
  // The database holding the view.
  virtual std::shared_ptr<NotesDatabase> Parent() = 0;
  // The 32 hexadecimal digits of the view's universal ID.
  virtual std::string UniversalID() = 0;
  // The view's selection formula as written.
  virtual std::string SelectionFormula() = 0;
  // The documents whose first sorted column equals the key (exact) or starts with it.
  virtual std::shared_ptr<NotesDocumentCollection> GetAllDocumentsByKey(const Value& key,
                                                                        bool exact) = 0;
  // The view's first document in view order; null for an empty view.
  virtual std::shared_ptr<NotesDocument> GetFirstDocument() = 0;
  // The document after `document` in view order; null after the last.
  virtual std::shared_ptr<NotesDocument> GetNextDocument(NotesDocument& document) = 0;
};

// One entry of an outline.
class NotesOutlineEntry {
 public:
  virtual ~NotesOutlineEntry() = default;
  // The entry's label.
  virtual std::string Label() = 0;
  // 0 for a top-level entry, 1 for its children, and so on.
  virtual int Level() = 0;
};

// A database's outline (for example the toolbar "UserToolbar" of bookmark.nsf).
class NotesOutline {
 public:
  virtual ~NotesOutline() = default;
  // The outline's name.
  virtual std::string Name() = 0;
  // The first entry; null for an empty outline.
  virtual std::shared_ptr<NotesOutlineEntry> GetFirst() = 0;
  // The entry after `entry`; null after the last.
  virtual std::shared_ptr<NotesOutlineEntry> GetNext(NotesOutlineEntry& entry) = 0;
  // Removes an entry of this outline (with its children), in memory until Save.
  virtual void RemoveEntry(NotesOutlineEntry& entry) = 0;
  // Adds a copy of `entry` (also one of another outline, with everything it carries) after
  // or before `reference`, as its sibling or (`as_child`) its first child; in memory until Save.
  virtual void AddEntry(NotesOutlineEntry& entry, NotesOutlineEntry& reference, bool after,
                        bool as_child) = 0;
  // Writes the outline into its database.
  virtual void Save() = 0;
};

// ---------------------------------------------------------------- databases

class NotesDatabase {
 public:
  virtual ~NotesDatabase() = default;
  // The server's full name; empty for a local database.
  virtual std::string Server() = 0;
  // The database's file path as Notes names it ("mail\jdoe.nsf").
  virtual std::string FilePath() = 0;
  // The 16 hexadecimal digits of the replica ID.
  virtual std::string ReplicaID() = 0;
  // The database's title.
  virtual std::string Title() = 0;
  // True once the database has been opened.
  virtual bool IsOpen() = 0;
  // Opens the database; true when it is open afterwards.
  virtual bool Open() = 0;
  // The view of that name or alias; null when there is none.
  virtual std::shared_ptr<NotesView> GetView(const std::string& name) = 0;
  // The profile document of that name (and user key); a new, unsaved one when none exists.
  virtual std::shared_ptr<NotesDocument> GetProfileDocument(const std::string& name,
                                                            const std::string& key) = 0;
  // A new document, in memory.
  virtual std::shared_ptr<NotesDocument> CreateDocument() = 0;
  // The document of that universal ID; throws when there is none.
  virtual std::shared_ptr<NotesDocument> GetDocumentByUNID(const std::string& unid) = 0;
  // The document or design note of that note ID (hexadecimal); null when there is none.
  virtual std::shared_ptr<NotesDocument> GetDocumentByID(const std::string& note_id) = 0;
  // The outline of that name; null when there is none.
  virtual std::shared_ptr<NotesOutline> GetOutline(const std::string& name) = 0;
};

// ---------------------------------------------------------------- OLE binding

// "Notes.NotesSession": the running client's session.
class NotesSession : public NotesAutomationObject {
 public:
  // The database the user has open in the client; null when none.
  virtual std::shared_ptr<NotesDatabase> CurrentDatabase() = 0;
  // The database (server empty: local); not open when it does not exist. Never creates.
  virtual std::shared_ptr<NotesDatabase> GetDatabase(const std::string& server,
                                                     const std::string& path) = 0;
  // A notes.ini variable: `is_system` reads the name as given, otherwise "$" + name.
  virtual std::string GetEnvironmentString(const std::string& name, bool is_system) = 0;
  // Stores a user variable: "$" + name in notes.ini.
  virtual void SetEnvironmentVar(const std::string& name, const std::string& value) = 0;
  // A name object for a user or server name.
  virtual std::shared_ptr<NotesName> CreateName(const std::string& name) = 0;
  // A date-time from its text in the regional format; throws when it reads as none.
  virtual std::shared_ptr<NotesDateTime> CreateDateTime(const std::string& text) = 0;
  // The user's canonical name.
  virtual std::string UserName() = 0;
};

// The page shown by a UI document's embedded browser.
class NotesBrowserPage {
 public:
  virtual ~NotesBrowserPage() = default;
  // The page's title.
  virtual std::string Title() = 0;
};

// The browser control embedded in a UI document (GetObject("Browser")).
class NotesEmbeddedBrowser {
 public:
  virtual ~NotesEmbeddedBrowser() = default;
  // The page the browser shows; null when it shows none.
  virtual std::shared_ptr<NotesBrowserPage> Document() = 0;
  // The address of the page shown.
  virtual std::string LOCATIONURL() = 0;
  // The title of the page shown.
  virtual std::string LOCATIONNAME() = 0;
};

// A document open in a client window.
class NotesUIDocument {
 public:
  virtual ~NotesUIDocument() = default;
  // The back-end document.
  virtual std::shared_ptr<NotesDocument> Document() = 0;
  // The embedded object of that name; throws when there is none.
  virtual std::shared_ptr<NotesEmbeddedBrowser> GetObject(const std::string& name) = 0;
};

// A view open in a client window.
class NotesUIView {
 public:
  virtual ~NotesUIView() = default;
  // The back-end view.
  virtual std::shared_ptr<NotesView> View() = 0;
  // The view's name as the window shows it.
  virtual std::string VIEWNAME() = 0;
  // The documents selected in the view, in selection order.
  virtual std::shared_ptr<NotesDocumentCollection> Documents() = 0;
};

// "Notes.NotesUIWorkspace": the client's windows.
class NotesUIWorkspace : public NotesAutomationObject {
 public:
  // The document in the front window; null when the front window shows none.
  virtual std::shared_ptr<NotesUIDocument> CURRENTDOCUMENT() = 0;
  // The view in the front window; null when the front window shows none.
  virtual std::shared_ptr<NotesUIView> CURRENTVIEW() = 0;
  // Opens a new document of `form` in the database for editing; null when that fails.
  virtual std::shared_ptr<NotesUIDocument> COMPOSEDOCUMENT(const std::string& server,
                                                           const std::string& file,
                                                           const std::string& form) = 0;
};

// ---------------------------------------------------------------- COM binding

// The local (or a server's) database directory.
class NotesDbDirectory {
 public:
  virtual ~NotesDbDirectory() = default;
  // The user's mail database, opened (from the MailServer and MailFile settings).
  virtual std::shared_ptr<NotesDatabase> OpenMailDatabase() = 0;
};

// "Lotus.NotesSession": the Domino objects' session.
class DominoSession : public NotesAutomationObject {
 public:
  // Unlocks the user ID with its password; throws when the password is wrong.
  virtual void Initialize(const std::string& password) = 0;
  // Initialize with no argument at all, as a late-bound caller may call it;
  // the Domino objects then take their default (the stand-in: no password).
  virtual void InitializeWithoutArguments() { Initialize(""); }
  // The user's canonical name; empty until initialised.
  virtual std::string UserName() = 0;
  // The client's build number (above 193 for Notes 6 and later).
  virtual long NotesBuildVersion() = 0;
  // The database; when missing, a new empty one if `create_on_fail`, otherwise null.
  virtual std::shared_ptr<NotesDatabase> GetDatabase(const std::string& server,
                                                     const std::string& file,
                                                     bool create_on_fail) = 0;
  // The database directory of a server (empty: the local machine).
  virtual std::shared_ptr<NotesDbDirectory> GetDbDirectory(const std::string& server) = 0;
  // Evaluates a formula against a document (may be null); throws on a formula error.
  virtual ValueList Evaluate(const std::string& formula, NotesDocument* document) = 0;
  // Stores a notes.ini variable: as given when `is_system`, otherwise "$" + name.
  virtual void SetEnvironmentVar(const std::string& name, const std::string& value,
                                 bool is_system) = 0;
  // Reads a notes.ini variable: as given when `is_system`, otherwise "$" + name.
  virtual std::string GetEnvironmentString(const std::string& name, bool is_system) = 0;
};

// ---------------------------------------------------------------- creation by ProgID

class NotesFactory {
 public:
  virtual ~NotesFactory() = default;
  // Creates the object of a ProgID (case-insensitive); throws AutomationError 429
  // "ActiveX component can't create object" for what cannot be created.
  virtual std::shared_ptr<NotesAutomationObject> CreateObject(const std::string& prog_id) = 0;
  // Creates the object as a caller bound to the class's own interface does
  // (not by its ProgID's late binding); the same failures as CreateObject.
  virtual std::shared_ptr<NotesAutomationObject> CreateBound(const std::string& prog_id) {
    return CreateObject(prog_id);
  }
};

namespace notes_detail {
template <typename T>
std::shared_ptr<T> CreateAs(NotesFactory& factory, const char* prog_id) {
  auto object = std::dynamic_pointer_cast<T>(factory.CreateObject(prog_id));
  if (!object) {
    throw AutomationError(error_number::kCannotCreateObject,
                          "ActiveX component can't create object");
  }
  return object;
}
}  // namespace notes_detail

// "Notes.NotesSession"; throws 429 when the client does not run.
inline std::shared_ptr<NotesSession> CreateNotesSession(NotesFactory& factory) {
  return notes_detail::CreateAs<NotesSession>(factory, kProgIdNotesSession);
}
// "Notes.NotesUIWorkspace"; throws 429 when the client does not run.
inline std::shared_ptr<NotesUIWorkspace> CreateNotesUIWorkspace(NotesFactory& factory) {
  return notes_detail::CreateAs<NotesUIWorkspace>(factory, kProgIdNotesUIWorkspace);
}
// "Lotus.NotesSession"; throws 429 when the Domino objects are not installed.
inline std::shared_ptr<DominoSession> CreateDominoSession(NotesFactory& factory) {
  return notes_detail::CreateAs<DominoSession>(factory, kProgIdDominoSession);
}

}  // namespace rv
