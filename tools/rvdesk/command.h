#pragma once

// rvdesk's commands register themselves: each area of the desktop (reg,
// notes, mm, ui, ...) lives in its own file with one RVDESK_COMMAND.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"

namespace rv::rvdesk {

struct Invocation {
  desktop::DesktopPaths desktop;
  std::vector<std::string> args;  // the words after the command's name
  bool json = false;              // --json was given
  std::ostream& out;
  std::ostream& err;
};

// Returns the process exit code: 0 done, 1 failed, 2 bad usage.
using CommandFunction = std::function<int(Invocation&)>;

struct Command {
  std::string name;   // "reg", "init", or several words: "notes eval", "notes client"
  std::string usage;  // the lines for --help, each starting with the name
  CommandFunction run;
  // False only for the command that makes a desktop (init); every other one
  // refuses a folder that is not an initialised desktop.
  bool needs_desktop = true;
};

std::vector<Command>& Commands();

struct Registrar {
  explicit Registrar(Command command) {
    if (command.needs_desktop) {
      command.run = [run = std::move(command.run)](Invocation& call) {
        call.desktop.RequireInitialised();  // AutomationError: the message, exit 1
        return run(call);
      };
    }
    Commands().push_back(std::move(command));
  }
};

// Pulls "--flag VALUE" out of args; nullopt-like empty when absent.
bool TakeFlag(std::vector<std::string>& args, const std::string& flag);
bool TakeOption(std::vector<std::string>& args, const std::string& option, std::string* value);

}  // namespace rv::rvdesk

#define RVDESK_CONCAT_(a, b) a##b
#define RVDESK_CONCAT(a, b) RVDESK_CONCAT_(a, b)
#define RVDESK_COMMAND(...)                                       \
  static ::rv::rvdesk::Registrar RVDESK_CONCAT(rvdesk_registrar_, \
                                               __LINE__)(::rv::rvdesk::Command{__VA_ARGS__})
