#include "platform/mindmanager/mmap_archive.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <set>

#include "shared/automation_error.h"

namespace rv::mm {
namespace {

constexpr const char* kDocumentEntry = "Document.xml";

[[noreturn]] void Bad(const std::string& why) {
  throw AutomationError(error_number::kFileAccess, "The map file is damaged: " + why);
}

struct ZipCloser {
  void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

MmapArchive MmapArchive::FromBytes(std::string_view zip_bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(zip_bytes.data(), zip_bytes.size(), 0, &error);
  if (!source) Bad("cannot read the archive");
  std::unique_ptr<zip_t, ZipCloser> zip(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!zip) {
    zip_source_free(source);
    std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    Bad("not a ZIP archive (" + why + ")");
  }
  zip_error_fini(&error);
  zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  if (count < 0 || static_cast<std::size_t>(count) > kMaxEntries) Bad("too many entries");
  MmapArchive archive;
  bool have_document = false;
  std::set<std::string> names;
  std::size_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE)) {
      Bad("an entry cannot be read");
    }
    std::string name = stat.name;
    if (!names.insert(name).second) Bad("the entry '" + name + "' appears twice");
    if (stat.size > kMaxEntryBytes) Bad("the entry '" + name + "' is too large");
    total += static_cast<std::size_t>(stat.size);
    if (total > kMaxArchiveBytes) Bad("the archive is too large");
    std::string bytes;
    if (!name.empty() && name.back() != '/') {
      std::unique_ptr<zip_file_t, FileCloser> file(
          zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(i), 0));
      if (!file) Bad("the entry '" + name + "' cannot be opened");
      bytes.resize(static_cast<std::size_t>(stat.size));
      std::size_t have = 0;
      while (have < bytes.size()) {
        zip_int64_t got = zip_fread(file.get(), bytes.data() + have, bytes.size() - have);
        if (got <= 0) Bad("the entry '" + name + "' is truncated or corrupt");
        have += static_cast<std::size_t>(got);
      }
      // The stored size must not lie: one more byte would be past the limit check.
      char extra;
      if (zip_fread(file.get(), &extra, 1) != 0) Bad("the entry '" + name + "' is corrupt");
    }
    if (name == kDocumentEntry) {
      archive.document_xml_ = std::move(bytes);
      have_document = true;
    } else {
      archive.entries_.push_back({std::move(name), std::move(bytes)});
    }
  }
  if (!have_document) Bad("it holds no Document.xml");
  return archive;
}

std::string MmapArchive::ToBytes() const { return Build({document_xml_}); }

std::string MmapArchive::ToBytesWith(const std::vector<std::string>& document_xml_parts) const {
  std::vector<std::string_view> parts(document_xml_parts.begin(), document_xml_parts.end());
  return Build(parts);
}

std::string MmapArchive::Build(const std::vector<std::string_view>& document_xml_parts) const {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!target) throw AutomationError(error_number::kFileAccess, "Cannot build the map archive");
  zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  if (!zip) {
    zip_source_free(target);
    throw AutomationError(error_number::kFileAccess, "Cannot build the map archive");
  }
  zip_source_keep(target);
  auto add_parts = [&](const std::string& name, const std::vector<std::string_view>& parts) {
    if (!name.empty() && name.back() == '/') {
      if (zip_dir_add(zip, name.substr(0, name.size() - 1).c_str(), ZIP_FL_ENC_UTF_8) < 0) {
        return false;
      }
      return true;
    }
    std::vector<zip_buffer_fragment_t> fragments;
    for (std::string_view part : parts) {
      if (part.empty()) continue;
      // libzip only reads the bytes (the source does not own them).
      fragments.push_back(
          {reinterpret_cast<zip_uint8_t*>(const_cast<char*>(part.data())), part.size()});
    }
    zip_source_t* data =
        fragments.empty() ? zip_source_buffer(zip, nullptr, 0, 0)
                          : zip_source_buffer_fragment(zip, fragments.data(), fragments.size(), 0);
    if (!data) return false;
    zip_int64_t index = zip_file_add(zip, name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(data);
      return false;
    }
    // Fast deflate: maps are rewritten often and the XML compresses well anyway.
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    return true;
  };
  bool ok = add_parts(kDocumentEntry, document_xml_parts);
  for (const ArchiveEntry& entry : entries_) ok = ok && add_parts(entry.name, {entry.bytes});
  if (!ok || zip_close(zip) != 0) {
    zip_discard(zip);  // zip_close leaves the archive open when it fails
    zip_source_free(target);
    throw AutomationError(error_number::kFileAccess, "Cannot build the map archive");
  }
  std::string out;
  if (zip_source_open(target) == 0) {
    zip_source_seek(target, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    if (size > 0) {
      out.resize(static_cast<std::size_t>(size));
      zip_int64_t got = zip_source_read(target, out.data(), out.size());
      if (got != size) out.clear();
    }
    zip_source_close(target);
  }
  zip_source_free(target);
  if (out.empty()) throw AutomationError(error_number::kFileAccess, "Cannot build the map archive");
  return out;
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
