// Texts read as dates and numbers come from Notes items and dialogs: no
// crash, and a date that was read writes a text that reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shared/testing/fake_platform.h"
#include "shared/value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const auto& locale : {rv::testing::FixedLocale::Mdy(), rv::testing::FixedLocale::Dmy()}) {
    if (auto date = rv::TextToDate(text, locale)) {
      std::string written = rv::ToText(rv::Value(*date), locale);
      auto again = rv::TextToDate(written, locale);
      if (!again || rv::ToText(rv::Value(*again), locale) != written) std::abort();
    }
    // Notes' reading takes every text the regional reading takes, and the
    // same date from it.
    auto notes_date = rv::NotesTextToDate(text, locale);
    if (auto date = rv::TextToDate(text, locale); date && notes_date != date) std::abort();
    if (notes_date) {
      std::string written = rv::ToText(rv::Value(*notes_date), locale);
      if (rv::NotesTextToDate(written, locale) != notes_date) std::abort();
    }
    if (auto number = rv::TextToNumber(text, locale)) {
      std::string written = rv::ToText(rv::Value(*number), locale);
      if (rv::TextToNumber(written, locale) != *number) std::abort();
    }
  }
  std::string ansi = rv::Utf8ToWin1252(text);
  if (rv::Utf8ToWin1252(rv::Win1252ToUtf8(ansi)) != ansi) std::abort();
  rv::UpperCase(text);
  rv::LowerCase(text);
  return 0;
}
