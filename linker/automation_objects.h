#pragma once

// The small readers the linker's steps share: the first value or text of a
// Notes item, a value list joined into one text, and the program-wide OLE
// session. Objects the automation hands back may be absent (Nothing); where
// a step needs one, Required (shared/automation_error.h) fails the step as
// the platform does.

#include <string>

#include "shared/automation_error.h"
#include "shared/value.h"

namespace rv {

struct SharedContext;
class NotesDocument;
class NotesSession;

// The first value of a list; Notes gives a missing item as one empty text,
// and an empty list reads the same way.
Value FirstValue(const ValueList& values);
// The first value of an item as text, as it is: callers trim where a step
// says so.
std::string FirstText(SharedContext& context, NotesDocument& document, const std::string& item);
// Every value as text, `separator` between two of them.
std::string Joined(SharedContext& context, const ValueList& values, const std::string& separator);
// The program-wide OLE Notes session; AutomationError 424 "Object required"
// when there is none.
NotesSession& OleSession(SharedContext& context);

}  // namespace rv
