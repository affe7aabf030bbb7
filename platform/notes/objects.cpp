#include "platform/notes/objects.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "platform/notes/formula_lookup.h"
#include "platform/notes/notes_names.h"
#include "shared/automation_error.h"
#include "shared/files.h"
#include "shared/platform.h"
#include "shared/value.h"

namespace rv::notes {
namespace {

[[noreturn]] void NotesFail(long number, const std::string& text) {
  throw AutomationError(number, "Notes error: " + text);
}

int TypeOfValues(const ValueList& values) {
  bool numbers = !values.empty(), dates = !values.empty();
  for (const Value& value : values) {
    numbers = numbers && (value.IsNumberValue() || value.Kind() == ValueKind::kBool);
    dates = dates && value.IsDateValue();
  }
  return numbers ? notes_item_type::kNumbers
         : dates ? notes_item_type::kDateTimes
                 : notes_item_type::kText;
}

ValueList NormalisedValues(const ValueList& values) {
  ValueList result;
  result.reserve(values.size());
  for (const Value& value : values) {
    switch (value.Kind()) {
      case ValueKind::kBool:
        result.emplace_back(value.AsBool() ? 1.0 : 0.0);
        break;
      case ValueKind::kInteger:
        result.emplace_back(static_cast<double>(value.AsInteger()));
        break;
      case ValueKind::kEmpty:
        result.emplace_back("");
        break;
      default:
        result.push_back(value);
    }
  }
  if (result.empty()) result.emplace_back("");
  return result;
}

// ---------------------------------------------------------------- formula view of a loaded note

class NoteFormulaDocument : public formula::FormulaDocument {
 public:
  explicit NoteFormulaDocument(const NoteData& note) : note_(note) {}
  std::optional<ValueList> GetItem(std::string_view name) const override {
    if (auto found = assigned_.find(LowerCase(name)); found != assigned_.end())
      return found->second;
    for (const ItemData& item : note_.items) {
      if (EqualsIgnoreCase(item.name, name)) return item.values;
    }
    return std::nullopt;
  }
  void SetItem(std::string_view name, const ValueList& values) override {
    assigned_[LowerCase(name)] = values;
  }
  std::string UniversalId() const override { return note_.unid; }
  std::string NoteId() const override { return note_.note_id; }
  DateTime Created() const override { return note_.created; }
  DateTime Modified() const override { return note_.modified; }

 private:
  const NoteData& note_;
  std::map<std::string, ValueList> assigned_;
};

formula::Formula CompileOrFailImpl(const std::string& text, const std::string& what) {
  auto compiled = formula::Compile(text);
  if (auto* error = std::get_if<formula::SyntaxError>(&compiled)) {
    throw AutomationError(notes_error::kFormula, "Notes error: " + what + ": " + error->message +
                                                     " (at " + std::to_string(error->offset) + ")");
  }
  return std::move(std::get<formula::Formula>(compiled));
}

formula::EvaluationContext ContextFor(Store& store, formula::FormulaDocument* document,
                                      const std::string& user) {
  formula::EvaluationContext context;
  context.document = document;
  context.user_name = user;
  context.clock = &store.clock();
  context.locale = &store.locale();
  const NotesIni* ini = &store.ini();
  context.environment = [ini](const std::string& name) {
    return ini->Get("$" + name).value_or("");
  };
  return context;
}

// ---------------------------------------------------------------- items

// What plain and rich text items share: they refer to their item in the
// document object by its serial, so a removed item is noticed.
class ItemCore {
 public:
  ItemCore(std::shared_ptr<StandInDocument> document, std::size_t serial)
      : document_(std::move(document)), serial_(serial) {}

 protected:
  std::string CoreName() { return Item().name; }
  int CoreType() { return Item().type; }
  ValueList CoreValues() { return Item().values; }
  std::string CoreFormattedText(bool tabstrip, int line_length) {
    const ItemData& item = Item();
    if (item.rich) {
      std::string text;
      for (std::size_t i = 0; i < item.rich->paragraphs.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += item.rich->paragraphs[i];
      }
      return WrapText(text, line_length, tabstrip);
    }
    return WrapText(document_->ValueText(item.values, "; "), line_length, tabstrip);
  }
  void CoreRemove() {
    Item();
    document_->RemoveItem(serial_);
  }
  const ItemData& Item() const {
    const ItemData* item = document_->FindItem(serial_);
    if (!item) NotesFail(notes_error::kGeneral, "the item has been removed from its document");
    return *item;
  }
  ItemData& ItemToChange() {
    Item();
    return *document_->FindItemToChange(serial_);
  }

