// The lexer and parser of the formula language. The parser drives the lexer:
// whether "[" opens a time-date constant or a subscript depends on whether an
// operand has just ended.

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/notes/formula/engine.h"
#include "shared/platform.h"

namespace rv::formula::internal {
namespace {

enum class Tok : std::uint8_t {
  kEnd,
  kText,  // "..." or {...}
  kNumber,
  kBracket,  // [...] where an operand is expected: a keyword or a time-date
  kName,
  kFunction,  // @Name
  kLParen,
  kRParen,
  kSubscriptOpen,  // [ right after an operand
  kRBracket,
  kSemicolon,
  kColon,
  kAssign,
  kOperator,  // binary operator; `op`
  kMinus,     // - (binary or unary)
  kPlus,      // + (binary or unary)
  kNot,       // ! alone
};

struct Token {
  Tok kind = Tok::kEnd;
  std::size_t offset = 0;
  std::string text;
  double number = 0.0;
  Op op = Op::kAdd;
};

bool IsNameStart(char c) {
  auto u = static_cast<unsigned char>(c);
  return std::isalpha(u) || c == '_' || c == '$' || u >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Regional formats a time-date constant may be written in; the evaluation
// reads it with the user's format first.
class FixedLocale : public Locale {
 public:
  FixedLocale(DateOrder order, std::string separator)
      : order_(order), separator_(std::move(separator)) {}
  DateOrder Order() const override { return order_; }
  std::string DateSeparator() const override { return separator_; }
  bool LeadingZeros() const override { return false; }
  std::string TimeSeparator() const override { return ":"; }
  std::string DecimalSeparator() const override { return "."; }

 private:
  DateOrder order_;
  std::string separator_;
};

class Parser {
 public:
  Parser(std::string_view text, Program* program) : text_(text), program_(program) {}

  bool Run(SyntaxError* error) {
    if (!Advance()) return Fail(error);
    while (true) {
      while (token_.kind == Tok::kSemicolon) {
        if (!Advance()) return Fail(error);
      }
      if (token_.kind == Tok::kEnd) break;
      if (!ParseStatement()) return Fail(error);
      if (token_.kind == Tok::kEnd) break;
      if (token_.kind != Tok::kSemicolon) {
        SetError("Expected ; or an operator", token_.offset);
        return Fail(error);
      }
    }
    return true;
  }

 private:
  bool Fail(SyntaxError* error) {
    *error = error_;
    return false;
  }

  bool SetError(std::string message, std::size_t offset) {
    if (!failed_) {
      error_.message = std::move(message);
      error_.offset = offset;
      failed_ = true;
    }
    return false;
  }

  // ------------------------------------------------------------ lexer

  void SkipBlanks() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
        ++pos_;
      } else {
        break;
      }
    }
  }

