#include "platform/mindmanager/application_state.h"

#include <cerrno>
#include <climits>  // INT_MAX
#include <cstdlib>  // strtoll
#include <sstream>

#include <pugixml.hpp>

#include "platform/desktop/state_file.h"
#include "shared/automation_error.h"

namespace rv::mm {
namespace {

[[noreturn]] void Bad(const std::string& why) {
  throw AutomationError(error_number::kFileAccess, "application.xml is damaged: " + why);
}

bool YesNo(pugi::xml_attribute a, bool fallback) {
  if (!a) return fallback;
  std::string v = a.value();
  if (v == "yes") return true;
  if (v == "no") return false;
  Bad(std::string("'") + a.name() + "' must be yes or no");
}

// A whole number in [min, max], or `fallback` when the attribute is absent.
long long Number(pugi::xml_attribute a, long long min, long long max, long long fallback) {
  if (!a) return fallback;
  std::string text = a.value();
  std::size_t digits = text.size() - (text.rfind('-', 0) == 0 ? 1 : 0);
  errno = 0;
  char* end = nullptr;
  long long n = std::strtoll(text.c_str(), &end, 10);
  if (digits == 0 || digits > 19 || text.find_first_not_of("-0123456789") != std::string::npos ||
      *end != '\0' || errno != 0 || n < min || n > max) {
    Bad(std::string("'") + a.name() + "' must be a whole number from " + std::to_string(min) +
        " to " + std::to_string(max) + ", not \"" + text + "\"");
  }
  return n;
}

int Whole(pugi::xml_attribute a, long long min, long long max, int fallback) {
  return static_cast<int>(Number(a, min, max, fallback));
}

// A working copy is a plain file name inside the documents folder.
bool SafeFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

int ApplicationState::TakeId(int& counter) {
  if (counter < 1 || counter > kMaxDocumentId) {
    throw AutomationError(error_number::kInvalidCall, "MindManager has no more document numbers");
  }
  return counter++;
}

DocumentEntry* ApplicationState::Find(int id) {
  for (DocumentEntry& d : documents) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

const DocumentEntry* ApplicationState::Find(int id) const {
  for (const DocumentEntry& d : documents) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

ApplicationState ApplicationState::Parse(const std::string& xml) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) Bad("not well-formed XML");
  pugi::xml_node root = doc.child("mindmanager");
  if (!root) Bad("no <mindmanager> element");
  ApplicationState state;
  state.installed = YesNo(root.attribute("installed"), true);
  state.running = YesNo(root.attribute("running"), false);
  if (pugi::xml_attribute a = root.attribute("version")) state.version = a.value();
  state.settings_property =
      static_cast<std::int32_t>(Number(root.attribute("settings-property"), INT_MIN, INT_MAX, 0));
  if (pugi::xml_node window = root.child("window")) {
    state.window_handle =
        Number(window.attribute("handle"), LLONG_MIN, LLONG_MAX, kDefaultWindowHandle);
    state.window_state = static_cast<int>(Number(window.attribute("state"), INT_MIN, INT_MAX, 1));
    state.foreground = YesNo(window.attribute("foreground"), false);
  }
  pugi::xml_node documents = root.child("documents");
  // A document id is counted on from (next-id is the one after the largest),
  // so its successor must still fit in 32 bits; the counters themselves may
  // reach the limit, which is then never handed out (TakeId).
  state.active = Whole(documents.attribute("active"), 0, kMaxDocumentId, 0);
  state.next_id = Whole(documents.attribute("next-id"), 1, INT_MAX, 1);
  state.next_untitled = Whole(documents.attribute("next-untitled"), 1, INT_MAX, 1);
  for (pugi::xml_node d : documents.children("document")) {
    DocumentEntry entry;
    entry.id = Whole(d.attribute("id"), 1, kMaxDocumentId, 0);
    entry.name = d.attribute("name").value();
    entry.full_name = d.attribute("full-name").value();
    entry.working_copy = d.attribute("working-copy").value();
    entry.read_only = YesNo(d.attribute("read-only"), false);
    entry.visible = YesNo(d.attribute("visible"), true);
    if (entry.id <= 0 || state.Find(entry.id)) Bad("a document has no unique id");
    if (!SafeFileName(entry.working_copy)) Bad("a working copy is no plain file name");
    for (pugi::xml_node t : d.child("selection").children("topic")) {
      entry.selection.emplace_back(t.attribute("oid").value());
    }
    state.next_id = std::max(state.next_id, entry.id + 1);
    state.documents.push_back(std::move(entry));
  }
  if (state.active != 0 && !state.Find(state.active)) state.active = 0;
  for (pugi::xml_node h : root.child("addins").children("handler")) {
    state.handlers.push_back({h.attribute("name").value(), h.attribute("namespace").value()});
  }
  return state;
}

std::string ApplicationState::ToXml() const {
  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child("mindmanager");
  root.append_attribute("installed") = installed ? "yes" : "no";
  root.append_attribute("running") = running ? "yes" : "no";
  root.append_attribute("version") = version.c_str();
  root.append_attribute("settings-property") = settings_property;
  pugi::xml_node window = root.append_child("window");
  window.append_attribute("handle") = static_cast<long long>(window_handle);
  window.append_attribute("state") = window_state;
  window.append_attribute("foreground") = foreground ? "yes" : "no";
  pugi::xml_node docs = root.append_child("documents");
  docs.append_attribute("active") = active;
  docs.append_attribute("next-id") = next_id;
  docs.append_attribute("next-untitled") = next_untitled;
  for (const DocumentEntry& entry : documents) {
    pugi::xml_node d = docs.append_child("document");
    d.append_attribute("id") = entry.id;
    d.append_attribute("name") = entry.name.c_str();
    d.append_attribute("full-name") = entry.full_name.c_str();
    d.append_attribute("working-copy") = entry.working_copy.c_str();
    d.append_attribute("read-only") = entry.read_only ? "yes" : "no";
    d.append_attribute("visible") = entry.visible ? "yes" : "no";
    pugi::xml_node selection = d.append_child("selection");
    for (const std::string& oid : entry.selection) {
      selection.append_child("topic").append_attribute("oid") = oid.c_str();
    }
  }
  pugi::xml_node addins = root.append_child("addins");
  for (const AddInHandlerEntry& h : handlers) {
    pugi::xml_node handler = addins.append_child("handler");
    handler.append_attribute("name") = h.name.c_str();
    if (!h.namespace_uri.empty()) handler.append_attribute("namespace") = h.namespace_uri.c_str();
  }
  std::ostringstream out;
  doc.save(out, "  ");
  return out.str();
}

ApplicationState ReadApplicationState(const std::filesystem::path& file) {
  std::optional<std::string> text = desktop::ReadStateFile(file);
  return text ? ApplicationState::Parse(*text) : ApplicationState{};
}

}  // namespace rv::mm
