// rvdesk mm ...: drive and inspect the stand-in MindManager.

#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/mindmanager/picture.h"
#include "platform/mindmanager/standin.h"
#include "platform/mindmanager/stock_icons.h"
#include "shared/automation_error.h"
#include "tools/rvdesk/command.h"
#include "tools/rvdesk/topic_path.h"

namespace rv::rvdesk {
namespace {

using mm::Map;
using mm::StandinApplication;
using mm::StandinDocument;

std::shared_ptr<StandinDocument> Active(StandinApplication& app) {
  auto document = std::dynamic_pointer_cast<StandinDocument>(app.ActiveDocument());
  if (!document) throw AutomationError(error_number::kInvalidCall, "MindManager has no open map");
  return document;
}

std::string IconName(const std::string& type) {
  int number = mm::StockIconNumber(type);
  std::string name = type.rfind("urn:mindjet:", 0) == 0 ? type.substr(12) : type;
  return number > 0 ? name + " (" + std::to_string(number) + ")" : name;
}

nlohmann::ordered_json TopicJson(Map& map, const std::string& oid, int depth) {
  nlohmann::ordered_json topic = {
      {"id", oid}, {"title", map.Text(oid)}, {"parent", map.Parent(oid)}, {"depth", depth}};
  nlohmann::ordered_json attributes = nlohmann::ordered_json::object();
  for (auto& [uri, values] : map.AllAttributes(oid)) {
    if (uri == mm::kStandinNamespace) continue;
    nlohmann::ordered_json ns = nlohmann::ordered_json::object();
    for (auto& [name, value] : values) ns[name] = value;
    attributes[uri] = ns;
  }
  topic["attributes"] = attributes;
  mm::TaskFields task = map.Task(oid);
  nlohmann::ordered_json t = nlohmann::ordered_json::object();
  if (task.start) t["start"] = mm::DateTimeToXsd(*task.start);
  if (task.due) t["due"] = mm::DateTimeToXsd(*task.due);
  if (task.priority) t["priority"] = task.priority;
  if (task.has_complete) t["complete"] = task.complete;
  if (!task.categories.empty()) t["categories"] = task.categories;
  if (!task.resources.empty()) t["resources"] = task.resources;
  if (task.duration_days) t["duration"] = task.duration_days;
  topic["task"] = t;
  if (map.HasHyperlink(oid)) {
    topic["hyperlink"] = {{"address", map.HyperlinkAddress(oid)},
                          {"target", map.HyperlinkTarget(oid)}};
  }
  nlohmann::ordered_json icons = nlohmann::ordered_json::array();
  for (const std::string& icon : map.Icons(oid)) icons.push_back(icon);
  topic["icons"] = icons;
  std::string xhtml = map.NotesXhtml(oid);
  if (!xhtml.empty()) topic["notes"] = {{"text", map.NotesText(oid)}, {"xhtml", xhtml}};
  topic["attachments"] = map.Attachments(oid);
  if (map.ContainerKind(oid) == 4) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const mm::PropertyRowData& row : map.PropertyRows(oid)) {
      rows.push_back({{"name", row.name},
                      {"label", row.label},
                      {"value", row.value},
                      {"read_only", row.read_only}});
    }
    topic["properties"] = rows;
  }
  return topic;
}

std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    out += c == '\n' ? std::string(" / ") : std::string(1, c);
  }
  return out;
}

void PrintTopic(std::ostream& out, const nlohmann::ordered_json& topic) {
  std::string pad(static_cast<std::size_t>(topic["depth"].get<int>()) * 2, ' ');
  out << pad << "- " << OneLine(topic["title"].get<std::string>()) << "  ["
      << topic["id"].get<std::string>() << "]\n";
  std::string more = pad + "    ";
  for (auto& [uri, values] : topic["attributes"].items()) {
    for (auto& [name, value] : values.items()) {
      out << more << "attribute " << uri << " " << name << "=" << OneLine(value.get<std::string>())
          << "\n";
    }
  }
  if (!topic["task"].empty()) {
    out << more << "task";
    for (auto& [name, value] : topic["task"].items()) {
      out << " " << name << "=" << (value.is_string() ? value.get<std::string>() : value.dump());
    }
    out << "\n";
  }
  if (topic.contains("hyperlink")) {
    out << more << "hyperlink " << topic["hyperlink"]["address"].get<std::string>();
    if (!topic["hyperlink"]["target"].get<std::string>().empty()) {
      out << " (topic " << topic["hyperlink"]["target"].get<std::string>() << ")";
    }
    out << "\n";
  }
  if (!topic["icons"].empty()) {
    out << more << "icons";
    for (const auto& icon : topic["icons"]) out << " " << IconName(icon.get<std::string>());
    out << "\n";
  }
  if (topic.contains("notes"))
    out << more << "notes " << OneLine(topic["notes"]["text"].get<std::string>()) << "\n";
  for (const auto& name : topic["attachments"])
    out << more << "attachment " << name.get<std::string>() << "\n";
  if (topic.contains("properties")) {
    for (const auto& row : topic["properties"]) {
      out << more << "property " << row["name"].get<std::string>() << "="
          << row["value"].get<std::string>() << (row["read_only"].get<bool>() ? " (read-only)" : "")
          << "\n";
    }
  }
}

