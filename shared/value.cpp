#include "shared/value.h"

#include <array>
#include <charconv>  // std::from_chars, std::to_chars
#include <cmath>
#include <cstdlib>
#include <limits>

#include "shared/automation_error.h"
#include "shared/platform.h"

namespace rv {
namespace {

constexpr long kOverflow = 6;
constexpr double kSecondsPerDay = 86400.0;

[[noreturn]] void ThrowTypeMismatch() {
  throw AutomationError(error_number::kTypeMismatch, "Type mismatch");
}
[[noreturn]] void ThrowOverflow() { throw AutomationError(kOverflow, "Overflow"); }

// Days since 1 March of year 0 style civil arithmetic (proleptic Gregorian).
long long DaysFromCivil(long long y, long long m, long long d) {
  y -= m <= 2 ? 1 : 0;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(long long z, int* year, int* month, int* day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = yoe + era * 400;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp + (mp < 10 ? 3 : -9);
  *year = static_cast<int>(y + (m <= 2 ? 1 : 0));
  *month = static_cast<int>(m);
  *day = static_cast<int>(d);
}

const long long kEpochDays = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

// Before the epoch the platform keeps the time as a positive fraction below
// a negative day number: -1.25 is 29.12.1899 06:00.
double SerialOf(long long days, double time_fraction) {
  return days >= 0 ? static_cast<double>(days) + time_fraction
                   : static_cast<double>(days) - time_fraction;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Reads 1..max_digits decimal digits at `pos`.
bool ReadNumber(std::string_view text, std::size_t* pos, std::size_t max_digits, int* out) {
  std::size_t start = *pos;
  int value = 0;
  while (*pos < text.size() && IsDigit(text[*pos]) && *pos - start < max_digits) {
    value = value * 10 + (text[*pos] - '0');
    ++*pos;
  }
  if (*pos == start) return false;
  if (*pos < text.size() && IsDigit(text[*pos])) return false;  // too many digits
  *out = value;
  return true;
}

bool StartsWith(std::string_view text, std::size_t pos, std::string_view what) {
  return !what.empty() && text.substr(pos, what.size()) == what;
}

struct DateFields {
  int year = 0, month = 0, day = 0;
};

// Two-digit years follow the platform's window: 00..29 is 2000..2029,
// 30..99 is 1930..1999.
int ExpandYear(int year, std::size_t digits) {
  if (digits > 2) return year;
  return year < 30 ? 2000 + year : 1900 + year;
}

// A date alone: three numeric fields with the regional separator in the
// regional order, or the ISO form yyyy-mm-dd. With `common_separators`, any
// one of "/", "." and "-" serves as well as the regional one.
std::optional<long long> ParseDate(std::string_view text, const Locale& locale,
                                   bool common_separators) {
  std::array<int, 3> fields{};
  std::array<std::size_t, 3> digits{};
  std::size_t pos = 0;
  std::string separator;
  for (std::size_t i = 0; i < 3; ++i) {
    std::size_t start = pos;
    if (!ReadNumber(text, &pos, 4, &fields[i])) return std::nullopt;
    digits[i] = pos - start;
    if (i == 2) break;
    if (separator.empty()) {
      const std::string regional = locale.DateSeparator();
      if (StartsWith(text, pos, regional)) {
        separator = regional;
      } else if (common_separators && pos < text.size() &&
                 std::string_view("/.-").find(text[pos]) != std::string_view::npos) {
        separator = std::string(1, text[pos]);
      } else if (i == 0 && digits[0] == 4 && StartsWith(text, pos, "-")) {
        separator = "-";
      } else {
        return std::nullopt;
      }
    } else if (!StartsWith(text, pos, separator)) {
      return std::nullopt;
    }
    pos += separator.size();
  }
  if (pos != text.size()) return std::nullopt;

  DateFields date;
  std::size_t day_digits = 0, month_digits = 0;
  if (digits[0] >= 3) {  // a year first is always year-month-day
    date = {fields[0], fields[1], fields[2]};
    month_digits = digits[1];
    day_digits = digits[2];
  } else {
    switch (locale.Order()) {
      case DateOrder::kMonthDayYear:
        date = {ExpandYear(fields[2], digits[2]), fields[0], fields[1]};
        month_digits = digits[0];
        day_digits = digits[1];
        break;
      case DateOrder::kDayMonthYear:
        date = {ExpandYear(fields[2], digits[2]), fields[1], fields[0]};
        month_digits = digits[1];
        day_digits = digits[0];
        break;
      case DateOrder::kYearMonthDay:
        date = {ExpandYear(fields[0], digits[0]), fields[1], fields[2]};
        month_digits = digits[1];
        day_digits = digits[2];
        break;
    }
  }
  if (month_digits > 2 || day_digits > 2) return std::nullopt;
  if (date.year < 100 || date.year > 9999) return std::nullopt;
  if (date.month < 1 || date.month > 12) return std::nullopt;
  if (date.day < 1 || date.day > DaysInMonth(date.year, date.month)) return std::nullopt;
  return DaysFromCivil(date.year, date.month, date.day) - kEpochDays;
}

// A time alone: h[:mm[:ss]] with ":" or the regional separator, 24-hour, or
// 12-hour with AM / PM (then the minutes may be left out).
std::optional<double> ParseTime(std::string_view text, const Locale& locale) {
  const std::string regional = locale.TimeSeparator();
  std::array<int, 3> fields{};
  std::size_t count = 0;
  std::size_t pos = 0;
  while (true) {
    if (count == 3) return std::nullopt;
    if (!ReadNumber(text, &pos, 2, &fields[count])) return std::nullopt;
    ++count;
    if (StartsWith(text, pos, regional)) {
      pos += regional.size();
    } else if (StartsWith(text, pos, ":")) {
      pos += 1;
    } else {
      break;
    }
  }
  while (pos < text.size() && text[pos] == ' ') ++pos;
  std::string suffix;
  for (; pos < text.size(); ++pos) suffix += AsciiLower(text[pos]);
  int hour = fields[0];
  if (suffix == "am" || suffix == "pm") {
    if (hour > 12) return std::nullopt;
    if (hour == 12) hour = 0;
    if (suffix == "pm") hour += 12;
  } else if (!suffix.empty() || count == 1 || hour > 23) {
    return std::nullopt;
  }
  if (fields[1] > 59 || fields[2] > 59) return std::nullopt;
  return (hour * 3600 + fields[1] * 60 + fields[2]) / kSecondsPerDay;
}

// A number: blanks around, a sign, digits with the regional decimal
// separator, an exponent.
std::optional<double> ParseNumber(std::string_view text, const Locale& locale) {
  std::string trimmed = Trim(text);
  const std::string decimal = locale.DecimalSeparator();
  std::string plain;
  std::size_t pos = 0;
  if (pos < trimmed.size() && (trimmed[pos] == '+' || trimmed[pos] == '-')) {
    if (trimmed[pos] == '-') plain += '-';
    ++pos;
  }
  std::size_t mantissa_digits = 0;
  while (pos < trimmed.size() && IsDigit(trimmed[pos])) {
    plain += trimmed[pos++];
    ++mantissa_digits;
  }
  if (StartsWith(trimmed, pos, decimal)) {
    pos += decimal.size();
    plain += '.';
    while (pos < trimmed.size() && IsDigit(trimmed[pos])) {
      plain += trimmed[pos++];
      ++mantissa_digits;
    }
  }
  if (mantissa_digits == 0) return std::nullopt;
  if (pos < trimmed.size() && (trimmed[pos] == 'e' || trimmed[pos] == 'E')) {
    plain += 'e';
    ++pos;
    if (pos < trimmed.size() && (trimmed[pos] == '+' || trimmed[pos] == '-')) {
      plain += trimmed[pos++];
    }
    std::size_t exponent_digits = 0;
    while (pos < trimmed.size() && IsDigit(trimmed[pos])) {
      plain += trimmed[pos++];
      ++exponent_digits;
    }
    if (exponent_digits == 0) return std::nullopt;
  }
  if (pos != trimmed.size()) return std::nullopt;
  double result = 0.0;
  auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), result);
  if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(result)) {
    return std::nullopt;
  }
  return result;
}

std::string TwoDigits(int n) {
  std::string text = std::to_string(n);
  return text.size() < 2 ? "0" + text : text;
}

// The shortest digits that read back the same, laid out as the platform
// writes numbers: plain up to 15 integer digits, exponent form beyond.
std::string NumberText(double number, const Locale& locale) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number < 0 ? "-Infinity" : "Infinity";
  if (number == 0.0) return "0";
  std::array<char, 64> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                              std::chars_format::scientific);
  std::string scientific(buffer.data(), result.ptr);
  bool negative = scientific[0] == '-';
  if (negative) scientific.erase(0, 1);
  std::size_t e = scientific.find('e');
  std::string digits = scientific.substr(0, e);
  int exponent = std::atoi(scientific.c_str() + e + 1);
  if (digits.size() > 1) digits.erase(1, 1);  // the point after the first digit

  const std::string decimal = locale.DecimalSeparator();
  std::string text;
  if (exponent >= 15 || exponent < -5) {
    text = digits.substr(0, 1);
    if (digits.size() > 1) text += decimal + digits.substr(1);
    text += exponent < 0 ? "E-" : "E+";
    text += TwoDigits(std::abs(exponent));
  } else if (exponent < 0) {
    text = "0" + decimal + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    std::size_t integer_digits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= integer_digits) {
      text = digits + std::string(integer_digits - digits.size(), '0');
    } else {
      text = digits.substr(0, integer_digits) + decimal + digits.substr(integer_digits);
    }
  }
  return negative ? "-" + text : text;
}

