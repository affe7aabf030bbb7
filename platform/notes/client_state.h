#pragma once

// client.xml: the Notes client of the stand-in desktop. Whether it runs (the
// OLE objects exist only then), whether the Domino objects are installed,
// the user and the salted hash of the ID password, the build, the main
// window, and what the user has open: database, view and selection,
// document with its embedded browser, and the documents composed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rv::notes {

struct DatabasePlace {
  std::string server;  // empty: local
  std::string path;
};

// The same database whichever separator its path was written with ("mail\x.nsf"
// from the user and notes.ini, "mail/x.nsf" from the data folder).
bool SamePlace(const DatabasePlace& a, const DatabasePlace& b);

struct ClientState {
  bool running = false;
  bool com_installed = false;
  std::string user;           // canonical name
  std::string password_hash;  // libsodium crypto_pwhash_str; empty: the ID has no password
  // The security option "Don't prompt for a password from other Notes-based
  // programs": while the client runs, a Domino session initialised without a
  // password gets the unlocked ID.
  bool share_password = false;
  long build = 405;  // Notes 8.5.3; the programs need more than 193
  // "notes8": class "SWT_Window0", title with "IBM Lotus Notes"; "classic": class "NOTES".
  std::string window_style = "notes8";
  std::int64_t window_handle = 0x4e07;
  bool maximized = false;
  bool foreground = false;

  std::optional<DatabasePlace> current_database;
  struct View {
    DatabasePlace database;
    std::string name;
    std::vector<std::string> selected;  // universal IDs in selection order
  };
  std::optional<View> current_view;
  struct Browser {
    std::string url;
    std::string title;
  };
  struct Document {
    DatabasePlace database;
    std::string unid;
    std::optional<Browser> browser;
  };
  std::optional<Document> current_document;
  struct Composed {
    DatabasePlace database;
    std::string form;
    std::string unid;
  };
  std::vector<Composed> composed;
  std::vector<std::string> servers;  // full names of the servers known to the client
};

// Reads client.xml; a missing file is a client that does not run. Throws
// AutomationError naming the file and line for a damaged one.
ClientState ReadClientState(const std::filesystem::path& file);
// The state a client.xml text holds; `file` names it in errors.
ClientState ParseClientState(const std::string& text, const std::filesystem::path& file);
// Read-modify-write under the lock, atomically.
void UpdateClientState(const std::filesystem::path& file,
                       const std::function<void(ClientState&)>& change);
std::string ClientStateXml(const ClientState& state);

// The salted hash to store for a password, and its check.
std::string HashPassword(const std::string& password);
bool CheckPassword(const std::string& hash, const std::string& password);

}  // namespace rv::notes
