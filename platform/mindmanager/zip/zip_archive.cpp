// The ZIP module: a map's .mmap container read and built with libzip.
// Loaded by the map layer with the first map a program reads or writes.

#include <zip.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>  // bad_alloc
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/mindmanager/zip_module.h"

namespace rv::mm {
namespace {

constexpr const char* kDocumentEntry = "Document.xml";

// Why an archive is no sound map archive; caught at the module's edge.
struct Damaged {
  std::string why;
};
[[noreturn]] void Bad(const std::string& why) { throw Damaged{why}; }

// A Document.xml writer that put other than the size it announced.
struct SizeChanged {};

ZipStatus WriterFailure(std::exception_ptr thrown, std::exception_ptr* failure) {
  try {
    std::rethrow_exception(thrown);
  } catch (const SizeChanged&) {
    return ZipStatus::kSizeChanged;
  } catch (...) {
    *failure = thrown;
    return ZipStatus::kWriterFailed;
  }
}

struct ZipCloser {
  void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

ZipStatus Read(std::string_view zip_bytes, ZipContent* out) {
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
      out->document_xml = std::move(bytes);
      have_document = true;
    } else {
      out->entries.push_back({std::move(name), std::move(bytes)});
    }
  }
  if (!have_document) Bad("it holds no Document.xml");
  return ZipStatus::kOk;
}

// An entry's bytes as a writer makes them on a thread of its own, taken by
// libzip as they come: a few blocks are held at a time, never the whole.
class StreamedEntry {
 public:
  StreamedEntry(std::uint64_t size, const MmapArchive::DocumentXmlWriter& write)
      : size_(size), write_(write) {
    zip_error_init(&error_);
  }
  ~StreamedEntry() {
    Stop();
    zip_error_fini(&error_);
  }
  StreamedEntry(const StreamedEntry&) = delete;
  StreamedEntry& operator=(const StreamedEntry&) = delete;

  static zip_int64_t Callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    return static_cast<StreamedEntry*>(self)->Handle(data, length, cmd);
  }
  // Waits for the writer's end; what it threw, if anything.
  std::exception_ptr Finish() {
    Stop();
    return failure_;
  }

 private:
  static constexpr std::size_t kBlock = 256u * 1024u;
  static constexpr std::size_t kQueued = 4;

  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_OPEN:
        Stop();
        Start();
        return 0;
      case ZIP_SOURCE_READ:
        return Read(static_cast<char*>(data), static_cast<std::size_t>(length));
      case ZIP_SOURCE_CLOSE:
        Stop();
        return 0;
      case ZIP_SOURCE_STAT: {
        // The size told beforehand: libzip writes the entry's headers by it
        // (without it, as if it could exceed 4 GB).
        zip_stat_t* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = size_;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  void Start() {
    blocks_.clear();
    current_.clear();
    at_ = 0;
    done_ = false;
    stop_ = false;
    failure_ = nullptr;
    producer_ = std::thread([this] {
      std::string filling;
      std::exception_ptr failure;
      try {
        std::uint64_t written = 0;
        write_([&](std::string_view part) {
          written += part.size();
          while (!part.empty()) {
            std::size_t take = std::min(part.size(), kBlock - filling.size());
            filling.append(part.data(), take);
            part.remove_prefix(take);
            if (filling.size() == kBlock) Hand(filling);
          }
        });
        if (written != size_) throw SizeChanged();
        if (!filling.empty()) Hand(filling);
      } catch (...) {
        failure = std::current_exception();
      }
      std::lock_guard<std::mutex> lock(mutex_);
      failure_ = failure;
      done_ = true;
      changed_.notify_all();
    });
  }

  // On the writer's thread: a full block to the queue, waiting while it is full.
  void Hand(std::string& block) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return blocks_.size() < kQueued || stop_; });
    if (!stop_) blocks_.push_back(std::move(block));
    block.clear();
    block.reserve(kBlock);
    changed_.notify_all();
  }

  zip_int64_t Read(char* data, std::size_t length) {
    std::size_t given = 0;
    while (given < length) {
      if (at_ == current_.size()) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !blocks_.empty() || done_; });
        if (blocks_.empty()) {
          // A writer that failed leaves no entry cut short behind.
          if (failure_) {
            zip_error_set(&error_, ZIP_ER_INTERNAL, 0);
            return -1;
          }
          break;
        }
        current_ = std::move(blocks_.front());
        blocks_.pop_front();
        at_ = 0;
        changed_.notify_all();
      }
      std::size_t take = std::min(length - given, current_.size() - at_);
      std::memcpy(data + given, current_.data() + at_, take);
      given += take;
      at_ += take;
    }
    return static_cast<zip_int64_t>(given);
  }

  // Ends the writer's thread; what it still writes is dropped.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      changed_.notify_all();
    }
    if (producer_.joinable()) producer_.join();
  }

  std::uint64_t size_;
  const MmapArchive::DocumentXmlWriter& write_;
  zip_error_t error_;
  std::thread producer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> blocks_;
  bool done_ = false;
  bool stop_ = false;
  std::exception_ptr failure_;
  std::string current_;  // the block being read, on libzip's side
  std::size_t at_ = 0;
};

