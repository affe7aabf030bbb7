// Custom attributes of topics and of the map, and a topic's property table.

#include "platform/mindmanager/map.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/mindmanager/map_internal.h"
#include "shared/automation_error.h"

namespace rv::mm {
namespace {

bool IsNcName(std::string_view name) {
  if (name.empty()) return false;
  auto start = [](unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; };
  auto other = [&](unsigned char c) { return start(c) || std::isdigit(c) || c == '-' || c == '.'; };
  if (!start(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return other(static_cast<unsigned char>(c)); });
}

}  // namespace

// ------------------------------------------------------------------ attributes

bool Map::HasAttributes(const std::string& oid, const std::string& namespace_uri) const {
  return static_cast<bool>(Custom(Owner(oid), namespace_uri));
}

std::string Map::Attribute(const std::string& oid, const std::string& namespace_uri,
                           const std::string& name) const {
  pugi::xml_node custom = Custom(Owner(oid), namespace_uri);
  for (pugi::xml_attribute a : custom.attributes()) {
    std::string_view qname = a.name();
    std::size_t colon = qname.find(':');
    if (colon == std::string_view::npos || qname.substr(0, colon) == "xmlns") continue;
    if (qname.substr(colon + 1) != name) continue;
    if (ResolvePrefix(custom, qname.substr(0, colon)) == namespace_uri) return a.value();
  }
  return "";
}

void Map::SetAttribute(const std::string& oid, const std::string& namespace_uri,
                       const std::string& name, const std::string& value) {
  if (!IsNcName(name)) {
    throw AutomationError(error_number::kInvalidCall, "Invalid attribute name '" + name + "'");
  }
  if (namespace_uri.empty()) {
    throw AutomationError(error_number::kInvalidCall, "An attribute namespace must not be empty");
  }
  if (spot_ && spot_->oid == oid && spot_->uri == namespace_uri) {
    spot_->qname.assign(spot_->prefix).append(name);
    if (pugi::xml_attribute a = spot_->custom.attribute(spot_->qname.c_str())) {
      a.set_value(value.c_str());
    } else {
      spot_->custom.append_attribute(spot_->qname.c_str()).set_value(value.c_str());
    }
    return;
  }
  spot_.reset();
  pugi::xml_node custom = EnsureCustom(Owner(oid), namespace_uri);
  std::string prefix;
  for (pugi::xml_attribute a : custom.attributes()) {
    std::string_view qname = a.name();
    std::size_t colon = qname.find(':');
    if (colon == std::string_view::npos) continue;
    if (qname.substr(0, colon) == "xmlns") {
      if (namespace_uri == a.value() && prefix.empty())
        prefix = std::string(qname.substr(colon + 1));
      continue;
    }
    if (qname.substr(colon + 1) == name &&
        ResolvePrefix(custom, qname.substr(0, colon)) == namespace_uri) {
      a.set_value(value.c_str());
      spot_ = SpotOf(custom, oid, namespace_uri);
      return;
    }
  }
  if (prefix.empty()) {
    int n = 0;
    do prefix = "cst" + std::to_string(n++);
    while (!ResolvePrefix(custom, prefix).empty());
    custom.append_attribute(("xmlns:" + prefix).c_str()).set_value(namespace_uri.c_str());
  }
  custom.append_attribute((prefix + ":" + name).c_str()).set_value(value.c_str());
  spot_ = SpotOf(custom, oid, namespace_uri);
}

std::optional<Map::AttributeSpot> Map::SpotOf(pugi::xml_node custom, const std::string& oid,
                                              const std::string& uri) {
  const char* prefix = nullptr;
  for (pugi::xml_attribute a : custom.attributes()) {
    if (std::strncmp(a.name(), "xmlns:", 6) == 0 && uri == a.value()) {
      prefix = a.name() + 6;
      break;
    }
  }
  if (!prefix) return std::nullopt;
  for (pugi::xml_attribute a : custom.attributes()) {
    std::string_view qname = a.name();
    std::size_t colon = qname.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view other = qname.substr(0, colon);
    if (other == "xmlns" || other == prefix) continue;
    if (ResolvePrefix(custom, other) == uri) return std::nullopt;
  }
  return AttributeSpot{oid, uri, custom, std::string(prefix) + ":", {}};
}

std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
Map::AllAttributes(const std::string& oid) const {
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> out;
  std::string custom = Cn("Custom");
  pugi::xml_node owner = Owner(oid);
  for (pugi::xml_node element = owner.child(custom.c_str()); element;
       element = element.next_sibling(custom.c_str())) {
    std::string uri = element.attribute("Uri").value();
    std::vector<std::pair<std::string, std::string>> values;
    for (pugi::xml_attribute a : element.attributes()) {
      std::string_view qname = a.name();
      std::size_t colon = qname.find(':');
      if (colon == std::string_view::npos || qname.substr(0, colon) == "xmlns") continue;
      if (ResolvePrefix(element, qname.substr(0, colon)) == uri) {
        values.emplace_back(std::string(qname.substr(colon + 1)), a.value());
      }
    }
    out.emplace_back(uri, std::move(values));
  }
  return out;
}

// ------------------------------------------------------------------ property table

int Map::ContainerKind(const std::string& oid) const {
  pugi::xml_node group = Child(Node(oid), "BusinessDataGroup");
  if (!group) return 0;
  if (Child(group, "CustomPropertiesBusinessData")) return 4;
  return group.first_child() ? 1 : 0;
}

void Map::MakePropertyTable(const std::string& oid) {
  pugi::xml_node topic = Node(oid);
  if (pugi::xml_node old = Child(topic, "BusinessDataGroup")) topic.remove_child(old);
  pugi::xml_node group = EnsureChild(topic, "BusinessDataGroup");
  EnsureChild(EnsureChild(group, "CustomPropertiesBusinessData"), "CustomPropertyGroup");
  if (pugi::xml_node own = Custom(topic, kStandinNamespace)) {
    while (pugi::xml_node row =
               own.find_child([](pugi::xml_node n) { return LocalName(n.name()) == "Row"; })) {
      own.remove_child(row);
    }
  }
}

std::vector<PropertyRowData> Map::PropertyRows(const std::string& oid) const {
  std::vector<PropertyRowData> rows;
  pugi::xml_node topic = Node(oid);
  pugi::xml_node group =
      Child(Child(Child(topic, "BusinessDataGroup"), "CustomPropertiesBusinessData"),
            "CustomPropertyGroup");
  std::string property = Qn("CustomProperty");
  for (pugi::xml_node element : group.children(property.c_str())) {
    PropertyRowData row;
    row.name = element.attribute("CustomPropertyName").value();
    row.label = row.name;
    row.read_only = element.attribute("ReadOnly").as_bool();
    row.value = Child(element, "CustomPropertyValue").attribute("Text").value();
    rows.push_back(std::move(row));
  }
  pugi::xml_node own = Custom(topic, kStandinNamespace);
  for (pugi::xml_node extra : own.children()) {
    if (LocalName(extra.name()) != "Row") continue;
    std::size_t index = extra.attribute("Index").as_uint(rows.size());
    if (index >= rows.size()) continue;
    rows[index].label = extra.attribute("Label").value();
    rows[index].type = extra.attribute("Type").as_int();
    rows[index].flag = extra.attribute("Flag").as_bool();
  }
  return rows;
}

std::size_t Map::AddPropertyRow(const std::string& oid, const PropertyRowData& row) {
  pugi::xml_node topic = Node(oid);
  pugi::xml_node group =
      Child(Child(Child(topic, "BusinessDataGroup"), "CustomPropertiesBusinessData"),
            "CustomPropertyGroup");
  if (!group) {
    throw AutomationError(error_number::kInvalidCall, "The topic has no property table");
  }
  std::string property = Qn("CustomProperty");
  std::size_t index = 0;
  for (pugi::xml_node e = group.child(property.c_str()); e; e = e.next_sibling(property.c_str())) {
    ++index;
  }
  pugi::xml_node element = group.append_child(property.c_str());
  element.append_attribute("CustomPropertyName");
  element.append_attribute("ReadOnly");
  element.append_child(Qn("CustomPropertyValue").c_str());
  SetPropertyRow(oid, index, row);
  return index;
}

void Map::SetPropertyRow(const std::string& oid, std::size_t index, const PropertyRowData& row) {
  pugi::xml_node topic = Node(oid);
  pugi::xml_node group =
      Child(Child(Child(topic, "BusinessDataGroup"), "CustomPropertiesBusinessData"),
            "CustomPropertyGroup");
  std::string property = Qn("CustomProperty");
  pugi::xml_node element;
  std::size_t i = 0;
  for (pugi::xml_node e : group.children(property.c_str())) {
    if (i++ == index) element = e;
  }
  if (!element) throw AutomationError(error_number::kInvalidCall, "There is no row at that index");
  auto set = [](pugi::xml_node node, const char* name, const char* value) {
    if (!node.attribute(name)) node.append_attribute(name);
    node.attribute(name).set_value(value);
  };
  set(element, "CustomPropertyName", row.name.c_str());
  set(element, "ReadOnly", row.read_only ? "true" : "false");
  pugi::xml_node value = Child(element, "CustomPropertyValue");
  if (!value) value = element.append_child(Qn("CustomPropertyValue").c_str());
  set(value, "Type", "urn:mindjet:Text");
  set(value, "Text", row.value.c_str());
  // Label, type and the second flag have no place in the schema.
  pugi::xml_node own = EnsureCustom(topic, kStandinNamespace);
  std::string prefix;
  for (pugi::xml_attribute a : own.attributes()) {
    if (std::string_view(a.name()).rfind("xmlns:", 0) == 0 &&
        std::strcmp(a.value(), kStandinNamespace) == 0) {
      prefix = std::string(a.name()).substr(6);
    }
  }
  if (prefix.empty()) {
    prefix = "rvs";
    while (!ResolvePrefix(own, prefix).empty()) prefix += "x";
    own.append_attribute(("xmlns:" + prefix).c_str()).set_value(kStandinNamespace);
  }
  pugi::xml_node extra;
  for (pugi::xml_node n : own.children()) {
    if (LocalName(n.name()) == "Row" && n.attribute("Index").as_uint(~0u) == index) extra = n;
  }
  if (!extra) {
    extra = own.append_child((prefix + ":Row").c_str());
    extra.append_attribute("Index").set_value(static_cast<unsigned>(index));
  }
  set(extra, "Label", row.label.c_str());
  set(extra, "Type", std::to_string(row.type).c_str());
  set(extra, "Flag", row.flag ? "true" : "false");
}

}  // namespace rv::mm