  std::shared_ptr<StandInDocument> document_;
  std::size_t serial_;
};

class StandInItem : public NotesItem, private ItemCore {
 public:
  using ItemCore::ItemCore;
  std::string Name() override { return CoreName(); }
  int Type() override { return CoreType(); }
  ValueList Values() override { return CoreValues(); }
  std::string GetFormattedText(bool tabstrip, int line_length) override {
    return CoreFormattedText(tabstrip, line_length);
  }
  void Remove() override { CoreRemove(); }
};

class StandInEmbeddedObject : public NotesEmbeddedObject {
 public:
  StandInEmbeddedObject(std::shared_ptr<StandInDocument> document, std::string name,
                        std::string source, int type)
      : document_(std::move(document)),
        name_(std::move(name)),
        source_(std::move(source)),
        type_(type) {}

  std::string Name() override { return name_; }
  std::string Source() override { return source_; }
  int Type() override { return type_; }
  void ExtractFile(const std::string& path) override {
    if (type_ != notes_object_type::kAttachment) {
      NotesFail(notes_error::kGeneral, "the object " + name_ + " is no file attachment");
    }
    const ItemData* item = document_->FindFileItem(name_);
    if (!item || !item->file) {
      NotesFail(notes_error::kGeneral, "the attachment " + name_ + " is missing from its document");
    }
    WriteFileBytes(SafeExtractPath(path), AttachmentBytes(*item->file));
  }
  void Remove() override {
    const ItemData* item = document_->FindFileItem(name_);
    if (item) document_->RemoveItem(item->serial);
  }

 private:
  // The caller joins a folder and the attachment's name; a name from the
  // document with path parts ("..\..\x.exe") must not pick another folder,
  // so only its last part is used.
  std::string SafeExtractPath(const std::string& path) const {
    for (const std::string& name : {source_, name_}) {
      if (name.empty() || IsPlainFileName(name)) continue;
      if (path.size() >= name.size() &&
          path.compare(path.size() - name.size(), name.size(), name) == 0) {
        std::string folder = path.substr(0, path.size() - name.size());
        std::string last = LastPathPart(name);
        if (last.empty() || last == "." || last == "..") {
          NotesFail(notes_error::kGeneral, "the attachment name \"" + name + "\" is no file name");
        }
        return folder + last;
      }
    }
    return path;
  }

  std::shared_ptr<StandInDocument> document_;
  std::string name_;
  std::string source_;
  int type_;
};

class StandInRichTextItem : public NotesRichTextItem, private ItemCore {
 public:
  using ItemCore::ItemCore;

  std::string Name() override { return CoreName(); }
  int Type() override { return CoreType(); }
  ValueList Values() override { return CoreValues(); }
  std::string GetFormattedText(bool tabstrip, int line_length) override {
    return CoreFormattedText(tabstrip, line_length);
  }
  void Remove() override { CoreRemove(); }

  std::vector<std::shared_ptr<NotesEmbeddedObject>> EmbeddedObjects() override {
    std::vector<std::shared_ptr<NotesEmbeddedObject>> objects;
    const ItemData& item = Item();
    if (!item.rich) return objects;
    for (const RichText::Reference& reference : item.rich->references) {
      if (reference.type == notes_object_type::kAttachment &&
          !document_->FindFileItem(reference.name)) {
        continue;  // removed in memory
      }
      objects.push_back(std::make_shared<StandInEmbeddedObject>(
          document_, reference.name, reference.display_name, reference.type));
    }
    return objects;
  }
  void AppendText(const std::string& text) override {
    auto rich = Editable();
    if (rich->paragraphs.empty()) rich->paragraphs.emplace_back();
    rich->paragraphs.back() += text;
    Commit(std::move(rich));
  }
  void AddNewLine(int count) override {
    auto rich = Editable();
    if (rich->paragraphs.empty()) rich->paragraphs.emplace_back();
    for (int i = 0; i < count; ++i) rich->paragraphs.emplace_back();
    Commit(std::move(rich));
  }
  // Replaces the item's paragraphs (what RenderToRTItem puts there).
  void SetParagraphs(std::vector<std::string> paragraphs) {
    auto rich = std::make_shared<RichText>();
    rich->paragraphs = std::move(paragraphs);
    Commit(std::move(rich));
  }
  StandInDocument& Owner() { return *document_; }

 private:
  std::shared_ptr<RichText> Editable() {
    const ItemData& item = Item();
    return item.rich ? std::make_shared<RichText>(*item.rich) : std::make_shared<RichText>();
  }
  void Commit(std::shared_ptr<RichText> rich) {
    ItemData& item = ItemToChange();
    std::string joined;
    for (std::size_t i = 0; i < rich->paragraphs.size(); ++i) {
      if (i > 0) joined += "\r\n";
      joined += rich->paragraphs[i];
    }
    item.values = {Value(joined)};
    item.rich = std::move(rich);
    item.node = pugi::xml_node();
  }
};

// ---------------------------------------------------------------- views and collections

class StandInCollection : public NotesDocumentCollection {
 public:
  StandInCollection(std::shared_ptr<StandInDatabase> database,
                    std::shared_ptr<const DatabaseData> data, std::vector<std::size_t> notes)
      : database_(std::move(database)), data_(std::move(data)), notes_(std::move(notes)) {}

