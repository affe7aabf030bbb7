#include "linker/placeholders.h"

#include <climits>  // INT_MAX
#include <optional>
#include <string_view>
#include <vector>

#include "linker/attachments.h"
#include "linker/automation_objects.h"
#include "linker/linker_context.h"
#include "linker/templates.h"
#include "shared/automation_error.h"
#include "shared/files.h"
#include "shared/mindmanager_component.h"
#include "shared/platform.h"
#include "shared/settings.h"
#include "shared/value.h"

namespace rv {
namespace {

constexpr const char* kCrLf = "\r\n";

// Selector of field 1: -1 for "C", n for a whole number, nullopt otherwise.
std::optional<int> ParseSelector(const std::string& field) {
  if (field == "C") return -1;
  std::string digits = Trim(field);
  if (digits.empty()) return std::nullopt;
  long long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    // Beyond the map's depth every count means the same: clamp.
    n = n >= INT_MAX ? INT_MAX : n * 10 + (c - '0');
  }
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

std::string DateOrEmpty(const std::optional<DateTime>& date, const Locale& locale) {
  return date ? DateText(*date, locale) : "";
}

// The file base + extension, written with the text and one CR LF.
std::string WriteExportText(LinkerContext& context, const std::shared_ptr<MindManagerTopic>& topic,
                            const std::string& extension, const std::string& text) {
  std::string path = ExportFileBase(context, topic) + extension;
  WriteFileBytes(path, text + kCrLf);
  return path;
}

// Kind M: a map value of the selected topic; nullopt for an unknown name.
std::optional<std::string> MapValue(LinkerContext& context, const std::string& name,
                                    const std::shared_ptr<MindManagerTopic>& selected) {
  MindManagerTopic& topic = *Required(selected);
  const Locale& locale = context.locale();
  std::string key = UpperCase(name);
  if (key == "GUID") return topic.Guid();
  if (key == "SUBJECT") return topic.Text();
  if (key == "OUTLINE") return topic.OutlineText();
  if (key == "STARTDATE") return DateOrEmpty(Required(topic.Task())->StartDate(), locale);
  if (key == "DUEDATE") return DateOrEmpty(Required(topic.Task())->DueDate(), locale);
  if (key == "PRIORITY") return std::to_string(Required(topic.Task())->Priority());
  if (key == "COMPLETE") return std::to_string(Required(topic.Task())->Complete());
  if (key == "RESOURCES") return Required(topic.Task())->Resources();
  if (key == "CATEGORIES") return Required(topic.Task())->Categories();
  if (key == "HYPERLINK") {
    std::shared_ptr<MindManagerHyperlink> link = topic.HasHyperlink() ? topic.Hyperlink() : nullptr;
    return link ? link->Address() : "";
  }
  if (key == "BOOKMARK") {
    std::string bookmark = topic.BookmarkName();
    return bookmark.empty() ? topic.Guid() : bookmark;
  }
  if (key == "MAILADDRESS") {
    std::shared_ptr<MindManagerHyperlink> link = topic.HasHyperlink() ? topic.Hyperlink() : nullptr;
    std::string address = link ? link->Address() : "";
    if (address.rfind("mailto:", 0) != 0) return "";
    address.erase(0, 7);
    return address.substr(0, address.find('?'));
  }
  if (key == "NOTES") return Required(topic.Notes())->Text();
  if (key == "NOTESHTML") return Required(topic.Notes())->Xhtml();
  if (key == "NOTESXHTML") {
    return WriteExportText(context, selected, "html", Required(topic.Notes())->Xhtml());
  }
  if (key == "NOTESRTF") {
    return WriteExportText(context, selected, "rtf", Required(topic.Notes())->Rtf());
  }
  if (key == "MAPJPEG") {
    std::string path = ExportFileBase(context, selected) + "jpg";
    std::shared_ptr<MindManagerImageExporter> exporter =
        Required(Required(topic.Document())->ImageExporter());
    exporter->SetStartTopic(selected);
    exporter->Export(path);
    return path;
  }
  return std::nullopt;
}

// Kind D: data of the current topic's map.
std::optional<std::string> DocumentValue(const std::string& name,
                                         const std::shared_ptr<MindManagerTopic>& topic) {
  std::shared_ptr<MindManagerDocument> map_object = Required(Required(topic)->Document());
  MindManagerDocument& map = *map_object;
  std::string key = UpperCase(name);
  if (key == "PATH") return map.Path();
  if (key == "NAME") return map.Name();
  if (key == "FULLNAME") return map.Path().empty() ? "" : map.FullName();
  if (key == "AUTHOR") return map.Author();
  if (key == "SUBJECT") return map.Subject();
  if (key == "VERSION") return std::to_string(map.VersionNumber());
  return std::nullopt;
}

// Kind G: a value of the pen-input form, kept in the user's registry.
std::string PenInputValue(LinkerContext& context, const std::string& name) {
  if (!context.settings.TabletPC || context.platform.registry == nullptr) return "";
  std::string key = UpperCase(name);
  Value stored("");
  QueryValue(context.registry(), Hive::kCurrentUser, kKestrelKey, key, stored);
  if (key == "RVSTARTDATE" || key == "RVENDDATE" || key == "RVSTARTTIME" || key == "RVENDTIME") {
    if (!IsDate(stored, context.locale())) return "";
    return ToText(Value(ToDate(stored, context.locale())), context.locale());
  }
  return ToText(stored, context.locale());
}

// One code without its walk; nullopt when it is not recognized.
std::optional<std::string> KindValue(LinkerContext& context, int selector, char kind,
                                     const std::string& name, const std::string& walk,
                                     const std::string& separator,
                                     const std::shared_ptr<MindManagerTopic>& topic) {
  switch (kind) {
    case 'M':
      return MapValue(context, name, SelectTopic(topic, selector));
    case 'P':
      return AncestorPath(context, topic, selector, name, walk, separator);
    case 'B': {
      std::shared_ptr<MindManagerTopic> selected = SelectTopic(topic, selector);
      std::shared_ptr<MindManagerPropertyContainer> container =
          Required(Required(selected)->PropertyContainer());
      if (container->Kind() != MindManagerPropertyContainer::kPropertyTable) return std::nullopt;
      return Required(container->Table())->Value(name);
    }
    case 'J': {
      // Reading must not leave an empty namespace behind on the topic.
      std::shared_ptr<MindManagerTopic> selected_object = Required(SelectTopic(topic, selector));
      MindManagerTopic& selected = *selected_object;
      if (!selected.HasAttributes(context.LinkNamespace)) return "";
      return Required(selected.Attributes(context.LinkNamespace))->Get(name);
    }
    case 'A': {
      std::shared_ptr<MindManagerTopic> selected_object = Required(SelectTopic(topic, selector));
      MindManagerTopic& selected = *selected_object;
      if (!selected.HasAttributes(context.LinkNamespace)) return std::nullopt;
      return Required(selected.Attributes(context.LinkNamespace))->Get(name);
    }
    case 'C': {
      std::shared_ptr<MindManagerDocument> map_object =
          Required(Required(SelectTopic(topic, selector))->Document());
      MindManagerDocument& map = *map_object;
      if (!map.HasAttributes(context.LinkNamespace)) return std::nullopt;
      return Required(map.Attributes(context.LinkNamespace))->Get(name);
    }
    case 'D':
      return DocumentValue(name, topic);
    case 'Z':
      return context.ui().InputBox(name, context.msgTitle, "");
    case 'G':
      return PenInputValue(context, name);
    default:
      return std::nullopt;
  }
}

struct Code {
  int selector = 0;
  char kind = 0;
  std::string name;
  std::string walk;
  std::string separator;
};

std::optional<Code> ParseCode(const std::string& code) {
  std::optional<int> selector = ParseSelector(DescriptorField(code, ".", 1));
  if (!selector) return std::nullopt;
  std::string kind = DescriptorField(code, ".", 2);
  if (kind.size() != 1) return std::nullopt;
  Code parsed;
  parsed.selector = *selector;
  parsed.kind = kind[0];
  parsed.name = DescriptorField(code, ".", 3);
  parsed.walk = DescriptorField(code, ".", 4);
  parsed.separator = DescriptorField(code, ".", 5);
  if (parsed.separator.empty()) parsed.separator = ",";
  return parsed;
}

// The subtree walk; nullopt when the code is recognized for no topic.
std::optional<std::string> CollectSubtree(LinkerContext& context, char kind,
                                          const std::string& name, const std::string& separator,
                                          const std::shared_ptr<MindManagerTopic>& start) {
  std::string result;
  bool recognized = false;
  // Pre-order with an explicit stack: deep maps cost heap, not stack.
  std::vector<std::shared_ptr<MindManagerTopic>> pending{Required(start)};
  while (!pending.empty()) {
    std::shared_ptr<MindManagerTopic> topic = std::move(pending.back());
    pending.pop_back();
    std::optional<std::string> value = KindValue(context, 0, kind, name, "", ",", topic);
    if (value) {
      recognized = true;
      if (!value->empty()) {
        if (!result.empty()) result += separator;
        result += *value;
      }
    }
    for (int i = topic->SubTopicCount(); i >= 1; --i)
      pending.push_back(Required(topic->SubTopic(i)));
  }
  if (!recognized) return std::nullopt;
  return result;
}

}  // namespace

std::string ExpandPlaceholders(LinkerContext& context, const std::string& text,
                               const std::shared_ptr<MindManagerTopic>& topic) {
  // The expansion of "after" is done in a loop, not by recursion, so that a
  // text with many placeholders costs no stack.
  std::string result;
  std::string_view rest = text;
  while (true) {
    std::size_t open = rest.find('%');
    if (open == std::string_view::npos) break;
    std::size_t close = rest.find('%', open + 1);
    if (close == std::string_view::npos || close == open + 1) break;
    std::string code(rest.substr(open + 1, close - open - 1));
    std::string value = TopicValue(context, code, topic);
    result.append(rest.substr(0, open));
    if (value != code) {
      result += value;
      rest.remove_prefix(close + 1);
    } else {
      // Not recognized: the "%" stays and the scan restarts at the code.
      result += '%';
      rest.remove_prefix(open + 1);
    }
  }
  result.append(rest);
  return result;
}

std::string TopicValue(LinkerContext& context, const std::string& code,
                       const std::shared_ptr<MindManagerTopic>& topic) {
  std::optional<Code> parsed = ParseCode(code);
  if (!parsed) return code;
  std::optional<std::string> value;
  if (parsed->walk == "M") {
    value = CollectSubtree(context, parsed->kind, parsed->name, parsed->separator,
                           SelectTopic(topic, parsed->selector));
  } else {
    value = KindValue(context, parsed->selector, parsed->kind, parsed->name, parsed->walk,
                      parsed->separator, topic);
  }
  return value ? *value : code;
}

std::shared_ptr<MindManagerTopic> SelectTopic(const std::shared_ptr<MindManagerTopic>& topic,
                                              int selector) {
  if (selector < 0) return Required(Required(Required(topic)->Document())->CentralTopic());
  std::shared_ptr<MindManagerTopic> selected = Required(topic);
  for (int i = 0; i < selector; ++i) {
    std::shared_ptr<MindManagerTopic> parent = selected->Parent();
    if (!parent) break;
    selected = std::move(parent);
  }
  return selected;
}

std::string AncestorPath(LinkerContext& context, const std::shared_ptr<MindManagerTopic>& topic,
                         int levels, const std::string& name, const std::string& leave_out,
                         const std::string& separator) {
  if (levels < 0) levels = 9999;
  std::string key = UpperCase(name);
  std::vector<std::string> entries(1);
  std::shared_ptr<MindManagerTopic> current = Required(topic);
  for (int i = 0; i < levels; ++i) {
    std::shared_ptr<MindManagerTopic> parent = current->Parent();
    if (!parent) break;
    current = std::move(parent);
    std::string value;
    if (key == "SUBJECT") value = current->Text();
    if (key == "RESOURCES") value = Required(current->Task())->Resources();
    if (key == "CATEGORIES") value = Required(current->Task())->Categories();
    // An empty first entry is taken over by the next value.
    if (!entries.front().empty()) {
      entries.push_back(std::move(value));
    } else {
      entries.front() = std::move(value);
    }
  }
  double k = 0;
  if (Value count(leave_out); !leave_out.empty() && IsNumeric(count, context.locale())) {
    k = IntegerPart(ToNumber(count, context.locale()));
  }
  const double last = static_cast<double>(entries.size()) - 1 - (k > 0 ? k : 0);
  if (last < 0) return "";
  std::string result;
  for (auto i = static_cast<std::size_t>(last) + 1; i-- > 0;) {
    result += entries[i];
    if (i > 0) result += separator;
  }
  return result;
}

std::string SubtreeValues(LinkerContext& context, const std::string& kind, const std::string& name,
                          const std::string& separator,
                          const std::shared_ptr<MindManagerTopic>& start) {
  std::string code = "0." + kind + "." + name;
  if (kind.size() != 1) return code;
  std::optional<std::string> value = CollectSubtree(context, kind[0], name, separator, start);
  return value ? *value : code;
}

std::string ExportFileBase(LinkerContext& context, const std::shared_ptr<MindManagerTopic>& topic) {
  std::shared_ptr<MindManagerDocument> map_object = Required(Required(topic)->Document());
  MindManagerDocument& map = *map_object;
  // An unsaved map's name is any text: it never leads outside TEMP.
  std::string name = ReducedFileName(map.Name(), "map name");
  if (map.FullName() != map.Name()) {
    name.resize(name.size() >= 4 ? name.size() - 4 : 0);
  } else {
    name += ".";
  }
  return TempDirectory(context) + name;
}

}  // namespace rv
