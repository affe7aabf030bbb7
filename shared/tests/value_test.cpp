#include "shared/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "shared/automation_error.h"
#include "shared/testing/fake_platform.h"

namespace rv {
namespace {

using testing::FixedLocale;

const FixedLocale kMdy = FixedLocale::Mdy();
const FixedLocale kDmy = FixedLocale::Dmy();

std::string CivilText(const CivilDateTime& c) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day,
                c.hour, c.minute, c.second);
  return buffer;
}

// ---------------------------------------------------------------- serials

TEST(SerialDates, KnownSerialsBothWays) {
  struct Case {
    CivilDateTime civil;
    double serial;
  };
  const Case cases[] = {
      {{1899, 12, 30, 0, 0, 0}, 0.0},
      {{1899, 12, 31, 12, 0, 0}, 1.5},
      {{1900, 1, 1, 0, 0, 0}, 2.0},
      {{1900, 3, 1, 0, 0, 0}, 61.0},  // no phantom 29 February 1900
      {{2026, 12, 24, 0, 0, 0}, 46380.0},
      {{2026, 12, 24, 18, 0, 0}, 46380.75},
      {{2000, 2, 29, 6, 0, 0}, 36585.25},
      // Before the epoch the time is a positive fraction below the day.
      {{1899, 12, 29, 6, 0, 0}, -1.25},
      {{1899, 12, 29, 0, 0, 0}, -1.0},
      {{1800, 1, 1, 0, 0, 0}, -36522.0},
      {{100, 1, 1, 0, 0, 0}, -657434.0},
      {{9999, 12, 31, 0, 0, 0}, 2958465.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CivilText(c.civil));
    EXPECT_DOUBLE_EQ(MakeDateTime(c.civil).serial, c.serial);
    EXPECT_EQ(CivilText(SplitDateTime(DateTime{c.serial})), CivilText(c.civil));
  }
}

TEST(SerialDates, NegativeFractionIsTheTimeOfTheDayBelow) {
  // -0.5 has day part 0: it is noon of 30.12.1899, as the platform reads it.
  EXPECT_EQ(CivilText(SplitDateTime(DateTime{-0.5})), "1899-12-30 12:00:00");
  EXPECT_EQ(CivilText(SplitDateTime(DateTime{-2.75})), "1899-12-28 18:00:00");
}

TEST(SerialDates, SplitRoundsToTheSecondAndCarriesIntoTheNextDay) {
  EXPECT_EQ(CivilText(SplitDateTime(DateTime{46380.0 + 0.4 / 86400})), "2026-12-24 00:00:00");
  EXPECT_EQ(CivilText(SplitDateTime(DateTime{46380.0 + 59.6 / 86400})), "2026-12-24 00:01:00");
  EXPECT_EQ(CivilText(SplitDateTime(DateTime{46381.0 - 0.2 / 86400})), "2026-12-25 00:00:00");
}

TEST(SerialDates, OutOfRangePartsRollOver) {
  EXPECT_EQ(MakeDate(2026, 13, 1), MakeDate(2027, 1, 1));
  EXPECT_EQ(MakeDate(2026, 0, 1), MakeDate(2025, 12, 1));
  EXPECT_EQ(MakeDate(2026, 3, 0), MakeDate(2026, 2, 28));
  EXPECT_EQ(MakeDateTime({2026, 12, 24, 25, 0, 0}), MakeDateTime({2026, 12, 25, 1, 0, 0}));
  EXPECT_DOUBLE_EQ(MakeTime(9, 0, 0).serial, 0.375);
}

TEST(SerialDates, NonFiniteSerialSplitsToTheDefault) {
  EXPECT_EQ(CivilText(SplitDateTime(DateTime{std::numeric_limits<double>::quiet_NaN()})),
            "1899-12-30 00:00:00");
  EXPECT_EQ(CivilText(SplitDateTime(DateTime{1e300})), "1899-12-30 00:00:00");
}

// ---------------------------------------------------------------- text to date

struct DateCase {
  const char* text;
  const char* mdy;  // ToText of the date read in MDY "/", or nullptr when none
  const char* dmy;  // same in DMY "."
};

