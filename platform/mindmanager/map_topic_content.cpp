// What a topic carries: its notes, hyperlink, icons, attachments and task.

#include "platform/mindmanager/map.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/mindmanager/map_internal.h"
#include "platform/mindmanager/mmap_archive.h"
#include "platform/mindmanager/notes_text.h"
#include "shared/automation_error.h"

namespace rv::mm {
namespace {

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    out += kDigits[(static_cast<unsigned char>(c) >> 4) & 15];
    out += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

const char* kOIdLink = "#oid=";

}  // namespace

// ------------------------------------------------------------------ notes

std::string Map::NotesXhtml(const std::string& oid) const {
  pugi::xml_node data = Child(Child(Node(oid), "NotesGroup"), "NotesXhtmlData");
  for (pugi::xml_node child : data.children()) {
    if (child.type() != pugi::node_element) continue;
    std::ostringstream out;
    child.print(out, "", pugi::format_raw);
    return out.str();
  }
  return "";
}

std::string Map::NotesText(const std::string& oid) const {
  pugi::xml_node data = Child(Child(Node(oid), "NotesGroup"), "NotesXhtmlData");
  for (pugi::xml_node child : data.children()) {
    if (child.type() == pugi::node_element) return XhtmlToText(child);
  }
  return "";
}

void Map::SetNotesXhtml(const std::string& oid, std::string_view xhtml) {
  pugi::xml_node topic = Node(oid);
  if (Trimmed(xhtml).empty()) {
    pugi::xml_node group = Child(topic, "NotesGroup");
    if (pugi::xml_node data = Child(group, "NotesXhtmlData")) group.remove_child(data);
    return;
  }
  pugi::xml_node data = EnsureChild(EnsureChild(topic, "NotesGroup"), "NotesXhtmlData");
  while (pugi::xml_node child = data.first_child()) data.remove_child(child);
  // Read once, straight into the map, and the preview taken from that tree.
  pugi::xml_node html = data.append_child("html");
  ReadXhtmlInto(xhtml, html);
  std::string preview = XhtmlToText(html);
  if (!data.attribute("PreviewPlainText")) data.append_attribute("PreviewPlainText");
  data.attribute("PreviewPlainText").set_value(preview.c_str());
}

// ------------------------------------------------------------------ hyperlink

bool Map::HasHyperlink(const std::string& oid) const {
  return static_cast<bool>(Child(Node(oid), "Hyperlink"));
}

std::string Map::HyperlinkAddress(const std::string& oid) const {
  std::string url = Child(Node(oid), "Hyperlink").attribute("Url").value();
  std::size_t at = url.rfind(kOIdLink);
  return at == std::string::npos ? url : url.substr(0, at);
}

std::string Map::HyperlinkTarget(const std::string& oid) const {
  std::string url = Child(Node(oid), "Hyperlink").attribute("Url").value();
  std::size_t at = url.rfind(kOIdLink);
  return at == std::string::npos ? "" : url.substr(at + std::strlen(kOIdLink));
}

void Map::SetHyperlink(const std::string& oid, const std::string& address,
                       const std::string& target) {
  pugi::xml_node link = EnsureChild(Node(oid), "Hyperlink");
  std::string url = target.empty() ? address : address + kOIdLink + target;
  if (!link.attribute("Url")) link.append_attribute("Url");
  link.attribute("Url").set_value(url.c_str());
}

void Map::DeleteHyperlink(const std::string& oid) {
  pugi::xml_node topic = Node(oid);
  if (pugi::xml_node link = Child(topic, "Hyperlink")) topic.remove_child(link);
}

// ------------------------------------------------------------------ icons

void Map::AddStockIcon(const std::string& oid, const std::string& icon_type) {
  pugi::xml_node icons = EnsureChild(EnsureChild(Node(oid), "IconsGroup"), "Icons");
  std::string icon = Qn("Icon");
  for (pugi::xml_node existing : icons.children(icon.c_str())) {
    if (icon_type == existing.attribute("IconType").value()) return;
  }
  pugi::xml_node element = icons.append_child(icon.c_str());
  std::string xsi = "xsi:type";
  for (pugi::xml_attribute a : doc_->document_element().attributes()) {
    if (std::strcmp(a.value(), kXsiNamespace) == 0 &&
        std::string_view(a.name()).rfind("xmlns:", 0) == 0) {
      xsi = std::string(a.name()).substr(6) + ":type";
    }
  }
  element.append_attribute(xsi.c_str()).set_value((ap_ + "StockIcon").c_str());
  element.append_attribute("IconType").set_value(icon_type.c_str());
}

std::string Map::BinEntry(const std::string& stem, const std::string& file_name) {
  std::string extension;
  std::size_t dot = file_name.rfind('.');
  if (dot != std::string::npos && file_name.size() - dot <= 6) {
    for (char c : file_name.substr(dot + 1)) {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
    }
  }
  return "bin/" + stem + (extension.empty() ? ".bin" : "." + extension);
}

void Map::AddCustomIcon(const std::string& oid, const std::string& file_name, std::string bytes) {
  pugi::xml_node group = EnsureChild(Node(oid), "IconsGroup");
  pugi::xml_node icons = EnsureChild(group, "Icons");
  // The signature is a digest of the image, so one picture is stored once.
  std::uint64_t h1 = 1469598103934665603ull, h2 = 1099511628211ull * 7;
  for (char c : bytes) {
    h1 = (h1 ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    h2 = (h2 + static_cast<unsigned char>(c)) * 6364136223846793005ull + 1442695040888963407ull;
  }
  unsigned char digest[16];
  std::memcpy(digest, &h1, 8);
  std::memcpy(digest + 8, &h2, 8);
  std::string signature = Base64(digest, 16);
  std::string icon = Qn("Icon");
  for (pugi::xml_node existing : icons.children(icon.c_str())) {
    if (signature == existing.attribute("IconSignature").value()) return;
  }
  std::string entry =
      BinEntry(Hex(std::string_view(reinterpret_cast<char*>(digest), 16)), file_name);
  pugi::xml_node element = icons.append_child(icon.c_str());
  std::string xsi = "xsi:type";
  for (pugi::xml_attribute a : doc_->document_element().attributes()) {
    if (std::strcmp(a.value(), kXsiNamespace) == 0 &&
        std::string_view(a.name()).rfind("xmlns:", 0) == 0) {
      xsi = std::string(a.name()).substr(6) + ":type";
    }
  }
  element.append_attribute(xsi.c_str()).set_value((ap_ + "CustomIcon").c_str());
  element.append_attribute("IconSignature").set_value(signature.c_str());
  pugi::xml_node data = group.append_child(Qn("CustomIconImageData").c_str());
  data.append_attribute("IconSignature").set_value(signature.c_str());
  std::string lower = entry.substr(entry.rfind('.') + 1);
  const char* type = lower == "ico"                       ? "urn:mindjet:IconImage"
                     : lower == "png"                     ? "urn:mindjet:PngImage"
                     : (lower == "wmf" || lower == "emf") ? "urn:mindjet:MetafileImage"
                                                          : nullptr;
  if (type) {
    data.append_attribute("ImageType").set_value(type);
  } else {
    data.append_attribute("CustomImageType").set_value(lower.c_str());
  }
  data.append_child(Cn("Uri").c_str()).text().set(("mmarch://" + entry).c_str());
  archive_.Put(entry, std::move(bytes));
}

std::vector<std::string> Map::Icons(const std::string& oid) const {
  std::vector<std::string> out;
  std::string icon = Qn("Icon");
  for (pugi::xml_node element :
       Child(Child(Node(oid), "IconsGroup"), "Icons").children(icon.c_str())) {
    if (pugi::xml_attribute type = element.attribute("IconType")) {
      out.emplace_back(type.value());
    } else if (pugi::xml_attribute signature = element.attribute("IconSignature")) {
      out.push_back(std::string("custom:") + signature.value());
    }
  }
  return out;
}

// ------------------------------------------------------------------ attachments

std::vector<std::string> Map::Attachments(const std::string& oid) const {
  std::vector<std::string> out;
  std::string data = Qn("AttachmentData");
  for (pugi::xml_node element : Child(Node(oid), "AttachmentGroup").children(data.c_str())) {
    out.emplace_back(element.attribute("FileName").value());
  }
  return out;
}

void Map::AddAttachment(const std::string& oid, const std::string& file_name, std::string bytes) {
  pugi::xml_node group = EnsureChild(Node(oid), "AttachmentGroup");
  std::string data_name = Qn("AttachmentData");
  int count = 0;
  for (pugi::xml_node e = group.child(data_name.c_str()); e;
       e = e.next_sibling(data_name.c_str())) {
    ++count;
  }
  std::string id = NewOId();
  std::string entry = BinEntry(Hex(id.substr(0, 16)), file_name);
  while (archive_.Find(entry)) entry = BinEntry(Hex(NewOId().substr(0, 16)), file_name);
  pugi::xml_node element;
  pugi::xml_node last;
  for (pugi::xml_node e = group.child(data_name.c_str()); e;
       e = e.next_sibling(data_name.c_str())) {
    last = e;
  }
  element = last ? group.insert_child_after(data_name.c_str(), last)
                 : group.prepend_child(data_name.c_str());
  element.append_attribute("Index").set_value(count);
  element.append_attribute("FileName").set_value(file_name.c_str());
  element.append_attribute("FileSize").set_value(static_cast<double>(bytes.size()));
  element.append_attribute("Type").set_value("urn:mindjet:File");
  element.append_attribute("AttachmentId").set_value(id.c_str());
  element.append_child(Cn("Uri").c_str()).text().set(("mmarch://" + entry).c_str());
  archive_.Put(entry, std::move(bytes));
}

void Map::RemoveAttachment(const std::string& oid, std::size_t index) {
  pugi::xml_node group = Child(Node(oid), "AttachmentGroup");
  std::string data_name = Qn("AttachmentData");
  std::vector<pugi::xml_node> items;
  for (pugi::xml_node e : group.children(data_name.c_str())) items.push_back(e);
  if (index >= items.size()) {
    throw AutomationError(error_number::kInvalidCall, "There is no attachment at that index");
  }
  std::string uri = items[index].child(Cn("Uri").c_str()).text().get();
  if (uri.rfind("mmarch://", 0) == 0) archive_.Remove(uri.substr(9));
  group.remove_child(items[index]);
  int i = 0;
  for (pugi::xml_node e : group.children(data_name.c_str())) e.attribute("Index").set_value(i++);
}

std::string Map::AttachmentBytes(const std::string& oid, std::size_t index) const {
  std::string data_name = Qn("AttachmentData");
  std::size_t i = 0;
  for (pugi::xml_node e : Child(Node(oid), "AttachmentGroup").children(data_name.c_str())) {
    if (i++ != index) continue;
    std::string uri = e.child(Cn("Uri").c_str()).text().get();
    if (uri.rfind("mmarch://", 0) == 0) {
      if (const ArchiveEntry* entry = archive_.Find(uri.substr(9))) return entry->bytes;
    }
    return "";
  }
  throw AutomationError(error_number::kInvalidCall, "There is no attachment at that index");
}

// ------------------------------------------------------------------ task

TaskFields Map::Task(const std::string& oid) const {
  TaskFields task;
  pugi::xml_node element = Child(Node(oid), "Task");
  if (!element) return task;
  if (pugi::xml_attribute a = element.attribute("StartDate")) task.start = XsdToDateTime(a.value());
  if (pugi::xml_attribute a = element.attribute("DeadlineDate"))
    task.due = XsdToDateTime(a.value());
  std::string priority = element.attribute("TaskPriority").value();
  if (priority.rfind("urn:mindjet:Prio", 0) == 0 && priority.size() == 17) {
    task.priority = priority[16] - '0';
    if (task.priority < 1 || task.priority > 9) task.priority = 0;
  }
  if (pugi::xml_attribute a = element.attribute("TaskPercentage")) {
    task.complete = std::clamp(a.as_int(), 0, 100);
    task.has_complete = true;
  }
  task.categories = element.attribute("Categories").value();
  task.resources = element.attribute("Resources").value();
  // Durations are kept as working hours of 8-hour days.
  task.duration_days = static_cast<int>(element.attribute("DurationHours").as_uint() / 8);
  return task;
}

void Map::SetTask(const std::string& oid, const TaskFields& task) {
  pugi::xml_node topic = Node(oid);
  bool empty = !task.start && !task.due && task.priority == 0 && !task.has_complete &&
               task.categories.empty() && task.resources.empty() && task.duration_days == 0;
  pugi::xml_node element = Child(topic, "Task");
  if (empty) {
    if (element) topic.remove_child(element);
    return;
  }
  if (!element) element = EnsureChild(topic, "Task");
  // One look per attribute; a value that stays is not written again (a
  // task is set one field at a time, each time all of it).
  auto set = [&](const char* name, const std::string& value, bool present) {
    pugi::xml_attribute a = element.attribute(name);
    if (!present) {
      if (a) element.remove_attribute(a);
      return;
    }
    if (!a) a = element.append_attribute(name);
    if (value != a.value()) a.set_value(value.c_str());
  };
  set("TaskPriority", "urn:mindjet:Prio" + std::to_string(task.priority), task.priority > 0);
  set("DurationHours", std::to_string(task.duration_days * 8), task.duration_days > 0);
  set("StartDate", task.start ? DateTimeToXsd(*task.start) : "", task.start.has_value());
  set("DeadlineDate", task.due ? DateTimeToXsd(*task.due) : "", task.due.has_value());
  set("TaskPercentage", std::to_string(task.complete), task.has_complete);
  set("Categories", task.categories, !task.categories.empty());
  set("Resources", task.resources, !task.resources.empty());
  set("DurationUnit", "urn:mindjet:Day", task.duration_days > 0);
}

}  // namespace rv::mm
