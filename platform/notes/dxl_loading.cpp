// Loading DXL: a database's notes, items, rich text, views and forms; a damaged file is refused.

#include "platform/notes/dxl.h"

#include <algorithm>
#include <cctype>    // isspace
#include <charconv>  // from_chars
#include <cmath>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/notes/dxl_shared.h"
#include "shared/automation_error.h"
#include "shared/notes_component.h"
#include "shared/value.h"

namespace rv::notes {
namespace {

[[noreturn]] void Bad(const std::string& file, std::size_t line, const std::string& what) {
  throw AutomationError(
      notes_error::kBadDatabase,
      "The database " + file + " is no valid DXL: line " + std::to_string(line) + ": " + what);
}

struct LoadContext {
  const std::string* text;
  const std::string* file;
  std::size_t Line(pugi::xml_node node) const {
    auto offset = node.offset_debug();
    return offset < 0 ? 0 : LineOfOffset(*text, static_cast<std::size_t>(offset));
  }
};

// Rich text nests runs, tables and sections; deeper than this is no export
// of Notes but a damaged (or hostile) file, and would only exhaust the stack.
constexpr int kMaxRichTextDepth = 200;

// Elements in a paragraph that have no text of their own: pictures,
// attachments and fields.
bool HasNoText(std::string_view name) {
  switch (name.empty() ? '\0' : name[0]) {
    case 'a':
      return name == "attachmentref";
    case 'c':
      return name == "code" || name == "caption";
    case 'f':
      return name == "field";
    case 'g':
      return name == "gif";
    case 'i':
      return name == "imageref";
    case 'j':
      return name == "jpeg";
    case 'n':
      return name == "notesbitmap";
    case 'o':
      return name == "objectref";
    case 'p':
      return name == "picture" || name == "pardef" || name == "png";
    default:
      return false;
  }
}

// Text of a paragraph: its character data and that of its runs, a <break/>
// as a line break. Line breaks of the DXL layout itself are not text.
void CollectText(pugi::xml_node node, std::string* out) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    pugi::xml_node_type type = child.type();
    if (type == pugi::node_pcdata || type == pugi::node_cdata) {
      std::string_view value = child.value();
      std::size_t begin = 0, end = value.size();
      while (begin < end && (value[begin] == '\n' || value[begin] == '\r')) ++begin;
      while (end > begin && (value[end - 1] == '\n' || value[end - 1] == '\r')) --end;
      // Runs without line ends are copied whole; inside, LF is a blank and CR goes.
      out->reserve(out->size() + (end - begin));
      while (begin < end) {
        std::size_t stop = begin;
        while (stop < end && value[stop] != '\r' && value[stop] != '\n') ++stop;
        out->append(value.data() + begin, stop - begin);
        if (stop < end && value[stop] == '\n') out->push_back(' ');
        begin = stop + 1;
      }
    } else if (type == pugi::node_element) {
      std::string_view name = child.name();
      if (name == "break") {
        out->append("\r\n");
      } else if (HasNoText(name)) {
        // no text of its own
      } else if (name == "tab") {
        out->push_back('\t');
      } else {
        CollectText(child, out);
      }
    }
  }
}

void CollectReferences(pugi::xml_node node, RichText* rich) {
  for (pugi::xml_node ref : node.children()) {
    if (ref.type() != pugi::node_element) continue;
    std::string_view name = ref.name();
    if (name == "attachmentref") {
      RichText::Reference reference;
      reference.name = ref.attribute("name").value();
      reference.display_name = ref.attribute("displayname").value();
      if (reference.display_name.empty()) reference.display_name = reference.name;
      reference.type = notes_object_type::kAttachment;
      rich->references.push_back(std::move(reference));
    } else if (name == "objectref") {
      RichText::Reference reference;
      reference.name = ref.attribute("name").value();
      reference.display_name = ref.attribute("class").value();
      reference.type = notes_object_type::kEmbeddedObject;
      rich->references.push_back(std::move(reference));
    } else {
      CollectReferences(ref, rich);
    }
  }
}

