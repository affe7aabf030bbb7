#include "platform/desktop/registry_hive.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>  // snprintf
#include <unordered_map>

#include "shared/automation_error.h"

namespace rv::desktop {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

// ------------------------------------------------------------ UTF-8 / UTF-16

// The length of the code point at text[i] and its value; 0 when the bytes
// there are no valid UTF-8. With `surrogates`, the three-byte forms of
// U+D800..U+DFFF pass too: REG_SZ data may hold lone surrogates and they must
// survive a read and a write.
std::size_t DecodeOne(std::string_view text, std::size_t i, bool surrogates, char32_t* cp) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED && !surrogates) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  unsigned char b1 = byte(i + 1);
  if (b1 < low || b1 > high) return 0;
  char32_t value = b0 & (0xFF >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  *cp = value;
  return length;
}

bool IsSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }
bool IsHighSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDBFF; }
bool IsLowSurrogate(char32_t cp) { return cp >= 0xDC00 && cp <= 0xDFFF; }

// Valid UTF-8; with `surrogates` also lone surrogates (but never a pair
// spelt as two three-byte forms, which UTF-16 could not tell from the real
// pair).
bool IsValidText(std::string_view text, bool surrogates) {
  bool after_high = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t length = DecodeOne(text, i, surrogates, &cp);
    if (length == 0) return false;
    if (after_high && IsLowSurrogate(cp)) return false;
    after_high = IsHighSurrogate(cp);
    i += length;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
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

// UTF-16LE code units to UTF-8. Lone surrogates are kept in their
// three-byte form when `surrogates`; otherwise the position of the first
// one (in code units) is reported through `bad_unit` and false returned.
bool Utf16ToUtf8(const std::uint8_t* data, std::size_t units, bool surrogates, std::string* out,
                 std::size_t* bad_unit) {
  out->reserve(out->size() + units);
  for (std::size_t i = 0; i < units; ++i) {
    char32_t unit = static_cast<char32_t>(data[2 * i] | (data[2 * i + 1] << 8));
    if (IsHighSurrogate(unit) && i + 1 < units) {
      char32_t next = static_cast<char32_t>(data[2 * i + 2] | (data[2 * i + 3] << 8));
      if (IsLowSurrogate(next)) {
        AppendUtf8(*out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    if (IsSurrogate(unit) && !surrogates) {
      *bad_unit = i;
      return false;
    }
    AppendUtf8(*out, unit);
  }
  return true;
}

// Text (checked by IsValidText with surrogates) to UTF-16LE bytes.
std::vector<std::uint8_t> Utf8ToUtf16(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() * 2 + 2);
  auto unit = [&](char32_t u) {
    bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFF));
  };
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t length = DecodeOne(text, i, true, &cp);
    if (length == 0) {  // never for a checked text; keep the byte visible
      cp = 0xFFFD;
      length = 1;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
    i += length;
  }
  return bytes;
}

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// ------------------------------------------------------------ paths

std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  if (path.empty()) return parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) {
      parts.push_back(path.substr(start));
      break;
    }
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

RegistryHive::Key* FindChild(RegistryHive::Key& key, const std::string& folded) {
  auto it = key.subkeys.find(folded);
  return it != key.subkeys.end() ? &it->second : nullptr;
}

RegistryHive::NamedValue* FindNamed(RegistryHive::Key& key, const std::string& folded) {
  for (RegistryHive::NamedValue& value : key.values) {
    if (value.folded == folded) return &value;
  }
  return nullptr;
}

// ------------------------------------------------------------ parser

class Parser {
 public:
  Parser(RegistryHive& hive, const std::string& file_name) : hive_(hive), file_name_(file_name) {}