  int Count() override { return static_cast<int>(notes_.size()); }
  std::shared_ptr<NotesDocument> GetNthDocument(int n) override {
    if (n < 1 || n > Count()) return nullptr;
    return database_->MakeDocument(data_->notes[notes_[static_cast<std::size_t>(n - 1)]]);
  }
  std::shared_ptr<NotesDocument> GetFirstDocument() override { return GetNthDocument(1); }
  std::shared_ptr<NotesDocument> GetNextDocument(NotesDocument& document) override {
    if (position_.empty()) {
      // The first place of each document, so that a walk costs one look-up a step.
      for (std::size_t i = 0; i < notes_.size(); ++i) {
        position_.emplace(data_->notes[notes_[i]].unid, i);
      }
    }
    auto found = position_.find(document.UniversalID());
    if (found == position_.end()) {
      NotesFail(notes_error::kGeneral, "the document is not in this collection");
    }
    return GetNthDocument(static_cast<int>(found->second) + 2);
  }

 private:
  std::shared_ptr<StandInDatabase> database_;
  std::shared_ptr<const DatabaseData> data_;
  std::vector<std::size_t> notes_;
  std::unordered_map<std::string, std::size_t> position_;  // universal ID -> index
};

// Collation of view keys: numbers, then date-times, then texts (without
// regard to case), as a sorted Notes column orders them.
int Rank(const ValueList& key) {
  if (key.empty()) return 0;
  const Value& value = key[0];
  if (value.IsNumberValue()) return 1;
  if (value.IsDateValue()) return 2;
  if (value.IsText()) return value.AsText().empty() ? 0 : 3;
  return 0;
}

bool KeyLess(const ValueList& a, const ValueList& b) {
  int rank_a = Rank(a), rank_b = Rank(b);
  if (rank_a != rank_b) return rank_a < rank_b;
  switch (rank_a) {
    case 1: {
      auto number = [](const Value& v) {
        return v.Kind() == ValueKind::kInteger ? static_cast<double>(v.AsInteger()) : v.AsNumber();
      };
      return number(a[0]) < number(b[0]);
    }
    case 2:
      return a[0].AsDate() < b[0].AsDate();
    case 3:
      return LowerCase(a[0].AsText()) < LowerCase(b[0].AsText());
    default:
      return false;
  }
}

bool KeyMatches(const Value& column, const Value& key, bool exact) {
  if (key.IsText()) {
    if (!column.IsText()) return false;
    if (exact) return EqualsIgnoreCase(column.AsText(), key.AsText());
    std::string lower_column = LowerCase(column.AsText());
    std::string lower_key = LowerCase(key.AsText());
    return lower_column.compare(0, lower_key.size(), lower_key) == 0;
  }
  if (key.IsNumberValue()) {
    auto number = [](const Value& v) {
      return v.Kind() == ValueKind::kInteger ? static_cast<double>(v.AsInteger()) : v.AsNumber();
    };
    return column.IsNumberValue() && number(column) == number(key);
  }
  if (key.IsDateValue()) return column.IsDateValue() && column.AsDate() == key.AsDate();
  return false;
}

class StandInView : public NotesView {
 public:
  StandInView(std::shared_ptr<StandInDatabase> database, std::shared_ptr<const DatabaseData> data,
              const ViewData& view)
      : database_(std::move(database)), data_(std::move(data)), view_(view) {}

  std::string Name() override { return view_.names.empty() ? "" : view_.names[0]; }
  std::shared_ptr<NotesDatabase> Parent() override { return database_; }
  std::string UniversalID() override { return view_.unid; }
  std::string SelectionFormula() override { return view_.selection; }
  std::shared_ptr<NotesDocumentCollection> GetAllDocumentsByKey(const Value& key,
                                                                bool exact) override {
    Build();
    if (sorted_column_ < 0) {
      NotesFail(notes_error::kNotSorted, "the view " + Name() + " has no sorted column");
    }
    std::vector<std::size_t> found;
    for (const Entry& entry : entries_) {
      bool match = std::any_of(entry.key.begin(), entry.key.end(),
                               [&](const Value& value) { return KeyMatches(value, key, exact); });
      if (match) found.push_back(entry.note);
    }
    return std::make_shared<StandInCollection>(database_, data_, std::move(found));
  }
  std::shared_ptr<NotesDocument> GetFirstDocument() override {
    Build();
    return entries_.empty() ? nullptr : database_->MakeDocument(data_->notes[entries_[0].note]);
  }
  std::shared_ptr<NotesDocument> GetNextDocument(NotesDocument& document) override {
    Build();
    auto found = position_.find(document.UniversalID());
    if (found == position_.end()) {
      NotesFail(notes_error::kGeneral, "the document is not in the view " + Name());
    }
    std::size_t next = found->second + 1;
    if (next >= entries_.size()) return nullptr;
    return database_->MakeDocument(data_->notes[entries_[next].note]);
  }

  // The view's documents in view order (for rvdesk).
  std::vector<std::size_t> Notes() {
    Build();
    std::vector<std::size_t> notes;
    for (const Entry& entry : entries_) notes.push_back(entry.note);
    return notes;
  }

