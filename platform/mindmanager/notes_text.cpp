#include "platform/mindmanager/notes_text.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>  // strtol
#include <set>
#include <sstream>
#include <vector>

namespace rv::mm {
namespace {

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Windows-1252 bytes (as RTF's \'hh escapes carry them) to UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes) {
  static constexpr std::uint16_t kHigh[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::string out;
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      AppendUtf8(out, c < 0xA0 ? kHigh[c - 0x80] : c);
    }
  }
  return out;
}

// XML 1.0 forbids most control characters, even as references.
bool XmlChar(std::uint32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Drops bytes that cannot appear in XML (controls and broken UTF-8).
std::string CleanText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (XmlChar(c)) out += static_cast<char>(c);
      ++i;
      continue;
    }
    int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
      ++i;
      continue;
    }
    std::uint32_t code = c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    bool ok = true;
    for (int k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) ok = false;
      code = (code << 6) | (next & 0x3F);
    }
    if (ok && XmlChar(code) && !(length == 2 && code < 0x80) && !(length == 3 && code < 0x800) &&
        !(length == 4 && code < 0x10000)) {
      out.append(text.substr(i, static_cast<std::size_t>(length)));
    }
    i += static_cast<std::size_t>(ok ? length : 1);
  }
  return out;
}

struct NamedEntity {
  const char* name;
  std::uint32_t code;
};
constexpr NamedEntity kEntities[] = {
    {"amp", '&'},     {"lt", '<'},        {"gt", '>'},       {"quot", '"'},    {"apos", '\''},
    {"nbsp", 0xA0},   {"copy", 0xA9},     {"reg", 0xAE},     {"deg", 0xB0},    {"euro", 0x20AC},
    {"auml", 0xE4},   {"ouml", 0xF6},     {"uuml", 0xFC},    {"Auml", 0xC4},   {"Ouml", 0xD6},
    {"Uuml", 0xDC},   {"szlig", 0xDF},    {"eacute", 0xE9},  {"egrave", 0xE8}, {"agrave", 0xE0},
    {"ccedil", 0xE7}, {"ndash", 0x2013},  {"mdash", 0x2014}, {"laquo", 0xAB},  {"raquo", 0xBB},
    {"bull", 0x2022}, {"hellip", 0x2026}, {"trade", 0x2122}, {"sect", 0xA7},   {"para", 0xB6},
};

// Decodes character and entity references of an HTML text; an unknown or
// broken reference stays as it is written.
std::string DecodeReferences(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    std::size_t end = text.find(';', i);
    if (end == std::string_view::npos || end - i > 12) {
      out += '&';
      continue;
    }
    std::string_view ref = text.substr(i + 1, end - i - 1);
    std::uint32_t code = 0;
    bool known = false;
    if (ref.size() > 1 && ref[0] == '#') {
      bool hex = ref[1] == 'x' || ref[1] == 'X';
      std::string_view digits = ref.substr(hex ? 2 : 1);
      known = !digits.empty();
      for (char d : digits) {
        int v = std::isdigit(static_cast<unsigned char>(d)) ? d - '0'
                : hex && std::isxdigit(static_cast<unsigned char>(d))
                    ? std::tolower(static_cast<unsigned char>(d)) - 'a' + 10
                    : -1;
        if (v < 0 || code > 0x10FFFF) {
          known = false;
          break;
        }
        code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
      }
      known = known && XmlChar(code);
    } else {
      for (const NamedEntity& entity : kEntities) {
        if (ref == entity.name) {
          code = entity.code;
          known = true;
        }
      }
    }
    if (!known) {
      out += '&';
      continue;
    }
    AppendUtf8(out, code);
    i = end;
  }
  return out;
}

bool NameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool NameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

const std::set<std::string>& VoidElements() {
  static const std::set<std::string> names = {"area",  "base",   "br",    "col",  "embed",
                                              "hr",    "img",    "input", "link", "meta",
                                              "param", "source", "wbr"};
  return names;
}

