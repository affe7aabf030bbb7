#pragma once

// What the object files share: the error of a failed call and the context a formula runs in.

#include <string>

#include "platform/notes/formula/formula.h"
#include "platform/notes/store.h"
#include "shared/automation_error.h"

namespace rv::notes {

[[noreturn]] inline void NotesFail(long number, const std::string& text) {
  throw AutomationError(number, "Notes error: " + text);
}

// The context a formula runs in: the document (may be null), the user, and the
// store's clock, locale and notes.ini environment.
formula::EvaluationContext ContextFor(Store& store, formula::FormulaDocument* document,
                                      const std::string& user);

}  // namespace rv::notes
