#include "platform/desktop/state_file.h"

#include <dirent.h>    // opendir
#include <fcntl.h>     // open
#include <signal.h>    // kill
#include <sys/file.h>  // flock
#include <sys/stat.h>  // fstat, fchmod
#include <unistd.h>    // fsync, close

#include <cerrno>
#include <cstdio>   // fprintf
#include <cstdlib>  // strtol, atexit, abort
#include <cstring>  // strerror
#include <exception>
#include <fstream>
#include <iterator>  // make_move_iterator
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "shared/automation_error.h"

namespace rv::desktop {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& file) {
  throw AutomationError(error_number::kFileAccess,
                        what + " '" + file.string() + "': " + std::strerror(errno));
}

void SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The process id of a temporary file's writer ("<name>.tmp-<pid>"); 0 for
// any other name.
pid_t WriterOfTemporary(const std::string& name) {
  std::size_t at = name.rfind(".tmp-");
  if (at == std::string::npos || at == 0) return 0;
  std::string digits = name.substr(at + 5);
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  long pid = std::strtol(digits.c_str(), nullptr, 10);
  return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

bool ProcessIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

void RemoveLeftoverTemporaries(const std::filesystem::path& folder,
                               const std::filesystem::path& writing) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  std::vector<std::string> gone;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    pid_t pid = WriterOfTemporary(name);
    if (pid != 0 && pid != ::getpid() && ProcessIsGone(pid)) gone.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : gone) {
    // Only the temporary file of a state file: its file is there (or is the
    // one written now), and it is a regular file. A user's own "x.tmp-12" in
    // a folder a map is saved to stays.
    std::string of = name.substr(0, name.rfind(".tmp-"));
    struct stat info {};
    bool known = of == writing.filename().string() ||
                 (::stat((folder / of).c_str(), &info) == 0 && S_ISREG(info.st_mode));
    std::filesystem::path path = folder / name;
    if (known && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
  }
}

FileLock::FileLock(const std::filesystem::path& file) {
  std::filesystem::path lock_path = file;
  lock_path += ".lock";
  std::error_code ec;
  std::filesystem::create_directories(lock_path.parent_path(), ec);
  fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) Fail("Cannot create the lock file", lock_path);
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd_);
      Fail("Cannot lock", lock_path);
    }
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

FileStamp StampOf(const std::filesystem::path& file) {
  FileStamp stamp;
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) {
    stamp.mtime_ns =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.size = static_cast<std::int64_t>(info.st_size);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
  }
  return stamp;
}

namespace {

// The file as it is on disk.
std::optional<std::string> ReadFileAsItIs(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    Fail("Cannot read", file);
  }
  // Read in one go at the size the file has (a hive of 200,000 keys is
  // megabytes), then on to the end in case it grew.
  std::string bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[65536];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      errno = error;
      Fail("Cannot read", file);
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

// What this program gathered and has not written yet: the files in the order
// of their first change, each with its changes in order.
struct Gathered {
  std::mutex mutex;
  int open_scopes = 0;
  bool hooks_installed = false;
  std::terminate_handler previous_terminate = nullptr;
  std::vector<std::pair<std::filesystem::path, std::vector<StateChange>>> files;
};

Gathered& Gathering() {
  // Never destroyed: the exit hook runs after static objects may be gone.
  static Gathered* gathered = new Gathered;
  return *gathered;
}

// Takes the gathered changes of one file out of the list.
std::vector<StateChange> TakeChanges(const std::filesystem::path& file) {
  Gathered& g = Gathering();
  std::lock_guard<std::mutex> lock(g.mutex);
  for (auto it = g.files.begin(); it != g.files.end(); ++it) {
    if (it->first == file) {
      std::vector<StateChange> changes = std::move(it->second);
      g.files.erase(it);
      return changes;
    }
  }
  return {};
}

std::vector<StateChange> CopyOfChanges(const std::filesystem::path& file) {
  Gathered& g = Gathering();
  std::lock_guard<std::mutex> lock(g.mutex);
  for (const auto& [gathered_file, changes] : g.files) {
    if (gathered_file == file) return changes;
  }
  return {};
}

// Puts changes back in front of what was gathered for the file since.
void Restore(const std::filesystem::path& file, std::vector<StateChange> changes) {
  if (changes.empty()) return;
  Gathered& g = Gathering();
  std::lock_guard<std::mutex> lock(g.mutex);
  for (auto& [gathered_file, later] : g.files) {
    if (gathered_file == file) {
      changes.insert(changes.end(), std::make_move_iterator(later.begin()),
                     std::make_move_iterator(later.end()));
      later = std::move(changes);
      return;
    }
  }
  g.files.insert(g.files.begin(), {file, std::move(changes)});
}

std::optional<std::string> Applied(std::optional<std::string> content,
                                   const std::vector<StateChange>& changes) {
  for (const StateChange& change : changes) {
    if (std::optional<std::string> next = change(content)) content = std::move(next);
  }
  return content;
}

// Writes one file's gathered changes and then `last`, in one write under
// the lock. On failure the gathered changes stay gathered.
void WriteWithGathered(const std::filesystem::path& file, const StateChange* last) {
  FileLock lock(file);
  std::vector<StateChange> changes = TakeChanges(file);
  try {
    std::optional<std::string> old = ReadFileAsItIs(file);
    std::optional<std::string> next = Applied(old, changes);
    if (last) {
      if (std::optional<std::string> changed = (*last)(next)) next = std::move(changed);
    }
    // A change that leaves the bytes as they are costs no write (and no fsync).
    if (next && next != old) WriteStateFileAtomically(file, *next);
  } catch (...) {
    Restore(file, std::move(changes));
    throw;
  }
}

// Last chances to write what is gathered: exit() and an exception that
// leaves main (GCC ends the program there without unwinding the stack).
void FlushQuietly() noexcept {
  try {
    FlushGatheredWrites();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "state files could not be written: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "state files could not be written\n");
  }
}

void OnTerminate() {
  FlushQuietly();
  std::terminate_handler previous = Gathering().previous_terminate;
  if (previous) previous();
  std::abort();
}

}  // namespace

