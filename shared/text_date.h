#pragma once

// The text and calendar basics every other module builds on: UTF-8 code
// points, Windows-1252 ("ANSI") as Windows converts it, and serial day
// numbers (days since 30 December 1899) against calendar dates. One copy for
// the whole system; nothing else encodes or decodes by hand.

#include <cstddef>
#include <string>
#include <string_view>

namespace rv {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Whether the three-byte forms of U+D800..U+DFFF count as text. Only the
// registry keeps them: REG_SZ data may hold lone UTF-16 surrogates.
enum class Surrogates { kReject, kAllow };

// Appends the UTF-8 form of `cp`. A number past U+10FFFF, and a surrogate
// unless allowed, appends U+FFFD instead.
inline void AppendUtf8(std::string& out, char32_t cp, Surrogates surrogates = Surrogates::kReject) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  if (cp > 0x10FFFF || (surrogates == Surrogates::kReject && cp >= 0xD800 && cp <= 0xDFFF)) {
    cp = kReplacementCharacter;
  }
  if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes the code point at text[pos] (pos < text.size()) into *cp and
// returns its length in bytes (1 to 4). Returns 0 when the bytes there are
// no well-formed UTF-8: a stray continuation byte, an overlong form, a
// surrogate (unless allowed), a code point past U+10FFFF, a sequence cut
// short (and *cp is left as it is). Callers then step over one byte and treat it as their contract
// says (keep it, replace it by U+FFFD, or fail).
inline std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t* cp,
                              Surrogates surrogates = Surrogates::kReject) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    *cp = lead;
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED && surrogates == Surrogates::kReject) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - pos < length) return 0;
  const unsigned char second = byte(pos + 1);
  if (second < low || second > high) return 0;
  char32_t value = lead & (0xFFu >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = byte(pos + k);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  *cp = value;
  return length;
}

// True when the whole text is well-formed UTF-8 (no surrogates).
bool IsValidUtf8(std::string_view text);

// Windows-1252 bytes to UTF-8 as MultiByteToWideChar converts them: the
// five bytes code page 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// become U+0081, U+008D, U+008F, U+0090, U+009D.
std::string Win1252ToUtf8(std::string_view bytes);
// UTF-8 to Windows-1252 as WideCharToMultiByte converts it (those five map
// back); a character code page 1252 has no byte for, and each byte of
// malformed UTF-8, becomes '?'.
std::string Utf8ToWin1252(std::string_view text);
// The code point of one Windows-1252 byte.
char32_t Win1252CodePoint(unsigned char byte);

// A calendar date of the proleptic Gregorian calendar.
struct CivilDate {
  long long year = 1899;
  int month = 12, day = 30;

  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// The serial day number of a calendar date: 0 is 30 December 1899, 1 the
// day after, -1 the day before. `month` is 1..12, `day` 1..31 (a day past
// the month's end counts on into the next month).
long long SerialDayOf(long long year, int month, int day);
// The calendar date of a serial day number.
CivilDate CivilDateOf(long long serial_day);

// A serial date-time split into its day number and time of day (0 <= time
// < 1). Before the epoch the platform keeps the time as a positive fraction
// below a negative day number: -1.25 is 29.12.1899 06:00 (day -1, 0.25).
// A serial that is no number, or far past any date, splits as 0.
struct SerialParts {
  long long day = 0;
  double time = 0.0;
};
SerialParts SplitSerial(double serial);
// The serial of a day number and a time of day (0 <= time < 1).
double JoinSerial(long long day, double time);

}  // namespace rv
