#include "shared/strings.h"

#include <string_view>

#include "shared/automation_error.h"
#include "shared/context.h"
#include "shared/files.h"
#include "shared/value.h"

namespace rv {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kNotFound = ".";

std::int32_t CurrentLanguage(const SharedContext& context, std::int32_t language) {
  return language == 0 ? context.settings.Language : language;
}

// Without an installation folder there is no resource file: "" never names
// a file, so every lookup gives its default.
std::string LanguageFile(const SharedContext& context, std::int32_t language) {
  return InstallationPath(context.settings.MainDir, {"Res" + std::to_string(language) + ".rv3"})
      .value_or("");
}

std::string FallbackFile(const SharedContext& context) {
  return InstallationPath(context.settings.MainDir, {"Res.rv3"}).value_or("");
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Indentation and blanks around "=" are not part of the entries.
std::string Normalise(std::string text) {
  text = ReplaceAll(text, "  ", "\t");
  text = ReplaceAll(text, "\t", "");
  text = ReplaceAll(text, " =", "=");
  return ReplaceAll(text, "= ", "=");
}

}  // namespace

std::string DecodeResourceText(const std::string& ansi_text) {
  // The file's closing CR LF makes (length - 1) / 2 the number of characters.
  const std::size_t n = ansi_text.empty() ? 0 : (ansi_text.size() - 1) / 2;
  std::string plain(n, '\0');
  for (std::size_t i = 1; i <= n; ++i) {
    int high = HexDigit(ansi_text[2 * i - 2]);
    int low = HexDigit(ansi_text[2 * i - 1]);
    if (high < 0 || low < 0) {
      throw AutomationError(error_number::kTypeMismatch,
                            "The resource text is neither plain nor scrambled (no hexadecimal "
                            "digits at position " +
                                std::to_string(2 * i - 1) + ")");
    }
    long v = high * 16 + low;
    long code = ((v - 128 - static_cast<long>(i % 256)) % 256 + 256) % 256;
    // The scrambled form holds the characters in reverse order.
    plain[n - i] = static_cast<char>(static_cast<unsigned char>(code));
  }
  return plain;
}

std::string EncodeResourceText(const std::string& ansi_text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::size_t length = ansi_text.size();
  std::string scrambled;
  scrambled.reserve(2 * length);
  for (std::size_t i = 1; i <= length; ++i) {
    auto code = static_cast<unsigned char>(ansi_text[length - i]);
    unsigned v = (code + 128u + static_cast<unsigned>(i % 256)) % 256u;
    scrambled += kHex[v >> 4];
    scrambled += kHex[v & 0xF];
  }
  return scrambled;
}

void LoadStringTable(SharedContext& context, std::int32_t language) {
  std::string path = LanguageFile(context, CurrentLanguage(context, language));
  if (!FileExists(path)) path = FallbackFile(context);
  if (!FileExists(path)) {
    context.strings.text = kNotFound;
    return;
  }
  // A file that cannot be read or decoded counts as missing: the lookups
  // then give their English defaults, and never fail.
  std::string bytes;
  try {
    bytes = ReadFileBytes(path);
    if (bytes.compare(0, 3, "RV3") != 0) bytes = DecodeResourceText(bytes);
  } catch (const AutomationError&) {
    context.strings.text = kNotFound;
    return;
  }
  std::string text = Win1252ToUtf8(Normalise(std::move(bytes)));
  // An empty file stays "loaded": the marker keeps it from being read again.
  context.strings.text = text.empty() ? kNotFound : std::move(text);
}

std::string GetString(SharedContext& context, const std::string& section, const std::string& key,
                      std::int32_t language, const std::string& default_text) {
  if (context.strings.text.empty()) LoadStringTable(context, language);
  std::string_view table = context.strings.text;

  std::string value;
  const std::string header = "[" + section + "]";
  if (std::size_t at = table.find(header); at != std::string_view::npos) {
    std::string_view rest = table.substr(at + header.size());
    // The body runs to the next "["; a last section without one after it
    // has no body.
    std::size_t end = rest.find('[');
    std::string_view body =
        end == std::string_view::npos ? std::string_view() : rest.substr(0, end);
    const std::string entry = key + "=";
    if (std::size_t hit = body.find(entry); hit != std::string_view::npos) {
      std::string_view after = body.substr(hit + entry.size());
      if (std::size_t line_end = after.find(kCrLf); line_end != std::string_view::npos) {
        value = Trim(after.substr(0, line_end));
      }
    }
  }
  if (value.empty()) value = default_text;
  value = ReplaceAll(value, "<CRLF>", kCrLf);
  value = ReplaceAll(value, "<bracket>", "[");
  return ReplaceAll(value, "<space>", " ");
}

void ConvertStringFile(SharedContext& context, const std::string& command, std::int32_t language) {
  if (context.strings.text.empty()) LoadStringTable(context, language);
  // Without a resource file there is nothing to convert; writing the
  // not-found marker would leave a broken resource file behind.
  if (context.strings.text == kNotFound) {
    throw AutomationError(
        error_number::kFileNotFound,
        "File not found: " + (FallbackFile(context).empty() ? "Res.rv3" : FallbackFile(context)) +
            " (no resource file)");
  }
  std::string target = FileExists(FallbackFile(context))
                           ? LanguageFile(context, CurrentLanguage(context, language))
                           : FallbackFile(context);
  std::string ansi = Utf8ToWin1252(context.strings.text);
  std::string contents = UpperCase(command) == "ENCRYPT" ? EncodeResourceText(ansi) : ansi;
  WriteFileBytes(target, contents + kCrLf);
}

}  // namespace rv
