// Any bytes as application.xml: a state or a clear automation error; what
// reads back writes the same again, and no number in it is past 32 bits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/mindmanager/application_state.h"
#include "shared/automation_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  rv::mm::ApplicationState state;
  try {
    state = rv::mm::ApplicationState::Parse(text);
  } catch (const rv::AutomationError&) {
    return 0;
  }
  for (const rv::mm::DocumentEntry& entry : state.documents) {
    if (entry.id < 1 || entry.id > rv::mm::kMaxDocumentId || state.next_id <= entry.id) {
      std::abort();
    }
  }
  try {
    // Handing out the next numbers either works or is refused, never wraps.
    int id = rv::mm::ApplicationState::TakeId(state.next_id);
    if (id < 1 || state.next_id != id + 1) std::abort();
  } catch (const rv::AutomationError&) {
  }
  std::string written = state.ToXml();
  if (rv::mm::ApplicationState::Parse(written).ToXml() != written) std::abort();
  return 0;
}