bool IsParagraphContainer(std::string_view name) {
  return name == "table" || name == "tablerow" || name == "tablecell" || name == "section" ||
         name == "block";
}

// Reads the paragraphs of a rich text whose depth the load has checked.
void CollectParagraphs(pugi::xml_node node, RichText* rich) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view name = child.name();
    if (name == "par") {
      std::string text;
      CollectText(child, &text);
      rich->paragraphs.push_back(std::move(text));
      CollectReferences(child, rich);
    } else if (IsParagraphContainer(name)) {
      CollectParagraphs(child, rich);
    }
  }
}

// The depth check of the load, which builds nothing. Reading a paragraph
// follows every element in it but attachment and object references (the
// references deepest, its text no deeper than they), and tables and
// sections to their paragraphs.
bool WithinDepth(pugi::xml_node node, int depth) {
  if (depth > kMaxRichTextDepth) return false;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view name = child.name();
    if (name == "attachmentref" || name == "objectref") continue;
    if (!WithinDepth(child, depth + 1)) return false;
  }
  return true;
}

bool ParagraphsWithinDepth(pugi::xml_node node, int depth) {
  if (depth > kMaxRichTextDepth) return false;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view name = child.name();
    if (name == "par") {
      if (!WithinDepth(child, depth + 1)) return false;
    } else if (IsParagraphContainer(name)) {
      if (!ParagraphsWithinDepth(child, depth + 1)) return false;
    }
  }
  return true;
}

// Where the text after a node and everything in it begins; -1 when unknown.
std::ptrdiff_t OffsetAfter(pugi::xml_node node) {
  for (; node; node = node.parent()) {
    if (pugi::xml_node next = node.next_sibling()) return next.offset_debug();
  }
  return -1;
}

// Every level of nesting takes at least three characters of the text
// ("<x>"), so a rich text shorter than that many levels cannot be too deep
// and is not walked.
bool RichTextWithinDepth(pugi::xml_node richtext) {
  std::ptrdiff_t begin = richtext.offset_debug(), end = OffsetAfter(richtext);
  if (begin >= 0 && end > begin && end - begin < 3 * kMaxRichTextDepth) return true;
  return ParagraphsWithinDepth(richtext, 0);
}

