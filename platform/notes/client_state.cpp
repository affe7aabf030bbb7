#include "platform/notes/client_state.h"

#include <sodium.h>

#include <cerrno>
#include <climits>  // INT_MAX, LLONG_MAX
#include <cstdlib>  // strtoll
#include <sstream>

#include <pugixml.hpp>

#include "platform/desktop/state_file.h"
#include "platform/notes/dxl.h"
#include "shared/automation_error.h"
#include "shared/value.h"

namespace rv::notes {
namespace {

// The hash costs little on purpose: it guards a stand-in ID, and the tests
// initialise many sessions.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kMemLimit = 8u * 1024u * 1024u;

void EnsureSodium() {
  if (sodium_init() < 0) throw AutomationError(notes_error::kGeneral, "libsodium failed to start");
}

bool Flag(pugi::xml_node node, const char* name) {
  std::string value = node.attribute(name).value();
  return value == "yes" || value == "true" || value == "1";
}

// A whole number in [min, max], or `fallback` when the attribute is absent;
// anything else is a damaged file, never a number cut to fit.
long long Number(pugi::xml_attribute a, long long min, long long max, long long fallback,
                 const std::filesystem::path& file) {
  if (!a) return fallback;
  std::string text = a.value();
  std::size_t digits = text.size() - (text.rfind('-', 0) == 0 ? 1 : 0);
  errno = 0;
  char* end = nullptr;
  long long n = std::strtoll(text.c_str(), &end, 10);
  if (digits == 0 || digits > 19 || text.find_first_not_of("-0123456789") != std::string::npos ||
      *end != '\0' || errno != 0 || n < min || n > max) {
    throw AutomationError(notes_error::kGeneral,
                          "The Notes client file " + file.string() + " is damaged: '" + a.name() +
                              "' must be a whole number from " + std::to_string(min) + " to " +
                              std::to_string(max) + ", not \"" + text + "\"");
  }
  return n;
}

DatabasePlace ReadPlace(pugi::xml_node node) {
  return {node.attribute("server").value(), node.attribute("path").value()};
}

void WritePlace(pugi::xml_node node, const DatabasePlace& place) {
  node.append_attribute("server") = place.server.c_str();
  node.append_attribute("path") = place.path.c_str();
}

}  // namespace

ClientState ParseClientState(const std::string& text, const std::filesystem::path& file) {
  pugi::xml_document xml;
  pugi::xml_parse_result parsed = xml.load_buffer(text.data(), text.size());
  if (!parsed) {
    throw AutomationError(
        notes_error::kGeneral,
        "The Notes client file " + file.string() + " is damaged: line " +
            std::to_string(LineOfOffset(text, static_cast<std::size_t>(parsed.offset))) + ": " +
            parsed.description());
  }
  pugi::xml_node client = xml.child("client");
  if (!client) {
    throw AutomationError(notes_error::kGeneral,
                          "The Notes client file " + file.string() + " has no <client> element");
  }
  ClientState state;
  state.running = Flag(client, "running");
  state.com_installed = Flag(client, "com");
  // The build is a 32-bit number on every platform (the programs compare it).
  state.build = static_cast<long>(Number(client.attribute("build"), 0, INT_MAX, state.build, file));
  pugi::xml_node user = client.child("user");
  state.user = user.attribute("name").value();
  state.password_hash = user.attribute("passwordhash").value();
  state.share_password = Flag(user, "sharepassword");
  pugi::xml_node window = client.child("window");
  if (window) {
    state.window_style = window.attribute("style").as_string(state.window_style.c_str());
    state.window_handle =
        Number(window.attribute("handle"), 0, LLONG_MAX, state.window_handle, file);
    state.maximized = Flag(window, "maximized");
    state.foreground = Flag(window, "foreground");
  }
  for (pugi::xml_node server : client.child("servers").children("server")) {
    state.servers.push_back(server.attribute("name").value());
  }
  pugi::xml_node ui = client.child("ui");
  if (pugi::xml_node database = ui.child("database")) state.current_database = ReadPlace(database);
  if (pugi::xml_node view = ui.child("view")) {
    ClientState::View current{ReadPlace(view), view.attribute("name").value(), {}};
    for (pugi::xml_node selected : view.children("selected")) {
      current.selected.push_back(selected.attribute("unid").value());
    }
    state.current_view = std::move(current);
  }
  if (pugi::xml_node document = ui.child("document")) {
    ClientState::Document current{ReadPlace(document), document.attribute("unid").value(), {}};
    if (pugi::xml_node browser = document.child("browser")) {
      current.browser = ClientState::Browser{browser.attribute("url").value(),
                                             browser.attribute("title").value()};
    }
    state.current_document = std::move(current);
  }
  for (pugi::xml_node composed : ui.children("composed")) {
    state.composed.push_back({ReadPlace(composed), composed.attribute("form").value(),
                              composed.attribute("unid").value()});
  }
  return state;
}

bool SamePlace(const DatabasePlace& a, const DatabasePlace& b) {
  auto slashed = [](std::string path) {
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    return path;
  };
  return EqualsIgnoreCase(a.server, b.server) && EqualsIgnoreCase(slashed(a.path), slashed(b.path));
}

std::string ClientStateXml(const ClientState& state) {
  pugi::xml_document xml;
  auto declaration = xml.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "utf-8";
  pugi::xml_node client = xml.append_child("client");
  client.append_attribute("running") = state.running ? "yes" : "no";
  client.append_attribute("com") = state.com_installed ? "yes" : "no";
  client.append_attribute("build") = static_cast<long long>(state.build);
  pugi::xml_node user = client.append_child("user");
  user.append_attribute("name") = state.user.c_str();
  if (!state.password_hash.empty()) {
    user.append_attribute("passwordhash") = state.password_hash.c_str();
  }
  if (state.share_password) user.append_attribute("sharepassword") = "yes";
  pugi::xml_node window = client.append_child("window");
  window.append_attribute("style") = state.window_style.c_str();
  window.append_attribute("handle") = static_cast<long long>(state.window_handle);
  window.append_attribute("maximized") = state.maximized ? "yes" : "no";
  window.append_attribute("foreground") = state.foreground ? "yes" : "no";
  if (!state.servers.empty()) {
    pugi::xml_node servers = client.append_child("servers");
    for (const std::string& name : state.servers) {
      servers.append_child("server").append_attribute("name") = name.c_str();
    }
  }
  pugi::xml_node ui = client.append_child("ui");
  if (state.current_database) WritePlace(ui.append_child("database"), *state.current_database);
  if (state.current_view) {
    pugi::xml_node view = ui.append_child("view");
    WritePlace(view, state.current_view->database);
    view.append_attribute("name") = state.current_view->name.c_str();
    for (const std::string& unid : state.current_view->selected) {
      view.append_child("selected").append_attribute("unid") = unid.c_str();
    }
  }
  if (state.current_document) {
    pugi::xml_node document = ui.append_child("document");
    WritePlace(document, state.current_document->database);
    document.append_attribute("unid") = state.current_document->unid.c_str();
    if (state.current_document->browser) {
      pugi::xml_node browser = document.append_child("browser");
      browser.append_attribute("url") = state.current_document->browser->url.c_str();
      browser.append_attribute("title") = state.current_document->browser->title.c_str();
    }
  }
  for (const ClientState::Composed& composed : state.composed) {
    pugi::xml_node node = ui.append_child("composed");
    WritePlace(node, composed.database);
    node.append_attribute("form") = composed.form.c_str();
    node.append_attribute("unid") = composed.unid.c_str();
  }
  std::ostringstream out;
  xml.save(out, "  ");
  return out.str();
}

ClientState ReadClientState(const std::filesystem::path& file) {
  auto text = desktop::ReadStateFile(file);
  if (!text) return {};
  return ParseClientState(*text, file);
}

void UpdateClientState(const std::filesystem::path& file,
                       const std::function<void(ClientState&)>& change) {
  EnsureFolder(file.parent_path());
  desktop::UpdateStateFile(file, [&](const std::optional<std::string>& old) {
    ClientState state = old ? ParseClientState(*old, file) : ClientState{};
    change(state);
    return std::optional<std::string>(ClientStateXml(state));
  });
}

std::string HashPassword(const std::string& password) {
  EnsureSodium();
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), kOpsLimit, kMemLimit) != 0) {
    throw AutomationError(notes_error::kGeneral, "Out of memory while hashing the password");
  }
  return hash;
}

bool CheckPassword(const std::string& hash, const std::string& password) {
  EnsureSodium();
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace rv::notes
