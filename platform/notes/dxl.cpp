#include "platform/notes/dxl.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>    // isspace
#include <charconv>  // from_chars
#include <cmath>
#include <cstdio>   // snprintf
#include <cstring>  // strlen
#include <ctime>    // localtime_r, mktime
#include <random>
#include <set>
#include <sstream>

#include "shared/automation_error.h"
#include "shared/notes_component.h"

namespace rv::notes {
namespace {

std::string Upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string Lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string TrimBlanks(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

constexpr long long kSerialOf1970 = 25569;  // serial of 1970-01-01

bool Digits(std::string_view text, std::size_t pos, std::size_t count, int* value) {
  if (pos + count > text.size()) return false;
  int result = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    result = result * 10 + (text[i] - '0');
  }
  *value = result;
  return true;
}

// This machine's zone offset (seconds east of UTC) at an instant. A
// database holds many date-times of the same few days, and the zone lookup
// is the dearest part of reading one: offsets are kept per half hour of UTC
// (zones change their offsets at whole or half hours), once a second instant
// of that half hour showed it has the same offset at both ends.
std::optional<long> LocalOffsetAt(long long utc) {
  struct Known {
    long long bucket = 0;
    long offset = 0;
    bool seen = false;      // looked up once
    bool verified = false;  // the same offset at both ends of the half hour
  };
  static thread_local std::array<Known, 16> known;
  constexpr long long kBucket = 1800;
  auto offset_at = [](long long when) -> std::optional<long> {
    std::time_t instant = static_cast<std::time_t>(when);
    std::tm local{};
    if (!localtime_r(&instant, &local)) return std::nullopt;
    return local.tm_gmtoff;
  };
  long long bucket = (utc >= 0 ? utc : utc - (kBucket - 1)) / kBucket;
  Known& slot = known[static_cast<std::size_t>(
      static_cast<unsigned long long>(bucket) * 0x9E3779B97F4A7C15ULL >> 60)];
  if (slot.seen && slot.bucket == bucket) {
    if (slot.verified) return slot.offset;
    if (offset_at(bucket * kBucket) == slot.offset &&
        offset_at(bucket * kBucket + kBucket - 1) == slot.offset) {
      slot.verified = true;
      return slot.offset;
    }
    slot.seen = false;  // a change of offset in this half hour: never kept
    return offset_at(utc);
  }
  std::optional<long> offset = offset_at(utc);
  if (offset) slot = Known{bucket, *offset, true, false};
  return offset;
}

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

void CheckDepth(int depth, pugi::xml_node node) {
  if (depth > kMaxRichTextDepth) {
    throw AutomationError(notes_error::kBadDatabase, "rich text nested too deeply (offset " +
                                                         std::to_string(node.offset_debug()) + ")");
  }
}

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
void CollectText(pugi::xml_node node, std::string* out, int depth) {
  CheckDepth(depth, node);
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
        CollectText(child, out, depth + 1);
      }
    }
  }
}

void CollectReferences(pugi::xml_node node, RichText* rich, int depth) {
  CheckDepth(depth, node);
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
      CollectReferences(ref, rich, depth + 1);
    }
  }
}

void CollectParagraphs(pugi::xml_node node, RichText* rich, int depth) {
  CheckDepth(depth, node);
  if (depth == 0) {
    std::size_t count = 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) ++count;
    rich->paragraphs.reserve(count);
  }
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view name = child.name();
    if (name == "par") {
      std::string text;
      CollectText(child, &text, depth + 1);
      rich->paragraphs.push_back(std::move(text));
      CollectReferences(child, rich, depth + 1);
    } else if (name == "table" || name == "tablerow" || name == "tablecell" || name == "section" ||
               name == "block") {
      CollectParagraphs(child, rich, depth + 1);
    }
  }
}

std::string_view TrimmedView(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

double ParseNumber(const LoadContext& context, pugi::xml_node node) {
  std::string_view text = TrimmedView(node.text().get());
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
    Bad(*context.file, context.Line(node), "\"" + std::string(text) + "\" is no number");
  }
  return value;
}