std::string_view TrimmedView(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// A number as DXL writes it (blanks around); an empty text is 0.
std::optional<double> ReadNumber(std::string_view text) {
  if (text.empty()) return 0.0;
  // from_chars reads the C locale's form without a stream per number; a
  // leading "+" (which streams accept) is skipped first.
  std::string_view digits = text;
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-' && digits[1] != '+') {
    digits.remove_prefix(1);
  }
  double value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

void CheckNumber(const LoadContext& context, pugi::xml_node node) {
  std::string_view text = TrimmedView(node.text().get());
  if (!ReadNumber(text)) {
    Bad(*context.file, context.Line(node), "\"" + std::string(text) + "\" is no number");
  }
}

void CheckDate(const LoadContext& context, pugi::xml_node node) {
  std::string_view text = TrimmedView(node.text().get());
  if (!ParseDxlDateTime(text)) {
    Bad(*context.file, context.Line(node), "\"" + std::string(text) + "\" is no date-time");
  }
}

// Values of elements the load has checked.
double NumberOf(pugi::xml_node node) {
  return ReadNumber(TrimmedView(node.text().get())).value_or(0.0);
}

DateTime DateOf(pugi::xml_node node) {
  return ParseDxlDateTime(TrimmedView(node.text().get())).value_or(DateTime{});
}

// A list of one value, moved in (a braced list would copy its text).
ValueList OneValue(Value value) {
  ValueList values;
  values.push_back(std::move(value));
  return values;
}

// Checks an item's XML and records what its values are read from; nothing
// of its value is built.
void ParseItem(const LoadContext& context, pugi::xml_node node, ItemData* item) {
  using Source = ItemData::Source;
  item->node = node;
  // One pass over the attributes; the first of a name counts.
  pugi::xml_attribute name, summary, names, readers, authors;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    std::string_view attribute = a.name();
    pugi::xml_attribute* slot = attribute == "name"      ? &name
                                : attribute == "summary" ? &summary
                                : attribute == "names"   ? &names
                                : attribute == "readers" ? &readers
                                : attribute == "authors" ? &authors
                                                         : nullptr;
    if (slot && !*slot) *slot = a;
  }
  const char* item_name = name.value();
  if (!*item_name) Bad(*context.file, context.Line(node), "an item without a name");
  item->name = item_name;
  item->summary = summary.as_bool();
  pugi::xml_node value = node.first_child();
  while (value && value.type() != pugi::node_element) value = value.next_sibling();
  int text_type = notes_item_type::kText;
  if (names.as_bool()) text_type = notes_item_type::kNames;
  if (readers.as_bool()) text_type = notes_item_type::kReaders;
  if (authors.as_bool()) text_type = notes_item_type::kAuthors;
  if (!value) {
    item->type = text_type;
    item->SetSource(Source::kEmpty, value);
    return;
  }
  std::string_view kind = value.name();
  if (kind == "text") {
    item->type = text_type;
    item->SetSource(Source::kText, value);
  } else if (kind == "textlist") {
    item->type = text_type;
    item->SetSource(Source::kTextList, value);
  } else if (kind == "number") {
    item->type = notes_item_type::kNumbers;
    CheckNumber(context, value);
    item->SetSource(Source::kNumber, value);
  } else if (kind == "numberlist") {
    item->type = notes_item_type::kNumbers;
    for (pugi::xml_node number : value.children("number")) CheckNumber(context, number);
    item->SetSource(Source::kNumberList, value);
  } else if (kind == "datetime") {
    item->type = notes_item_type::kDateTimes;
    CheckDate(context, value);
    item->SetSource(Source::kDateTime, value);
  } else if (kind == "datetimelist") {
    item->type = notes_item_type::kDateTimes;
    for (pugi::xml_node entry : value.children()) {
      if (std::string_view(entry.name()) == "datetime") {
        CheckDate(context, entry);
      } else if (std::string_view(entry.name()) == "datetimepair") {
        for (pugi::xml_node part : entry.children("datetime")) CheckDate(context, part);
      }
    }
    item->SetSource(Source::kDateTimeList, value);
  } else if (kind == "richtext") {
    item->type = notes_item_type::kRichText;
    if (!RichTextWithinDepth(value)) {
      Bad(*context.file, context.Line(node), "rich text nested too deeply");
    }
    item->SetSource(Source::kRichText, value);
  } else if (kind == "object") {
    pugi::xml_node file = value.child("file");
    if (!file) {
      item->type = notes_item_type::kEmbeddedObject;
      item->SetValues(OneValue(Value("")));
    } else {
      auto attachment = std::make_shared<Attachment>();
      attachment->name = file.attribute("name").value();
      attachment->filedata = file.child("filedata");
      item->type = notes_item_type::kAttachment;
      item->SetValues(OneValue(Value(attachment->name)));
      item->file = std::move(attachment);
    }
  } else if (kind == "formula") {
    item->type = notes_item_type::kFormula;
    item->SetSource(Source::kFormula, value);
  } else if (kind == "rawitemdata" || kind == "itemdata") {
    item->type = value.attribute("type").as_int(notes_item_type::kUserData);
    item->SetSource(Source::kEmpty, value);
  } else {
    item->type = notes_item_type::kUserData;
    item->SetSource(Source::kEmpty, value);
  }
}

