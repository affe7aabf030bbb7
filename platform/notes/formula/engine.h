#pragma once

// Inside the formula engine: the values a formula computes with, the
// compiled tree, and the evaluator. Only the engine's own files include this.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/notes/formula/formula.h"

namespace rv::formula::internal {

// A formula value is always a list of one type; a single value is a list of
// one. An error value carries its message and travels through operators.
enum class Type : std::uint8_t { kText, kNumber, kTime, kError };

struct List {
  Type type = Type::kText;
  bool nothing = false;            // @Nothing: @Transform leaves the element out
  std::vector<std::string> texts;  // kText
  std::vector<double> numbers;     // kNumber; kTime as date serials
  std::string error;               // kError

  std::size_t Size() const {
    switch (type) {
      case Type::kText:
        return texts.size();
      case Type::kError:
        return 1;
      default:
        return numbers.size();
    }
  }
  bool IsError() const { return type == Type::kError; }
  // Elements plus text bytes: what copying or scanning the value costs.
  std::uint64_t Weight() const {
    std::uint64_t weight = Size();
    for (const std::string& text : texts) weight += text.size();
    return weight;
  }

  static List Text(std::string text);
  static List Texts(std::vector<std::string> texts);
  static List Number(double number);
  static List Numbers(std::vector<double> numbers);
  static List Time(double serial);
  static List Times(std::vector<double> serials);
  static List Error(std::string message);
  static List Bool(bool value) { return Number(value ? 1.0 : 0.0); }
};

// The limits that keep a hostile formula from eating the machine.
inline constexpr std::size_t kMaxListElements = 65535;
inline constexpr std::size_t kMaxNesting = 200;
// Work and memory are charged as bytes and elements produced; one
// evaluation may spend this much before it is stopped.
inline constexpr std::uint64_t kMaxWork = 64ull * 1024 * 1024;
// @Eval inside @Eval, and lookups that evaluate view formulas, nest at most
// this deep.
inline constexpr std::size_t kMaxEvalNesting = 8;
// What one turn of @For, @While or @DoWhile costs on top of its statements,
// so that an empty endless loop ends too.
inline constexpr std::uint64_t kLoopTurnWork = 256;

enum class Op : std::uint8_t {
  kAdd,
  kSub,
  kMul,
  kDiv,
  kPermAdd,
  kPermSub,
  kPermMul,
  kPermDiv,
  kEq,
  kNe,
  kLt,
  kGt,
  kLe,
  kGe,
  kPermEq,
  kPermNe,
  kPermLt,
  kPermGt,
  kPermLe,
  kPermGe,
  kAnd,
  kOr,
};

enum class NodeKind : std::uint8_t {
  kConstant,   // text or number constant (in `constant`)
  kDate,       // time-date constant; `text` holds what stood between the brackets
  kDateRange,  // [date - date]: parses, and evaluating it is an error (no range type)
  kKeyword,    // [CN] and the like: a text constant "[CN]" in `constant`
  kName,       // a field or temporary variable; `slot` names it
  kList,       // a : b : c
  kSubscript,  // children[0][children[1]]
  kNegate,
  kUnaryPlus,
  kNot,
  kChain,   // children[0] ops[0] children[1] ops[1] children[2] ...
  kCall,    // @function; `function` indexes the function table
  kAssign,  // name := children[0]; `assign` says which kind, `text` the name
};

enum class AssignKind : std::uint8_t {
  kVariable,     // temporary variable
  kField,        // FIELD x := ...
  kDefault,      // DEFAULT x := ...
  kEnvironment,  // ENVIRONMENT x := ...
};

struct Node {
  NodeKind kind = NodeKind::kConstant;
  std::size_t offset = 0;  // byte offset into the formula
  List constant;
  std::string text;
  int slot = -1;
  int function = -1;
  AssignKind assign = AssignKind::kVariable;
  std::vector<Op> ops;
  std::vector<Node> children;
};

struct Statement {
  bool select = false;  // SELECT expression
  Node expression;
};

struct Program {
  std::vector<Statement> statements;
  std::vector<std::string> slot_names;  // upper-cased
  std::unordered_map<std::string, int> slots;
};

// Parses the formula; a syntax error carries a byte offset (Compile turns it
// into a character offset).
bool Parse(std::string_view text, Program* program, SyntaxError* error);

// ---------------------------------------------------------------- functions

class Evaluator;
using FunctionImpl = List (*)(Evaluator&, const Node& call);

struct FunctionDef {
  const char* name;  // upper case, without the "@"
  int min_args;
  int max_args;  // -1: any number
  FunctionImpl impl;
};

// The index of an @function (name upper case, without "@"), or -1.
int FindFunction(std::string_view upper_name);
const FunctionDef& FunctionAt(int index);
// Runs a call; an error value in an argument becomes its result.
List CallFunction(Evaluator& evaluator, const Node& call);
// Checks what only the parser can see (argument shapes); empty when fine.
std::string CheckCall(const FunctionDef& def, const Node& call);

// ---------------------------------------------------------------- evaluation

// A run-time failure that ends the evaluation ("Incorrect data type ...").
struct EvalFailure {
  std::string message;
};

// @Return: ends the formula with a value.
struct ReturnSignal {
  List value;
};

inline const char kTextExpected[] = "Incorrect data type for operator or @Function: Text expected";
inline const char kNumberExpected[] =
    "Incorrect data type for operator or @Function: Number expected";
inline const char kTimeExpected[] =
    "Incorrect data type for operator or @Function: Time/Date expected";

class Evaluator {
 public:
  // A nested evaluator (@Eval) goes on from its parent's work so far (see
  // AdoptWork) and starts with its temporary variables of the same names.
  Evaluator(const Program& program, EvaluationContext& context, Evaluator* parent = nullptr);

