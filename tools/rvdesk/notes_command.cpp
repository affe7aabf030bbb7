// rvdesk notes ...: the Notes client, its environment and its databases.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/desktop/state_file.h"
#include "platform/desktop/system.h"
#include "platform/notes/client_state.h"
#include "platform/notes/dxl.h"
#include "platform/notes/notes_ini.h"
#include "platform/notes/notes_names.h"
#include "platform/notes/notes_standin.h"
#include "platform/notes/store.h"
#include "shared/automation_error.h"
#include "shared/notes_component.h"
#include "shared/value.h"
#include "tools/rvdesk/command.h"

namespace rv::rvdesk {
namespace {

using notes::ClientState;
using notes::DatabasePlace;

bool ParseYesNo(const std::string& text, bool* value) {
  if (text == "yes" || text == "true" || text == "1") {
    *value = true;
  } else if (text == "no" || text == "false" || text == "0") {
    *value = false;
  } else {
    return false;
  }
  return true;
}

int Usage(Invocation& call, const std::string& usage) {
  call.err << "usage: rvdesk " << usage << "\n";
  return 2;
}

struct Desk {
  desktop::DesktopClock clock;
  desktop::DesktopLocale locale = desktop::DesktopLocale::FromEnvironment();
  notes::NotesStandIn notes;
  explicit Desk(const desktop::DesktopPaths& paths) : notes(paths, locale, clock) {}
};

std::string TypeName(int type, std::size_t count) {
  bool list = count > 1;
  switch (type) {
    case notes_item_type::kText:
      return list ? "textlist" : "text";
    case notes_item_type::kNumbers:
      return list ? "numberlist" : "number";
    case notes_item_type::kDateTimes:
      return list ? "datetimelist" : "datetime";
    case notes_item_type::kNames:
      return "names";
    case notes_item_type::kReaders:
      return "readers";
    case notes_item_type::kAuthors:
      return "authors";
    case notes_item_type::kRichText:
      return "richtext";
    case notes_item_type::kAttachment:
      return "attachment";
    case notes_item_type::kFormula:
      return "formula";
    default:
      return "type " + std::to_string(type);
  }
}

nlohmann::json ValueJson(const Value& value, const Locale& locale) {
  if (value.IsDateValue()) return notes::FormatDxlDateTime(value.AsDate());
  if (value.Kind() == ValueKind::kNumber) return value.AsNumber();
  if (value.Kind() == ValueKind::kInteger) return value.AsInteger();
  return ToText(value, locale);
}

nlohmann::json PlaceJson(const DatabasePlace& place) {
  return {{"server", place.server}, {"path", place.path}};
}

nlohmann::json ClientJson(const ClientState& client) {
  nlohmann::json json = {{"running", client.running},
                         {"com", client.com_installed},
                         {"user", client.user},
                         {"password", !client.password_hash.empty()},
                         {"share_password", client.share_password},
                         {"build", client.build},
                         {"window",
                          {{"style", client.window_style},
                           {"handle", client.window_handle},
                           {"maximized", client.maximized},
                           {"foreground", client.foreground}}},
                         {"servers", client.servers}};
  nlohmann::json ui = nlohmann::json::object();
  if (client.current_database) ui["database"] = PlaceJson(*client.current_database);
  if (client.current_view) {
    ui["view"] = PlaceJson(client.current_view->database);
    ui["view"]["name"] = client.current_view->name;
    ui["view"]["selected"] = client.current_view->selected;
  }
  if (client.current_document) {
    ui["document"] = PlaceJson(client.current_document->database);
    ui["document"]["unid"] = client.current_document->unid;
    if (client.current_document->browser) {
      ui["document"]["browser"] = {{"url", client.current_document->browser->url},
                                   {"title", client.current_document->browser->title}};
    }
  }
  nlohmann::json composed = nlohmann::json::array();
  for (const auto& entry : client.composed) {
    nlohmann::json item = PlaceJson(entry.database);
    item["form"] = entry.form;
    item["unid"] = entry.unid;
    composed.push_back(item);
  }
  ui["composed"] = composed;
  json["ui"] = ui;
  return json;
}

void PrintClient(Invocation& call, const ClientState& client) {
  if (call.json) {
    call.out << ClientJson(client).dump(2) << "\n";
    return;
  }
  call.out << "running: " << (client.running ? "yes" : "no") << "\n"
           << "com: " << (client.com_installed ? "yes" : "no") << "\n"
           << "user: " << client.user << "\n"
           << "password: " << (client.password_hash.empty() ? "none" : "set") << "\n"
           << "share password: " << (client.share_password ? "yes" : "no") << "\n"
           << "build: " << client.build << "\n"
           << "window: " << client.window_style << (client.maximized ? ", maximized" : "")
           << (client.foreground ? ", foreground" : "") << "\n";
  if (client.current_database) {
    call.out << "database: " << client.current_database->server << "!!"
             << client.current_database->path << "\n";
  }
  if (client.current_view) {
    call.out << "view: " << client.current_view->name << " ("
             << client.current_view->selected.size() << " selected)\n";
    for (const std::string& unid : client.current_view->selected) call.out << "  " << unid << "\n";
  }
  if (client.current_document) call.out << "document: " << client.current_document->unid << "\n";
}

int RunClient(Invocation& call) {
  std::string running, com, user, build, window, share;
  std::string password;
  bool has_running = TakeOption(call.args, "--running", &running);
  bool has_com = TakeOption(call.args, "--com", &com);
  bool has_user = TakeOption(call.args, "--user", &user);
  bool has_password = TakeOption(call.args, "--password", &password);
  bool has_build = TakeOption(call.args, "--build", &build);
  bool has_window = TakeOption(call.args, "--window", &window);
  bool has_share = TakeOption(call.args, "--share-password", &share);
  const std::string usage =
      "notes client [--running yes|no] [--com yes|no] [--user NAME] [--password P] "
      "[--share-password yes|no] [--build N] [--window notes8|classic]";
  if (!call.args.empty()) return Usage(call, usage);
  bool running_value = false, com_value = false, share_value = false;
  long build_value = 0;
  if (has_running && !ParseYesNo(running, &running_value)) return Usage(call, usage);
  if (has_com && !ParseYesNo(com, &com_value)) return Usage(call, usage);
  if (has_share && !ParseYesNo(share, &share_value)) return Usage(call, usage);
  if (has_build) {
    try {
      std::size_t used = 0;
      build_value = std::stol(build, &used);
      if (used != build.size() || build_value < 0) return Usage(call, usage);
    } catch (const std::exception&) {
      return Usage(call, usage);
    }
  }
  if (has_window && window != "notes8" && window != "classic") return Usage(call, usage);
  std::string hash = has_password && !password.empty() ? notes::HashPassword(password) : "";
  bool changes =
      has_running || has_com || has_user || has_password || has_share || has_build || has_window;
  if (changes) {
    notes::UpdateClientState(call.desktop.NotesClient(), [&](ClientState& client) {
      if (has_running) client.running = running_value;
      if (has_com) client.com_installed = com_value;
      if (has_user) client.user = notes::FormsOfName(user).canonical;
      if (has_password) client.password_hash = hash;
      if (has_share) client.share_password = share_value;
      if (has_build) client.build = build_value;
      if (has_window) client.window_style = window;
    });
  }
  PrintClient(call, notes::ReadClientState(call.desktop.NotesClient()));
  return 0;
}

int RunEnv(Invocation& call) {
  const std::string usage = "notes env get NAME [--system] | notes env set NAME VALUE [--system]";
  // A name is a user variable ("$" + name in notes.ini), as the Notes-side
  // code sets RVCommand, RVMap and RVTopic; --system takes it as given
  // (Location, MailFile, Names). A name that starts with "$" is taken as given.
  bool system = TakeFlag(call.args, "--system");
  auto ini_name = [&](const std::string& name) {
    return system || name.rfind('$', 0) == 0 ? name : "$" + name;
  };
  notes::NotesIni ini(call.desktop.NotesIni());
  if (call.args.size() == 2 && call.args[0] == "get") {
    auto value = ini.Get(ini_name(call.args[1]));
    if (call.json) {
      call.out << nlohmann::json{{"name", ini_name(call.args[1])},
                                 {"value", value ? nlohmann::json(*value) : nlohmann::json()}}
                      .dump()
               << "\n";
    } else if (value) {
      call.out << *value << "\n";
    }
    return value ? 0 : 1;
  }
  if (call.args.size() == 3 && call.args[0] == "set") {
    ini.Set(ini_name(call.args[1]), call.args[2]);
    return 0;
  }
  return Usage(call, usage);
}

int RunImport(Invocation& call) {
  const std::string usage = "notes import FILE.dxl [--as PATH] [--server NAME]";
  std::string as, server;
  TakeOption(call.args, "--as", &as);
  TakeOption(call.args, "--server", &server);
  if (call.args.size() != 1) return Usage(call, usage);
  std::ifstream in(call.args[0], std::ios::binary);
  if (!in) {
    call.err << "rvdesk notes import: cannot read " << call.args[0] << "\n";
    return 1;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  // Checked before anything is written: a damaged export changes nothing.
  auto data = notes::LoadDxl(text, call.args[0]);
  if (as.empty()) as = data->Root().attribute("path").value();
  if (as.empty())
    as = std::filesystem::path(call.args[0]).filename().replace_extension(".nsf").string();
  // The path comes from the export (or the caller): it names a file below the
  // data folder, never one anywhere else on the machine.
  if (!notes::IsPathInsideDataFolder(as)) {
    call.err << "rvdesk notes import: the database path \"" << as
             << "\" is absolute or leaves the data folder\n";
    return 1;
  }
  desktop::DesktopClock clock;
  desktop::DesktopLocale locale = desktop::DesktopLocale::FromEnvironment();
  notes::NotesStandIn notes(call.desktop, locale, clock);
  std::filesystem::path file = notes.DatabaseFile(server, as);
  notes::EnsureFolder(file.parent_path());
  {
    desktop::FileLock lock(file);
    desktop::WriteStateFileAtomically(file, text);
  }
  if (!server.empty()) {
    std::string full = notes::FormsOfName(server).canonical;
    notes::UpdateClientState(call.desktop.NotesClient(), [&](ClientState& client) {
      for (const std::string& known : client.servers) {
        if (EqualsIgnoreCase(notes::FormsOfName(known).common, notes::FormsOfName(full).common)) {
          return;
        }
      }
      client.servers.push_back(full);
    });
  }
  std::size_t documents = data->document_by_unid.size();
  if (call.json) {
    call.out << nlohmann::json{{"server", server},
                               {"path", as},
                               {"file", file.string()},
                               {"documents", documents},
                               {"views", data->views.size()}}
                    .dump()
             << "\n";
  } else {
    call.out << "imported " << as << (server.empty() ? "" : " on " + server) << ": " << documents
             << " documents, " << data->views.size() << " views\n";
  }
  return 0;
}

std::shared_ptr<NotesDatabase> OpenOrFail(Desk& desk, const std::string& server,
                                          const std::string& path) {
  auto database = desk.notes.OpenDatabase(server, path);
  if (!database->IsOpen()) {
    throw AutomationError(error_number::kFileNotFound,
                          "no database " + path + (server.empty() ? "" : " on " + server));
  }
  return database;
}

std::string FirstText(NotesDocument& document, const std::string& name, const Locale& locale) {
  ValueList values = document.GetItemValue(name);
  return values.empty() ? "" : ToText(values[0], locale);
}

int RunDocs(Invocation& call) {
  const std::string usage = "notes docs PATH [--view NAME] [--server NAME]";
  std::string view_name, server;
  bool has_view = TakeOption(call.args, "--view", &view_name);
  TakeOption(call.args, "--server", &server);
  if (call.args.size() != 1) return Usage(call, usage);
  Desk desk(call.desktop);
  auto database = OpenOrFail(desk, server, call.args[0]);
  std::vector<std::shared_ptr<NotesDocument>> documents;
  if (has_view) {
    auto view = database->GetView(view_name);
    if (!view) throw AutomationError(notes::notes_error::kGeneral, "no view " + view_name);
    for (auto document = view->GetFirstDocument(); document;
         document = view->GetNextDocument(*document)) {
      documents.push_back(document);
    }
  } else {
    auto data = notes::LoadDxl(
        *desktop::ReadStateFile(desk.notes.DatabaseFile(server, call.args[0])), call.args[0]);
    for (const notes::NoteData& note : data->notes) {
      if (note.kind == notes::NoteKind::kDocument) {
        documents.push_back(database->GetDocumentByUNID(note.unid));
      }
    }
  }
  nlohmann::json list = nlohmann::json::array();
  for (const auto& document : documents) {
    std::string form = FirstText(*document, "Form", desk.locale);
    std::string subject = FirstText(*document, "Subject", desk.locale);
    if (call.json) {
      list.push_back({{"unid", document->UniversalID()},
                      {"noteid", document->NoteID()},
                      {"form", form},
                      {"subject", subject}});
    } else {
      call.out << document->UniversalID() << "  " << form << "  " << subject << "\n";
    }
  }
  if (call.json) call.out << list.dump(2) << "\n";
  return 0;
}

int RunSelect(Invocation& call) {
  const std::string usage = "notes select PATH VIEW [UNID ...] [--server NAME]";
  std::string server;
  TakeOption(call.args, "--server", &server);
  if (call.args.size() < 2) return Usage(call, usage);
  Desk desk(call.desktop);
  auto database = OpenOrFail(desk, server, call.args[0]);
  auto view = database->GetView(call.args[1]);
  if (!view) throw AutomationError(notes::notes_error::kGeneral, "no view " + call.args[1]);
  std::vector<std::string> selected;
  for (std::size_t i = 2; i < call.args.size(); ++i) {
    selected.push_back(database->GetDocumentByUNID(call.args[i])->UniversalID());
  }
  DatabasePlace place{server, call.args[0]};
  notes::UpdateClientState(call.desktop.NotesClient(), [&](ClientState& client) {
    client.current_database = place;
    client.current_view = ClientState::View{place, call.args[1], selected};
    client.current_document.reset();  // the view window is in front
  });
  return 0;
}

int RunOpen(Invocation& call) {
  const std::string usage =
      "notes open PATH UNID [--server NAME] [--browser-url URL] [--browser-title TITLE]";
  std::string server, url, title;
  TakeOption(call.args, "--server", &server);
  bool has_url = TakeOption(call.args, "--browser-url", &url);
  bool has_title = TakeOption(call.args, "--browser-title", &title);
  if (call.args.size() != 2) return Usage(call, usage);
  Desk desk(call.desktop);
  auto database = OpenOrFail(desk, server, call.args[0]);
  std::string unid = database->GetDocumentByUNID(call.args[1])->UniversalID();
  DatabasePlace place{server, call.args[0]};
  notes::UpdateClientState(call.desktop.NotesClient(), [&](ClientState& client) {
    client.current_database = place;
    client.current_document = ClientState::Document{place, unid, std::nullopt};
    if (has_url || has_title) client.current_document->browser = ClientState::Browser{url, title};
  });
  return 0;
}

int RunClose(Invocation& call) {
  if (!call.args.empty()) return Usage(call, "notes close");
  notes::UpdateClientState(call.desktop.NotesClient(),
                           [](ClientState& client) { client.current_document.reset(); });
  return 0;
}

int RunShow(Invocation& call) {
  const std::string usage = "notes show PATH UNID [--server NAME]";
  std::string server;
  TakeOption(call.args, "--server", &server);
  if (call.args.size() != 2) return Usage(call, usage);
  Desk desk(call.desktop);
  auto database = OpenOrFail(desk, server, call.args[0]);
  auto document = database->GetDocumentByUNID(call.args[1]);
  nlohmann::json items = nlohmann::json::array();
  if (!call.json) {
    call.out << "unid: " << document->UniversalID() << "\nnoteid: " << document->NoteID() << "\n";
  }
  for (const auto& item : document->Items()) {
    ValueList values = item->Values();
    std::string type = TypeName(item->Type(), values.size());
    nlohmann::json entry = {{"name", item->Name()}, {"type", type}};
    nlohmann::json json_values = nlohmann::json::array();
    for (const Value& value : values) json_values.push_back(ValueJson(value, desk.locale));
    if (item->Type() == notes_item_type::kRichText) {
      entry["text"] = item->GetFormattedText(false, 0);
      if (auto rich = std::dynamic_pointer_cast<NotesRichTextItem>(item)) {
        nlohmann::json objects = nlohmann::json::array();
        for (const auto& object : rich->EmbeddedObjects()) {
          objects.push_back(
              {{"name", object->Name()}, {"source", object->Source()}, {"type", object->Type()}});
        }
        entry["objects"] = objects;
      }
    } else {
      entry["values"] = json_values;
    }
    if (item->Type() == notes_item_type::kAttachment && !values.empty() && values[0].IsText()) {
      if (auto attachment = document->GetAttachment(values[0].AsText())) {
        entry["source"] = attachment->Source();
      }
    }
    if (call.json) {
      items.push_back(entry);
      continue;
    }
    call.out << item->Name() << " (" << type << "):";
    if (item->Type() == notes_item_type::kRichText) {
      std::string text = entry["text"];
      call.out << "\n";
      std::size_t start = 0;
      while (start <= text.size()) {
        std::size_t end = text.find("\r\n", start);
        call.out << "  | " << text.substr(start, end == std::string::npos ? end : end - start)
                 << "\n";
        if (end == std::string::npos) break;
        start = end + 2;
      }
      for (const auto& object : entry["objects"]) {
        call.out << "  [attachment " << object["source"].get<std::string>() << "]\n";
      }
      continue;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      call.out << (i == 0 ? " " : "; ");
      if (values[i].IsDateValue()) {
        call.out << notes::FormatDxlDateTime(values[i].AsDate());
      } else {
        call.out << ToText(values[i], desk.locale);
      }
    }
    call.out << "\n";
  }
  if (call.json) {
    call.out << nlohmann::json{{"unid", document->UniversalID()},
                               {"noteid", document->NoteID()},
                               {"items", items}}
                    .dump(2)
             << "\n";
  }
  return 0;
}

RVDESK_COMMAND("notes client",
               "notes client [--running yes|no] [--com yes|no] [--user NAME] [--password P] "
               "[--share-password yes|no] [--build N] [--window notes8|classic]",
               RunClient);
RVDESK_COMMAND("notes env",
               "notes env get NAME [--system]   a user variable ($NAME), or with --system NAME\n"
               "notes env set NAME VALUE [--system]",
               RunEnv);
RVDESK_COMMAND("notes import", "notes import FILE.dxl [--as PATH] [--server NAME]", RunImport);
RVDESK_COMMAND("notes docs", "notes docs PATH [--view NAME] [--server NAME]", RunDocs);
RVDESK_COMMAND("notes select",
               "notes select PATH VIEW [UNID ...] [--server NAME]   make VIEW current with these "
               "documents selected",
               RunSelect);
RVDESK_COMMAND(
    "notes open",
    "notes open PATH UNID [--server NAME] [--browser-url URL] [--browser-title T]   make "
    "a document the current one",
    RunOpen);
RVDESK_COMMAND("notes close", "notes close   no current document", RunClose);
RVDESK_COMMAND("notes show", "notes show PATH UNID [--server NAME]   a document's items", RunShow);

}  // namespace
}  // namespace rv::rvdesk
