// Formulas on the stand-in's objects: compiling, their context, a document as the engine sees it.

#include "platform/notes/objects.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/notes/dxl.h"
#include "platform/notes/formula/formula.h"
#include "platform/notes/formula_lookup.h"
#include "platform/notes/notes_ini.h"
#include "platform/notes/objects_shared.h"
#include "platform/notes/store.h"
#include "shared/automation_error.h"
#include "shared/notes_component.h"
#include "shared/value.h"

namespace rv::notes {
namespace {

formula::Formula CompileOrFailImpl(const std::string& text, const std::string& what) {
  auto compiled = formula::Compile(text);
  if (auto* error = std::get_if<formula::SyntaxError>(&compiled)) {
    throw AutomationError(notes_error::kFormula, "Notes error: " + what + ": " + error->message +
                                                     " (at " + std::to_string(error->offset) + ")");
  }
  return std::move(std::get<formula::Formula>(compiled));
}

}  // namespace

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

formula::Formula CompileFormula(const std::string& text, const std::string& what) {
  return CompileOrFailImpl(text, what);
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
  return own ? own->Note().Created() : DateTime{};
}

DateTime FormulaDocumentAdapter::Modified() const {
  auto* own = dynamic_cast<StandInDocument*>(&document_);
  return own ? own->Note().Modified() : DateTime{};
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

}  // namespace rv::notes
