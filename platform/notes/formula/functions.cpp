// The @functions.

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "platform/notes/formula/engine.h"
#include "shared/platform.h"

namespace rv::formula::internal {
namespace {

constexpr double kSecondsPerDay = 86400.0;

[[noreturn]] void Fail(std::string message) { throw EvalFailure{std::move(message)}; }

// An error value in an argument is the function's result: it unwinds to the
// call (Evaluator::Eval catches it there).
struct PropagatedError {
  List value;
};

List Arg(Evaluator& ev, const Node& call, std::size_t i) {
  List value = ev.Eval(call.children[i]);
  if (value.IsError()) throw PropagatedError{std::move(value)};
  // Most functions scan their arguments once; the quadratic ones charge
  // their own work on top.
  ev.Charge(value.Weight());
  return value;
}

bool HasArg(const Node& call, std::size_t i) { return call.children.size() > i; }

const std::vector<std::string>& Texts(const List& list) {
  if (list.type != Type::kText) Fail(kTextExpected);
  return list.texts;
}

const std::string& Text1(const List& list) { return Texts(list)[0]; }

const std::vector<double>& Numbers(const List& list) {
  if (list.type != Type::kNumber) Fail(kNumberExpected);
  return list.numbers;
}

double Number1(const List& list) { return Numbers(list)[0]; }

const std::vector<double>& Times(const List& list) {
  if (list.type != Type::kTime) Fail(kTimeExpected);
  return list.numbers;
}

std::uint64_t Bytes(const std::vector<std::string>& texts) {
  std::uint64_t bytes = texts.size();
  for (const std::string& text : texts) bytes += text.size();
  return bytes;
}

// Applies a text-to-text function to every element.
template <typename F>
List MapTexts(Evaluator& ev, const List& list, F f) {
  const std::vector<std::string>& texts = Texts(list);
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const std::string& text : texts) out.push_back(f(text));
  ev.Charge(Bytes(out));
  return List::Texts(std::move(out));
}

template <typename F>
List MapNumbers(Evaluator& ev, const List& list, F f) {
  const std::vector<double>& numbers = Numbers(list);
  std::vector<double> out;
  out.reserve(numbers.size());
  for (double n : numbers) out.push_back(f(n));
  ev.Charge(out.size());
  return List::Numbers(std::move(out));
}

std::string Keyword(const List& list, std::size_t i) {
  if (list.type != Type::kText || i >= list.texts.size()) return "";
  return UpperCase(list.texts[i]);
}

std::string Substr(const std::string& text, std::size_t from_char, std::size_t count) {
  std::size_t begin = BytePos(text, from_char);
  std::size_t end = begin + BytePos(std::string_view(text).substr(begin), count);
  return text.substr(begin, end - begin);
}

// Whole characters of a count argument: fractions are dropped, negatives
// and NaN read as nothing.
std::size_t Count(double n) {
  if (!(n > 0)) return 0;
  if (n > 1e9) return static_cast<std::size_t>(1e9);
  return static_cast<std::size_t>(n);
}

// ---------------------------------------------------------------- control

List FnIf(Evaluator& ev, const Node& call) {
  std::size_t n = call.children.size();
  for (std::size_t i = 0; i + 1 < n; i += 2) {
    List condition = Arg(ev, call, i);
    if (IsTrue(condition)) return ev.Eval(call.children[i + 1]);
  }
  return ev.Eval(call.children[n - 1]);
}

List FnDo(Evaluator& ev, const Node& call) {
  List last;
  for (const Node& child : call.children) last = ev.Eval(child);
  return last;
}

List FnReturn(Evaluator& ev, const Node& call) { throw ReturnSignal{ev.Eval(call.children[0])}; }

List FnSet(Evaluator& ev, const Node& call) {
  List name = Arg(ev, call, 0);
  List value = ev.Eval(call.children[1]);
  ev.SetVariable(ev.SlotOf(UpperCase(Text1(name))), value);
  return value;
}

// ---------------------------------------------------------------- constants

List FnTrue(Evaluator&, const Node&) { return List::Bool(true); }
List FnFalse(Evaluator&, const Node&) { return List::Bool(false); }

List FnFailure(Evaluator& ev, const Node& call) { return Arg(ev, call, 0); }

List FnError(Evaluator&, const Node&) { return List::Error("ERROR"); }

List FnIsError(Evaluator& ev, const Node& call) {
  return List::Bool(ev.Eval(call.children[0]).IsError());
}

template <Type kType>
List FnIsType(Evaluator& ev, const Node& call) {
  return List::Bool(ev.Eval(call.children[0]).type == kType);
}

List FnNewLine(Evaluator&, const Node&) { return List::Text("\n"); }

// ---------------------------------------------------------------- text

std::string FormatNumber(double number, const std::string& format, const Locale& locale,
                         const std::string& currency) {
  std::string upper = UpperCase(format);
  char style = 'G';
  int digits = -1;
  bool punctuated = false, percent = false, parens = false;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    char c = upper[i];
    if (c == 'F' || c == 'S' || c == 'G' || c == 'C') {
      style = c;
    } else if (c >= '0' && c <= '9') {
      digits = std::min(15, (digits < 0 ? 0 : digits * 10) + (c - '0'));
    } else if (c == ',') {
      punctuated = true;
    } else if (c == '%') {
      percent = true;
    } else if (c == '(') {
      parens = true;
    }
  }
  if (percent) number *= 100.0;
  bool negative = number < 0;
  double magnitude = std::fabs(number);
  std::string text;
  const std::string decimal = locale.DecimalSeparator();
  if (style == 'G' && digits < 0) {
    text = NumberToText(magnitude, locale);
  } else {
    if (digits < 0) digits = 2;
    std::array<char, 512> buffer{};
    std::snprintf(buffer.data(), buffer.size(), style == 'S' ? "%.*E" : "%.*f", digits, magnitude);
    text = buffer.data();
    std::size_t point = text.find('.');
    if (point != std::string::npos) text.replace(point, 1, decimal);
  }
  if ((punctuated || style == 'C') && style != 'S') {
    std::size_t end = text.find(decimal);
    if (end == std::string::npos) end = text.size();
    std::string grouping = decimal == "," ? "." : ",";
    for (std::size_t at = end; at > 3; at -= 3) text.insert(at - 3, grouping);
  }
  if (percent) text += "%";
  if (style == 'C') text = currency + text;
  if (negative && magnitude != 0.0) text = parens ? "(" + text + ")" : "-" + text;
  return text;
}

double Now(Evaluator& ev);

std::string FormatTime(double serial, const std::string& format, Evaluator& ev) {
  const Locale& locale = ev.locale();
  std::string upper = UpperCase(format);
  bool date = true, time = true;
  if (upper.find("S0") != std::string::npos) time = false;
  if (upper.find("S1") != std::string::npos) date = false;
  if (upper.find("S2") != std::string::npos || upper.find("S3") != std::string::npos) {
    date = time = true;
  }
  DateTime value{serial};
  CivilDateTime civil = SplitDateTime(value);
  bool has_time = civil.hour != 0 || civil.minute != 0 || civil.second != 0;
  bool has_date = civil.year != 1899 || civil.month != 12 || civil.day != 30;
  std::string date_text;
  // D1: month and day, and the year only when it is not this year.
  bool this_year =
      upper.find("D1") != std::string::npos && SplitDateTime(DateTime{Now(ev)}).year == civil.year;
  if (upper.find("D2") != std::string::npos || this_year) {
    // Month and day only, in the regional order.
    std::string sep = locale.DateSeparator();
    std::string month = std::to_string(civil.month), day = std::to_string(civil.day);
    if (locale.LeadingZeros()) {
      if (month.size() < 2) month = "0" + month;
      if (day.size() < 2) day = "0" + day;
    }
    date_text = locale.Order() == DateOrder::kDayMonthYear ? day + sep + month : month + sep + day;
  } else if (upper.find("D3") != std::string::npos) {
    std::string month = std::to_string(civil.month);
    if (locale.LeadingZeros() && month.size() < 2) month = "0" + month;
    std::string sep = locale.DateSeparator();
    date_text = locale.Order() == DateOrder::kYearMonthDay
                    ? std::to_string(civil.year) + sep + month
                    : month + sep + std::to_string(civil.year);
  } else {
    date_text = DateText(value, locale);
  }
  std::string time_text = TimeText(value, locale);
  if (upper.find("T1") != std::string::npos) {
    time_text = time_text.substr(0, time_text.size() - locale.TimeSeparator().size() - 2);
  }
  std::string out;
  if (date && has_date) out = date_text;
  if (time && (has_time || !has_date)) {
    if (!out.empty()) out += " ";
    out += time_text;
  }
  return out;
}

List FnText(Evaluator& ev, const Node& call) {
  List value = Arg(ev, call, 0);
  std::string format;
  if (HasArg(call, 1)) format = Text1(Arg(ev, call, 1));
  if (value.type == Type::kText) return value;
  const Locale& locale = ev.locale();
  std::vector<std::string> out;
  out.reserve(value.numbers.size());
  for (double n : value.numbers) {
    if (value.type == Type::kTime) {
      out.push_back(format.empty() ? ToText(Value(DateTime{n}), locale)
                                   : FormatTime(n, format, ev));
    } else {
      out.push_back(format.empty() ? NumberToText(n, locale)
                                   : FormatNumber(n, format, locale, ev.context().currency_symbol));
    }
  }
  ev.Charge(Bytes(out));
  return List::Texts(std::move(out));
}

// The number a text begins with ("12ABC" is 12), in the regional format.
std::optional<double> LeadingNumber(const std::string& text, const Locale& locale) {
  if (auto whole = TextToNumber(text, locale)) return whole;
  std::string trimmed = Trim(text);
  const std::string decimal = locale.DecimalSeparator();
  std::size_t end = 0;
  if (end < trimmed.size() && (trimmed[end] == '-' || trimmed[end] == '+')) ++end;
  std::size_t digits_start = end;
  while (end < trimmed.size() && std::isdigit(static_cast<unsigned char>(trimmed[end]))) ++end;
  if (!decimal.empty() && trimmed.compare(end, decimal.size(), decimal) == 0) {
    std::size_t after = end + decimal.size();
    while (after < trimmed.size() && std::isdigit(static_cast<unsigned char>(trimmed[after]))) {
      ++after;
    }
    if (after > end + decimal.size() || end > digits_start) end = after;
  }
  if (end == digits_start) return std::nullopt;
  return TextToNumber(trimmed.substr(0, end), locale);
}

List FnTextToNumber(Evaluator& ev, const Node& call) {
  List value = Arg(ev, call, 0);
  if (value.type == Type::kNumber) return value;
  std::vector<double> out;
  for (const std::string& text : Texts(value)) {
    std::optional<double> number = LeadingNumber(text, ev.locale());
    if (!number) return List::Error("The value cannot be converted to a number");
    out.push_back(*number);
  }
  ev.Charge(out.size());
  return List::Numbers(std::move(out));
}

// @Left / @Right / @LeftBack / @RightBack share one shape: the second
// argument is a count or a text to find.
enum class Side { kLeft, kRight, kLeftBack, kRightBack };

template <Side kSide>
List FnSide(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  List how = Arg(ev, call, 1);
  if (how.type == Type::kNumber) {
    std::size_t n = Count(how.numbers[0]);
    return MapTexts(ev, source, [&](const std::string& text) {
      std::size_t length = CharCount(text);
      switch (kSide) {
        case Side::kLeft:
          return Substr(text, 0, n);
        case Side::kRight:
          return Substr(text, length - std::min(n, length), n);
        case Side::kLeftBack:
          return Substr(text, 0, length - std::min(n, length));
        case Side::kRightBack:
          return Substr(text, std::min(n, length), length);
      }
      return std::string();
    });
  }
  const std::string& what = Text1(how);
  return MapTexts(ev, source, [&](const std::string& text) {
    if (what.empty()) return std::string();
    std::size_t at =
        kSide == Side::kLeft || kSide == Side::kRight ? text.find(what) : text.rfind(what);
    if (at == std::string::npos) return std::string();
    if (kSide == Side::kLeft || kSide == Side::kLeftBack) return text.substr(0, at);
    return text.substr(at + what.size());
  });
}

List FnMiddle(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  List start = Arg(ev, call, 1);
  List end = Arg(ev, call, 2);
  if (start.type != Type::kNumber) Texts(start);
  if (end.type != Type::kNumber) Texts(end);
  return MapTexts(ev, source, [&](const std::string& text) -> std::string {
    // Byte positions of the anchor: where a positive count starts, and where
    // a negative count ends.
    std::size_t forward = 0, backward = 0;
    if (start.type == Type::kNumber) {
      double offset = std::trunc(start.numbers[0]);
      if (!(offset >= 0)) offset = 0;
      if (offset > static_cast<double>(CharCount(text))) return "";
      forward = backward = BytePos(text, static_cast<std::size_t>(offset));
    } else {
      const std::string& what = start.texts[0];
      std::size_t at = text.find(what);
      if (at == std::string::npos) return "";
      backward = at;
      forward = at + what.size();
    }
    if (end.type == Type::kNumber) {
      double count = std::trunc(end.numbers[0]);
      if (count >= 0) {
        std::string_view rest = std::string_view(text).substr(forward);
        return std::string(rest.substr(0, BytePos(rest, Count(count))));
      }
      std::size_t chars_before = CharCount(std::string_view(text).substr(0, backward));
      std::size_t take = std::min(chars_before, Count(-count));
      std::size_t from = BytePos(text, chars_before - take);
      return text.substr(from, backward - from);
    }
    const std::string& stop = end.texts[0];
    std::size_t at = stop.empty() ? std::string::npos : text.find(stop, forward);
    if (at == std::string::npos) return "";
    return text.substr(forward, at - forward);
  });
}

std::string TrimBlanks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool pending_blank = false;
  for (char c : text) {
    if (c == ' ') {
      pending_blank = !out.empty();
      continue;
    }
    if (pending_blank) out += ' ';
    pending_blank = false;
    out += c;
  }
  return out;
}

