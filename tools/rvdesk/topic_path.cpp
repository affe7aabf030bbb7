#include "tools/rvdesk/topic_path.h"

#include <cctype>  // tolower
#include <vector>

#include "shared/automation_error.h"

namespace rv::rvdesk {

namespace {

std::vector<std::string> SplitPath(const std::string& what) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= what.size()) {
    std::size_t end = what.find('/', start);
    if (end == std::string::npos) end = what.size();
    parts.push_back(what.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Titles compared as a person reads them: ASCII letters in any case.
bool SameTitle(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

std::string TitlePath(const mm::Map& map, const std::string& oid) {
  std::string path = map.Text(oid);
  for (std::string up = map.Parent(oid); !up.empty(); up = map.Parent(up))
    path = map.Text(up) + "/" + path;
  return path;
}

std::string FindTopic(const mm::Map& map, const std::string& what) {
  if (map.HasTopic(what)) return what;
  std::vector<std::string> parts = SplitPath(what);
  std::string current = map.CentralTopic();
  if (map.Text(current) != parts[0]) current.clear();
  for (std::size_t i = 1; i < parts.size() && !current.empty(); ++i) {
    std::string next;
    for (const std::string& child : map.SubTopics(current)) {
      if (map.Text(child) == parts[i]) {
        next = child;
        break;
      }
    }
    current = next;
  }
  if (!current.empty()) return current;
  // The topics whose title is the last part, or whose path is the whole
  // text in another case: the user likely meant one.
  std::string suggestions;
  std::size_t found = 0;
  for (const std::string& oid : map.AllTopics()) {
    if (!SameTitle(map.Text(oid), parts.back()) && !SameTitle(TitlePath(map, oid), what)) continue;
    if (++found <= 5) suggestions += (found == 1 ? "'" : ", '") + TitlePath(map, oid) + "'";
  }
  std::string message = "No topic '" + what + "' in the map";
  if (found == 1) {
    message += "; a title path starts at the central topic: did you mean " + suggestions + "?";
  } else if (found > 1) {
    message += "; a title path starts at the central topic: the topics of that title are " +
               suggestions + (found > 5 ? " and " + std::to_string(found - 5) + " more" : "");
  } else {
    message += " (a title path starts at the central topic '" + map.Text(map.CentralTopic()) +
               "'; rvdesk mm outline shows the titles)";
  }
  throw AutomationError(error_number::kInvalidCall, message);
}

}  // namespace rv::rvdesk