 private:
  struct Entry {
    std::size_t note;
    ValueList key;
  };

  void Build() {
    if (built_) return;
    std::string text = view_.selection;
    if (UpperCase(text).find("SELECT") == std::string::npos) text = "SELECT " + text;
    formula::Formula selection = CompileFormula(text, "the selection formula of view " + Name());
    for (std::size_t i = 0; i < view_.columns.size(); ++i) {
      if (view_.columns[i].sorted) {
        sorted_column_ = static_cast<int>(i);
        break;
      }
    }
    std::optional<formula::Formula> column_formula;
    const ViewColumn* column =
        sorted_column_ >= 0 ? &view_.columns[static_cast<std::size_t>(sorted_column_)] : nullptr;
    if (column && !column->formula.empty() &&
        !EqualsIgnoreCase(column->formula, column->item_name)) {
      column_formula = CompileFormula(column->formula, "a column formula of view " + Name());
    }
    std::string user = database_->store().Client().user;
    for (std::size_t i = 0; i < data_->notes.size(); ++i) {
      const NoteData& note = data_->notes[i];
      if (note.kind != NoteKind::kDocument) continue;
      NoteFormulaDocument document(note);
      formula::EvaluationContext context = ContextFor(database_->store(), &document, user);
      formula::Result result = selection.Evaluate(context);
      if (result.is_error || !result.selected) continue;
      Entry entry{i, {}};
      if (column_formula) {
        formula::Result value = column_formula->Evaluate(context);
        if (!value.is_error) entry.key = value.values;
      } else if (column) {
        entry.key = document.GetItem(column->item_name).value_or(ValueList{});
      }
      entries_.push_back(std::move(entry));
    }
    if (column) {
      bool descending = column->descending;
      std::stable_sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
        return descending ? KeyLess(b.key, a.key) : KeyLess(a.key, b.key);
      });
    }
    position_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      position_.emplace(data_->notes[entries_[i].note].unid, i);
    }
    built_ = true;
  }

  std::shared_ptr<StandInDatabase> database_;
  std::shared_ptr<const DatabaseData> data_;
  const ViewData& view_;
  bool built_ = false;
  int sorted_column_ = -1;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> position_;  // universal ID -> entry
};

// ---------------------------------------------------------------- outlines

struct OutlineState {
  std::shared_ptr<StandInDatabase> database;
  std::string name;
  pugi::xml_document xml;
  pugi::xml_node outline;
};

int LevelOf(pugi::xml_node entry) { return entry.attribute("level").as_int(0); }

class StandInOutlineEntry : public NotesOutlineEntry {
 public:
  StandInOutlineEntry(std::shared_ptr<OutlineState> state, pugi::xml_node node)
      : state_(std::move(state)), node_(node) {}
  std::string Label() override { return node_.attribute("label").value(); }
  int Level() override { return LevelOf(node_); }

  const std::shared_ptr<OutlineState>& State() const { return state_; }
  pugi::xml_node Node() const { return node_; }

 private:
  std::shared_ptr<OutlineState> state_;
  pugi::xml_node node_;
};

class StandInOutline : public NotesOutline {
 public:
  explicit StandInOutline(std::shared_ptr<OutlineState> state) : state_(std::move(state)) {}

  std::string Name() override { return state_->name; }
  std::shared_ptr<NotesOutlineEntry> GetFirst() override {
    pugi::xml_node first = state_->outline.child("outlineentry");
    return first ? std::make_shared<StandInOutlineEntry>(state_, first) : nullptr;
  }
  std::shared_ptr<NotesOutlineEntry> GetNext(NotesOutlineEntry& entry) override {
    pugi::xml_node next = Own(entry).next_sibling("outlineentry");
    return next ? std::make_shared<StandInOutlineEntry>(state_, next) : nullptr;
  }
  void RemoveEntry(NotesOutlineEntry& entry) override {
    pugi::xml_node node = Own(entry);
    int level = LevelOf(node);
    pugi::xml_node next = node.next_sibling("outlineentry");
    while (next && LevelOf(next) > level) {
      pugi::xml_node after = next.next_sibling("outlineentry");
      state_->outline.remove_child(next);
      next = after;
    }
    state_->outline.remove_child(node);
  }
  void AddEntry(NotesOutlineEntry& entry, NotesOutlineEntry& reference, bool after,
                bool as_child) override {
    auto* source = dynamic_cast<StandInOutlineEntry*>(&entry);
    if (!source || !source->Node())
      NotesFail(notes_error::kGeneral, "the entry is no outline entry");
    pugi::xml_node at = Own(reference);
    int level = LevelOf(at) + (as_child ? 1 : 0);
    pugi::xml_node copy;
    if (!after) {
      copy = state_->outline.insert_copy_before(source->Node(), at);
    } else {
      pugi::xml_node last = at;
      if (!as_child) {
        // After the reference's children, so that they stay its children.
        for (pugi::xml_node next = at.next_sibling("outlineentry");
             next && LevelOf(next) > LevelOf(at); next = next.next_sibling("outlineentry")) {
          last = next;
        }
      }
      copy = state_->outline.insert_copy_after(source->Node(), last);
    }
    if (!copy.attribute("level")) copy.append_attribute("level");
    copy.attribute("level").set_value(level);
  }
  void Save() override {
    state_->database->store().SaveOutline(state_->database->File(), state_->name, state_->outline);
  }

