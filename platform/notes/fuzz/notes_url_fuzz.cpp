// Any text as a notes:// address: its parts or a reason, never a crash; the
// parts that come out are of the documented form.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/notes/notes_url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string address(reinterpret_cast<const char*>(data), size);
  std::string reason;
  std::optional<rv::notes::NotesAddress> parsed = rv::notes::ParseNotesUrl(address, &reason);
  if (!parsed) {
    if (reason.empty()) std::abort();
    return 0;
  }
  if (parsed->replica.size() != 16) std::abort();
  for (char c : parsed->replica) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) std::abort();
  }
  return 0;
}