// clang-format off
const DateCase kDateCases[] = {
    // The times the general options write and read back.
    {"09:00:00", "09:00:00", "09:00:00"},
    {"08:30", "08:30:00", "08:30:00"},
    {"8:30", "08:30:00", "08:30:00"},
    {"  8:30  ", "08:30:00", "08:30:00"},
    {"23:59:59", "23:59:59", "23:59:59"},
    {"9:00 AM", "09:00:00", "09:00:00"},
    {"9:00 pm", "21:00:00", "21:00:00"},
    {"12:15 AM", "00:15:00", "00:15:00"},
    {"12:15 PM", "12:15:00", "12:15:00"},
    {"9 PM", "21:00:00", "21:00:00"},
    {"9:00PM", "21:00:00", "21:00:00"},
    // Regional dates.
    {"12/24/2026", "12/24/2026", nullptr},
    {"24.12.2026", nullptr, "24.12.2026"},
    {"1/5/2026", "01/05/2026", nullptr},
    {"5.1.2026", nullptr, "05.01.2026"},
    {"12/24/26", "12/24/2026", nullptr},
    {"24.12.29", nullptr, "24.12.2029"},
    {"24.12.30", nullptr, "24.12.1930"},
    {"2/29/2024", "02/29/2024", nullptr},
    {"12/24/2026 09:30", "12/24/2026 09:30:00", nullptr},
    {"24.12.2026 9:30:15", nullptr, "24.12.2026 09:30:15"},
    {"12/24/2026 9:30 PM", "12/24/2026 21:30:00", nullptr},
    // ISO in every locale.
    {"2026-12-24", "12/24/2026", "24.12.2026"},
    {"2026-12-24 09:30", "12/24/2026 09:30:00", "24.12.2026 09:30:00"},
    {"2026-12-24 09:30:05", "12/24/2026 09:30:05", "24.12.2026 09:30:05"},
    {"2026-12-24T09:30:00", "12/24/2026 09:30:00", "24.12.2026 09:30:00"},
    // Refused.
    {"32/01/2020", nullptr, nullptr},
    {"13.13.2020", nullptr, nullptr},
    {"2/30/2024", nullptr, nullptr},
    {"2/29/2023", nullptr, nullptr},
    {"", nullptr, nullptr},
    {"   ", nullptr, nullptr},
    {"abc", nullptr, nullptr},
    {"1:2:3:4", nullptr, nullptr},
    {"25:00", nullptr, nullptr},
    {"12:60", nullptr, nullptr},
    {"13:00 PM", nullptr, nullptr},
    {"9", nullptr, nullptr},
    {"45000", nullptr, nullptr},
    {"12/24", nullptr, nullptr},
    {"12/24/2026/1", nullptr, nullptr},
    {"12/24/2026 x", nullptr, nullptr},
    {"12/24/2026 25:00", nullptr, nullptr},
    {"12/24/10000", nullptr, nullptr},
    {"2026-13-01", nullptr, nullptr},
    {"26-12-24", nullptr, nullptr},
    {"12/24.2026", nullptr, nullptr},
    {"123/4/2026", nullptr, nullptr},
};
// clang-format on

TEST(TextToDate, ReadsRegionalIsoAndTimeFormsAndRefusesTheRest) {
  for (const auto& c : kDateCases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    for (const auto* locale : {&kMdy, &kDmy}) {
      const char* expected = locale == &kMdy ? c.mdy : c.dmy;
      auto date = TextToDate(c.text, *locale);
      EXPECT_EQ(IsDate(Value(c.text), *locale), expected != nullptr);
      if (expected == nullptr) {
        EXPECT_FALSE(date.has_value());
        EXPECT_THROW(ToDate(Value(c.text), *locale), AutomationError);
      } else {
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(ToText(Value(*date), *locale), expected);
        EXPECT_EQ(ToDate(Value(c.text), *locale), *date);
      }
    }
  }
}

TEST(TextToDate, TimeAloneHasDatePartZero) {
  auto time = TextToDate("18:00", kMdy);
  ASSERT_TRUE(time);
  EXPECT_DOUBLE_EQ(time->serial, 0.75);
}

TEST(IsDate, DateValuesYesNumbersAndEmptyNo) {
  EXPECT_TRUE(IsDate(Value(MakeDate(2026, 12, 24)), kMdy));
  EXPECT_FALSE(IsDate(Value(46380.0), kMdy));
  EXPECT_FALSE(IsDate(Value(5), kMdy));
  EXPECT_FALSE(IsDate(Value(), kMdy));
  EXPECT_FALSE(IsDate(Value(true), kMdy));
}

TEST(ToDate, ErrorIsTypeMismatch) {
  try {
    ToDate(Value("abc"), kMdy);
    FAIL() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), 13);
    EXPECT_EQ(e.Description(), "Type mismatch");
  }
  EXPECT_EQ(ToDate(Value(46380.5), kMdy), DateTime{46380.5});
  EXPECT_EQ(ToDate(Value(), kMdy), DateTime{0.0});
}

