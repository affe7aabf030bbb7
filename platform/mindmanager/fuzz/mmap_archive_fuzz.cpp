// Any bytes as the ZIP of a .mmap: an archive or a clear automation error;
// an archive that reads writes out as one that reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/mindmanager/mmap_archive.h"
#include "shared/automation_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  rv::mm::MmapArchive archive;
  try {
    archive = rv::mm::MmapArchive::FromBytes(bytes);
  } catch (const rv::AutomationError&) {
    return 0;
  }
  rv::mm::MmapArchive again = rv::mm::MmapArchive::FromBytes(archive.ToBytes());
  if (again.DocumentXml() != archive.DocumentXml() ||
      again.Entries().size() != archive.Entries().size()) {
    std::abort();
  }
  for (std::size_t i = 0; i < archive.Entries().size(); ++i) {
    if (again.Entries()[i].name != archive.Entries()[i].name ||
        again.Entries()[i].bytes != archive.Entries()[i].bytes) {
      std::abort();
    }
  }
  return 0;
}
