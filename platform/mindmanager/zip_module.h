#pragma once

// What the map layer hands the ZIP module and gets back. The module (zip/,
// a shared object of its own) holds everything that needs minizip, so
// minizip and zlib are loaded with the first map a program reads or writes. Both sides are built
// together from this header; nothing throws across it.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mindmanager/mmap_archive.h"

namespace rv::mm {

enum class ZipStatus {
  kOk,
  kDamaged,       // no sound map archive; ZipContent::why says what
  kCannotBuild,   // minizip could not build the archive
  kWriterFailed,  // the Document.xml writer threw; `failure` holds it
  kSizeChanged,   // the writer put other than the size it was built with
  kOutOfMemory,
};

struct ZipContent {
  std::string document_xml;
  std::vector<ArchiveEntry> entries;  // every entry except Document.xml, in order
  std::string why;                    // with kDamaged
};

struct ZipFunctions {
  int abi = 0;
  // Reads a ZIP from memory, with the archive limits of mmap_archive.h.
  ZipStatus (*read)(std::string_view zip_bytes, ZipContent* out) noexcept = nullptr;
  // Builds the ZIP: Document.xml first (from `document_xml`, or from
  // `streamed` when given, `streamed_size` bytes), then `entries`.
  ZipStatus (*build)(std::string_view document_xml, std::uint64_t streamed_size,
                     const MmapArchive::DocumentXmlWriter* streamed,
                     const std::vector<ArchiveEntry>& entries, std::string* out,
                     std::exception_ptr* failure) noexcept = nullptr;
};

// Raised whenever ZipContent, ZipFunctions or what they use change shape.
inline constexpr int kZipAbi = 1;
// The module's one exported symbol: `const void* rv_mm_zip_functions()`,
// which gives its ZipFunctions.
inline constexpr const char* kZipEntryPoint = "rv_mm_zip_functions";

}  // namespace rv::mm