// A tolerant HTML reader that builds XHTML under `root`.
void ParseLenient(std::string_view html, pugi::xml_node root) {
  std::vector<pugi::xml_node> stack{root};
  std::vector<std::string> names{"html"};
  bool root_taken = false;
  std::string text;
  auto flush = [&] {
    if (text.empty()) return;
    std::string clean = CleanText(DecodeReferences(text));
    if (!clean.empty()) stack.back().append_child(pugi::node_pcdata).set_value(clean.c_str());
    text.clear();
  };
  std::size_t i = 0;
  while (i < html.size()) {
    char c = html[i];
    if (c != '<') {
      text += c;
      ++i;
      continue;
    }
    if (html.compare(i, 4, "<!--") == 0) {
      std::size_t end = html.find("-->", i + 4);
      flush();
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    if (i + 1 < html.size() && (html[i + 1] == '!' || html[i + 1] == '?')) {
      std::size_t end = html.find('>', i);
      flush();
      i = end == std::string_view::npos ? html.size() : end + 1;
      continue;
    }
    bool closing = i + 1 < html.size() && html[i + 1] == '/';
    std::size_t p = i + (closing ? 2 : 1);
    if (p >= html.size() || !NameStart(html[p])) {
      text += c;
      ++i;
      continue;
    }
    std::size_t name_start = p;
    while (p < html.size() && (NameChar(html[p]) || html[p] == ':')) ++p;
    std::string name(html.substr(name_start, p - name_start));
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (std::size_t colon = name.rfind(':'); colon != std::string::npos) name.erase(0, colon + 1);
    if (name.empty() || !NameStart(name[0])) name = "span";
    // Attributes up to '>' (quotes may hold '>').
    std::vector<std::pair<std::string, std::string>> attributes;
    bool self_closing = false;
    while (p < html.size() && html[p] != '>') {
      if (html[p] == '/') {
        self_closing = true;
        ++p;
        continue;
      }
      if (!NameStart(html[p])) {
        ++p;
        continue;
      }
      std::size_t a = p;
      while (p < html.size() && (NameChar(html[p]) || html[p] == ':')) ++p;
      std::string attribute(html.substr(a, p - a));
      for (char& ch : attribute) {
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      }
      while (p < html.size() && std::isspace(static_cast<unsigned char>(html[p]))) ++p;
      std::string value;
      if (p < html.size() && html[p] == '=') {
        ++p;
        while (p < html.size() && std::isspace(static_cast<unsigned char>(html[p]))) ++p;
        if (p < html.size() && (html[p] == '"' || html[p] == '\'')) {
          char quote = html[p++];
          std::size_t end = html.find(quote, p);
          if (end == std::string_view::npos) end = html.size();
          value = html.substr(p, end - p);
          p = end < html.size() ? end + 1 : end;
        } else {
          std::size_t v = p;
          while (p < html.size() && !std::isspace(static_cast<unsigned char>(html[p])) &&
                 html[p] != '>') {
            ++p;
          }
          value = html.substr(v, p - v);
        }
      } else {
        value = attribute;
      }
      if (attribute.find(':') == std::string::npos && attribute != "xmlns") {
        attributes.emplace_back(attribute, CleanText(DecodeReferences(value)));
      }
    }
    i = p < html.size() ? p + 1 : p;
    flush();
    if (closing) {
      for (std::size_t k = names.size(); k-- > 1;) {
        if (names[k] == name) {
          stack.resize(k);
          names.resize(k);
          break;
        }
      }
      continue;
    }
    pugi::xml_node element;
    if (name == "html" && !root_taken && stack.size() == 1) {
      element = root;  // the document's own <html> becomes our root
      root_taken = true;
    } else {
      element = stack.back().append_child(name.c_str());
    }
    std::set<std::string> seen;
    for (auto& [attribute, value] : attributes) {
      if (!seen.insert(attribute).second || element.attribute(attribute.c_str())) continue;
      element.append_attribute(attribute.c_str()).set_value(value.c_str());
    }
    if (element != root && !self_closing && !VoidElements().count(name)) {
      stack.push_back(element);
      names.push_back(name);
    }
  }
  flush();
}

void TextOf(const pugi::xml_node& node, std::string& out, bool& blank) {
  static const std::set<std::string> blocks = {"p",  "div", "li",         "tr",   "h1",    "h2",
                                               "h3", "h4",  "h5",         "h6",   "table", "ul",
                                               "ol", "pre", "blockquote", "title"};
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      for (const char* s = child.value(); *s; ++s) {
        if (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n') {
          blank = true;
        } else {
          if (blank && !out.empty() && out.back() != '\n') out += ' ';
          blank = false;
          out += *s;
        }
      }
      continue;
    }
    if (child.type() != pugi::node_element) continue;
    std::string name = child.name();
    if (std::size_t colon = name.rfind(':'); colon != std::string::npos) name.erase(0, colon + 1);
    if (name == "head" || name == "script" || name == "style") continue;
    if (name == "br") {
      out += "\r\n";
      blank = false;
      continue;
    }
    // Cells of a row read as words apart ("From Jane", not "FromJane").
    if (name == "td" || name == "th") blank = true;
    bool block = blocks.count(name) > 0;
    if (block && !out.empty() && out.back() != '\n') out += "\r\n";
    if (block) blank = false;
    TextOf(child, out, blank);
    if (block && !out.empty() && out.back() != '\n') {
      out += "\r\n";
      blank = false;
    }
  }
}

}  // namespace

