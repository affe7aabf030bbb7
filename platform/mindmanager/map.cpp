#include "platform/mindmanager/map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <unordered_set>

#include "platform/mindmanager/notes_text.h"
#include "shared/automation_error.h"
#include "shared/text_date.h"

namespace rv::mm {
namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const unsigned char* data, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; i += 3) {
    std::uint32_t chunk = static_cast<std::uint32_t>(data[i]) << 16;
    if (i + 1 < size) chunk |= static_cast<std::uint32_t>(data[i + 1]) << 8;
    if (i + 2 < size) chunk |= data[i + 2];
    out += kBase64[(chunk >> 18) & 63];
    out += kBase64[(chunk >> 12) & 63];
    out += i + 1 < size ? kBase64[(chunk >> 6) & 63] : '=';
    out += i + 2 < size ? kBase64[chunk & 63] : '=';
  }
  return out;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    out += kDigits[(static_cast<unsigned char>(c) >> 4) & 15];
    out += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

[[noreturn]] void Damaged(const std::string& why) {
  throw AutomationError(error_number::kFileAccess, "The map file is damaged: " + why);
}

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

std::string_view LocalName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}

int OrderIndex(const std::vector<std::string>* order, std::string_view local) {
  if (!order) return -1;
  auto it = std::find(order->begin(), order->end(), local);
  return it == order->end() ? -1 : static_cast<int>(it - order->begin());
}

// The namespace URI a prefix stands for at a node.
std::string ResolvePrefix(pugi::xml_node node, std::string_view prefix) {
  std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
  for (; node; node = node.parent()) {
    if (pugi::xml_attribute a = node.attribute(attribute.c_str())) return a.value();
  }
  return "";
}

bool IsNcName(std::string_view name) {
  if (name.empty()) return false;
  auto start = [](unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; };
  auto other = [&](unsigned char c) { return start(c) || std::isdigit(c) || c == '-' || c == '.'; };
  if (!start(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return other(static_cast<unsigned char>(c)); });
}

std::string Trimmed(std::string_view text) {
  std::size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return "";
  std::size_t b = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(a, b - a + 1));
}

const char* kOIdLink = "#oid=";

}  // namespace

// ------------------------------------------------------------------ helpers

std::string NewOId() {
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  unsigned char bytes[16];
  for (int i = 0; i < 16; i += 8) {
    std::uint64_t r = engine();
    std::memcpy(bytes + i, &r, 8);
  }
  return Base64(bytes, 16);
}

bool IsOId(std::string_view text) {
  if (text.size() != 24 || text.substr(22) != "==") return false;
  for (std::size_t i = 0; i < 22; ++i) {
    if (!std::strchr(kBase64, text[i]) || text[i] == 0) return false;
  }
  return true;
}

std::string DateTimeToXsd(DateTime value) {
  SerialParts parts = SplitSerial(value.serial);
  long seconds = std::lround(parts.time * 86400.0);
  long long day = parts.day;
  if (seconds >= 86400) {
    ++day;
    seconds -= 86400;
  }
  CivilDate date = CivilDateOf(day);
  if (date.year >= 0 && date.year <= 9999) {
    // The usual case without printf: an import writes two dates per field.
    char text[20];
    auto put = [&](int at, long long number, int digits) {
      for (int i = digits - 1; i >= 0; --i, number /= 10) text[at + i] = '0' + number % 10;
    };
    put(0, date.year, 4);
    text[4] = '-';
    put(5, date.month, 2);
    text[7] = '-';
    put(8, date.day, 2);
    text[10] = 'T';
    put(11, seconds / 3600, 2);
    text[13] = ':';
    put(14, seconds / 60 % 60, 2);
    text[16] = ':';
    put(17, seconds % 60, 2);
    return std::string(text, 19);
  }
  char text[96];  // room for any year the compiler cannot rule out
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02ld:%02ld:%02ld", date.year, date.month,
                date.day, seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

namespace {

// "2024-03-01T08:30:00" and "2024-03-01", with nothing or a zone after
// them: read without sscanf. Anything else is left to the full reader.
std::optional<DateTime> PlainXsdToDateTime(std::string_view t) {
  auto digits = [&](std::size_t at, std::size_t count, unsigned& out) {
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      out = out * 10 + static_cast<unsigned>(t[i] - '0');
    }
    return true;
  };
  unsigned y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
  bool with_time = t.size() >= 19 && t[10] == 'T';
  if (with_time ? t.size() > 19 && t[19] != 'Z' && t[19] != '+' && t[19] != '-' : t.size() != 10) {
    return std::nullopt;
  }
  if (t.size() < 10 || !digits(0, 4, y) || t[4] != '-' || !digits(5, 2, m) || t[7] != '-' ||
      !digits(8, 2, d)) {
    return std::nullopt;
  }
  if (with_time && (!digits(11, 2, hh) || t[13] != ':' || !digits(14, 2, mm) || t[16] != ':' ||
                    !digits(17, 2, ss))) {
    return std::nullopt;
  }
  if (y < 100 || m < 1 || m > 12 || d < 1 || d > 31 || hh > 24 || mm > 59 || ss >= 61) {
    return std::nullopt;
  }
  long long day = SerialDayOf(y, static_cast<int>(m), static_cast<int>(d));
  double seconds = hh * 3600.0 + mm * 60.0 + ss;
  if (seconds >= 86400.0) {  // 24:00:00 is the start of the next day
    ++day;
    seconds -= 86400.0;
  }
  return DateTime{JoinSerial(day, seconds / 86400.0)};
}

}  // namespace

std::optional<DateTime> XsdToDateTime(std::string_view text) {
  if (std::optional<DateTime> plain = PlainXsdToDateTime(text)) return plain;
  std::string t = Trimmed(text);
  long y = 0;
  unsigned m = 0, d = 0, hh = 0, mm = 0;
  double ss = 0;
  int used = 0;
  if (std::sscanf(t.c_str(), "%5ld-%2u-%2uT%2u:%2u:%lf%n", &y, &m, &d, &hh, &mm, &ss, &used) < 6) {
    used = 0;
    if (std::sscanf(t.c_str(), "%5ld-%2u-%2u%n", &y, &m, &d, &used) < 3) return std::nullopt;
  }
  if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31 || hh > 24 || mm > 59 || ss < 0 ||
      ss >= 61) {
    return std::nullopt;
  }
  // A zone suffix ("Z", "+02:00") is accepted and ignored: maps keep local times.
  long long day = SerialDayOf(y, static_cast<int>(m), static_cast<int>(d));
  double seconds = hh * 3600.0 + mm * 60.0 + std::floor(ss);
  if (seconds >= 86400.0) {  // 24:00:00 is the start of the next day
    ++day;
    seconds -= 86400.0;
  }
  return DateTime{JoinSerial(day, seconds / 86400.0)};
}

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
