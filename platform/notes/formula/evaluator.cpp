// The evaluator: values, operators with Notes' list semantics, statements.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/notes/formula/engine.h"
#include "shared/platform.h"

namespace rv::formula::internal {

// ---------------------------------------------------------------- values

List List::Text(std::string text) {
  List list;
  list.type = Type::kText;
  list.texts.push_back(std::move(text));
  return list;
}

List List::Texts(std::vector<std::string> texts) {
  List list;
  list.type = Type::kText;
  list.texts = std::move(texts);
  if (list.texts.empty()) list.texts.emplace_back();
  return list;
}

List List::Number(double number) {
  List list;
  list.type = Type::kNumber;
  list.numbers.push_back(number);
  return list;
}

List List::Numbers(std::vector<double> numbers) {
  List list;
  list.type = Type::kNumber;
  list.numbers = std::move(numbers);
  if (list.numbers.empty()) return Text("");
  return list;
}

List List::Time(double serial) {
  List list;
  list.type = Type::kTime;
  list.numbers.push_back(serial);
  return list;
}

List List::Times(std::vector<double> serials) {
  List list;
  list.type = Type::kTime;
  list.numbers = std::move(serials);
  if (list.numbers.empty()) return Text("");
  return list;
}

List List::Error(std::string message) {
  List list;
  list.type = Type::kError;
  list.error = std::move(message);
  return list;
}

List FromValues(const ValueList& values, const Locale& locale) {
  if (values.empty()) return List::Text("");
  bool any_text = false, any_date = false, any_number = false;
  for (const Value& value : values) {
    switch (value.Kind()) {
      case ValueKind::kText:
      case ValueKind::kEmpty:
        any_text = true;
        break;
      case ValueKind::kDate:
        any_date = true;
        break;
      default:
        any_number = true;
        break;
    }
  }
  // Notes items hold one type; a mixed list from a caller becomes text so
  // that no value is lost.
  if (any_text || (any_date && any_number)) {
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const Value& value : values) texts.push_back(ToText(value, locale));
    return List::Texts(std::move(texts));
  }
  std::vector<double> numbers;
  numbers.reserve(values.size());
  for (const Value& value : values) numbers.push_back(ToNumber(value, locale));
  return any_date ? List::Times(std::move(numbers)) : List::Numbers(std::move(numbers));
}

ValueList ToValues(const List& list) {
  ValueList values;
  switch (list.type) {
    case Type::kText:
      values.reserve(list.texts.size());
      for (const std::string& text : list.texts) values.emplace_back(text);
      break;
    case Type::kNumber:
      values.reserve(list.numbers.size());
      for (double number : list.numbers) values.emplace_back(number);
      break;
    case Type::kTime:
      values.reserve(list.numbers.size());
      for (double serial : list.numbers) values.emplace_back(DateTime{serial});
      break;
    case Type::kError:
      break;
  }
  return values;
}

std::string NumberToText(double number, const Locale& locale) {
  return ToText(Value(DisplayNumber(number)), locale);
}

double DisplayNumber(double number) {
  // Notes shows at most 15 significant digits, so 0.1 + 0.2 reads 0.3.
  if (!std::isfinite(number)) return number;
  std::array<char, 64> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%.15g", number);
  return std::strtod(buffer.data(), nullptr);
}

// ---------------------------------------------------------------- text helpers

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Notes' collation for the English character set: apostrophe, dash, digits,
// then letters with the lower case first (a, A, b, B, ...), then the rest.
long CollationKey(unsigned char c, bool case_sensitive) {
  if (c == ' ') return 0;
  if (c == '\'') return 1;
  if (c == '-') return 2;
  if (c >= '0' && c <= '9') return 10 + (c - '0');
  if (c >= 'a' && c <= 'z') return 100 + (c - 'a') * 2;
  if (c >= 'A' && c <= 'Z') return 100 + (c - 'A') * 2 + (case_sensitive ? 1 : 0);
  return 1000 + c;
}

}  // namespace

