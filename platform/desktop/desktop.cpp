#include "platform/desktop/desktop.h"

#include <cstdlib>  // getenv
#include <string>
#include <system_error>

#include "shared/automation_error.h"

namespace rv::desktop {

DesktopPaths DesktopPaths::FromEnvironment() {
  if (const char* dir = std::getenv("RAVELIN_DESKTOP"); dir && *dir) return DesktopPaths(dir);
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
    return DesktopPaths(std::filesystem::path(data) / "ravelin3" / "desktop");
  }
  const char* home = std::getenv("HOME");
  std::filesystem::path base = home && *home ? home : ".";
  return DesktopPaths(base / ".local" / "share" / "ravelin3" / "desktop");
}

namespace {

// A path as a shell takes it: quoted when it holds anything but plain characters.
std::string ShellWord(const std::string& text) {
  bool plain = !text.empty();
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '/' || c == '.' || c == '-' || c == '_' || c == '~' || c == ':' || c == '+';
    plain = plain && ok;
  }
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

bool DesktopPaths::IsInitialised() const {
  std::error_code ec;
  return std::filesystem::is_regular_file(MachineHive(), ec) &&
         std::filesystem::is_regular_file(UserHive(), ec);
}

const DesktopPaths& DesktopPaths::RequireInitialised() const {
  if (IsInitialised()) return *this;
  std::error_code ec;
  std::string where = root_.string();
  std::string what;
  if (!std::filesystem::exists(root_, ec)) {
    what = "there is no desktop in " + where + " (the folder does not exist)";
  } else {
    bool machine = std::filesystem::is_regular_file(MachineHive(), ec);
    std::filesystem::path missing = machine ? UserHive() : MachineHive();
    what = where + " is not a Ravelin desktop (it has no " +
           missing.lexically_relative(root_).generic_string() + ")";
  }
  throw AutomationError(error_number::kPathNotFound,
                        what + "; make one with: rvdesk --desktop " + ShellWord(where) + " init");
}

}  // namespace rv::desktop
