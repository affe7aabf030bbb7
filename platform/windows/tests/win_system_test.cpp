#include "platform/windows/win_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/windows/wide.h"
#include "platform/windows/win32.h"
#include "shared/files.h"

namespace rv::win {
namespace {

TEST(ShortDatePattern, OrderSeparatorAndLeadingZerosOfTheUsualPatterns) {
  const struct {
    const char* pattern;
    DateOrder order;
    const char* separator;
    bool leading_zeros;
  } cases[] = {
      {"M/d/yyyy", DateOrder::kMonthDayYear, "/", false},
      {"MM/dd/yyyy", DateOrder::kMonthDayYear, "/", true},
      {"dd.MM.yyyy", DateOrder::kDayMonthYear, ".", true},
      {"d.M.yyyy", DateOrder::kDayMonthYear, ".", false},
      {"dd/MM/yy", DateOrder::kDayMonthYear, "/", true},
      {"yyyy-MM-dd", DateOrder::kYearMonthDay, "-", true},
      {"yyyy/M/d", DateOrder::kYearMonthDay, "/", false},
      {"d. M. yyyy", DateOrder::kDayMonthYear, ". ", false},
      {"dd-MM-yyyy", DateOrder::kDayMonthYear, "-", true},
      // Literals in quotes and the day of week are not date fields.
      {"ddd dd'.'MM'.'yyyy", DateOrder::kDayMonthYear, ".", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    ShortDatePattern read = ParseShortDatePattern(c.pattern);
    EXPECT_EQ(read.order, c.order);
    EXPECT_EQ(read.separator, c.separator);
    EXPECT_EQ(read.leading_zeros, c.leading_zeros);
  }
}

TEST(ShortDatePattern, TimeSeparatorFollowsTheHours) {
  EXPECT_EQ(TimeSeparatorOf("HH:mm:ss"), ":");
  EXPECT_EQ(TimeSeparatorOf("h:mm:ss tt"), ":");
  EXPECT_EQ(TimeSeparatorOf("H.mm.ss"), ".");
  EXPECT_EQ(TimeSeparatorOf("HH'h'mm"), "h");
  EXPECT_EQ(TimeSeparatorOf(""), ":");
}

TEST(CommandLine, TheRawTextAfterTheProgramName) {
  const struct {
    const wchar_t* line;
    const wchar_t* after;
  } cases[] = {
      {L"\"C:\\Program Files\\Ravelin3\\Kestrel31.exe\" OPTIONS", L"OPTIONS"},
      {L"Kestrel31.exe \" OPTIONS\"", L"\" OPTIONS\""},
      {L"Kestrel31 OPTIONS X", L"OPTIONS X"},
      {L"Ravelin31.exe \"\"", L"\"\""},
      {L"Glyphset.exe   /SILENT  ", L"/SILENT  "},
      {L"Glyphset.exe\t/SILENT", L"/SILENT"},
      {L"\"C:\\Ravelin3\\Ravelin31.exe\"", L""},
      {L"Ravelin31.exe", L""},
      {L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.line));
    EXPECT_EQ(TextAfterProgramName(c.line), c.after);
  }
}

// The tests run with TZ=Europe/Kyiv: local time is two hours (three in
// summer) ahead of UTC, which the C runtime's clock would not know.
TEST(WinClock, LocalTimeFollowsTheTimeZone) {
  SYSTEMTIME utc{};
  ::GetSystemTime(&utc);
  DateTime now = WinClock().Now();
  DateTime utc_now =
      MakeDateTime({utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond});
  double hours = (now.serial - utc_now.serial) * 24.0;
  const char* tz = std::getenv("TZ");
  if (tz != nullptr && std::string(tz) == "Europe/Kyiv") {
    EXPECT_TRUE(std::fabs(hours - 2) < 0.01 || std::fabs(hours - 3) < 0.01) << hours;
  } else {
    EXPECT_LT(std::fabs(hours), 15) << hours;
  }
}

// LC_ALL chooses the user's locale under Wine; ctest runs this test once
// in the default locale and once with RV_EXPECT_LOCALE=de and a German one.
TEST(WinLocale, RegionalFormatsOfTheUserLocale) {
  WinLocale locale;
  const char* expect = std::getenv("RV_EXPECT_LOCALE");
  if (expect != nullptr && std::string(expect) == "de") {
    EXPECT_EQ(locale.Order(), DateOrder::kDayMonthYear);
    EXPECT_EQ(locale.DateSeparator(), ".");
    EXPECT_EQ(locale.DecimalSeparator(), ",");
    EXPECT_EQ(locale.TimeSeparator(), ":");
  } else {
    EXPECT_EQ(locale.Order(), DateOrder::kMonthDayYear);
    EXPECT_EQ(locale.DateSeparator(), "/");
    EXPECT_FALSE(locale.LeadingZeros());
    EXPECT_EQ(locale.DecimalSeparator(), ".");
    EXPECT_EQ(locale.TimeSeparator(), ":");
  }
}

TEST(WinEnvironment, VariablesFoldersOfTheProcess) {
  WinEnvironment environment;
  ASSERT_TRUE(::SetEnvironmentVariableW(L"RV_TEST_VALUE", Wide("Größe €").c_str()));
  EXPECT_EQ(environment.Variable("RV_TEST_VALUE"), "Größe €");
  EXPECT_EQ(environment.Variable("rv_test_value"), "Größe €");
  EXPECT_EQ(environment.Variable("RV_TEST_NOT_SET"), "");

  std::string temp = environment.TempDir();
  ASSERT_FALSE(temp.empty());
  EXPECT_NE(temp.back(), '\\');
  EXPECT_TRUE(DirectoryExists(temp)) << temp;

  std::string program = environment.ProgramDir();
  EXPECT_NE(program.back(), '\\');
  EXPECT_TRUE(
      FileExists(JoinPath(program, rv::ProgramFileName("platform_windows_win_system_test"))))
      << program;
}

}  // namespace
}  // namespace rv::win