TEST(ToDate, NumberOutsideTheDateRangeOverflows) {
  try {
    ToDate(Value(1e12), kMdy);
    FAIL() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), 6);
  }
}

// ---------------------------------------------------------------- to text

TEST(ToText, Dates) {
  struct Case {
    DateTime value;
    const char* mdy;
    const char* dmy;
  };
  const Case cases[] = {
      {MakeDate(2026, 12, 24), "12/24/2026", "24.12.2026"},
      {MakeDate(2026, 1, 5), "01/05/2026", "05.01.2026"},
      {MakeDateTime({2026, 1, 5, 9, 5, 7}), "01/05/2026 09:05:07", "05.01.2026 09:05:07"},
      {MakeTime(9, 0, 0), "09:00:00", "09:00:00"},
      {DateTime{0.0}, "00:00:00", "00:00:00"},
      {DateTime{-1.25}, "12/29/1899 06:00:00", "29.12.1899 06:00:00"},
      {MakeDate(100, 1, 1), "01/01/100", "01.01.100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mdy);
    EXPECT_EQ(ToText(Value(c.value), kMdy), c.mdy);
    EXPECT_EQ(ToText(Value(c.value), kDmy), c.dmy);
  }
}

TEST(ToText, ShortDateWithoutLeadingZerosAndOtherSeparators) {
  FixedLocale gb(DateOrder::kDayMonthYear, "/", false, ":", ".");
  FixedLocale iso(DateOrder::kYearMonthDay, "-", true, ".", ".");
  DateTime value = MakeDateTime({2026, 1, 5, 9, 5, 0});
  EXPECT_EQ(ToText(Value(value), gb), "5/1/2026 09:05:00");
  EXPECT_EQ(ToText(Value(value), iso), "2026-01-05 09.05.00");
  EXPECT_EQ(DateText(value, gb), "5/1/2026");
  EXPECT_EQ(TimeText(value, iso), "09.05.00");
  // Each locale reads its own text back.
  EXPECT_EQ(TextToDate("5/1/2026 09:05:00", gb), value);
  EXPECT_EQ(TextToDate("2026-01-05 09.05.00", iso), value);
  EXPECT_EQ(TextToDate("26-01-05", iso), MakeDate(2026, 1, 5));
}

TEST(ToText, NumbersShortestRoundTripWithRegionalSeparator) {
  struct Case {
    double number;
    const char* mdy;
    const char* dmy;
  };
  const Case cases[] = {
      {0.0, "0", "0"},
      {1.5, "1.5", "1,5"},
      {-2.25, "-2.25", "-2,25"},
      {0.1, "0.1", "0,1"},
      {100.0, "100", "100"},
      {0.1 + 0.2, "0.30000000000000004", "0,30000000000000004"},
      {123456789012345.0, "123456789012345", "123456789012345"},
      {1e15, "1E+15", "1E+15"},
      {1.5e20, "1.5E+20", "1,5E+20"},
      {0.00001, "0.00001", "0,00001"},
      {1.25e-6, "1.25E-06", "1,25E-06"},
      {-1e-300, "-1E-300", "-1E-300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mdy);
    EXPECT_EQ(ToText(Value(c.number), kMdy), c.mdy);
    EXPECT_EQ(ToText(Value(c.number), kDmy), c.dmy);
    // The text reads back as the same number.
    EXPECT_EQ(ToNumber(Value(c.mdy), kMdy), c.number);
    EXPECT_EQ(ToNumber(Value(c.dmy), kDmy), c.number);
  }
}

TEST(ToText, OtherKinds) {
  EXPECT_EQ(ToText(Value(), kMdy), "");
  EXPECT_EQ(ToText(Value(true), kMdy), "True");
  EXPECT_EQ(ToText(Value(false), kMdy), "False");
  EXPECT_EQ(ToText(Value(-42), kMdy), "-42");
  EXPECT_EQ(ToText(Value("as is"), kMdy), "as is");
}

// ---------------------------------------------------------------- numbers

TEST(Numbers, IsNumericAndToNumber) {
  struct Case {
    const char* text;
    bool mdy;
    bool dmy;
    double value;
  };
  const Case cases[] = {
      {"42", true, true, 42},    {" -7 ", true, true, -7},   {"+3", true, true, 3},
      {"1.5", true, false, 1.5}, {"1,5", false, true, 1.5},  {".5", true, false, 0.5},
      {"5.", true, false, 5},    {"1e3", true, true, 1000},  {"2.5E-2", true, false, 0.025},
      {"", false, false, 0},     {"abc", false, false, 0},   {"1.2.3", false, false, 0},
      {"1e", false, false, 0},   {"-", false, false, 0},     {"12/24/2026", false, false, 0},
      {"1 2", false, false, 0},  {"1e999", false, false, 0}, {"0x10", false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(IsNumeric(Value(c.text), kMdy), c.mdy);
    EXPECT_EQ(IsNumeric(Value(c.text), kDmy), c.dmy);
    if (c.mdy) {
      EXPECT_EQ(ToNumber(Value(c.text), kMdy), c.value);
    } else {
      EXPECT_THROW(ToNumber(Value(c.text), kMdy), AutomationError);
    }
    if (c.dmy) {
      EXPECT_EQ(ToNumber(Value(c.text), kDmy), c.value);
    }
  }
  EXPECT_TRUE(IsNumeric(Value(), kMdy));
  EXPECT_TRUE(IsNumeric(Value(true), kMdy));
  EXPECT_TRUE(IsNumeric(Value(2.5), kMdy));
  EXPECT_FALSE(IsNumeric(Value(MakeDate(2026, 1, 1)), kMdy));
  EXPECT_EQ(ToNumber(Value(true), kMdy), -1.0);
  EXPECT_EQ(ToNumber(Value(MakeDate(2026, 12, 24)), kMdy), 46380.0);
}

TEST(Numbers, IntegerConversionsRoundHalfToEven) {
  struct Case {
    double number;
    std::int32_t expected;
  };
  const Case cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},    {3.5, 4},    {-0.5, 0},
                        {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(ToInt32(Value(c.number), kMdy), c.expected);
    EXPECT_EQ(ToInt16(Value(c.number), kMdy), c.expected);
  }
  EXPECT_EQ(ToInt32(Value("2,5"), kDmy), 2);
  EXPECT_EQ(ToInt32(Value(2147483647.4), kMdy), 2147483647);
  EXPECT_EQ(ToInt32(Value(-2147483648.5), kMdy), -2147483647 - 1);
  EXPECT_EQ(ToInt16(Value(-32768.0), kMdy), -32768);
  EXPECT_EQ(ToInt16(Value(true), kMdy), -1);
}

TEST(Numbers, IntegerConversionErrors) {
  struct Case {
    Value value;
    bool sixteen_bit;
    long number;
    const char* description;
  };
  const Case cases[] = {
      {Value(2147483647.5), false, 6, "Overflow"},
      {Value(-2147483649.0), false, 6, "Overflow"},
      {Value(std::numeric_limits<double>::quiet_NaN()), false, 6, "Overflow"},
      {Value(32767.5), true, 6, "Overflow"},
      {Value(-32769.0), true, 6, "Overflow"},
      {Value(40000), true, 6, "Overflow"},
      {Value("abc"), false, 13, "Type mismatch"},
      {Value(""), true, 13, "Type mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToText(c.value, kMdy));
    try {
      if (c.sixteen_bit) {
        ToInt16(c.value, kMdy);
      } else {
        ToInt32(c.value, kMdy);
      }
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), c.number);
      EXPECT_EQ(e.Description(), c.description);
    }
  }
}

TEST(Numbers, IntegerPartIsTheNextLowerWholeNumber) {
  EXPECT_EQ(IntegerPart(1.5), 1.0);
  EXPECT_EQ(IntegerPart(-1.5), -2.0);
  EXPECT_EQ(IntegerPart(-2.0), -2.0);
  EXPECT_EQ(IntegerPart(46380.75), 46380.0);
}

// ---------------------------------------------------------------- text

TEST(CodePage1252, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToWin1252(Win1252ToUtf8(all)), all);
}