  void Run(std::string_view bytes) {
    std::string text = Decode(bytes);
    SplitLines(text);
    bool header_seen = false;
    bool in_key = false;
    std::string current;  // the path of the key the value lines belong to
    for (line_ = 0; line_ < lines_.size(); ++line_) {
      std::string_view line = TrimRight(lines_[line_]);
      std::string_view content = TrimLeft(line);
      if (content.empty() || content.front() == ';') continue;
      if (!header_seen) {
        if (content != kHeader)
          Fail("the file does not begin with \"" + std::string(kHeader) + "\"");
        header_seen = true;
        continue;
      }
      if (content.front() == '[') {
        in_key = KeyLine(content, &current);
      } else if (content.front() == '"' || content.front() == '@') {
        if (!in_key) Fail("a value outside of any key");
        ValueLine(content, current);
      } else {
        Fail("neither a key nor a value");
      }
    }
    // A file of blank lines and comments only is an empty hive.
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { FailAt(line_ + 1, what); }
  [[noreturn]] void FailAt(std::size_t line, const std::string& what) const {
    throw AutomationError(
        kBadHive, "Registry hive '" + file_name_ + "', line " + std::to_string(line) + ": " + what);
  }

  static std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
      s.remove_suffix(1);
    }
    return s;
  }
  static std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
  }

  std::string Decode(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
      bytes.remove_prefix(2);
      const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
      std::size_t units = bytes.size() / 2;
      std::string text;
      std::size_t bad = 0;
      if (!Utf16ToUtf8(data, units, false, &text, &bad)) {
        FailAt(LineOfUnit(data, bad), "a lone UTF-16 surrogate");
      }
      if (bytes.size() % 2 != 0) FailAt(LineOfUnit(data, units), "UTF-16 text of odd length");
      return text;
    }
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF) {
      FailAt(1, "UTF-16 big-endian text is not supported");
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::string text(bytes);
    // Check line by line so that the error names the line.
    std::size_t line = 1, start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      if (!IsValidText(std::string_view(text).substr(start, end - start), false)) {
        FailAt(line, "text that is not UTF-8");
      }
      ++line;
      start = end + 1;
    }
    return text;
  }

  static std::size_t LineOfUnit(const std::uint8_t* data, std::size_t unit) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < unit; ++i) {
      if (data[2 * i] == '\n' && data[2 * i + 1] == 0) ++line;
    }
    return line;
  }

  void SplitLines(const std::string& text) {
    text_ = text;
    std::string_view all = text_;
    std::size_t start = 0;
    while (start < all.size()) {
      std::size_t end = all.find('\n', start);
      if (end == std::string_view::npos) end = all.size();
      lines_.push_back(all.substr(start, end - start));
      start = end + 1;
    }
  }

  // "[HKEY_...\path]" or "[-HKEY_...\path]"; true when value lines may follow.
  bool KeyLine(std::string_view line, std::string* path) {
    if (line.size() < 2 || line.back() != ']') Fail("a key line without its closing ']'");
    std::string_view inside = line.substr(1, line.size() - 2);
    bool remove = !inside.empty() && inside.front() == '-';
    if (remove) inside.remove_prefix(1);
    const std::string& root = hive_.RootName();
    if (inside.size() < root.size() ||
        FoldRegistryName(inside.substr(0, root.size())) != FoldRegistryName(root) ||
        (inside.size() > root.size() && inside[root.size()] != '\\')) {
      Fail("a key outside of " + root);
    }
    std::string_view rest =
        inside.size() > root.size() ? inside.substr(root.size() + 1) : std::string_view();
    if (inside.size() > root.size() && !RegistryHive::IsValidKeyPath(rest)) {
      if (SplitPath(rest).size() > kMaxKeyDepth) {
        Fail("a key deeper than " + std::to_string(kMaxKeyDepth) + " levels");
      }
      Fail("a malformed key path (an empty part or a control character)");
    }
    if (remove) {
      if (rest.empty()) Fail("the root key cannot be deleted");
      hive_.DeleteKey(rest);
      return false;
    }
    *path = std::string(rest);
    hive_.CreateKey(rest, false);
    current_ = hive_.FindMutableKey(rest);
    index_.clear();
    for (std::size_t i = 0; i < current_->values.size(); ++i)
      index_[current_->values[i].folded] = i;
    return true;
  }

  // A quoted string with \\ and \" escapes, starting at line[*pos] == '"'.
  std::string Quoted(std::string_view line, std::size_t* pos) {
    std::string out;
    std::size_t i = *pos + 1;
    while (true) {
      if (i >= line.size()) Fail("a quoted text without its closing '\"'");
      char c = line[i];
      if (c == '"') break;
      if (c == '\\') {
        if (i + 1 >= line.size()) Fail("a quoted text without its closing '\"'");
        char next = line[i + 1];
        if (next != '\\' && next != '"') Fail("an unknown escape '\\" + std::string(1, next) + "'");
        out += next;
        i += 2;
        continue;
      }
      out += c;
      ++i;
    }
    *pos = i + 1;
    return out;
  }

  void ExpectEnd(std::string_view line, std::size_t pos) {
    if (!TrimLeft(line.substr(std::min(pos, line.size()))).empty()) {
      Fail("unexpected text after the value");
    }
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  static bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      char c = s[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return true;
  }

  void ValueLine(std::string_view line, const std::string& key) {
    std::size_t pos = 0;
    std::string name;
    if (line.front() == '@') {
      pos = 1;
    } else {
      name = Quoted(line, &pos);
    }
    std::string_view rest = TrimLeft(line.substr(pos));
    if (rest.empty() || rest.front() != '=') Fail("a value name without '='");
    rest = TrimLeft(rest.substr(1));
    RegistryValue value;
    if (!rest.empty() && rest.front() == '-') {
      ExpectEnd(rest, 1);
      hive_.DeleteValue(key, name);
      index_.clear();
      for (std::size_t i = 0; i < current_->values.size(); ++i) {
        index_[current_->values[i].folded] = i;
      }
      return;
    }
    if (!rest.empty() && rest.front() == '"') {
      std::size_t p = 0;
      value.type = RegistryType::kSz;
      value.text = Quoted(rest, &p);
      ExpectEnd(rest, p);
    } else if (StartsWithNoCase(rest, "dword:")) {
      std::string_view digits = rest.substr(6);
      std::size_t n = 0;
      std::uint32_t number = 0;
      while (n < digits.size() && HexDigit(digits[n]) >= 0) {
        if (n == 8) Fail("a dword of more than eight hex digits");
        number = (number << 4) | static_cast<std::uint32_t>(HexDigit(digits[n]));
        ++n;
      }
      if (n == 0) Fail("a dword without hex digits");
      ExpectEnd(digits, n);
      value.type = RegistryType::kDword;
      value.dword = number;
    } else if (StartsWithNoCase(rest, "hex")) {
      value = HexValue(rest.substr(3));
    } else {
      Fail("a value that is neither text, dword nor hex");
    }
    // A key of many values stays linear to read: its values are indexed.
    std::string folded = FoldRegistryName(name);
    auto [it, fresh] = index_.try_emplace(folded, current_->values.size());
    if (fresh) {
      current_->values.push_back({std::move(name), std::move(folded), std::move(value)});
    } else {
      current_->values[it->second].value = std::move(value);
    }
  }

  // After "hex": "(N):bytes" or ":bytes", bytes possibly continued on the
  // following lines with a "\" at the end of a line.
  RegistryValue HexValue(std::string_view rest) {
    std::uint32_t type = static_cast<std::uint32_t>(RegistryType::kBinary);
    std::size_t pos = 0;
    if (!rest.empty() && rest.front() == '(') {
      pos = 1;
      std::size_t digits = 0;
      type = 0;
      while (pos < rest.size() && HexDigit(rest[pos]) >= 0) {
        if (digits == 8) Fail("a value type of more than eight hex digits");
        type = (type << 4) | static_cast<std::uint32_t>(HexDigit(rest[pos]));
        ++pos;
        ++digits;
      }
      if (digits == 0 || pos >= rest.size() || rest[pos] != ')') Fail("a malformed hex(type)");
      ++pos;
    }
    if (pos >= rest.size() || rest[pos] != ':') Fail("a hex value without ':'");
    ++pos;
    std::vector<std::uint8_t> bytes;
    std::string_view line = rest.substr(pos);
    while (true) {
      line = TrimLeft(line);
      if (line.empty()) break;
      if (line.front() == '\\') {
        if (!TrimLeft(line.substr(1)).empty()) Fail("text after a line continuation");
        if (line_ + 1 >= lines_.size()) Fail("a line continuation at the end of the file");
        ++line_;
        line = TrimRight(lines_[line_]);
        continue;
      }
      int high = HexDigit(line.front());
      if (high < 0) Fail("a malformed hex byte");
      int byte = high;
      line.remove_prefix(1);
      if (!line.empty() && HexDigit(line.front()) >= 0) {
        byte = byte * 16 + HexDigit(line.front());
        line.remove_prefix(1);
      }
      bytes.push_back(static_cast<std::uint8_t>(byte));
      line = TrimLeft(line);
      if (line.empty()) break;
      if (line.front() == ',') {
        line.remove_prefix(1);
        continue;
      }
      if (line.front() != '\\') Fail("hex bytes must be separated by ','");
    }
    return MakeValue(type, std::move(bytes));
  }

  RegistryValue MakeValue(std::uint32_t type, std::vector<std::uint8_t> bytes) {
    RegistryValue value;
    value.type = static_cast<RegistryType>(type);
    if (value.type == RegistryType::kSz || value.type == RegistryType::kExpandSz) {
      if (bytes.size() % 2 != 0) Fail("UTF-16 text of odd length");
      std::size_t units = bytes.size() / 2;
      // One terminating zero belongs to the data, not to the text.
      if (units > 0 && bytes[2 * units - 2] == 0 && bytes[2 * units - 1] == 0) --units;
      std::size_t bad = 0;
      Utf16ToUtf8(bytes.data(), units, true, &value.text, &bad);
      return value;
    }
    if (value.type == RegistryType::kDword) {
      if (bytes.size() != 4) Fail("a hex(4) dword that is not four bytes long");
      value.dword = static_cast<std::uint32_t>(bytes[0]) | (bytes[1] << 8) | (bytes[2] << 16) |
                    (static_cast<std::uint32_t>(bytes[3]) << 24);
      return value;
    }
    value.bytes = std::move(bytes);
    return value;
  }

  RegistryHive& hive_;
  const std::string& file_name_;
  std::string text_;
  std::vector<std::string_view> lines_;
  std::size_t line_ = 0;
  RegistryHive::Key* current_ = nullptr;
  std::unordered_map<std::string, std::size_t> index_;
};

