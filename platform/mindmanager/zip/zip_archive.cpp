// The ZIP module: a map's .mmap container read and built with minizip (over
// zlib). Loaded by the map layer with the first map a program reads or writes.

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>  // bad_alloc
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

// minizip reads and writes through these: a ZIP held in memory, read from
// `bytes`, or built into `out`, with a position either way.
struct MemoryFile {
  std::string_view bytes;
  std::string* out = nullptr;
  std::uint64_t at = 0;
  bool failed = false;

  std::uint64_t Size() const { return out ? out->size() : bytes.size(); }
};

voidpf ZCALLBACK OpenMemory(voidpf opaque, const void* /*name*/, int /*mode*/) { return opaque; }

uLong ZCALLBACK ReadMemory(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  std::string_view data = file->out ? std::string_view(*file->out) : file->bytes;
  if (file->at >= data.size()) return 0;
  std::size_t take =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, data.size() - file->at));
  std::memcpy(buffer, data.data() + file->at, take);
  file->at += take;
  return static_cast<uLong>(take);
}

uLong ZCALLBACK WriteMemory(voidpf /*opaque*/, voidpf stream, const void* buffer, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  if (!file->out) return 0;
  try {
    std::string& out = *file->out;
    const char* from = static_cast<const char*>(buffer);
    // minizip goes back to fill in a local header once its entry is written.
    std::size_t at = static_cast<std::size_t>(file->at);
    std::size_t overlap = at < out.size() ? std::min<std::size_t>(size, out.size() - at) : 0;
    out.replace(at, overlap, from, overlap);
    out.append(from + overlap, size - overlap);
    file->at += size;
    return size;
  } catch (...) {
    file->failed = true;
    return 0;
  }
}

ZPOS64_T ZCALLBACK TellMemory(voidpf /*opaque*/, voidpf stream) {
  return static_cast<MemoryFile*>(stream)->at;
}

long ZCALLBACK SeekMemory(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<MemoryFile*>(stream);
  std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                       : origin == ZLIB_FILEFUNC_SEEK_CUR ? file->at
                       : origin == ZLIB_FILEFUNC_SEEK_END ? file->Size()
                                                          : UINT64_MAX;
  if (base == UINT64_MAX || offset > file->Size() - base) return -1;
  file->at = base + offset;
  return 0;
}

int ZCALLBACK CloseMemory(voidpf /*opaque*/, voidpf /*stream*/) { return 0; }

int ZCALLBACK MemoryError(voidpf /*opaque*/, voidpf stream) {
  return static_cast<MemoryFile*>(stream)->failed ? 1 : 0;
}

zlib_filefunc64_def MemoryFunctions(MemoryFile* file) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenMemory;
  functions.zread_file = ReadMemory;
  functions.zwrite_file = WriteMemory;
  functions.ztell64_file = TellMemory;
  functions.zseek64_file = SeekMemory;
  functions.zclose_file = CloseMemory;
  functions.zerror_file = MemoryError;
  functions.opaque = file;
  return functions;
}

struct UnzipCloser {
  void operator()(unzFile zip) const { unzClose(zip); }
};

// Reads the entry that is current, of the size its directory entry gives.
std::string ReadCurrentEntry(unzFile zip, const std::string& name, std::size_t size) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) Bad("the entry '" + name + "' cannot be opened");
  std::string bytes(size, '\0');
  std::size_t have = 0;
  int got = 0;
  while (have < bytes.size()) {
    unsigned ask = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - have, 1u << 30));
    got = unzReadCurrentFile(zip, bytes.data() + have, ask);
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  // The read ends at the size given; the checksum shows whether the bytes
  // are those that were stored.
  int closed = unzCloseCurrentFile(zip);
  if (got < 0 || have < bytes.size()) Bad("the entry '" + name + "' is truncated or corrupt");
  if (closed != UNZ_OK) Bad("the entry '" + name + "' is corrupt");
  return bytes;
}