 private:
  pugi::xml_node Own(NotesOutlineEntry& entry) {
    auto* own = dynamic_cast<StandInOutlineEntry*>(&entry);
    if (!own || own->State() != state_ || !own->Node().parent()) {
      NotesFail(notes_error::kGeneral, "the entry does not belong to the outline " + state_->name);
    }
    return own->Node();
  }
  std::shared_ptr<OutlineState> state_;
};

// ---------------------------------------------------------------- rendering

// Deeper nesting than any form has is left out rather than followed.
constexpr int kMaxRenderDepth = 200;

void RenderText(pugi::xml_node node, StandInDocument& document, std::string* out, int depth) {
  if (depth > kMaxRenderDepth) return;
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      std::string_view value = child.value();
      std::size_t begin = 0, end = value.size();
      while (begin < end && (value[begin] == '\n' || value[begin] == '\r')) ++begin;
      while (end > begin && (value[end - 1] == '\n' || value[end - 1] == '\r')) --end;
      for (std::size_t i = begin; i < end; ++i) {
        if (value[i] != '\r') out->push_back(value[i] == '\n' ? ' ' : value[i]);
      }
    } else if (child.type() == pugi::node_element) {
      std::string_view name = child.name();
      if (name == "field") {
        std::string field = child.attribute("name").value();
        if (const ItemData* item = document.FindItem(field); item && item->rich) {
          for (std::size_t i = 0; i < item->rich->paragraphs.size(); ++i) {
            if (i > 0) out->append("\r\n");
            out->append(item->rich->paragraphs[i]);
          }
        } else {
          out->append(document.ValueText(document.GetItemValue(field), ", "));
        }
      } else if (name == "break") {
        out->append("\r\n");
      } else if (name == "tab") {
        out->push_back('\t');
      } else if (name != "picture" && name != "attachmentref" && name != "objectref" &&
                 name != "pardef" && name != "code" && name != "imageref") {
        RenderText(child, document, out, depth + 1);
      }
    }
  }
}

void RenderParagraphs(pugi::xml_node node, StandInDocument& document,
                      std::vector<std::string>* paragraphs, int depth) {
  if (depth > kMaxRenderDepth) return;
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view name = child.name();
    if (name == "par") {
      std::string text;
      RenderText(child, document, &text, depth + 1);
      paragraphs->push_back(std::move(text));
    } else if (name == "table" || name == "tablerow" || name == "tablecell" || name == "section" ||
               name == "block") {
      RenderParagraphs(child, document, paragraphs, depth + 1);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- formula adapter

formula::Formula CompileFormula(const std::string& text, const std::string& what) {
  return CompileOrFailImpl(text, what);
}

std::shared_ptr<NotesDocumentCollection> MakeCollection(std::shared_ptr<StandInDatabase> database,
                                                        const std::vector<std::string>& unids) {
  auto data = database->Data();
  std::vector<std::size_t> notes;
  for (const std::string& unid : unids) {
    if (const NoteData* note = data->FindDocument(unid)) {
      notes.push_back(static_cast<std::size_t>(note - data->notes.data()));
    }
  }
  return std::make_shared<StandInCollection>(std::move(database), std::move(data),
                                             std::move(notes));
}

std::optional<ValueList> FormulaDocumentAdapter::GetItem(std::string_view name) const {
  std::string item(name);
  if (!document_.HasItem(item)) return std::nullopt;
  return document_.GetItemValue(item);
}

void FormulaDocumentAdapter::SetItem(std::string_view name, const ValueList& values) {
  document_.ReplaceItemValue(std::string(name), values);
}

std::string FormulaDocumentAdapter::UniversalId() const { return document_.UniversalID(); }
std::string FormulaDocumentAdapter::NoteId() const { return document_.NoteID(); }

DateTime FormulaDocumentAdapter::Created() const {
  auto* own = dynamic_cast<StandInDocument*>(&document_);
  return own ? own->Note().created : DateTime{};
}

DateTime FormulaDocumentAdapter::Modified() const {
  auto* own = dynamic_cast<StandInDocument*>(&document_);
  return own ? own->Note().modified : DateTime{};
}

std::optional<ValueList> FormulaDocumentAdapter::FirstAuthorsItem() const {
  for (const std::shared_ptr<NotesItem>& item : document_.Items()) {
    if (item->Type() == notes_item_type::kAuthors) return item->Values();
  }
  return std::nullopt;
}

formula::Result EvaluateFormula(Store& store, const formula::Formula& formula,
                                NotesDocument* document) {
  std::optional<FormulaDocumentAdapter> adapter;
  std::optional<StandInFormulaDatabases> databases;
  if (document) {
    adapter.emplace(*document);
    // @DbLookup and @DbColumn with "" and @DbName mean the document's database.
    std::shared_ptr<NotesDatabase> parent = document->ParentDatabase();
    if (parent)
      databases.emplace(store, formula::DatabaseName{parent->Server(), parent->FilePath()});
  }
  formula::EvaluationContext context =
      ContextFor(store, adapter ? &*adapter : nullptr, store.Client().user);
  if (databases) context.databases = &*databases;
  return formula.Evaluate(context);
}

std::string WrapText(const std::string& text, int line_length, bool tabstrip) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (tabstrip) line.erase(std::remove(line.begin(), line.end(), '\t'), line.end());
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string result;
  auto is_continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (n > 0) result += "\r\n";
    std::string line = lines[n];
    if (line_length > 0) {
      // Lengths count characters, not bytes.
      while (true) {
        std::size_t count = 0, cut = 0;
        for (cut = 0; cut < line.size(); ++cut) {
          if (!is_continuation(line[cut])) {
            if (count == static_cast<std::size_t>(line_length)) break;
            ++count;
          }
        }
        if (cut >= line.size()) break;
        std::size_t blank = line.rfind(' ', cut);
        if (blank != std::string::npos && blank > 0) {
          result += line.substr(0, blank) + "\r\n";
          line.erase(0, blank + 1);
        } else {
          result += line.substr(0, cut) + "\r\n";
          line.erase(0, cut);
        }
      }
    }
    result += line;
  }
  return result;
}