TEST(CodePage1252, Table) {
  struct Case {
    const char* ansi;
    const char* utf8;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"\xE4\xF6\xFC\xDF", "äöüß"},
      {"\x80", "€"},
      {"\x8A\x9A\x8C\x9C\x8E\x9E\x9F", "ŠšŒœŽžŸ"},
      {"\x84\x93\x94\x96\x97\x85", "„“”–—…"},
      {"\x99\x89\x95", "™‰•"},
      {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
      {"\xA0\xFF", "\u00A0ÿ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Win1252ToUtf8(c.ansi), c.utf8);
    EXPECT_EQ(Utf8ToWin1252(c.utf8), c.ansi);
  }
}

TEST(CodePage1252, CharactersOutsideBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToWin1252("a\u4E2Db"), "a?b");
  EXPECT_EQ(Utf8ToWin1252("\U0001F600"), "?");
  EXPECT_EQ(Utf8ToWin1252("\u0100"), "?");
  // Malformed UTF-8: each stray byte is one unknown character.
  EXPECT_EQ(Utf8ToWin1252("x\xC3"), "x?");
  EXPECT_EQ(Utf8ToWin1252("\xE4x"), "?x");
  EXPECT_EQ(Utf8ToWin1252("\xC0\xAF"), "??");  // overlong "/"
}

