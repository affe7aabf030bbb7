#include "linker/field_values.h"

#include <cstdint>

#include "shared/automation_error.h"
#include "shared/context.h"
#include "shared/helpers.h"
#include "shared/notes_component.h"

namespace rv {
namespace {

constexpr const char* kCrLf = "\r\n";

// Notes gives a missing item as one empty text; an empty result list reads
// the same way.
Value FirstValue(const ValueList& values) { return values.empty() ? Value("") : values.front(); }

std::string FirstText(SharedContext& context, NotesDocument& document, const std::string& item) {
  return Trim(ToText(FirstValue(document.GetItemValue(item)), context.locale()));
}

NotesSession& OleSession(SharedContext& context) {
  if (!context.notes.ole_session) {
    throw AutomationError(error_number::kObjectRequired, "Object required");
  }
  return *context.notes.ole_session;
}

std::string FormatName(SharedContext& context, const std::string& name) {
  std::shared_ptr<NotesName> notes_name = OleSession(context).CreateName(name);
  if (!notes_name) throw AutomationError(error_number::kObjectRequired, "Object required");
  const std::string& format = context.settings.ResName;
  if (format == "C") return notes_name->Canonical();
  if (format == "CN") return notes_name->Common();
  return notes_name->Abbreviated();
}

void AppendJoined(std::string& result, const std::string& separator, const std::string& text) {
  if (!result.empty()) result += separator;
  result += text;
}

// Each CR LF-separated line of a rich text converted on its own.
std::string ConvertLines(const std::string& text, ValueTextFilter each) {
  std::string result;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(kCrLf, start);
    result += each(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    result += kCrLf;
    start = end + 2;
  }
  return result;
}

struct StatusText {
  double key;
  const char* german;
  const char* french;
  const char* english;
};

// A null text is a row the language does not have: its "other" row applies.
constexpr StatusText kDueStates[] = {
    {0, "Überfällig", "Manquée", "Overdue"},
    {2, "Nicht begonnen", "Pas commencée", "Not Started"},
    {8, "Zurückgewiesen", "Refusée", "Rejected"},
    {9, "Abgeschlossen", "Terminée", "Complete"},
    {10, nullptr, "Action annulée", nullptr},
};
constexpr StatusText kDueStateOther = {0, "In Arbeit", "En cours", "In Progress"};

constexpr StatusText kImportances[] = {
    {0, "", "", ""},
    {1, "Hoch", "Haute", "High"},
    {2, "Mittel", "Moyenne", "Medium"},
};
constexpr StatusText kImportanceOther = {0, "Niedrig", "Basse", "Low"};

const char* InLanguage(const StatusText& row, std::int32_t language) {
  if (language == 1031) return row.german;
  if (language == 1036) return row.french;
  return row.english;
}

template <std::size_t N>
std::string LookUpStatus(SharedContext& context, NotesDocument& document, const std::string& item,
                         const StatusText (&table)[N], const StatusText& other) {
  // Compared as a number: a value that is none (an empty item too) fails
  // the call, as a comparison with a number does.
  double number = ToNumber(FirstValue(document.GetItemValue(item)), context.locale());
  const std::int32_t language = context.settings.Language;
  for (const StatusText& row : table) {
    if (row.key != number) continue;
    if (const char* text = InLanguage(row, language)) return text;
    break;
  }
  return InLanguage(other, language);
}

}  // namespace

std::string DocumentTopicTitle(SharedContext& context, NotesDocument& document) {
  std::string title = FirstText(context, document, "RavelinSubject");
  if (title.empty()) title = FirstText(context, document, "Subject");
  if (title.empty()) title = FirstText(context, document, "FormTitle");
  if (title.empty()) {
    std::string form = ToText(FirstValue(document.GetItemValue("Form")), context.locale());
    if (UpperCase(form) == "PERSON") {
      title = Trim(FirstText(context, document, "FirstName") + " " +
                   FirstText(context, document, "LastName"));
    }
  }
  if (title.empty()) {
    title = FirstText(context, document, "Form") + ": " + document.UniversalID();
  }
  return title;
}

std::string FieldText(SharedContext& context, const std::string& field_names,
                      const std::string& separator, NotesDocument& document, ValueTextFilter each) {
  auto convert = [&](std::string text) { return each ? each(text) : text; };
  std::string result;
  for (int j = 1; result.empty(); ++j) {
    std::string alternative = GetField(field_names, ",", j);
    if (alternative.empty()) break;
    for (int k = 1;; ++k) {
      std::string name = Trim(GetField(alternative, "+", k));
      if (name.empty()) break;
      if (!document.HasItem(name)) continue;
      std::shared_ptr<NotesItem> item = document.GetFirstItem(name);
      if (!item) continue;
      if (item->Type() == notes_item_type::kRichText) {
        std::string text = item->GetFormattedText(false, 255);
        if (each) text = ConvertLines(text, each);
        if (!separator.empty()) text = ReplaceAll(text, kCrLf, separator);
        AppendJoined(result, separator, text);
      } else {
        for (const Value& value : document.GetItemValue(name)) {
          AppendJoined(result, separator, convert(ToText(value, context.locale())));
        }
      }
    }
  }
  return result;
}

std::string SpecialFieldValue(SharedContext& context, const std::string& code,
                              const std::string& /*separator*/, NotesDocument& document) {
  // Every value here is a single text, so the separator that would join a
  // list has nothing to join.
  std::string key = UpperCase(Trim(code));
  if (key == "CURRENTUSER") return OleSession(context).UserName();
  if (key == "DUESTATE")
    return LookUpStatus(context, document, "DueState", kDueStates, kDueStateOther);
  if (key == "IMPORTANCE") {
    return LookUpStatus(context, document, "Importance", kImportances, kImportanceOther);
  }
  return "";
}

std::string RecipientNames(SharedContext& context, NotesDocument& document,
                           const std::string& item_list) {
  const std::string items = item_list.empty() ? std::string(kStandardAddresseeItems) : item_list;
  std::string result;
  for (int k = 1; k <= kMaxRecipientItems; ++k) {
    std::string item = GetField(items, ";", k);
    if (item.empty()) continue;
    ValueList values = document.GetItemValue(item);
    if (ToText(FirstValue(values), context.locale()).empty()) continue;
    for (const Value& value : values) {
      AppendJoined(result, ",", FormatName(context, ToText(value, context.locale())));
    }
  }
  return result;
}

std::string FormatNames(SharedContext& context, const ValueList& names) {
  std::string result;
  bool first = true;
  for (const Value& name : names) {
    // Joined by position, not by content: an empty name keeps its place.
    if (!first) result += ",";
    result += FormatName(context, ToText(name, context.locale()));
    first = false;
  }
  return result;
}

std::string FormatNames(SharedContext& context, const Value& name) {
  return FormatName(context, ToText(name, context.locale()));
}

}  // namespace rv