ZipStatus Build(std::string_view document_xml, std::uint64_t streamed_size,
                const MmapArchive::DocumentXmlWriter* streamed,
                const std::vector<ArchiveEntry>& entries, std::string* result,
                std::exception_ptr* failure) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!target) return ZipStatus::kCannotBuild;
  zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  if (!zip) {
    zip_source_free(target);
    return ZipStatus::kCannotBuild;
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
  std::optional<StreamedEntry> stream;
  bool ok = true;
  if (streamed) {
    stream.emplace(streamed_size, *streamed);
    zip_source_t* data = zip_source_function(zip, &StreamedEntry::Callback, &*stream);
    zip_int64_t index =
        data ? zip_file_add(zip, kDocumentEntry, data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
    if (data && index < 0) zip_source_free(data);
    ok = index >= 0 &&
         zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1) == 0;
  } else {
    ok = add_parts(kDocumentEntry, {document_xml});
  }
  for (const ArchiveEntry& entry : entries) ok = ok && add_parts(entry.name, {entry.bytes});
  if (!ok || zip_close(zip) != 0) {
    zip_discard(zip);  // zip_close leaves the archive open when it fails
    zip_source_free(target);
    if (stream) {
      if (std::exception_ptr thrown = stream->Finish()) return WriterFailure(thrown, failure);
    }
    return ZipStatus::kCannotBuild;
  }
  if (stream) {
    // libzip may stop reading at the size it was told: the writer is done
    // only now, and may have failed after that.
    if (std::exception_ptr thrown = stream->Finish()) {
      zip_source_free(target);
      return WriterFailure(thrown, failure);
    }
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
  if (out.empty()) return ZipStatus::kCannotBuild;
  *result = std::move(out);
  return ZipStatus::kOk;
}

ZipStatus ReadEntry(std::string_view zip_bytes, ZipContent* out) noexcept {
  try {
    return Read(zip_bytes, out);
  } catch (const Damaged& damaged) {
    try {
      out->why = damaged.why;
    } catch (...) {
      return ZipStatus::kOutOfMemory;
    }
    return ZipStatus::kDamaged;
  } catch (const std::bad_alloc&) {
    return ZipStatus::kOutOfMemory;
  } catch (...) {
    return ZipStatus::kCannotBuild;
  }
}

ZipStatus BuildEntry(std::string_view document_xml, std::uint64_t streamed_size,
                     const MmapArchive::DocumentXmlWriter* streamed,
                     const std::vector<ArchiveEntry>& entries, std::string* out,
                     std::exception_ptr* failure) noexcept {
  try {
    return Build(document_xml, streamed_size, streamed, entries, out, failure);
  } catch (const std::bad_alloc&) {
    return ZipStatus::kOutOfMemory;
  } catch (...) {
    return ZipStatus::kCannotBuild;
  }
}

const ZipFunctions kFunctions{kZipAbi, ReadEntry, BuildEntry};

}  // namespace
}  // namespace rv::mm

extern "C" __attribute__((visibility("default"))) const void* rv_mm_zip_functions() {
  return &rv::mm::kFunctions;
}