struct AppOptions {
  std::optional<bool> installed, running;
  std::optional<std::string> version, addin, addin_namespace;
  std::optional<long long> handle;
  std::optional<int> state;
  void Declare(CLI::App& app) {
    AddYesNo(app, "--installed", installed, "MindManager is installed (else it cannot start)");
    AddText(app, "--version", version, "TEXT", "the version text (6.2.399)");
    AddYesNo(app, "--running", running, "MindManager runs");
    AddNumber(app, "--window-handle", handle, 0, 0x7FFFFFFFFFFFFFFF, "the main window's handle");
    AddNumber(app, "--window-state", state, 1, 3, "1 normal, 2 maximised, 3 minimised");
    CLI::Option* addin_option =
        AddText(app, "--addin", addin, "NAME", "add an add-in handler (Ravelin.MapPart)");
    AddText(app, "--addin-namespace", addin_namespace, "URI",
            "the attribute namespace of the handler's topics")
        ->needs(addin_option);
  }
};

int MmApp(Invocation& in, AppOptions& o) {
  mm::ApplicationState result;
  mm::UpdateApplicationState(in.desktop, [&](mm::ApplicationState& app) {
    if (o.installed) app.installed = *o.installed;
    if (o.running) app.running = *o.running;
    if (o.version) app.version = *o.version;
    if (o.handle) app.window_handle = *o.handle;
    if (o.state) app.window_state = *o.state;
    if (o.addin) app.handlers.push_back({*o.addin, o.addin_namespace.value_or("")});
    result = app;
  });
  if (in.json) {
    nlohmann::ordered_json out = {{"installed", result.installed},
                                  {"running", result.running},
                                  {"version", result.version},
                                  {"window_handle", result.window_handle},
                                  {"window_state", result.window_state},
                                  {"foreground", result.foreground},
                                  {"active", result.active},
                                  {"documents", result.documents.size()}};
    in.out << out.dump(2) << "\n";
  } else {
    in.out << "installed " << (result.installed ? "yes" : "no") << "\nrunning "
           << (result.running ? "yes" : "no") << "\nversion " << result.version << "\nwindow "
           << result.window_handle << " state " << result.window_state << "\ndocuments "
           << result.documents.size() << "\n";
  }
  return 0;
}

struct OpenOptions {
  std::string file;
  bool read_only = false;
  void Declare(CLI::App& app) {
    app.add_option("FILE", file, "the .mmap file")->required();
    app.add_flag("--read-only", read_only, "open it read-only");
  }
};

int MmOpen(Invocation& in, OpenOptions& o) {
  StandinApplication app(in.desktop);
  auto document = app.OpenFile(o.file, o.read_only);
  in.out << "opened " << document->Name() << "\n";
  return 0;
}

struct NewOptions {
  std::string name;
  void Declare(CLI::App& app) { app.add_option("NAME", name, "the map's name (Map1)")->required(); }
};

int MmNew(Invocation& in, NewOptions& o) {
  StandinApplication app(in.desktop);
  auto document = app.NewDocument(o.name);
  in.out << "new map " << document->Name() << "\n";
  return 0;
}

struct SelectOptions {
  std::string topic;
  void Declare(CLI::App& app) {
    app.add_option("TOPIC", topic, "an OId, or a title path from the central topic")->required();
  }
};

int MmSelect(Invocation& in, SelectOptions& o) {
  StandinApplication app(in.desktop);
  auto document = Active(app);
  std::string oid = FindTopic(document->MapData(), o.topic);
  document->TopicByGuid(oid)->Select();
  in.out << "selected " << oid << "\n";
  return 0;
}

