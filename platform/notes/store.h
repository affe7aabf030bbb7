#pragma once

// What every stand-in object shares: the desktop's files, the databases
// loaded so far (each once per process), notes.ini and client.xml.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/journal.h"
#include "platform/notes/client_state.h"
#include "platform/notes/dxl.h"
#include "platform/notes/notes_ini.h"

namespace rv {
class Clock;
class Locale;
}  // namespace rv

namespace rv::notes {

// True for a database path that names a file inside its data folder: not
// absolute (no "/", "\\" or drive in front) and without ".." parts.
bool IsPathInsideDataFolder(const std::string& path);

// A database's file path as Notes on Windows spells it: the path below the
// data folder with "\" ("mail\jdoe.nsf"), whether it came as "mail/jdoe.nsf"
// or from a notes:// address. A full path outside the data folder (the
// installation's template database) is a file-system path and stays as it is.
std::string NotesFilePath(const std::string& path);

class Store {
 public:
  Store(desktop::DesktopPaths paths, const Locale& locale, Clock& clock);

  const desktop::DesktopPaths& Paths() const { return paths_; }
  const Locale& locale() const { return locale_; }
  Clock& clock() const { return clock_; }
  const desktop::Journal& journal() const { return journal_; }
  const NotesIni& ini() const { return ini_; }

  // The client state; re-read only when client.xml changed on disk (the
  // import asks for it once per document, so it must not parse every time).
  const ClientState& Client() const;

  // The file of a database; throws for a relative path with ".." parts.
  std::filesystem::path FileOf(const std::string& server, const std::string& path) const;
  std::filesystem::path ServerFolder(const std::string& server) const;
  // The server's full name as the client knows it (canonical form).
  std::string ServerFullName(const std::string& server) const;

  // The loaded database of a file, loading it on first use; null when the
  // file does not exist. A damaged file throws and is not cached.
  std::shared_ptr<const DatabaseData> Load(const std::filesystem::path& file);
  // The same with the file's key (LoadKey) worked out once by the caller.
  std::shared_ptr<const DatabaseData> Load(const std::filesystem::path& file,
                                           const std::string& key);
  // What loaded databases are filed under: the normalised path.
  static std::string LoadKey(const std::filesystem::path& file);
  // Creates an empty database file (create-on-fail); nothing when it exists.
  void CreateEmpty(const std::filesystem::path& file, const std::string& notes_path);

  // Saves a note into a database file under the lock, atomically, and
  // refreshes the loaded copy. A universal ID the file already holds is
  // replaced by a new one. Returns the saved note's universal ID.
  std::string SaveNote(const std::filesystem::path& file, NoteData note,
                       const std::vector<ItemData>& items);
  // Replaces (or adds) the outline of that name in a database file.
  void SaveOutline(const std::filesystem::path& file, const std::string& name,
                   pugi::xml_node outline);

 private:
  struct FileStamp {
    std::int64_t mtime_ns = -1;
    std::int64_t size = -1;
    std::uint64_t inode = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
  };
  mutable ClientState client_;
  mutable std::optional<FileStamp> client_stamp_;
  // Full server names worked out from this client state (the import asks
  // for its database's server once per document).
  mutable std::map<std::string, std::string> full_names_;

  // Read-modify-write of a database file; `change` edits the loaded tree.
  void Rewrite(const std::filesystem::path& file, const std::function<void(DatabaseData&)>& change);

  desktop::DesktopPaths paths_;
  const Locale& locale_;
  Clock& clock_;
  desktop::Journal journal_;
  NotesIni ini_;
  std::map<std::string, std::shared_ptr<const DatabaseData>> loaded_;
};

}  // namespace rv::notes