// ---------------------------------------------------------------- database

StandInDatabase::StandInDatabase(std::shared_ptr<Store> store, std::string server, std::string path)
    : store_(std::move(store)), server_(Trim(server)), path_(Trim(path)) {
  file_ = store_->FileOf(server_, path_);
  key_ = Store::LoadKey(file_);
  open_ = store_->Load(file_, key_) != nullptr;
}

std::string StandInDatabase::Server() { return store_->ServerFullName(server_); }
std::string StandInDatabase::FilePath() { return NotesFilePath(path_); }
std::string StandInDatabase::ReplicaID() { return Data()->replica_id; }
std::string StandInDatabase::Title() { return Data()->title; }
bool StandInDatabase::IsOpen() { return open_; }

bool StandInDatabase::Open() {
  if (!open_) open_ = store_->Load(file_, key_) != nullptr;
  return open_;
}

std::shared_ptr<const DatabaseData> StandInDatabase::Data() {
  std::shared_ptr<const DatabaseData> data = open_ ? store_->Load(file_, key_) : nullptr;
  if (!data) {
    NotesFail(notes_error::kDatabaseNotOpen,
              "Database " + server_ + "!!" + path_ + " has not been opened yet");
  }
  return data;
}

std::shared_ptr<StandInDocument> StandInDatabase::MakeDocument(const NoteData& note) {
  auto data = Data();
  // The note lives in the loaded data: shared, not copied.
  std::shared_ptr<const NoteData> shared(data, &note);
  return std::make_shared<StandInDocument>(shared_from_this(), std::move(data), std::move(shared));
}

std::shared_ptr<NotesView> StandInDatabase::GetView(const std::string& name) {
  auto data = Data();
  const ViewData* view = data->FindView(name);
  if (!view) return nullptr;
  return std::make_shared<StandInView>(shared_from_this(), data, *view);
}

std::shared_ptr<NotesDocument> StandInDatabase::GetProfileDocument(const std::string& name,
                                                                   const std::string& key) {
  auto data = Data();
  if (const NoteData* profile = data->FindProfile(name, key)) return MakeDocument(*profile);
  NoteData note;
  note.kind = NoteKind::kProfile;
  note.element = "profiledocument";
  note.profile_name = name;
  note.profile_key = key;
  note.unid = NewUniversalId();
  note.note_id = "0";
  note.created = note.modified = store_->clock().Now();
  return std::make_shared<StandInDocument>(shared_from_this(), data,
                                           std::make_shared<const NoteData>(std::move(note)));
}

std::shared_ptr<NotesDocument> StandInDatabase::CreateDocument() { return NewDocument(""); }

std::shared_ptr<StandInDocument> StandInDatabase::NewDocument(const std::string& unid) {
  NoteData note;
  note.kind = NoteKind::kDocument;
  note.element = "document";
  note.unid = unid.empty() ? NewUniversalId() : UpperCase(unid);
  note.note_id = "0";
  note.created = note.modified = store_->clock().Now();
  return std::make_shared<StandInDocument>(shared_from_this(), Data(),
                                           std::make_shared<const NoteData>(std::move(note)));
}

