#pragma once

// The Notes objects over the object bridge: every type and member of the
// Notes component that the Windows bindings call, by the names they call
// them and with their arguments as those bindings pass them, and the three
// Notes ProgIDs, created through a NotesFactory (the desktop's stand-in).

#include "platform/bridge/bridge_server.h"
#include "shared/notes_component.h"

namespace rv::bridge {

// Declares the Notes types in `registry` and adds the creators of
// "Notes.NotesSession", "Notes.NotesUIWorkspace" and "Lotus.NotesSession".
// `factory` outlives every session served with `registry`.
void RegisterNotesTypes(Registry& registry, NotesFactory& factory);

}  // namespace rv::bridge