std::string NormalizeXhtml(std::string_view html) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("html");
  ParseLenient(html, root);
  root.remove_attribute("xmlns");
  root.prepend_attribute("xmlns").set_value(kXhtmlNamespace);
  std::ostringstream out;
  root.print(out, "", pugi::format_raw);
  return out.str();
}

namespace {

// Text as an XML parser hands it on: line ends (CR LF, CR) are LF, and
// neighbouring text nodes are one.
void NormaliseText(pugi::xml_node node) {
  for (pugi::xml_node child = node.first_child(); child;) {
    pugi::xml_node next = child.next_sibling();
    if (child.type() == pugi::node_element) {
      NormaliseText(child);
    } else if (child.type() == pugi::node_pcdata) {
      std::string text = child.value();
      while (next && next.type() == pugi::node_pcdata) {
        text += next.value();
        pugi::xml_node merged = next;
        next = next.next_sibling();
        node.remove_child(merged);
      }
      if (text.find('\r') != std::string::npos) {
        std::string lf;
        lf.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
          if (text[i] != '\r') {
            lf += text[i];
          } else {
            lf += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
          }
        }
        text = std::move(lf);
      }
      if (text != child.value()) child.set_value(text.c_str());
    }
    child = next;
  }
}

}  // namespace

void ReadXhtmlInto(std::string_view html, pugi::xml_node root) {
  ParseLenient(html, root);
  root.remove_attribute("xmlns");
  root.prepend_attribute("xmlns").set_value(kXhtmlNamespace);
  NormaliseText(root);
}

std::string XhtmlToText(const pugi::xml_node& root) {
  std::string out;
  bool blank = false;
  TextOf(root, out, blank);
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
  return out;
}

std::string TextToXhtml(std::string_view text) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("html");
  root.append_attribute("xmlns").set_value(kXhtmlNamespace);
  std::string clean = CleanText(text);
  std::size_t start = 0;
  while (start <= clean.size()) {
    std::size_t end = clean.find('\n', start);
    if (end == std::string::npos) end = clean.size();
    std::string line = clean.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pugi::xml_node p = root.append_child("p");
    if (!line.empty()) p.append_child(pugi::node_pcdata).set_value(line.c_str());
    start = end + 1;
  }
  std::ostringstream out;
  root.print(out, "", pugi::format_raw);
  return out.str();
}

