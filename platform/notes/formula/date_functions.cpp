// Dates and times: the clock, @Date, @Time and their parts, @Adjust, @TextToTime, @BusinessDays.

#include "platform/notes/formula/function_impls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/notes/formula/engine.h"
#include "platform/notes/formula/function_args.h"
#include "shared/platform.h"
#include "shared/value.h"

namespace rv::formula::internal {
namespace {

double DatePart(double serial) { return std::trunc(serial); }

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

}  // namespace

double Now(Evaluator& ev) {
  if (!ev.context().clock) Fail("The formula needs the clock, and none was given");
  return ev.context().clock->Now().serial;
}

List FnNow(Evaluator& ev, const Node&) { return List::Time(Now(ev)); }
List FnToday(Evaluator& ev, const Node&) { return List::Time(DatePart(Now(ev))); }
List FnYesterday(Evaluator& ev, const Node&) { return List::Time(DatePart(Now(ev)) - 1); }
List FnTomorrow(Evaluator& ev, const Node&) { return List::Time(DatePart(Now(ev)) + 1); }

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

// The instances the table names.
template List FnDatePart<Part::kYear>(Evaluator& ev, const Node& call);
template List FnDatePart<Part::kMonth>(Evaluator& ev, const Node& call);
template List FnDatePart<Part::kDay>(Evaluator& ev, const Node& call);
template List FnDatePart<Part::kHour>(Evaluator& ev, const Node& call);
template List FnDatePart<Part::kMinute>(Evaluator& ev, const Node& call);
template List FnDatePart<Part::kSecond>(Evaluator& ev, const Node& call);
template List FnDatePart<Part::kWeekday>(Evaluator& ev, const Node& call);

}  // namespace rv::formula::internal