double RoundHalfEven(double number) {
  double floor = std::floor(number);
  double diff = number - floor;
  if (diff > 0.5) return floor + 1.0;
  if (diff < 0.5) return floor;
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

// --- UTF-8 ---

// Decodes one code point at `pos`; a malformed sequence yields the byte
// itself as a negative marker so callers can keep it as it is.
long DecodeUtf8(std::string_view text, std::size_t* pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(*pos);
  std::size_t length = lead < 0x80         ? 1
                       : (lead >> 5) == 6  ? 2
                       : (lead >> 4) == 14 ? 3
                       : (lead >> 3) == 30 ? 4
                                           : 0;
  if (length == 0 || *pos + length > text.size()) {
    ++*pos;
    return -static_cast<long>(lead) - 1;
  }
  long cp = length == 1   ? lead
            : length == 2 ? (lead & 0x1F)
            : length == 3 ? (lead & 0x0F)
                          : (lead & 0x07);
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = byte(*pos + i);
    if ((next & 0xC0) != 0x80) {
      ++*pos;
      return -static_cast<long>(lead) - 1;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  static constexpr std::array<long, 5> kMinimum = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++*pos;
    return -static_cast<long>(lead) - 1;
  }
  *pos += length;
  return cp;
}

void AppendUtf8(std::string* out, long cp) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Code page 1252 at 0x80..0x9F; the five bytes Windows leaves undefined map
// to the C1 control of the same number, as MultiByteToWideChar does.
constexpr std::array<long, 32> kWin1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Case pairs beyond ASCII: Latin-1 letters and the letters of 0x80..0x9F.
long UpperOf(long cp) {
  if (cp >= 'a' && cp <= 'z') return cp - 0x20;
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
  switch (cp) {
    case 0xFF:
      return 0x178;
    case 0x161:
      return 0x160;
    case 0x153:
      return 0x152;
    case 0x17E:
      return 0x17D;
    default:
      return cp;
  }
}

long LowerOf(long cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
  switch (cp) {
    case 0x178:
      return 0xFF;
    case 0x160:
      return 0x161;
    case 0x152:
      return 0x153;
    case 0x17D:
      return 0x17E;
    default:
      return cp;
  }
}

template <typename Map>
std::string MapCodePoints(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t start = pos;
    long cp = DecodeUtf8(text, &pos);
    if (cp < 0) {
      out.append(text.substr(start, pos - start));  // malformed bytes stay as they are
    } else {
      AppendUtf8(&out, map(cp));
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- dates

DateTime MakeDateTime(const CivilDateTime& civil) {
  // Months and times out of range roll over as the platform's DateSerial and
  // TimeSerial do.
  long long month_index = static_cast<long long>(civil.year) * 12 + (civil.month - 1);
  long long year = month_index >= 0 ? month_index / 12 : (month_index - 11) / 12;
  long long month = month_index - year * 12 + 1;
  long long days = DaysFromCivil(year, month, 1) + (civil.day - 1) - kEpochDays;
  long long seconds = static_cast<long long>(civil.hour) * 3600 +
                      static_cast<long long>(civil.minute) * 60 + civil.second;
  long long day_shift = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  seconds -= day_shift * 86400;
  days += day_shift;
  return DateTime{SerialOf(days, static_cast<double>(seconds) / kSecondsPerDay)};
}

DateTime MakeDate(int year, int month, int day) {
  return MakeDateTime({year, month, day, 0, 0, 0});
}

DateTime MakeTime(int hour, int minute, int second) {
  return MakeDateTime({1899, 12, 30, hour, minute, second});
}

CivilDateTime SplitDateTime(DateTime value) {
  double serial = value.serial;
  // Far outside the years 100..9999 the serial is no date at all.
  if (!std::isfinite(serial) || std::fabs(serial) > 1e8) return CivilDateTime{};
  double whole = std::trunc(serial);
  long long days = static_cast<long long>(whole);
  long long seconds = std::llround(std::fabs(serial - whole) * kSecondsPerDay);
  if (seconds >= 86400) {
    seconds -= 86400;
    days += 1;
  }
  CivilDateTime civil;
  CivilFromDays(days + kEpochDays, &civil.year, &civil.month, &civil.day);
  civil.hour = static_cast<int>(seconds / 3600);
  civil.minute = static_cast<int>(seconds / 60 % 60);
  civil.second = static_cast<int>(seconds % 60);
  return civil;
}

// ---------------------------------------------------------------- conversions

namespace {

std::optional<DateTime> ReadDateText(std::string_view text, const Locale& locale,
                                     bool common_separators) {
  std::string trimmed = Trim(text);
  if (trimmed.empty()) return std::nullopt;
  std::string_view view = trimmed;
  // The date is the first word (ISO may join the time with a "T"); the rest,
  // if any, is the time.
  std::size_t split = view.find(' ');
  std::string_view first = view.substr(0, split);
  std::string_view rest = split == std::string_view::npos ? std::string_view() : view.substr(split);
  std::size_t t = first.find('T');
  if (t != std::string_view::npos && t == 10 && first.size() > 11) {
    rest = view.substr(t + 1);
    first = first.substr(0, t);
  }
  if (auto days = ParseDate(first, locale, common_separators)) {
    std::string time_text = Trim(rest);
    if (time_text.empty()) return DateTime{static_cast<double>(*days)};
    auto time = ParseTime(time_text, locale);
    if (!time) return std::nullopt;
    return DateTime{SerialOf(*days, *time)};
  }
  if (auto time = ParseTime(view, locale)) return DateTime{*time};
  return std::nullopt;
}

}  // namespace

std::optional<DateTime> TextToDate(std::string_view text, const Locale& locale) {
  return ReadDateText(text, locale, false);
}

std::optional<DateTime> NotesTextToDate(std::string_view text, const Locale& locale) {
  return ReadDateText(text, locale, true);
}

std::optional<double> TextToNumber(std::string_view text, const Locale& locale) {
  return ParseNumber(text, locale);
}

bool IsDate(const Value& value, const Locale& locale) {
  if (value.IsDateValue()) return true;
  if (value.IsText()) return TextToDate(value.AsText(), locale).has_value();
  return false;
}

bool IsNumeric(const Value& value, const Locale& locale) {
  switch (value.Kind()) {
    case ValueKind::kEmpty:
    case ValueKind::kBool:
    case ValueKind::kInteger:
    case ValueKind::kNumber:
      return true;
    case ValueKind::kDate:
      return false;
    case ValueKind::kText:
      return ParseNumber(value.AsText(), locale).has_value();
  }
  return false;
}

std::string DateText(DateTime value, const Locale& locale) {
  CivilDateTime civil = SplitDateTime(value);
  const bool zeros = locale.LeadingZeros();
  auto part = [&](int n) { return zeros ? TwoDigits(n) : std::to_string(n); };
  std::string year = std::to_string(civil.year);
  const std::string sep = locale.DateSeparator();
  switch (locale.Order()) {
    case DateOrder::kMonthDayYear:
      return part(civil.month) + sep + part(civil.day) + sep + year;
    case DateOrder::kDayMonthYear:
      return part(civil.day) + sep + part(civil.month) + sep + year;
    case DateOrder::kYearMonthDay:
      return year + sep + part(civil.month) + sep + part(civil.day);
  }
  return year;
}

std::string TimeText(DateTime value, const Locale& locale) {
  CivilDateTime civil = SplitDateTime(value);
  const std::string sep = locale.TimeSeparator();
  return TwoDigits(civil.hour) + sep + TwoDigits(civil.minute) + sep + TwoDigits(civil.second);
}

std::string ToText(const Value& value, const Locale& locale) {
  switch (value.Kind()) {
    case ValueKind::kEmpty:
      return "";
    case ValueKind::kBool:
      return value.AsBool() ? "True" : "False";
    case ValueKind::kInteger:
      return std::to_string(value.AsInteger());
    case ValueKind::kNumber:
      return NumberText(value.AsNumber(), locale);
    case ValueKind::kText:
      return value.AsText();
    case ValueKind::kDate: {
      DateTime date = value.AsDate();
      CivilDateTime civil = SplitDateTime(date);
      bool has_time = civil.hour != 0 || civil.minute != 0 || civil.second != 0;
      bool has_date = civil.year != 1899 || civil.month != 12 || civil.day != 30;
      if (!has_date) return TimeText(date, locale);
      if (!has_time) return DateText(date, locale);
      return DateText(date, locale) + " " + TimeText(date, locale);
    }
  }
  return "";
}

DateTime ToDate(const Value& value, const Locale& locale) {
  switch (value.Kind()) {
    case ValueKind::kEmpty:
      return DateTime{};
    case ValueKind::kBool:
      return DateTime{value.AsBool() ? -1.0 : 0.0};
    case ValueKind::kInteger:
      return DateTime{static_cast<double>(value.AsInteger())};
    case ValueKind::kNumber: {
      double serial = value.AsNumber();
      // The platform's date range: 1.1.100 to 31.12.9999.
      if (!std::isfinite(serial) || serial < -657434.0 || serial >= 2958466.0) ThrowOverflow();
      return DateTime{serial};
    }
    case ValueKind::kDate:
      return value.AsDate();
    case ValueKind::kText:
      if (auto date = TextToDate(value.AsText(), locale)) return *date;
      ThrowTypeMismatch();
  }
  ThrowTypeMismatch();
}

double ToNumber(const Value& value, const Locale& locale) {
  switch (value.Kind()) {
    case ValueKind::kEmpty:
      return 0.0;
    case ValueKind::kBool:
      return value.AsBool() ? -1.0 : 0.0;
    case ValueKind::kInteger:
      return value.AsInteger();
    case ValueKind::kNumber:
      return value.AsNumber();
    case ValueKind::kDate:
      return value.AsDate().serial;
    case ValueKind::kText:
      if (auto number = ParseNumber(value.AsText(), locale)) return *number;
      ThrowTypeMismatch();
  }
  ThrowTypeMismatch();
}

std::int32_t ToInt32(const Value& value, const Locale& locale) {
  if (value.Kind() == ValueKind::kInteger) return value.AsInteger();
  double rounded = RoundHalfEven(ToNumber(value, locale));
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) ThrowOverflow();
  return static_cast<std::int32_t>(rounded);
}

std::int16_t ToInt16(const Value& value, const Locale& locale) {
  double rounded = RoundHalfEven(ToNumber(value, locale));
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) ThrowOverflow();
  return static_cast<std::int16_t>(rounded);
}

double IntegerPart(double number) { return std::floor(number); }

// ---------------------------------------------------------------- text

std::string Win1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    long cp = b >= 0x80 && b <= 0x9F ? kWin1252High[b - 0x80] : b;
    AppendUtf8(&out, cp);
  }
  return out;
}

std::string Utf8ToWin1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    long cp = DecodeUtf8(text, &pos);
    if (cp >= 0 && (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))) {
      out += static_cast<char>(cp);
      continue;
    }
    char mapped = '?';
    for (std::size_t i = 0; i < kWin1252High.size(); ++i) {
      if (kWin1252High[i] == cp) {
        mapped = static_cast<char>(0x80 + i);
        break;
      }
    }
    out += mapped;
  }
  return out;
}

std::string UpperCase(std::string_view text) { return MapCodePoints(text, UpperOf); }

std::string LowerCase(std::string_view text) { return MapCodePoints(text, LowerOf); }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Folding keeps the byte length of every character (malformed bytes stay
  // as they are), so texts of different lengths never match.
  if (a.size() != b.size()) return false;
  // ASCII letters fold alone; at the first other byte the rest is folded
  // as UpperCase does, so both ways always agree.
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if ((x | y) >= 0x80) return UpperCase(a.substr(i)) == UpperCase(b.substr(i));
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 0x20);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 0x20);
    if (x != y) return false;
  }
  return true;
}

std::string Trim(std::string_view text) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return "";
  std::size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace rv