std::shared_ptr<NotesDocument> StandInDatabase::GetDocumentByUNID(const std::string& unid) {
  auto data = Data();
  if (const NoteData* note = data->FindDocument(Trim(unid))) return MakeDocument(*note);
  std::string wanted = UpperCase(Trim(unid));
  for (const NoteData& note : data->notes) {
    if (!note.unid.empty() && note.unid == wanted) return MakeDocument(note);
  }
  NotesFail(notes_error::kInvalidUnid, "Invalid universal id");
}

std::shared_ptr<NotesDocument> StandInDatabase::GetDocumentByID(const std::string& note_id) {
  auto data = Data();
  const NoteData* note = data->FindNoteById(Trim(note_id));
  return note ? MakeDocument(*note) : nullptr;
}

std::shared_ptr<NotesOutline> StandInDatabase::GetOutline(const std::string& name) {
  auto data = Data();
  pugi::xml_node outline = data->FindOutline(name);
  if (!outline) return nullptr;
  auto state = std::make_shared<OutlineState>();
  state->database = shared_from_this();
  state->name = outline.attribute("name").value();
  state->outline = state->xml.append_copy(outline);
  return std::make_shared<StandInOutline>(std::move(state));
}

// ---------------------------------------------------------------- document

StandInDocument::StandInDocument(std::shared_ptr<StandInDatabase> database,
                                 std::shared_ptr<const DatabaseData> data,
                                 std::shared_ptr<const NoteData> note)
    : database_(std::move(database)), data_(std::move(data)), note_(std::move(note)) {
  if (note_->kind == NoteKind::kDesign && note_->items.empty() && note_->node) {
    // Design notes keep their items unparsed in the loaded data.
    own_items_.emplace();
    for (ItemData& item : ParseItems(note_->node, data_->file)) AddItem(std::move(item));
  } else {
    // Loaded items are numbered 1, 2, ... in the data; new ones follow.
    for (const ItemData& item : note_->items)
      next_serial_ = std::max(next_serial_, item.serial + 1);
  }
}

std::vector<ItemData>& StandInDocument::ChangeItems() {
  if (!own_items_) own_items_ = note_->items;
  return *own_items_;
}

std::size_t StandInDocument::AddItem(ItemData item) {
  item.serial = next_serial_++;
  std::vector<ItemData>& items = ChangeItems();
  items.push_back(std::move(item));
  return items.back().serial;
}

const ItemData* StandInDocument::FindItem(std::size_t serial) const {
  for (const ItemData& item : ItemList()) {
    if (item.serial == serial) return &item;
  }
  return nullptr;
}

ItemData* StandInDocument::FindItemToChange(std::size_t serial) {
  for (ItemData& item : ChangeItems()) {
    if (item.serial == serial) return &item;
  }
  return nullptr;
}

const ItemData* StandInDocument::FindItem(const std::string& name) const {
  std::string wanted = Trim(name);
  for (const ItemData& item : ItemList()) {
    if (EqualsIgnoreCase(item.name, wanted)) return &item;
  }
  return nullptr;
}

void StandInDocument::RemoveItem(std::size_t serial) {
  if (!FindItem(serial)) return;
  std::vector<ItemData>& items = ChangeItems();
  items.erase(std::remove_if(items.begin(), items.end(),
                             [&](const ItemData& item) { return item.serial == serial; }),
              items.end());
}

const ItemData* StandInDocument::FindFileItem(const std::string& file_name) {
  const ItemData* loose = nullptr;
  for (const ItemData& item : ItemList()) {
    if (!item.file || !EqualsIgnoreCase(item.name, "$FILE")) continue;
    if (item.file->name == file_name) return &item;
    if (!loose && EqualsIgnoreCase(item.file->name, file_name)) loose = &item;
  }
  return loose;
}

std::shared_ptr<NotesItem> StandInDocument::MakeItem(const ItemData& item) {
  if (item.type == notes_item_type::kRichText) {
    return std::make_shared<StandInRichTextItem>(shared_from_this(), item.serial);
  }
  return std::make_shared<StandInItem>(shared_from_this(), item.serial);
}

ValueList StandInDocument::GetItemValue(const std::string& name) {
  const ItemData* item = FindItem(name);
  if (!item || item->values.empty()) return {Value("")};
  return item->values;
}

std::shared_ptr<NotesItem> StandInDocument::ReplaceItemValue(const std::string& name,
                                                             const ValueList& values) {
  std::string trimmed = Trim(name);
  if (trimmed.empty()) NotesFail(notes_error::kGeneral, "an item needs a name");
  std::vector<ItemData>& items = ChangeItems();
  items.erase(
      std::remove_if(items.begin(), items.end(),
                     [&](const ItemData& item) { return EqualsIgnoreCase(item.name, trimmed); }),
      items.end());
  ItemData item;
  item.name = trimmed;
  item.values = NormalisedValues(values);
  item.type = TypeOfValues(item.values);
  item.summary = true;
  std::size_t serial = AddItem(std::move(item));
  return MakeItem(*FindItem(serial));
}

bool StandInDocument::HasItem(const std::string& name) { return FindItem(name) != nullptr; }

