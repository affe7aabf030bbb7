#pragma once

// A stand-in desktop as a user of the first run has it: the installation
// (resources, help file and pages), a running Notes client with the Domino
// objects, the address book with the location documents, the mail database
// on the mail server and a local replica of it. The Ui is the desktop's own,
// headless, with a script per test; the shell opens notes:// addresses in
// the stand-in client.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "linker/linker_context.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_registry.h"
#include "platform/desktop/desktop_shell.h"
#include "platform/notes/client_state.h"
#include "platform/notes/notes_standin.h"
#include "platform/ui_headless/desktop_ui.h"
#include "shared/notes_component.h"
#include "shared/testing/fake_platform.h"

namespace rv::check_testing {

inline constexpr const char* kUser = "CN=John Doe/OU=Sales/O=Acme";
inline constexpr const char* kMailServer = "CN=Hub/O=Acme";
inline constexpr const char* kMailReplica = "85256A38005F8BFC";
inline constexpr const char* kInboxUnid = "1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B";

// The stand-in's objects, with some ProgIDs refused and the memo compose
// failing on request (what the stand-in client itself never does).
class SelectiveFactory : public NotesFactory {
 public:
  explicit SelectiveFactory(NotesFactory& inner) : inner_(inner) {}
  std::shared_ptr<NotesAutomationObject> CreateObject(const std::string& prog_id) override;
  std::shared_ptr<NotesAutomationObject> CreateBound(const std::string& prog_id) override;

  std::set<std::string> refused;
  // Every creation: "bound " or "late " and the ProgID.
  std::vector<std::string> created;
  bool compose_fails = false;

 private:
  std::shared_ptr<NotesAutomationObject> Create(const std::string& prog_id);
  NotesFactory& inner_;
};

class CheckDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  // Set-up and inspection, public for the case tables.

  // The headless script for what follows (a JSON array of entries).
  void Script(const std::string& json);
  void Client(const std::function<void(notes::ClientState&)>& change);
  // A notes.ini variable.
  void NotesEnv(const std::string& name, const std::string& value);
  // Puts a DXL file of tests/data on the desktop as a database.
  void Import(const std::string& data_file, const std::string& notes_path,
              const std::string& server = "");
  void RemoveDatabase(const std::string& notes_path, const std::string& server = "");

  // A value of the user part of the settings; nullopt when it is not there.
  std::optional<std::string> UserValue(const std::string& name);
  // Journal entries of one event.
  std::vector<nlohmann::json> Journaled(const std::string& event) const;
  // The help pages opened, in order.
  std::vector<std::string> HelpTopics() const;
  // The protocol as lines (the first line is the empty one before the
  // first append).
  static std::vector<std::string> Lines(const std::string& protocol);

 protected:
  std::filesystem::path root_;
  std::unique_ptr<desktop::DesktopPaths> paths_;
  std::filesystem::path install_dir_;
  rv::testing::FixedLocale locale_ = rv::testing::FixedLocale::Mdy();
  rv::testing::FixedClock clock_;
  rv::testing::FakeEnvironment environment_;
  std::unique_ptr<desktop::DesktopRegistry> registry_;
  std::unique_ptr<notes::NotesStandIn> notes_;
  std::unique_ptr<SelectiveFactory> factory_;
  std::unique_ptr<desktop::DesktopUi> ui_;
  std::unique_ptr<desktop::DesktopShell> shell_;
  std::unique_ptr<desktop::DesktopHelpViewer> help_;
  LinkerContext context_;
};

// The path of a file in tests/data.
std::filesystem::path DataFile(const std::string& name);

}  // namespace rv::check_testing
