#pragma once

// rvdesk's commands register themselves: each area of the desktop (reg,
// notes, mm, ui, ...) lives in its own file with one RVDESK_COMMAND per
// command. A command declares its options and arguments on its own CLI11
// parser, so an option is one line where the command declares it:
//
//   struct Options {
//     std::optional<bool> running;
//     void Declare(CLI::App& app) { AddYesNo(app, "--running", running, "the client runs"); }
//   };
//   int Run(Invocation& call, Options& options);
//   RVDESK_COMMAND("notes client", "the Notes client", "rvdesk notes client --running yes",
//                  Parsed(Run));

#include <CLI/CLI.hpp>

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"

namespace rv::rvdesk {

struct Invocation {
  desktop::DesktopPaths desktop;
  bool json = false;  // --json was given
  std::ostream& out;
  std::ostream& err;
};

// Returns the process exit code: 0 done, 1 failed, 2 bad usage.
using CommandFunction = std::function<int(Invocation&)>;
// Declares a command's options and arguments on its parser and returns
// what runs the command with the values parsed into them.
using CommandSetup = std::function<CommandFunction(CLI::App&)>;

struct Command {
  std::string name;     // "init", or several words: "notes eval", "notes env get"
  std::string summary;  // what it does, one line for rvdesk --help
  std::string example;  // typical calls for `rvdesk COMMAND --help`, one a line
  CommandSetup setup;
  // False only for the command that makes a desktop (init); every other one
  // refuses a folder that is not an initialised desktop.
  bool needs_desktop = true;
};

std::vector<Command>& Commands();

struct Registrar {
  explicit Registrar(Command command) {
    if (command.needs_desktop) {
      command.setup = [setup = std::move(command.setup)](CLI::App& app) -> CommandFunction {
        return [run = setup(app)](Invocation& call) {
          call.desktop.RequireInitialised();  // AutomationError: the message, exit 1
          return run(call);
        };
      };
    }
    Commands().push_back(std::move(command));
  }
};

// The usual setup: an Options struct with `void Declare(CLI::App&)`, and a
// run function that gets the parsed values.
template <typename Options>
CommandSetup Parsed(int (*run)(Invocation&, Options&)) {
  return [run](CLI::App& app) -> CommandFunction {
    auto options = std::make_shared<Options>();
    options->Declare(app);
    return [run, options](Invocation& call) { return run(call, *options); };
  };
}

// For a command without options or arguments.
inline CommandSetup NoArguments(int (*run)(Invocation&)) {
  return [run](CLI::App&) -> CommandFunction { return run; };
}

// An option that takes yes or no (also true/false, 1/0).
CLI::Option* AddYesNo(CLI::App& app, const std::string& name, std::optional<bool>& value,
                      const std::string& help);

// A whole number from `min` to `max`, in decimal: "3x", "1.5", "0x10" and
// an empty value are refused, leading zeros are not octal.
CLI::Validator WholeNumber(long long min, long long max);

// A text that is one of `choices`.
CLI::Validator OneOf(std::vector<std::string> choices);

template <typename T>
CLI::Option* AddNumber(CLI::App& app, const std::string& name, std::optional<T>& value,
                       long long min, long long max, const std::string& help) {
  return app.add_option(name, value, help)->transform(WholeNumber(min, max))->type_name("N");
}

// A text option or positional argument; `type` is its placeholder in the usage.
template <typename T>
CLI::Option* AddText(CLI::App& app, const std::string& name, T& value, const std::string& type,
                     const std::string& help) {
  return app.add_option(name, value, help)->type_name(type);
}

}  // namespace rv::rvdesk

#define RVDESK_CONCAT_(a, b) a##b
#define RVDESK_CONCAT(a, b) RVDESK_CONCAT_(a, b)
#define RVDESK_COMMAND(...)                                       \
  static ::rv::rvdesk::Registrar RVDESK_CONCAT(rvdesk_registrar_, \
                                               __LINE__)(::rv::rvdesk::Command{__VA_ARGS__})
