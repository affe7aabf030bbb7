// Object identifiers and dates as the map's XML writes them.

#include "platform/mindmanager/map.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "platform/mindmanager/map_internal.h"
#include "shared/text_date.h"
#include "shared/value.h"

namespace rv::mm {
namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// ------------------------------------------------------------------ helpers

std::string Base64(const unsigned char* data, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; i += 3) {
    std::uint32_t chunk = static_cast<std::uint32_t>(data[i]) << 16;
    if (i + 1 < size) chunk |= static_cast<std::uint32_t>(data[i + 1]) << 8;
    if (i + 2 < size) chunk |= data[i + 2];
    out += kBase64[(chunk >> 18) & 63];
    out += kBase64[(chunk >> 12) & 63];
    out += i + 1 < size ? kBase64[(chunk >> 6) & 63] : '=';
    out += i + 2 < size ? kBase64[chunk & 63] : '=';
  }
  return out;
}

std::string NewOId() {
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  unsigned char bytes[16];
  for (int i = 0; i < 16; i += 8) {
    std::uint64_t r = engine();
    std::memcpy(bytes + i, &r, 8);
  }
  return Base64(bytes, 16);
}

bool IsOId(std::string_view text) {
  if (text.size() != 24 || text.substr(22) != "==") return false;
  for (std::size_t i = 0; i < 22; ++i) {
    if (!std::strchr(kBase64, text[i]) || text[i] == 0) return false;
  }
  return true;
}

std::string DateTimeToXsd(DateTime value) {
  SerialParts parts = SplitSerial(value.serial);
  long seconds = std::lround(parts.time * 86400.0);
  long long day = parts.day;
  if (seconds >= 86400) {
    ++day;
    seconds -= 86400;
  }
  CivilDate date = CivilDateOf(day);
  if (date.year >= 0 && date.year <= 9999) {
    // The usual case without printf: an import writes two dates per field.
    char text[20];
    auto put = [&](int at, long long number, int digits) {
      for (int i = digits - 1; i >= 0; --i, number /= 10) text[at + i] = '0' + number % 10;
    };
    put(0, date.year, 4);
    text[4] = '-';
    put(5, date.month, 2);
    text[7] = '-';
    put(8, date.day, 2);
    text[10] = 'T';
    put(11, seconds / 3600, 2);
    text[13] = ':';
    put(14, seconds / 60 % 60, 2);
    text[16] = ':';
    put(17, seconds % 60, 2);
    return std::string(text, 19);
  }
  char text[96];  // room for any year the compiler cannot rule out
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02ld:%02ld:%02ld", date.year, date.month,
                date.day, seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

namespace {

// "2024-03-01T08:30:00" and "2024-03-01", with nothing or a zone after
// them: read without sscanf. Anything else is left to the full reader.
std::optional<DateTime> PlainXsdToDateTime(std::string_view t) {
  auto digits = [&](std::size_t at, std::size_t count, unsigned& out) {
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      out = out * 10 + static_cast<unsigned>(t[i] - '0');
    }
    return true;
  };
  unsigned y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
  bool with_time = t.size() >= 19 && t[10] == 'T';
  if (with_time ? t.size() > 19 && t[19] != 'Z' && t[19] != '+' && t[19] != '-' : t.size() != 10) {
    return std::nullopt;
  }
  if (t.size() < 10 || !digits(0, 4, y) || t[4] != '-' || !digits(5, 2, m) || t[7] != '-' ||
      !digits(8, 2, d)) {
    return std::nullopt;
  }
  if (with_time && (!digits(11, 2, hh) || t[13] != ':' || !digits(14, 2, mm) || t[16] != ':' ||
                    !digits(17, 2, ss))) {
    return std::nullopt;
  }
  if (y < 100 || m < 1 || m > 12 || d < 1 || d > 31 || hh > 24 || mm > 59 || ss >= 61) {
    return std::nullopt;
  }
  long long day = SerialDayOf(y, static_cast<int>(m), static_cast<int>(d));
  double seconds = hh * 3600.0 + mm * 60.0 + ss;
  if (seconds >= 86400.0) {  // 24:00:00 is the start of the next day
    ++day;
    seconds -= 86400.0;
  }
  return DateTime{JoinSerial(day, seconds / 86400.0)};
}

}  // namespace

std::optional<DateTime> XsdToDateTime(std::string_view text) {
  if (std::optional<DateTime> plain = PlainXsdToDateTime(text)) return plain;
  std::string t = Trimmed(text);
  long y = 0;
  unsigned m = 0, d = 0, hh = 0, mm = 0;
  double ss = 0;
  int used = 0;
  if (std::sscanf(t.c_str(), "%5ld-%2u-%2uT%2u:%2u:%lf%n", &y, &m, &d, &hh, &mm, &ss, &used) < 6) {
    used = 0;
    if (std::sscanf(t.c_str(), "%5ld-%2u-%2u%n", &y, &m, &d, &used) < 3) return std::nullopt;
  }
  if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31 || hh > 24 || mm > 59 || ss < 0 ||
      ss >= 61) {
    return std::nullopt;
  }
  // A zone suffix ("Z", "+02:00") is accepted and ignored: maps keep local times.
  long long day = SerialDayOf(y, static_cast<int>(m), static_cast<int>(d));
  double seconds = hh * 3600.0 + mm * 60.0 + std::floor(ss);
  if (seconds >= 86400.0) {  // 24:00:00 is the start of the next day
    ++day;
    seconds -= 86400.0;
  }
  return DateTime{JoinSerial(day, seconds / 86400.0)};
}

}  // namespace rv::mm