// ------------------------------------------------------------ writer

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

void AppendHex(std::string& out, std::size_t line_start, std::string_view prefix,
               const std::vector<std::uint8_t>& bytes) {
  // Lines of at most 80 characters, as the registry editor writes them.
  out += prefix;
  std::size_t column = out.size() - line_start;
  static const char* digits = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::size_t token = i + 1 < bytes.size() ? 3 : 2;
    if (column + token > 77) {
      out += "\\\n  ";
      column = 2;
    }
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0xF];
    if (i + 1 < bytes.size()) out += ',';
    column += token;
  }
}

std::vector<std::uint8_t> TextData(std::string_view text) {
  std::vector<std::uint8_t> bytes = Utf8ToUtf16(text);
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

void WriteValue(std::string& out, const RegistryHive::NamedValue& named) {
  std::size_t line_start = out.size();
  if (named.name.empty()) {
    out += '@';
  } else {
    AppendQuoted(out, named.name);
  }
  out += '=';
  const RegistryValue& value = named.value;
  switch (value.type) {
    case RegistryType::kSz:
      if (IsValidText(value.text, false) && !HasControlCharacter(value.text)) {
        AppendQuoted(out, value.text);
      } else {
        AppendHex(out, line_start, "hex(1):", TextData(value.text));
      }
      break;
    case RegistryType::kExpandSz:
      AppendHex(out, line_start, "hex(2):", TextData(value.text));
      break;
    case RegistryType::kDword: {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "dword:%08x", value.dword);
      out += buffer;
      break;
    }
    case RegistryType::kBinary:
      AppendHex(out, line_start, "hex:", value.bytes);
      break;
    default: {
      char buffer[24];
      std::snprintf(buffer, sizeof buffer, "hex(%x):", static_cast<unsigned>(value.type));
      AppendHex(out, line_start, buffer, value.bytes);
      break;
    }
  }
  out += '\n';
}