std::size_t CharCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    if (!IsContinuation(c)) ++count;
  }
  return count;
}

std::size_t BytePos(std::string_view text, std::size_t index) {
  std::size_t pos = 0;
  while (pos < text.size() && index > 0) {
    ++pos;
    while (pos < text.size() && IsContinuation(text[pos])) ++pos;
    --index;
  }
  return pos;
}

int CompareText(std::string_view a, std::string_view b, bool case_sensitive) {
  std::string fold_a, fold_b;
  if (!case_sensitive) {
    fold_a = LowerCase(a);
    fold_b = LowerCase(b);
    a = fold_a;
    b = fold_b;
  }
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    long ka = CollationKey(static_cast<unsigned char>(a[i]), case_sensitive);
    long kb = CollationKey(static_cast<unsigned char>(b[i]), case_sensitive);
    if (ka != kb) return ka < kb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace {

// Latin-1 letters without their accents (0: kept as it is).
std::string FoldAccents(std::string_view text) {
  static const char kBase[] =
      "AAAAAAACEEEEIIII"
      "DNOOOOO\0OUUUUY\0\0"
      "aaaaaaaceeeeiiii"
      "dnooooo\0ouuuuy\0y";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto lead = static_cast<unsigned char>(text[i]);
    if (lead == 0xC3 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0xBF && kBase[next - 0x80] != '\0') {
        out += kBase[next - 0x80];
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

int CompareTextAs(std::string_view a, std::string_view b, bool case_sensitive,
                  bool accent_sensitive) {
  if (accent_sensitive) return CompareText(a, b, case_sensitive);
  return CompareText(FoldAccents(a), FoldAccents(b), case_sensitive);
}

// ---------------------------------------------------------------- operators

namespace {

constexpr double kSecondsPerDay = 86400.0;

[[noreturn]] void Fail(const char* message) { throw EvalFailure{message}; }

[[noreturn]] void FailExpected(Type type) {
  Fail(type == Type::kText ? kTextExpected : type == Type::kTime ? kTimeExpected : kNumberExpected);
}

bool IsPermuted(Op op) {
  switch (op) {
    case Op::kPermAdd:
    case Op::kPermSub:
    case Op::kPermMul:
    case Op::kPermDiv:
    case Op::kPermEq:
    case Op::kPermNe:
    case Op::kPermLt:
    case Op::kPermGt:
    case Op::kPermLe:
    case Op::kPermGe:
      return true;
    default:
      return false;
  }
}

Op Pairwise(Op op) {
  switch (op) {
    case Op::kPermAdd:
      return Op::kAdd;
    case Op::kPermSub:
      return Op::kSub;
    case Op::kPermMul:
      return Op::kMul;
    case Op::kPermDiv:
      return Op::kDiv;
    case Op::kPermEq:
      return Op::kEq;
    case Op::kPermNe:
      return Op::kNe;
    case Op::kPermLt:
      return Op::kLt;
    case Op::kPermGt:
      return Op::kGt;
    case Op::kPermLe:
      return Op::kLe;
    case Op::kPermGe:
      return Op::kGe;
    default:
      return op;
  }
}

bool IsComparison(Op op) { return op >= Op::kEq && op <= Op::kGe; }

// Walks the pairs of an operation: pairwise (the shorter list repeats its
// last element) or permuted (every element of the left with every element
// of the right, left-major). Returns false when the list would be too long.
template <typename Visit>
bool ForPairs(std::size_t left, std::size_t right, bool permuted, Visit visit,
              bool makes_list = true) {
  if (permuted) {
    if (makes_list && left * right > kMaxListElements) return false;
    for (std::size_t i = 0; i < left; ++i) {
      for (std::size_t j = 0; j < right; ++j) {
        if (!visit(i, j)) return true;
      }
    }
    return true;
  }
  std::size_t n = std::max(left, right);
  for (std::size_t k = 0; k < n; ++k) {
    if (!visit(std::min(k, left - 1), std::min(k, right - 1))) return true;
  }
  return true;
}

// 1 January 1 to 31 December 9999, as the date functions allow.
bool InDateRange(double serial) { return serial >= -693593.0 && serial < 2958466.0; }

double RoundSeconds(double seconds) { return std::round(seconds * 100.0) / 100.0; }

bool CompareHolds(Op op, int order) {
  switch (op) {
    case Op::kEq:
      return order == 0;
    case Op::kNe:
      return order != 0;
    case Op::kLt:
      return order < 0;
    case Op::kGt:
      return order > 0;
    case Op::kLe:
      return order <= 0;
    case Op::kGe:
      return order >= 0;
    default:
      return false;
  }
}

List TooLarge() { return List::Error("The list is too large (more than 65535 elements)"); }

List Compare(Evaluator& evaluator, Op op, const List& left, const List& right, bool permuted) {
  if (left.type != right.type) FailExpected(left.type);
  bool any = false;
  std::uint64_t pairs = 0;
  bool fits = ForPairs(
      left.Size(), right.Size(), permuted,
      [&](std::size_t i, std::size_t j) {
        int order = 0;
        if (left.type == Type::kText) {
          const std::string& a = left.texts[i];
          const std::string& b = right.texts[j];
          pairs += 1 + std::min(a.size(), b.size());
          order = (op == Op::kEq || op == Op::kNe) ? (a == b ? 0 : 1) : CompareText(a, b, true);
        } else {
          ++pairs;
          double a = left.numbers[i], b = right.numbers[j];
          order = a < b ? -1 : a > b ? 1 : 0;
        }
        any = CompareHolds(op, order);
        return !any;
      },
      /*makes_list=*/false);
  evaluator.Charge(pairs);
  if (!fits) return TooLarge();
  return List::Bool(any);
}

List Arithmetic(Evaluator& evaluator, Op op, const List& left, const List& right, bool permuted) {
  // The result type follows Notes: text + text, number op number, time +/-
  // number (seconds), time - time (seconds).
  Type result_type = Type::kNumber;
  if (left.type == Type::kText || right.type == Type::kText) {
    if (op != Op::kAdd || left.type != right.type) {
      FailExpected(left.type == Type::kText && op == Op::kAdd ? Type::kText : Type::kNumber);
    }
    result_type = Type::kText;
  } else if (left.type == Type::kTime || right.type == Type::kTime) {
    bool left_time = left.type == Type::kTime, right_time = right.type == Type::kTime;
    if (op == Op::kAdd && left_time != right_time) {
      result_type = Type::kTime;
    } else if (op == Op::kSub && left_time && right_time) {
      result_type = Type::kNumber;
    } else if (op == Op::kSub && left_time) {
      result_type = Type::kTime;
    } else {
      Fail(op == Op::kMul || op == Op::kDiv || right_time ? kNumberExpected : kTimeExpected);
    }
  }
  List result;
  result.type = result_type;
  std::size_t n = permuted ? left.Size() * right.Size() : std::max(left.Size(), right.Size());
  if (n > kMaxListElements) return TooLarge();
  if (result_type == Type::kText) {
    result.texts.reserve(n);
    std::uint64_t bytes = 0;
    ForPairs(left.Size(), right.Size(), permuted, [&](std::size_t i, std::size_t j) {
      bytes += left.texts[i].size() + right.texts[j].size() + 1;
      evaluator.Charge(left.texts[i].size() + right.texts[j].size() + 1);
      result.texts.push_back(left.texts[i] + right.texts[j]);
      return true;
    });
    (void)bytes;
    return result;
  }
  evaluator.Charge(n);
  result.numbers.reserve(n);
  bool divided_by_zero = false;
  ForPairs(left.Size(), right.Size(), permuted, [&](std::size_t i, std::size_t j) {
    double a = left.numbers[i], b = right.numbers[j];
    double value = 0.0;
    if (left.type == Type::kTime && right.type == Type::kTime) {
      value = RoundSeconds((a - b) * kSecondsPerDay);
    } else if (left.type == Type::kTime) {
      value = op == Op::kAdd ? a + b / kSecondsPerDay : a - b / kSecondsPerDay;
      if (!InDateRange(value)) Fail("The date is out of range");
    } else if (right.type == Type::kTime) {
      value = b + a / kSecondsPerDay;
      if (!InDateRange(value)) Fail("The date is out of range");
    } else {
      switch (op) {
        case Op::kAdd:
          value = a + b;
          break;
        case Op::kSub:
          value = a - b;
          break;
        case Op::kMul:
          value = a * b;
          break;
        default:
          if (b == 0.0) {
            divided_by_zero = true;
            return false;
          }
          value = a / b;
          break;
      }
    }
    result.numbers.push_back(value);
    return true;
  });
  if (divided_by_zero) Fail("Division by zero");
  return result;
}

}  // namespace

bool IsTrue(const List& value) {
  if (value.type == Type::kNumber) return !value.numbers.empty() && value.numbers[0] != 0.0;
  Fail(kNumberExpected);
}

List ApplyOperator(Evaluator& evaluator, Op op, const List& left, const List& right) {
  if (left.IsError()) return left;
  if (right.IsError()) return right;
  if (op == Op::kAnd || op == Op::kOr) {
    bool a = IsTrue(left), b = IsTrue(right);
    return List::Bool(op == Op::kAnd ? a && b : a || b);
  }
  bool permuted = IsPermuted(op);
  Op base = Pairwise(op);
  if (IsComparison(base)) return Compare(evaluator, base, left, right, permuted);
  return Arithmetic(evaluator, base, left, right, permuted);
}

List ApplyNot(Evaluator& evaluator, const List& operand) {
  if (operand.IsError()) return operand;
  if (operand.type != Type::kNumber) Fail(kNumberExpected);
  evaluator.Charge(operand.Size());
  std::vector<double> out;
  out.reserve(operand.numbers.size());
  for (double n : operand.numbers) out.push_back(n == 0.0 ? 1.0 : 0.0);
  return List::Numbers(std::move(out));
}

List ApplyNegate(Evaluator& evaluator, const List& operand) {
  if (operand.IsError()) return operand;
  if (operand.type != Type::kNumber) Fail(kNumberExpected);
  evaluator.Charge(operand.Size());
  List result = operand;
  for (double& n : result.numbers) n = -n;
  return result;
}

// ---------------------------------------------------------------- evaluator

Evaluator::Evaluator(const Program& program, EvaluationContext& context, Evaluator* parent)
    : program_(program),
      context_(context),
      parent_(parent),
      depth_(parent ? parent->depth_ + 1 : 0),
      work_(parent ? parent->work_ : 0) {
  // A formula run by @Eval sees the enclosing formulas' variables.
  for (std::size_t slot = 0; parent && slot < program.slot_names.size(); ++slot) {
    for (const Evaluator* outer = parent; outer; outer = outer->parent_) {
      int found = outer->SlotOf(program.slot_names[slot]);
      if (found >= 0 && outer->Assigned(static_cast<std::size_t>(found))) {
        // Copied, not moved: SetVariable would write it back to the outer one.
        List copy = outer->variables_[static_cast<std::size_t>(found)];
        Allocate();
        variables_[slot] = std::move(copy);
        assigned_[slot] = true;
        break;
      }
    }
  }
}

void Evaluator::Allocate() {
  // Most formulas read fields only: the variables are made on first use.
  if (variables_.empty()) {
    variables_.resize(program_.slot_names.size());
    assigned_.assign(program_.slot_names.size(), false);
  }
}

const Locale& Evaluator::locale() const {
  if (!context_.locale) Fail("The formula needs the regional settings, and none were given");
  return *context_.locale;
}

void Evaluator::Charge(std::uint64_t units) {
  work_ += units;
  if (work_ > kMaxWork) Fail("The formula needs too much memory or time and was stopped");
}

List Evaluator::Checked(List list) {
  if (list.Size() > kMaxListElements) return TooLarge();
  return list;
}

void Evaluator::SetVariable(int slot, List value) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= program_.slot_names.size()) return;
  Allocate();
  // A formula run by @Eval assigns the enclosing formula's variable too.
  for (Evaluator* outer = parent_; outer; outer = outer->parent_) {
    int found = outer->SlotOf(program_.slot_names[static_cast<std::size_t>(slot)]);
    if (found >= 0) {
      outer->SetVariable(found, value);
      break;
    }
  }
  variables_[static_cast<std::size_t>(slot)] = std::move(value);
  assigned_[static_cast<std::size_t>(slot)] = true;
}

int Evaluator::SlotOf(const std::string& upper_name) const {
  auto it = program_.slots.find(upper_name);
  return it == program_.slots.end() ? -1 : it->second;
}

List Evaluator::ReadName(int slot) {
  auto index = static_cast<std::size_t>(slot);
  if (Assigned(index)) {
    Charge(variables_[index].Weight());
    return variables_[index];
  }
  if (!context_.document) return List::Text("");
  std::optional<ValueList> values = context_.document->GetItem(program_.slot_names[index]);
  // A field the document does not have reads as the empty text, as in Notes.
  if (!values) return List::Text("");
  List list = FromValues(*values, locale());
  Charge(list.Weight());
  return Checked(std::move(list));
}

bool Evaluator::FieldAvailable(int slot) {
  if (!context_.document) return false;
  return context_.document->GetItem(program_.slot_names[static_cast<std::size_t>(slot)])
      .has_value();
}

List Evaluator::EvalDate(const Node& node) {
  if (auto date = TextToDate(node.text, locale())) return List::Time(date->serial);
  // The constant was written in another regional format than the user's;
  // the parser checked that one of them reads it.
  static const DateOrder kOrders[] = {DateOrder::kMonthDayYear, DateOrder::kDayMonthYear,
                                      DateOrder::kYearMonthDay};
  static const char* const kSeparators[] = {"/", "-", "."};
  struct Format : Locale {
    DateOrder order;
    std::string separator;
    DateOrder Order() const override { return order; }
    std::string DateSeparator() const override { return separator; }
    bool LeadingZeros() const override { return false; }
    std::string TimeSeparator() const override { return ":"; }
    std::string DecimalSeparator() const override { return "."; }
  };
  for (DateOrder order : kOrders) {
    for (const char* separator : kSeparators) {
      Format format;
      format.order = order;
      format.separator = separator;
      if (auto date = TextToDate(node.text, format)) return List::Time(date->serial);
    }
  }
  return List::Error("Invalid time-date constant");
}

List Evaluator::EvalChain(const Node& node) {
  List value = Eval(node.children[0]);
  for (std::size_t i = 0; i < node.ops.size(); ++i) {
    if (value.IsError()) return value;
    Op op = node.ops[i];
    // & and | do not evaluate their right side when the left decides.
    if (op == Op::kAnd && !IsTrue(value)) {
      value = List::Bool(false);
      continue;
    }
    if (op == Op::kOr && IsTrue(value)) {
      value = List::Bool(true);
      continue;
    }
    List right = Eval(node.children[i + 1]);
    value = ApplyOperator(*this, op, value, right);
  }
  return value;
}

List Evaluator::EvalList(const Node& node) {
  List result = Eval(node.children[0]);
  if (result.IsError()) return result;
  for (std::size_t i = 1; i < node.children.size(); ++i) {
    List next = Eval(node.children[i]);
    if (next.IsError()) return next;
    if (next.type != result.type) FailExpected(result.type);
    if (result.Size() + next.Size() > kMaxListElements) return TooLarge();
    Charge(next.Size());
    if (result.type == Type::kText) {
      for (std::string& text : next.texts) result.texts.push_back(std::move(text));
    } else {
      result.numbers.insert(result.numbers.end(), next.numbers.begin(), next.numbers.end());
    }
  }
  return result;
}

List Evaluator::EvalSubscript(const Node& node) {
  List list = Eval(node.children[0]);
  if (list.IsError()) return list;
  List index = Eval(node.children[1]);
  if (index.IsError()) return index;
  if (index.type != Type::kNumber) Fail(kNumberExpected);
  double position = std::trunc(index.numbers[0]);
  if (!(position >= 1.0 && position <= static_cast<double>(list.Size()))) {
    Fail("Array index out of bounds");
  }
  auto at = static_cast<std::size_t>(position) - 1;
  if (list.type == Type::kText) return List::Text(std::move(list.texts[at]));
  List one;
  one.type = list.type;
  one.numbers.push_back(list.numbers[at]);
  return one;
}

List Evaluator::Eval(const Node& node) {
  switch (node.kind) {
    case NodeKind::kConstant:
    case NodeKind::kKeyword:
      return node.constant;
    case NodeKind::kDate:
      return EvalDate(node);
    case NodeKind::kDateRange:
      Fail("Time-date ranges cannot be evaluated here");
    case NodeKind::kName:
      return ReadName(node.slot);
    case NodeKind::kList:
      return EvalList(node);
    case NodeKind::kSubscript:
      return EvalSubscript(node);
    case NodeKind::kNegate:
      return ApplyNegate(*this, Eval(node.children[0]));
    case NodeKind::kUnaryPlus: {
      List value = Eval(node.children[0]);
      if (!value.IsError() && value.type != Type::kNumber) Fail(kNumberExpected);
      return value;
    }
    case NodeKind::kNot:
      return ApplyNot(*this, Eval(node.children[0]));
    case NodeKind::kChain:
      return EvalChain(node);
    case NodeKind::kCall:
      return CallFunction(*this, node);
    case NodeKind::kAssign: {
      List value = Eval(node.children[0]);
      switch (node.assign) {
        case AssignKind::kVariable:
          SetVariable(node.slot, value);
          break;
        case AssignKind::kField:
          if (!context_.document) Fail("FIELD needs a document to assign to");
          if (value.IsError()) break;
          context_.document->SetItem(node.text, ToValues(value));
          // A temporary variable of the same name no longer hides the field.
          if (Assigned(static_cast<std::size_t>(node.slot))) {
            assigned_[static_cast<std::size_t>(node.slot)] = false;
          }
          break;
        case AssignKind::kDefault:
          if (!FieldAvailable(node.slot)) SetVariable(node.slot, value);
          break;
        case AssignKind::kEnvironment:
          if (value.IsError()) break;
          if (!context_.set_environment) Fail("Environment variables cannot be set here");
          if (value.type == Type::kText) {
            context_.set_environment(node.text, value.texts[0]);
          } else if (value.type == Type::kNumber) {
            context_.set_environment(node.text, NumberToText(value.numbers[0], locale()));
          } else {
            context_.set_environment(node.text,
                                     ToText(Value(DateTime{value.numbers[0]}), locale()));
          }
          break;
      }
      return value;
    }
  }
  return List::Text("");
}

List Evaluator::RunStatements() {
  List last = List::Text("");
  try {
    for (const Statement& statement : program_.statements) last = Eval(statement.expression);
  } catch (ReturnSignal& signal) {
    last = std::move(signal.value);
  }
  return last;
}

Result Evaluator::Run() {
  Result result;
  List last = List::Text("");
  try {
    try {
      for (const Statement& statement : program_.statements) {
        last = Eval(statement.expression);
        if (statement.select) {
          if (last.IsError()) {
            result.selected = false;
          } else {
            result.selected = IsTrue(last);
          }
          result.has_select = true;
        }
      }
    } catch (ReturnSignal& signal) {
      last = std::move(signal.value);
    }
  } catch (const EvalFailure& failure) {
    result.is_error = true;
    result.error_message = failure.message;
    result.selected = false;
    return result;
  }
  if (last.IsError()) {
    result.is_error = true;
    result.error_message = last.error;
    result.selected = false;
    return result;
  }
  result.values = ToValues(last);
  return result;
}

}  // namespace rv::formula::internal
