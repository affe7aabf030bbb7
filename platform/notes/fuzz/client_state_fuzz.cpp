// Any bytes as client.xml: a client state or a clear automation error, and
// what reads back must write the same again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/notes/client_state.h"
#include "shared/automation_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  rv::notes::ClientState state;
  try {
    state = rv::notes::ParseClientState(text, "client.xml");
  } catch (const rv::AutomationError&) {
    return 0;
  }
  std::string written = rv::notes::ClientStateXml(state);
  rv::notes::ClientState again = rv::notes::ParseClientState(written, "written.xml");
  if (rv::notes::ClientStateXml(again) != written) std::abort();
  return 0;
}
