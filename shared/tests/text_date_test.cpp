#include "shared/text_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace rv {
namespace {

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// ---------------------------------------------------------------- UTF-8

TEST(Utf8, EncodesEachLengthAndReplacesWhatIsNoCharacter) {
  struct Case {
    char32_t cp;
    Surrogates surrogates;
    const char* bytes;
  };
  const Case cases[] = {
      {0x00, Surrogates::kReject, ""},  // the one byte 00
      {0x41, Surrogates::kReject, "A"},
      {0x7F, Surrogates::kReject, "\x7F"},
      {0x80, Surrogates::kReject, "\xC2\x80"},
      {0x7FF, Surrogates::kReject, "\xDF\xBF"},
      {0x800, Surrogates::kReject, "\xE0\xA0\x80"},
      {0xD7FF, Surrogates::kReject, "\xED\x9F\xBF"},
      {0xE000, Surrogates::kReject, "\xEE\x80\x80"},
      {0xFFFF, Surrogates::kReject, "\xEF\xBF\xBF"},
      {0x10000, Surrogates::kReject, "\xF0\x90\x80\x80"},
      {0x10FFFF, Surrogates::kReject, "\xF4\x8F\xBF\xBF"},
      // No character: U+FFFD.
      {0xD800, Surrogates::kReject, "\xEF\xBF\xBD"},
      {0xDFFF, Surrogates::kReject, "\xEF\xBF\xBD"},
      {0x110000, Surrogates::kReject, "\xEF\xBF\xBD"},
      {0x7FFFFFFF, Surrogates::kAllow, "\xEF\xBF\xBD"},
      // The registry keeps lone surrogates in their three-byte form.
      {0xD800, Surrogates::kAllow, "\xED\xA0\x80"},
      {0xDFFF, Surrogates::kAllow, "\xED\xBF\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned long>(c.cp));
    std::string out;
    AppendUtf8(out, c.cp, c.surrogates);
    std::string expected = c.cp == 0 ? std::string(1, '\0') : std::string(c.bytes);
    EXPECT_EQ(Hex(out), Hex(expected));
  }
}

TEST(Utf8, DecodesWellFormedSequences) {
  struct Case {
    const char* bytes;
    char32_t cp;
    std::size_t length;
  };
  const Case cases[] = {
      {"A", 0x41, 1},
      {"\xC2\x80", 0x80, 2},
      {"\xC3\xA4rest", 0xE4, 2},
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\xA0\x80", 0x800, 3},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xED\x9F\xBF", 0xD7FF, 3},
      {"\xEF\xBF\xBD", 0xFFFD, 3},
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    char32_t cp = 0;
    EXPECT_EQ(DecodeUtf8(c.bytes, 0, &cp), c.length);
    EXPECT_EQ(static_cast<unsigned long>(cp), static_cast<unsigned long>(c.cp));
    EXPECT_TRUE(IsValidUtf8(std::string_view(c.bytes, c.length)));
  }
}

// Every kind of malformed UTF-8, at the start of a text and after a letter.
TEST(Utf8, RefusesOverlongSurrogatesTruncatedAndPastTheLastCodePoint) {
  const char* const cases[] = {
      // Stray continuation bytes and bytes that never start a sequence.
      "\x80", "\xBF", "\xFE", "\xFF",
      // Overlong forms.
      "\xC0\x80", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xE0\x9F\xBF", "\xF0\x80\x80\xAF",
      "\xF0\x8F\xBF\xBF",
      // Surrogates, alone and as a pair spelt in two three-byte forms.
      "\xED\xA0\x80", "\xED\xBF\xBF", "\xED\xA0\xBD\xED\xB8\x80",
      // Past U+10FFFF.
      "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF7\xBF\xBF\xBF", "\xF8\x88\x80\x80\x80",
      // Cut short, at the end of the text and before another character.
      "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xC3x", "\xE2\x82x", "\xF0\x9F\x98x",
      // A continuation byte missing in the middle.
      "\xE2x\xAC", "\xF0\x9Fx\x80"};
  for (const char* bytes : cases) {
    SCOPED_TRACE(Hex(bytes));
    char32_t cp = 0;
    EXPECT_EQ(DecodeUtf8(bytes, 0, &cp), 0u);
    EXPECT_FALSE(IsValidUtf8(bytes));
    std::string after = std::string("a") + bytes;
    EXPECT_EQ(DecodeUtf8(after, 1, &cp), 0u);
    EXPECT_FALSE(IsValidUtf8(after));
  }
}

TEST(Utf8, SurrogatesPassOnlyWhenAllowed) {
  char32_t cp = 0;
  EXPECT_EQ(DecodeUtf8("\xED\xA0\x80", 0, &cp, Surrogates::kAllow), 3u);
  EXPECT_EQ(static_cast<unsigned long>(cp), 0xD800ul);
  EXPECT_EQ(DecodeUtf8("\xED\xBF\xBF", 0, &cp, Surrogates::kAllow), 3u);
  EXPECT_EQ(static_cast<unsigned long>(cp), 0xDFFFul);
  // Allowing surrogates lets nothing else through.
  EXPECT_EQ(DecodeUtf8("\xE0\x9F\xBF", 0, &cp, Surrogates::kAllow), 0u);
  EXPECT_EQ(DecodeUtf8("\xF4\x90\x80\x80", 0, &cp, Surrogates::kAllow), 0u);
}

TEST(Utf8, EveryCodePointRoundTrips) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string bytes;
    AppendUtf8(bytes, cp);
    char32_t back = 0;
    ASSERT_EQ(DecodeUtf8(bytes, 0, &back), bytes.size()) << static_cast<unsigned long>(cp);
    ASSERT_TRUE(back == cp) << static_cast<unsigned long>(cp);
  }
}