void WriteKey(std::string& out, const RegistryHive::Key& key, std::string& path, bool is_root) {
  // A key that the file read only implied stays so while its subkeys imply it.
  bool implied = is_root || (!key.listed && !key.subkeys.empty());
  if (!key.values.empty() || !implied) {
    out += "\n[";
    out += path;
    out += "]\n";
    for (const RegistryHive::NamedValue& value : key.values) WriteValue(out, value);
  }
  for (const auto& [folded, sub] : key.subkeys) {
    std::size_t length = path.size();
    path += '\\';
    path += sub.name;
    WriteKey(out, sub, path, false);
    path.resize(length);
  }
}

}  // namespace

std::string FoldRegistryName(std::string_view name) {
  std::string out(name);
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 'a' + 'A');
    } else if (c == 0xC3 && i + 1 < out.size()) {
      // U+00E0..U+00FE (but U+00F7, the division sign) fold to U+00C0..U+00DE.
      unsigned char next = static_cast<unsigned char>(out[i + 1]);
      if (next >= 0xA0 && next <= 0xBE && next != 0xB7) {
        out[i + 1] = static_cast<char>(next - 0x20);
        ++i;
      } else if (next == 0xBF) {  // y with diaeresis: U+0178
        out[i] = static_cast<char>(0xC5);
        out[i + 1] = static_cast<char>(0xB8);
        ++i;
      }
    }
  }
  return out;
}

RegistryHive::RegistryHive(std::string root_name) : root_name_(std::move(root_name)) {}