List FnTrim(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  std::vector<std::string> out;
  for (const std::string& text : Texts(source)) {
    std::string trimmed = TrimBlanks(text);
    // In a list, elements that are left empty go away.
    if (!trimmed.empty() || source.texts.size() == 1) out.push_back(std::move(trimmed));
  }
  ev.Charge(Bytes(out));
  return List::Texts(std::move(out));
}

List FnUpperCase(Evaluator& ev, const Node& call) {
  return MapTexts(ev, Arg(ev, call, 0), [](const std::string& t) { return UpperCase(t); });
}

List FnLowerCase(Evaluator& ev, const Node& call) {
  return MapTexts(ev, Arg(ev, call, 0), [](const std::string& t) { return LowerCase(t); });
}

std::string ProperCase(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool word_start = true;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = BytePos(std::string_view(text).substr(pos), 1) + pos;
    std::string_view ch = std::string_view(text).substr(pos, next - pos);
    // Any character but a letter, a digit or an apostrophe ends a word:
    // "3-digit code" reads "3-Digit Code", "o'neil" reads "O'neil".
    auto lead = static_cast<unsigned char>(ch[0]);
    bool blank = lead < 0x80 && !std::isalnum(lead) && ch != "'";
    out += word_start ? UpperCase(ch) : LowerCase(ch);
    word_start = blank;
    pos = next;
  }
  return out;
}

List FnProperCase(Evaluator& ev, const Node& call) {
  return MapTexts(ev, Arg(ev, call, 0), ProperCase);
}

enum class Match { kContains, kBegins, kEnds };

template <Match kMatch>
List FnMatch(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  List what = Arg(ev, call, 1);
  const std::vector<std::string>& texts = Texts(source);
  const std::vector<std::string>& subs = Texts(what);
  std::uint64_t work = 0;
  bool found = false;
  for (const std::string& text : texts) {
    for (const std::string& sub : subs) {
      work += text.size() + sub.size() + 1;
      if (kMatch == Match::kContains) {
        found = text.find(sub) != std::string::npos;
      } else if (kMatch == Match::kBegins) {
        found = text.compare(0, sub.size(), sub) == 0 && sub.size() <= text.size();
      } else {
        found = sub.size() <= text.size() &&
                text.compare(text.size() - sub.size(), sub.size(), sub) == 0;
      }
      if (found) break;
    }
    if (found) break;
  }
  ev.Charge(work);
  return List::Bool(found);
}

List FnLength(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  std::vector<double> out;
  for (const std::string& text : Texts(source)) out.push_back(static_cast<double>(CharCount(text)));
  ev.Charge(out.size());
  return List::Numbers(std::move(out));
}

List FnElements(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  // A single empty text is no value at all.
  if (source.type == Type::kText && source.texts.size() == 1 && source.texts[0].empty()) {
    return List::Number(0);
  }
  return List::Number(static_cast<double>(source.Size()));
}

List FnCount(Evaluator& ev, const Node& call) {
  return List::Number(static_cast<double>(Arg(ev, call, 0).Size()));
}

List FnSubset(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  double n = std::trunc(Number1(Arg(ev, call, 1)));
  if (n == 0) return List::Error("The second argument to @Subset must not be zero");
  std::size_t size = source.Size();
  std::size_t take = std::min(size, Count(std::fabs(n)));
  std::size_t from = n > 0 ? 0 : size - take;
  List out;
  out.type = source.type;
  if (source.type == Type::kText) {
    out.texts.assign(source.texts.begin() + static_cast<std::ptrdiff_t>(from),
                     source.texts.begin() + static_cast<std::ptrdiff_t>(from + take));
  } else {
    out.numbers.assign(source.numbers.begin() + static_cast<std::ptrdiff_t>(from),
                       source.numbers.begin() + static_cast<std::ptrdiff_t>(from + take));
  }
  return out;
}

List FnImplode(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  std::string separator = " ";
  if (HasArg(call, 1)) separator = Text1(Arg(ev, call, 1));
  const std::vector<std::string>& texts = Texts(source);
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += separator;
    out += texts[i];
    ev.Charge(texts[i].size() + separator.size());
  }
  return List::Text(std::move(out));
}

List FnExplode(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  std::string separators = " ,;";
  bool include_empties = false, newline_separates = true;
  if (HasArg(call, 1)) separators = Text1(Arg(ev, call, 1));
  if (HasArg(call, 2)) include_empties = IsTrue(Arg(ev, call, 2));
  if (HasArg(call, 3)) newline_separates = IsTrue(Arg(ev, call, 3));
  if (newline_separates) separators += "\r\n";
  std::vector<std::string> out;
  for (const std::string& text : Texts(source)) {
    std::string current;
    bool after_cr = false;
    for (char c : text) {
      if (separators.find(c) != std::string::npos) {
        // CR LF is one line break.
        if (c == '\n' && after_cr && newline_separates) {
          after_cr = false;
          continue;
        }
        after_cr = c == '\r';
        if (include_empties || !current.empty()) out.push_back(std::move(current));
        current.clear();
        if (out.size() > kMaxListElements) return ev.Checked(List::Texts(std::move(out)));
        continue;
      }
      after_cr = false;
      current += c;
    }
    if (include_empties || !current.empty()) out.push_back(std::move(current));
  }
  ev.Charge(Bytes(out));
  return ev.Checked(List::Texts(std::move(out)));
}

List FnWord(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  std::string separator = Text1(Arg(ev, call, 1));
  double n = std::trunc(Number1(Arg(ev, call, 2)));
  if (n == 0) n = 1;
  return MapTexts(ev, source, [&](const std::string& text) -> std::string {
    std::vector<std::string_view> words;
    std::string_view rest = text;
    if (separator.empty()) {
      words.push_back(rest);
    } else {
      while (true) {
        std::size_t at = rest.find(separator);
        words.push_back(rest.substr(0, at));
        if (at == std::string_view::npos) break;
        rest = rest.substr(at + separator.size());
      }
    }
    double count = static_cast<double>(words.size());
    if (n > count || -n > count) return "";
    std::size_t index =
        n > 0 ? static_cast<std::size_t>(n) - 1 : words.size() - static_cast<std::size_t>(-n);
    return std::string(words[index]);
  });
}

List FnReplaceSubstring(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  List from = Arg(ev, call, 1);
  List to = Arg(ev, call, 2);
  const std::vector<std::string>& froms = Texts(from);
  const std::vector<std::string>& tos = Texts(to);
  return MapTexts(ev, source, [&](const std::string& text) {
    // Each pair in turn scans what the earlier pairs left, so
    // "first" -> "second" -> "third" ends as "third"; within one pass the
    // replaced text is not searched again.
    std::string current = text;
    for (std::size_t i = 0; i < froms.size(); ++i) {
      const std::string& f = froms[i];
      if (f.empty()) continue;
      // A shorter replacement list repeats its last element.
      const std::string& t = tos[std::min(i, tos.size() - 1)];
      std::string out;
      std::size_t pos = 0;
      while (true) {
        std::size_t at = current.find(f, pos);
        ev.Charge((at == std::string::npos ? current.size() : at) - pos + 1);
        if (at == std::string::npos) break;
        out.append(current, pos, at - pos);
        out += t;
        ev.Charge(t.size());
        if (out.size() > kMaxWork)
          Fail("The formula needs too much memory or time and was stopped");
        pos = at + f.size();
      }
      out.append(current, pos, std::string::npos);
      current = std::move(out);
    }
    return current;
  });
}

bool SameElement(const List& a, std::size_t i, const List& b, std::size_t j) {
  if (a.type == Type::kText) return a.texts[i] == b.texts[j];
  return a.numbers[i] == b.numbers[j];
}

List FnReplace(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  List from = Arg(ev, call, 1);
  List to = Arg(ev, call, 2);
  if (from.type != source.type) Fail(kTextExpected);
  if (to.type != source.type) Fail(kTextExpected);
  List out = source;
  ev.Charge(source.Size() * from.Size());
  for (std::size_t i = 0; i < source.Size(); ++i) {
    for (std::size_t j = 0; j < from.Size(); ++j) {
      if (!SameElement(source, i, from, j)) continue;
      // A "from" without a matching "to" is replaced by the empty text.
      if (j < to.Size()) {
        if (out.type == Type::kText) {
          out.texts[i] = to.texts[j];
        } else {
          out.numbers[i] = to.numbers[j];
        }
      } else if (out.type == Type::kText) {
        out.texts[i].clear();
      }
      break;
    }
  }
  return out;
}

bool Contains(const List& list, const List& value, std::size_t i) {
  for (std::size_t j = 0; j < list.Size(); ++j) {
    if (SameElement(value, i, list, j)) return true;
  }
  return false;
}

template <bool kMember>
List FnMember(Evaluator& ev, const Node& call) {
  List value = Arg(ev, call, 0);
  List list = Arg(ev, call, 1);
  if (value.type != list.type) Fail(value.type == Type::kText ? kTextExpected : kNumberExpected);
  ev.Charge(value.Size() * list.Size());
  for (std::size_t i = 0; i < value.Size(); ++i) {
    // @IsMember: all of them are in the list; @IsNotMember: none is.
    if (Contains(list, value, i) != kMember) return List::Bool(false);
  }
  return List::Bool(true);
}

// ---------------------------------------------------------------- names

struct NameParts {
  bool hierarchical = false;
  std::string common;
  std::vector<std::string> units;  // OU1 first (the one next to the common name)
  std::string organization;
  std::string country;
};

std::vector<std::string> SplitSlash(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find('/', start);
    parts.push_back(
        Trim(text.substr(start, at == std::string::npos ? std::string::npos : at - start)));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

NameParts ParseName(const std::string& name) {
  NameParts parts;
  if (name.find('/') == std::string::npos && name.find('=') == std::string::npos) {
    parts.common = name;
    return parts;
  }
  parts.hierarchical = true;
  std::vector<std::string> pieces = SplitSlash(name);
  if (name.find('=') != std::string::npos) {
    for (const std::string& piece : pieces) {
      std::size_t eq = piece.find('=');
      std::string key = eq == std::string::npos ? "" : UpperCase(Trim(piece.substr(0, eq)));
      std::string value = eq == std::string::npos ? piece : Trim(piece.substr(eq + 1));
      if (key == "CN" || (key.empty() && parts.common.empty())) {
        parts.common = value;
      } else if (key == "OU") {
        parts.units.push_back(value);
      } else if (key == "O") {
        parts.organization = value;
      } else if (key == "C") {
        parts.country = value;
      }
    }
    return parts;
  }
  // Abbreviated: common name first, organisation last, a two-letter country
  // code after it when there are three parts or more.
  parts.common = pieces.front();
  std::size_t last = pieces.size() - 1;
  if (pieces.size() >= 3 && pieces[last].size() == 2) {
    parts.country = pieces[last];
    --last;
  }
  if (last >= 1) {
    parts.organization = pieces[last];
    for (std::size_t i = 1; i < last; ++i) parts.units.push_back(pieces[i]);
  }
  return parts;
}

std::string Join(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    if (!out.empty()) out += "/";
    out += piece;
  }
  return out;
}

std::string NameAs(const std::string& keyword, const std::string& name) {
  NameParts parts = ParseName(name);
  if (keyword == "[CN]") return parts.common;
  if (keyword == "[O]") return parts.organization;
  if (keyword == "[C]") return parts.country;
  if (keyword.size() == 5 && keyword.compare(0, 3, "[OU") == 0 && keyword[3] >= '1' &&
      keyword[3] <= '4' && keyword[4] == ']') {
    std::size_t index = static_cast<std::size_t>(keyword[3] - '1');
    return index < parts.units.size() ? parts.units[index] : "";
  }
  if (!parts.hierarchical) {
    if (keyword == "[ABBREVIATE]" || keyword == "[CANONICALIZE]") return name;
    if (keyword == "[HIERARCHYONLY]") return "";
  }
  if (keyword == "[ABBREVIATE]") {
    std::vector<std::string> pieces{parts.common};
    pieces.insert(pieces.end(), parts.units.begin(), parts.units.end());
    pieces.push_back(parts.organization);
    pieces.push_back(parts.country);
    return Join(pieces);
  }
  if (keyword == "[CANONICALIZE]" || keyword == "[HIERARCHYONLY]") {
    std::vector<std::string> pieces;
    if (keyword == "[CANONICALIZE]" && !parts.common.empty())
      pieces.push_back("CN=" + parts.common);
    for (const std::string& unit : parts.units) pieces.push_back("OU=" + unit);
    if (!parts.organization.empty()) pieces.push_back("O=" + parts.organization);
    if (!parts.country.empty()) pieces.push_back("C=" + parts.country);
    return Join(pieces);
  }
  Fail("Unknown keyword for @Name: " + keyword);
}

List FnName(Evaluator& ev, const Node& call) {
  List keyword = Arg(ev, call, 0);
  std::string action = Keyword(keyword, 0);
  List names = Arg(ev, call, 1);
  return MapTexts(ev, names, [&](const std::string& name) { return NameAs(action, name); });
}

List FnUserName(Evaluator& ev, const Node& call) {
  if (HasArg(call, 0) && Number1(Arg(ev, call, 0)) != 0) return List::Text("");
  return List::Text(ev.context().user_name);
}

// ---------------------------------------------------------------- dates

double Now(Evaluator& ev) {
  if (!ev.context().clock) Fail("The formula needs the clock, and none was given");
  return ev.context().clock->Now().serial;
}

double DatePart(double serial) { return std::trunc(serial); }

List FnNow(Evaluator& ev, const Node&) { return List::Time(Now(ev)); }
List FnToday(Evaluator& ev, const Node&) { return List::Time(DatePart(Now(ev))); }
List FnYesterday(Evaluator& ev, const Node&) { return List::Time(DatePart(Now(ev)) - 1); }
List FnTomorrow(Evaluator& ev, const Node&) { return List::Time(DatePart(Now(ev)) + 1); }

int Int(double n) {
  if (!(n > -1e6 && n < 1e6)) Fail("The date is out of range");
  return static_cast<int>(std::trunc(n));
}

List CheckedTime(DateTime value) {
  // From 1 January 1 to 31 December 9999.
  if (!(value.serial >= -693593.0 && value.serial < 2958466.0)) {
    Fail("The date is out of range");
  }
  return List::Time(value.serial);
}

