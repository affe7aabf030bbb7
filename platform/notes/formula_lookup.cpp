#include "platform/notes/formula_lookup.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "platform/notes/dxl.h"
#include "shared/automation_error.h"
#include "shared/notes_component.h"
#include "shared/platform.h"
#include "shared/value.h"

namespace rv::notes {
namespace {

// A loaded note as the formula engine reads it; it keeps its database alive.
class LookupDocument : public formula::FormulaDocument {
 public:
  LookupDocument(std::shared_ptr<const DatabaseData> data, std::size_t note)
      : data_(std::move(data)), note_(data_->notes[note]) {}
  std::optional<ValueList> GetItem(std::string_view name) const override {
    for (const ItemData& item : note_.items) {
      if (EqualsIgnoreCase(item.name, name)) return item.Values();
    }
    return std::nullopt;
  }
  // View formulas run read-only: an assignment changes nothing stored.
  void SetItem(std::string_view, const ValueList&) override {}
  std::string UniversalId() const override { return note_.unid; }
  std::string NoteId() const override { return note_.note_id; }
  DateTime Created() const override { return note_.Created(); }
  DateTime Modified() const override { return note_.Modified(); }
  std::optional<ValueList> FirstAuthorsItem() const override {
    for (const ItemData& item : note_.items) {
      if (item.type == notes_item_type::kAuthors) return item.Values();
    }
    return std::nullopt;
  }

