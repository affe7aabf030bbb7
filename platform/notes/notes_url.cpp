#include "platform/notes/notes_url.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/desktop/journal.h"
#include "platform/desktop/system.h"
#include "platform/notes/client_state.h"
#include "platform/notes/dxl.h"
#include "platform/notes/store.h"
#include "shared/automation_error.h"
#include "shared/value.h"

namespace rv::notes {
namespace {

constexpr std::string_view kScheme = "notes://";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::vector<std::string> SplitSlashes(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == '/') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

bool IsHex(const std::string& text, std::size_t digits) {
  if (text.size() != digits) return false;
  for (char c : text) {
    if (HexValue(c) < 0) return false;
  }
  return true;
}

struct Found {
  DatabasePlace place;
  std::shared_ptr<const DatabaseData> data;
};

// The database with that replica ID in a folder of databases; a damaged
// file is passed over, as the client's open dialog passes it over.
std::optional<Found> FindReplica(Store& store, const std::filesystem::path& folder,
                                 const std::string& server, const std::string& replica) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
  std::vector<std::filesystem::path> files;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    std::shared_ptr<const DatabaseData> data;
    try {
      data = store.Load(file);
    } catch (const AutomationError&) {
      continue;
    }
    if (data && UpperCase(data->replica_id) == replica) {
      return Found{{server, NotesFilePath(file.lexically_relative(folder).generic_string())}, data};
    }
  }
  return std::nullopt;
}

const ViewData* FindViewOf(const DatabaseData& data, const std::string& view) {
  if (IsHex(view, 32)) {
    for (const ViewData& candidate : data.views) {
      if (EqualsIgnoreCase(candidate.unid, view)) return &candidate;
    }
  }
  return data.FindView(view);
}

}  // namespace

std::optional<NotesAddress> ParseNotesUrl(const std::string& address, std::string* reason) {
  if (address.size() < kScheme.size() ||
      !EqualsIgnoreCase(address.substr(0, kScheme.size()), kScheme)) {
    *reason = "not a notes:// address";
    return std::nullopt;
  }
  std::string rest = address.substr(kScheme.size());
  rest = rest.substr(0, rest.find('?'));
  std::vector<std::string> parts = SplitSlashes(rest);
  while (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  if (parts.size() < 2 || parts.size() > 4) {
    *reason = "the address names no database";
    return std::nullopt;
  }
  NotesAddress parsed;
  parsed.server = PercentDecoded(parts[0]);
  std::string replica = UpperCase(parts[1]);
  if (replica.size() == 17 && replica[8] == ':') replica.erase(8, 1);
  if (!IsHex(replica, 16)) {
    *reason = "\"" + parts[1] + "\" is no replica ID";
    return std::nullopt;
  }
  parsed.replica = replica;
  if (parts.size() > 2) parsed.view = PercentDecoded(parts[2]);
  if (parts.size() > 3) parsed.document = UpperCase(parts[3]);
  return parsed;
}

bool OpenNotesUrl(const desktop::DesktopPaths& desktop, const std::string& address) {
  desktop::DesktopLocale locale = desktop::DesktopLocale::FromEnvironment();
  desktop::DesktopClock clock;
  Store store(desktop, locale, clock);
  auto fail = [&](const std::string& reason) {
    store.journal().Append("notes url failed", {{"address", address}, {"reason", reason}});
    return false;
  };

  std::string reason;
  std::optional<NotesAddress> parsed = ParseNotesUrl(address, &reason);
  if (!parsed) return fail(reason);
  try {
    if (!store.Client().running) return fail("the Notes client does not run");
    std::string server = store.ServerFullName(parsed->server);
    std::filesystem::path folder =
        server.empty() ? desktop.NotesData() : store.ServerFolder(server);
    std::optional<Found> found = FindReplica(store, folder, server, parsed->replica);
    if (!found) return fail("no database with the replica ID " + parsed->replica);

    std::optional<ClientState::View> view;
    if (!parsed->view.empty()) {
      const ViewData* design = FindViewOf(*found->data, parsed->view);
      if (!design) return fail("the database has no view " + parsed->view);
      view = ClientState::View{found->place, design->names.front(), {}};
    }
    std::optional<ClientState::Document> document;
    if (!parsed->document.empty()) {
      if (!found->data->FindDocument(parsed->document)) {
        return fail("the database has no document " + parsed->document);
      }
      document = ClientState::Document{found->place, parsed->document, std::nullopt};
    }

    UpdateClientState(desktop.NotesClient(), [&](ClientState& client) {
      // The view the user already looks at comes to the front as it is, with
      // the documents still selected in it.
      if (view && client.current_view && SamePlace(client.current_view->database, view->database) &&
          EqualsIgnoreCase(client.current_view->name, view->name)) {
        view->selected = client.current_view->selected;
      }
      client.current_database = found->place;
      client.current_view = view;
      client.current_document = document;
    });
    nlohmann::json entry = {
        {"address", address}, {"server", found->place.server}, {"path", found->place.path}};
    if (view) entry["view"] = view->name;
    if (document) entry["unid"] = document->unid;
    store.journal().Append("notes url opened", entry);
    return true;
  } catch (const AutomationError& error) {
    return fail(error.Description());
  }
}

}  // namespace rv::notes
