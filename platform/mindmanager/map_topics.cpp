// The topic tree: finding and placing elements; adding, deleting and copying topics; their titles.

#include "platform/mindmanager/map.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/mindmanager/map_internal.h"
#include "platform/mindmanager/mmap_archive.h"
#include "shared/automation_error.h"

namespace rv::mm {
namespace {

[[noreturn]] void NoTopic(const std::string& oid) {
  throw AutomationError(error_number::kInvalidCall, "The topic '" + oid + "' does not exist");
}

// Child order of the elements we create, as the schema's sequences fix it.
const std::vector<std::string>* OrderFor(std::string_view parent) {
  static const std::vector<std::string> topic = {"SubTopics",
                                                 "FloatingTopics",
                                                 "OneBoundary",
                                                 "OneImage",
                                                 "TopicViewGroup",
                                                 "Text",
                                                 "Color",
                                                 "NotesGroup",
                                                 "Offset",
                                                 "IconsGroup",
                                                 "SubTopicShape",
                                                 "LabelFloatingTopicShape",
                                                 "CalloutFloatingTopicShape",
                                                 "TopicLayout",
                                                 "SubTopicsShape",
                                                 "SubTopicsVisibility",
                                                 "Hyperlink",
                                                 "Task",
                                                 "Bookmark",
                                                 "Comments",
                                                 "SpellingOptions",
                                                 "InkGroup",
                                                 "OneInkSketch",
                                                 "AttachmentGroup",
                                                 "TextLabels",
                                                 "BusinessDataGroup",
                                                 "CustomControlStripData",
                                                 "TopicReview",
                                                 "TopicBookmark"};
  static const std::vector<std::string> map = {"OneTopic",     "Relationships", "StyleGroup",
                                               "MapViewGroup", "DocumentGroup", "MarkersSetGroup",
                                               "Baselines",    "ReviewGroup",   "PresenceGroup",
                                               "Locked",       "NotesWindow"};
  static const std::vector<std::string> notes = {"NotesXhtmlData", "NotesData", "NotesInkData",
                                                 "NotesPermissions"};
  static const std::vector<std::string> icons = {"Icons", "CustomIconImageData"};
  static const std::vector<std::string> document = {"Language",
                                                    "Creator",
                                                    "LastModificator",
                                                    "Author",
                                                    "Manager",
                                                    "Version",
                                                    "Statistics",
                                                    "DateTimeStamps",
                                                    "Description",
                                                    "Keywords",
                                                    "CreatorCompany",
                                                    "Category",
                                                    "ModifiedProtected",
                                                    "PreviewImageData",
                                                    "HyperlinkOptions",
                                                    "PreviewOptions",
                                                    "CommentsOptions",
                                                    "PrintingOptions",
                                                    "PdfExportOptions",
                                                    "DocumentPath",
                                                    "DocumentSpellingOptions",
                                                    "VisibilityStyle",
                                                    "CrossPlatformOptions"};
  static const std::vector<std::string> business = {"BusinessData", "TableBusinessDataGroup",
                                                    "CustomPropertiesBusinessData",
                                                    "CustomBusinessDataGroup"};
  if (parent == "Topic") return &topic;
  if (parent == "Map") return &map;
  if (parent == "NotesGroup") return &notes;
  if (parent == "IconsGroup") return &icons;
  if (parent == "DocumentGroup") return &document;
  if (parent == "BusinessDataGroup") return &business;
  return nullptr;
}

int OrderIndex(const std::vector<std::string>* order, std::string_view local) {
  if (!order) return -1;
  auto it = std::find(order->begin(), order->end(), local);
  return it == order->end() ? -1 : static_cast<int>(it - order->begin());
}

}  // namespace

// ------------------------------------------------------------------ nodes

pugi::xml_node Map::Node(const std::string& oid) const {
  auto it = topics_.find(oid);
  if (it == topics_.end()) NoTopic(oid);
  return it->second;
}

pugi::xml_node Map::Owner(const std::string& oid) const {
  return oid.empty() ? doc_->document_element() : Node(oid);
}

pugi::xml_node Map::Child(pugi::xml_node node, const char* local) const {
  if (!node) return {};
  return node.child((ap_ + local).c_str());
}

pugi::xml_node Map::EnsureChild(pugi::xml_node node, const char* local) {
  std::string name = ap_ + local;
  if (pugi::xml_node existing = node.child(name.c_str())) return existing;
  const std::vector<std::string>* order = OrderFor(LocalName(node.name()));
  int mine = OrderIndex(order, local);
  std::string custom = Cn("Custom");
  pugi::xml_node before;
  pugi::xml_node last_custom;
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (custom == child.name()) {
      last_custom = child;
      continue;
    }
    int theirs = OrderIndex(order, LocalName(child.name()));
    if (mine >= 0 && theirs > mine) {
      before = child;
      break;
    }
  }
  if (before) return node.insert_child_before(name.c_str(), before);
  (void)last_custom;
  return node.append_child(name.c_str());
}