 private:
  std::shared_ptr<const DatabaseData> data_;
  const NoteData& note_;
};

bool StaysInside(const std::string& path) {
  std::string trimmed = Trim(path);
  if (trimmed.empty() || trimmed[0] == '/' || trimmed[0] == '\\') return false;
  if (trimmed.size() > 1 && trimmed[1] == ':') return false;  // a drive letter
  std::size_t start = 0;
  while (start <= trimmed.size()) {
    std::size_t end = trimmed.find_first_of("/\\", start);
    if (end == std::string::npos) end = trimmed.size();
    if (Trim(trimmed.substr(start, end - start)) == "..") return false;
    start = end + 1;
  }
  return true;
}

formula::Formula CompileViewFormula(const std::string& text, const std::string& what) {
  auto compiled = formula::Compile(text);
  if (auto* error = std::get_if<formula::SyntaxError>(&compiled)) {
    throw formula::LookupFailure(what + ": " + error->message);
  }
  return std::move(std::get<formula::Formula>(compiled));
}

int Rank(const ValueList& values) {
  if (values.empty()) return 4;
  const Value& first = values[0];
  if (first.IsNumberValue()) return 1;
  if (first.IsDateValue()) return 2;
  return 3;
}

bool KeyLess(const ValueList& a, const ValueList& b) {
  int rank_a = Rank(a), rank_b = Rank(b);
  if (rank_a != rank_b) return rank_a < rank_b;
  switch (rank_a) {
    case 1:
      return a[0].AsNumber() < b[0].AsNumber();
    case 2:
      return a[0].AsDate() < b[0].AsDate();
    case 3:
      return LowerCase(a[0].AsText()) < LowerCase(b[0].AsText());
    default:
      return false;
  }
}

}  // namespace

StandInFormulaDatabases::StandInFormulaDatabases(Store& store, formula::DatabaseName current)
    : store_(store), current_(std::move(current)) {}

formula::DatabaseName StandInFormulaDatabases::Current() {
  return {store_.ServerFullName(current_.server), current_.path};
}

std::shared_ptr<const DatabaseData> StandInFormulaDatabases::CurrentData() {
  std::shared_ptr<const DatabaseData> data;
  try {
    data = store_.Load(store_.FileOf(current_.server, current_.path));
  } catch (const AutomationError&) {
    data = nullptr;
  }
  if (!data) throw formula::LookupFailure("Cannot open database " + current_.path);
  return data;
}

std::string StandInFormulaDatabases::CurrentTitle() { return CurrentData()->title; }

std::string StandInFormulaDatabases::CurrentReplicaId() { return CurrentData()->replica_id; }

std::optional<ValueList> StandInFormulaDatabases::DocumentItem(const std::string& unid,
                                                               const std::string& item) {
  std::shared_ptr<const DatabaseData> data = CurrentData();
  const NoteData* note = data->FindDocument(UpperCase(Trim(unid)));
  if (!note) return std::nullopt;
  for (const ItemData& candidate : note->items) {
    if (EqualsIgnoreCase(candidate.name, item)) return candidate.Values();
  }
  return std::nullopt;
}

formula::FormulaView StandInFormulaDatabases::View(const formula::DatabaseName& database,
                                                   const std::string& view_name) {
  const std::string cannot_open = "Cannot open database " + database.path;
  if (!StaysInside(database.path)) throw formula::LookupFailure(cannot_open);
  std::shared_ptr<const DatabaseData> data;
  try {
    data = store_.Load(store_.FileOf(database.server, database.path));
  } catch (const AutomationError&) {
    throw formula::LookupFailure(cannot_open);
  }
  if (!data) throw formula::LookupFailure(cannot_open);
  const ViewData* view = data->FindView(view_name);
  if (!view) throw formula::LookupFailure("Cannot find view " + view_name);

  std::string selection_text = view->selection;
  if (UpperCase(selection_text).find("SELECT") == std::string::npos) {
    selection_text = "SELECT " + selection_text;
  }
  formula::Formula selection =
      CompileViewFormula(selection_text, "the selection formula of view " + view_name);
  std::vector<std::optional<formula::Formula>> column_formulas;
  for (const ViewColumn& column : view->columns) {
    if (!column.formula.empty() && !EqualsIgnoreCase(column.formula, column.item_name)) {
      column_formulas.emplace_back(
          CompileViewFormula(column.formula, "a column formula of view " + view_name));
    } else {
      column_formulas.emplace_back();
    }
  }

  formula::FormulaView result;
  result.name = view_name;
  result.column_count = view->columns.size();
  for (std::size_t i = 0; i < view->columns.size(); ++i) {
    if (view->columns[i].sorted) {
      result.sorted_column = static_cast<int>(i);
      break;
    }
  }
  // View formulas get no databases of their own: Notes does not run
  // lookups in selection and column formulas either, and so no lookup can
  // call itself.
  formula::EvaluationContext context;
  context.user_name = store_.Client().user;
  context.clock = &store_.clock();
  context.locale = &store_.locale();
  const NotesIni* ini = &store_.ini();
  context.environment = [ini](const std::string& name) {
    return ini->Get("$" + name).value_or("");
  };
  for (std::size_t i = 0; i < data->notes.size(); ++i) {
    if (data->notes[i].kind != NoteKind::kDocument) continue;
    auto document = std::make_shared<LookupDocument>(data, i);
    context.document = document.get();
    formula::Result selected = selection.Evaluate(context);
    if (selected.is_error || !selected.selected) continue;
    formula::FormulaViewRow row;
    row.unid = data->notes[i].unid;
    for (std::size_t c = 0; c < view->columns.size(); ++c) {
      if (column_formulas[c]) {
        formula::Result value = column_formulas[c]->Evaluate(context);
        row.columns.push_back(value.is_error ? ValueList{} : value.values);
      } else {
        row.columns.push_back(document->GetItem(view->columns[c].item_name).value_or(ValueList{}));
      }
    }
    row.document = std::move(document);
    result.rows.push_back(std::move(row));
  }
  if (result.sorted_column >= 0) {
    auto sorted = static_cast<std::size_t>(result.sorted_column);
    bool descending = view->columns[sorted].descending;
    std::stable_sort(result.rows.begin(), result.rows.end(),
                     [&](const formula::FormulaViewRow& a, const formula::FormulaViewRow& b) {
                       return descending ? KeyLess(b.columns[sorted], a.columns[sorted])
                                         : KeyLess(a.columns[sorted], b.columns[sorted]);
                     });
  }
  return result;
}

}  // namespace rv::notes
