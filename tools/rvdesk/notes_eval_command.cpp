// rvdesk notes eval: compile a Notes formula and print its result, one value
// a line, against a document of a stand-in database or against none.

#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/desktop/system.h"
#include "platform/notes/dxl.h"
#include "platform/notes/formula/formula.h"
#include "platform/notes/formula_lookup.h"
#include "platform/notes/notes_ini.h"
#include "platform/notes/store.h"
#include "shared/platform.h"
#include "tools/rvdesk/command.h"

namespace rv::rvdesk {
namespace {

// A loaded note as the formula sees it; FIELD assignments stay in memory.
class NoteDocument : public formula::FormulaDocument {
 public:
  explicit NoteDocument(const notes::NoteData& note) : note_(note) {}
  std::optional<ValueList> GetItem(std::string_view name) const override {
    if (auto found = assigned_.find(UpperCase(name)); found != assigned_.end()) {
      return found->second;
    }
    for (const notes::ItemData& item : note_.items) {
      if (EqualsIgnoreCase(item.name, name)) return item.values;
    }
    return std::nullopt;
  }
  void SetItem(std::string_view name, const ValueList& values) override {
    assigned_[UpperCase(name)] = values;
  }
  std::string UniversalId() const override { return note_.unid; }
  std::string NoteId() const override { return note_.note_id; }
  DateTime Created() const override { return note_.created; }
  DateTime Modified() const override { return note_.modified; }

 private:
  const notes::NoteData& note_;
  std::map<std::string, ValueList> assigned_;
};

int RunNotesEval(Invocation& invocation) {
  const char* usage =
      "usage: rvdesk notes eval FORMULA [--db PATH --unid UNID [--server NAME]] [--user NAME]\n";
  std::vector<std::string> args = invocation.args;
  std::string db, unid, server, user;
  bool have_db = TakeOption(args, "--db", &db);
  bool have_unid = TakeOption(args, "--unid", &unid);
  TakeOption(args, "--server", &server);
  bool have_user = TakeOption(args, "--user", &user);
  if (args.size() != 1 || have_db != have_unid) {
    invocation.err << usage;
    return 2;
  }
  auto compiled = formula::Compile(args[0]);
  if (auto* error = std::get_if<formula::SyntaxError>(&compiled)) {
    invocation.err << "rvdesk notes eval: " << error->message << " (at offset " << error->offset
                   << ")\n";
    return 1;
  }
  const formula::Formula& formula = std::get<formula::Formula>(compiled);
  desktop::DesktopClock clock;
  desktop::DesktopLocale locale = desktop::DesktopLocale::FromEnvironment();
  notes::Store store(invocation.desktop, locale, clock);

  std::shared_ptr<const notes::DatabaseData> database;
  std::unique_ptr<NoteDocument> document;
  if (have_db) {
    database = store.Load(store.FileOf(server, db));
    if (!database) {
      invocation.err << "rvdesk notes eval: no database " << db << "\n";
      return 1;
    }
    const notes::NoteData* note = database->FindDocument(UpperCase(unid));
    if (!note) {
      invocation.err << "rvdesk notes eval: no document " << unid << " in " << db << "\n";
      return 1;
    }
    document = std::make_unique<NoteDocument>(*note);
  }

  formula::EvaluationContext context;
  context.document = document.get();
  // With a document, @DbLookup, @DbColumn and @DbName see its database.
  std::optional<notes::StandInFormulaDatabases> lookups;
  if (have_db) {
    lookups.emplace(store, formula::DatabaseName{server, db});
    context.databases = &*lookups;
  }
  context.user_name = have_user ? user : store.Client().user;
  context.clock = &clock;
  context.locale = &locale;
  // @Environment works on the user variables ($NAME) of the desktop's notes.ini.
  const notes::NotesIni& ini = store.ini();
  context.environment = [&ini](const std::string& name) {
    return ini.Get(notes::EnvironmentKey(name, false)).value_or("");
  };
  context.set_environment = [&ini](const std::string& name, const std::string& value) {
    ini.Set(notes::EnvironmentKey(name, false), value);
  };
  formula::Result result = formula.Evaluate(context);
  if (result.is_error) {
    invocation.err << "rvdesk notes eval: " << result.error_message << "\n";
    return 1;
  }
  for (const Value& value : result.values)
    invocation.out << formula::ValueText(value, locale) << "\n";
  return 0;
}

}  // namespace

RVDESK_COMMAND(
    "notes eval",
    "notes eval FORMULA [--db PATH --unid UNID [--server NAME]] [--user NAME]   evaluate a "
    "Notes "
    "formula, print one value a line",
    RunNotesEval);

}  // namespace rv::rvdesk
