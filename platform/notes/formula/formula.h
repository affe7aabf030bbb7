#pragma once

// The Notes formula language: compile once, evaluate against documents.
// This is Notes' own behaviour, used by the Notes stand-in (Evaluate, view
// selection, the formula editor's syntax check) and by rvdesk.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shared/value.h"

namespace rv {
class Clock;
class Locale;
}  // namespace rv

namespace rv::formula {

struct SyntaxError {
  std::string message;
  std::size_t offset = 0;  // character offset into the formula text
};

// What a formula reads from and writes to its document.
class FormulaDocument {
 public:
  virtual ~FormulaDocument() = default;
  // The item's values, nullopt when the document has no such item.
  // Names compare case-insensitively.
  virtual std::optional<ValueList> GetItem(std::string_view name) const = 0;
  // FIELD assignments: in memory only.
  virtual void SetItem(std::string_view name, const ValueList& values) = 0;
  virtual std::string UniversalId() const = 0;
  virtual std::string NoteId() const = 0;
  virtual DateTime Created() const = 0;
  virtual DateTime Modified() const = 0;
  // The values of the document's first Authors item, for @Author; nullopt
  // when it has none (or the document cannot tell item types apart).
  virtual std::optional<ValueList> FirstAuthorsItem() const { return std::nullopt; }
};

// A database as @DbLookup and @DbColumn name it; the server is "" for a
// local database.
struct DatabaseName {
  std::string server;
  std::string path;
};

// One entry of a view: its column values and the document behind it.
struct FormulaViewRow {
  std::vector<ValueList> columns;
  std::string unid;
  std::shared_ptr<const FormulaDocument> document;
};

// A view as a lookup sees it: its entries in view order.
struct FormulaView {
  std::string name;
  std::size_t column_count = 0;
  int sorted_column = -1;  // the first sorted column, the one keys are matched against
  std::vector<FormulaViewRow> rows;
};

// Why a lookup found no view: the database or the view is missing. The
// formula gets an error value with this message.
class LookupFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The databases @DbLookup, @DbColumn and @DbName reach.
class FormulaDatabases {
 public:
  virtual ~FormulaDatabases() = default;
  // The database the formula runs in.
  virtual DatabaseName Current() = 0;
  // Its title and replica ID (16 hexadecimal digits), for @DbTitle and
  // @ReplicaID.
  virtual std::string CurrentTitle() = 0;
  virtual std::string CurrentReplicaId() = 0;
  // An item of a document of the current database, for @GetDocField;
  // nullopt when there is no such document or item.
  virtual std::optional<ValueList> DocumentItem(const std::string& unid,
                                                const std::string& item) = 0;
  // The entries of a view of a database; throws LookupFailure.
  virtual FormulaView View(const DatabaseName& database, const std::string& view) = 0;
};

struct EvaluationContext {
  FormulaDocument* document = nullptr;  // may be null: items are then unavailable
  std::string user_name;                // canonical, for @UserName
  Clock* clock = nullptr;               // @Now, @Today; required
  const Locale* locale = nullptr;       // @Text of dates and numbers; required
  // @Environment: reads a notes.ini variable (name without "$").
  std::function<std::string(const std::string&)> environment;
  // @Environment with a value and ENVIRONMENT x := ...: writes one; when
  // empty, a formula that sets a variable fails with a clear message.
  std::function<void(const std::string&, const std::string&)> set_environment;
  // @DbLookup, @DbColumn, @DbName; when null they fail with a clear message.
  FormulaDatabases* databases = nullptr;
  // The currency symbol of @Text's "C" format; the regional settings do not
  // carry one, so the English one stands unless a caller knows better.
  std::string currency_symbol = "$";
};

// The outcome of one evaluation.
struct Result {
  ValueList values;
  bool is_error = false;      // the formula produced an @Error value
  std::string error_message;  // e.g. "Incorrect data type for operator or @Function: Text expected"
  bool selected = false;      // for SELECT formulas: whether the document is selected
  bool has_select = false;    // the formula ran a SELECT statement
};

class Formula {
 public:
  ~Formula();
  Formula(Formula&&) noexcept;
  Formula& operator=(Formula&&) noexcept;

  Result Evaluate(EvaluationContext& context) const;

 private:
  friend std::variant<Formula, SyntaxError> Compile(std::string_view text);
  struct Impl;
  explicit Formula(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The text Notes shows for a result value: numbers with at most 15
// significant digits in the shortest form (11, 0.3), dates in the regional
// format.
std::string ValueText(const Value& value, const Locale& locale);

// Parses a formula; a syntax error carries the message and the offset.
std::variant<Formula, SyntaxError> Compile(std::string_view text);

}  // namespace rv::formula
