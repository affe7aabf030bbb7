#pragma once

// One map in memory: the .mmap archive and the DOM of its Document.xml,
// edited in place so that everything we do not model survives a save.
// Topics are addressed by their OId; a topic that is gone is an error.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "platform/mindmanager/mmap_archive.h"
#include "shared/value.h"  // DateTime

namespace rv::mm {

inline constexpr const char* kApNamespace =
    "http://schemas.mindjet.com/MindManager/Application/2003";
inline constexpr const char* kCorNamespace = "http://schemas.mindjet.com/MindManager/Core/2003";
inline constexpr const char* kPriNamespace =
    "http://schemas.mindjet.com/MindManager/Primitive/2003";
inline constexpr const char* kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
// Our own namespace for what the schema has no place for.
inline constexpr const char* kStandinNamespace =
    "http://schemas.ravelin3.example/MindManagerStandIn/2024";

// Topic nesting deeper than this is refused as hostile.
inline constexpr std::size_t kMaxTopicDepth = 2000;

struct TaskFields {
  std::optional<DateTime> start;
  std::optional<DateTime> due;
  int priority = 0;  // 0: none
  int complete = 0;
  bool has_complete = false;
  std::string categories;
  std::string resources;
  int duration_days = 0;
};

struct PropertyRowData {
  std::string name;
  std::string label;
  std::string value;
  int type = 0;
  bool read_only = false;
  bool flag = false;
};

// A fresh 16-byte identifier in base64, as the map's OIds are written.
std::string NewOId();
// True for a base64 text of exactly 16 bytes.
bool IsOId(std::string_view text);
// "2024-03-01T08:30:00" and back; nullopt for a text that is no xsd:dateTime.
std::string DateTimeToXsd(DateTime value);
std::optional<DateTime> XsdToDateTime(std::string_view text);

class Map {
 public:
  // Reads a .mmap; throws AutomationError when it is no sound map.
  static Map Load(std::string_view mmap_bytes);
  // A new map whose central topic has the given title.
  static Map Create(const std::string& central_title);
  // Parses a Document.xml alone (what the fuzzer drives).
  static Map FromDocumentXml(std::string xml);

  Map(Map&&) = default;
  Map& operator=(Map&&) = default;

  // The .mmap bytes of the map as it is now.
  std::string Save() const;
  std::string DocumentXml() const;
  const MmapArchive& Archive() const { return archive_; }

  // ---- topics (all by OId; a missing topic throws)
  std::string CentralTopic() const { return central_; }
  bool HasTopic(const std::string& oid) const { return topics_.count(oid) > 0; }
  std::size_t TopicCount() const { return topics_.size(); }
  std::string Parent(const std::string& oid) const;  // "" at the central topic
  std::vector<std::string> SubTopics(const std::string& oid) const;
  // The new topic gets `new_oid` when given (a change replayed on another
  // copy of the map keeps its topic's identity), else a fresh one.
  std::string AddSubTopic(const std::string& oid, const std::string& text,
                          const std::string& new_oid = "");
  void DeleteTopic(const std::string& oid);
  // Copies the topic `oid` of `from` with all below it, and the archive
  // entries they refer to, as the last subtopic of `parent`: what
  // AddSubTopic made it, with everything done to it since. Nothing when
  // `from` has no such topic; throws when one of its identifiers is taken
  // here or the two maps spell their namespaces differently.
  void CopyTopicFrom(const Map& from, const std::string& parent, const std::string& oid);
  // Depth-first, the central topic first.
  std::vector<std::string> AllTopics() const;

  std::string Text(const std::string& oid) const;
  void SetText(const std::string& oid, const std::string& text);
  std::string OutlineText(const std::string& oid) const;
  std::string BookmarkName(const std::string& oid) const;

  // Values kept under our own namespace: "TitleFlag", "NotesEditable",
  // "Style", "TextStyle", "AttachmentsFlag", "TableShown".
  std::string StandinValue(const std::string& oid, const char* name) const;
  void SetStandinValue(const std::string& oid, const char* name, const std::string& value);

  // ---- notes
  std::string NotesXhtml(const std::string& oid) const;  // "" when none
  void SetNotesXhtml(const std::string& oid, std::string_view xhtml);
  std::string NotesText(const std::string& oid) const;

