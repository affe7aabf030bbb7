// The Notes environment: databases, view lookups, environment variables, what cannot run here.

#include "platform/notes/formula/function_impls.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/notes/formula/engine.h"
#include "platform/notes/formula/formula.h"
#include "platform/notes/formula/function_args.h"
#include "shared/value.h"

namespace rv::formula::internal {
namespace {

FormulaDatabases& Databases(Evaluator& ev, const char* function) {
  if (!ev.context().databases) {
    Fail(std::string(function) + " needs a database, and the formula runs outside one");
  }
  return *ev.context().databases;
}

// The database of a lookup: "" is the current one, else server : path.
DatabaseName LookupDatabase(Evaluator& ev, const List& where, const char* function) {
  const std::vector<std::string>& parts = Texts(where);
  if (parts.size() == 1 && parts[0].empty()) return Databases(ev, function).Current();
  if (parts.size() == 1) {
    Fail(std::string(function) + ": databases named by replica ID are not supported here");
  }
  DatabaseName name{parts[0], parts[1]};
  if (name.server.empty() && name.path.empty()) return Databases(ev, function).Current();
  if (name.path.empty()) name.path = Databases(ev, function).Current().path;
  return name;
}

void CheckNotesClass(const List& kind, const char* function) {
  std::string notes_class = UpperCase(Texts(kind)[0]);
  if (!notes_class.empty() && notes_class != "NOTES" && notes_class != "DOMINO") {
    Fail(std::string(function) + " with " + Texts(kind)[0] +
         " data sources cannot be evaluated here");
  }
}

FormulaView OpenLookupView(Evaluator& ev, const Node& call, const char* function) {
  CheckNotesClass(Arg(ev, call, 0), function);
  DatabaseName database = LookupDatabase(ev, Arg(ev, call, 1), function);
  std::string view = Text1(Arg(ev, call, 2));
  if (ev.depth() >= kMaxEvalNesting) Fail(std::string(function) + " is nested too deeply");
  FormulaView data;
  try {
    data = Databases(ev, function).View(database, view);
  } catch (const LookupFailure& failure) {
    // A lookup that fails is an error value, which @IsError can test.
    throw PropagatedError{List::Error(failure.what())};
  }
  std::uint64_t weight = 0;
  for (const FormulaViewRow& row : data.rows) {
    weight += 1;
    for (const ValueList& column : row.columns) weight += column.size();
  }
  ev.Charge(weight);
  return data;
}

// Appends values of one column or item to the result, as Notes lists them.
void AppendValues(ValueList& out, const ValueList& values) {
  for (const Value& value : values) {
    if (out.size() >= kMaxListElements) Fail("The list is too large (more than 65535 elements)");
    out.push_back(value);
  }
}

std::size_t ColumnIndex(Evaluator& ev, double number, const FormulaView& view,
                        const char* function) {
  double whole = std::trunc(number);
  if (!(whole >= 1) || whole > static_cast<double>(view.column_count)) {
    Fail(std::string(function) + ": the view has no column " + NumberToText(number, ev.locale()));
  }
  return static_cast<std::size_t>(whole) - 1;
}

List ResultOf(Evaluator& ev, const ValueList& values) {
  if (values.empty()) return List::Text("");
  return ev.Checked(FromValues(values, ev.locale()));
}

bool KeyMatches(const Value& column, const Value& key, bool partial) {
  if (key.IsText() || key.Kind() == ValueKind::kEmpty) {
    if (!column.IsText()) return false;
    std::string a = LowerCase(column.AsText()), b = LowerCase(key.AsText());
    return partial ? a.compare(0, b.size(), b) == 0 : a == b;
  }
  if (key.IsDateValue()) return column.IsDateValue() && column.AsDate() == key.AsDate();
  if (!column.IsNumberValue()) return false;
  return column.AsNumber() == key.AsNumber();
}

}  // namespace

List FnEnvironment(Evaluator& ev, const Node& call) {
  List name = Arg(ev, call, 0);
  const std::string& variable = Text1(name);
  if (HasArg(call, 1)) {
    List value = Arg(ev, call, 1);
    if (!ev.context().set_environment) Fail("Environment variables cannot be set here");
    std::string text = value.type == Type::kText ? value.texts[0]
                       : value.type == Type::kNumber
                           ? NumberToText(value.numbers[0], ev.locale())
                           : ToText(Value(DateTime{value.numbers[0]}), ev.locale());
    ev.context().set_environment(variable, text);
    return List::Text(text);
  }
  if (!ev.context().environment) return List::Text("");
  return List::Text(ev.context().environment(variable));
}

List FnServerName(Evaluator& ev, const Node&) {
  return List::Text(Databases(ev, "@ServerName").Current().server);
}

List FnDbTitle(Evaluator& ev, const Node&) {
  try {
    return List::Text(Databases(ev, "@DbTitle").CurrentTitle());
  } catch (const LookupFailure& failure) {
    return List::Error(failure.what());
  }
}

List FnReplicaId(Evaluator& ev, const Node&) {
  try {
    return List::Text(Databases(ev, "@ReplicaID").CurrentReplicaId());
  } catch (const LookupFailure& failure) {
    return List::Error(failure.what());
  }
}

List FnClientType(Evaluator&, const Node&) { return List::Text("Notes"); }

List FnGetDocField(Evaluator& ev, const Node& call) {
  std::string unid = Text1(Arg(ev, call, 0));
  std::string field = Trim(Text1(Arg(ev, call, 1)));
  std::optional<ValueList> values;
  try {
    values = Databases(ev, "@GetDocField").DocumentItem(unid, field);
  } catch (const LookupFailure& failure) {
    return List::Error(failure.what());
  }
  // No such document or item reads as the empty text, as a missing field does.
  if (!values || values->empty()) return List::Text("");
  return ev.Checked(FromValues(*values, ev.locale()));
}

List FnDbName(Evaluator& ev, const Node&) {
  DatabaseName current = Databases(ev, "@DbName").Current();
  return List::Texts({current.server, current.path});
}

List FnDbColumn(Evaluator& ev, const Node& call) {
  if (call.children.size() != 4) Fail("@DbColumn with ODBC data sources cannot be evaluated here");
  FormulaView view = OpenLookupView(ev, call, "@DbColumn");
  std::size_t column = ColumnIndex(ev, Number1(Arg(ev, call, 3)), view, "@DbColumn");
  ValueList out;
  for (const FormulaViewRow& row : view.rows) {
    if (column < row.columns.size()) AppendValues(out, row.columns[column]);
  }
  return ResultOf(ev, out);
}

List FnDbLookup(Evaluator& ev, const Node& call) {
  if (call.children.size() > 6) Fail("@DbLookup with ODBC data sources cannot be evaluated here");
  FormulaView view = OpenLookupView(ev, call, "@DbLookup");
  List key = Arg(ev, call, 3);
  List what = Arg(ev, call, 4);
  bool fail_silent = false, partial = false, unids = false;
  if (HasArg(call, 5)) {
    List keywords = Arg(ev, call, 5);
    for (std::size_t i = 0; i < keywords.Size(); ++i) {
      std::string keyword = Keyword(keywords, i);
      if (keyword == "[FAILSILENT]") {
        fail_silent = true;
      } else if (keyword == "[PARTIALMATCH]") {
        partial = true;
      } else if (keyword == "[RETURNDOCUMENTUNIQUEID]") {
        unids = true;
      } else if (!keyword.empty()) {
        Fail("Unsupported keyword for @DbLookup: " + keyword);
      }
    }
  }
  if (view.sorted_column < 0) Fail("@DbLookup: the view " + view.name + " has no sorted column");
  auto sorted = static_cast<std::size_t>(view.sorted_column);
  std::optional<std::size_t> column;
  std::string field;
  if (what.type == Type::kNumber) {
    column = ColumnIndex(ev, what.numbers[0], view, "@DbLookup");
  } else {
    field = Trim(Text1(what));
  }
  ValueList keys = ToValues(key);
  ValueList out;
  for (const Value& k : keys) {
    for (const FormulaViewRow& row : view.rows) {
      if (sorted >= row.columns.size()) continue;
      bool match = false;
      for (const Value& value : row.columns[sorted]) match = match || KeyMatches(value, k, partial);
      if (!match) continue;
      if (unids) {
        AppendValues(out, {Value(row.unid)});
      } else if (column) {
        if (*column < row.columns.size()) AppendValues(out, row.columns[*column]);
      } else if (row.document) {
        if (auto values = row.document->GetItem(field)) AppendValues(out, *values);
      }
    }
  }
  if (out.empty()) {
    if (fail_silent) return List::Text("");
    return List::Error("Entry not found in index");
  }
  return ResultOf(ev, out);
}

// @functions that need the Notes user interface: they parse, and running one
// here is an error that names it.
List FnNeedsUserInterface(Evaluator&, const Node& call) {
  Fail("@" + std::string(FunctionAt(call.function).name) +
       " needs the Notes user interface and cannot be evaluated here");
}

// @functions whose work is outside what the stand-in models.
List FnNotAvailable(Evaluator&, const Node& call) {
  Fail("@" + std::string(FunctionAt(call.function).name) + " cannot be evaluated here");
}

List FnSetEnvironment(Evaluator& ev, const Node& call) {
  std::string variable = Text1(Arg(ev, call, 0));
  List value = Arg(ev, call, 1);
  if (!ev.context().set_environment) Fail("Environment variables cannot be set here");
  std::string text = value.type == Type::kText ? value.texts[0]
                     : value.type == Type::kNumber
                         ? NumberToText(value.numbers[0], ev.locale())
                         : ToText(Value(DateTime{value.numbers[0]}), ev.locale());
  ev.context().set_environment(variable, text);
  return List::Text(text);
}

}  // namespace rv::formula::internal
