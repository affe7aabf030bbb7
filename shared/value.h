#pragma once

// Values that cross the automation interfaces: Notes item values, attribute
// texts, registry data, formula results. The conversions follow the rules of
// the platform the system was written for (a Variant world): one module, and
// every caller uses it instead of converting on its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rv {

class Locale;

// A date-time as a serial number of days since 30 December 1899; the
// fraction is the time of day. Serial 0 is "no date", 1.5 is 31.12.1899 noon.
struct DateTime {
  double serial = 0.0;

  friend bool operator==(const DateTime&, const DateTime&) = default;
  friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

struct CivilDateTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
};

// Builds the serial of a calendar date and time (any year 100..9999).
DateTime MakeDateTime(const CivilDateTime& civil);
DateTime MakeDate(int year, int month, int day);
DateTime MakeTime(int hour, int minute, int second);
// Splits a serial into calendar parts; the time is rounded to the second.
CivilDateTime SplitDateTime(DateTime value);

enum class ValueKind { kEmpty, kBool, kInteger, kNumber, kDate, kText };

// A scalar value. Lists of values are ValueList.
class Value {
 public:
  Value() = default;
  Value(bool b) : data_(b) {}                            // NOLINT(google-explicit-constructor)
  Value(int i) : data_(static_cast<std::int32_t>(i)) {}  // NOLINT
  Value(double d) : data_(d) {}                          // NOLINT
  Value(DateTime d) : data_(d) {}                        // NOLINT
  Value(std::string s) : data_(std::move(s)) {}          // NOLINT
  Value(const char* s) : data_(std::string(s)) {}        // NOLINT
  Value(std::string_view s) : data_(std::string(s)) {}   // NOLINT

  ValueKind Kind() const { return static_cast<ValueKind>(data_.index()); }
  bool IsEmpty() const { return Kind() == ValueKind::kEmpty; }
  bool IsText() const { return Kind() == ValueKind::kText; }
  bool IsDateValue() const { return Kind() == ValueKind::kDate; }
  bool IsNumberValue() const {
    return Kind() == ValueKind::kNumber || Kind() == ValueKind::kInteger;
  }

  // Accessors of the held alternative; calling the wrong one is a
  // programming error (std::bad_variant_access).
  bool AsBool() const { return std::get<bool>(data_); }
  std::int32_t AsInteger() const { return std::get<std::int32_t>(data_); }
  double AsNumber() const { return std::get<double>(data_); }
  DateTime AsDate() const { return std::get<DateTime>(data_); }
  const std::string& AsText() const { return std::get<std::string>(data_); }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::variant<std::monostate, bool, std::int32_t, double, DateTime, std::string> data_;
};

using ValueList = std::vector<Value>;

// --- Conversions (all of them take the regional formats from a Locale) ---

// True for a date value, and for a text that reads as a date, a time or both
// in the regional format (or the ISO form yyyy-mm-dd), blanks around allowed.
bool IsDate(const Value& value, const Locale& locale);
// True for numbers, booleans, and texts that read as a number (blanks around,
// a sign, the regional decimal separator, an exponent). Empty is numeric.
bool IsNumeric(const Value& value, const Locale& locale);

// The text form: a date in the regional short date format, with the time
// when it has one (a time alone when the date part is 0); numbers in the
// shortest form that reads back the same; booleans "True" / "False".
std::string ToText(const Value& value, const Locale& locale);
// The date form of a value; throws AutomationError 13 (type mismatch) when
// the value is no date. A number counts as a serial.
DateTime ToDate(const Value& value, const Locale& locale);
// Reads a text as a date; nullopt when it is none.
std::optional<DateTime> TextToDate(std::string_view text, const Locale& locale);
// Reads a date text as Notes does (its CreateDateTime): as TextToDate, in
// the regional order, but "/", "." and "-" all serve as the separator (one
// of them throughout a date), so "01/01/90" reads under a German locale too.
std::optional<DateTime> NotesTextToDate(std::string_view text, const Locale& locale);
// Reads a text as a number (as IsNumeric does); nullopt when it is none.
std::optional<double> TextToNumber(std::string_view text, const Locale& locale);
// A number from a value (texts are read as numbers); throws 13 when it is none.
double ToNumber(const Value& value, const Locale& locale);
// Rounds half to even into the 32-bit / 16-bit range; throws AutomationError
// 6 (overflow) outside it and 13 when the value is no number.
std::int32_t ToInt32(const Value& value, const Locale& locale);
std::int16_t ToInt16(const Value& value, const Locale& locale);
// The next lower whole number (Int(-1.5) is -2).
double IntegerPart(double number);

// The regional text of a date alone / a time alone.
std::string DateText(DateTime value, const Locale& locale);
std::string TimeText(DateTime value, const Locale& locale);

// --- Text ---

// Windows-1252 ("ANSI") to UTF-8 and back. Characters that code page 1252
// cannot hold become '?'.
std::string Win1252ToUtf8(std::string_view bytes);
std::string Utf8ToWin1252(std::string_view text);

// Case folding for case-insensitive comparisons (ASCII and Latin-1 letters).
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Blanks (spaces only, as the platform's Trim) removed on both sides.
std::string Trim(std::string_view text);
// Replaces every occurrence of `from` (non-empty) by `to`, left to right.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace rv
