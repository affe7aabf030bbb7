#include "linker/automation_objects.h"

#include "shared/context.h"
#include "shared/notes_component.h"

namespace rv {

Value FirstValue(const ValueList& values) { return values.empty() ? Value("") : values.front(); }

std::string FirstText(SharedContext& context, NotesDocument& document, const std::string& item) {
  return ToText(FirstValue(document.GetItemValue(item)), context.locale());
}

std::string Joined(SharedContext& context, const ValueList& values, const std::string& separator) {
  std::string result;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) result += separator;
    result += ToText(values[i], context.locale());
  }
  return result;
}

NotesSession& OleSession(SharedContext& context) { return *Required(context.notes.ole_session); }

}  // namespace rv
