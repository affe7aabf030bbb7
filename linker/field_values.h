#pragma once

// Values of Notes documents turned into text for the map: a document's topic
// title, the text of the items a list of field names names, the localized
// status and importance of a task, and lists of person names. None of them
// catches errors: a failing Notes call passes to the caller.

#include <string>

#include "shared/value.h"

namespace rv {

struct SharedContext;
class NotesDocument;

// "RavelinSubject", "Subject", "FormTitle", a person's name, or the form
// and the universal ID.
std::string DocumentTopicTitle(SharedContext& context, NotesDocument& document);

// A conversion applied to each value of a document before values are joined.
using ValueTextFilter = std::string (*)(const std::string& text);

// The text of the first ","-separated alternative (item names joined by "+")
// that yields any text; values and rich text paragraphs joined by `separator`.
// With `each`, every value and every rich text paragraph is converted on its
// own first, so that the separator is never converted.
std::string FieldText(SharedContext& context, const std::string& field_names,
                      const std::string& separator, NotesDocument& document,
                      ValueTextFilter each = nullptr);

// "CURRENTUSER", "DUESTATE" or "IMPORTANCE" (case and blanks ignored); ""
// for any other code. The status and importance are compared as numbers and
// fail for a value that is none.
std::string SpecialFieldValue(SharedContext& context, const std::string& code,
                              const std::string& separator, NotesDocument& document);

// The names of the ";"-separated items (at most 21; "" means the standard
// addressee items), formatted by ResName and joined by ",".
std::string RecipientNames(SharedContext& context, NotesDocument& document,
                           const std::string& item_list);

// One name or a list of names, formatted by ResName and joined by ",".
std::string FormatNames(SharedContext& context, const ValueList& names);
std::string FormatNames(SharedContext& context, const Value& name);

// The standard addressee items, in the order they are read.
inline constexpr const char* kStandardAddresseeItems =
    "AssignedTo;OptionalAssignedTo;FYIAssignedTo;RequiredAttendees;OptionalAttendees;"
    "FYIAttendees;SendTo;CopyTo;BlindCopyTo";
inline constexpr int kMaxRecipientItems = 21;

}  // namespace rv
