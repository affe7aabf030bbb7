#include <cstdlib>  // getenv
#include <fstream>
#include <random>
#include <sstream>

#include "linker/check/tests/check_test_support.h"
#include "platform/desktop/journal.h"
#include "platform/notes/notes_ini.h"
#include "platform/notes/notes_url.h"
#include "platform/ui_headless/headless_renderer.h"
#include "platform/ui_headless/ui_script.h"
#include "shared/settings.h"

namespace rv::check_testing {

namespace {

std::filesystem::path SourceDir() {
  const char* source = std::getenv("RV_SOURCE_DIR");
  return source ? source : ".";
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

// A workspace whose memo compose fails.
class ComposeFailingWorkspace : public NotesUIWorkspace {
 public:
  explicit ComposeFailingWorkspace(std::shared_ptr<NotesUIWorkspace> inner)
      : inner_(std::move(inner)) {}
  std::shared_ptr<NotesUIDocument> CURRENTDOCUMENT() override { return inner_->CURRENTDOCUMENT(); }
  std::shared_ptr<NotesUIView> CURRENTVIEW() override { return inner_->CURRENTVIEW(); }
  std::shared_ptr<NotesUIDocument> COMPOSEDOCUMENT(const std::string&, const std::string&,
                                                   const std::string&) override {
    return nullptr;
  }

 private:
  std::shared_ptr<NotesUIWorkspace> inner_;
};

}  // namespace

std::filesystem::path DataFile(const std::string& name) {
  return SourceDir() / "linker" / "check" / "tests" / "data" / name;
}

std::shared_ptr<NotesAutomationObject> SelectiveFactory::CreateBound(const std::string& prog_id) {
  created.push_back("bound " + prog_id);
  return Create(prog_id);
}

std::shared_ptr<NotesAutomationObject> SelectiveFactory::CreateObject(const std::string& prog_id) {
  created.push_back("late " + prog_id);
  return Create(prog_id);
}

std::shared_ptr<NotesAutomationObject> SelectiveFactory::Create(const std::string& prog_id) {
  if (refused.count(prog_id) != 0) {
    throw AutomationError(error_number::kCannotCreateObject,
                          "ActiveX component can't create object");
  }
  std::shared_ptr<NotesAutomationObject> object = inner_.CreateObject(prog_id);
  if (compose_fails) {
    if (auto workspace = std::dynamic_pointer_cast<NotesUIWorkspace>(object)) {
      return std::make_shared<ComposeFailingWorkspace>(workspace);
    }
  }
  return object;
}

void CheckDesktopTest::SetUp() {
  std::random_device random;
  root_ = std::filesystem::temp_directory_path() /
          ("rv_check_test_" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(root_);
  paths_ = std::make_unique<desktop::DesktopPaths>(root_);

  // The installation: resources, the help file and its pages.
  install_dir_ = paths_->ProgramFiles() / "Ravelin";
  std::filesystem::create_directories(install_dir_ / "Help");
  std::filesystem::copy_file(SourceDir() / "installation" / "Res.rv3", install_dir_ / "Res.rv3");
  for (const auto& page :
       std::filesystem::directory_iterator(SourceDir() / "installation" / "Help")) {
    std::filesystem::copy_file(page.path(), install_dir_ / "Help" / page.path().filename());
  }
  WriteFile(install_dir_ / "Ravelin.chm", "compiled help");
  environment_.program_dir = install_dir_.string();

  registry_ = std::make_unique<desktop::DesktopRegistry>(*paths_);
  std::string main_dir = install_dir_.string() + "/";
  SetValueCreatingKey(*registry_, Hive::kLocalMachine, kSettingsKey, "MainDir", Value(main_dir));
  SetValueCreatingKey(*registry_, Hive::kLocalMachine, kSettingsKey, "Language", Value(1033));

  // Notes: the client runs, the Domino objects are installed, the ID has no password.
  Client([](notes::ClientState& client) {
    client.running = true;
    client.com_installed = true;
    client.user = kUser;
    client.servers = {kMailServer};
  });
  NotesEnv("Location", "Office,2A6A,Office (Network)");
  NotesEnv("Names", "names.nsf");
  NotesEnv("MailServer", kMailServer);
  NotesEnv("MailFile", "mail/jdoe.nsf");
  notes_ = std::make_unique<notes::NotesStandIn>(*paths_, locale_, clock_);
  factory_ = std::make_unique<SelectiveFactory>(*notes_);
  Import("names.dxl", "names.nsf");
  Import("mail.dxl", "mail/jdoe.nsf", kMailServer);
  Import("mail.dxl", "mail/jdoe.nsf");

  desktop::Journal journal(paths_->Journal());
  shell_ = std::make_unique<desktop::DesktopShell>(journal);
  desktop::DesktopPaths paths = *paths_;
  shell_->RegisterScheme(
      "notes", [paths](const std::string& address) { return notes::OpenNotesUrl(paths, address); });
  help_ = std::make_unique<desktop::DesktopHelpViewer>(journal);
  Script("[]");

  Platform& platform = context_.platform;
  platform.registry = registry_.get();
  platform.shell = shell_.get();
  platform.help = help_.get();
  platform.clock = &clock_;
  platform.locale = &locale_;
  platform.environment = &environment_;
  platform.notes = factory_.get();
  context_.settings = LoadSettings(*registry_, locale_);
  context_.check_tests = "1234";
}

void CheckDesktopTest::TearDown() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void CheckDesktopTest::Script(const std::string& json) {
  ui_ = std::make_unique<desktop::DesktopUi>(
      desktop::Journal(paths_->Journal()),
      std::make_unique<desktop::HeadlessRenderer>(desktop::UiScript::Parse(json, "test script")));
  context_.platform.ui = ui_.get();
}

void CheckDesktopTest::Client(const std::function<void(notes::ClientState&)>& change) {
  notes::UpdateClientState(paths_->NotesClient(), change);
}

void CheckDesktopTest::NotesEnv(const std::string& name, const std::string& value) {
  notes::NotesIni(paths_->NotesIni()).Set(name, value);
}

void CheckDesktopTest::Import(const std::string& data_file, const std::string& notes_path,
                              const std::string& server) {
  WriteFile(notes_->DatabaseFile(server, notes_path), ReadFile(DataFile(data_file)));
}

void CheckDesktopTest::RemoveDatabase(const std::string& notes_path, const std::string& server) {
  std::filesystem::remove(notes_->DatabaseFile(server, notes_path));
}

std::optional<std::string> CheckDesktopTest::UserValue(const std::string& name) {
  RegistryValue value;
  if (registry_->QueryValue(Hive::kCurrentUser, kSettingsKey, name, &value) !=
      registry_error::kSuccess) {
    return std::nullopt;
  }
  return value.text;
}

std::vector<nlohmann::json> CheckDesktopTest::Journaled(const std::string& event) const {
  std::vector<nlohmann::json> entries;
  for (const nlohmann::json& entry : desktop::Journal(paths_->Journal()).Read()) {
    if (entry.value("event", "") == event) entries.push_back(entry);
  }
  return entries;
}

std::vector<std::string> CheckDesktopTest::HelpTopics() const {
  std::vector<std::string> topics;
  for (const nlohmann::json& entry : Journaled("help_topic")) {
    topics.push_back(entry["topic"].get<std::string>());
  }
  return topics;
}

std::vector<std::string> CheckDesktopTest::Lines(const std::string& protocol) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = protocol.find("\r\n", start);
    lines.push_back(protocol.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

}  // namespace rv::check_testing