// The elements DXL has directly below <database>; anything else in the DXL
// namespace is a damaged file, while elements of other namespaces are kept.
const std::set<std::string_view>& DatabaseChildren() {
  static const std::set<std::string_view> names = {"databaseinfo",
                                                   "acl",
                                                   "fulltextsettings",
                                                   "launchsettings",
                                                   "note",
                                                   "document",
                                                   "form",
                                                   "subform",
                                                   "page",
                                                   "frameset",
                                                   "view",
                                                   "folder",
                                                   "navigator",
                                                   "outline",
                                                   "agent",
                                                   "agentdata",
                                                   "sharedfield",
                                                   "sharedactions",
                                                   "sharedcolumn",
                                                   "scriptlibrary",
                                                   "databasescript",
                                                   "imageresource",
                                                   "fileresource",
                                                   "appletresource",
                                                   "stylesheetresource",
                                                   "dataconnection",
                                                   "helpaboutdocument",
                                                   "helpusingdocument",
                                                   "webserviceprovider",
                                                   "webserviceconsumer",
                                                   "xpage",
                                                   "customcontrol",
                                                   "theme",
                                                   "javaresource",
                                                   "jsresource",
                                                   "compositeapp",
                                                   "compositewiring",
                                                   "profiledocument",
                                                   "replication",
                                                   "designcollection"};
  return names;
}

NoteData ParseNote(pugi::xml_node node) {
  NoteData note;
  note.node = node;
  note.element = node.name();
  pugi::xml_node info = node.child("noteinfo");
  note.unid = Upper(info.attribute("unid").value());
  note.note_id = Lower(info.attribute("noteid").value());
  note.SetInfoSource(info);
  return note;
}

// The loaded tree is far larger than the processor's caches, and reading a
// note follows its nodes one pointer after another: each would wait for
// memory. pugixml places a note's nodes and attributes after its element
// node, in the order of the text, and its names and values point into the
// text; so while one note is read, the memory of the next is asked for.
// The span is that of the note before, within bounds; a guess that misses
// costs nothing but the request.
void PrefetchNote(pugi::xml_node note, pugi::xml_node next) {
#if defined(__GNUC__)
  if (!next) return;
  constexpr std::ptrdiff_t kLine = 64, kMaxSpan = 8192, kDefaultSpan = 4096;
  auto span = [&](const char* from, const char* to) {
    std::ptrdiff_t length = to - from;
    return length > 0 && length <= kMaxSpan ? length : kDefaultSpan;
  };
  const char* nodes = static_cast<const char*>(static_cast<const void*>(next.internal_object()));
  std::ptrdiff_t node_span =
      span(static_cast<const char*>(static_cast<const void*>(note.internal_object())), nodes);
  for (std::ptrdiff_t offset = 0; offset < node_span; offset += kLine) {
    __builtin_prefetch(nodes + offset);
  }
  const char* text = next.name();
  std::ptrdiff_t text_span = span(note.name(), text);
  for (std::ptrdiff_t offset = 0; offset < text_span; offset += kLine) {
    __builtin_prefetch(text + offset);
  }
#else
  (void)note;
  (void)next;
#endif
}

// A profile document as Notes itself exports it: a data note whose $Name
// is "$profile_" + three digits of length + the lower-case name + "_" + key.
bool ReadProfileName(const NoteData& note, std::string* name, std::string* key) {
  for (const ItemData& item : note.items) {
    if (!SameName(item.name, "$Name")) continue;
    const ValueList& values = item.Values();
    if (values.empty() || !values[0].IsText()) continue;
    const std::string& text = values[0].AsText();
    if (text.rfind("$profile_", 0) != 0 || text.size() < 12) return false;
    int length = 0;
    if (!Digits(text, 9, 3, &length)) return false;
    if (12 + static_cast<std::size_t>(length) > text.size()) return false;
    *name = text.substr(12, static_cast<std::size_t>(length));
    std::size_t rest = 12 + static_cast<std::size_t>(length);
    *key = rest + 1 <= text.size() ? text.substr(rest + 1) : "";
    return true;
  }
  return false;
}