List FnDate(Evaluator& ev, const Node& call) {
  List first = Arg(ev, call, 0);
  if (call.children.size() == 1) {
    std::vector<double> out;
    for (double serial : Times(first)) out.push_back(DatePart(serial));
    return List::Times(std::move(out));
  }
  if (call.children.size() != 3 && call.children.size() != 6) {
    Fail("@Date takes a time-date, or three or six numbers");
  }
  CivilDateTime civil;
  civil.year = Int(Number1(first));
  civil.month = Int(Number1(Arg(ev, call, 1)));
  civil.day = Int(Number1(Arg(ev, call, 2)));
  if (call.children.size() == 6) {
    // The time parts are read but left out: @Date gives the date only.
    for (std::size_t i = 3; i < 6; ++i) Int(Number1(Arg(ev, call, i)));
  }
  return CheckedTime(MakeDateTime(civil));
}

enum class Part { kYear, kMonth, kDay, kHour, kMinute, kSecond, kWeekday };

template <Part kPart>
List FnDatePart(Evaluator& ev, const Node& call) {
  List value = Arg(ev, call, 0);
  std::vector<double> out;
  for (double serial : Times(value)) {
    CivilDateTime civil = SplitDateTime(DateTime{serial});
    switch (kPart) {
      case Part::kYear:
        out.push_back(civil.year);
        break;
      case Part::kMonth:
        out.push_back(civil.month);
        break;
      case Part::kDay:
        out.push_back(civil.day);
        break;
      case Part::kHour:
        out.push_back(civil.hour);
        break;
      case Part::kMinute:
        out.push_back(civil.minute);
        break;
      case Part::kSecond:
        out.push_back(civil.second);
        break;
      case Part::kWeekday: {
        // Serial 0 (30 December 1899) was a Saturday; Sunday is 1.
        long long days = static_cast<long long>(std::floor(serial));
        out.push_back(static_cast<double>(((days + 6) % 7 + 7) % 7 + 1));
        break;
      }
    }
  }
  ev.Charge(out.size());
  return List::Numbers(std::move(out));
}

List FnAdjust(Evaluator& ev, const Node& call) {
  List value = Arg(ev, call, 0);
  std::array<int, 6> by{};
  for (std::size_t i = 0; i < 6; ++i) by[i] = Int(Number1(Arg(ev, call, i + 1)));
  std::vector<double> out;
  for (double serial : Times(value)) {
    // Seconds, minutes, hours and days first, then months, then years:
    // 06/30/95 adjusted by 2 years, 2 months and 2 days is 09/02/97.
    CivilDateTime civil = SplitDateTime(DateTime{serial});
    civil.day += by[2];
    civil.hour += by[3];
    civil.minute += by[4];
    civil.second += by[5];
    civil = SplitDateTime(DateTime{CheckedTime(MakeDateTime(civil)).numbers[0]});
    civil.month += by[1];
    civil = SplitDateTime(DateTime{CheckedTime(MakeDateTime(civil)).numbers[0]});
    civil.year += by[0];
    out.push_back(CheckedTime(MakeDateTime(civil)).numbers[0]);
  }
  return List::Times(std::move(out));
}

FormulaDocument& Document(Evaluator& ev) {
  if (!ev.context().document) Fail("The formula needs a document, and there is none");
  return *ev.context().document;
}

List FnCreated(Evaluator& ev, const Node&) { return List::Time(Document(ev).Created().serial); }
List FnModified(Evaluator& ev, const Node&) { return List::Time(Document(ev).Modified().serial); }
List FnUniversalId(Evaluator& ev, const Node&) { return List::Text(Document(ev).UniversalId()); }

List FnNoteId(Evaluator& ev, const Node&) {
  std::string id = Document(ev).NoteId();
  if (id.size() >= 2 && (id.compare(0, 2, "NT") == 0 || id.compare(0, 2, "nt") == 0)) {
    return List::Text(UpperCase(id));
  }
  if (id.size() < 8) id = std::string(8 - id.size(), '0') + id;
  return List::Text("NT" + UpperCase(id));
}

// ---------------------------------------------------------------- fields and lists

List FnIsAvailable(Evaluator& ev, const Node& call) {
  return List::Bool(ev.FieldAvailable(call.children[0].slot));
}

List FnIsUnavailable(Evaluator& ev, const Node& call) {
  return List::Bool(!ev.FieldAvailable(call.children[0].slot));
}

List FnUnique(Evaluator& ev, const Node& call) {
  if (!HasArg(call, 0)) {
    // A new unique text: the user's initials and a stamp of the moment.
    static std::atomic<unsigned long long> counter{0};
    std::string common = NameAs("[CN]", ev.context().user_name);
    std::string prefix;
    for (char c : common) {
      if (std::isalpha(static_cast<unsigned char>(c)) && prefix.size() < 4) {
        prefix += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
    }
    while (prefix.size() < 4) prefix += 'X';
    auto stamp = static_cast<unsigned long long>(std::fabs(Now(ev)) * kSecondsPerDay * 100.0);
    stamp = stamp * 1315423911ull + counter.fetch_add(1) * 2654435761ull;
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string tail;
    for (int i = 0; i < 6; ++i) {
      tail += kDigits[stamp % 36];
      stamp /= 36;
    }
    return List::Text(prefix + "-" + tail);
  }
  List source = Arg(ev, call, 0);
  List out;
  out.type = source.type;
  ev.Charge(source.Size());
  if (source.type == Type::kText) {
    std::unordered_set<std::string> seen;
    for (const std::string& text : source.texts) {
      if (seen.insert(text).second) out.texts.push_back(text);
    }
  } else {
    std::unordered_set<double> seen;
    for (double n : source.numbers) {
      if (seen.insert(n).second) out.numbers.push_back(n);
    }
  }
  return out;
}

// ---------------------------------------------------------------- numbers

template <bool kMin>
List FnMinMax(Evaluator& ev, const Node& call) {
  List first = Arg(ev, call, 0);
  if (first.type != Type::kNumber && first.type != Type::kTime) Fail(kNumberExpected);
  auto pick = [](double a, double b) { return kMin ? std::min(a, b) : std::max(a, b); };
  if (call.children.size() == 1) {
    double best = first.numbers[0];
    for (double n : first.numbers) best = pick(best, n);
    List out = first;
    out.numbers.assign(1, best);
    return out;
  }
  List second = Arg(ev, call, 1);
  if (second.type != first.type) Fail(kNumberExpected);
  std::size_t n = std::max(first.Size(), second.Size());
  List out;
  out.type = first.type;
  for (std::size_t k = 0; k < n; ++k) {
    out.numbers.push_back(pick(first.numbers[std::min(k, first.Size() - 1)],
                               second.numbers[std::min(k, second.Size() - 1)]));
  }
  ev.Charge(n);
  return out;
}

List FnSum(Evaluator& ev, const Node& call) {
  double sum = 0;
  for (std::size_t i = 0; i < call.children.size(); ++i) {
    List value = Arg(ev, call, i);
    for (double n : Numbers(value)) sum += n;
  }
  return List::Number(sum);
}

List FnAbs(Evaluator& ev, const Node& call) {
  return MapNumbers(ev, Arg(ev, call, 0), [](double n) { return std::fabs(n); });
}

List FnInteger(Evaluator& ev, const Node& call) {
  return MapNumbers(ev, Arg(ev, call, 0), [](double n) { return std::trunc(n); });
}

List FnRound(Evaluator& ev, const Node& call) {
  List value = Arg(ev, call, 0);
  double factor = 1;
  if (HasArg(call, 1)) factor = Number1(Arg(ev, call, 1));
  if (factor == 0) factor = 1;
  return MapNumbers(ev, value, [&](double n) { return std::round(n / factor) * factor; });
}

// ---------------------------------------------------------------- environment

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

// ---------------------------------------------------------------- arithmetic

template <typename F>
List PairLists(Evaluator& ev, const List& a, const List& b, F f) {
  const std::vector<double>& x = Numbers(a);
  const std::vector<double>& y = Numbers(b);
  std::size_t n = std::max(x.size(), y.size());
  std::vector<double> out;
  out.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    out.push_back(f(x[std::min(k, x.size() - 1)], y[std::min(k, y.size() - 1)]));
  }
  ev.Charge(n);
  return List::Numbers(std::move(out));
}

template <typename F>
List PairNumbers(Evaluator& ev, const Node& call, F f) {
  List a = Arg(ev, call, 0);
  List b = Arg(ev, call, 1);
  return PairLists(ev, a, b, f);
}

double Finite(double value) {
  if (!std::isfinite(value)) Fail("The result is out of range");
  return value;
}

List FnModulo(Evaluator& ev, const Node& call) {
  List numbers = Arg(ev, call, 0);
  List divisors = Arg(ev, call, 1);
  for (double d : Numbers(divisors)) {
    // A zero divisor makes the result an error value.
    if (d == 0) return List::Error("Division by zero");
  }
  // The remainder keeps the sign of the number divided.
  return PairLists(ev, numbers, divisors, [](double n, double d) { return std::fmod(n, d); });
}

List FnPower(Evaluator& ev, const Node& call) {
  List base = Arg(ev, call, 0);
  List exponent = Arg(ev, call, 1);
  Numbers(base);
  Numbers(exponent);
  try {
    return PairLists(ev, base, exponent, [](double b, double e) {
      if (b < 0 && e != std::trunc(e)) Fail("The result is out of range");
      return Finite(std::pow(b, e));
    });
  } catch (const EvalFailure& failure) {
    // A result outside the numbers is an error value, as for @Sqrt.
    return List::Error(failure.message);
  }
}

template <double (*kMath)(double)>
List FnMath(Evaluator& ev, const Node& call) {
  List value = Arg(ev, call, 0);
  try {
    return MapNumbers(ev, value, [](double n) { return Finite(kMath(n)); });
  } catch (const EvalFailure& failure) {
    // A number outside the function's domain gives an error value.
    if (value.type != Type::kNumber) throw;
    return List::Error(failure.message);
  }
}

double SqrtOf(double n) {
  if (n < 0) Fail("Cannot take the square root of a negative number");
  return std::sqrt(n);
}
double LnOf(double n) {
  if (n <= 0) Fail("Cannot take the logarithm of zero or a negative number");
  return std::log(n);
}
double LogOf(double n) {
  if (n <= 0) Fail("Cannot take the logarithm of zero or a negative number");
  return std::log10(n);
}
double ExpOf(double n) { return std::exp(n); }
double SinOf(double n) { return std::sin(n); }
double CosOf(double n) { return std::cos(n); }
double TanOf(double n) { return std::tan(n); }
double ATanOf(double n) { return std::atan(n); }
double ASinOf(double n) {
  if (n < -1 || n > 1) Fail("The value is out of range for @ASin");
  return std::asin(n);
}
double ACosOf(double n) {
  if (n < -1 || n > 1) Fail("The value is out of range for @ACos");
  return std::acos(n);
}
double SignOf(double n) { return n > 0 ? 1.0 : n < 0 ? -1.0 : 0.0; }

List FnATan2(Evaluator& ev, const Node& call) {
  return PairNumbers(ev, call, [](double x, double y) { return std::atan2(y, x); });
}

List FnPi(Evaluator&, const Node&) { return List::Number(3.14159265358979323846); }

List FnRandom(Evaluator& ev, const Node&) {
  // A fresh number in [0, 1) on every call, seeded from the clock.
  static std::atomic<std::uint64_t> state{0};
  std::uint64_t seed = state.load();
  if (seed == 0) seed = static_cast<std::uint64_t>(std::fabs(Now(ev)) * 1e6) | 1u;
  seed ^= seed << 13;
  seed ^= seed >> 7;
  seed ^= seed << 17;
  state.store(seed);
  return List::Number(static_cast<double>(seed >> 11) / 9007199254740992.0);
}

List FnFloatEq(Evaluator& ev, const Node& call) {
  double a = Number1(Arg(ev, call, 0));
  double b = Number1(Arg(ev, call, 1));
  double epsilon = HasArg(call, 2) ? Number1(Arg(ev, call, 2)) : 0.0001;
  return List::Bool(std::fabs(a - b) < epsilon);
}

// ---------------------------------------------------------------- more text

// IBM code page 850, 128 to 255.
const char* const kCodePage850[128] = {
    "Ç",        "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É",        "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "ø", "£", "Ø", "×", "ƒ",
    "á",        "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "®", "¬", "½", "¼", "¡", "«", "»",
    "░",        "▒", "▓", "│", "┤", "Á", "Â", "À", "©", "╣", "║", "╗", "╝", "¢", "¥", "┐",
    "└",        "┴", "┬", "├", "─", "┼", "ã", "Ã", "╚", "╔", "╩", "╦", "╠", "═", "╬", "¤",
    "ð",        "Ð", "Ê", "Ë", "È", "ı", "Í", "Î", "Ï", "┘", "┌", "█", "▄", "¦", "Ì", "▀",
    "Ó",        "ß", "Ô", "Ò", "õ", "Õ", "µ", "þ", "Þ", "Ú", "Û", "Ù", "ý", "Ý", "¯", "´",
    "\xC2\xAD", "±", "‗", "¾", "¶", "§", "÷", "¸", "°", "¨", "·", "¹", "³", "²", "■", "\xC2\xA0",
};

List FnChar(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  const std::vector<double>& codes = Numbers(source);
  std::vector<std::string> out;
  for (double code : codes) {
    double whole = std::trunc(code);
    if (!(whole >= 0 && whole <= 255)) {
      out.emplace_back();
    } else if (whole < 128) {
      out.emplace_back(1, static_cast<char>(static_cast<int>(whole)));
    } else {
      out.emplace_back(kCodePage850[static_cast<int>(whole) - 128]);
    }
  }
  ev.Charge(Bytes(out));
  return List::Texts(std::move(out));
}