TEST(Utf8, ValidTexts) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("plain ASCII\r\n"));
  EXPECT_TRUE(IsValidUtf8("Grüße € 中文 \U0001F600"));
  EXPECT_FALSE(
      IsValidUtf8("Gr\xFC\xDF"
                  "e"));  // the same in Windows-1252
}

// ---------------------------------------------------------------- Windows-1252

// What MultiByteToWideChar gives for code page 1252 at 0x80..0x9F; every
// other byte is the code point of the same number.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

TEST(CodePage1252, EveryByteBothWays) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    char32_t expected = b >= 0x80 && b <= 0x9F ? kWindows1252High[b - 0x80] : char32_t(b);
    EXPECT_EQ(static_cast<unsigned long>(Win1252CodePoint(static_cast<unsigned char>(b))),
              static_cast<unsigned long>(expected));
    std::string utf8;
    AppendUtf8(utf8, expected);
    std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Hex(Win1252ToUtf8(byte)), Hex(utf8));
    EXPECT_EQ(Hex(Utf8ToWin1252(utf8)), Hex(byte));
  }
}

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
  // C1 controls other than the five undefined bytes have no byte either.
  EXPECT_EQ(Utf8ToWin1252("\u0080\u0082\u009F"), "???");
  // Malformed UTF-8: each stray byte is one unknown character.
  EXPECT_EQ(Utf8ToWin1252("x\xC3"), "x?");
  EXPECT_EQ(Utf8ToWin1252("\xE4x"), "?x");
  EXPECT_EQ(Utf8ToWin1252("\xC0\xAF"), "??");            // overlong "/"
  EXPECT_EQ(Utf8ToWin1252("\xED\xA0\x80"), "???");       // a surrogate
  EXPECT_EQ(Utf8ToWin1252("\xF4\x90\x80\x80"), "????");  // past U+10FFFF
}

// ---------------------------------------------------------------- dates

TEST(SerialDays, KnownDatesBothWays) {
  struct Case {
    long long serial;
    CivilDate date;
  };
  const Case cases[] = {
      {0, {1899, 12, 30}},       {1, {1899, 12, 31}},      {2, {1900, 1, 1}},
      {-1, {1899, 12, 29}},      {-363, {1899, 1, 1}},     {-364, {1898, 12, 31}},
      {60, {1900, 2, 28}},       {61, {1900, 3, 1}},      // 1900 is no leap year
      {25569, {1970, 1, 1}},     {36585, {2000, 2, 29}},  // 2000 is one
      {36586, {2000, 3, 1}},     {45351, {2024, 2, 29}},   {73109, {2100, 2, 28}},
      {73110, {2100, 3, 1}},     {-109512, {1600, 2, 29}}, {-657434, {100, 1, 1}},
      {2958465, {9999, 12, 31}}, {-693593, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    EXPECT_EQ(SerialDayOf(c.date.year, c.date.month, c.date.day), c.serial);
    CivilDate date = CivilDateOf(c.serial);
    EXPECT_EQ(date.year, c.date.year);
    EXPECT_EQ(date.month, c.date.month);
    EXPECT_EQ(date.day, c.date.day);
  }
}

TEST(SerialDays, EveryDayFollowsTheOneBefore) {
  // From 1.1.100 to 31.12.9999 each serial is the next calendar day.
  CivilDate previous = CivilDateOf(-657435);
  for (long long serial = -657434; serial <= 2958465; ++serial) {
    CivilDate date = CivilDateOf(serial);
    bool next_day =
        date.year == previous.year && date.month == previous.month && date.day == previous.day + 1;
    bool next_month =
        date.year == previous.year && date.month == previous.month + 1 && date.day == 1;
    bool next_year = date.year == previous.year + 1 && date.month == 1 && date.day == 1 &&
                     previous.month == 12 && previous.day == 31;
    ASSERT_TRUE(next_day || next_month || next_year) << serial;
    ASSERT_EQ(SerialDayOf(date.year, date.month, date.day), serial);
    previous = date;
  }
}

TEST(SerialDays, DaysPastTheMonthsEndCountOn) {
  EXPECT_EQ(SerialDayOf(1900, 2, 29), SerialDayOf(1900, 3, 1));
  EXPECT_EQ(SerialDayOf(2024, 1, 32), SerialDayOf(2024, 2, 1));
}

TEST(SerialParts, SplitAndJoinAcrossTheEpoch) {
  struct Case {
    double serial;
    long long day;
    double time;
  };
  const Case cases[] = {
      {0.0, 0, 0.0},     {1.5, 1, 0.5},   {0.25, 0, 0.25},
      {-1.25, -1, 0.25},  // 29.12.1899 06:00
      {-2.75, -2, 0.75}, {-1.0, -1, 0.0}, {45351.5, 45351, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    SerialParts parts = SplitSerial(c.serial);
    EXPECT_EQ(parts.day, c.day);
    EXPECT_DOUBLE_EQ(parts.time, c.time);
    EXPECT_DOUBLE_EQ(JoinSerial(c.day, c.time), c.serial);
  }
  // A negative serial above -1 is a time of 30.12.1899, as 0.25 is.
  EXPECT_EQ(SplitSerial(-0.25).day, 0);
  EXPECT_DOUBLE_EQ(SplitSerial(-0.25).time, 0.25);
}

TEST(SerialParts, NoNumberSplitsAsZero) {
  for (double serial : {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), -1e300}) {
    SerialParts parts = SplitSerial(serial);
    EXPECT_EQ(parts.day, 0);
    EXPECT_EQ(parts.time, 0.0);
  }
}

}  // namespace
}  // namespace rv