ViewData ParseView(pugi::xml_node node, const NoteData& note) {
  ViewData view;
  view.node = node;
  view.unid = note.unid;
  view.is_folder = std::string_view(node.name()) == "folder";
  view.names = DesignNames(node.attribute("name").value());
  for (const std::string& alias : DesignNames(node.attribute("alias").value())) {
    view.names.push_back(alias);
  }
  view.selection = "SELECT @All";
  for (pugi::xml_node code : node.children("code")) {
    if (std::string_view(code.attribute("event").value()) == "selection") {
      view.selection = code.child("formula").text().get();
    }
  }
  for (pugi::xml_node column : node.children("column")) {
    ViewColumn entry;
    entry.item_name = column.attribute("itemname").value();
    std::string_view sort = column.attribute("sort").value();
    entry.sorted = sort == "ascending" || sort == "descending" ||
                   column.attribute("categorized").as_bool() ||
                   column.attribute("sortascending").as_bool();
    entry.descending = sort == "descending";
    for (pugi::xml_node code : column.children("code")) {
      if (std::string_view(code.attribute("event").value()) == "value") {
        entry.formula = code.child("formula").text().get();
      }
    }
    view.columns.push_back(std::move(entry));
  }
  return view;
}

void CheckUnid(const LoadContext& context, pugi::xml_node node, const std::string& unid) {
  if (unid.empty()) return;
  bool hex = unid.size() == 32 && std::all_of(unid.begin(), unid.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
             });
  if (!hex) Bad(*context.file, context.Line(node), "\"" + unid + "\" is no universal ID");
}

// A date of a note's <noteinfo> ("created", "modified").
DateTime InfoDate(pugi::xml_node info, const char* which) {
  pugi::xml_node date = info.child(which).child("datetime");
  return date ? ParseDxlDateTime(TrimmedView(date.text().get())).value_or(DateTime{}) : DateTime{};
}

}  // namespace

void NoteData::SetInfoSource(pugi::xml_node info) {
  info_ = info;
  created_pending_ = modified_pending_ = true;
}

DateTime NoteData::Created() const {
  if (created_pending_) {
    created_ = InfoDate(info_, "created");
    created_pending_ = false;
  }
  return created_;
}

DateTime NoteData::Modified() const {
  if (modified_pending_) {
    modified_ = InfoDate(info_, "modified");
    modified_pending_ = false;
  }
  return modified_;
}

void NoteData::SetCreated(DateTime value) {
  created_ = value;
  created_pending_ = false;
}

void NoteData::SetModified(DateTime value) {
  modified_ = value;
  modified_pending_ = false;
}

void ItemData::SetSource(Source source, pugi::xml_node element) {
  source_ = source;
  source_node_ = element;
  values_pending_ = true;
  rich_pending_ = source == Source::kRichText;
  values_.clear();
  rich_.reset();
}

void ItemData::SetValues(ValueList values) {
  values_ = std::move(values);
  values_pending_ = false;
}

void ItemData::SetRich(std::shared_ptr<const RichText> rich) {
  rich_ = std::move(rich);
  rich_pending_ = false;
}

const RichText* ItemData::Rich() const {
  if (rich_pending_) {
    auto rich = std::make_shared<RichText>();
    CollectParagraphs(source_node_, rich.get());
    rich_ = std::move(rich);
    rich_pending_ = false;
  }
  return rich_.get();
}

