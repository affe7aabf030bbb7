// The DXL loader on any bytes: a database or a clear automation error, and
// what loads must write back and load again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/notes/dxl.h"
#include "shared/automation_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::shared_ptr<rv::notes::DatabaseData> database;
  try {
    database = rv::notes::LoadDxl(text, "fuzz.nsf");
  } catch (const rv::AutomationError&) {
    return 0;
  }
  for (const auto& note : database->notes) {
    for (const auto& item : note.items) {
      // Values and rich text are read on first use: they must not fail once loaded.
      (void)item.Values();
      (void)item.Rich();
      if (item.file) {
        try {
          (void)rv::notes::AttachmentBytes(*item.file);
        } catch (const rv::AutomationError&) {
        }
      }
    }
  }
  std::string saved = rv::notes::SaveDxl(database->xml);
  auto again = rv::notes::LoadDxl(saved, "fuzz.nsf");
  if (again->document_by_unid.size() != database->document_by_unid.size()) __builtin_trap();
  return 0;
}