List FnRepeat(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  double times = std::trunc(Number1(Arg(ev, call, 1)));
  std::optional<std::size_t> limit;
  if (HasArg(call, 2)) limit = Count(Number1(Arg(ev, call, 2)));
  return MapTexts(ev, source, [&](const std::string& text) {
    std::string out;
    std::size_t n = Count(times);
    std::size_t chars = CharCount(text);
    // Notes makes no text longer than 1,024 characters here.
    std::size_t wanted = chars * std::min<std::size_t>(n, 1024);
    wanted = std::min<std::size_t>(wanted, 1024);
    if (limit) wanted = std::min(wanted, *limit);
    ev.Charge(wanted);
    for (std::size_t i = 0; i < n && CharCount(out) < wanted && !text.empty(); ++i) out += text;
    if (CharCount(out) > wanted) out = Substr(out, 0, wanted);
    return out;
  });
}

// Splits UTF-8 text into characters.
std::vector<std::string_view> Chars(std::string_view text) {
  std::vector<std::string_view> chars;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos + BytePos(text.substr(pos), 1);
    chars.push_back(text.substr(pos, next - pos));
    pos = next;
  }
  return chars;
}

// One element of a compiled @Like or @Matches pattern.
struct MatchPiece {
  enum Kind { kChar, kAny, kStar, kSet } kind = kChar;
  std::string ch;                                           // kChar
  bool fold = false;                                        // kChar: without regard to case
  std::vector<std::pair<std::string, std::string>> ranges;  // kSet
  bool negated = false;                                     // kSet
  bool repeated = false;                                    // +X: any number of X
};

bool PieceMatches(const MatchPiece& piece, std::string_view c) {
  switch (piece.kind) {
    case MatchPiece::kAny:
    case MatchPiece::kStar:
      return true;
    case MatchPiece::kChar:
      return piece.fold ? LowerCase(c) == piece.ch : c == piece.ch;
    case MatchPiece::kSet: {
      bool in = false;
      for (const auto& range : piece.ranges) {
        if (c >= std::string_view(range.first) && c <= std::string_view(range.second)) in = true;
      }
      return in != piece.negated;
    }
  }
  return false;
}

// Whether the whole text matches the pieces. The positions the pattern can
// have reached are carried from piece to piece, so the work is text length
// times pattern length and nothing recurses.
bool MatchPieces(const std::vector<std::string_view>& s, const std::vector<MatchPiece>& pieces,
                 Evaluator& ev) {
  ev.Charge((s.size() + 1) * (pieces.size() + 1));
  std::vector<char> reached(s.size() + 1, 0), next(s.size() + 1, 0);
  reached[0] = 1;
  for (const MatchPiece& piece : pieces) {
    std::fill(next.begin(), next.end(), 0);
    if (piece.kind == MatchPiece::kStar || piece.repeated) {
      // Zero or more characters that the piece matches.
      for (std::size_t i = 0; i <= s.size(); ++i) {
        next[i] = reached[i] || (i > 0 && next[i - 1] && PieceMatches(piece, s[i - 1]));
      }
    } else {
      for (std::size_t i = 0; i < s.size(); ++i) {
        if (reached[i] && PieceMatches(piece, s[i])) next[i + 1] = 1;
      }
    }
    reached.swap(next);
  }
  return reached[s.size()] != 0;
}

