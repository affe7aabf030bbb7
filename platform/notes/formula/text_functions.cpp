// The text @functions: formatting, conversion, substrings, case, trimming, replacing, encoding.

#include "platform/notes/formula/function_impls.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/notes/formula/engine.h"
#include "platform/notes/formula/function_args.h"
#include "shared/platform.h"
#include "shared/value.h"

namespace rv::formula::internal {
namespace {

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

}  // namespace

List FnText(Evaluator& ev, const Node& call) {
  List value = Arg(ev, call, 0);
  std::string format = OptionalText(ev, call, 1);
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

List FnProperCase(Evaluator& ev, const Node& call) {
  return MapTexts(ev, Arg(ev, call, 0), ProperCase);
}

List FnLength(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  std::vector<double> out;
  for (const std::string& text : Texts(source)) out.push_back(static_cast<double>(CharCount(text)));
  ev.Charge(out.size());
  return List::Numbers(std::move(out));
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

// The instances the table names.
template List FnSide<Side::kLeft>(Evaluator& ev, const Node& call);
template List FnSide<Side::kLeftBack>(Evaluator& ev, const Node& call);
template List FnSide<Side::kRight>(Evaluator& ev, const Node& call);
template List FnSide<Side::kRightBack>(Evaluator& ev, const Node& call);

}  // namespace rv::formula::internal
