#pragma once

// The folder that plays the user's desktop: where each state file lives.

#include <filesystem>
#include <string>

namespace rv::desktop {

class DesktopPaths {
 public:
  explicit DesktopPaths(std::filesystem::path root) : root_(std::move(root)) {}

  // RAVELIN_DESKTOP, else $XDG_DATA_HOME/ravelin3/desktop, else
  // ~/.local/share/ravelin3/desktop.
  static DesktopPaths FromEnvironment();

  // True when the folder is a desktop made by `rvdesk init`: it holds both
  // registry hives.
  bool IsInitialised() const;
  // Returns this desktop when it is initialised; otherwise throws
  // AutomationError saying so and how to make one (`rvdesk init`). The
  // programs and rvdesk's commands (but init) open their desktop through
  // it, so that a wrong folder gets a clear message instead of new files.
  const DesktopPaths& RequireInitialised() const;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path RegistryDir() const { return root_ / "registry"; }
  std::filesystem::path MachineHive() const { return RegistryDir() / "HKEY_LOCAL_MACHINE.reg"; }
  std::filesystem::path UserHive() const { return RegistryDir() / "HKEY_CURRENT_USER.reg"; }
  std::filesystem::path NotesDir() const { return root_ / "notes"; }
  std::filesystem::path NotesIni() const { return NotesDir() / "notes.ini"; }
  std::filesystem::path NotesClient() const { return NotesDir() / "client.xml"; }
  std::filesystem::path NotesData() const { return NotesDir() / "data"; }
  std::filesystem::path NotesServers() const { return NotesDir() / "servers"; }
  std::filesystem::path MindManagerDir() const { return root_ / "mindmanager"; }
  std::filesystem::path MindManagerApplication() const {
    return MindManagerDir() / "application.xml";
  }
  std::filesystem::path MindManagerDocuments() const { return MindManagerDir() / "documents"; }
  std::filesystem::path Journal() const { return root_ / "journal.jsonl"; }
  // Where `rvdesk install` lays out the installation directory.
  std::filesystem::path ProgramFiles() const { return root_ / "programs"; }
  std::filesystem::path Temp() const { return root_ / "temp"; }

 private:
  std::filesystem::path root_;
};

}  // namespace rv::desktop
