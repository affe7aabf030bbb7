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
      if (EqualsIgnoreCase(item.name, name)) return item.Values();
    }
    return std::nullopt;
  }
  void SetItem(std::string_view name, const ValueList& values) override {
    assigned_[UpperCase(name)] = values;
  }
  std::string UniversalId() const override { return note_.unid; }
  std::string NoteId() const override { return note_.note_id; }
  DateTime Created() const override { return note_.Created(); }
  DateTime Modified() const override { return note_.Modified(); }

 private:
  const notes::NoteData& note_;
  std::map<std::string, ValueList> assigned_;
};

struct EvalOptions {
  std::string formula;
  std::optional<std::string> db, unid, user;
  std::string server;
  void Declare(CLI::App& app) {
    app.add_option("FORMULA", formula, "the Notes formula")->required();
    CLI::Option* db_option =
        AddText(app, "--db", db, "PATH", "evaluate against a document of this database");
    CLI::Option* unid_option = AddText(app, "--unid", unid, "UNID", "the document");
    db_option->needs(unid_option);
    unid_option->needs(db_option);
    AddText(app, "--server", server, "NAME", "the database's server (default: local)");
    AddText(app, "--user", user, "NAME", "@UserName (default: the client's user)");
  }
};

int RunNotesEval(Invocation& invocation, EvalOptions& options) {
  bool have_db = options.db.has_value();
  bool have_user = options.user.has_value();
  std::string db = options.db.value_or(""), unid = options.unid.value_or("");
  std::string server = options.server, user = options.user.value_or("");
  auto compiled = formula::Compile(options.formula);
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

RVDESK_COMMAND("notes eval",
               "evaluate a Notes formula with the stand-in's formula engine, print one value a "
               "line (a syntax error names its place)",
               "rvdesk notes eval '@Left(\"North Carolina\"; 5)'\n"
               "rvdesk notes eval 'Subject' --db 'mail\\aberger.nsf' --unid "
               "0A1B2C3D4E5F60718293A4B5C6D7E805",
               Parsed(RunNotesEval));

}  // namespace rv::rvdesk
