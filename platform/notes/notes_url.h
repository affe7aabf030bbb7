#pragma once

// notes:// addresses handed to the Notes client of the stand-in desktop (by
// the shell's "open"): the client finds the database by its replica ID on
// the server the address names (or locally), and makes the view, or the
// document, of the address the current one in client.xml.
//
//   notes://[server]/replica[/view[/document]][?...]
//
// The server is a common or full name, empty for a local database; the
// replica ID has 16 hexadecimal digits (a ":" after the first 8 is allowed);
// the view is named by its universal ID or by its name or alias
// (percent-encoded characters allowed); the document by its universal ID.

#include <optional>
#include <string>

#include "platform/desktop/desktop.h"

namespace rv::notes {

struct NotesAddress {
  std::string server;
  std::string replica;  // upper case, without ":"
  std::string view;     // decoded; empty for none
  std::string document;
};

// The parts of a notes:// address; nullopt with the reason when it is not
// of that form.
std::optional<NotesAddress> ParseNotesUrl(const std::string& address, std::string* reason);

// Opens the address in the client; false when the client does not run or
// the address names no database, view or document that is there. Either
// way the journal says what happened.
bool OpenNotesUrl(const desktop::DesktopPaths& desktop, const std::string& address);

}  // namespace rv::notes