pugi::xml_node Map::Custom(pugi::xml_node owner, const std::string& uri) const {
  std::string custom = Cn("Custom");
  for (pugi::xml_node child = owner.child(custom.c_str()); child;
       child = child.next_sibling(custom.c_str())) {
    if (uri == child.attribute("Uri").value()) return child;
  }
  return {};
}

pugi::xml_node Map::EnsureCustom(pugi::xml_node owner, const std::string& uri) {
  if (pugi::xml_node existing = Custom(owner, uri)) return existing;
  std::string custom = Cn("Custom");
  pugi::xml_node last;
  int count = 0;
  for (pugi::xml_node child = owner.child(custom.c_str()); child;
       child = child.next_sibling(custom.c_str())) {
    last = child;
    count = std::max(count, child.attribute("Index").as_int(-1) + 1);
  }
  pugi::xml_node element;
  if (last) {
    element = owner.insert_child_after(custom.c_str(), last);
  } else if (pugi::xml_node first = owner.first_child()) {
    element = owner.insert_child_before(custom.c_str(), first);
  } else {
    element = owner.append_child(custom.c_str());
  }
  element.append_attribute("Index").set_value(count);
  element.append_attribute("Uri").set_value(uri.c_str());
  return element;
}

// ------------------------------------------------------------------ topics

std::string Map::Parent(const std::string& oid) const {
  std::string topic = Qn("Topic");
  for (pugi::xml_node up = Node(oid).parent(); up; up = up.parent()) {
    if (topic == up.name()) return up.attribute("OId").value();
  }
  return "";
}

std::vector<std::string> Map::SubTopics(const std::string& oid) const {
  std::vector<std::string> out;
  std::string topic = Qn("Topic");
  for (pugi::xml_node child : Child(Node(oid), "SubTopics").children(topic.c_str())) {
    out.push_back(child.attribute("OId").value());
  }
  return out;
}