DateTime ParseDate(const LoadContext& context, pugi::xml_node node) {
  std::string_view text = TrimmedView(node.text().get());
  auto value = ParseDxlDateTime(text);
  if (!value) {
    Bad(*context.file, context.Line(node), "\"" + std::string(text) + "\" is no date-time");
  }
  return *value;
}

// A list of one value, moved in (a braced list would copy its text).
ValueList OneValue(Value value) {
  ValueList values;
  values.push_back(std::move(value));
  return values;
}

ItemData ParseItem(const LoadContext& context, pugi::xml_node node) {
  ItemData item;
  item.node = node;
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
  item.name = name.value();
  if (item.name.empty()) Bad(*context.file, context.Line(node), "an item without a name");
  item.summary = summary.as_bool();
  pugi::xml_node value = node.first_child();
  while (value && value.type() != pugi::node_element) value = value.next_sibling();
  int text_type = notes_item_type::kText;
  if (names.as_bool()) text_type = notes_item_type::kNames;
  if (readers.as_bool()) text_type = notes_item_type::kReaders;
  if (authors.as_bool()) text_type = notes_item_type::kAuthors;
  if (!value) {
    item.type = text_type;
    item.values = OneValue(Value(""));
    return item;
  }
  std::string_view kind = value.name();
  if (kind == "text") {
    item.type = text_type;
    item.values = OneValue(Value(std::string(value.text().get())));
  } else if (kind == "textlist") {
    item.type = text_type;
    for (pugi::xml_node text : value.children("text")) {
      item.values.emplace_back(std::string(text.text().get()));
    }
  } else if (kind == "number") {
    item.type = notes_item_type::kNumbers;
    item.values = OneValue(Value(ParseNumber(context, value)));
  } else if (kind == "numberlist") {
    item.type = notes_item_type::kNumbers;
    for (pugi::xml_node number : value.children("number")) {
      item.values.emplace_back(ParseNumber(context, number));
    }
  } else if (kind == "datetime") {
    item.type = notes_item_type::kDateTimes;
    item.values = OneValue(Value(ParseDate(context, value)));
  } else if (kind == "datetimelist") {
    item.type = notes_item_type::kDateTimes;
    for (pugi::xml_node entry : value.children()) {
      if (std::string_view(entry.name()) == "datetime") {
        item.values.emplace_back(ParseDate(context, entry));
      } else if (std::string_view(entry.name()) == "datetimepair") {
        for (pugi::xml_node part : entry.children("datetime")) {
          item.values.emplace_back(ParseDate(context, part));
        }
      }
    }
  } else if (kind == "richtext") {
    item.type = notes_item_type::kRichText;
    auto rich = std::make_shared<RichText>();
    try {
      CollectParagraphs(value, rich.get(), 0);
    } catch (const AutomationError&) {
      Bad(*context.file, context.Line(node), "rich text nested too deeply");
    }
    std::size_t length = 0;
    for (const std::string& paragraph : rich->paragraphs) length += paragraph.size() + 2;
    std::string joined;
    joined.reserve(length);
    for (std::size_t i = 0; i < rich->paragraphs.size(); ++i) {
      if (i > 0) joined.append("\r\n");
      joined.append(rich->paragraphs[i]);
    }
    item.values = OneValue(Value(std::move(joined)));
    item.rich = std::move(rich);
  } else if (kind == "object") {
    pugi::xml_node file = value.child("file");
    if (!file) {
      item.type = notes_item_type::kEmbeddedObject;
      item.values = OneValue(Value(""));
    } else {
      auto attachment = std::make_shared<Attachment>();
      attachment->name = file.attribute("name").value();
      attachment->filedata = file.child("filedata");
      item.type = notes_item_type::kAttachment;
      item.values = OneValue(Value(attachment->name));
      item.file = std::move(attachment);
    }
  } else if (kind == "formula") {
    item.type = notes_item_type::kFormula;
    item.values = OneValue(Value(std::string(value.text().get())));
  } else if (kind == "rawitemdata" || kind == "itemdata") {
    item.type = value.attribute("type").as_int(notes_item_type::kUserData);
    item.values = OneValue(Value(""));
  } else {
    item.type = notes_item_type::kUserData;
    item.values = OneValue(Value(""));
  }
  if (item.values.empty()) item.values = OneValue(Value(""));
  return item;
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
  if (pugi::xml_node created = info.child("created").child("datetime")) {
    note.created = ParseDxlDateTime(TrimmedView(created.text().get())).value_or(DateTime{});
  }
  if (pugi::xml_node modified = info.child("modified").child("datetime")) {
    note.modified = ParseDxlDateTime(TrimmedView(modified.text().get())).value_or(DateTime{});
  }
  return note;
}

