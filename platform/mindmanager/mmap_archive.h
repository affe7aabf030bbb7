#pragma once

// The ZIP container of a .mmap file: Document.xml plus whatever else the map
// carries (bin/ files, a preview, schema copies), kept byte for byte.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rv::mm {

struct ArchiveEntry {
  std::string name;  // path inside the ZIP ("bin/ab12.png"); a folder ends in "/"
  std::string bytes;
};

// Limits against hostile archives: one entry, and all entries together.
inline constexpr std::size_t kMaxEntryBytes = 256u * 1024u * 1024u;
inline constexpr std::size_t kMaxArchiveBytes = 512u * 1024u * 1024u;
inline constexpr std::size_t kMaxEntries = 100000;

class MmapArchive {
 public:
  // Reads a ZIP from memory; throws AutomationError for anything that is not
  // a sound archive (bad ZIP, CRC error, an entry above the limits, duplicate
  // names, no Document.xml).
  static MmapArchive FromBytes(std::string_view zip_bytes);
  // The ZIP bytes; Document.xml comes first, the other entries keep their order.
  std::string ToBytes() const;
  // The same with the Document.xml of `size` bytes that `write` hands to its
  // `put` in consecutive parts, in place of the one held. `write` runs on a
  // thread of its own while the archive compresses what it has put so far:
  // a map being saved never holds its XML whole. What `write` throws is
  // thrown here; a writer that puts other than `size` bytes fails the build.
  using DocumentXmlWriter = std::function<void(const std::function<void(std::string_view)>& put)>;
  std::string ToBytesStreaming(std::uint64_t size, const DocumentXmlWriter& write) const;

  const std::string& DocumentXml() const { return document_xml_; }
  void SetDocumentXml(std::string xml) { document_xml_ = std::move(xml); }
  const std::vector<ArchiveEntry>& Entries() const { return entries_; }

  // An entry other than Document.xml; nullptr when absent.
  const ArchiveEntry* Find(std::string_view name) const;
  void Put(const std::string& name, std::string bytes);
  void Remove(std::string_view name);

 private:
  // Document.xml from `streamed` when given, else from `document_xml`.
  std::string Build(std::string_view document_xml, std::uint64_t streamed_size,
                    const DocumentXmlWriter* streamed) const;

  std::string document_xml_;
  std::vector<ArchiveEntry> entries_;  // every entry except Document.xml
};

}  // namespace rv::mm