std::vector<std::string> Map::AllTopics() const {
  std::vector<std::string> out;
  out.reserve(topics_.size());
  std::vector<std::string> stack{central_};
  while (!stack.empty()) {
    std::string oid = std::move(stack.back());
    stack.pop_back();
    std::vector<std::string> children = SubTopics(oid);
    out.push_back(std::move(oid));
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

std::string Map::AddSubTopic(const std::string& oid, const std::string& text,
                             const std::string& given_oid) {
  pugi::xml_node parent = Node(oid);
  std::string new_oid = given_oid;
  if (!new_oid.empty() && (!IsOId(new_oid) || topics_.count(new_oid))) {
    throw AutomationError(error_number::kInvalidCall,
                          "The topic identifier '" + new_oid + "' is taken or malformed");
  }
  pugi::xml_node subtopics = EnsureChild(parent, "SubTopics");
  while (new_oid.empty() || topics_.count(new_oid)) new_oid = NewOId();
  pugi::xml_node topic = subtopics.append_child(Qn("Topic").c_str());
  topic.append_attribute("OId").set_value(new_oid.c_str());
  topics_.emplace(new_oid, topic);
  SetText(new_oid, text);
  return new_oid;
}

void Map::DeleteTopic(const std::string& oid) {
  if (oid == central_) {
    throw AutomationError(error_number::kInvalidCall, "The central topic cannot be deleted");
  }
  pugi::xml_node node = Node(oid);
  std::vector<std::string> gone;
  std::vector<pugi::xml_node> stack{node};
  std::string topic = Qn("Topic");
  while (!stack.empty()) {
    pugi::xml_node n = stack.back();
    stack.pop_back();
    if (pugi::xml_attribute a = n.attribute("OId")) {
      gone.emplace_back(a.value());
      if (topic == n.name()) topics_.erase(a.value());
    }
    for (pugi::xml_node child : n.children()) {
      if (child.type() == pugi::node_element) stack.push_back(child);
    }
  }
  pugi::xml_node parent = node.parent();
  spot_.reset();
  parent.remove_child(node);
  if (!parent.child(topic.c_str()) && parent != doc_->document_element()) {
    parent.parent().remove_child(parent);  // no empty SubTopics left behind
  }
  RemoveSubtreeReferences(gone);
}

void Map::CopyTopicFrom(const Map& from, const std::string& parent, const std::string& oid) {
  auto found = from.topics_.find(oid);
  if (found == from.topics_.end()) return;
  pugi::xml_node target = Node(parent);
  // The copy keeps the prefixes it was written with: they must mean here
  // what they meant there.
  bool same = from.ap_ == ap_ && from.cor_ == cor_;
  pugi::xml_node root = doc_->document_element();
  for (pugi::xml_attribute a : from.doc_->document_element().attributes()) {
    if (!same) break;
    if (std::strncmp(a.name(), "xmlns", 5) == 0) {
      same = std::strcmp(root.attribute(a.name()).value(), a.value()) == 0;
    }
  }
  if (!same) {
    throw AutomationError(error_number::kInvalidCall,
                          "The map's namespaces are spelt differently now");
  }
  std::string topic_name = Qn("Topic");
  std::vector<pugi::xml_node> stack{found->second};
  while (!stack.empty()) {
    pugi::xml_node node = stack.back();
    stack.pop_back();
    if (topic_name == node.name() && topics_.count(node.attribute("OId").value())) {
      throw AutomationError(
          error_number::kInvalidCall,
          std::string("The topic identifier '") + node.attribute("OId").value() + "' is taken");
    }
    for (pugi::xml_node child : node.children()) {
      if (child.type() == pugi::node_element) stack.push_back(child);
    }
  }
  pugi::xml_node copy = EnsureChild(target, "SubTopics").append_copy(found->second);
  auto take_entry = [&](std::string_view uri) {
    if (uri.rfind("mmarch://", 0) != 0) return;
    std::string name(uri.substr(9));
    if (archive_.Find(name)) return;
    if (const ArchiveEntry* entry = from.archive_.Find(name)) archive_.Put(name, entry->bytes);
  };
  stack.assign(1, copy);
  while (!stack.empty()) {
    pugi::xml_node node = stack.back();
    stack.pop_back();
    if (topic_name == node.name()) topics_.emplace(node.attribute("OId").value(), node);
    for (pugi::xml_attribute a : node.attributes()) take_entry(a.value());
    for (pugi::xml_node child : node.children()) {
      if (child.type() == pugi::node_element) {
        stack.push_back(child);
      } else if (child.type() == pugi::node_pcdata) {
        take_entry(child.value());
      }
    }
  }
}

void Map::RemoveSubtreeReferences(const std::vector<std::string>& gone) {
  spot_.reset();
  std::unordered_set<std::string> dead(gone.begin(), gone.end());
  // Relationships and selections that pointed into the removed topics go too,
  // so the saved map keeps no dangling reference.
  std::vector<pugi::xml_node> doomed;
  std::vector<pugi::xml_node> stack{doc_->document_element()};
  std::string relationship = Qn("Relationship");
  while (!stack.empty()) {
    pugi::xml_node n = stack.back();
    stack.pop_back();
    if (pugi::xml_attribute a = n.attribute("OIdRef"); a && dead.count(a.value())) {
      pugi::xml_node victim = n;
      for (pugi::xml_node up = n; up; up = up.parent()) {
        if (relationship == up.name()) {
          victim = up;
          break;
        }
      }
      doomed.push_back(victim);
      continue;
    }
    for (pugi::xml_node child : n.children()) {
      if (child.type() == pugi::node_element) stack.push_back(child);
    }
  }
  std::set<pugi::xml_node> done;
  for (pugi::xml_node victim : doomed) {
    if (!done.insert(victim).second) continue;
    // A victim may sit inside an earlier one that is gone already.
    bool attached = false;
    for (pugi::xml_node up = victim; up; up = up.parent()) {
      if (up == doc_->document_element()) attached = true;
    }
    if (attached) victim.parent().remove_child(victim);
  }
}

std::string Map::Text(const std::string& oid) const {
  return Child(Node(oid), "Text").attribute("PlainText").value();
}

void Map::SetText(const std::string& oid, const std::string& text) {
  pugi::xml_node element = EnsureChild(Node(oid), "Text");
  if (!element.attribute("PlainText")) element.prepend_attribute("PlainText");
  element.attribute("PlainText").set_value(text.c_str());
  if (!element.child(Qn("Font").c_str())) element.prepend_child(Qn("Font").c_str());
}

std::string Map::OutlineText(const std::string& oid) const {
  std::string out;
  std::string current = oid;
  for (std::string parent = Parent(current); !parent.empty(); parent = Parent(current)) {
    std::vector<std::string> siblings = SubTopics(parent);
    auto it = std::find(siblings.begin(), siblings.end(), current);
    if (it == siblings.end()) break;  // a floating topic has no number
    std::string number = std::to_string(it - siblings.begin() + 1);
    out = out.empty() ? number : number + "." + out;
    current = parent;
  }
  return out;
}

std::string Map::BookmarkName(const std::string& oid) const {
  return Child(Node(oid), "Bookmark").attribute("Name").value();
}

std::string Map::StandinValue(const std::string& oid, const char* name) const {
  return Attribute(oid, kStandinNamespace, name);
}

void Map::SetStandinValue(const std::string& oid, const char* name, const std::string& value) {
  SetAttribute(oid, kStandinNamespace, name, value);
}

}  // namespace rv::mm
