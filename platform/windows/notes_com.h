#pragma once

// The Notes objects over IDispatch: the OLE objects of the running client
// ("Notes.NotesSession", "Notes.NotesUIWorkspace") and the Domino objects
// ("Lotus.NotesSession"), each operation one call by name. Both bindings
// share the object classes; each counts its own calls.

#include <memory>
#include <string>
#include <vector>

#include "platform/bridge/member_names.h"
#include "platform/windows/dispatch.h"
#include "shared/notes_component.h"

namespace rv::win {

// The Notes automation object of a ProgID over a created IDispatch.
// `prog_id` is one of the three the component knows.
std::shared_ptr<NotesAutomationObject> WrapNotesObject(const std::string& prog_id,
                                                       ComObject object);

// The object names (type, member) the Notes bindings call, for the probe.
using bridge::MemberName;
using bridge::NotesMemberNames;

}  // namespace rv::win
