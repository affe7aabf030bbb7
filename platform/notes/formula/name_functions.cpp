// Names: @Name with its keywords, @UserName and @V3UserName.

#include "platform/notes/formula/function_impls.h"

#include <cstddef>
#include <string>
#include <vector>

#include "platform/notes/formula/engine.h"
#include "platform/notes/formula/function_args.h"
#include "shared/value.h"

namespace rv::formula::internal {
namespace {

struct NameParts {
  bool hierarchical = false;
  std::string common;
  std::vector<std::string> units;  // OU1 first (the one next to the common name)
  std::string organization;
  std::string country;
};

std::vector<std::string> SplitSlash(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find('/', start);
    parts.push_back(
        Trim(text.substr(start, at == std::string::npos ? std::string::npos : at - start)));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

NameParts ParseName(const std::string& name) {
  NameParts parts;
  if (name.find('/') == std::string::npos && name.find('=') == std::string::npos) {
    parts.common = name;
    return parts;
  }
  parts.hierarchical = true;
  std::vector<std::string> pieces = SplitSlash(name);
  if (name.find('=') != std::string::npos) {
    for (const std::string& piece : pieces) {
      std::size_t eq = piece.find('=');
      std::string key = eq == std::string::npos ? "" : UpperCase(Trim(piece.substr(0, eq)));
      std::string value = eq == std::string::npos ? piece : Trim(piece.substr(eq + 1));
      if (key == "CN" || (key.empty() && parts.common.empty())) {
        parts.common = value;
      } else if (key == "OU") {
        parts.units.push_back(value);
      } else if (key == "O") {
        parts.organization = value;
      } else if (key == "C") {
        parts.country = value;
      }
    }
    return parts;
  }
  // Abbreviated: common name first, organisation last, a two-letter country
  // code after it when there are three parts or more.
  parts.common = pieces.front();
  std::size_t last = pieces.size() - 1;
  if (pieces.size() >= 3 && pieces[last].size() == 2) {
    parts.country = pieces[last];
    --last;
  }
  if (last >= 1) {
    parts.organization = pieces[last];
    for (std::size_t i = 1; i < last; ++i) parts.units.push_back(pieces[i]);
  }
  return parts;
}

std::string Join(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    if (!out.empty()) out += "/";
    out += piece;
  }
  return out;
}

}  // namespace

std::string NameAs(const std::string& keyword, const std::string& name) {
  NameParts parts = ParseName(name);
  if (keyword == "[CN]") return parts.common;
  if (keyword == "[O]") return parts.organization;
  if (keyword == "[C]") return parts.country;
  if (keyword.size() == 5 && keyword.compare(0, 3, "[OU") == 0 && keyword[3] >= '1' &&
      keyword[3] <= '4' && keyword[4] == ']') {
    std::size_t index = static_cast<std::size_t>(keyword[3] - '1');
    return index < parts.units.size() ? parts.units[index] : "";
  }
  if (!parts.hierarchical) {
    if (keyword == "[ABBREVIATE]" || keyword == "[CANONICALIZE]") return name;
    if (keyword == "[HIERARCHYONLY]") return "";
  }
  if (keyword == "[ABBREVIATE]") {
    std::vector<std::string> pieces{parts.common};
    pieces.insert(pieces.end(), parts.units.begin(), parts.units.end());
    pieces.push_back(parts.organization);
    pieces.push_back(parts.country);
    return Join(pieces);
  }
  if (keyword == "[CANONICALIZE]" || keyword == "[HIERARCHYONLY]") {
    std::vector<std::string> pieces;
    if (keyword == "[CANONICALIZE]" && !parts.common.empty())
      pieces.push_back("CN=" + parts.common);
    for (const std::string& unit : parts.units) pieces.push_back("OU=" + unit);
    if (!parts.organization.empty()) pieces.push_back("O=" + parts.organization);
    if (!parts.country.empty()) pieces.push_back("C=" + parts.country);
    return Join(pieces);
  }
  Fail("Unknown keyword for @Name: " + keyword);
}

List FnName(Evaluator& ev, const Node& call) {
  List keyword = Arg(ev, call, 0);
  std::string action = Keyword(keyword, 0);
  List names = Arg(ev, call, 1);
  return MapTexts(ev, names, [&](const std::string& name) { return NameAs(action, name); });
}

List FnUserName(Evaluator& ev, const Node& call) {
  if (HasArg(call, 0) && Number1(Arg(ev, call, 0)) != 0) return List::Text("");
  return List::Text(ev.context().user_name);
}

List FnV3UserName(Evaluator& ev, const Node&) {
  return List::Text(NameAs("[ABBREVIATE]", ev.context().user_name));
}

}  // namespace rv::formula::internal
