#pragma once

// A Notes database held as DXL: the loaded XML (kept whole, so design
// elements and everything we do not model are written back as they were)
// and the model the stand-in objects read: documents with their items,
// profile documents, views, forms and outlines.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "shared/value.h"

namespace rv::notes {

// The error numbers the stand-in raises.
namespace notes_error {
inline constexpr long kGeneral = 4000;           // "Notes error: ..."
inline constexpr long kBadDatabase = 4005;       // a database file that is no valid DXL
inline constexpr long kDatabaseNotOpen = 4063;   // an operation on a database that is not open
inline constexpr long kInvalidUnid = 4091;       // GetDocumentByUNID of an unknown document
inline constexpr long kWrongPassword = 4241;     // Initialize with a wrong password
inline constexpr long kNotInitialized = 4294;    // a Domino call before Initialize
inline constexpr long kFormula = 4284;           // a formula that does not compile or fails
inline constexpr long kNoEmbeddedObject = 4402;  // GetObject of an object that is not there
inline constexpr long kNotSorted = 4301;         // a key lookup in a view without sorted column
}  // namespace notes_error

// --- DXL date-times: "20261224T093000,00+01", "20261224", "T093000,00" ---

// Reads a DXL date-time; a zone offset converts it into the local time of
// this machine, as the client shows it. nullopt when the text is no date-time.
std::optional<DateTime> ParseDxlDateTime(std::string_view text);
// The DXL text of a local date-time (with the local zone offset; a serial
// without time of day gives the date alone, one without date the time alone).
std::string FormatDxlDateTime(DateTime value);

// --- the model ---

struct Attachment {
  std::string name;           // the file name in its $FILE item
  pugi::xml_node filedata;    // the <filedata> element holding the base64 bytes
  std::string decoded_bytes;  // for attachments made in memory
  bool in_memory = false;
};

// One rich text item: its paragraphs as plain text and the attachments and
// objects placed in it.
struct RichText {
  struct Reference {
    std::string name;          // attachmentref name, or the object's name
    std::string display_name;  // what the user sees (attachmentref displayname)
    int type = 0;              // notes_object_type
  };
  std::vector<std::string> paragraphs;
  std::vector<Reference> references;
};

// One item. A loaded item keeps the XML of its value and reads its values
// (and its rich text) from there when first asked for: the load checks
// every value without building it, so what fails, fails at load.
struct ItemData {
  std::string name;
  int type = 0;  // notes_item_type
  bool summary = false;
  bool from_form_attribute = false;        // the Form item that DXL keeps as an attribute
  std::shared_ptr<const Attachment> file;  // $FILE items
  pugi::xml_node node;                     // as loaded; empty once changed in memory
  std::size_t serial = 0;                  // identity within one document object

  // What a loaded item's values are read from.
  enum class Source : unsigned char {
    kNone,  // nothing: the values are those set
    kEmpty,
    kText,
    kTextList,
    kNumber,
    kNumberList,
    kDateTime,
    kDateTimeList,
    kRichText,
    kFormula,
    kFormAttribute,  // the note element's form attribute
  };

  const ValueList& Values() const;
  // The rich text of a rich text item; null for other items.
  const RichText* Rich() const;
  void SetValues(ValueList values);
  void SetRich(std::shared_ptr<const RichText> rich);
  // A loaded item: its values are read from `element` (checked at load) on first use.
  void SetSource(Source source, pugi::xml_node element);

 private:
  pugi::xml_node source_node_;
  Source source_ = Source::kNone;
  mutable bool values_pending_ = false;
  mutable bool rich_pending_ = false;
  mutable ValueList values_;
  mutable std::shared_ptr<const RichText> rich_;
};

enum class NoteKind { kDocument, kProfile, kDesign };

struct NoteData {
  NoteKind kind = NoteKind::kDocument;
  std::string element;  // "document", "form", "view", "note", ...
  std::string unid;     // upper case
  std::string note_id;  // lower case hexadecimal, as DXL writes it
  std::string profile_name, profile_key;
  std::vector<ItemData> items;
  pugi::xml_node node;

  // The creation and change times; a loaded note reads them from its
  // <noteinfo> on first use (a missing or unreadable one is no date).
  DateTime Created() const;
  DateTime Modified() const;
  void SetCreated(DateTime value);
  void SetModified(DateTime value);
  void SetInfoSource(pugi::xml_node info);