  Result Run();
  // Runs the statements and gives the last value (or the @Return value);
  // a failure throws EvalFailure.
  List RunStatements();
  List Eval(const Node& node);
  std::size_t depth() const { return depth_; }

  // Evaluates argument i; an error value ends the calling function with it.
  EvaluationContext& context() { return context_; }
  const Locale& locale() const;
  const Program& program() const { return program_; }

  // Charges produced elements and bytes; stops a runaway formula.
  void Charge(std::uint64_t units);
  // Takes over what a nested evaluator (@Eval) has spent, its own included.
  void AdoptWork(const Evaluator& inner) { work_ = inner.work_; }
  // Turns an oversized list into an error value.
  List Checked(List list);

  void SetVariable(int slot, List value);
  int SlotOf(const std::string& upper_name) const;
  List ReadName(int slot);
  bool FieldAvailable(int slot);

 private:
  List EvalChain(const Node& node);
  List EvalList(const Node& node);
  List EvalSubscript(const Node& node);
  List EvalDate(const Node& node);

  bool Assigned(std::size_t slot) const { return !assigned_.empty() && assigned_[slot]; }
  void Allocate();

  const Program& program_;
  EvaluationContext& context_;
  Evaluator* parent_;
  std::size_t depth_ = 0;
  std::vector<List> variables_;
  std::vector<bool> assigned_;
  std::uint64_t work_ = 0;
};

// Operators (pairwise or permuted) on two evaluated operands.
List ApplyOperator(Evaluator& evaluator, Op op, const List& left, const List& right);
List ApplyNot(Evaluator& evaluator, const List& operand);
List ApplyNegate(Evaluator& evaluator, const List& operand);
bool IsTrue(const List& value);  // throws EvalFailure for a non-number

// Conversions at the boundary.
List FromValues(const ValueList& values, const Locale& locale);
ValueList ToValues(const List& list);

// Text helpers shared by the functions.
std::size_t CharCount(std::string_view text);
// Byte position of the character `index` (clamped to the end).
std::size_t BytePos(std::string_view text, std::size_t index);
int CompareText(std::string_view a, std::string_view b, bool case_sensitive);
std::string NumberToText(double number, const Locale& locale);
// Compares texts the way @Compare and @Sort do, with accents and case
// optionally left out.
int CompareTextAs(std::string_view a, std::string_view b, bool case_sensitive,
                  bool accent_sensitive);
double DisplayNumber(double number);

}  // namespace rv::formula::internal
