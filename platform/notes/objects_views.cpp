// Views and document collections: selection, sorted keys, look-ups by key, walks in view order.

#include "platform/notes/objects.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/notes/dxl.h"
#include "platform/notes/formula/formula.h"
#include "platform/notes/objects_shared.h"
#include "platform/notes/store.h"
#include "shared/notes_component.h"
#include "shared/value.h"

namespace rv::notes {
namespace {

class NoteFormulaDocument : public formula::FormulaDocument {
 public:
  explicit NoteFormulaDocument(const NoteData& note) : note_(note) {}
  std::optional<ValueList> GetItem(std::string_view name) const override {
    if (auto found = assigned_.find(LowerCase(name)); found != assigned_.end())
      return found->second;
    for (const ItemData& item : note_.items) {
      if (EqualsIgnoreCase(item.name, name)) return item.Values();
    }
    return std::nullopt;
  }
  void SetItem(std::string_view name, const ValueList& values) override {
    assigned_[LowerCase(name)] = values;
  }
  std::string UniversalId() const override { return note_.unid; }
  std::string NoteId() const override { return note_.note_id; }
  DateTime Created() const override { return note_.Created(); }
  DateTime Modified() const override { return note_.Modified(); }

 private:
  const NoteData& note_;
  std::map<std::string, ValueList> assigned_;
};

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

}  // namespace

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

std::shared_ptr<NotesView> StandInDatabase::GetView(const std::string& name) {
  auto data = Data();
  const ViewData* view = data->FindView(name);
  if (!view) return nullptr;
  return std::make_shared<StandInView>(shared_from_this(), data, *view);
}

}  // namespace rv::notes
