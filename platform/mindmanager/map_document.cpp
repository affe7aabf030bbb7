// A map's file: loading, indexing and saving it, and its document properties and resources.

#include "platform/mindmanager/map.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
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

[[noreturn]] void Damaged(const std::string& why) {
  throw AutomationError(error_number::kFileAccess, "The map file is damaged: " + why);
}

}  // namespace

// ------------------------------------------------------------------ loading

Map Map::Load(std::string_view mmap_bytes) {
  Map map;
  map.archive_ = MmapArchive::FromBytes(mmap_bytes);
  std::string xml = map.archive_.DocumentXml();
  map.archive_.SetDocumentXml("");
  map.Parse(std::move(xml));
  return map;
}

Map Map::FromDocumentXml(std::string xml) {
  Map map;
  map.Parse(std::move(xml));
  return map;
}

Map Map::Create(const std::string& central_title) {
  std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>") +
                    "<ap:Map OId=\"" + NewOId() + "\" xmlns:ap=\"" + kApNamespace +
                    "\" xmlns:cor=\"" + kCorNamespace + "\" xmlns:pri=\"" + kPriNamespace +
                    "\" xmlns:xsi=\"" + kXsiNamespace + "\"><ap:OneTopic><ap:Topic OId=\"" +
                    NewOId() + "\"/></ap:OneTopic><ap:DocumentGroup/></ap:Map>";
  Map map = FromDocumentXml(std::move(xml));
  map.SetText(map.central_, central_title);
  return map;
}

void Map::Parse(std::string xml) {
  spot_.reset();
  doc_ = std::make_unique<pugi::xml_document>();
  pugi::xml_parse_result result =
      doc_->load_buffer(xml.data(), xml.size(),
                        pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata);
  if (!result) {
    Damaged(std::string("Document.xml is not well-formed XML (") + result.description() +
            " at offset " + std::to_string(result.offset) + ")");
  }
  // We always write UTF-8, whatever the file was read from.
  for (pugi::xml_node node : doc_->children()) {
    if (node.type() == pugi::node_declaration && node.attribute("encoding")) {
      node.attribute("encoding").set_value("UTF-8");
    }
  }
  pugi::xml_node root = doc_->document_element();
  std::string_view root_name = root.name();
  std::size_t colon = root_name.find(':');
  std::string prefix =
      colon == std::string_view::npos ? "" : std::string(root_name.substr(0, colon));
  if (LocalName(root.name()) != "Map" || ResolvePrefix(root, prefix) != kApNamespace) {
    Damaged("Document.xml holds no MindManager map");
  }
  ap_ = prefix.empty() ? "" : prefix + ":";
  // The core and schema-instance namespaces get a declaration when missing.
  auto find_prefix = [&](const char* uri, const char* wanted) {
    for (pugi::xml_attribute a : root.attributes()) {
      std::string_view name = a.name();
      if (name.rfind("xmlns:", 0) == 0 && std::strcmp(a.value(), uri) == 0) {
        return std::string(name.substr(6)) + ":";
      }
    }
    std::string chosen = wanted;
    while (root.attribute(("xmlns:" + chosen).c_str())) chosen += "x";
    root.append_attribute(("xmlns:" + chosen).c_str()).set_value(uri);
    return chosen + ":";
  };
  cor_ = find_prefix(kCorNamespace, "cor");
  find_prefix(kXsiNamespace, "xsi");
  Index();
}

void Map::Index() {
  topics_.clear();
  central_.clear();
  pugi::xml_node root = doc_->document_element();
  std::string topic_name = Qn("Topic");
  std::unordered_set<std::string> oids;
  std::vector<std::string> references;
  // Iterative walk: hostile files may nest deeply.
  std::vector<std::pair<pugi::xml_node, std::size_t>> stack{{root, 0}};
  std::size_t topic_count = 0;
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (depth > 2 * kMaxTopicDepth + 64) Damaged("the map is nested too deeply");
    if (pugi::xml_attribute a = node.attribute("OId")) {
      if (!IsOId(a.value())) Damaged(std::string("the identifier '") + a.value() + "' is invalid");
      if (!oids.insert(a.value()).second) {
        Damaged(std::string("the identifier '") + a.value() + "' appears twice");
      }
    }
    if (pugi::xml_attribute a = node.attribute("OIdRef")) references.push_back(a.value());
    if (topic_name == node.name()) {
      ++topic_count;
      pugi::xml_attribute a = node.attribute("OId");
      if (!a) {
        // Some writers leave a topic without identifier; it gets one.
        std::string oid;
        do oid = NewOId();
        while (oids.count(oid));
        oids.insert(oid);
        node.append_attribute("OId").set_value(oid.c_str());
        a = node.attribute("OId");
      }
      topics_.emplace(a.value(), node);
    }
    for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling()) {
      if (child.type() == pugi::node_element) stack.emplace_back(child, depth + 1);
    }
  }
  for (const std::string& ref : references) {
    if (!oids.count(ref)) Damaged("the reference '" + ref + "' points to no object");
  }
  pugi::xml_node central = Child(Child(root, "OneTopic"), "Topic");
  if (!central) Damaged("the map has no central topic");
  central_ = central.attribute("OId").value();
  // Topic nesting (each level is Topic/SubTopics).
  (void)topic_count;
}