// A profile document as Notes itself exports it: a data note whose $Name
// is "$profile_" + three digits of length + the lower-case name + "_" + key.
bool ReadProfileName(const NoteData& note, std::string* name, std::string* key) {
  for (const ItemData& item : note.items) {
    if (!SameName(item.name, "$Name") || item.values.empty() || !item.values[0].IsText()) continue;
    const std::string& text = item.values[0].AsText();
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

}  // namespace

// ---------------------------------------------------------------- date-times

std::optional<DateTime> ParseDxlDateTime(std::string_view text) {
  std::size_t pos = 0;
  int year = 0, month = 0, day = 0;
  bool has_date = false, has_time = false;
  if (Digits(text, 0, 8, &day)) {
    year = day / 10000;
    month = (day / 100) % 100;
    day = day % 100;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 100) return std::nullopt;
    has_date = true;
    pos = 8;
  }
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  if (pos < text.size() && text[pos] == 'T') {
    if (!Digits(text, pos + 1, 2, &hour) || !Digits(text, pos + 3, 2, &minute) ||
        !Digits(text, pos + 5, 2, &second)) {
      return std::nullopt;
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    pos += 7;
    if (pos < text.size() && (text[pos] == ',' || text[pos] == '.')) {
      if (!Digits(text, pos + 1, 2, &hundredths)) return std::nullopt;
      pos += 3;
    }
    has_time = true;
  }
  if (!has_date && !has_time) return std::nullopt;
  std::optional<int> offset_minutes;
  if (pos < text.size()) {
    if (text[pos] == 'Z' && pos + 1 == text.size()) {
      offset_minutes = 0;
    } else if (text[pos] == '+' || text[pos] == '-') {
      int hours = 0, minutes = 0;
      if (!Digits(text, pos + 1, 2, &hours)) return std::nullopt;
      std::size_t rest = pos + 3;
      if (rest < text.size()) {
        if (!Digits(text, rest, 2, &minutes) || rest + 2 != text.size()) return std::nullopt;
      }
      offset_minutes = (hours * 60 + minutes) * (text[pos] == '-' ? -1 : 1);
    } else {
      return std::nullopt;
    }
  }
  double time_of_day = (hour * 3600.0 + minute * 60.0 + second + hundredths / 100.0) / 86400.0;
  if (!has_date) return DateTime{time_of_day};
  long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  if (has_time && offset_minutes) {
    // Written in another zone: the same instant in this machine's local time.
    long long utc = days * 86400LL + hour * 3600LL + minute * 60LL + second -
                    static_cast<long long>(*offset_minutes) * 60LL;
    if (std::optional<long> offset = LocalOffsetAt(utc)) {
      // The local civil time of the instant: its UTC fields moved by the offset.
      long long local = utc + *offset;
      long long local_days = (local >= 0 ? local : local - 86399) / 86400;
      long long seconds = local - local_days * 86400;
      DateTime value{static_cast<double>(local_days + kSerialOf1970) +
                     static_cast<double>(seconds) / 86400.0};
      value.serial += hundredths / 100.0 / 86400.0;
      return value;
    }
  }
  return DateTime{static_cast<double>(days + kSerialOf1970) + time_of_day};
}

std::string FormatDxlDateTime(DateTime value) {
  double serial = value.serial;
  long long days = static_cast<long long>(std::floor(serial));
  double fraction = serial - static_cast<double>(days);
  long long centis = std::llround(fraction * 8640000.0);
  if (centis >= 8640000) {
    centis -= 8640000;
    ++days;
  }
  int hour = static_cast<int>(centis / 360000);
  int minute = static_cast<int>(centis / 6000 % 60);
  int second = static_cast<int>(centis / 100 % 60);
  int hundredths = static_cast<int>(centis % 100);
  char time_text[32];
  std::snprintf(time_text, sizeof time_text, "T%02d%02d%02d,%02d", hour, minute, second,
                hundredths);
  if (days == 0) return time_text;
  // Civil date of the serial (days since 1899-12-30).
  long long z = days - kSerialOf1970 + 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long year = static_cast<long long>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  unsigned day = doy - (153 * mp + 2) / 5 + 1;
  unsigned month = mp < 10 ? mp + 3 : mp - 9;
  year += month <= 2;
  char date_text[32];
  std::snprintf(date_text, sizeof date_text, "%04lld%02u%02u", year, month, day);
  if (centis == 0) return date_text;
  std::tm tm{};
  tm.tm_year = static_cast<int>(year - 1900);
  tm.tm_mon = static_cast<int>(month - 1);
  tm.tm_mday = static_cast<int>(day);
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  std::string result = std::string(date_text) + time_text;
  if (std::mktime(&tm) != static_cast<std::time_t>(-1)) {
    long offset = tm.tm_gmtoff / 60;
    char zone[48];
    char sign = offset < 0 ? '-' : '+';
    offset = offset < 0 ? -offset : offset;
    if (offset % 60 == 0) {
      std::snprintf(zone, sizeof zone, "%c%02ld", sign, offset / 60);
    } else {
      std::snprintf(zone, sizeof zone, "%c%02ld%02ld", sign, offset / 60, offset % 60);
    }
    result += zone;
  }
  return result;
}

// ---------------------------------------------------------------- model lookups

const NoteData* DatabaseData::FindDocument(std::string_view unid) const {
  // Universal IDs are kept in upper case; most callers already give them so.
  bool upper = std::none_of(unid.begin(), unid.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  auto found = upper ? document_by_unid.find(unid) : document_by_unid.find(Upper(unid));
  return found == document_by_unid.end() ? nullptr : &notes[found->second];
}

const NoteData* DatabaseData::FindNoteById(std::string_view note_id) const {
  std::string wanted = Lower(note_id);
  while (wanted.size() > 1 && wanted[0] == '0') wanted.erase(0, 1);
  for (const NoteData& note : notes) {
    std::string id = note.note_id;
    while (id.size() > 1 && id[0] == '0') id.erase(0, 1);
    if (!id.empty() && id == wanted) return &note;
  }
  return nullptr;
}

const NoteData* DatabaseData::FindProfile(std::string_view name, std::string_view key) const {
  for (std::size_t index : profiles) {
    const NoteData& note = notes[index];
    if (SameName(note.profile_name, name) && SameName(note.profile_key, key)) return &note;
  }
  return nullptr;
}

const ViewData* DatabaseData::FindView(std::string_view name) const {
  std::string wanted = TrimBlanks(name);
  for (const ViewData& view : views) {
    for (const std::string& candidate : view.names) {
      if (SameName(candidate, wanted)) return &view;
    }
  }
  return nullptr;
}

const FormData* DatabaseData::FindForm(std::string_view name) const {
  std::string wanted = TrimBlanks(name);
  for (const FormData& form : forms) {
    for (const std::string& candidate : form.names) {
      if (SameName(candidate, wanted)) return &form;
    }
  }
  return nullptr;
}

pugi::xml_node DatabaseData::FindOutline(std::string_view name) const {
  for (pugi::xml_node outline : Root().children("outline")) {
    for (const std::string& candidate : DesignNames(outline.attribute("name").value())) {
      if (SameName(candidate, name)) return outline;
    }
  }
  return {};
}

// ---------------------------------------------------------------- loading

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
  for (pugi::xml_node item : note.children("item")) items.push_back(ParseItem(context, item));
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
  std::size_t elements = 0;
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) ++elements;
  data->notes.reserve(elements);
  data->document_by_unid.reserve(elements);
  for (pugi::xml_node child : root.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view name = child.name();
    if (name.find(':') != std::string_view::npos) continue;  // another namespace: kept as it is
    if (!known.count(name))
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
      note.items.reserve(8);
      for (pugi::xml_node item : child.children("item"))
        note.items.push_back(ParseItem(context, item));
      note.kind = NoteKind::kDocument;
      if (name == "profiledocument") {
        note.kind = NoteKind::kProfile;
        note.profile_name = child.attribute("name").value();
        note.profile_key = child.attribute("key").value();
        if (note.profile_name.empty())
          Bad(file, context.Line(child), "a profile document without a name");
      } else if (ReadProfileName(note, &note.profile_name, &note.profile_key)) {
        note.kind = NoteKind::kProfile;
      }
      if (note.kind == NoteKind::kDocument) {
        if (std::string form = child.attribute("form").value(); !form.empty()) {
          bool has_form =
              std::any_of(note.items.begin(), note.items.end(),
                          [](const ItemData& item) { return SameName(item.name, "Form"); });
          if (!has_form) {
            ItemData item;
            item.name = "Form";
            item.type = notes_item_type::kText;
            item.summary = true;
            item.values = OneValue(Value(form));
            item.from_form_attribute = true;
            note.items.insert(note.items.begin(), std::move(item));
          }
        }
        if (note.unid.empty()) Bad(file, context.Line(child), "a document without a universal ID");
        auto [where, inserted] = data->document_by_unid.emplace(note.unid, data->notes.size());
        if (!inserted) {
          Bad(file, context.Line(child), "a second document with the universal ID " + note.unid);
        }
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

// ---------------------------------------------------------------- writing

namespace {

void AppendValue(pugi::xml_node parent, const char* kind, const Value& value) {
  pugi::xml_node node = parent.append_child(kind);
  std::string text;
  switch (value.Kind()) {
    case ValueKind::kEmpty:
      break;
    case ValueKind::kBool:
      text = value.AsBool() ? "1" : "0";
      break;
    case ValueKind::kInteger:
      text = std::to_string(value.AsInteger());
      break;
    case ValueKind::kNumber: {
      std::ostringstream out;
      out.imbue(std::locale::classic());
      out.precision(15);
      out << value.AsNumber();
      text = out.str();
      break;
    }
    case ValueKind::kDate:
      text = FormatDxlDateTime(value.AsDate());
      break;
    case ValueKind::kText:
      text = value.AsText();
      break;
  }
  node.text().set(text.c_str());
}

void AppendItem(pugi::xml_node parent, const ItemData& item) {
  if (item.node) {
    parent.append_copy(item.node);
    return;
  }
  pugi::xml_node node = parent.append_child("item");
  node.append_attribute("name") = item.name.c_str();
  if (item.summary) node.append_attribute("summary") = "true";
  if (item.type == notes_item_type::kNames) node.append_attribute("names") = "true";
  if (item.type == notes_item_type::kReaders) node.append_attribute("readers") = "true";
  if (item.type == notes_item_type::kAuthors) node.append_attribute("authors") = "true";
  if (item.type == notes_item_type::kRichText) {
    pugi::xml_node rich = node.append_child("richtext");
    if (item.rich) {
      for (const std::string& paragraph : item.rich->paragraphs) {
        pugi::xml_node par = rich.append_child("par");
        std::size_t start = 0;
        while (true) {
          std::size_t brk = paragraph.find("\r\n", start);
          std::string piece =
              paragraph.substr(start, brk == std::string::npos ? std::string::npos : brk - start);
          if (!piece.empty()) par.append_child(pugi::node_pcdata).set_value(piece.c_str());
          if (brk == std::string::npos) break;
          par.append_child("break");
          start = brk + 2;
        }
      }
    }
    return;
  }
  if (item.type == notes_item_type::kAttachment && item.file) {
    pugi::xml_node file = node.append_child("object").append_child("file");
    file.append_attribute("hosttype") = "msdos";
    file.append_attribute("compression") = "none";
    file.append_attribute("flags") = "storedindoc";
    file.append_attribute("name") = item.file->name.c_str();
    std::string bytes = AttachmentBytes(*item.file);
    std::string base64(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL),
                       '\0');
    sodium_bin2base64(base64.data(), base64.size(),
                      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    base64.resize(std::strlen(base64.c_str()));
    file.append_child("filedata").text().set(base64.c_str());
    return;
  }
  bool all_numbers = !item.values.empty(), all_dates = !item.values.empty();
  for (const Value& value : item.values) {
    all_numbers = all_numbers && value.IsNumberValue();
    all_dates = all_dates && value.IsDateValue();
  }
  const char* scalar = all_numbers ? "number" : all_dates ? "datetime" : "text";
  if (item.values.size() == 1) {
    AppendValue(node, scalar, item.values[0]);
  } else {
    std::string list_name = std::string(scalar) + "list";
    pugi::xml_node list = node.append_child(list_name.c_str());
    for (const Value& value : item.values) {
      AppendValue(list, scalar, value);
    }
  }
}

}  // namespace

pugi::xml_node AppendNote(pugi::xml_node parent, const NoteData& note,
                          const std::vector<ItemData>& items) {
  pugi::xml_node node;
  // A note whose items are all as loaded is copied whole, in its own order.
  bool unchanged = false;
  if (note.node) {
    std::size_t loaded_items = 0, kept = 0;
    for (pugi::xml_node item : note.node.children("item")) {
      (void)item;
      ++loaded_items;
    }
    for (const ItemData& item : items) kept += item.node || item.from_form_attribute ? 1 : 0;
    std::size_t own = 0;
    for (const ItemData& item : items) own += item.from_form_attribute ? 0 : 1;
    unchanged = kept == items.size() && own == loaded_items;
  }
  if (note.node && unchanged) {
    node = parent.append_copy(note.node);
  } else if (note.node) {
    node = parent.append_copy(note.node);
    while (pugi::xml_node item = node.child("item")) node.remove_child(item);
  } else {
    node = parent.append_child(note.element.empty() ? "document" : note.element.c_str());
    pugi::xml_node info = node.append_child("noteinfo");
    info.append_attribute("noteid") = note.note_id.c_str();
    info.append_attribute("unid") = note.unid.c_str();
    info.append_attribute("sequence") = "1";
    info.append_child("created")
        .append_child("datetime")
        .text()
        .set(FormatDxlDateTime(note.created).c_str());
    info.append_child("modified")
        .append_child("datetime")
        .text()
        .set(FormatDxlDateTime(note.modified).c_str());
  }
  pugi::xml_node info = node.child("noteinfo");
  if (!info) info = node.prepend_child("noteinfo");
  if (!info.attribute("unid")) info.append_attribute("unid");
  info.attribute("unid").set_value(note.unid.c_str());
  if (!info.attribute("noteid")) info.append_attribute("noteid");
  info.attribute("noteid").set_value(note.note_id.c_str());
  if (note.kind == NoteKind::kProfile && std::string_view(node.name()) == "profiledocument") {
    if (!node.attribute("name")) node.append_attribute("name");
    node.attribute("name").set_value(note.profile_name.c_str());
  }
  for (const ItemData& item : items) {
    if (unchanged) break;
    if (item.from_form_attribute || SameName(item.name, "Form")) {
      if (std::string_view(node.name()) == "document") {
        if (!node.attribute("form")) node.append_attribute("form");
        node.attribute("form").set_value(
            !item.values.empty() && item.values[0].IsText() ? item.values[0].AsText().c_str() : "");
      }
      if (item.from_form_attribute) continue;
    }
    AppendItem(node, item);
  }
  return node;
}

std::string SaveDxl(const pugi::xml_document& xml) {
  std::ostringstream out;
  xml.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

std::string AttachmentBytes(const Attachment& attachment) {
  if (attachment.in_memory) return attachment.decoded_bytes;
  std::string_view base64 = attachment.filedata.text().get();
  std::string bytes(base64.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), base64.data(),
                        base64.size(), " \t\r\n", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw AutomationError(notes_error::kGeneral,
                          "Notes error: the attachment " + attachment.name + " is damaged");
  }
  bytes.resize(length);
  return bytes;
}

std::string NewUniversalId() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static const char* digits = "0123456789ABCDEF";
  std::string id(32, '0');
  for (char& c : id) c = digits[random() % 16];
  return id;
}

std::string NewReplicaId() { return NewUniversalId().substr(0, 16); }

void EnsureFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    throw AutomationError(error_number::kPathNotFound,
                          "Cannot create the folder " + folder.string() + ": " + error.message());
  }
}

}  // namespace rv::notes
