#include "platform/notes/store.h"

#include <sys/stat.h>  // stat

#include <algorithm>

#include "platform/desktop/state_file.h"
#include "platform/notes/notes_names.h"
#include "shared/automation_error.h"
#include "shared/value.h"

namespace rv::notes {
namespace {

std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

bool IsAbsolute(const std::string& path) {
  return !path.empty() &&
         (path[0] == '/' || path[0] == '\\' ||
          (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')));
}

long NoteIdNumber(const std::string& note_id) {
  try {
    return note_id.empty() ? 0 : std::stol(note_id, nullptr, 16);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

bool IsPathInsideDataFolder(const std::string& path) {
  std::string trimmed = Trim(path);
  if (trimmed.empty() || IsAbsolute(trimmed)) return false;
  std::vector<std::string> parts = PathParts(trimmed);
  return !parts.empty() && std::none_of(parts.begin(), parts.end(),
                                        [](const std::string& part) { return part == ".."; });
}

std::string NotesFilePath(const std::string& path) {
  std::string trimmed = Trim(path);
  if (!trimmed.empty() && trimmed[0] == '/') return trimmed;
  for (char& c : trimmed) {
    if (c == '/') c = '\\';
  }
  return trimmed;
}

Store::Store(desktop::DesktopPaths paths, const Locale& locale, Clock& clock)
    : paths_(std::move(paths)),
      locale_(locale),
      clock_(clock),
      journal_(paths_.Journal()),
      ini_(paths_.NotesIni()) {}

std::filesystem::path Store::ServerFolder(const std::string& server) const {
  std::string common = FormsOfName(server).common;
  auto parts = PathParts(common);
  if (common.empty() || parts.size() != 1 || parts[0] == "." || parts[0] == "..") {
    throw AutomationError(notes_error::kGeneral,
                          "Notes error: \"" + server + "\" is no valid server name");
  }
  return paths_.NotesServers() / common;
}

std::filesystem::path Store::FileOf(const std::string& server, const std::string& path) const {
  std::string trimmed = Trim(path);
  if (trimmed.empty()) {
    throw AutomationError(notes_error::kGeneral, "Notes error: no database file name given");
  }
  std::vector<std::string> parts = PathParts(trimmed);
  if (IsAbsolute(trimmed) && Trim(server).empty()) {
    // A local database outside the data folder, named by its full path (the
    // installation's template database).
    std::filesystem::path file = "/";
    for (const std::string& part : parts) file /= part;
    return file;
  }
  for (const std::string& part : parts) {
    if (part == "..") {
      throw AutomationError(notes_error::kGeneral,
                            "Notes error: the database path \"" + path + "\" leaves its folder");
    }
  }
  std::filesystem::path file = Trim(server).empty() ? paths_.NotesData() : ServerFolder(server);
  for (const std::string& part : parts) {
    if (part != ".") file /= part;
  }
  return file;
}

const ClientState& Store::Client() const {
  std::filesystem::path file = paths_.NotesClient();
  struct stat info {};
  FileStamp stamp;
  if (::stat(file.c_str(), &info) == 0) {
    stamp.mtime_ns =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.size = static_cast<std::int64_t>(info.st_size);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
  }
  if (!client_stamp_ || !(*client_stamp_ == stamp)) {
    client_ = ReadClientState(file);
    client_stamp_ = stamp;
    full_names_.clear();
  }
  return client_;
}

std::string Store::ServerFullName(const std::string& server) const {
  const ClientState& client = Client();
  if (auto found = full_names_.find(server); found != full_names_.end()) return found->second;
  std::string trimmed = Trim(server);
  std::string full;
  if (!trimmed.empty()) {
    std::string common = FormsOfName(trimmed).common;
    full = FormsOfName(trimmed).canonical;
    for (const std::string& known : client.servers) {
      if (EqualsIgnoreCase(FormsOfName(known).common, common)) {
        full = FormsOfName(known).canonical;
        break;
      }
    }
  }
  return full_names_.emplace(server, std::move(full)).first->second;
}

std::string Store::LoadKey(const std::filesystem::path& file) {
  return file.lexically_normal().string();
}

std::shared_ptr<const DatabaseData> Store::Load(const std::filesystem::path& file) {
  return Load(file, LoadKey(file));
}

std::shared_ptr<const DatabaseData> Store::Load(const std::filesystem::path& file,
                                                const std::string& key) {
  if (auto found = loaded_.find(key); found != loaded_.end()) return found->second;
  auto text = desktop::ReadStateFile(file);
  if (!text) return nullptr;
  std::shared_ptr<const DatabaseData> data = LoadDxl(*text, file.string());
  loaded_[key] = data;
  return data;
}

void Store::CreateEmpty(const std::filesystem::path& file, const std::string& notes_path) {
  EnsureFolder(file.parent_path());
  desktop::UpdateStateFile(file, [&](const std::optional<std::string>& old) {
    if (old) return std::optional<std::string>();
    std::string title = file.stem().string();
    return std::optional<std::string>(EmptyDatabaseDxl(notes_path, title, NewReplicaId()));
  });
  journal_.Append("notes database created", {{"file", file.string()}});
}

void Store::Rewrite(const std::filesystem::path& file,
                    const std::function<void(DatabaseData&)>& change) {
  std::string written;
  desktop::UpdateStateFile(file, [&](const std::optional<std::string>& old) {
    if (!old) {
      throw AutomationError(error_number::kFileNotFound,
                            "Notes error: the database " + file.string() + " does not exist");
    }
    // The file as it is now, not as this process first loaded it, so that
    // what another program saved meanwhile is kept.
    std::shared_ptr<DatabaseData> data = LoadDxl(*old, file.string());
    change(*data);
    written = SaveDxl(data->xml);
    return std::optional<std::string>(written);
  });
  loaded_[LoadKey(file)] = LoadDxl(written, file.string());
}

std::string Store::SaveNote(const std::filesystem::path& file, NoteData note,
                            const std::vector<ItemData>& items) {
  std::string unid;
  Rewrite(file, [&](DatabaseData& data) {
    if (note.unid.empty() || data.FindDocument(note.unid)) note.unid = NewUniversalId();
    long highest = 0;
    // Every note of the file counts, also those the model skips (outlines).
    for (pugi::xml_node child : data.Root().children()) {
      highest =
          std::max(highest, NoteIdNumber(child.child("noteinfo").attribute("noteid").value()));
    }
    char id[32];
    std::snprintf(id, sizeof id, "%lx", static_cast<unsigned long>(highest + 4));
    note.note_id = id;
    unid = note.unid;
    AppendNote(data.Root(), note, items);
  });
  return unid;
}

void Store::SaveOutline(const std::filesystem::path& file, const std::string& name,
                        pugi::xml_node outline) {
  Rewrite(file, [&](DatabaseData& data) {
    pugi::xml_node root = data.Root();
    pugi::xml_node old = data.FindOutline(name);
    pugi::xml_node copy = old ? root.insert_copy_before(outline, old) : root.append_copy(outline);
    (void)copy;
    if (old) root.remove_child(old);
  });
}

}  // namespace rv::notes