  bool Advance() {
    bool after_operand = operand_ended_;
    operand_ended_ = false;
    SkipBlanks();
    token_ = Token{};
    token_.offset = pos_;
    if (pos_ >= text_.size()) {
      token_.kind = Tok::kEnd;
      return true;
    }
    char c = text_[pos_];
    auto peek = [&](std::size_t ahead) {
      return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    };
    switch (c) {
      case '"':
        return LexQuoted();
      case '{':
        return LexBraced();
      case '[':
        if (after_operand) {
          ++pos_;
          token_.kind = Tok::kSubscriptOpen;
          return true;
        }
        return LexBracket();
      case ']':
        ++pos_;
        token_.kind = Tok::kRBracket;
        operand_ended_ = true;
        return true;
      case '(':
        ++pos_;
        token_.kind = Tok::kLParen;
        return true;
      case ')':
        ++pos_;
        token_.kind = Tok::kRParen;
        operand_ended_ = true;
        return true;
      case ';':
        ++pos_;
        token_.kind = Tok::kSemicolon;
        return true;
      case ':':
        if (peek(1) == '=') {
          pos_ += 2;
          token_.kind = Tok::kAssign;
        } else {
          ++pos_;
          token_.kind = Tok::kColon;
        }
        return true;
      case '+':
        ++pos_;
        token_.kind = Tok::kPlus;
        return true;
      case '-':
        ++pos_;
        token_.kind = Tok::kMinus;
        return true;
      case '/':
        return Operator(1, Op::kDiv);
      case '&':
        return Operator(1, Op::kAnd);
      case '|':
        return Operator(1, Op::kOr);
      case '*':
        return LexStar(peek);
      case '=':
        if (peek(1) == '!') return Operator(2, Op::kNe);
        if (peek(1) == '<') return Operator(2, Op::kLe);
        if (peek(1) == '>') return Operator(2, Op::kGe);
        return Operator(1, Op::kEq);
      case '!':
        if (peek(1) == '=') return Operator(2, Op::kNe);
        ++pos_;
        token_.kind = Tok::kNot;
        return true;
      case '<':
        if (peek(1) == '>') return Operator(2, Op::kNe);
        if (peek(1) == '=') return Operator(2, Op::kLe);
        return Operator(1, Op::kLt);
      case '>':
        if (peek(1) == '<') return Operator(2, Op::kNe);
        if (peek(1) == '=') return Operator(2, Op::kGe);
        return Operator(1, Op::kGt);
      case '@':
        return LexFunction();
      default:
        break;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && std::isdigit(static_cast<unsigned char>(peek(1))))) {
      return LexNumber();
    }
    if (IsNameStart(c)) {
      std::size_t start = pos_;
      while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
      token_.kind = Tok::kName;
      token_.text = std::string(text_.substr(start, pos_ - start));
      operand_ended_ = true;
      return true;
    }
    return SetError(std::string("Unexpected character: ") + c, pos_);
  }

  bool Operator(std::size_t length, Op op) {
    pos_ += length;
    token_.kind = Tok::kOperator;
    token_.op = op;
    return true;
  }

  template <typename Peek>
  bool LexStar(Peek peek) {
    switch (peek(1)) {
      case '*':
        return Operator(2, Op::kPermMul);
      case '/':
        return Operator(2, Op::kPermDiv);
      case '+':
        return Operator(2, Op::kPermAdd);
      case '-':
        return Operator(2, Op::kPermSub);
      case '=':
        if (peek(2) == '!') return Operator(3, Op::kPermNe);
        if (peek(2) == '<') return Operator(3, Op::kPermLe);
        if (peek(2) == '>') return Operator(3, Op::kPermGe);
        return Operator(2, Op::kPermEq);
      case '!':
        if (peek(2) == '=') return Operator(3, Op::kPermNe);
        break;
      case '<':
        if (peek(2) == '>') return Operator(3, Op::kPermNe);
        if (peek(2) == '=') return Operator(3, Op::kPermLe);
        return Operator(2, Op::kPermLt);
      case '>':
        if (peek(2) == '<') return Operator(3, Op::kPermNe);
        if (peek(2) == '=') return Operator(3, Op::kPermGe);
        return Operator(2, Op::kPermGt);
      default:
        break;
    }
    return Operator(1, Op::kMul);
  }

  bool LexQuoted() {
    std::size_t start = pos_++;
    std::string value;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') {
        token_.kind = Tok::kText;
        token_.text = std::move(value);
        operand_ended_ = true;
        return true;
      }
      if (c == '\\' && pos_ < text_.size()) c = text_[pos_++];
      value += c;
    }
    return SetError("Unterminated text constant", start);
  }

  bool LexBraced() {
    std::size_t start = pos_++;
    std::size_t end = text_.find('}', pos_);
    if (end == std::string_view::npos) return SetError("Unterminated text constant", start);
    token_.kind = Tok::kText;
    token_.text = std::string(text_.substr(pos_, end - pos_));
    pos_ = end + 1;
    operand_ended_ = true;
    return true;
  }

  bool LexBracket() {
    std::size_t start = pos_++;
    std::size_t end = text_.find(']', pos_);
    if (end == std::string_view::npos) return SetError("Missing ] of a time-date constant", start);
    token_.kind = Tok::kBracket;
    token_.text = std::string(text_.substr(pos_, end - pos_));
    pos_ = end + 1;
    operand_ended_ = true;
    return true;
  }

  bool LexFunction() {
    std::size_t start = pos_++;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    if (pos_ == start + 1) return SetError("Expected an @function name after @", start);
    token_.kind = Tok::kFunction;
    token_.text = std::string(text_.substr(start, pos_ - start));
    operand_ended_ = true;
    return true;
  }

  bool LexNumber() {
    std::size_t start = pos_;
    auto digits = [&] {
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    };
    digits();
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      digits();
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      std::size_t mark = pos_++;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      std::size_t exponent_start = pos_;
      digits();
      if (pos_ == exponent_start) pos_ = mark;  // "2e" is 2 followed by a name
    }
    std::string number(text_.substr(start, pos_ - start));
    char* end = nullptr;
    token_.number = std::strtod(number.c_str(), &end);
    if (!std::isfinite(token_.number)) return SetError("Number out of range", start);
    if (pos_ < text_.size() && IsNameStart(text_[pos_])) {
      return SetError("Expected ; or an operator", pos_);
    }
    token_.kind = Tok::kNumber;
    operand_ended_ = true;
    return true;
  }

  // ------------------------------------------------------------ statements

  int Slot(const std::string& name) {
    std::string upper = Upper(name);
    auto it = program_->slots.find(upper);
    if (it != program_->slots.end()) return it->second;
    int slot = static_cast<int>(program_->slot_names.size());
    program_->slot_names.push_back(upper);
    program_->slots.emplace(upper, slot);
    return slot;
  }

  bool ParseStatement() {
    Statement statement;
    if (token_.kind == Tok::kName) {
      std::string upper = Upper(token_.text);
      if (upper == "REM") return ParseRem();
      if (upper == "SELECT") {
        if (!Advance()) return false;
        statement.select = true;
        if (!ParseExpression(&statement.expression)) return false;
        program_->statements.push_back(std::move(statement));
        return true;
      }
    }
    if (!ParseAssignable(&statement.expression)) return false;
    program_->statements.push_back(std::move(statement));
    return true;
  }

  // An expression, or an assignment (a statement, or an argument of @If,
  // @Do and the other @functions, as Notes allows).
  bool ParseAssignable(Node* out) {
    if (token_.kind == Tok::kName) {
      std::string upper = Upper(token_.text);
      std::optional<AssignKind> kind;
      if (upper == "FIELD") kind = AssignKind::kField;
      if (upper == "DEFAULT") kind = AssignKind::kDefault;
      if (upper == "ENVIRONMENT") kind = AssignKind::kEnvironment;
      if (kind && !FollowedByAssign()) {
        out->offset = token_.offset;
        if (!Advance()) return false;
        if (token_.kind != Tok::kName) {
          return SetError("Expected a field name after " + upper, token_.offset);
        }
        if (!FollowedByAssign()) {
          std::size_t at = pos_;
          while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t')) ++at;
          return SetError("Expected :=", at);
        }
        return ParseAssignment(*kind, out);
      }
      if (FollowedByAssign()) {
        out->offset = token_.offset;
        return ParseAssignment(AssignKind::kVariable, out);
      }
    }
    if (!ParseExpression(out)) return false;
    if (token_.kind == Tok::kAssign) {
      return SetError("Only a field or variable name can be assigned to", token_.offset);
    }
    return true;
  }

  // Whether ":=" follows the current token (the lexer stands right after it).
  bool FollowedByAssign() {
    std::size_t at = pos_;
    while (at < text_.size() &&
           (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\r' || text_[at] == '\n')) {
      ++at;
    }
    return text_.substr(at, 2) == ":=";
  }

  // The current token is the name; ":=" follows.
  bool ParseAssignment(AssignKind kind, Node* out) {
    DepthGuard guard(&depth_);
    if (!Nest(token_.offset)) return false;
    out->kind = NodeKind::kAssign;
    out->assign = kind;
    out->text = token_.text;
    out->slot = Slot(token_.text);
    operand_ended_ = false;
    if (!Advance()) return false;  // :=
    if (token_.kind != Tok::kAssign) return SetError("Expected :=", token_.offset);
    if (!Advance()) return false;
    out->children.emplace_back();
    return ParseAssignable(&out->children.back());
  }

  bool ParseRem() {
    if (!Advance()) return false;
    if (token_.kind != Tok::kText) {
      return SetError("Expected a text constant after REM", token_.offset);
    }
    return Advance();
  }

  // ------------------------------------------------------------ expressions

  struct DepthGuard {
    explicit DepthGuard(std::size_t* depth) : depth_(depth) { ++*depth_; }
    ~DepthGuard() { --*depth_; }
    std::size_t* depth_;
  };

  bool Nest(std::size_t offset) {
    if (depth_ > kMaxNesting) return SetError("The formula is nested too deeply", offset);
    return true;
  }

  bool ParseExpression(Node* out) {
    DepthGuard guard(&depth_);
    if (!Nest(token_.offset)) return false;
    return ParseLogical(out);
  }

  // & and |, left to right.
  bool ParseLogical(Node* out) {
    return ParseChain(
        out,
        [](const Token& t) {
          return t.kind == Tok::kOperator && (t.op == Op::kAnd || t.op == Op::kOr);
        },
        &Parser::ParseNot);
  }

  bool ParseNot(Node* out) {
    if (token_.kind == Tok::kNot) {
      DepthGuard guard(&depth_);
      if (!Nest(token_.offset)) return false;
      out->kind = NodeKind::kNot;
      out->offset = token_.offset;
      if (!Advance()) return false;
      out->children.emplace_back();
      return ParseNot(&out->children.back());
    }
    return ParseComparison(out);
  }

  static bool IsComparison(Op op) { return op >= Op::kEq && op <= Op::kPermGe; }

  bool ParseComparison(Node* out) {
    return ParseChain(
        out, [](const Token& t) { return t.kind == Tok::kOperator && IsComparison(t.op); },
        &Parser::ParseAdditive);
  }

  bool ParseAdditive(Node* out) {
    return ParseChain(
        out,
        [](const Token& t) {
          return t.kind == Tok::kPlus || t.kind == Tok::kMinus ||
                 (t.kind == Tok::kOperator && (t.op == Op::kPermAdd || t.op == Op::kPermSub));
        },
        &Parser::ParseMultiplicative);
  }

  bool ParseMultiplicative(Node* out) {
    return ParseChain(
        out,
        [](const Token& t) {
          return t.kind == Tok::kOperator && (t.op == Op::kMul || t.op == Op::kDiv ||
                                              t.op == Op::kPermMul || t.op == Op::kPermDiv);
        },
        &Parser::ParseUnary);
  }

  // One precedence level of left-to-right binary operators, kept flat so a
  // long chain does not make the tree (or the evaluation) deep.
  template <typename IsOp>
  bool ParseChain(Node* out, IsOp is_op, bool (Parser::*next)(Node*)) {
    Node first;
    if (!(this->*next)(&first)) return false;
    if (!is_op(token_)) {
      *out = std::move(first);
      return true;
    }
    out->kind = NodeKind::kChain;
    out->offset = first.offset;
    out->children.push_back(std::move(first));
    while (is_op(token_)) {
      Op op = token_.kind == Tok::kPlus    ? Op::kAdd
              : token_.kind == Tok::kMinus ? Op::kSub
                                           : token_.op;
      out->ops.push_back(op);
      if (!Advance()) return false;
      out->children.emplace_back();
      if (!(this->*next)(&out->children.back())) return false;
    }
    return true;
  }

  bool ParseUnary(Node* out) {
    if (token_.kind == Tok::kMinus || token_.kind == Tok::kPlus) {
      DepthGuard guard(&depth_);
      if (!Nest(token_.offset)) return false;
      out->kind = token_.kind == Tok::kMinus ? NodeKind::kNegate : NodeKind::kUnaryPlus;
      out->offset = token_.offset;
      if (!Advance()) return false;
      out->children.emplace_back();
      return ParseUnary(&out->children.back());
    }
    if (token_.kind == Tok::kNot) return ParseNot(out);  // "a = !b" reads as Notes reads it
    return ParseListConcat(out);
  }

  bool ParseListConcat(Node* out) {
    Node first;
    if (!ParseSubscripted(&first)) return false;
    if (token_.kind != Tok::kColon) {
      *out = std::move(first);
      return true;
    }
    out->kind = NodeKind::kList;
    out->offset = first.offset;
    out->children.push_back(std::move(first));
    while (token_.kind == Tok::kColon) {
      if (!Advance()) return false;
      out->children.emplace_back();
      Node& element = out->children.back();
      if (token_.kind == Tok::kMinus || token_.kind == Tok::kPlus) {
        // The list operator binds tighter than a sign: in 1:-3:4 the minus
        // takes the rest of the list, 3:4.
        if (!ParseUnary(&element)) return false;
        break;
      }
      if (!ParseSubscripted(&element)) return false;
    }
    return true;
  }

  bool ParseSubscripted(Node* out) {
    if (!ParsePrimary(out)) return false;
    while (token_.kind == Tok::kSubscriptOpen) {
      std::size_t open = token_.offset;
      DepthGuard guard(&depth_);
      if (!Nest(open)) return false;
      if (!Advance()) return false;
      Node index;
      if (!ParseExpression(&index)) return false;
      if (token_.kind != Tok::kRBracket) return SetError("Missing ]", token_.offset);
      Node subscript;
      subscript.kind = NodeKind::kSubscript;
      subscript.offset = open;
      subscript.children.push_back(std::move(*out));
      subscript.children.push_back(std::move(index));
      *out = std::move(subscript);
      operand_ended_ = true;
      if (!Advance()) return false;
    }
    return true;
  }

  bool ParsePrimary(Node* out) {
    out->offset = token_.offset;
    switch (token_.kind) {
      case Tok::kText:
        out->kind = NodeKind::kConstant;
        out->constant = List::Text(std::move(token_.text));
        return Advance();
      case Tok::kNumber:
        out->kind = NodeKind::kConstant;
        out->constant = List::Number(token_.number);
        return Advance();
      case Tok::kBracket:
        return ParseBracket(out);
      case Tok::kName: {
        std::string upper = Upper(token_.text);
        if (upper == "SELECT" || upper == "FIELD" || upper == "DEFAULT" || upper == "REM" ||
            upper == "ENVIRONMENT") {
          return SetError(upper + " must begin a statement", token_.offset);
        }
        out->kind = NodeKind::kName;
        out->text = token_.text;
        out->slot = Slot(token_.text);
        return Advance();
      }
      case Tok::kFunction:
        return ParseCall(out);
      case Tok::kLParen: {
        std::size_t open = token_.offset;
        if (!Advance()) return false;
        if (!ParseExpression(out)) return false;
        if (token_.kind != Tok::kRParen) {
          return SetError(token_.kind == Tok::kEnd ? "Missing )" : "Expected )", token_.offset);
        }
        (void)open;
        operand_ended_ = true;
        return Advance();
      }
      case Tok::kEnd:
        return SetError("Expected an operand; the formula ended", token_.offset);
      default:
        return SetError("Expected an operand", token_.offset);
    }
  }

  bool ParseBracket(Node* out) {
    std::string content = token_.text;
    std::size_t begin = content.find_first_not_of(" \t");
    std::size_t end = content.find_last_not_of(" \t");
    std::string trimmed = begin == std::string::npos ? "" : content.substr(begin, end - begin + 1);
    bool keyword = !trimmed.empty() && std::isalpha(static_cast<unsigned char>(trimmed[0]));
    for (char c : trimmed) {
      if (!IsNameChar(c) || static_cast<unsigned char>(c) >= 0x80) keyword = false;
    }
    if (keyword && !TextToDate(trimmed, FixedLocale(DateOrder::kMonthDayYear, "/"))) {
      out->kind = NodeKind::kKeyword;
      out->constant = List::Text("[" + Upper(trimmed) + "]");
      return Advance();
    }
    if (!ReadsAsDate(trimmed)) {
      // A time-date range: two time-dates joined by " - ".
      std::size_t dash = trimmed.find(" - ");
      if (dash != std::string::npos && ReadsAsDate(Trimmed(trimmed.substr(0, dash))) &&
          ReadsAsDate(Trimmed(trimmed.substr(dash + 3)))) {
        out->kind = NodeKind::kDateRange;
        out->text = trimmed;
        return Advance();
      }
      return SetError("Invalid time-date constant", token_.offset);
    }
    out->kind = NodeKind::kDate;
    out->text = trimmed;
    return Advance();
  }

  static std::string Trimmed(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t");
    std::size_t end = text.find_last_not_of(" \t");
    return begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
  }

  static bool ReadsAsDate(const std::string& text) {
    static const std::array<FixedLocale, 5> kFormats = {
        FixedLocale(DateOrder::kMonthDayYear, "/"), FixedLocale(DateOrder::kMonthDayYear, "-"),
        FixedLocale(DateOrder::kDayMonthYear, "."), FixedLocale(DateOrder::kDayMonthYear, "/"),
        FixedLocale(DateOrder::kYearMonthDay, "-")};
    for (const FixedLocale& format : kFormats) {
      if (TextToDate(text, format)) return true;
    }
    return false;
  }

  bool ParseCall(Node* out) {
    std::size_t start = token_.offset;
    std::string name = Upper(std::string_view(token_.text).substr(1));
    int index = FindFunction(name);
    if (index < 0) return SetError("Unknown @function: " + token_.text, start);
    out->kind = NodeKind::kCall;
    out->function = index;
    out->text = token_.text;
    if (!Advance()) return false;
    if (token_.kind == Tok::kLParen) {
      std::size_t open = token_.offset;
      if (!Advance()) return false;
      if (token_.kind != Tok::kRParen) {
        while (true) {
          out->children.emplace_back();
          if (!ParseAssignable(&out->children.back())) return false;
          if (token_.kind == Tok::kSemicolon) {
            if (!Advance()) return false;
            continue;
          }
          if (token_.kind == Tok::kRParen) break;
          if (token_.kind == Tok::kEnd) return SetError("Missing ) of " + out->text, token_.offset);
          return SetError("Expected ; or ) in the arguments of " + out->text, token_.offset);
        }
      }
      (void)open;
      operand_ended_ = true;
      if (!Advance()) return false;
    }
    const FunctionDef& def = FunctionAt(index);
    int count = static_cast<int>(out->children.size());
    if (count < def.min_args || (def.max_args >= 0 && count > def.max_args)) {
      return SetError("Wrong number of arguments for " + out->text, start);
    }
    std::string problem = CheckCall(def, *out);
    if (!problem.empty()) return SetError(problem, start);
    return true;
  }

  std::string_view text_;
  Program* program_;
  std::size_t pos_ = 0;
  Token token_;
  bool operand_ended_ = false;
  std::size_t depth_ = 0;
  bool failed_ = false;
  SyntaxError error_;
};

}  // namespace

bool Parse(std::string_view text, Program* program, SyntaxError* error) {
  Parser parser(text, program);
  return parser.Run(error);
}

}  // namespace rv::formula::internal
