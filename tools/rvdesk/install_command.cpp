// rvdesk install: lays out the installation directory on the desktop and
// writes the machine part of the settings, as the installer does.

#include <unistd.h>  // readlink

#include <array>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>

#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_registry.h"
#include "shared/platform.h"
#include "shared/settings.h"
#include "tools/rvdesk/command.h"

#ifndef RV_SOURCE_DIR
#define RV_SOURCE_DIR ""
#endif
#ifndef RV_PROGRAMS_DIR
#define RV_PROGRAMS_DIR ""
#endif
#ifndef RV_HELP_FILE
#define RV_HELP_FILE ""
#endif

namespace rv::rvdesk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInstallFolder = "Ravelin3";

fs::path InstallationSource() {
  if (const char* dir = std::getenv("RV_SOURCE_DIR"); dir && *dir)
    return fs::path(dir) / "installation";
  return fs::path(RV_SOURCE_DIR) / "installation";
}

fs::path OwnFolder() {
  std::array<char, 4096> buffer{};
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return {};
  return fs::path(std::string(buffer.data(), static_cast<std::size_t>(length))).parent_path();
}

// A built program: beside rvdesk, else in the build tree's program folder.
fs::path FindProgram(const std::string& name) {
  for (const fs::path& folder : {OwnFolder(), fs::path(RV_PROGRAMS_DIR)}) {
    if (folder.empty()) continue;
    std::error_code ec;
    fs::path candidate = folder / name;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

// What only serves the project stays out of the installation.
bool Skipped(const fs::path& relative) {
  std::string first = relative.begin()->string();
  return first == "tools" || first == "README.md" || first == "CMakeLists.txt" ||
         (!first.empty() && first[0] == '.');
}

bool CopyInstallation(const fs::path& source, const fs::path& target, std::ostream& err) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(source, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    fs::path relative = fs::relative(it->path(), source);
    if (Skipped(relative)) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    fs::path to = target / relative;
    if (it->is_directory()) {
      fs::create_directories(to, ec);
    } else if (it->is_regular_file()) {
      fs::create_directories(to.parent_path(), ec);
      if (!ec) fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) {
      err << "rvdesk install: cannot copy '" << relative.string() << "': " << ec.message() << "\n";
      return false;
    }
  }
  if (ec) {
    err << "rvdesk install: cannot read '" << source.string() << "': " << ec.message() << "\n";
    return false;
  }
  return true;
}

bool CopyProgram(const std::string& name, const fs::path& folder, bool required,
                 std::ostream& err) {
  fs::path program = FindProgram(name);
  if (program.empty()) {
    if (required) err << "rvdesk install: the built " << name << " was not found\n";
    return !required;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  fs::copy_file(program, folder / name, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    err << "rvdesk install: cannot copy " << name << ": " << ec.message() << "\n";
    return false;
  }
  return true;
}

bool SetMachineValue(desktop::DesktopRegistry& registry, const std::string& name,
                     const RegistryValue& value, std::ostream& err) {
  long result = registry.CreateKey(Hive::kLocalMachine, kSettingsKey, nullptr);
  if (result == registry_error::kSuccess) {
    result = registry.SetValue(Hive::kLocalMachine, kSettingsKey, name, value);
  }
  if (result != registry_error::kSuccess) {
    err << "rvdesk install: cannot write \"" << name << "\" (registry error " << result << ")\n";
    return false;
  }
  return true;
}

struct InstallOptions {
  std::optional<std::uint32_t> language;
  void Declare(CLI::App& app) {
    AddNumber(app, "--language", language, 1, 0xFFFF,
              "the language number (1033 English, the default; 1031 German)");
  }
};

int Install(Invocation& call, InstallOptions& options) {
  std::uint32_t language = options.language.value_or(1033);
  fs::path source = InstallationSource();
  std::error_code ec;
  if (!fs::is_directory(source, ec)) {
    call.err << "rvdesk install: no installation files in '" << source.string() << "'\n";
    return 1;
  }
  fs::path target = call.desktop.ProgramFiles() / kInstallFolder;
  fs::create_directories(target, ec);
  if (ec) {
    call.err << "rvdesk install: cannot create '" << target.string() << "': " << ec.message()
             << "\n";
    return 1;
  }
  if (!CopyInstallation(source, target, call.err)) return 1;
  // The help file the build compiled from Help/. On the desktop the help
  // viewer shows the pages of Help/ beside it; the interface check opens
  // help only when the help file is there.
  fs::copy_file(RV_HELP_FILE, target / "Ravelin.chm", fs::copy_options::overwrite_existing, ec);
  if (ec) {
    call.err << "rvdesk install: cannot copy the help file '" << RV_HELP_FILE
             << "': " << ec.message() << "\n";
    return 1;
  }
  if (!CopyProgram("Glyphset", target / "Notes65", true, call.err)) return 1;
  CopyProgram("Ravelin31", target, false, call.err);
  CopyProgram("Kestrel31", target, false, call.err);
  // The settings tool's Support button opens the interface check tool here.
  CopyProgram("Ravelin3Check", target / "Support", false, call.err);

  fs::create_directories(call.desktop.RegistryDir(), ec);
  desktop::DesktopRegistry registry(call.desktop);
  const RegistryValue main_dir{
      RegistryType::kSz, fs::absolute(target).lexically_normal().string() + "/", 0, {}};
  const RegistryValue language_value{RegistryType::kDword, {}, language, {}};
  const RegistryValue check_first{RegistryType::kSz, std::string(1, '1'), 0, {}};
  if (!SetMachineValue(registry, "MainDir", main_dir, call.err) ||
      !SetMachineValue(registry, "Language", language_value, call.err) ||
      !SetMachineValue(registry, "CheckFirst", check_first, call.err)) {
    return 1;
  }
  registry.Flush(Hive::kLocalMachine);
  call.out << "Installed in " << main_dir.text << "\n";
  return 0;
}

}  // namespace

RVDESK_COMMAND("install",
               "lay out the installation folder (programs/Ravelin3) and write the machine part: "
               "MainDir, Language, CheckFirst",
               "rvdesk install --language 1031", Parsed(Install));

}  // namespace rv::rvdesk