ZipStatus Read(std::string_view zip_bytes, ZipContent* out) {
  MemoryFile file{zip_bytes};
  zlib_filefunc64_def functions = MemoryFunctions(&file);
  std::unique_ptr<void, UnzipCloser> zip(unzOpen2_64(&file, &functions));
  if (!zip) Bad("not a ZIP archive (no central directory found)");
  unz_global_info64 global;
  if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) Bad("not a ZIP archive");
  if (global.number_entry > kMaxEntries) Bad("too many entries");
  bool have_document = false;
  std::set<std::string> names;
  std::size_t total = 0;
  for (int at = global.number_entry == 0 ? UNZ_END_OF_LIST_OF_FILE : unzGoToFirstFile(zip.get());
       at != UNZ_END_OF_LIST_OF_FILE; at = unzGoToNextFile(zip.get())) {
    unz_file_info64 info;
    if (at != UNZ_OK ||
        unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      Bad("an entry cannot be read");
    }
    std::string raw_name(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(zip.get(), &info, raw_name.data(), raw_name.size(), nullptr, 0,
                                nullptr, 0) != UNZ_OK) {
      Bad("an entry cannot be read");
    }
    std::string name = raw_name.c_str();  // a name ends at its first null character
    if (!names.insert(name).second) Bad("the entry '" + name + "' appears twice");
    if (info.uncompressed_size > kMaxEntryBytes) Bad("the entry '" + name + "' is too large");
    total += static_cast<std::size_t>(info.uncompressed_size);
    if (total > kMaxArchiveBytes) Bad("the archive is too large");
    // Bit 0: encrypted. Maps are never; such an entry cannot be read.
    if (info.flag & 1u) Bad("the entry '" + name + "' cannot be opened");
    std::string bytes;
    if (!name.empty() && name.back() != '/') {
      bytes = ReadCurrentEntry(zip.get(), name, static_cast<std::size_t>(info.uncompressed_size));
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

struct ZipCloser {
  void operator()(zipFile zip) const { zipClose(zip, nullptr); }
};

// Adds one entry: a folder (a name ending in "/") or a file whose bytes
// `write` gives, compressed with fast deflate (maps are rewritten often and
// their XML compresses well anyway). False when minizip refuses.
bool AddEntry(zipFile zip, const std::string& name, std::uint64_t size,
              const std::function<bool(const std::function<bool(std::string_view)>&)>& write) {
  const bool folder = !name.empty() && name.back() == '/';
  // Stamped with the time of writing, as any archiver does.
  zip_fileinfo info{};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) {
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
  }
  // Bit 11: the name is UTF-8.
  constexpr uLong kUtf8Name = 1u << 11;
  constexpr int kMemLevel = 8;  // zlib's default
  // ZIP64 headers only for an entry that needs them, so that a map's
  // archive keeps the form every reader knows.
  const int zip64 = size >= 0xFFFFFFFFu ? 1 : 0;
  if (zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              folder ? 0 : Z_DEFLATED, folder ? 0 : 1, 0, -MAX_WBITS, kMemLevel,
                              Z_DEFAULT_STRATEGY, nullptr, 0, 0, kUtf8Name, zip64) != ZIP_OK) {
    return false;
  }
  bool ok = true;
  if (!folder) {
    ok = write([&](std::string_view part) {
      while (!part.empty()) {
        unsigned take = static_cast<unsigned>(std::min<std::size_t>(part.size(), 1u << 30));
        if (zipWriteInFileInZip(zip, part.data(), take) != ZIP_OK) return false;
        part.remove_prefix(take);
      }
      return true;
    });
  }
  return zipCloseFileInZip(zip) == ZIP_OK && ok;
}

