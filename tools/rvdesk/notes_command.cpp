// rvdesk notes ...: the Notes client, its environment and its databases.

#include <algorithm>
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
#include "platform/notes/objects.h"
#include "platform/notes/store.h"
#include "shared/automation_error.h"
#include "shared/notes_component.h"
#include "shared/value.h"
#include "tools/rvdesk/command.h"

namespace rv::rvdesk {
namespace {

using notes::ClientState;
using notes::DatabasePlace;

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

struct ClientOptions {
  std::optional<bool> running, com, share_password;
  std::optional<std::string> user, password, window;
  std::optional<long> build;
  void Declare(CLI::App& app) {
    AddYesNo(app, "--running", running, "the client runs (the OLE objects exist only then)");
    AddYesNo(app, "--com", com, "the Domino objects are installed");
    AddText(app, "--user", user, "NAME", "the ID's user (stored canonical)");
    AddText(app, "--password", password, "P",
            "the ID's password (stored as its hash; '' removes it)");
    AddYesNo(app, "--share-password", share_password,
             "\"Don't prompt for a password from other Notes-based programs\"");
    AddNumber(app, "--build", build, 0, 0x7FFFFFFF, "NotesBuildVersion (405: Notes 8.5.3)");
    AddText(app, "--window", window, "notes8|classic", "the style of the client's main window")
        ->check(OneOf({"notes8", "classic"}));
  }
};

int RunClient(Invocation& call, ClientOptions& o) {
  bool has_running = o.running.has_value(), has_com = o.com.has_value();
  bool has_user = o.user.has_value(), has_password = o.password.has_value();
  bool has_build = o.build.has_value(), has_window = o.window.has_value();
  bool has_share = o.share_password.has_value();
  bool running_value = o.running.value_or(false), com_value = o.com.value_or(false);
  bool share_value = o.share_password.value_or(false);
  long build_value = o.build.value_or(0);
  std::string user = o.user.value_or(""), password = o.password.value_or("");
  std::string window = o.window.value_or("");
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

// A name is a user variable ("$" + name in notes.ini), as the Notes-side
// code sets RVCommand, RVMap and RVTopic; --system takes it as given
// (Location, MailFile, Names). A name that starts with "$" is taken as given.
struct EnvOptions {
  std::string name;
  std::string value;
  bool system = false;
  std::string IniName() const { return system || name.rfind('$', 0) == 0 ? name : "$" + name; }
  void DeclareName(CLI::App& app) {
    app.add_option("NAME", name, "the variable (stored as $NAME)")->required();
    app.add_flag("--system", system, "take NAME as stored (Location, MailFile, Names)");
  }
};

struct EnvGetOptions : EnvOptions {
  void Declare(CLI::App& app) { DeclareName(app); }
};

struct EnvSetOptions : EnvOptions {
  void Declare(CLI::App& app) {
    DeclareName(app);
    app.add_option("VALUE", value, "the new value")->required();
  }
};

int RunEnvGet(Invocation& call, EnvGetOptions& o) {
  notes::NotesIni ini(call.desktop.NotesIni());
  auto value = ini.Get(o.IniName());
  if (call.json) {
    call.out << nlohmann::json{{"name", o.IniName()},
                               {"value", value ? nlohmann::json(*value) : nlohmann::json()}}
                    .dump()
             << "\n";
  } else if (value) {
    call.out << *value << "\n";
  }
  return value ? 0 : 1;
}

int RunEnvSet(Invocation& call, EnvSetOptions& o) {
  notes::NotesIni ini(call.desktop.NotesIni());
  ini.Set(o.IniName(), o.value);
  return 0;
}

struct ImportOptions {
  std::string file, as, server;
  void Declare(CLI::App& app) {
    app.add_option("FILE.dxl", file, "the DXL export")->required();
    AddText(app, "--as", as, "PATH",
            "the database's Notes file path (default: its path attribute, else the file's name)");
    AddText(app, "--server", server, "NAME", "put it on this server (default: local)");
  }
};

int RunImport(Invocation& call, ImportOptions& o) {
  std::string as = o.as, server = o.server;
  std::vector<std::string> args = {o.file};
  std::ifstream in(args[0], std::ios::binary);
  if (!in) {
    call.err << "rvdesk notes import: cannot read " << args[0] << "\n";
    return 1;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  // Checked before anything is written: a damaged export changes nothing.
  auto data = notes::LoadDxl(text, args[0]);
  if (as.empty()) as = data->Root().attribute("path").value();
  if (as.empty()) as = std::filesystem::path(args[0]).filename().replace_extension(".nsf").string();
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

// PATH and --server, which every command on a database takes.
struct DatabaseOptions {
  std::string path, server;
  void DeclareDatabase(CLI::App& app) {
    app.add_option("PATH", path, "the database's Notes file path (mail\\aberger.nsf)")->required();
    AddText(app, "--server", server, "NAME", "the database's server (default: local)");
  }
};

struct DocsOptions : DatabaseOptions {
  std::optional<std::string> view;
  void Declare(CLI::App& app) {
    DeclareDatabase(app);
    AddText(app, "--view", view, "NAME", "the documents of this view, in its order");
  }
};

int RunDocs(Invocation& call, DocsOptions& o) {
  std::string view_name = o.view.value_or(""), server = o.server;
  bool has_view = o.view.has_value();
  std::vector<std::string> args = {o.path};
  Desk desk(call.desktop);
  auto database = OpenOrFail(desk, server, args[0]);
  std::vector<std::shared_ptr<NotesDocument>> documents;
  if (has_view) {
    auto view = database->GetView(view_name);
    if (!view) throw AutomationError(notes::notes_error::kGeneral, "no view " + view_name);
    for (auto document = view->GetFirstDocument(); document;
         document = view->GetNextDocument(*document)) {
      documents.push_back(document);
    }
  } else {
    // Every document in file order, from the database as it was opened.
    auto& standin = dynamic_cast<notes::StandInDatabase&>(*database);
    auto data = standin.Data();
    for (const notes::NoteData& note : data->notes) {
      if (note.kind == notes::NoteKind::kDocument) documents.push_back(standin.MakeDocument(note));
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

// A universal ID: 32 hexadecimal digits.
CLI::Validator Unid() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        bool hex = text.size() == 32 &&
                   text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        return hex ? std::string()
                   : "'" + text + "' is no universal ID (32 hexadecimal digits; rvdesk notes " +
                         "docs PATH lists them)";
      },
      "", "universal ID");
}

struct SelectOptions : DatabaseOptions {
  std::string view;
  std::vector<std::string> unids;
  void Declare(CLI::App& app) {
    DeclareDatabase(app);
    app.add_option("VIEW", view, "the view ($Inbox), which becomes the current one")->required();
    app.add_option("UNID", unids, "the documents to select, in selection order")->check(Unid());
  }
};

int RunSelect(Invocation& call, SelectOptions& o) {
  const std::string& server = o.server;
  Desk desk(call.desktop);
  auto database = OpenOrFail(desk, server, o.path);
  auto view = database->GetView(o.view);
  if (!view) throw AutomationError(notes::notes_error::kGeneral, "no view " + o.view);
  // A selection is made in a view: only its documents can be selected.
  std::vector<std::string> in_view;
  for (auto document = view->GetFirstDocument(); document;
       document = view->GetNextDocument(*document)) {
    in_view.push_back(UpperCase(document->UniversalID()));
  }
  std::vector<std::string> selected;
  for (const std::string& unid : o.unids) {
    if (std::find(in_view.begin(), in_view.end(), UpperCase(unid)) == in_view.end()) {
      call.err << "rvdesk notes select: document " << unid << " is not in the view " << o.view
               << " of " << o.path << " (rvdesk notes docs " << o.path << " --view '" << o.view
               << "' lists its documents)\n";
      return 1;
    }
    selected.push_back(database->GetDocumentByUNID(unid)->UniversalID());
  }
  DatabasePlace place{server, o.path};
  notes::UpdateClientState(call.desktop.NotesClient(), [&](ClientState& client) {
    client.current_database = place;
    client.current_view = ClientState::View{place, o.view, selected};
    client.current_document.reset();  // the view window is in front
  });
  return 0;
}

struct OpenOptions : DatabaseOptions {
  std::string unid;
  std::optional<std::string> url, title;
  void Declare(CLI::App& app) {
    DeclareDatabase(app);
    app.add_option("UNID", unid, "the document")->required()->check(Unid());
    AddText(app, "--browser-url", url, "URL", "the page of the document's embedded browser");
    AddText(app, "--browser-title", title, "TITLE", "that page's title");
  }
};

int RunOpen(Invocation& call, OpenOptions& o) {
  const std::string& server = o.server;
  std::string url = o.url.value_or(""), title = o.title.value_or("");
  bool has_url = o.url.has_value(), has_title = o.title.has_value();
  Desk desk(call.desktop);
  auto database = OpenOrFail(desk, server, o.path);
  std::string unid = database->GetDocumentByUNID(o.unid)->UniversalID();
  DatabasePlace place{server, o.path};
  notes::UpdateClientState(call.desktop.NotesClient(), [&](ClientState& client) {
    client.current_database = place;
    client.current_document = ClientState::Document{place, unid, std::nullopt};
    if (has_url || has_title) client.current_document->browser = ClientState::Browser{url, title};
  });
  return 0;
}

int RunClose(Invocation& call) {
  notes::UpdateClientState(call.desktop.NotesClient(),
                           [](ClientState& client) { client.current_document.reset(); });
  return 0;
}

struct ShowOptions : DatabaseOptions {
  std::string unid;
  void Declare(CLI::App& app) {
    DeclareDatabase(app);
    app.add_option("UNID", unid, "the document")->required()->check(Unid());
  }
};

int RunShow(Invocation& call, ShowOptions& o) {
  Desk desk(call.desktop);
  auto database = OpenOrFail(desk, o.server, o.path);
  auto document = database->GetDocumentByUNID(o.unid);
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
               "change client.xml (running, Domino objects, user, password and its sharing, "
               "build, window) and print it",
               "rvdesk notes client --running yes --com no\n"
               "rvdesk notes client --user 'Anna Berger/Projects/RavelinDemo' --password secret\n"
               "rvdesk notes client --share-password yes",
               Parsed(RunClient));
RVDESK_COMMAND("notes env get", "print a Notes environment variable; missing: exit 1",
               "rvdesk notes env get RVCommand\nrvdesk notes env get MailFile --system",
               Parsed(RunEnvGet));
RVDESK_COMMAND("notes env set", "set a Notes environment variable",
               "rvdesk notes env set RVCommand MMAPP", Parsed(RunEnvSet));
RVDESK_COMMAND("notes import",
               "check a DXL export and put it on the desktop as a database (a damaged export "
               "is refused, nothing is written)",
               "rvdesk notes import crm.dxl --as crm.nsf --server Hub/Acme", Parsed(RunImport));
RVDESK_COMMAND("notes docs", "a database's documents: universal ID, form, subject",
               "rvdesk notes docs 'mail\\aberger.nsf' --view '($Inbox)'", Parsed(RunDocs));
RVDESK_COMMAND("notes select",
               "make VIEW current with these documents selected (and its database; no current "
               "document)",
               "rvdesk notes select 'mail\\aberger.nsf' '($Inbox)' "
               "0A1B2C3D4E5F60718293A4B5C6D7E805",
               Parsed(RunSelect));
RVDESK_COMMAND("notes open", "make a document the current one",
               "rvdesk notes open 'mail\\aberger.nsf' 0A1B2C3D4E5F60718293A4B5C6D7E805",
               Parsed(RunOpen));
RVDESK_COMMAND("notes close", "no current document", "rvdesk notes close", NoArguments(RunClose));
RVDESK_COMMAND("notes show", "a document's items: type and values, rich text with attachments",
               "rvdesk notes show 'mail\\aberger.nsf' 0A1B2C3D4E5F60718293A4B5C6D7E805",
               Parsed(RunShow));

}  // namespace
}  // namespace rv::rvdesk