TEST(CaseFolding, AsciiAndLatin1) {
  EXPECT_EQ(UpperCase("abc xyz äöü éñ ÿ šœž"), "ABC XYZ ÄÖÜ ÉÑ Ÿ ŠŒŽ");
  EXPECT_EQ(LowerCase("ABC XYZ ÄÖÜ ÉÑ Ÿ ŠŒŽ"), "abc xyz äöü éñ ÿ šœž");
  // ß, × and ÷ have no case partner here.
  EXPECT_EQ(UpperCase("ß×÷"), "ß×÷");
  EXPECT_EQ(LowerCase("ß×÷"), "ß×÷");
  EXPECT_TRUE(EqualsIgnoreCase("SWT_Window0", "swt_window0"));
  EXPECT_TRUE(EqualsIgnoreCase("Ärger", "äRGER"));
  EXPECT_FALSE(EqualsIgnoreCase("Notes", "Note"));
  // Bytes that are no UTF-8 pass through untouched.
  EXPECT_EQ(UpperCase("a\xFFz"), "A\xFFZ");
}

// The comparison takes shortcuts for ASCII; it must still say what comparing
// the upper-cased texts says, for every pair of these, in both orders.
TEST(CaseFolding, EqualsIgnoreCaseAgreesWithUpperCase) {
  const std::vector<std::string> texts = {"",
                                          "a",
                                          "A",
                                          "z",
                                          "[",
                                          "{",
                                          "@",
                                          "`",
                                          "Subject",
                                          "SUBJECT",
                                          "subjecT",
                                          "Subjec",
                                          "$FILE",
                                          "$file",
                                          "Ärger",
                                          "äRGER",
                                          "ärger",
                                          "ÄRGER",
                                          "Arger",
                                          "ÿ",
                                          "Ÿ",
                                          "y",
                                          "š",
                                          "Š",
                                          "œ",
                                          "Œ",
                                          "ž",
                                          "Ž",
                                          "ß",
                                          "SS",
                                          "×",
                                          "÷",
                                          "÷ab",
                                          "×AB",
                                          "a\xFFz",
                                          "A\xFFZ",
                                          "a\xFEz",
                                          "x\xC3",
                                          "X\xC3",
                                          "\xC3",
                                          "\xC3\xA4",
                                          "\xC3\x84",
                                          "\xC0\xAF",
                                          "\xE4x",
                                          "\xE4X",
                                          "ab\xC3",
                                          "AB\xC3\xA4",
                                          "ab\xC3\x84",
                                          "\xED\xA0\x80",
                                          "\U0001F600",
                                          "\U0001F600a",
                                          "\U0001F600A",
                                          "\u0100",
                                          "\u0101",
                                          "Form",
                                          "FORM",
                                          "Forn",
                                          "form\xC3\xA9",
                                          "FORM\xC3\x89",
                                          "FORM\xC3\xA9"};
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      SCOPED_TRACE("\"" + a + "\" vs \"" + b + "\"");
      EXPECT_EQ(EqualsIgnoreCase(a, b), UpperCase(a) == UpperCase(b));
    }
  }
}

TEST(TextHelpers, TrimRemovesSpacesOnly) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\ta\t"), "\ta\t");
  EXPECT_EQ(Trim(" \r\n"), "\r\n");
}

TEST(TextHelpers, ReplaceAll) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
  };
  const Case cases[] = {
      {"a<br>b<br>", "<br>", "\r\n", "a\r\nb\r\n"},
      {"aaa", "aa", "b", "ba"},
      {"abc", "x", "y", "abc"},
      {"abc", "", "y", "abc"},
      {"aXa", "a", "aa", "aaXaa"},
      {"", "a", "b", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.expected);
  }
}

}  // namespace
}  // namespace rv
