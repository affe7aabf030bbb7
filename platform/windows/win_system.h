#pragma once

// The clock, regional formats and environment of a Windows program, from
// Win32 (never from the C runtime, whose local time ignores the time zone
// settings and whose narrow strings are ANSI).

#include <string>
#include <string_view>

#include "shared/platform.h"

namespace rv::win {

// Local time: the system time in UTC turned into the time zone of
// GetTimeZoneInformation.
class WinClock : public Clock {
 public:
  DateTime Now() override;
};

// What the system needs of a short-date pattern such as "dd.MM.yyyy".
struct ShortDatePattern {
  DateOrder order = DateOrder::kMonthDayYear;
  std::string separator = "/";
  bool leading_zeros = false;  // day and month both written with two digits
};
// Reads a pattern of GetLocaleInfoEx(LOCALE_SSHORTDATE); quoted literals and
// the day of week are skipped.
ShortDatePattern ParseShortDatePattern(std::string_view pattern);
// The separator after the hours of a time pattern ("HH:mm:ss" gives ":").
std::string TimeSeparatorOf(std::string_view pattern);

// The user's regional formats (GetLocaleInfoEx of the user's default
// locale), read once when the object is made.
class WinLocale : public Locale {
 public:
  WinLocale();

  DateOrder Order() const override { return date_.order; }
  std::string DateSeparator() const override { return date_.separator; }
  bool LeadingZeros() const override { return date_.leading_zeros; }
  std::string TimeSeparator() const override { return time_separator_; }
  std::string DecimalSeparator() const override { return decimal_separator_; }

 private:
  ShortDatePattern date_;
  std::string time_separator_ = ":";
  std::string decimal_separator_ = ".";
};

// The text after the program name of a Windows command line, as the
// program receives it: the name ends at the closing quote when it starts
// with one, else at the first blank or tab; the blanks after it are skipped.
std::wstring TextAfterProgramName(std::wstring_view command_line);

class WinEnvironment : public Environment {
 public:
  std::string Variable(const std::string& name) const override;
  // GetTempPathW without its trailing separator.
  std::string TempDir() const override;
  // The folder of GetModuleFileNameW.
  std::string ProgramDir() const override;
  // The raw text after the program name of GetCommandLineW.
  std::string CommandLine() const override;
};

}  // namespace rv::win
