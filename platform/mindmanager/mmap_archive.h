#pragma once

// The ZIP container of a .mmap file: Document.xml plus whatever else the map
// carries (bin/ files, a preview, schema copies), kept byte for byte.

#include <cstddef>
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
  // The same with this Document.xml, given in consecutive parts, in place of
  // the one held: a map being saved writes its tree once, in blocks that go
  // into the archive as they are, never joined into one string.
  std::string ToBytesWith(const std::vector<std::string>& document_xml_parts) const;

  const std::string& DocumentXml() const { return document_xml_; }
  void SetDocumentXml(std::string xml) { document_xml_ = std::move(xml); }
  const std::vector<ArchiveEntry>& Entries() const { return entries_; }

  // An entry other than Document.xml; nullptr when absent.
  const ArchiveEntry* Find(std::string_view name) const;
  void Put(const std::string& name, std::string bytes);
  void Remove(std::string_view name);

 private:
  std::string Build(const std::vector<std::string_view>& document_xml_parts) const;

  std::string document_xml_;
  std::vector<ArchiveEntry> entries_;  // every entry except Document.xml
};

}  // namespace rv::mm