std::string Map::DocumentXml() const {
  struct StringWriter : pugi::xml_writer {
    std::string xml;
    void write(const void* data, std::size_t size) override {
      xml.append(static_cast<const char*>(data), size);
    }
  } writer;
  doc_->save(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return std::move(writer.xml);
}

std::string Map::Save() const {
  // The XML is written twice, never held whole: once counted, for the size
  // the archive's headers need first, and once into the archive.
  struct Counter : pugi::xml_writer {
    void write(const void*, std::size_t size) override { bytes += size; }
    std::uint64_t bytes = 0;
  } counter;
  doc_->save(counter, "", pugi::format_raw, pugi::encoding_utf8);
  return archive_.ToBytesStreaming(
      counter.bytes, [this](const std::function<void(std::string_view)>& put) {
        struct Writer : pugi::xml_writer {
          explicit Writer(const std::function<void(std::string_view)>& to) : put(to) {}
          void write(const void* data, std::size_t size) override {
            put(std::string_view(static_cast<const char*>(data), size));
          }
          const std::function<void(std::string_view)>& put;
        } writer(put);
        doc_->save(writer, "", pugi::format_raw, pugi::encoding_utf8);
      });
}

// ------------------------------------------------------------------ document

std::string Map::Author() const {
  return Child(Child(doc_->document_element(), "DocumentGroup"), "Author")
      .attribute("UserName")
      .value();
}

std::string Map::Subject() const {
  return Child(Child(doc_->document_element(), "DocumentGroup"), "Description")
      .attribute("Subject")
      .value();
}

int Map::VersionNumber() const {
  return Child(Child(doc_->document_element(), "DocumentGroup"), "Version")
      .attribute("Major")
      .as_int();
}

void Map::SetAuthor(const std::string& author) {
  pugi::xml_node element =
      EnsureChild(EnsureChild(doc_->document_element(), "DocumentGroup"), "Author");
  if (!element.attribute("UserName")) element.append_attribute("UserName");
  element.attribute("UserName").set_value(author.c_str());
}

void Map::SetSubject(const std::string& subject) {
  pugi::xml_node element =
      EnsureChild(EnsureChild(doc_->document_element(), "DocumentGroup"), "Description");
  if (!element.attribute("Subject")) element.append_attribute("Subject");
  element.attribute("Subject").set_value(subject.c_str());
}

void Map::SetVersionNumber(int version) {
  if (version < 0) throw AutomationError(error_number::kInvalidCall, "Invalid version number");
  pugi::xml_node element =
      EnsureChild(EnsureChild(doc_->document_element(), "DocumentGroup"), "Version");
  if (!element.attribute("Major")) element.append_attribute("Major");
  element.attribute("Major").set_value(version);
}

std::vector<std::string> Map::Resources() const {
  std::vector<std::string> out;
  pugi::xml_node own = Custom(doc_->document_element(), kStandinNamespace);
  for (pugi::xml_node n : own.children()) {
    if (LocalName(n.name()) == "Resource") out.emplace_back(n.attribute("Name").value());
  }
  return out;
}

void Map::AddResource(const std::string& name) {
  std::vector<std::string> have = Resources();
  if (std::find(have.begin(), have.end(), name) != have.end()) return;
  pugi::xml_node own = EnsureCustom(doc_->document_element(), kStandinNamespace);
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
  own.append_child((prefix + ":Resource").c_str()).append_attribute("Name").set_value(name.c_str());
}

}  // namespace rv::mm
