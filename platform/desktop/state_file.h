#pragma once

// Every state file of the desktop (hives, notes.ini, client.xml,
// application.xml, working copies, databases) is changed under a lock and
// written to a temporary file that is flushed and renamed over the old one,
// so two programs at once lose nothing and a crash leaves old or new.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace rv::desktop {

// An exclusive advisory lock on "<file>.lock", held for the object's life.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// When a file was last replaced: every writer renames a new file over the
// old one, which gives it a new inode, so an equal stamp means equal bytes.
struct FileStamp {
  std::int64_t mtime_ns = -1;
  std::int64_t size = -1;
  std::uint64_t inode = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// The file's stamp; the default stamp when it does not exist.
FileStamp StampOf(const std::filesystem::path& file);

// The whole file, or nullopt when it does not exist; with the changes this
// program gathered for it (see WriteGathering) applied. Throws
// AutomationError when it exists but cannot be read.
std::optional<std::string> ReadStateFile(const std::filesystem::path& file);

// Writes the file atomically (temporary file, fsync, rename, fsync of the
// folder). The caller holds the lock when it read-modify-writes.
void WriteStateFileAtomically(const std::filesystem::path& file, const std::string& bytes);

// Removes the temporary files ("<name>.tmp-<pid>") that writers of the
// folder left behind when they ended before renaming them: those whose
// process is gone and whose <name> is there (or is `writing`, the file about
// to be written). A file whose writer still runs stays. Every write of a
// state file calls this first.
void RemoveLeftoverTemporaries(const std::filesystem::path& folder,
                               const std::filesystem::path& writing);

// A change of a state file's content: it gets the current content (nullopt
// when absent) and returns the new one; nullopt, or the same bytes as
// before, writes nothing.
using StateChange = std::function<std::optional<std::string>(const std::optional<std::string>&)>;

// Read-modify-write under the lock. Changes gathered for the file (below)
// go first, in the same write.
void UpdateStateFile(const std::filesystem::path& file, const StateChange& change);

// Changes gathered between two save points. While a WriteGathering lives,
// GatherStateFileUpdate keeps its change in memory instead of writing it:
// this program's ReadStateFile of the file sees it at once, and the file is
// written once, under its lock and over what other programs wrote
// meanwhile (each change merges itself into the content it gets). What is
// gathered is written when the last WriteGathering ends, by
// FlushGatheredWrites, by any other update of the same file, before this
// program starts another (DesktopShell), at exit() and when the program
// ends on an uncaught exception. Without a WriteGathering,
// GatherStateFileUpdate writes at once.
class WriteGathering {
 public:
  WriteGathering();
  // Writes what is gathered; a write that fails is reported on stderr (call
  // FlushGatheredWrites first to get the error).
  ~WriteGathering();
  WriteGathering(const WriteGathering&) = delete;
  WriteGathering& operator=(const WriteGathering&) = delete;
};

// `change` may run more than once (for every read of the file until it is
// written) and after the caller is gone: it owns what it captures and does
// nothing but compute the new content.
void GatherStateFileUpdate(const std::filesystem::path& file, StateChange change);

// Writes every gathered change, each file once. Throws AutomationError when
// a file cannot be written; the changes of files not yet written stay
// gathered.
void FlushGatheredWrites();

}  // namespace rv::desktop