// The bytes of a writer on one thread, taken on another: a few blocks are
// held at a time, never the whole.
class BlockPipe {
 public:
  // The writer's side: a part of its bytes, waiting while enough are held.
  // Once the taker has stopped, parts are dropped.
  void Put(std::string_view part) {
    while (!part.empty()) {
      std::size_t take = std::min(part.size(), kBlock - filling_.size());
      filling_.append(part.data(), take);
      part.remove_prefix(take);
      if (filling_.size() == kBlock) Hand();
    }
  }
  // The writer's end, with what it threw if anything.
  void Close(std::exception_ptr failure) {
    if (!failure && !filling_.empty()) Hand();
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = failure;
    done_ = true;
    changed_.notify_all();
  }
  // The taker's side: the next block; false once the writer is done and
  // everything is taken.
  bool Take(std::string* block) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !blocks_.empty() || done_; });
    if (blocks_.empty()) return false;
    *block = std::move(blocks_.front());
    blocks_.pop_front();
    changed_.notify_all();
    return true;
  }
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }
  std::exception_ptr Failure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
  }

 private:
  static constexpr std::size_t kBlock = 256u * 1024u;
  static constexpr std::size_t kHeld = 4;

  void Hand() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return blocks_.size() < kHeld || stopped_; });
    if (!stopped_) blocks_.push_back(std::move(filling_));
    filling_.clear();
    filling_.reserve(kBlock);
    changed_.notify_all();
  }

  std::string filling_;  // the writer's own
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> blocks_;
  bool done_ = false;
  bool stopped_ = false;
  std::exception_ptr failure_;
};

ZipStatus Build(std::string_view document_xml, std::uint64_t streamed_size,
                const MmapArchive::DocumentXmlWriter* streamed,
                const std::vector<ArchiveEntry>& entries, std::string* result,
                std::exception_ptr* failure) {
  std::string out;
  MemoryFile file;
  file.out = &out;
  zlib_filefunc64_def functions = MemoryFunctions(&file);
  zipFile opened = zipOpen2_64(&file, APPEND_STATUS_CREATE, nullptr, &functions);
  if (!opened) return ZipStatus::kCannotBuild;
  std::unique_ptr<void, ZipCloser> zip(opened);
  auto add_whole = [&](const std::string& name, std::string_view bytes) {
    return AddEntry(
        zip.get(), name, bytes.size(),
        [bytes](const std::function<bool(std::string_view)>& put) { return put(bytes); });
  };
  bool ok = true;
  if (streamed) {
    // The XML is made on a thread of its own while this one compresses it.
    BlockPipe pipe;
    std::thread writer([&] {
      std::exception_ptr thrown;
      try {
        std::uint64_t written = 0;
        (*streamed)([&](std::string_view part) {
          written += part.size();
          pipe.Put(part);
        });
        if (written != streamed_size) throw SizeChanged();
      } catch (...) {
        thrown = std::current_exception();
      }
      pipe.Close(thrown);
    });
    struct JoinWriter {
      BlockPipe& pipe;
      std::thread& writer;
      ~JoinWriter() {
        pipe.Stop();
        if (writer.joinable()) writer.join();
      }
    } join{pipe, writer};
    ok = AddEntry(zip.get(), kDocumentEntry, streamed_size,
                  [&](const std::function<bool(std::string_view)>& put) {
                    std::string block;
                    while (pipe.Take(&block)) {
                      if (!put(block)) return false;
                    }
                    return true;
                  });
    pipe.Stop();
    writer.join();
    // A writer that failed leaves no entry cut short behind.
    if (std::exception_ptr thrown = pipe.Failure()) return WriterFailure(thrown, failure);
  } else {
    ok = add_whole(kDocumentEntry, document_xml);
  }
  for (const ArchiveEntry& entry : entries) {
    ok = ok && add_whole(entry.name, entry.bytes);
  }
  zipFile closing = static_cast<zipFile>(zip.release());
  if (zipClose(closing, nullptr) != ZIP_OK || !ok || file.failed || out.empty()) {
    return ZipStatus::kCannotBuild;
  }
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