const ValueList& ItemData::Values() const {
  if (!values_pending_) return values_;
  ValueList values;
  switch (source_) {
    case Source::kNone:
    case Source::kEmpty:
      break;
    case Source::kText:
    case Source::kFormula:
      values.emplace_back(std::string(source_node_.text().get()));
      break;
    case Source::kTextList:
      for (pugi::xml_node text : source_node_.children("text")) {
        values.emplace_back(std::string(text.text().get()));
      }
      break;
    case Source::kNumber:
      values.emplace_back(NumberOf(source_node_));
      break;
    case Source::kNumberList:
      for (pugi::xml_node number : source_node_.children("number")) {
        values.emplace_back(NumberOf(number));
      }
      break;
    case Source::kDateTime:
      values.emplace_back(DateOf(source_node_));
      break;
    case Source::kDateTimeList:
      for (pugi::xml_node entry : source_node_.children()) {
        if (std::string_view(entry.name()) == "datetime") {
          values.emplace_back(DateOf(entry));
        } else if (std::string_view(entry.name()) == "datetimepair") {
          for (pugi::xml_node part : entry.children("datetime")) values.emplace_back(DateOf(part));
        }
      }
      break;
    case Source::kRichText: {
      // The value is the paragraphs joined by line breaks.
      const RichText* rich = Rich();
      std::string joined;
      if (rich) {
        std::size_t length = 0;
        for (const std::string& paragraph : rich->paragraphs) length += paragraph.size() + 2;
        joined.reserve(length);
        for (std::size_t i = 0; i < rich->paragraphs.size(); ++i) {
          if (i > 0) joined.append("\r\n");
          joined.append(rich->paragraphs[i]);
        }
      }
      values.emplace_back(std::move(joined));
      break;
    }
    case Source::kFormAttribute:
      values.emplace_back(std::string(source_node_.attribute("form").value()));
      break;
  }
  if (values.empty()) values.emplace_back("");
  values_ = std::move(values);
  values_pending_ = false;
  return values_;
}