// @Like: % any run, _ one character, the escape character before either
// takes it literally; case matters.
std::vector<MatchPiece> CompileLike(const std::vector<std::string_view>& p,
                                    const std::string& escape) {
  std::vector<MatchPiece> pieces;
  for (std::size_t j = 0; j < p.size(); ++j) {
    MatchPiece piece;
    if (!escape.empty() && p[j] == escape && j + 1 < p.size()) {
      piece.ch = std::string(p[++j]);
    } else if (p[j] == "%") {
      piece.kind = MatchPiece::kStar;
    } else if (p[j] == "_") {
      piece.kind = MatchPiece::kAny;
    } else {
      piece.ch = std::string(p[j]);
    }
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

List FnLike(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  List pattern = Arg(ev, call, 1);
  std::string escape;
  if (HasArg(call, 2)) escape = Substr(Text1(Arg(ev, call, 2)), 0, 1);
  std::vector<std::vector<MatchPiece>> patterns;
  for (const std::string& p : Texts(pattern)) patterns.push_back(CompileLike(Chars(p), escape));
  // Any element of the text like any of the patterns.
  for (const std::string& text : Texts(source)) {
    std::vector<std::string_view> s = Chars(text);
    for (const std::vector<MatchPiece>& pieces : patterns) {
      if (MatchPieces(s, pieces, ev)) return List::Bool(true);
    }
  }
  return List::Bool(false);
}

// @Matches: ? one character, * any run, {set} one of (ranges a-z, ! for
// none of), +X any number of X, \X the character X; a leading ! negates the
// pattern, and | and & join patterns. Simple characters match without regard
// to case; characters in braces match exactly.
std::vector<MatchPiece> CompileMatch(const std::vector<std::string_view>& p) {
  std::vector<MatchPiece> pieces;
  std::size_t j = 0;
  while (j < p.size()) {
    MatchPiece piece;
    if (p[j] == "+" && j + 1 < p.size()) {
      piece.repeated = true;
      ++j;
    }
    if (p[j] == "\\" && j + 1 < p.size()) {
      piece.ch = LowerCase(p[j + 1]);
      piece.fold = true;
      j += 2;
    } else if (p[j] == "?") {
      piece.kind = MatchPiece::kAny;
      ++j;
    } else if (p[j] == "*") {
      piece.kind = MatchPiece::kStar;
      ++j;
    } else if (p[j] == "{") {
      piece.kind = MatchPiece::kSet;
      ++j;
      if (j < p.size() && p[j] == "!") {
        piece.negated = true;
        ++j;
      }
      while (j < p.size() && p[j] != "}") {
        std::string from(p[j]);
        std::string to = from;
        if (j + 2 < p.size() && p[j + 1] == "-" && p[j + 2] != "}") {
          to = std::string(p[j + 2]);
          j += 2;
        }
        piece.ranges.emplace_back(from, to);
        ++j;
      }
      if (j < p.size()) ++j;  // }
    } else {
      piece.ch = LowerCase(p[j]);
      piece.fold = true;
      ++j;
    }
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

// Splits a pattern at a joiner (| or &) outside braces and escapes.
std::vector<std::vector<std::string_view>> SplitPattern(const std::vector<std::string_view>& p,
                                                        std::string_view joiner) {
  std::vector<std::vector<std::string_view>> parts(1);
  int depth = 0;
  for (std::size_t j = 0; j < p.size(); ++j) {
    if (p[j] == "\\" && j + 1 < p.size()) {
      parts.back().push_back(p[j]);
      parts.back().push_back(p[++j]);
      continue;
    }
    if (p[j] == "{") ++depth;
    if (p[j] == "}" && depth > 0) --depth;
    if (depth == 0 && p[j] == joiner) {
      parts.emplace_back();
      continue;
    }
    parts.back().push_back(p[j]);
  }
  return parts;
}

bool MatchesPattern(const std::vector<std::string_view>& text, const std::string& pattern,
                    Evaluator& ev) {
  // Alternatives joined by |, each made of patterns joined by & that must
  // all match.
  for (const auto& alternative : SplitPattern(Chars(pattern), "|")) {
    bool all = true;
    for (auto part : SplitPattern(alternative, "&")) {
      bool negate = !part.empty() && part[0] == "!";
      if (negate) part.erase(part.begin());
      if (MatchPieces(text, CompileMatch(part), ev) == negate) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

List FnMatches(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  List pattern = Arg(ev, call, 1);
  for (const std::string& text : Texts(source)) {
    std::vector<std::string_view> s = Chars(text);
    for (const std::string& p : Texts(pattern)) {
      if (MatchesPattern(s, p, ev)) return List::Bool(true);
    }
  }
  return List::Bool(false);
}

// Options of @Compare and @Sort.
struct Collation {
  bool case_sensitive = true;
  bool accent_sensitive = true;
  bool descending = false;
  bool custom = false;
};

Collation ReadCollation(const List& options, std::string_view function) {
  Collation collation;
  for (std::size_t i = 0; i < options.Size(); ++i) {
    std::string option = Keyword(options, i);
    if (option == "[DESCENDING]") {
      collation.descending = true;
    } else if (option == "[ASCENDING]") {
      collation.descending = false;
    } else if (option == "[CASEINSENSITIVE]") {
      collation.case_sensitive = false;
    } else if (option == "[CASESENSITIVE]") {
      collation.case_sensitive = true;
    } else if (option == "[ACCENTINSENSITIVE]") {
      collation.accent_sensitive = false;
    } else if (option == "[ACCENTSENSITIVE]") {
      collation.accent_sensitive = true;
    } else if (option == "[CUSTOMSORT]") {
      collation.custom = true;
    } else if (option == "[PITCHSENSITIVE]" || option == "[PITCHINSENSITIVE]" || option.empty()) {
      // Pitch matters only for Asian characters, which we collate by code.
    } else {
      Fail("Unsupported keyword for @" + std::string(function) + ": " + option);
    }
  }
  return collation;
}

List FnCompare(Evaluator& ev, const Node& call) {
  List left = Arg(ev, call, 0);
  List right = Arg(ev, call, 1);
  Collation collation;
  if (HasArg(call, 2)) collation = ReadCollation(Arg(ev, call, 2), "Compare");
  const std::vector<std::string>& a = Texts(left);
  const std::vector<std::string>& b = Texts(right);
  std::size_t n = std::max(a.size(), b.size());
  std::vector<double> out;
  for (std::size_t k = 0; k < n; ++k) {
    const std::string& x = a[std::min(k, a.size() - 1)];
    const std::string& y = b[std::min(k, b.size() - 1)];
    ev.Charge(1 + std::min(x.size(), y.size()));
    out.push_back(CompareTextAs(x, y, collation.case_sensitive, collation.accent_sensitive));
  }
  return List::Numbers(std::move(out));
}

List FnMemberPosition(Evaluator& ev, const Node& call) {
  List value = Arg(ev, call, 0);
  List list = Arg(ev, call, 1);
  if (value.type != list.type) Fail(value.type == Type::kText ? kTextExpected : kNumberExpected);
  ev.Charge(list.Size());
  for (std::size_t j = 0; j < list.Size(); ++j) {
    if (SameElement(value, 0, list, j)) return List::Number(static_cast<double>(j + 1));
  }
  return List::Number(0);
}

List FnKeywords(Evaluator& ev, const Node& call) {
  List text = Arg(ev, call, 0);
  List keywords = Arg(ev, call, 1);
  std::string separators = "?. ,!;:[](){}\"<>";
  if (HasArg(call, 2)) separators = Text1(Arg(ev, call, 2));
  const std::vector<std::string>& texts = Texts(text);
  std::vector<std::string> out;
  if (separators.empty()) {
    // No separators: any run of characters that is a keyword counts.
    for (const std::string& keyword : Texts(keywords)) {
      for (const std::string& t : texts) {
        ev.Charge(t.size() + keyword.size());
        if (!keyword.empty() && t.find(keyword) != std::string::npos) {
          out.push_back(keyword);
          break;
        }
      }
    }
  } else {
    // The words of the text; a keyword must match one exactly.
    std::unordered_set<std::string> words;
    for (const std::string& t : texts) {
      std::string word;
      for (char c : t) {
        if (separators.find(c) != std::string::npos) {
          if (!word.empty()) words.insert(word);
          word.clear();
        } else {
          word += c;
        }
      }
      if (!word.empty()) words.insert(word);
    }
    ev.Charge(words.size());
    for (const std::string& keyword : Texts(keywords)) {
      if (words.count(keyword)) out.push_back(keyword);
    }
  }
  ev.Charge(Bytes(out));
  return List::Texts(std::move(out));
}

// @MiddleBack: the anchor is found from the right.
List FnMiddleBack(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  List start = Arg(ev, call, 1);
  List end = Arg(ev, call, 2);
  if (start.type != Type::kNumber) Texts(start);
  if (end.type != Type::kNumber) Texts(end);
  return MapTexts(ev, source, [&](const std::string& text) -> std::string {
    std::size_t length = CharCount(text);
    std::size_t forward = 0, backward = 0;  // byte positions
    if (start.type == Type::kNumber) {
      // Counted from the right, the end of the text being the first position.
      double offset = std::trunc(start.numbers[0]);
      if (!(offset >= 1) || offset > static_cast<double>(length + 1)) return "";
      std::size_t anchor = length + 1 - static_cast<std::size_t>(offset);
      forward = backward = BytePos(text, anchor);
    } else {
      const std::string& what = start.texts[0];
      std::size_t at = what.empty() ? std::string::npos : text.rfind(what);
      if (at == std::string::npos) return "";
      backward = at;
      forward = at + what.size();
    }
    if (end.type == Type::kNumber) {
      double count = std::trunc(end.numbers[0]);
      if (count >= 0) {
        std::string_view rest = std::string_view(text).substr(forward);
        return std::string(rest.substr(0, BytePos(rest, Count(count))));
      }
      std::size_t chars_before = CharCount(std::string_view(text).substr(0, backward));
      std::size_t take = std::min(chars_before, Count(-count));
      std::size_t from = BytePos(text, chars_before - take);
      return text.substr(from, backward - from);
    }
    const std::string& stop = end.texts[0];
    if (stop.empty()) return "";
    // The end text is looked for to the left of the anchor.
    std::size_t at = backward == 0 ? std::string::npos : text.rfind(stop, backward - 1);
    if (at == std::string::npos || at + stop.size() > backward) return "";
    return text.substr(at + stop.size(), backward - at - stop.size());
  });
}

List FnAbstract(Evaluator& ev, const Node& call) {
  List keywords = Arg(ev, call, 0);
  double size = Number1(Arg(ev, call, 1));
  std::string begin = Text1(Arg(ev, call, 2));
  List fields = Arg(ev, call, 3);
  bool text_only = false, trim_white = false, trim_words = false;
  for (std::size_t i = 0; i < keywords.Size(); ++i) {
    std::string keyword = Keyword(keywords, i);
    if (keyword == "[TEXTONLY]") text_only = true;
    if (keyword == "[TRIMWHITE]" || keyword == "[TRIMPARAGRAPH]") trim_white = true;
    if (keyword == "[TRIMWORDS]") trim_words = true;
  }
  (void)text_only;
  // The fields' text, one after the other, from the begin text on.
  std::string body;
  for (const std::string& field : Texts(fields)) {
    std::string name = Trim(field);
    if (name.empty()) continue;
    int slot = ev.SlotOf(UpperCase(name));
    List value;
    if (slot >= 0) {
      value = ev.ReadName(slot);
    } else if (ev.context().document) {
      if (auto values = ev.context().document->GetItem(name)) {
        value = FromValues(*values, ev.locale());
      } else {
        value = List::Text("");
      }
    } else {
      value = List::Text("");
    }
    std::string text;
    if (value.type == Type::kText) {
      for (std::size_t i = 0; i < value.texts.size(); ++i) {
        if (i > 0) text += "; ";
        text += value.texts[i];
      }
    } else if (value.type != Type::kError) {
      for (std::size_t i = 0; i < value.numbers.size(); ++i) {
        if (i > 0) text += "; ";
        text += value.type == Type::kTime ? ToText(Value(DateTime{value.numbers[i]}), ev.locale())
                                          : NumberToText(value.numbers[i], ev.locale());
      }
    }
    if (!body.empty() && !text.empty()) body += " ";
    body += text;
  }
  if (!begin.empty()) {
    std::size_t at = body.find(begin);
    body = at == std::string::npos ? std::string() : body.substr(at);
  }
  if (trim_white) {
    for (char& c : body) {
      if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    }
    body = TrimBlanks(body);
  }
  std::size_t limit = Count(size);
  if (CharCount(body) > limit) {
    body = Substr(body, 0, limit);
    if (trim_words) {
      std::size_t blank = body.rfind(' ');
      if (blank != std::string::npos && blank > 0) body.resize(blank);
    }
  }
  ev.Charge(body.size());
  return List::Text(std::move(body));
}

List FnAbstractSimple(Evaluator& ev, const Node& call) {
  List fields = Arg(ev, call, 0);
  std::string body;
  for (const std::string& field : Texts(fields)) {
    std::optional<ValueList> values;
    if (ev.context().document) values = ev.context().document->GetItem(Trim(field));
    if (!values) continue;
    List value = FromValues(*values, ev.locale());
    if (value.type != Type::kText) continue;
    for (const std::string& text : value.texts) {
      if (!body.empty()) body += " ";
      body += text;
    }
  }
  // The first 100 characters, or two lines, whichever is shorter.
  std::size_t line = body.find('\n');
  if (line != std::string::npos) {
    std::size_t second = body.find('\n', line + 1);
    if (second != std::string::npos) body.resize(second);
  }
  for (char& c : body) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  body = TrimBlanks(body);
  if (CharCount(body) > 100) body = Substr(body, 0, 100);
  ev.Charge(body.size());
  return List::Text(std::move(body));
}

List FnUrlEncode(Evaluator& ev, const Node& call) {
  std::string scheme = UpperCase(Text1(Arg(ev, call, 0)));
  List source = Arg(ev, call, 1);
  if (scheme != "DOMINO" && scheme != "UTF-8" && scheme != "PLATFORM") {
    Fail("Unsupported character set for @URLEncode: " + scheme);
  }
  return MapTexts(ev, source, [&](const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
      auto u = static_cast<unsigned char>(c);
      if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
        out += c;
      } else {
        out += '%';
        out += kHex[u >> 4];
        out += kHex[u & 15];
      }
    }
    return out;
  });
}

List FnUrlDecode(Evaluator& ev, const Node& call) {
  std::string scheme = UpperCase(Text1(Arg(ev, call, 0)));
  List source = Arg(ev, call, 1);
  if (scheme != "DOMINO" && scheme != "UTF-8" && scheme != "PLATFORM") {
    Fail("Unsupported character set for @URLDecode: " + scheme);
  }
  return MapTexts(ev, source, [&](const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 2 < text.size() &&
          std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else if (text[i] == '+') {
        out += ' ';
      } else {
        out += text[i];
      }
    }
    return out;
  });
}

// ---------------------------------------------------------------- selection and lists

List FnSelect(Evaluator& ev, const Node& call) {
  double n = std::trunc(Number1(Arg(ev, call, 0)));
  std::size_t choices = call.children.size() - 1;
  // Numbers past the last value choose the last one, below one the first.
  std::size_t pick = !(n >= 1)                          ? 1
                     : n > static_cast<double>(choices) ? choices
                                                        : static_cast<std::size_t>(n);
  return ev.Eval(call.children[pick]);
}

List FnNothing(Evaluator&, const Node&) {
  List nothing = List::Text("");
  nothing.nothing = true;
  return nothing;
}

List FnTransform(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  std::string name = UpperCase(Trim(Text1(Arg(ev, call, 1))));
  int slot = ev.SlotOf(name);
  List result;
  bool started = false;
  for (std::size_t i = 0; i < source.Size(); ++i) {
    List element;
    element.type = source.type;
    if (source.type == Type::kText) {
      element.texts.push_back(source.texts[i]);
    } else {
      element.numbers.push_back(source.numbers[i]);
    }
    ev.SetVariable(slot, std::move(element));
    List value = ev.Eval(call.children[2]);
    if (value.IsError()) return value;
    if (value.nothing) continue;
    if (!started) {
      result = std::move(value);
      started = true;
      continue;
    }
    if (value.type != result.type)
      Fail(result.type == Type::kText ? kTextExpected : kNumberExpected);
    if (result.Size() + value.Size() > kMaxListElements) {
      return List::Error("The list is too large (more than 65535 elements)");
    }
    ev.Charge(value.Weight());
    if (result.type == Type::kText) {
      for (std::string& text : value.texts) result.texts.push_back(std::move(text));
    } else {
      result.numbers.insert(result.numbers.end(), value.numbers.begin(), value.numbers.end());
    }
  }
  if (!started) return List::Text("");
  result.nothing = false;
  return result;
}

// ---------------------------------------------------------------- loops and @Eval

void Turn(Evaluator& ev) { ev.Charge(kLoopTurnWork); }

bool Condition(Evaluator& ev, const Node& node) {
  List value = ev.Eval(node);
  if (value.IsError()) throw PropagatedError{std::move(value)};
  return IsTrue(value);
}

List FnFor(Evaluator& ev, const Node& call) {
  ev.Eval(call.children[0]);
  while (Condition(ev, call.children[1])) {
    Turn(ev);
    for (std::size_t i = 3; i < call.children.size(); ++i) ev.Eval(call.children[i]);
    ev.Eval(call.children[2]);
  }
  return List::Bool(true);
}

List FnWhile(Evaluator& ev, const Node& call) {
  while (Condition(ev, call.children[0])) {
    Turn(ev);
    for (std::size_t i = 1; i < call.children.size(); ++i) ev.Eval(call.children[i]);
  }
  return List::Bool(true);
}

List FnDoWhile(Evaluator& ev, const Node& call) {
  std::size_t last = call.children.size() - 1;
  do {
    Turn(ev);
    for (std::size_t i = 0; i < last; ++i) ev.Eval(call.children[i]);
  } while (Condition(ev, call.children[last]));
  return List::Bool(true);
}

List FnEval(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  if (ev.depth() >= kMaxEvalNesting) Fail("@Eval is nested too deeply");
  // Each text is a formula; the value of the last one is the result.
  List result = List::Text("");
  for (const std::string& text : Texts(source)) {
    Program program;
    SyntaxError error;
    if (!Parse(text, &program, &error)) Fail("@Eval: " + error.message);
    Evaluator inner(program, ev.context(), &ev);
    result = inner.RunStatements();
    ev.AdoptWork(inner);
    if (result.IsError()) return result;
  }
  return result;
}

List FnCheckFormulaSyntax(Evaluator& ev, const Node& call) {
  std::string text = Text1(Arg(ev, call, 0));
  Program program;
  SyntaxError error;
  if (Parse(text, &program, &error)) return List::Text("1");
  // The message, the position and the text in error, as Notes lists them.
  std::size_t offset = std::min(error.offset, text.size());
  std::string rest = text.substr(offset);
  std::size_t end = rest.find_first_of(";\r\n");
  return List::Texts({error.message, "1", std::to_string(CharCount(text.substr(0, offset)) + 1),
                      "0", rest.substr(0, end), "0"});
}

List FnIfError(Evaluator& ev, const Node& call) {
  List value = ev.Eval(call.children[0]);
  if (!value.IsError()) return value;
  if (HasArg(call, 1)) return ev.Eval(call.children[1]);
  return List::Text("");
}

// ---------------------------------------------------------------- conversions

List FnToNumber(Evaluator& ev, const Node& call) {
  List value = Arg(ev, call, 0);
  if (value.type == Type::kNumber) return value;
  if (value.type != Type::kText) Fail(kNumberExpected);
  std::vector<double> out;
  for (const std::string& text : value.texts) {
    std::optional<double> number = TextToNumber(Trim(text), ev.locale());
    if (!number) Fail("The value cannot be converted to a Number");
    out.push_back(*number);
  }
  ev.Charge(out.size());
  return List::Numbers(std::move(out));
}

std::optional<double> ReadTime(Evaluator& ev, const std::string& raw) {
  std::string text = Trim(raw);
  std::string upper = UpperCase(text);
  double today = DatePart(Now(ev));
  if (upper == "TODAY") return today;
  if (upper == "TOMORROW") return today + 1;
  if (upper == "YESTERDAY") return today - 1;
  const Locale& locale = ev.locale();
  if (auto date = TextToDate(text, locale)) return date->serial;
  // The user's order with another of the usual separators (12-31-2025).
  struct Separated : Locale {
    const Locale* base = nullptr;
    std::string separator;
    DateOrder Order() const override { return base->Order(); }
    std::string DateSeparator() const override { return separator; }
    bool LeadingZeros() const override { return base->LeadingZeros(); }
    std::string TimeSeparator() const override { return base->TimeSeparator(); }
    std::string DecimalSeparator() const override { return base->DecimalSeparator(); }
  };
  for (const char* separator : {"/", "-", "."}) {
    if (locale.DateSeparator() == separator) continue;
    Separated other;
    other.base = &locale;
    other.separator = separator;
    if (auto date = TextToDate(text, other)) return date->serial;
  }
  return std::nullopt;
}

List FnTextToTime(Evaluator& ev, const Node& call) {
  List value = Arg(ev, call, 0);
  // Only text converts; a time-date is an error too.
  if (value.type != Type::kText) Fail(kTextExpected);
  std::vector<double> out;
  for (const std::string& text : Texts(value)) {
    std::optional<double> serial = ReadTime(ev, text);
    // Text that reads as no time-date gives the empty text, as in Notes.
    if (!serial) return List::Text("");
    out.push_back(*serial);
  }
  ev.Charge(out.size());
  return List::Times(std::move(out));
}

List FnToTime(Evaluator& ev, const Node& call) {
  List value = Arg(ev, call, 0);
  if (value.type == Type::kTime) return value;
  if (value.type != Type::kText) Fail(kTimeExpected);
  std::vector<double> out;
  for (const std::string& text : value.texts) {
    std::optional<double> serial = ReadTime(ev, text);
    // Notes' own message for this names a number.
    if (!serial) Fail("The value cannot be converted to a Number.");
    out.push_back(*serial);
  }
  ev.Charge(out.size());
  return List::Times(std::move(out));
}

List FnTime(Evaluator& ev, const Node& call) {
  std::size_t n = call.children.size();
  if (n == 1) {
    List value = Arg(ev, call, 0);
    std::vector<double> out;
    for (double serial : Times(value)) out.push_back(serial - DatePart(serial));
    return List::Times(std::move(out));
  }
  if (n != 3 && n != 6) Fail("@Time takes a time-date, or three or six numbers");
  CivilDateTime civil;
  std::size_t at = 0;
  if (n == 6) {
    civil.year = Int(Number1(Arg(ev, call, 0)));
    civil.month = Int(Number1(Arg(ev, call, 1)));
    civil.day = Int(Number1(Arg(ev, call, 2)));
    at = 3;
  }
  civil.hour = Int(Number1(Arg(ev, call, at)));
  civil.minute = Int(Number1(Arg(ev, call, at + 1)));
  civil.second = Int(Number1(Arg(ev, call, at + 2)));
  return CheckedTime(MakeDateTime(civil));
}

List FnBusinessDays(Evaluator& ev, const Node& call) {
  List start_list = Arg(ev, call, 0);
  List end_list = Arg(ev, call, 1);
  const std::vector<double>& starts = Times(start_list);
  const std::vector<double>& ends = Times(end_list);
  std::unordered_set<int> excluded_days;
  if (HasArg(call, 2)) {
    List days = Arg(ev, call, 2);
    for (double day : Numbers(days)) excluded_days.insert(Int(day));
  }
  std::unordered_set<long long> holidays;
  if (HasArg(call, 3)) {
    List dates = Arg(ev, call, 3);
    for (double serial : Times(dates)) {
      CheckedTime(DateTime{serial});
      holidays.insert(static_cast<long long>(std::floor(serial)));
    }
  }
  std::size_t n = std::max(starts.size(), ends.size());
  std::vector<double> out;
  for (std::size_t k = 0; k < n; ++k) {
    double first = starts[std::min(k, starts.size() - 1)];
    double last = ends[std::min(k, ends.size() - 1)];
    CheckedTime(DateTime{first});
    CheckedTime(DateTime{last});
    auto from = static_cast<long long>(std::floor(first));
    auto to = static_cast<long long>(std::floor(last));
    if (to < from) {
      out.push_back(-1);
      continue;
    }
    if (to - from > 400000) Fail("The date range is too long");
    ev.Charge(static_cast<std::uint64_t>(to - from + 1));
    double days = 0;
    for (long long d = from; d <= to; ++d) {
      int weekday = static_cast<int>(((d + 6) % 7 + 7) % 7 + 1);
      if (excluded_days.count(weekday) || holidays.count(d)) continue;
      ++days;
    }
    out.push_back(days);
  }
  return List::Numbers(std::move(out));
}

// ---------------------------------------------------------------- the current document and
// database

List FnGetField(Evaluator& ev, const Node& call) {
  std::string name = Trim(Text1(Arg(ev, call, 0)));
  int slot = ev.SlotOf(UpperCase(name));
  if (slot >= 0) return ev.ReadName(slot);
  if (!ev.context().document) return List::Text("");
  std::optional<ValueList> values = ev.context().document->GetItem(name);
  if (!values) return List::Text("");
  return ev.Checked(FromValues(*values, ev.locale()));
}

List FnSetField(Evaluator& ev, const Node& call) {
  std::string name = Trim(Text1(Arg(ev, call, 0)));
  List value = Arg(ev, call, 1);
  Document(ev).SetItem(name, ToValues(value));
  return value;
}

List FnSubject(Evaluator& ev, const Node&) {
  std::optional<ValueList> values = Document(ev).GetItem("Subject");
  if (!values || values->empty()) return List::Text("");
  return ev.Checked(FromValues(*values, ev.locale()));
}

List FnAuthor(Evaluator& ev, const Node&) {
  FormulaDocument& document = Document(ev);
  std::vector<std::string> names;
  auto texts_of = [&](const char* item) -> std::vector<std::string> {
    std::vector<std::string> out;
    if (auto values = document.GetItem(item)) {
      for (const Value& value : *values) {
        std::string text = ToText(value, ev.locale());
        if (!text.empty()) out.push_back(text);
      }
    }
    return out;
  };
  // An Authors item first, then From (with FromDomain), then $UpdatedBy.
  if (std::optional<ValueList> authors = document.FirstAuthorsItem()) {
    for (const Value& value : *authors) {
      std::string text = ToText(value, ev.locale());
      if (!text.empty()) names.push_back(NameAs("[ABBREVIATE]", text));
    }
    if (!names.empty()) return List::Texts(std::move(names));
  }
  names = texts_of("From");
  if (!names.empty()) {
    std::vector<std::string> domain = texts_of("FromDomain");
    if (!domain.empty()) {
      for (std::string& name : names) name = NameAs("[ABBREVIATE]", name) + "@" + domain[0];
      return List::Texts(std::move(names));
    }
  } else {
    names = texts_of("$UpdatedBy");
  }
  if (names.empty()) return List::Text("");
  for (std::string& name : names) name = NameAs("[ABBREVIATE]", name);
  return List::Texts(std::move(names));
}

FormulaDatabases& Databases(Evaluator& ev, const char* function) {
  if (!ev.context().databases) {
    Fail(std::string(function) + " needs a database, and the formula runs outside one");
  }
  return *ev.context().databases;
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

// A response document names its parent in $Ref.
List FnIsResponseDoc(Evaluator& ev, const Node&) {
  return List::Bool(Document(ev).GetItem("$Ref").has_value());
}

List FnInheritedDocumentUniqueId(Evaluator& ev, const Node& call) {
  // The keywords ([NoDocument] and the like) change nothing without a user
  // interface; they are checked for type only.
  for (std::size_t i = 0; i < call.children.size(); ++i) Arg(ev, call, i);
  std::optional<ValueList> parent = Document(ev).GetItem("$Ref");
  if (!parent || parent->empty()) return List::Text("");
  return List::Text(ToText((*parent)[0], ev.locale()));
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

// @Ascii: the text with every character outside ASCII made "?", or, with
// [ALLINRANGE], "" when any character is outside.
List FnAscii(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  bool all_in_range = false;
  if (HasArg(call, 1)) all_in_range = Keyword(Arg(ev, call, 1), 0) == "[ALLINRANGE]";
  return MapTexts(ev, source, [&](const std::string& text) {
    std::string out;
    for (std::string_view c : Chars(text)) {
      if (c.size() == 1 && static_cast<unsigned char>(c[0]) < 0x80) {
        out += c;
      } else if (all_in_range) {
        return std::string();
      } else {
        out += '?';
      }
    }
    return out;
  });
}

// American Soundex: the first letter, then three digits for the consonant
// groups that follow.
List FnSoundex(Evaluator& ev, const Node& call) {
  return MapTexts(ev, Arg(ev, call, 0), [](const std::string& text) {
    static const char kCodes[] = "01230120022455012623010202";
    std::string out;
    char last = 0;
    for (char raw : text) {
      auto u = static_cast<unsigned char>(raw);
      if (!std::isalpha(u) || u >= 0x80) continue;
      char c = static_cast<char>(std::toupper(u));
      char code = kCodes[c - 'A'];
      if (out.empty()) {
        out += c;
        last = code;
        continue;
      }
      // H and W do not separate letters of the same code; vowels do.
      if (c == 'H' || c == 'W') continue;
      if (code != '0' && code != last) out += code;
      last = code;
      if (out.size() == 4) break;
    }
    if (out.empty()) return out;
    while (out.size() < 4) out += '0';
    return out;
  });
}

List FnDbName(Evaluator& ev, const Node&) {
  DatabaseName current = Databases(ev, "@DbName").Current();
  return List::Texts({current.server, current.path});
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

// ---------------------------------------------------------------- what the stand-in cannot do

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

List FnSort(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  Collation collation;
  if (HasArg(call, 1)) collation = ReadCollation(Arg(ev, call, 1), "Sort");
  std::size_t n = source.Size();
  if (collation.custom) {
    // [CUSTOMSORT]: the expression says, with $A and $B set, whether $A
    // belongs after $B. An insertion sort keeps equal elements in order and
    // cannot go wrong whatever the expression answers.
    if (!HasArg(call, 2)) Fail("@Sort with [CUSTOMSORT] needs an expression");
    int slot_a = ev.SlotOf("$A"), slot_b = ev.SlotOf("$B");
    auto element = [&](std::size_t i) {
      List one;
      one.type = source.type;
      if (source.type == Type::kText) {
        one.texts.push_back(source.texts[i]);
      } else {
        one.numbers.push_back(source.numbers[i]);
      }
      return one;
    };
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t at = order.size();
      while (at > 0) {
        ev.Charge(kLoopTurnWork);
        ev.SetVariable(slot_a, element(order[at - 1]));
        ev.SetVariable(slot_b, element(i));
        List after = ev.Eval(call.children[2]);
        if (after.IsError()) return after;
        // @True or a number above zero: $A is the greater one.
        if (after.type != Type::kNumber) Fail(kNumberExpected);
        if (!(after.numbers[0] > 0)) break;
        --at;
      }
      order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), i);
    }
    List out;
    out.type = source.type;
    for (std::size_t i : order) {
      if (source.type == Type::kText) {
        out.texts.push_back(source.texts[i]);
      } else {
        out.numbers.push_back(source.numbers[i]);
      }
    }
    return out;
  }
  ev.Charge(n * 16);
  if (source.type == Type::kText) {
    std::stable_sort(
        source.texts.begin(), source.texts.end(), [&](const std::string& a, const std::string& b) {
          int order = CompareTextAs(a, b, collation.case_sensitive, collation.accent_sensitive);
          return collation.descending ? order > 0 : order < 0;
        });
  } else {
    std::stable_sort(source.numbers.begin(), source.numbers.end(),
                     [&](double a, double b) { return collation.descending ? a > b : a < b; });
  }
  return source;
}

List FnIsNull(Evaluator& ev, const Node& call) {
  // An error value is not null: it gives 0 rather than the error.
  List value = ev.Eval(call.children[0]);
  return List::Bool(value.type == Type::kText && value.texts.size() == 1 && value.texts[0].empty());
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

List FnV3UserName(Evaluator& ev, const Node&) {
  return List::Text(NameAs("[ABBREVIATE]", ev.context().user_name));
}

// ---------------------------------------------------------------- the table

constexpr int kAny = -1;

// Every @function of the reference's alphabetical index, as it spells them,
// with the argument counts the parser checks.
const FunctionDef kFunctions[] = {
    {"Abs", 1, 1, FnAbs},
    {"Abstract", 4, 4, FnAbstract},
    {"AbstractSimple", 1, 1, FnAbstractSimple},
    {"Accessed", 0, 0, FnNotAvailable},
    {"ACos", 1, 1, FnMath<ACosOf>},
    {"AddToFolder", 2, 2, FnNeedsUserInterface},
    {"Adjust", 7, 8, FnAdjust},
    {"AdminECLIsLocked", 0, 0, FnNotAvailable},
    {"All", 0, 0, FnTrue},
    {"AllChildren", 0, 0, FnTrue},
    {"AllDescendants", 0, 0, FnTrue},
    {"Ascii", 1, 2, FnAscii},
    {"ASin", 1, 1, FnMath<ASinOf>},
    {"ATan", 1, 1, FnMath<ATanOf>},
    {"ATan2", 2, 2, FnATan2},
    {"AttachmentLengths", 0, 0, FnNotAvailable},
    {"AttachmentModifiedTimes", 0, 0, FnNotAvailable},
    {"AttachmentNames", 0, 0, FnNotAvailable},
    {"Attachments", 0, 1, FnNotAvailable},
    {"Author", 0, 0, FnAuthor},
    {"Begins", 2, 2, FnMatch<Match::kBegins>},
    {"BrowserInfo", 1, 1, FnNotAvailable},
    {"BusinessDays", 2, 4, FnBusinessDays},
    {"Certificate", 2, 2, FnNotAvailable},
    {"Char", 1, 1, FnChar},
    {"CheckAlarms", 0, 0, FnNeedsUserInterface},
    {"CheckFormulaSyntax", 1, 1, FnCheckFormulaSyntax},
    {"ClientType", 0, 0, FnClientType},
    {"Command", 1, kAny, FnNeedsUserInterface},
    {"Compare", 2, 3, FnCompare},
    {"ConfigFile", 0, 0, FnNotAvailable},
    {"Contains", 2, 2, FnMatch<Match::kContains>},
    {"Cos", 1, 1, FnMath<CosOf>},
    {"Count", 1, 1, FnCount},
    {"Created", 0, 0, FnCreated},
    {"Date", 1, 6, FnDate},
    {"Day", 1, 1, FnDatePart<Part::kDay>},
    {"DB2Schema", 1, 1, FnNotAvailable},
    {"DbColumn", 4, 7, FnDbColumn},
    {"DbCommand", 2, 6, FnNotAvailable},
    {"DbExists", 1, 2, FnNotAvailable},
    {"DbLookup", 5, 10, FnDbLookup},
    {"DbManager", 0, 0, FnNotAvailable},
    {"DbName", 0, 0, FnDbName},
    {"DbTitle", 0, 0, FnDbTitle},
    {"DDEExecute", 2, 2, FnNeedsUserInterface},
    {"DDEInitiate", 2, 2, FnNeedsUserInterface},
    {"DDEPoke", 3, 3, FnNeedsUserInterface},
    {"DDETerminate", 1, 1, FnNeedsUserInterface},
    {"DeleteDocument", 0, 0, FnNotAvailable},
    {"DeleteField", 0, 0, FnNotAvailable},
    {"DialogBox", 1, 3, FnNeedsUserInterface},
    {"Do", 1, kAny, FnDo},
    {"DocChildren", 0, 3, FnNotAvailable},
    {"DocDescendants", 0, 3, FnNotAvailable},
    {"DocFields", 0, 0, FnNotAvailable},
    {"DocLength", 0, 0, FnNotAvailable},
    {"DocLevel", 0, 0, FnNotAvailable},
    {"DocLock", 0, 2, FnNotAvailable},
    {"DocMark", 1, 1, FnNotAvailable},
    {"DocNumber", 0, 1, FnNotAvailable},
    {"DocOmmittedLength", 0, 0, FnNotAvailable},
    {"DocParentNumber", 0, 1, FnNotAvailable},
    {"DocSiblings", 0, 0, FnNotAvailable},
    {"DocumentUniqueID", 0, 0, FnUniversalId},
    {"Domain", 0, 0, FnNotAvailable},
    {"DoWhile", 2, 255, FnDoWhile},
    {"EditECL", 2, 2, FnNeedsUserInterface},
    {"EditUserECL", 0, 0, FnNeedsUserInterface},
    {"Elements", 1, 1, FnElements},
    {"EnableAlarms", 1, 1, FnNeedsUserInterface},
    {"Ends", 2, 2, FnMatch<Match::kEnds>},
    {"Environment", 1, 2, FnEnvironment},
    {"Error", 0, 0, FnError},
    {"Eval", 1, 1, FnEval},
    {"Exp", 1, 1, FnMath<ExpOf>},
    {"Explode", 1, 4, FnExplode},
    {"Failure", 1, 1, FnFailure},
    {"False", 0, 0, FnFalse},
    {"FileDir", 1, 1, FnNotAvailable},
    {"FloatEq", 2, 3, FnFloatEq},
    {"FontList", 0, 0, FnNotAvailable},
    {"For", 3, 255, FnFor},
    {"FormLanguage", 0, 0, FnNotAvailable},
    {"GetAddressBooks", 0, 1, FnNotAvailable},
    {"GetCurrentTimeZone", 0, 0, FnNotAvailable},
    {"GetDocField", 2, 2, FnGetDocField},
    {"GetField", 1, 1, FnGetField},
    {"GetFocusTable", 1, 1, FnNeedsUserInterface},
    {"GetHTTPHeader", 1, 1, FnNotAvailable},
    {"GetIMContactListGroupNames", 0, 1, FnNeedsUserInterface},
    {"GetPortsList", 1, 1, FnNotAvailable},
    {"GetProfileField", 2, 3, FnNotAvailable},
    {"GetViewInfo", 1, 2, FnNeedsUserInterface},
    {"HardDeleteDocument", 0, 0, FnNotAvailable},
    {"HashPassword", 1, 1, FnNotAvailable},
    {"Hour", 1, 1, FnDatePart<Part::kHour>},
    {"If", 3, 199, FnIf},
    {"IfError", 1, 2, FnIfError},
    {"Implode", 1, 2, FnImplode},
    {"InheritedDocumentUniqueID", 0, 2, FnInheritedDocumentUniqueId},
    {"Integer", 1, 1, FnInteger},
    {"IsAgentEnabled", 1, 1, FnNotAvailable},
    {"IsAppInstalled", 1, 1, FnNotAvailable},
    {"IsAvailable", 1, 1, FnIsAvailable},
    {"IsCategory", 0, 2, FnNotAvailable},
    {"IsDB2", 1, 1, FnNotAvailable},
    {"IsDocBeingEdited", 0, 0, FnFalse},
    {"IsDocBeingLoaded", 0, 0, FnFalse},
    {"IsDocBeingMailed", 0, 0, FnFalse},
    {"IsDocBeingRecalculated", 0, 0, FnFalse},
    {"IsDocBeingSaved", 0, 0, FnFalse},
    {"IsDocTruncated", 0, 0, FnFalse},
    {"IsEmbeddedInsideWCT", 0, 0, FnFalse},
    {"IsError", 1, 1, FnIsError},
    {"IsExpandable", 0, 2, FnNotAvailable},
    {"IsMember", 2, 2, FnMember<true>},
    {"IsModalHelp", 0, 0, FnFalse},
    {"IsNewDoc", 0, 0, FnNotAvailable},
    {"IsNotMember", 2, 2, FnMember<false>},
    {"IsNull", 1, 1, FnIsNull},
    {"IsNumber", 1, 1, FnIsType<Type::kNumber>},
    {"IsResponseDoc", 0, 0, FnIsResponseDoc},
    {"IsText", 1, 1, FnIsType<Type::kText>},
    {"IsTime", 1, 1, FnIsType<Type::kTime>},
    {"IsUnavailable", 1, 1, FnIsUnavailable},
    {"IsUsingJavaElement", 0, 0, FnFalse},
    {"IsValid", 0, 0, FnNotAvailable},
    {"IsVirtualizedDirectory", 0, 0, FnNotAvailable},
    {"Keywords", 2, 3, FnKeywords},
    {"LanguagePreference", 1, 1, FnNotAvailable},
    {"LaunchApp", 1, 1, FnNeedsUserInterface},
    {"LDAPServer", 0, 0, FnNotAvailable},
    {"Left", 2, 2, FnSide<Side::kLeft>},
    {"LeftBack", 2, 2, FnSide<Side::kLeftBack>},
    {"Length", 1, 1, FnLength},
    {"Like", 2, 3, FnLike},
    {"Ln", 1, 1, FnMath<LnOf>},
    {"Locale", 1, 2, FnNotAvailable},
    {"Log", 1, 1, FnMath<LogOf>},
    {"LowerCase", 1, 1, FnLowerCase},
    {"MailDbName", 0, 0, FnNotAvailable},
    {"MailEncryptSavedPreference", 0, 0, FnNotAvailable},
    {"MailEncryptSentPreference", 0, 0, FnNotAvailable},
    {"MailSavePreference", 0, 0, FnNotAvailable},
    {"MailSend", 0, 7, FnNotAvailable},
    {"MailSignPreference", 0, 0, FnNotAvailable},
    {"Matches", 2, 2, FnMatches},
    {"Max", 1, 2, FnMinMax<false>},
    {"Member", 2, 2, FnMemberPosition},
    {"Middle", 3, 3, FnMiddle},
    {"MiddleBack", 3, 3, FnMiddleBack},
    {"Min", 1, 2, FnMinMax<true>},
    {"Minute", 1, 1, FnDatePart<Part::kMinute>},
    {"Modified", 0, 0, FnModified},
    {"Modulo", 2, 2, FnModulo},
    {"Month", 1, 1, FnDatePart<Part::kMonth>},
    {"Name", 2, 2, FnName},
    {"NameLookup", 3, 3, FnNotAvailable},
    {"Narrow", 1, 1, FnNotAvailable},
    {"NewLine", 0, 0, FnNewLine},
    {"No", 0, 0, FnFalse},
    {"NoteID", 0, 0, FnNoteId},
    {"Nothing", 0, 0, FnNothing},
    {"Now", 0, 2, FnNow},
    {"OpenInNewWindow", 0, 0, FnNeedsUserInterface},
    {"OptimizeMailAddress", 1, 1, FnNotAvailable},
    {"OrgDir", 1, 1, FnNotAvailable},
    {"Password", 1, 1, FnNotAvailable},
    {"PasswordQuality", 1, 1, FnNotAvailable},
    {"PickList", 1, 9, FnNeedsUserInterface},
    {"Pi", 0, 0, FnPi},
    {"Platform", 0, 1, FnNotAvailable},
    {"PolicyIsFieldLocked", 1, 1, FnNotAvailable},
    {"PostedCommand", 1, kAny, FnNeedsUserInterface},
    {"Power", 2, 2, FnPower},
    {"Prompt", 1, 7, FnNeedsUserInterface},
    {"ProperCase", 1, 1, FnProperCase},
    {"Random", 0, 0, FnRandom},
    {"RefreshECL", 2, 2, FnNeedsUserInterface},
    {"RegQueryValue", 3, 3, FnNotAvailable},
    {"Repeat", 2, 3, FnRepeat},
    {"Replace", 3, 3, FnReplace},
    {"ReplaceSubstring", 3, 3, FnReplaceSubstring},
    {"ReplicaID", 0, 0, FnReplicaId},
    {"Responses", 0, 0, FnNotAvailable},
    {"Return", 1, 1, FnReturn},
    {"Right", 2, 2, FnSide<Side::kRight>},
    {"RightBack", 2, 2, FnSide<Side::kRightBack>},
    {"Round", 1, 2, FnRound},
    {"Second", 1, 1, FnDatePart<Part::kSecond>},
    {"Select", 2, kAny, FnSelect},
    {"ServerAccess", 2, 3, FnNotAvailable},
    {"ServerName", 0, 0, FnServerName},
    {"Set", 2, 2, FnSet},
    {"SetDocField", 3, 3, FnNotAvailable},
    {"SetEnvironment", 2, 3, FnSetEnvironment},
    {"SetField", 2, 2, FnSetField},
    {"SetHTTPHeader", 2, 2, FnNotAvailable},
    {"SetProfileField", 3, 4, FnNotAvailable},
    {"SetTargetFrame", 1, 1, FnNeedsUserInterface},
    {"SetViewInfo", 4, 5, FnNeedsUserInterface},
    {"ShowParentPreview", 0, 0, FnNeedsUserInterface},
    {"Sign", 1, 1, FnMath<SignOf>},
    {"Sin", 1, 1, FnMath<SinOf>},
    {"Sort", 1, 3, FnSort},
    {"Soundex", 1, 1, FnSoundex},
    {"Sqrt", 1, 1, FnMath<SqrtOf>},
    {"StatusBar", 1, 1, FnNeedsUserInterface},
    {"Subject", 0, 0, FnSubject},
    {"Subset", 2, 2, FnSubset},
    {"Success", 0, 0, FnTrue},
    {"Sum", 1, kAny, FnSum},
    {"Tan", 1, 1, FnMath<TanOf>},
    {"TemplateVersion", 0, 1, FnNotAvailable},
    {"Text", 1, 2, FnText},
    {"TextToNumber", 1, 1, FnTextToNumber},
    {"TextToTime", 1, 1, FnTextToTime},
    {"ThisName", 0, 0, FnNotAvailable},
    {"ThisValue", 0, 0, FnNotAvailable},
    {"Time", 1, 6, FnTime},
    {"TimeMerge", 2, 3, FnNotAvailable},
    {"TimeToTextInZone", 2, 3, FnNotAvailable},
    {"TimeZoneToText", 1, 2, FnNotAvailable},
    {"Today", 0, 0, FnToday},
    {"Tomorrow", 0, 0, FnTomorrow},
    {"ToNumber", 1, 1, FnToNumber},
    {"ToTime", 1, 1, FnToTime},
    {"Transform", 3, 3, FnTransform},
    {"Trim", 1, 1, FnTrim},
    {"True", 0, 0, FnTrue},
    {"Unavailable", 0, 0, FnNotAvailable},
    {"UndeleteDocument", 0, 0, FnNotAvailable},
    {"Unique", 0, 1, FnUnique},
    {"UpdateFormulaContext", 0, 0, FnNeedsUserInterface},
    {"UpperCase", 1, 1, FnUpperCase},
    {"URLDecode", 2, 2, FnUrlDecode},
    {"URLEncode", 2, 2, FnUrlEncode},
    {"URLGetHeader", 3, 4, FnNotAvailable},
    {"URLHistory", 1, 1, FnNeedsUserInterface},
    {"URLOpen", 0, 6, FnNeedsUserInterface},
    {"UrlQueryString", 0, 1, FnNotAvailable},
    {"UserAccess", 1, 2, FnNotAvailable},
    {"UserName", 0, 1, FnUserName},
    {"UserNameLanguage", 1, 1, FnNotAvailable},
    {"UserNamesList", 0, 0, FnNotAvailable},
    {"UserPrivileges", 0, 0, FnNotAvailable},
    {"UserRoles", 0, 0, FnNotAvailable},
    {"V2If", 3, 199, FnIf},
    {"V3UserName", 0, 0, FnV3UserName},
    {"V4UserAccess", 1, 1, FnNotAvailable},
    {"ValidateInternetAddress", 2, 2, FnNotAvailable},
    {"VerifyPassword", 2, 2, FnNotAvailable},
    {"Version", 0, 0, FnNotAvailable},
    {"ViewShowThisUnread", 0, 0, FnNeedsUserInterface},
    {"ViewTitle", 0, 0, FnNotAvailable},
    {"WebDbName", 0, 0, FnNotAvailable},
    {"Weekday", 1, 1, FnDatePart<Part::kWeekday>},
    {"WhichFolders", 0, 0, FnNotAvailable},
    {"While", 2, 255, FnWhile},
    {"Wide", 1, 1, FnNotAvailable},
    {"Word", 3, 3, FnWord},
    {"Year", 1, 1, FnDatePart<Part::kYear>},
    {"Yes", 0, 0, FnTrue},
    {"Yesterday", 0, 0, FnYesterday},
    {"Zone", 0, 1, FnNotAvailable},
};

}  // namespace

int FindFunction(std::string_view upper_name) {
  // The names upper-cased once, in order, for a binary search.
  static const std::vector<std::pair<std::string, int>> kIndex = [] {
    std::vector<std::pair<std::string, int>> index;
    for (std::size_t i = 0; i < std::size(kFunctions); ++i) {
      index.emplace_back(UpperCase(kFunctions[i].name), static_cast<int>(i));
    }
    std::sort(index.begin(), index.end());
    return index;
  }();
  auto it = std::lower_bound(
      kIndex.begin(), kIndex.end(), upper_name,
      [](const std::pair<std::string, int>& entry, std::string_view n) { return entry.first < n; });
  if (it == kIndex.end() || it->first != upper_name) return -1;
  return it->second;
}

const FunctionDef& FunctionAt(int index) { return kFunctions[index]; }

namespace {

// The @command names of the reference's alphabetical index, upper case.
const char* const kCommands[] = {
    "ADDBOOKMARK",
    "ADDDATABASE",
    "ADDDATABASEREPID",
    "ADDTOIMCONTACTLIST",
    "ADMINCERTIFY",
    "ADMINCREATEGROUP",
    "ADMINCROSSCERTIFYIDFILE",
    "ADMINCROSSCERTIFYKEY",
    "ADMINDATABASEANALYSIS",
    "ADMINDATABASEQUOTAS",
    "ADMINIDFILECLEARPASSWORD",
    "ADMINIDFILEEXAMINE",
    "ADMINIDFILESETPASSWORD",
    "ADMINISTRATION",
    "ADMINNEWORGANIZATION",
    "ADMINNEWORGUNIT",
    "ADMINOPENADDRESSBOOK",
    "ADMINOPENCATALOG",
    "ADMINOPENCERTLOG",
    "ADMINOPENGROUPSVIEW",
    "ADMINOPENSERVERLOG",
    "ADMINOPENSERVERSVIEW",
    "ADMINOPENSTATISTICS",
    "ADMINOPENUSERSVIEW",
    "ADMINOUTGOINGMAIL",
    "ADMINREGISTERFROMFILE",
    "ADMINREGISTERSERVER",
    "ADMINREGISTERUSER",
    "ADMINREMOTECONSOLE",
    "ADMINSENDMAILTRACE",
    "ADMINSTATISTICSCONFIG",
    "ADMINTRACECONNECTION",
    "AGENTEDIT",
    "AGENTENABLEDISABLE",
    "AGENTLOG",
    "AGENTRUN",
    "AGENTSETSERVERNAME",
    "AGENTTESTRUN",
    "ATTACHMENTDETACHALL",
    "ATTACHMENTLAUNCH",
    "ATTACHMENTPROPERTIES",
    "ATTACHMENTVIEW",
    "CALENDARFORMAT",
    "CALENDARGOTO",
    "CHOOSEFOLDERS",
    "CLEAR",
    "CLOSEWINDOW",
    "COMPOSE",
    "COMPOSEWITHREFERENCE",
    "COPYSELECTEDASTABLE",
    "CREATEACTION",
    "CREATEAGENT",
    "CREATECONTROLLEDACCESSSECTION",
    "CREATEELLIPSE",
    "CREATEFOLDER",
    "CREATEFORM",
    "CREATELAYOUTREGION",
    "CREATENAVIGATOR",
    "CREATEPOLYGON",
    "CREATEPOLYLINE",
    "CREATERECTANGLE",
    "CREATERECTANGULARHOTSPOT",
    "CREATESECTION",
    "CREATESUBFORM",
    "CREATETEXTBOX",
    "CREATEVIEW",
    "DATABASEDELETE",
    "DATABASEREPLSETTINGS",
    "DEBUGLOTUSSCRIPT",
    "DESIGNDOCUMENTINFO",
    "DESIGNFORMATTRIBUTES",
    "DESIGNFORMFIELDDEF",
    "DESIGNFORMNEWFIELD",
    "DESIGNFORMS",
    "DESIGNFORMSHAREFIELD",
    "DESIGNFORMUSEFIELD",
    "DESIGNFORMWINDOWTITLE",
    "DESIGNHELPABOUTDOCUMENT",
    "DESIGNHELPUSINGDOCUMENT",
    "DESIGNICON",
    "DESIGNMACROS",
    "DESIGNREFRESH",
    "DESIGNREPLACE",
    "DESIGNSHAREDFIELDS",
    "DESIGNSYNOPSIS",
    "DESIGNVIEWAPPENDCOLUMN",
    "DESIGNVIEWATTRIBUTES",
    "DESIGNVIEWCOLUMNDEF",
    "DESIGNVIEWEDITACTIONS",
    "DESIGNVIEWFORMFORMULA",
    "DESIGNVIEWNEWCOLUMN",
    "DESIGNVIEWS",
    "DESIGNVIEWSELECTFORMULA",
    "DIALINGRULES",
    "DIRECTORIES",
    "DISCOVERFOLDERS",
    "EDITBOTTOM",
    "EDITBUTTON",
    "EDITCLEAR",
    "EDITCOPY",
    "EDITCUT",
    "EDITDESELECTALL",
    "EDITDETACH",
    "EDITDOCUMENT",
    "EDITDOWN",
    "EDITENCRYPTIONKEYS",
    "EDITFIND",
    "EDITFINDINPREVIEW",
    "EDITFINDNEXT",
    "EDITGOTOFIELD",
    "EDITHEADERFOOTER",
    "EDITHORIZSCROLLBAR",
    "EDITINDENT",
    "EDITINDENTFIRSTLINE",
    "EDITINSERTBUTTON",
    "EDITINSERTFILEATTACHMENT",
    "EDITINSERTOBJECT",
    "EDITINSERTPAGEBREAK",
    "EDITINSERTPOPUP",
    "EDITINSERTTABLE",
    "EDITINSERTTEXT",
    "EDITLEFT",
    "EDITLINKS",
    "EDITLOCATIONS",
    "EDITMAKEDOCLINK",
    "EDITNEXTFIELD",
    "EDITOPENLINK",
    "EDITPASTE",
    "EDITPASTESPECIAL",
    "EDITPHONENUMBERS",
    "EDITPREVFIELD",
    "EDITPROFILE",
    "EDITPROFILEDOCUMENT",
    "EDITQUOTESELECTION",
    "EDITRESIZEPICTURE",
    "EDITRESTOREDOCUMENT",
    "EDITRIGHT",
    "EDITSELECTALL",
    "EDITSELECTBYDATE",
    "EDITSHOWHIDEHIDDENCHARS",
    "EDITTABLEDELETEROWCOLUMN",
    "EDITTABLEFORMAT",
    "EDITTABLEINSERTROWCOLUMN",
    "EDITTOP",
    "EDITUNDO",
    "EDITUNTRUNCATE",
    "EDITUP",
    "EMPTYTRASH",
    "EXCHANGEUNREADMARKS",
    "EXECUTE",
    "EXITNOTES",
    "FILECLOSEWINDOW",
    "FILEDATABASEACL",
    "FILEDATABASECOMPACT",
    "FILEDATABASECOPY",
    "FILEDATABASEDELETE",
    "FILEDATABASEINFO",
    "FILEDATABASEREMOVE",
    "FILEDATABASEUSESERVER",
    "FILEEXIT",
    "FILEEXPORT",
    "FILEFULLTEXTCREATE",
    "FILEFULLTEXTDELETE",
    "FILEFULLTEXTINFO",
    "FILEFULLTEXTUPDATE",
    "FILEIMPORT",
    "FILENEWDATABASE",
    "FILENEWREPLICA",
    "FILEOPENDATABASE",
    "FILEOPENDBREPID",
    "FILEPAGESETUP",
    "FILEPRINT",
    "FILEPRINTSETUP",
    "FILESAVE",
    "FILESAVENEWVERSION",
    "FINDFREETIMEDIALOG",
    "FOLDER",
    "FOLDERCOLLAPSE",
    "FOLDERCUSTOMIZE",
    "FOLDERDOCUMENTS",
    "FOLDEREXPAND",
    "FOLDEREXPANDALL",
    "FOLDEREXPANDWITHCHILDREN",
    "FOLDERMOVE",
    "FOLDERPROPERTIES",
    "FOLDERRENAME",
    "FORMACTIONS",
    "FORMTESTDOCUMENT",
    "GOUPLEVEL",
    "HELPABOUTDATABASE",
    "HELPABOUTNOTES",
    "HELPUSINGDATABASE",
    "HOTSPOTCLEAR",
    "HOTSPOTPROPERTIES",
    "INSERTSUBFORM",
    "LAYOUTADDGRAPHIC",
    "LAYOUTADDTEXT",
    "LAYOUTELEMENTBRINGTOFRONT",
    "LAYOUTELEMENTPROPERTIES",
    "LAYOUTELEMENTSENDTOBACK",
    "LAYOUTPROPERTIES",
    "MAILADDRESS",
    "MAILCOMPOSEMEMO",
    "MAILFORWARD",
    "MAILFORWARDASATTACHMENT",
    "MAILOPEN",
    "MAILREQUESTCROSSCERT",
    "MAILREQUESTNEWNAME",
    "MAILREQUESTNEWPUBLICKEY",
    "MAILSCANUNREAD",
    "MAILSEND",
    "MAILSENDCERTIFICATEREQUEST",
    "MAILSENDENCRYPTIONKEY",
    "MAILSENDPUBLICKEY",
    "MOVETOTRASH",
    "NAVIGATENEXT",
    "NAVIGATENEXTHIGHLIGHT",
    "NAVIGATENEXTMAIN",
    "NAVIGATENEXTSELECTED",
    "NAVIGATENEXTUNREAD",
    "NAVIGATEPREV",
    "NAVIGATEPREVHIGHLIGHT",
    "NAVIGATEPREVMAIN",
    "NAVIGATEPREVSELECTED",
    "NAVIGATEPREVUNREAD",
    "NAVIGATETOBACKLINK",
    "NAVIGATORPROPERTIES",
    "NAVIGATORTEST",
    "NAVNEXT",
    "NAVNEXTMAIN",
    "NAVNEXTSELECTED",
    "NAVNEXTUNREAD",
    "NAVPREV",
    "NAVPREVMAIN",
    "NAVPREVSELECTED",
    "NAVPREVUNREAD",
    "OBJECTDISPLAYAS",
    "OBJECTOPEN",
    "OBJECTPROPERTIES",
    "OPENCALENDAR",
    "OPENDOCUMENT",
    "OPENFRAMESET",
    "OPENHELPDOCUMENT",
    "OPENINNEWWINDOW",
    "OPENNAVIGATOR",
    "OPENPAGE",
    "OPENVIEW",
    "PASTEBITMAPASBACKGROUND",
    "PASTEBITMAPASOBJECT",
    "PICTUREPROPERTIES",
    "PUBLISHDATABASE",
    "REFRESHFRAME",
    "REFRESHHIDEFORMULAS",
    "REFRESHPARENTNOTE",
    "REFRESHWINDOW",
    "RELOADWINDOW",
    "REMOTEDEBUGLOTUSSCRIPT",
    "REMOVEFROMFOLDER",
    "RENAMEDATABASE",
    "REPLICATOR",
    "REPLICATORREPLICATEHIGH",
    "REPLICATORREPLICATENEXT",
    "REPLICATORREPLICATESELECTED",
    "REPLICATORREPLICATEWITHSERVER",
    "REPLICATORSENDMAIL",
    "REPLICATORSENDRECEIVEMAIL",
    "REPLICATORSTART",
    "REPLICATORSTOP",
    "RUNAGENT",
    "RUNSCHEDULEDAGENTS",
    "SECTIONCOLLAPSE",
    "SECTIONCOLLAPSEALL",
    "SECTIONDEFINEEDITORS",
    "SECTIONEXPAND",
    "SECTIONEXPANDALL",
    "SECTIONPROPERTIES",
    "SECTIONREMOVEHEADER",
    "SENDINSTANTMESSAGE",
    "SETCURRENTLOCATION",
    "SHOWHIDEIMCONTACTLIST",
    "SHOWHIDELINKPREVIEW",
    "SHOWHIDEPARENTPREVIEW",
    "SHOWHIDEPREVIEWPANE",
    "SHOWPROPERTIES",
    "SMARTICONSFLOATING",
    "SMARTICONSNEXTSET",
    "STYLECYCLEKEY",
    "SWITCHFORM",
    "SWITCHVIEW",
    "TEXTALIGNCENTER",
    "TEXTALIGNFULL",
    "TEXTALIGNLEFT",
    "TEXTALIGNNONE",
    "TEXTALIGNRIGHT",
    "TEXTBOLD",
    "TEXTBULLET",
    "TEXTCYCLESPACING",
    "TEXTENLARGEFONT",
    "TEXTFONT",
    "TEXTITALIC",
    "TEXTNORMAL",
    "TEXTNUMBERS",
    "TEXTOUTDENT",
    "TEXTPARAGRAPH",
    "TEXTPARAGRAPHSTYLES",
    "TEXTPERMANENTPEN",
    "TEXTREDUCEFONT",
    "TEXTSETFONTCOLOR",
    "TEXTSETFONTFACE",
    "TEXTSETFONTSIZE",
    "TEXTSPACINGDOUBLE",
    "TEXTSPACINGONEANDAHALF",
    "TEXTSPACINGSINGLE",
    "TEXTUNDERLINE",
    "TOOLSCALL",
    "TOOLSCATEGORIZE",
    "TOOLSHANGUP",
    "TOOLSMARKALLREAD",
    "TOOLSMARKALLUNREAD",
    "TOOLSMARKSELECTEDREAD",
    "TOOLSMARKSELECTEDUNREAD",
    "TOOLSREFRESHALLDOCS",
    "TOOLSREFRESHSELECTEDDOCS",
    "TOOLSREPLICATE",
    "TOOLSRUNBACKGROUNDMACROS",
    "TOOLSRUNMACRO",
    "TOOLSSCANUNREADCHOOSE",
    "TOOLSSCANUNREADPREFERRED",
    "TOOLSSCANUNREADSELECTED",
    "TOOLSSETUPLOCATION",
    "TOOLSSETUPMAIL",
    "TOOLSSETUPPORTS",
    "TOOLSSETUPUSERSETUP",
    "TOOLSSMARTICONS",
    "TOOLSSPELLCHECK",
    "TOOLSUSERLOGOFF",
    "USERIDCERTIFICATES",
    "USERIDCLEARPASSWORD",
    "USERIDCREATESAFECOPY",
    "USERIDENCRYPTIONKEYS",
    "USERIDINFO",
    "USERIDMERGECOPY",
    "USERIDSETPASSWORD",
    "USERIDSWITCH",
    "V3EDITNEXTFIELD",
    "V3EDITPREVFIELD",
    "VIEWARRANGEICONS",
    "VIEWBELOWFOLDERS",
    "VIEWBESIDEFOLDERS",
    "VIEWCERTIFY",
    "VIEWCHANGE",
    "VIEWCOLLAPSE",
    "VIEWCOLLAPSEALL",
    "VIEWEXPAND",
    "VIEWEXPANDALL",
    "VIEWEXPANDWITHCHILDREN",
    "VIEWHORIZSCROLLBAR",
    "VIEWMOVENAME",
    "VIEWNAVIGATORSFOLDERS",
    "VIEWNAVIGATORSNONE",
    "VIEWREFRESHFIELDS",
    "VIEWREFRESHUNREAD",
    "VIEWRENAMEPERSON",
    "VIEWSHOWFIELDHELP",
    "VIEWSHOWOBJECT",
    "VIEWSHOWONLYCATEGORIES",
    "VIEWSHOWONLYSEARCHRESULTS",
    "VIEWSHOWONLYSELECTED",
    "VIEWSHOWONLYUNREAD",
    "VIEWSHOWPAGEBREAKS",
    "VIEWSHOWRULER",
    "VIEWSHOWSEARCHBAR",
    "VIEWSHOWSERVERNAMES",
    "VIEWSHOWUNREAD",
    "VIEWSWITCHFORM",
    "WINDOWCASCADE",
    "WINDOWMAXIMIZE",
    "WINDOWMAXIMIZEALL",
    "WINDOWMINIMIZE",
    "WINDOWMINIMIZEALL",
    "WINDOWNEXT",
    "WINDOWRESTORE",
    "WINDOWTILE",
    "WINDOWWORKSPACE",
    "WORKSPACEPROPERTIES",
    "WORKSPACESTACKREPLICAICONS",
    "ZOOMPREVIEW",
};

bool IsCommand(std::string_view upper_name) {
  static const std::unordered_set<std::string_view> kNames(std::begin(kCommands),
                                                           std::end(kCommands));
  return kNames.count(upper_name) > 0;
}

}  // namespace

std::string CheckCall(const FunctionDef& def, const Node& call) {
  // The names as the table spells them.
  std::string_view name = def.name;
  if ((name == "Command" || name == "PostedCommand") &&
      call.children[0].kind == NodeKind::kKeyword) {
    const std::string& keyword = call.children[0].constant.texts[0];
    std::string_view command = std::string_view(keyword).substr(1, keyword.size() - 2);
    if (!IsCommand(command)) return "Unknown @command: " + keyword;
  }
  if (name == "Time" && call.children.size() != 1 && call.children.size() != 3 &&
      call.children.size() != 6) {
    return "Wrong number of arguments for @Time";
  }
  if ((name == "If" || name == "V2If") && call.children.size() % 2 == 0) {
    return "@" + std::string(name) +
           " needs an odd number of arguments: conditions with values, and an else value";
  }
  if ((name == "IsAvailable" || name == "IsUnavailable") &&
      call.children[0].kind != NodeKind::kName) {
    return "@" + std::string(name) + " needs a field name";
  }
  if (name == "Date" && call.children.size() != 1 && call.children.size() != 3 &&
      call.children.size() != 6) {
    return "Wrong number of arguments for @Date";
  }
  if (name == "Name" && call.children[0].kind == NodeKind::kKeyword) {
    static const char* const kKeywords[] = {"[CN]",  "[ABBREVIATE]",   "[CANONICALIZE]", "[O]",
                                            "[OU1]", "[OU2]",          "[OU3]",          "[OU4]",
                                            "[C]",   "[HIERARCHYONLY]"};
    const std::string& keyword = call.children[0].constant.texts[0];
    for (const char* known : kKeywords) {
      if (keyword == known) return "";
    }
    return "Unknown keyword for @Name: " + keyword;
  }
  return "";
}

// Catches an error value unwinding from an argument (see Arg).
List CallFunction(Evaluator& ev, const Node& call) {
  try {
    return FunctionAt(call.function).impl(ev, call);
  } catch (PropagatedError& error) {
    return std::move(error.value);
  }
}

}  // namespace rv::formula::internal