std::optional<std::string> ReadStateFile(const std::filesystem::path& file) {
  std::optional<std::string> content = ReadFileAsItIs(file);
  std::vector<StateChange> changes = CopyOfChanges(file);
  return changes.empty() ? content : Applied(std::move(content), changes);
}

WriteGathering::WriteGathering() {
  Gathered& g = Gathering();
  std::lock_guard<std::mutex> lock(g.mutex);
  ++g.open_scopes;
  if (!g.hooks_installed) {
    g.hooks_installed = true;
    std::atexit([] { FlushQuietly(); });
    g.previous_terminate = std::set_terminate(OnTerminate);
  }
}

WriteGathering::~WriteGathering() {
  bool last = false;
  {
    Gathered& g = Gathering();
    std::lock_guard<std::mutex> lock(g.mutex);
    last = --g.open_scopes == 0;
  }
  if (last) FlushQuietly();
}

void GatherStateFileUpdate(const std::filesystem::path& file, StateChange change) {
  {
    Gathered& g = Gathering();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (g.open_scopes > 0) {
      for (auto& [gathered_file, changes] : g.files) {
        if (gathered_file == file) {
          changes.push_back(std::move(change));
          return;
        }
      }
      g.files.emplace_back(file, std::vector<StateChange>{std::move(change)});
      return;
    }
  }
  UpdateStateFile(file, change);
}

void FlushGatheredWrites() {
  while (true) {
    std::filesystem::path file;
    {
      Gathered& g = Gathering();
      std::lock_guard<std::mutex> lock(g.mutex);
      if (g.files.empty()) return;
      file = g.files.front().first;
    }
    WriteWithGathered(file, nullptr);
  }
}

void WriteStateFileAtomically(const std::filesystem::path& file, const std::string& bytes) {
  std::error_code ec;
  if (!file.parent_path().empty()) std::filesystem::create_directories(file.parent_path(), ec);
  RemoveLeftoverTemporaries(file.parent_path(), file);
  std::filesystem::path temp = file;
  temp += ".tmp-" + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("Cannot create", temp);
  // The new file keeps the permissions of the one it replaces (a hive that
  // only its user may read stays so).
  struct stat old {};
  if (::stat(file.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    Fail("Cannot keep the permissions of", file);
  }
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      ::unlink(temp.c_str());
      Fail("Cannot write", temp);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(temp.c_str());
    Fail("Cannot flush", temp);
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    Fail("Cannot replace", file);
  }
  SyncFolder(file.parent_path());
}

void UpdateStateFile(const std::filesystem::path& file, const StateChange& change) {
  WriteWithGathered(file, &change);
}

}  // namespace rv::desktop