RegistryHive RegistryHive::Parse(std::string_view bytes, const std::string& root_name,
                                 const std::string& file_name) {
  RegistryHive hive(root_name);
  Parser(hive, file_name).Run(bytes);
  return hive;
}

std::string RegistryHive::Text() const {
  std::string out(kHeader);
  out += '\n';
  std::string path = root_name_;
  WriteKey(out, root_, path, true);
  return out;
}

std::string RegistryHive::Write() const {
  std::string text = Text();
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16 + 2);
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  crlf += "\r\n";
  // Every text of the hive is checked UTF-8 (quoted strings hold no lone
  // surrogates; those go as hex), so the conversion is exact.
  std::vector<std::uint8_t> units = Utf8ToUtf16(crlf);
  std::string out = "\xFF\xFE";
  out.append(reinterpret_cast<const char*>(units.data()), units.size());
  return out;
}

RegistryHive::Key* RegistryHive::FindMutableKey(std::string_view path) { return Find(path); }

RegistryHive::Key* RegistryHive::Find(std::string_view path) {
  Key* key = &root_;
  for (std::string_view part : SplitPath(path)) {
    key = FindChild(*key, FoldRegistryName(part));
    if (!key) return nullptr;
  }
  return key;
}

const RegistryHive::Key* RegistryHive::FindKey(std::string_view path) const {
  return const_cast<RegistryHive*>(this)->Find(path);
}

bool RegistryHive::CreateKey(std::string_view path, bool list_parents) {
  Key* key = &root_;
  bool created = false;
  std::vector<std::string_view> parts = SplitPath(path);
  if (parts.size() > kMaxKeyDepth) return false;
  for (std::string_view part : parts) {
    std::string folded = FoldRegistryName(part);
    auto [it, fresh] = key->subkeys.try_emplace(folded);
    if (fresh) {
      it->second.name = std::string(part);
      it->second.folded = std::move(folded);
      it->second.listed = list_parents;
      created = true;
    }
    key = &it->second;
  }
  if (key != &root_) key->listed = true;
  return created;
}

bool RegistryHive::DeleteKey(std::string_view path) {
  std::vector<std::string_view> parts = SplitPath(path);
  if (parts.empty()) return false;
  std::string_view last = parts.back();
  parts.pop_back();
  Key* parent = &root_;
  for (std::string_view part : parts) {
    parent = FindChild(*parent, FoldRegistryName(part));
    if (!parent) return false;
  }
  if (parent->subkeys.erase(FoldRegistryName(last)) == 0) return false;
  // A parent that only its subkeys implied is now a key of its own.
  if (parent->subkeys.empty()) parent->listed = true;
  return true;
}

const RegistryValue* RegistryHive::FindValue(std::string_view path, std::string_view name) const {
  Key* key = const_cast<RegistryHive*>(this)->Find(path);
  if (!key) return nullptr;
  NamedValue* named = FindNamed(*key, FoldRegistryName(name));
  return named ? &named->value : nullptr;
}

bool RegistryHive::SetValue(std::string_view path, std::string_view name,
                            const RegistryValue& value) {
  Key* key = Find(path);
  if (!key) return false;
  std::string folded = FoldRegistryName(name);
  if (NamedValue* named = FindNamed(*key, folded)) {
    named->value = value;
  } else {
    key->values.push_back(NamedValue{std::string(name), std::move(folded), value});
  }
  return true;
}

bool RegistryHive::DeleteValue(std::string_view path, std::string_view name) {
  Key* key = Find(path);
  if (!key) return false;
  std::string folded = FoldRegistryName(name);
  auto it = std::find_if(key->values.begin(), key->values.end(),
                         [&](const NamedValue& v) { return v.folded == folded; });
  if (it == key->values.end()) return false;
  key->values.erase(it);
  return true;
}

bool RegistryHive::IsValidKeyPath(std::string_view path) {
  if (path.empty()) return true;
  std::vector<std::string_view> parts = SplitPath(path);
  if (parts.size() > kMaxKeyDepth) return false;
  for (std::string_view part : parts) {
    if (part.empty() || HasControlCharacter(part) || !IsValidText(part, false)) return false;
  }
  return true;
}

bool RegistryHive::IsValidValueName(std::string_view name) {
  return !HasControlCharacter(name) && IsValidText(name, false);
}

bool RegistryHive::IsValidValue(const RegistryValue& value) {
  if (value.type == RegistryType::kSz || value.type == RegistryType::kExpandSz) {
    return IsValidText(value.text, true);
  }
  return true;
}

}  // namespace rv::desktop
