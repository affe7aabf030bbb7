#pragma once

// The stand-in's back-end objects (database, document, items, views,
// outlines), shared by the OLE and the Domino sessions.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/notes/dxl.h"
#include "platform/notes/formula/formula.h"
#include "platform/notes/store.h"
#include "shared/notes_component.h"

namespace rv::notes {

class StandInDocument;

class StandInDatabase : public NotesDatabase, public std::enable_shared_from_this<StandInDatabase> {
 public:
  // Opens the database when its file exists (a damaged file throws).
  StandInDatabase(std::shared_ptr<Store> store, std::string server, std::string path);

  std::string Server() override;
  std::string FilePath() override;
  std::string ReplicaID() override;
  std::string Title() override;
  bool IsOpen() override;
  bool Open() override;
  std::shared_ptr<NotesView> GetView(const std::string& name) override;
  std::shared_ptr<NotesDocument> GetProfileDocument(const std::string& name,
                                                    const std::string& key) override;
  std::shared_ptr<NotesDocument> CreateDocument() override;
  std::shared_ptr<NotesDocument> GetDocumentByUNID(const std::string& unid) override;
  std::shared_ptr<NotesDocument> GetDocumentByID(const std::string& note_id) override;
  std::shared_ptr<NotesOutline> GetOutline(const std::string& name) override;

  // The loaded data; throws 4063 when the database is not open.
  std::shared_ptr<const DatabaseData> Data();
  const std::filesystem::path& File() const { return file_; }
  Store& store() { return *store_; }
  std::shared_ptr<Store> SharedStore() { return store_; }
  // A document object over one loaded note.
  std::shared_ptr<StandInDocument> MakeDocument(const NoteData& note);
  // A new document in memory, with this universal ID (empty: a new one).
  std::shared_ptr<StandInDocument> NewDocument(const std::string& unid);

 private:
  std::shared_ptr<Store> store_;
  std::string server_;
  std::string path_;
  std::filesystem::path file_;
  std::string key_;  // the file's key in the store, worked out once
  bool open_ = false;
};

class StandInDocument : public NotesDocument, public std::enable_shared_from_this<StandInDocument> {
 public:
  // `note` is shared with the loaded database (or made in memory); its items
  // are copied only when this document object changes one.
  StandInDocument(std::shared_ptr<StandInDatabase> database,
                  std::shared_ptr<const DatabaseData> data, std::shared_ptr<const NoteData> note);

  ValueList GetItemValue(const std::string& name) override;
  std::shared_ptr<NotesItem> ReplaceItemValue(const std::string& name,
                                              const ValueList& values) override;
  bool HasItem(const std::string& name) override;
  std::shared_ptr<NotesItem> GetFirstItem(const std::string& name) override;
  std::vector<std::shared_ptr<NotesItem>> Items() override;
  bool HasEmbedded() override;
  std::vector<std::shared_ptr<NotesEmbeddedObject>> EmbeddedObjects() override;
  std::shared_ptr<NotesEmbeddedObject> GetAttachment(const std::string& name) override;
  std::shared_ptr<NotesRichTextItem> CreateRichTextItem(const std::string& name) override;
  bool RenderToRTItem(NotesRichTextItem& target) override;
  std::shared_ptr<NotesDatabase> ParentDatabase() override;
  std::string UniversalID() override;
  std::string NoteID() override;
  std::shared_ptr<NotesDocument> CopyToDatabase(NotesDatabase& target) override;

  // --- for the other stand-in objects ---
  const ItemData* FindItem(std::size_t serial) const;
  const ItemData* FindItem(const std::string& name) const;
  // The item to change in memory (the document's own copy of its items).
  ItemData* FindItemToChange(std::size_t serial);
  void RemoveItem(std::size_t serial);
  std::shared_ptr<NotesItem> MakeItem(const ItemData& item);
  // The file bytes of an attachment held in a $FILE item of this document.
  const ItemData* FindFileItem(const std::string& file_name);
  const NoteData& Note() const { return *note_; }
  const std::vector<ItemData>& ItemList() const { return own_items_ ? *own_items_ : note_->items; }
  Store& store() { return database_->store(); }
  // The document's items as text, one value text per value.
  std::string ValueText(const ValueList& values, const std::string& separator);
  // Saves the document as it is in memory into a database file.
  std::string SaveInto(StandInDatabase& target);

 private:
  std::size_t AddItem(ItemData item);
  // The document's own items, copied from the loaded note on first change.
  std::vector<ItemData>& ChangeItems();

  std::shared_ptr<StandInDatabase> database_;
  std::shared_ptr<const DatabaseData> data_;  // keeps the loaded XML alive
  std::shared_ptr<const NoteData> note_;
  std::optional<std::vector<ItemData>> own_items_;
  std::size_t next_serial_ = 1;
};

// The formula engine's view of a document.
class FormulaDocumentAdapter : public formula::FormulaDocument {
 public:
  explicit FormulaDocumentAdapter(NotesDocument& document) : document_(document) {}
  std::optional<ValueList> GetItem(std::string_view name) const override;
  void SetItem(std::string_view name, const ValueList& values) override;
  std::string UniversalId() const override;
  std::string NoteId() const override;
  DateTime Created() const override;
  DateTime Modified() const override;
  std::optional<ValueList> FirstAuthorsItem() const override;

 private:
  NotesDocument& document_;
};

// Evaluates a formula against a document (may be null) with the desktop's
// user, clock, locale and environment.
formula::Result EvaluateFormula(Store& store, const formula::Formula& formula,
                                NotesDocument* document);

// Compiles a formula; a syntax error throws the formula error naming `what`.
formula::Formula CompileFormula(const std::string& text, const std::string& what);

// The documents of these universal IDs, in this order (unknown ones left out).
std::shared_ptr<NotesDocumentCollection> MakeCollection(std::shared_ptr<StandInDatabase> database,
                                                        const std::vector<std::string>& unids);

// Wraps rich text: lines of at most `line_length` characters (0: never).
std::string WrapText(const std::string& text, int line_length, bool tabstrip);

}  // namespace rv::notes