std::vector<std::string> DesignNames(std::string_view title) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= title.size()) {
    std::size_t bar = title.find('|', start);
    std::string part = TrimBlanks(
        title.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (!part.empty()) names.push_back(std::move(part));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return names;
}

std::size_t LineOfOffset(const std::string& text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<std::size_t>(
                 std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

std::vector<ItemData> ParseItems(pugi::xml_node note, const std::string& file) {
  std::string empty;
  LoadContext context{&empty, &file};
  std::vector<ItemData> items;
  for (pugi::xml_node item : note.children("item")) ParseItem(context, item, &items.emplace_back());
  for (std::size_t i = 0; i < items.size(); ++i) items[i].serial = i + 1;
  return items;
}

std::shared_ptr<DatabaseData> LoadDxl(const std::string& text, const std::string& file) {
  auto data = std::make_shared<DatabaseData>();
  data->file = file;
  data->bytes = text.size();
  pugi::xml_parse_result parsed = data->xml.load_buffer(
      text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
  LoadContext context{&text, &file};
  if (!parsed) {
    Bad(file,
        LineOfOffset(text, static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, parsed.offset))),
        parsed.description());
  }
  pugi::xml_node root = data->xml.document_element();
  if (!root || std::string_view(root.name()) != "database") {
    Bad(file, root ? context.Line(root) : 1, "the root element is not <database>");
  }
  data->title = root.attribute("title").value();
  data->replica_id = Upper(root.child("databaseinfo").attribute("replicaid").value());
  if (data->replica_id.empty()) data->replica_id = Upper(root.attribute("replicaid").value());
  const auto& known = DatabaseChildren();
  // A note as Domino exports it takes a kilobyte of DXL or more: room for
  // that many saves moving the notes, and growing the index, as they come.
  // A database of smaller notes grows both as it goes.
  data->notes.reserve(text.size() / 1024);
  data->document_by_unid.Reserve(text.size() / 1024);
  for (pugi::xml_node child : root.children()) {
    PrefetchNote(child, child.next_sibling());
    if (child.type() != pugi::node_element) continue;
    std::string_view name = child.name();
    if (name.find(':') != std::string_view::npos) continue;  // another namespace: kept as it is
    if (name != "document" && !known.count(name))
      Bad(file, context.Line(child), "unknown element <" + std::string(name) + ">");
    if (name == "databaseinfo" || name == "acl" || name == "fulltextsettings" ||
        name == "launchsettings" || name == "outline" || name == "agentdata" ||
        name == "replication") {
      continue;
    }
    NoteData note = ParseNote(child);
    CheckUnid(context, child, note.unid);
    if (name == "document" || name == "profiledocument" ||
        (name == "note" && std::string_view(child.attribute("class").value()) == "data")) {
      note.kind = name == "profiledocument" ? NoteKind::kProfile : NoteKind::kDocument;
      // The form attribute of a document is its Form item, first of all,
      // unless the document has an item of that name.
      std::size_t items = 1;
      for (pugi::xml_node item = child.child("item"); item; item = item.next_sibling("item"))
        ++items;
      note.items.reserve(items);
      bool form_item = false;
      if (note.kind == NoteKind::kDocument && *child.attribute("form").value()) {
        ItemData& item = note.items.emplace_back();
        item.name = "Form";
        item.type = notes_item_type::kText;
        item.summary = true;
        item.from_form_attribute = true;
        item.SetSource(ItemData::Source::kFormAttribute, child);
        form_item = true;
      }
      bool has_form = false;
      for (pugi::xml_node item : child.children("item")) {
        ParseItem(context, item, &note.items.emplace_back());
        has_form = has_form || SameName(note.items.back().name, "Form");
      }
      if (name == "profiledocument") {
        note.profile_name = child.attribute("name").value();
        note.profile_key = child.attribute("key").value();
        if (note.profile_name.empty())
          Bad(file, context.Line(child), "a profile document without a name");
      } else if (ReadProfileName(note, &note.profile_name, &note.profile_key)) {
        note.kind = NoteKind::kProfile;
      }
      if (form_item && (has_form || note.kind != NoteKind::kDocument)) {
        note.items.erase(note.items.begin());
      }
      if (note.kind == NoteKind::kDocument && note.unid.empty()) {
        Bad(file, context.Line(child), "a document without a universal ID");
      }
    } else {
      note.kind = NoteKind::kDesign;
      if (name == "view" || name == "folder") {
        data->views.push_back(ParseView(child, note));
      } else if (name == "form" || name == "subform") {
        FormData form;
        form.names = DesignNames(child.attribute("name").value());
        for (const std::string& alias : DesignNames(child.attribute("alias").value())) {
          form.names.push_back(alias);
        }
        form.body = child.child("body").child("richtext");
        if (name == "form") data->forms.push_back(std::move(form));
      }
    }
    // Items are numbered within their note; document objects refer to them so.
    for (std::size_t i = 0; i < note.items.size(); ++i) note.items[i].serial = i + 1;
    if (note.kind == NoteKind::kProfile) data->profiles.push_back(data->notes.size());
    if (note.kind == NoteKind::kDocument &&
        !data->document_by_unid.Insert(note.unid, data->notes.size())) {
      Bad(file, context.Line(child), "a second document with the universal ID " + note.unid);
    }
    data->notes.push_back(std::move(note));
  }
  return data;
}

std::string EmptyDatabaseDxl(const std::string& file_path, const std::string& title,
                             const std::string& replica_id) {
  pugi::xml_document xml;
  auto declaration = xml.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "utf-8";
  pugi::xml_node root = xml.append_child("database");
  root.append_attribute("xmlns") = "http://www.lotus.com/dxl";
  root.append_attribute("version") = "8.5";
  root.append_attribute("path") = file_path.c_str();
  root.append_attribute("title") = title.c_str();
  pugi::xml_node info = root.append_child("databaseinfo");
  info.append_attribute("replicaid") = replica_id.c_str();
  return SaveDxl(xml);
}

}  // namespace rv::notes
