// rvdesk init: lays out an empty desktop, or one from an example of the
// source tree.

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>

#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_registry.h"
#include "platform/desktop/registry_hive.h"
#include "platform/desktop/state_file.h"
#include "platform/mindmanager/application_state.h"
#include "platform/mindmanager/standin.h"
#include "shared/automation_error.h"
#include "tools/rvdesk/command.h"

#ifndef RV_SOURCE_DIR
#define RV_SOURCE_DIR ""
#endif

namespace rv::rvdesk {
namespace {

namespace fs = std::filesystem;

// The examples live in the source tree; RV_SOURCE_DIR in the environment
// points elsewhere (a test, a moved tree).
fs::path ExamplesDir() {
  if (const char* dir = std::getenv("RV_SOURCE_DIR"); dir && *dir)
    return fs::path(dir) / "examples";
  return fs::path(RV_SOURCE_DIR) / "examples";
}

// An example's name is one plain folder name, never a path.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Writes a state file unless it is there already: init never throws away
// what a desktop holds.
void CreateIfMissing(const fs::path& file, const std::string& content) {
  std::error_code ec;
  if (fs::exists(file, ec)) return;
  desktop::UpdateStateFile(
      file, [&](const std::optional<std::string>& current) -> std::optional<std::string> {
        if (current) return std::nullopt;
        return content;
      });
}

// An example cannot know where its desktop will be: a saved map's full name
// given relative to the example is made absolute below the new desktop.
void AnchorSavedMaps(const desktop::DesktopPaths& d) {
  std::error_code ec;
  if (!fs::exists(d.MindManagerApplication(), ec)) return;
  mm::UpdateApplicationState(d, [&](mm::ApplicationState& app) {
    for (mm::DocumentEntry& entry : app.documents) {
      if (entry.full_name.empty() || fs::path(entry.full_name).is_absolute()) continue;
      fs::path relative = fs::path(entry.full_name).lexically_normal();
      if (relative.empty() || *relative.begin() == "..") {
        throw AutomationError(
            error_number::kFileAccess,
            "application.xml: the full name '" + entry.full_name + "' leaves the desktop");
      }
      entry.full_name = (fs::absolute(d.Root()) / relative).lexically_normal().string();
    }
  });
}

struct InitOptions {
  std::optional<std::string> example;
  void Declare(CLI::App& app) {
    AddText(app, "--example", example, "NAME",
            "copy examples/NAME of the source tree over the new desktop");
  }
};

int Init(Invocation& call, InitOptions& options) {
  bool with_example = options.example.has_value();
  std::string example = options.example.value_or("");
  fs::path source;
  if (with_example) {
    if (!IsPlainName(example)) {
      call.err << "rvdesk init: '" << example << "' is no example name\n";
      return 2;
    }
    source = ExamplesDir() / example;
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
      call.err << "rvdesk init: there is no example '" << example << "' (looked in "
               << ExamplesDir().string() << ")\n";
      return 1;
    }
  }
  const desktop::DesktopPaths& d = call.desktop;
  for (const fs::path& dir :
       {d.Root(), d.RegistryDir(), d.NotesDir(), d.NotesData(), d.NotesServers(),
        d.MindManagerDir(), d.MindManagerDocuments(), d.Temp()}) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
      call.err << "rvdesk init: cannot create '" << dir.string() << "': " << ec.message() << "\n";
      return 1;
    }
  }
  CreateIfMissing(d.MachineHive(), desktop::RegistryHive("HKEY_LOCAL_MACHINE").Write());
  CreateIfMissing(d.UserHive(), desktop::RegistryHive("HKEY_CURRENT_USER").Write());
  CreateIfMissing(d.NotesIni(), "[Notes]\n");
  CreateIfMissing(d.Journal(), "");
  if (with_example) {
    std::error_code ec;
    fs::copy(source, d.Root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing,
             ec);
    if (ec) {
      call.err << "rvdesk init: cannot copy the example '" << example << "': " << ec.message()
               << "\n";
      return 1;
    }
    AnchorSavedMaps(d);
  }
  call.out << "Desktop ready in " << d.Root().string() << "\n";
  return 0;
}

}  // namespace

RVDESK_COMMAND("init",
               "create the desktop: empty hives, notes.ini, journal (files already there are "
               "kept), or from examples/NAME",
               "rvdesk --desktop ~/ravelin-desktop init --example demo", Parsed(Init), false);

}  // namespace rv::rvdesk
