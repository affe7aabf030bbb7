// DXL date-times: read in any zone as this machine's local time, written with its zone offset.

#include "platform/notes/dxl.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>  // snprintf
#include <ctime>   // localtime_r, mktime
#include <optional>
#include <string>
#include <string_view>

#include "platform/notes/dxl_shared.h"
#include "shared/text_date.h"
#include "shared/value.h"

namespace rv::notes {
namespace {

constexpr long long kSerialOf1970 = 25569;  // serial of 1970-01-01

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  return SerialDayOf(y, static_cast<int>(m), static_cast<int>(d)) - kSerialOf1970;
}

// This machine's zone offset (seconds east of UTC) at an instant. A
// database holds many date-times of the same few days, and the zone lookup
// is the dearest part of reading one: offsets are kept per half hour of UTC
// (zones change their offsets at whole or half hours), once a second instant
// of that half hour showed it has the same offset at both ends.
std::optional<long> LocalOffsetAt(long long utc) {
  struct Known {
    long long bucket = 0;
    long offset = 0;
    bool seen = false;      // looked up once
    bool verified = false;  // the same offset at both ends of the half hour
  };
  static thread_local std::array<Known, 16> known;
  constexpr long long kBucket = 1800;
  auto offset_at = [](long long when) -> std::optional<long> {
    std::time_t instant = static_cast<std::time_t>(when);
    std::tm local{};
    if (!localtime_r(&instant, &local)) return std::nullopt;
    return local.tm_gmtoff;
  };
  long long bucket = (utc >= 0 ? utc : utc - (kBucket - 1)) / kBucket;
  Known& slot = known[static_cast<std::size_t>(
      static_cast<unsigned long long>(bucket) * 0x9E3779B97F4A7C15ULL >> 60)];
  if (slot.seen && slot.bucket == bucket) {
    if (slot.verified) return slot.offset;
    if (offset_at(bucket * kBucket) == slot.offset &&
        offset_at(bucket * kBucket + kBucket - 1) == slot.offset) {
      slot.verified = true;
      return slot.offset;
    }
    slot.seen = false;  // a change of offset in this half hour: never kept
    return offset_at(utc);
  }
  std::optional<long> offset = offset_at(utc);
  if (offset) slot = Known{bucket, *offset, true, false};
  return offset;
}

}  // namespace

std::optional<DateTime> ParseDxlDateTime(std::string_view text) {
  std::size_t pos = 0;
  int year = 0, month = 0, day = 0;
  bool has_date = false, has_time = false;
  if (Digits(text, 0, 8, &day)) {
    year = day / 10000;
    month = (day / 100) % 100;
    day = day % 100;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 100) return std::nullopt;
    has_date = true;
    pos = 8;
  }
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  if (pos < text.size() && text[pos] == 'T') {
    if (!Digits(text, pos + 1, 2, &hour) || !Digits(text, pos + 3, 2, &minute) ||
        !Digits(text, pos + 5, 2, &second)) {
      return std::nullopt;
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    pos += 7;
    if (pos < text.size() && (text[pos] == ',' || text[pos] == '.')) {
      if (!Digits(text, pos + 1, 2, &hundredths)) return std::nullopt;
      pos += 3;
    }
    has_time = true;
  }
  if (!has_date && !has_time) return std::nullopt;
  std::optional<int> offset_minutes;
  if (pos < text.size()) {
    if (text[pos] == 'Z' && pos + 1 == text.size()) {
      offset_minutes = 0;
    } else if (text[pos] == '+' || text[pos] == '-') {
      int hours = 0, minutes = 0;
      if (!Digits(text, pos + 1, 2, &hours)) return std::nullopt;
      std::size_t rest = pos + 3;
      if (rest < text.size()) {
        if (!Digits(text, rest, 2, &minutes) || rest + 2 != text.size()) return std::nullopt;
      }
      offset_minutes = (hours * 60 + minutes) * (text[pos] == '-' ? -1 : 1);
    } else {
      return std::nullopt;
    }
  }
  double time_of_day = (hour * 3600.0 + minute * 60.0 + second + hundredths / 100.0) / 86400.0;
  if (!has_date) return DateTime{time_of_day};
  long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  if (has_time && offset_minutes) {
    // Written in another zone: the same instant in this machine's local time.
    long long utc = days * 86400LL + hour * 3600LL + minute * 60LL + second -
                    static_cast<long long>(*offset_minutes) * 60LL;
    if (std::optional<long> offset = LocalOffsetAt(utc)) {
      // The local civil time of the instant: its UTC fields moved by the offset.
      long long local = utc + *offset;
      long long local_days = (local >= 0 ? local : local - 86399) / 86400;
      long long seconds = local - local_days * 86400;
      long long serial_day = local_days + kSerialOf1970;
      DateTime value{JoinSerial(serial_day, static_cast<double>(seconds) / 86400.0)};
      value.serial += (serial_day < 0 ? -1 : 1) * hundredths / 100.0 / 86400.0;
      return value;
    }
  }
  return DateTime{JoinSerial(days + kSerialOf1970, time_of_day)};
}

std::string FormatDxlDateTime(DateTime value) {
  SerialParts parts = SplitSerial(value.serial);
  long long days = parts.day;
  long long centis = std::llround(parts.time * 8640000.0);
  if (centis >= 8640000) {
    centis -= 8640000;
    ++days;
  }
  int hour = static_cast<int>(centis / 360000);
  int minute = static_cast<int>(centis / 6000 % 60);
  int second = static_cast<int>(centis / 100 % 60);
  int hundredths = static_cast<int>(centis % 100);
  char time_text[32];
  std::snprintf(time_text, sizeof time_text, "T%02d%02d%02d,%02d", hour, minute, second,
                hundredths);
  if (days == 0) return time_text;
  CivilDate date = CivilDateOf(days);
  long long year = date.year;
  int month = date.month, day = date.day;
  char date_text[32];
  std::snprintf(date_text, sizeof date_text, "%04lld%02d%02d", year, month, day);
  if (centis == 0) return date_text;
  std::tm tm{};
  tm.tm_year = static_cast<int>(year - 1900);
  tm.tm_mon = static_cast<int>(month - 1);
  tm.tm_mday = static_cast<int>(day);
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  std::string result = std::string(date_text) + time_text;
  if (std::mktime(&tm) != static_cast<std::time_t>(-1)) {
    long offset = tm.tm_gmtoff / 60;
    char zone[48];
    char sign = offset < 0 ? '-' : '+';
    offset = offset < 0 ? -offset : offset;
    if (offset % 60 == 0) {
      std::snprintf(zone, sizeof zone, "%c%02ld", sign, offset / 60);
    } else {
      std::snprintf(zone, sizeof zone, "%c%02ld%02ld", sign, offset / 60, offset % 60);
    }
    result += zone;
  }
  return result;
}

}  // namespace rv::notes
