#include "platform/mindmanager/mmap_archive.h"

#include <algorithm>
#include <exception>
#include <new>  // bad_alloc

#include "platform/mindmanager/modules.h"
#include "platform/mindmanager/zip_module.h"
#include "shared/automation_error.h"

namespace rv::mm {
namespace {

const ZipFunctions& Zip() {
  const std::filesystem::path file = RV_ZIP_MODULE;
  const auto* functions =
      static_cast<const ZipFunctions*>(LoadModuleEntry(file, kZipEntryPoint, "ZIP"));
  if (functions->abi != kZipAbi || !functions->read || !functions->build) {
    ModuleOfAnotherBuild(file, "ZIP");
  }
  return *functions;
}

[[noreturn]] void CannotBuild(const std::string& why = "") {
  throw AutomationError(error_number::kFileAccess, "Cannot build the map archive" + why);
}

}  // namespace

MmapArchive MmapArchive::FromBytes(std::string_view zip_bytes) {
  ZipContent content;
  switch (Zip().read(zip_bytes, &content)) {
    case ZipStatus::kOk:
      break;
    case ZipStatus::kOutOfMemory:
      throw std::bad_alloc();
    case ZipStatus::kDamaged:
      throw AutomationError(error_number::kFileAccess, "The map file is damaged: " + content.why);
    default:
      throw AutomationError(error_number::kFileAccess,
                            "The map file is damaged: cannot read the archive");
  }
  MmapArchive archive;
  archive.document_xml_ = std::move(content.document_xml);
  archive.entries_ = std::move(content.entries);
  return archive;
}

std::string MmapArchive::ToBytes() const { return Build(document_xml_, 0, nullptr); }

std::string MmapArchive::ToBytesStreaming(std::uint64_t size,
                                          const DocumentXmlWriter& write) const {
  return Build({}, size, &write);
}

std::string MmapArchive::Build(std::string_view document_xml, std::uint64_t streamed_size,
                               const DocumentXmlWriter* streamed) const {
  std::string out;
  std::exception_ptr failure;
  switch (Zip().build(document_xml, streamed_size, streamed, entries_, &out, &failure)) {
    case ZipStatus::kOk:
      return out;
    case ZipStatus::kOutOfMemory:
      throw std::bad_alloc();
    case ZipStatus::kWriterFailed:
      std::rethrow_exception(failure);
    case ZipStatus::kSizeChanged:
      CannotBuild(" (Document.xml changed its size)");
    default:
      CannotBuild();
  }
}

const ArchiveEntry* MmapArchive::Find(std::string_view name) const {
  for (const ArchiveEntry& entry : entries_) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

void MmapArchive::Put(const std::string& name, std::string bytes) {
  for (ArchiveEntry& entry : entries_) {
    if (entry.name == name) {
      entry.bytes = std::move(bytes);
      return;
    }
  }
  entries_.push_back({name, std::move(bytes)});
}

void MmapArchive::Remove(std::string_view name) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const ArchiveEntry& entry) { return entry.name == name; }),
                 entries_.end());
}

}  // namespace rv::mm