std::string TextToRtf(std::string_view text) {
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      ++i;
      continue;
    }
    if (c == '\n') {
      out += "\\par ";
      ++i;
      continue;
    }
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c == '\t') {
      out += "\\tab ";
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    std::uint32_t code = length == 1 ? '?' : c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k) {
      code =
          (code << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
    }
    i += static_cast<std::size_t>(length);
    if (code > 0xFFFF) code = '?';
    // \uN takes a signed 16-bit number, with '?' for readers without Unicode.
    out += "\\u" + std::to_string(static_cast<std::int16_t>(code)) + "?";
  }
  out += "}";
  return out;
}

std::string RtfToText(std::string_view rtf) {
  std::string out;
  // Per group: is it skipped (font tables, \*destinations), and \uc count.
  struct Group {
    bool skip = false;
    int uc = 1;
  };
  std::vector<Group> groups{Group{}};
  int pending_skip = 0;  // fallback characters still to drop after \uN
  std::string bytes;     // cp1252 bytes from \'hh, converted on flush
  auto flush = [&] {
    if (!bytes.empty()) out += Cp1252ToUtf8(bytes);
    bytes.clear();
  };
  auto emit = [&](char c) {
    if (groups.back().skip) return;
    if (pending_skip > 0) {
      --pending_skip;
      return;
    }
    if (static_cast<unsigned char>(c) >= 0x80) {
      bytes += c;
      return;
    }
    flush();
    out += c;
  };
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    char c = rtf[i];
    if (c == '{') {
      groups.push_back(groups.back());
      if (groups.size() > 1000) groups.resize(1000);
      continue;
    }
    if (c == '}') {
      if (groups.size() > 1) groups.pop_back();
      continue;
    }
    if (c == '\r' || c == '\n') continue;
    if (c != '\\') {
      emit(c);
      continue;
    }
    if (++i >= rtf.size()) break;
    c = rtf[i];
    if (c == '\\' || c == '{' || c == '}') {
      emit(c);
      continue;
    }
    if (c == '*') {
      groups.back().skip = true;
      continue;
    }
    if (c == '\'') {
      if (i + 2 < rtf.size() + 0 && std::isxdigit(static_cast<unsigned char>(rtf[i + 1])) &&
          i + 2 < rtf.size() && std::isxdigit(static_cast<unsigned char>(rtf[i + 2]))) {
        char hex[3] = {rtf[i + 1], rtf[i + 2], 0};
        emit(static_cast<char>(std::strtol(hex, nullptr, 16)));
        i += 2;
      }
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(c))) continue;  // \~ \- and friends
    std::size_t start = i;
    while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i]))) ++i;
    std::string word(rtf.substr(start, i - start));
    bool has_number = false;
    long number = 0;
    bool negative = false;
    if (i < rtf.size() && rtf[i] == '-') {
      negative = true;
      ++i;
    }
    while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i]))) {
      has_number = true;
      if (number < 1000000) number = number * 10 + (rtf[i] - '0');
      ++i;
    }
    if (negative) number = -number;
    if (i < rtf.size() && rtf[i] != ' ') --i;  // the delimiter belongs to the text
    if (word == "par" || word == "line") {
      if (!groups.back().skip) {
        flush();
        out += "\r\n";
      }
    } else if (word == "tab") {
      emit('\t');
    } else if (word == "uc" && has_number) {
      groups.back().uc = static_cast<int>(number < 0 ? 0 : number > 10 ? 10 : number);
    } else if (word == "u" && has_number) {
      if (!groups.back().skip) {
        flush();
        AppendUtf8(out, static_cast<std::uint32_t>(number < 0 ? number + 65536 : number));
        pending_skip = groups.back().uc;
      }
    } else if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" ||
               word == "pict" || word == "object") {
      groups.back().skip = true;
    }
  }
  flush();
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
  return CleanText(out);
}

}  // namespace rv::mm