  // ---- hyperlink
  bool HasHyperlink(const std::string& oid) const;
  std::string HyperlinkAddress(const std::string& oid) const;
  std::string HyperlinkTarget(const std::string& oid) const;
  void SetHyperlink(const std::string& oid, const std::string& address, const std::string& target);
  void DeleteHyperlink(const std::string& oid);

  // ---- icons
  void AddStockIcon(const std::string& oid, const std::string& icon_type);
  void AddCustomIcon(const std::string& oid, const std::string& file_name, std::string bytes);
  // Stock icons as their type names, custom icons as "custom:" + signature.
  std::vector<std::string> Icons(const std::string& oid) const;

  // ---- attachments
  std::vector<std::string> Attachments(const std::string& oid) const;  // file names
  void AddAttachment(const std::string& oid, const std::string& file_name, std::string bytes);
  void RemoveAttachment(const std::string& oid, std::size_t index);  // 0-based
  std::string AttachmentBytes(const std::string& oid, std::size_t index) const;

  // ---- task
  TaskFields Task(const std::string& oid) const;
  void SetTask(const std::string& oid, const TaskFields& task);

  // ---- custom attributes (topic, or the map itself with oid "")
  bool HasAttributes(const std::string& oid, const std::string& namespace_uri) const;
  std::string Attribute(const std::string& oid, const std::string& namespace_uri,
                        const std::string& name) const;
  void SetAttribute(const std::string& oid, const std::string& namespace_uri,
                    const std::string& name, const std::string& value);
  // Every namespace with its attributes, in document order.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
  AllAttributes(const std::string& oid) const;

  // ---- property table
  int ContainerKind(const std::string& oid) const;
  void MakePropertyTable(const std::string& oid);
  std::vector<PropertyRowData> PropertyRows(const std::string& oid) const;
  std::size_t AddPropertyRow(const std::string& oid, const PropertyRowData& row);
  void SetPropertyRow(const std::string& oid, std::size_t index, const PropertyRowData& row);

  // ---- document properties and add-in data
  std::string Author() const;
  std::string Subject() const;
  int VersionNumber() const;
  void SetAuthor(const std::string& author);
  void SetSubject(const std::string& subject);
  void SetVersionNumber(int version);
  std::vector<std::string> Resources() const;
  void AddResource(const std::string& name);

 private:
  Map() = default;
  void Parse(std::string xml);
  void Index();
  pugi::xml_node Node(const std::string& oid) const;
  pugi::xml_node Owner(const std::string& oid) const;  // topic node, or the map for ""
  std::string Qn(const char* local) const { return ap_ + local; }
  std::string Cn(const char* local) const { return cor_ + local; }
  pugi::xml_node Child(pugi::xml_node node, const char* local) const;
  pugi::xml_node EnsureChild(pugi::xml_node node, const char* local);
  pugi::xml_node Custom(pugi::xml_node owner, const std::string& uri) const;
  pugi::xml_node EnsureCustom(pugi::xml_node owner, const std::string& uri);
  std::string BinEntry(const std::string& stem, const std::string& file_name);
  void RemoveSubtreeReferences(const std::vector<std::string>& gone);

  // Where attributes were last set: an import sets a score of them on one
  // topic in a row. Only an element whose own declaration binds the
  // namespace, with no other prefix bound to it there, is remembered; it is
  // forgotten when nodes that could hold it are removed.
  struct AttributeSpot {
    std::string oid;
    std::string uri;
    pugi::xml_node custom;
    std::string prefix;  // with its colon
    std::string qname;   // room for the names looked up
  };
  static std::optional<AttributeSpot> SpotOf(pugi::xml_node custom, const std::string& oid,
                                             const std::string& uri);

  MmapArchive archive_;
  std::unique_ptr<pugi::xml_document> doc_;  // on the heap: node handles survive a move
  std::string ap_;                           // "ap:" as the file spells it
  std::string cor_;                          // "cor:"
  std::string central_;
  std::unordered_map<std::string, pugi::xml_node> topics_;
  std::optional<AttributeSpot> spot_;
};

}  // namespace rv::mm