std::shared_ptr<NotesItem> StandInDocument::GetFirstItem(const std::string& name) {
  const ItemData* item = FindItem(name);
  return item ? MakeItem(*item) : nullptr;
}

std::vector<std::shared_ptr<NotesItem>> StandInDocument::Items() {
  std::vector<std::shared_ptr<NotesItem>> items;
  for (const ItemData& item : ItemList()) items.push_back(MakeItem(item));
  return items;
}

bool StandInDocument::HasEmbedded() {
  for (const ItemData& item : ItemList()) {
    if (item.file) return true;
    if (item.rich) {
      for (const RichText::Reference& reference : item.rich->references) {
        if (reference.type != notes_object_type::kAttachment) return true;
      }
    }
  }
  return false;
}

std::vector<std::shared_ptr<NotesEmbeddedObject>> StandInDocument::EmbeddedObjects() {
  std::vector<std::shared_ptr<NotesEmbeddedObject>> objects;
  for (const ItemData& item : ItemList()) {
    if (!item.rich) continue;
    for (const RichText::Reference& reference : item.rich->references) {
      if (reference.type == notes_object_type::kAttachment) continue;
      objects.push_back(std::make_shared<StandInEmbeddedObject>(
          shared_from_this(), reference.name, reference.display_name, reference.type));
    }
  }
  return objects;
}

std::shared_ptr<NotesEmbeddedObject> StandInDocument::GetAttachment(const std::string& name) {
  const ItemData* item = FindFileItem(name);
  if (!item) return nullptr;
  std::string source = item->file->name;
  for (const ItemData& rich : ItemList()) {
    if (!rich.rich) continue;
    for (const RichText::Reference& reference : rich.rich->references) {
      if (reference.type == notes_object_type::kAttachment && reference.name == item->file->name) {
        source = reference.display_name;
      }
    }
  }
  return std::make_shared<StandInEmbeddedObject>(shared_from_this(), item->file->name, source,
                                                 notes_object_type::kAttachment);
}

std::shared_ptr<NotesRichTextItem> StandInDocument::CreateRichTextItem(const std::string& name) {
  std::string trimmed = Trim(name);
  if (trimmed.empty()) NotesFail(notes_error::kGeneral, "an item needs a name");
  ItemData item;
  item.name = trimmed;
  item.type = notes_item_type::kRichText;
  item.values = {Value("")};
  item.rich = std::make_shared<RichText>();
  std::size_t serial = AddItem(std::move(item));
  return std::make_shared<StandInRichTextItem>(shared_from_this(), serial);
}

bool StandInDocument::RenderToRTItem(NotesRichTextItem& target) {
  auto* own = dynamic_cast<StandInRichTextItem*>(&target);
  if (!own) NotesFail(notes_error::kGeneral, "the target is no rich text item of this client");
  std::vector<std::string> paragraphs;
  std::string form_name = ValueText(GetItemValue("Form"), "");
  const FormData* form = data_->FindForm(form_name);
  if (form && form->body) {
    RenderParagraphs(form->body, *this, &paragraphs, 0);
  } else {
    // No form in the database: the document's visible items, one per paragraph.
    for (const ItemData& item : ItemList()) {
      if (item.name.empty() || item.name[0] == '$' || EqualsIgnoreCase(item.name, "Form")) continue;
      std::string text;
      if (item.rich) {
        for (std::size_t i = 0; i < item.rich->paragraphs.size(); ++i) {
          if (i > 0) text += "\r\n";
          text += item.rich->paragraphs[i];
        }
      } else {
        text = ValueText(item.values, ", ");
      }
      paragraphs.push_back(item.name + ": " + text);
    }
  }
  own->SetParagraphs(std::move(paragraphs));
  return true;
}

std::shared_ptr<NotesDatabase> StandInDocument::ParentDatabase() { return database_; }
std::string StandInDocument::UniversalID() { return note_->unid; }

std::string StandInDocument::NoteID() {
  std::string id = UpperCase(note_->note_id);
  while (id.size() > 1 && id[0] == '0') id.erase(0, 1);
  return id.empty() ? "0" : id;
}

std::string StandInDocument::ValueText(const ValueList& values, const std::string& separator) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += separator;
    text += ToText(values[i], store().locale());
  }
  return text;
}

std::string StandInDocument::SaveInto(StandInDatabase& target) {
  target.Data();  // must be open
  NoteData note = *note_;
  note.items.clear();
  note.modified = store().clock().Now();
  if (note.created == DateTime{}) note.created = note.modified;
  return target.store().SaveNote(target.File(), std::move(note), ItemList());
}

std::shared_ptr<NotesDocument> StandInDocument::CopyToDatabase(NotesDatabase& target) {
  auto* own = dynamic_cast<StandInDatabase*>(&target);
  if (!own) NotesFail(notes_error::kGeneral, "the target is no database of this client");
  std::string unid = SaveInto(*own);
  return own->GetDocumentByUNID(unid);
}

}  // namespace rv::notes