 private:
  pugi::xml_node info_;
  mutable bool created_pending_ = false;
  mutable bool modified_pending_ = false;
  mutable DateTime created_;
  mutable DateTime modified_;
};

struct ViewColumn {
  std::string item_name;
  std::string formula;  // the column's value formula; empty: the item
  bool sorted = false;
  bool descending = false;
};

struct ViewData {
  std::vector<std::string> names;  // the name and its aliases ("Inbox", "($Inbox)")
  std::string unid;
  std::string selection;  // the selection formula as written
  std::vector<ViewColumn> columns;
  bool is_folder = false;
  pugi::xml_node node;
};

struct FormData {
  std::vector<std::string> names;
  pugi::xml_node body;  // the form's <richtext>
};

// Documents by universal ID: their positions among the notes, in one
// open-addressed table (nothing allocated per document). A universal ID is
// 32 hexadecimal digits; the table holds its 16 bytes, so a look-up reads
// one slot and nothing of the notes, and the notes may move.
class UnidIndex {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // Room for this many documents without growing.
  void Reserve(std::size_t count);
  // Adds a document; false when its ID is no universal ID or one of this
  // ID is in already.
  bool Insert(std::string_view unid, std::size_t position);
  // The position of the document of this ID (either case); npos when there
  // is none.
  std::size_t Find(std::string_view unid) const;
  std::size_t size() const { return size_; }

 private:
  struct Key {
    std::uint64_t high = 0, low = 0;
    bool operator==(const Key&) const = default;
  };
  struct Slot {
    Key key;
    std::uint32_t position = kFree;
  };
  static constexpr std::uint32_t kFree = static_cast<std::uint32_t>(-1);
  static bool KeyOf(std::string_view unid, Key* key);
  static std::size_t HashOf(const Key& key);
  void Rehash(std::size_t slots);

  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  std::size_t size_ = 0;
};

// A loaded database: the DXL tree and the model over it.
struct DatabaseData {
  std::string file;  // the DXL file it came from, for messages
  pugi::xml_document xml;
  std::string title;
  std::string replica_id;  // 16 upper-case hexadecimal digits
  std::vector<NoteData> notes;
  UnidIndex document_by_unid;  // documents only
  // Profile documents, few in any database: looked up once per imported
  // document, so they are not searched among all notes.
  std::vector<std::size_t> profiles;
  std::vector<ViewData> views;
  std::vector<FormData> forms;
  std::size_t bytes = 0;  // size of the DXL text

  const NoteData* FindDocument(std::string_view unid) const;
  const NoteData* FindNoteById(std::string_view note_id) const;
  const NoteData* FindProfile(std::string_view name, std::string_view key) const;
  const ViewData* FindView(std::string_view name) const;
  const FormData* FindForm(std::string_view name) const;
  pugi::xml_node FindOutline(std::string_view name) const;
  pugi::xml_node Root() const { return xml.document_element(); }
};

// Parses DXL text. `file` names the database in messages. Throws
// AutomationError kBadDatabase naming the file and the line.
std::shared_ptr<DatabaseData> LoadDxl(const std::string& text, const std::string& file);

// The DXL of a new, empty database (what create-on-fail makes).
std::string EmptyDatabaseDxl(const std::string& file_path, const std::string& title,
                             const std::string& replica_id);

// Items of a note element, parsed as the model holds them (also used for
// the notes of a database being written).
std::vector<ItemData> ParseItems(pugi::xml_node note, const std::string& file);

// Writes a note (its element with the items as they are in memory) as the
// last child of `parent`; unchanged items are copied from their loaded XML.
pugi::xml_node AppendNote(pugi::xml_node parent, const NoteData& note,
                          const std::vector<ItemData>& items);

// Serialises a whole DXL tree.
std::string SaveDxl(const pugi::xml_document& xml);

// The attachment's bytes.
std::string AttachmentBytes(const Attachment& attachment);

// Random universal ID and replica ID in Notes' hexadecimal forms.
std::string NewUniversalId();
std::string NewReplicaId();

// The line of a character offset in a text (counted from 1).
std::size_t LineOfOffset(const std::string& text, std::size_t offset);

// Creates a folder and its parents; failures are AutomationError 76.
void EnsureFolder(const std::filesystem::path& folder);

// The names of a "Name|Alias" design title, blanks trimmed.
std::vector<std::string> DesignNames(std::string_view title);

}  // namespace rv::notes
