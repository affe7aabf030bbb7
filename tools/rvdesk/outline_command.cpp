// rvdesk mm outline: the active map as a person reads it, topic by topic,
// with what the linker puts on a topic (link, task, icons, the first lines
// of its notes and the files they link to). Attributes stay out; mm show
// lists everything.

#include <cstddef>
#include <iostream>
#include <string>
#include <vector>

#include "platform/mindmanager/map.h"
#include "platform/mindmanager/standin.h"
#include "platform/mindmanager/stock_icons.h"
#include "shared/automation_error.h"
#include "tools/rvdesk/command.h"
#include "tools/rvdesk/topic_path.h"

namespace rv::rvdesk {
namespace {

using mm::Map;

constexpr std::size_t kWidth = 120;  // longer text lines are cut with "..."

std::string Cut(std::string text) {
  for (char& c : text) {
    if (c == '\t') c = ' ';
  }
  if (text.size() <= kWidth) return text;
  std::size_t end = kWidth - 3;
  // Never cut inside a UTF-8 sequence.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "...";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The targets of the links in a topic's notes (the attachment lists of the
// templates), in order, each once.
std::vector<std::string> NoteLinks(const std::string& xhtml) {
  std::vector<std::string> links;
  const std::string marker = "href=\"";
  for (std::size_t at = xhtml.find(marker); at != std::string::npos; at = xhtml.find(marker, at)) {
    at += marker.size();
    std::size_t end = xhtml.find('"', at);
    if (end == std::string::npos) break;
    std::string link = xhtml.substr(at, end - at);
    bool seen = false;
    for (const std::string& known : links) seen = seen || known == link;
    if (!seen && !link.empty()) links.push_back(link);
  }
  return links;
}

// A date alone when the time is midnight, else date and time.
std::string When(const DateTime& value) {
  std::string text = mm::DateTimeToXsd(value);
  std::size_t t = text.find('T');
  if (t != std::string::npos && text.compare(t, std::string::npos, "T00:00:00") == 0)
    return text.substr(0, t);
  if (t != std::string::npos) text[t] = ' ';
  return text;
}

std::string TaskLine(const mm::TaskFields& task) {
  std::string line;
  auto add = [&](const std::string& part) { line += (line.empty() ? "" : ", ") + part; };
  if (task.start) add("start " + When(*task.start));
  if (task.due) add("due " + When(*task.due));
  if (task.priority) add("priority " + std::to_string(task.priority));
  if (task.has_complete && task.complete) add(std::to_string(task.complete) + "% done");
  if (task.duration_days) add(std::to_string(task.duration_days) + " days");
  if (!task.categories.empty()) add("categories " + task.categories);
  if (!task.resources.empty()) add("resources " + task.resources);
  return line;
}

bool FromNotes(const Map& map, const std::string& oid) {
  for (const auto& [uri, values] : map.AllAttributes(oid)) {
    for (const auto& [name, value] : values) {
      if (name == "M6NType" && value == "Notes") return true;
    }
  }
  return false;
}

std::string Icons(const Map& map, const std::string& oid) {
  std::string line;
  for (const std::string& icon : map.Icons(oid)) {
    std::string name = icon.rfind("urn:mindjet:", 0) == 0 ? icon.substr(12) : icon;
    line += (line.empty() ? "" : ", ") + name;
  }
  return line;
}

void PrintTopic(std::ostream& out, const Map& map, const std::string& oid, int depth,
                std::size_t notes_lines) {
  std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
  std::string title = map.Text(oid);
  for (char& c : title) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  out << pad << "- " << title << (FromNotes(map, oid) ? "   [from Notes]" : "") << "\n";
  std::string more = pad + "    ";
  // Addresses and file paths stay whole, however long: a cut one is of no use.
  auto field = [&](const char* label, const std::string& value, bool whole = false) {
    if (value.empty()) return;
    std::string head = std::string(label) + std::string(8 - std::string(label).size(), ' ');
    out << more << head << (whole ? value : Cut(value)) << "\n";
  };
  if (map.HasHyperlink(oid)) {
    std::string link = map.HyperlinkAddress(oid);
    if (!map.HyperlinkTarget(oid).empty()) link += " (topic " + map.HyperlinkTarget(oid) + ")";
    field("link", link, true);
  }
  field("task", TaskLine(map.Task(oid)));
  field("icons", Icons(map, oid));
  std::vector<std::string> lines = Lines(map.NotesText(oid));
  for (std::size_t i = 0; i < lines.size() && i < notes_lines; ++i)
    field(i == 0 ? "notes" : "", lines[i]);
  if (lines.size() > notes_lines) {
    std::size_t left = lines.size() - notes_lines;
    field("", "(" + std::to_string(left) + (left == 1 ? " more line)" : " more lines)"));
  }
  for (const std::string& link : NoteLinks(map.NotesXhtml(oid))) field("file", link, true);
  for (const std::string& name : map.Attachments(oid)) field("attached", name, true);
  for (const std::string& child : map.SubTopics(oid))
    PrintTopic(out, map, child, depth + 1, notes_lines);
}

struct OutlineOptions {
  std::optional<std::string> topic;
  std::optional<std::size_t> notes_lines;
  void Declare(CLI::App& app) {
    AddText(app, "--topic", topic, "TOPIC", "only this topic's branch (OId or title path)");
    AddNumber(app, "--notes-lines", notes_lines, 0, 9999,
              "how many lines of each topic's notes (default 3)");
  }
};

int MmOutline(Invocation& in, OutlineOptions& o) {
  std::size_t notes_lines = o.notes_lines.value_or(3);
  mm::StandinApplication app(in.desktop);
  auto document = std::dynamic_pointer_cast<mm::StandinDocument>(app.ActiveDocument());
  if (!document) throw AutomationError(error_number::kInvalidCall, "MindManager has no open map");
  Map& map = document->MapData();
  std::string start = o.topic ? FindTopic(map, *o.topic) : map.CentralTopic();
  PrintTopic(in.out, map, start, 0, notes_lines);
  return 0;
}

}  // namespace

RVDESK_COMMAND("mm outline",
               "the active map (or a branch) as a person reads it: titles, links, tasks, icons, "
               "the first lines of the notes, files",
               "rvdesk mm outline --topic \"Project Apollo/Meetings\" --notes-lines 1",
               Parsed(MmOutline));

}  // namespace rv::rvdesk