int MmShow(Invocation& in) {
  StandinApplication app(in.desktop);
  auto document = Active(app);
  Map& map = document->MapData();
  nlohmann::ordered_json topics = nlohmann::ordered_json::array();
  std::vector<std::pair<std::string, int>> stack{{map.CentralTopic(), 0}};
  while (!stack.empty()) {
    auto [oid, depth] = stack.back();
    stack.pop_back();
    topics.push_back(TopicJson(map, oid, depth));
    std::vector<std::string> children = map.SubTopics(oid);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      stack.emplace_back(*it, depth + 1);
  }
  nlohmann::ordered_json doc_attributes = nlohmann::ordered_json::object();
  for (auto& [uri, values] : map.AllAttributes("")) {
    if (uri == mm::kStandinNamespace) continue;
    for (auto& [name, value] : values) doc_attributes[uri][name] = value;
  }
  const auto& entry = document->State()->entry;
  nlohmann::ordered_json out = {{"name", entry.name},
                                {"full_name", entry.full_name},
                                {"read_only", entry.read_only},
                                {"selection", entry.selection},
                                {"author", map.Author()},
                                {"subject", map.Subject()},
                                {"version", map.VersionNumber()},
                                {"attributes", doc_attributes},
                                {"resources", map.Resources()},
                                {"topics", topics}};
  if (in.json) {
    in.out << out.dump(2) << "\n";
    return 0;
  }
  in.out << entry.name << (entry.full_name.empty() ? " (unsaved)" : " (" + entry.full_name + ")")
         << (entry.read_only ? " read-only" : "") << "\n";
  if (!entry.selection.empty()) in.out << "selected " << entry.selection.front() << "\n";
  for (const auto& topic : topics) PrintTopic(in.out, topic);
  return 0;
}

struct SaveOptions {
  std::optional<std::string> file;
  void Declare(CLI::App& app) {
    app.add_option("FILE", file, "where to save (default: the map's full name)");
  }
};

int MmSave(Invocation& in, SaveOptions& o) {
  StandinApplication app(in.desktop);
  auto document = Active(app);
  std::string target = o.file.value_or(document->State()->entry.full_name);
  if (target.empty()) {
    throw AutomationError(error_number::kInvalidCall, "The map was never saved: name a file");
  }
  app.SaveAs(document, target);
  in.out << "saved " << document->FullName() << "\n";
  return 0;
}

struct PictureOptions {
  std::string file;
  std::optional<std::string> topic;
  void Declare(CLI::App& app) {
    app.add_option("FILE.jpg", file, "the JPEG to write")->required();
    AddText(app, "--topic", topic, "TOPIC", "draw from this topic (default: the central topic)");
  }
};

int MmPicture(Invocation& in, PictureOptions& o) {
  StandinApplication app(in.desktop);
  auto document = Active(app);
  auto exporter = document->ImageExporter();
  if (o.topic)
    exporter->SetStartTopic(document->TopicByGuid(FindTopic(document->MapData(), *o.topic)));
  exporter->Export(o.file);
  in.out << "wrote " << o.file << "\n";
  return 0;
}

}  // namespace

RVDESK_COMMAND("mm app",
               "MindManager's state: installed, running, version, main window, add-in handlers; "
               "prints it",
               "rvdesk mm app --running yes --window-state 2\n"
               "rvdesk mm app --addin Ravelin.MapPart --addin-namespace "
               "http://schemas.ravelin.example/rv3/30",
               Parsed(MmApp));
RVDESK_COMMAND("mm open", "open a map (it becomes the active one)",
               "rvdesk mm open \"$RAVELIN_DESKTOP/Documents/Projects.mmap\"", Parsed(MmOpen));
RVDESK_COMMAND("mm new", "a new unsaved map with the central topic \"Central Topic\"",
               "rvdesk mm new Map1", Parsed(MmNew));
RVDESK_COMMAND("mm select", "select a topic of the active map, by OId or by title path",
               "rvdesk mm select \"Project Apollo/Meetings\"\n"
               "rvdesk mm select 'q4MFyW8tEoNi0s63sXsHWQ=='",
               Parsed(MmSelect));
RVDESK_COMMAND("mm show",
               "the active map: ids, titles, attributes by namespace, task, hyperlink, icons, "
               "notes, attachments, properties",
               "rvdesk mm show | head -2\nrvdesk --json mm show", NoArguments(MmShow));
RVDESK_COMMAND("mm save", "write the active map to FILE (or its full name)",
               "rvdesk mm save \"$RAVELIN_DESKTOP/Documents/Copy.mmap\"", Parsed(MmSave));
RVDESK_COMMAND("mm picture", "draw the active map (or a branch) into a JPEG",
               "rvdesk mm picture map.jpg --topic \"Project Apollo/Planning\"", Parsed(MmPicture));

}  // namespace rv::rvdesk
