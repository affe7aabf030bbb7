#include "platform/windows/win_system.h"

#include "platform/windows/win32.h"

#include <vector>

#include "platform/windows/wide.h"

namespace rv::win {

namespace {

std::string LocaleText(LCTYPE type) {
  wchar_t buffer[128];
  int size = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 128);
  if (size <= 1) return {};
  return Utf8(std::wstring_view(buffer, static_cast<std::size_t>(size - 1)));
}

std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') &&
         !(path.size() == 3 && path[1] == ':')) {
    path.pop_back();
  }
  return path;
}

}  // namespace

DateTime WinClock::Now() {
  SYSTEMTIME utc{};
  ::GetSystemTime(&utc);
  TIME_ZONE_INFORMATION zone{};
  SYSTEMTIME local = utc;
  if (::GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID ||
      !::SystemTimeToTzSpecificLocalTime(&zone, &utc, &local)) {
    ::GetLocalTime(&local);
  }
  return MakeDateTime(
      {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond});
}

ShortDatePattern ParseShortDatePattern(std::string_view pattern) {
  ShortDatePattern result;
  std::string fields;     // 'd', 'M', 'y' in the order they come
  std::string separator;  // what stands between the first two fields
  int day_width = 0;
  int month_width = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < pattern.size();) {
    char c = pattern[i];
    bool field = !quoted && (c == 'd' || c == 'M' || c == 'y');
    if (!field) {
      if (c == '\'') {
        quoted = !quoted;
      } else if (fields.size() == 1) {
        separator += c;
      }
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    i += run;
    if (c == 'd' && run > 2) continue;  // "ddd", "dddd": the day of week
    if (fields.find(c) == std::string::npos) fields += c;
    if (c == 'd') day_width = static_cast<int>(run);
    if (c == 'M') month_width = static_cast<int>(run);
  }
  if (!fields.empty() && fields[0] == 'y') {
    result.order = DateOrder::kYearMonthDay;
  } else if (!fields.empty() && fields[0] == 'd') {
    result.order = DateOrder::kDayMonthYear;
  }
  if (!separator.empty()) result.separator = separator;
  result.leading_zeros = day_width >= 2 && month_width >= 2;
  return result;
}

std::string TimeSeparatorOf(std::string_view pattern) {
  std::size_t hour = pattern.find_first_of("hH");
  if (hour == std::string_view::npos) return ":";
  std::size_t end = pattern.find_first_not_of("hH", hour);
  if (end == std::string_view::npos) return ":";
  std::size_t next = pattern.find_first_of("m", end);
  if (next == std::string_view::npos || next == end) return ":";
  std::string separator(pattern.substr(end, next - end));
  if (separator.size() >= 2 && separator.front() == '\'' && separator.back() == '\'') {
    separator = separator.substr(1, separator.size() - 2);
  }
  return separator.empty() ? ":" : separator;
}

WinLocale::WinLocale() {
  std::string short_date = LocaleText(LOCALE_SSHORTDATE);
  if (!short_date.empty()) date_ = ParseShortDatePattern(short_date);
  std::string time_format = LocaleText(LOCALE_STIMEFORMAT);
  if (!time_format.empty()) time_separator_ = TimeSeparatorOf(time_format);
  std::string decimal = LocaleText(LOCALE_SDECIMAL);
  if (!decimal.empty()) decimal_separator_ = decimal;
}

std::wstring TextAfterProgramName(std::wstring_view command_line) {
  std::size_t i = 0;
  if (!command_line.empty() && command_line[0] == L'"') {
    std::size_t close = command_line.find(L'"', 1);
    i = close == std::wstring_view::npos ? command_line.size() : close + 1;
  } else {
    while (i < command_line.size() && command_line[i] != L' ' && command_line[i] != L'\t') ++i;
  }
  while (i < command_line.size() && (command_line[i] == L' ' || command_line[i] == L'\t')) ++i;
  return std::wstring(command_line.substr(i));
}

std::string WinEnvironment::Variable(const std::string& name) const {
  std::wstring wide_name = Wide(name);
  DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  if (length == 0 || length >= size) return {};
  value.resize(length);
  return Utf8(value);
}

std::string WinEnvironment::TempDir() const {
  wchar_t buffer[MAX_PATH + 2];
  DWORD length = ::GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) return ".";
  return WithoutTrailingSeparator(Utf8(std::wstring_view(buffer, length)));
}

std::string WinEnvironment::ProgramDir() const {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return ".";
    if (length < buffer.size()) {
      std::wstring file(buffer.data(), length);
      std::size_t cut = file.find_last_of(L"\\/");
      if (cut == std::wstring::npos) return ".";
      return WithoutTrailingSeparator(Utf8(file.substr(0, cut + 1)));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string WinEnvironment::CommandLine() const {
  return Utf8(TextAfterProgramName(::GetCommandLineW()));
}

}  // namespace rv::win
