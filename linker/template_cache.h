#pragma once

// The texts of template files read during one run. An import reads the same
// few templates for every document; a file is read again only when its
// modification time or size changed, so an edited template is never served
// stale.

#include <chrono>
#include <cstdint>  // uintmax_t
#include <filesystem>
#include <map>
#include <string>

namespace rv {

class TemplateTextCache {
 public:
  // The text of the file at `path` as `read` makes it from the file; from
  // the cache when the file is unchanged since it was read.
  template <typename Read>
  std::string Text(const std::string& path, Read&& read) {
    Stamp stamp = StampOf(path);
    if (auto found = entries_.find(path);
        found != entries_.end() && Trusted(found->second, stamp)) {
      return found->second.text;
    }
    // Stamped before reading: a change while reading shows as a new stamp.
    Entry entry{stamp, std::filesystem::file_time_type::clock::now(), read(path)};
    std::string text = entry.text;
    entries_[path] = std::move(entry);
    return text;
  }

 private:
  struct Stamp {
    std::filesystem::file_time_type modified{};
    std::uintmax_t size = 0;
    bool valid = false;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  struct Entry {
    Stamp stamp;
    std::filesystem::file_time_type read_at;
    std::string text;
  };

  static Stamp StampOf(const std::string& path) {
    std::error_code ec;
    Stamp stamp;
    stamp.modified = std::filesystem::last_write_time(path, ec);
    if (ec) return {};
    stamp.size = std::filesystem::file_size(path, ec);
    if (ec) return {};
    stamp.valid = true;
    return stamp;
  }

  // The file system keeps modification times to a few milliseconds: a file
  // changed twice within that time with the same size keeps its stamp. A
  // text is trusted only when it was read well after the file's last change.
  static bool Trusted(const Entry& entry, const Stamp& now) {
    return now.valid && entry.stamp == now &&
           entry.read_at - entry.stamp.modified > std::chrono::seconds(2);
  }

  std::map<std::string, Entry> entries_;
};

}  // namespace rv
