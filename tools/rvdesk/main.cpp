// rvdesk: create, drive and inspect a stand-in desktop.

#include <algorithm>
#include <charconv>  // from_chars
#include <cstdlib>   // setenv
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "shared/automation_error.h"
#include "tools/rvdesk/command.h"

namespace rv::rvdesk {

std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

CLI::Validator WholeNumber(long long min, long long max) {
  return CLI::Validator(
      [min, max](std::string& text) -> std::string {
        long long value = 0;
        const char* end = text.data() + text.size();
        auto [stop, error] = std::from_chars(text.data(), end, value);
        if (text.empty() || error != std::errc() || stop != end) {
          if (error == std::errc::result_out_of_range)
            return "'" + text + "' is out of range (" + std::to_string(min) + " to " +
                   std::to_string(max) + ")";
          return "'" + text + "' is not a whole number";
        }
        if (value < min || value > max) {
          return "'" + text + "' is out of range (" + std::to_string(min) + " to " +
                 std::to_string(max) + ")";
        }
        text = std::to_string(value);  // so that "010" is ten, not octal
        return std::string();
      },
      "", "whole number");
}

CLI::Validator OneOf(std::vector<std::string> choices) {
  return CLI::Validator(
      [choices](std::string& text) -> std::string {
        std::string list;
        for (const std::string& choice : choices) {
          if (choice == text) return std::string();
          list += (list.empty() ? "" : ", ") + choice;
        }
        return "'" + text + "' is not one of " + list;
      },
      "", "one of");
}

CLI::Option* AddYesNo(CLI::App& app, const std::string& name, std::optional<bool>& value,
                      const std::string& help) {
  CLI::Validator yes_no(
      [](std::string& text) -> std::string {
        if (text == "yes" || text == "true" || text == "1") {
          text = "1";
        } else if (text == "no" || text == "false" || text == "0") {
          text = "0";
        } else {
          return "'" + text + "' is neither yes nor no";
        }
        return std::string();
      },
      "", "yes or no");
  return app.add_option(name, value, help)->transform(yes_no)->type_name("yes|no");
}

namespace {

// What the groups of commands hold, for their help.
const std::map<std::string, std::string>& GroupSummaries() {
  static const std::map<std::string, std::string> summaries = {
      {"mm", "the stand-in MindManager: its state, the open maps, pictures"},
      {"notes", "the Notes client, its environment and its databases"},
      {"notes env", "Notes environment variables (notes.ini)"},
      {"reg", "the desktop's registry hives"},
      {"ui", "the dialogs of the system, drawn without showing them"},
  };
  return summaries;
}

constexpr const char* kSession =
    "A typical session:\n"
    "  export RAVELIN_DESKTOP=$HOME/ravelin-desktop\n"
    "  rvdesk init --example demo                  # the example desktop\n"
    "  rvdesk install                              # the installation, the machine settings\n"
    "  rvdesk mm select \"Project Apollo/Meetings\"  # a topic by its title path\n"
    "  rvdesk notes docs 'mail\\aberger.nsf' --view '($Inbox)'\n"
    "  rvdesk notes select 'mail\\aberger.nsf' '($Inbox)' 0A1B2C3D4E5F60718293A4B5C6D7E805\n"
    "  RAVELIN_UI=headless build/release/bin/Ravelin31   # the import\n"
    "  rvdesk mm outline --topic \"Project Apollo/Meetings\"\n"
    "  rvdesk journal                              # what the program showed\n";

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::vector<CLI::App*> Children(const CLI::App& app) {
  std::vector<CLI::App*> children;
  for (CLI::App* child :
       const_cast<CLI::App&>(app).get_subcommands([](CLI::App*) { return true; })) {
    children.push_back(child);
  }
  std::sort(children.begin(), children.end(),
            [](const CLI::App* a, const CLI::App* b) { return a->get_name() < b->get_name(); });
  return children;
}

// "mm app" for the app of `rvdesk mm app`.
std::string PathOf(const CLI::App* app) {
  std::string path;
  for (; app != nullptr && app->get_parent() != nullptr; app = app->get_parent())
    path = app->get_name() + (path.empty() ? "" : " " + path);
  return path;
}

// "--as" for an option, "FILE.dxl" for a positional argument.
std::string OptionName(const CLI::Option* option) {
  if (option->get_positional() || option->get_lnames().empty()) return option->get_name();
  return "--" + option->get_lnames().front();
}

// The usage of a command, made from what its parser knows:
// "FILE.dxl [--as PATH] [--server NAME]".
std::string UsageLine(const CLI::App& app) {
  std::string positionals, options;
  for (const CLI::Option* option : app.get_options()) {
    if (option == app.get_help_ptr()) continue;
    if (option->get_positional()) {
      std::string part = option->get_name();
      if (option->get_expected_max() > 1) part += " ...";
      if (!option->get_required()) part = "[" + part + "]";
      positionals += (positionals.empty() ? "" : " ") + part;
      continue;
    }
    std::string part = OptionName(option);
    std::string type = option->get_type_name();
    if (option->get_type_size() != 0 && !type.empty()) part += " " + type;
    if (!option->get_required()) part = "[" + part + "]";
    options += " " + part;
  }
  if (positionals.empty() && !options.empty()) options.erase(0, 1);
  return positionals + options;
}

// Text broken into lines of at most 80 columns: the first after `first`,
// the others after `indent` blanks; an option in brackets stays whole.
std::string Wrap(const std::string& first, const std::string& text, std::size_t indent) {
  std::vector<std::string> words;
  int depth = 0;
  std::string word;
  for (char c : text) {
    if (c == '[') ++depth;
    if (c == ']') --depth;
    if (c == ' ' && depth <= 0) {
      if (!word.empty()) words.push_back(word);
      word.clear();
      continue;
    }
    word += c;
  }
  if (!word.empty()) words.push_back(word);
  std::string out = first, line = first;
  for (const std::string& w : words) {
    bool fresh = line.size() == first.size() || line.size() == indent;
    if (!fresh && line.size() + 1 + w.size() > 80) {
      out += "\n" + std::string(indent, ' ');
      line = std::string(indent, ' ');
      fresh = true;
    }
    std::string piece = (fresh && (line.empty() || line.back() == ' ') ? "" : " ") + w;
    out += piece;
    line += piece;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out + "\n";
}

void PrintCommandList(std::ostream& out, const CLI::App& group) {
  for (const CLI::App* child : Children(group)) {
    if (!Children(*child).empty()) {
      PrintCommandList(out, *child);
      continue;
    }
    std::string head = "  rvdesk " + PathOf(child) + " ";
    out << Wrap(head, UsageLine(*child), head.size())
        << Wrap("      ", child->get_description(), 6);
  }
}

void PrintTopHelp(std::ostream& out, const CLI::App& root) {
  out << "usage: rvdesk [--desktop DIR] [--json] COMMAND ...\n\n"
         "Creates, drives and inspects a stand-in desktop. The desktop is DIR, else\n"
         "$RAVELIN_DESKTOP, else ~/.local/share/ravelin3/desktop. --json (before or after\n"
         "the command) prints state as JSON. Exit codes: 0 done, 1 failed, 2 wrong usage.\n\n"
         "Commands (rvdesk COMMAND --help shows one with an example):\n";
  PrintCommandList(out, root);
  out << "\n" << kSession;
}

void PrintCommandHelp(std::ostream& out, const CLI::App& app, const Command* command) {
  std::string path = PathOf(&app);
  if (!Children(app).empty()) {
    out << "usage: rvdesk " << path << " COMMAND ...\n\n" << app.get_description() << ":\n";
    PrintCommandList(out, app);
    out << "\nrvdesk " << path << " COMMAND --help shows one with an example.\n";
    return;
  }
  std::string head = "usage: rvdesk " + path + " ";
  out << Wrap(head, UsageLine(app), head.size()) << "\n" << Wrap("", app.get_description(), 0);
  std::vector<std::pair<std::string, std::string>> rows;
  for (const CLI::Option* option : app.get_options()) {
    if (option == app.get_help_ptr()) continue;
    std::string row = OptionName(option);
    if (!option->get_positional() && option->get_type_size() != 0)
      row += " " + option->get_type_name();
    rows.emplace_back(row, option->get_description());
  }
  if (!rows.empty()) {
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    out << "\n";
    for (const auto& [name, text] : rows)
      out << Wrap("  " + name + std::string(width - name.size() + 3, ' '), text, width + 5);
  }
  if (command != nullptr && !command->example.empty()) {
    out << "\nExample:\n";
    std::size_t start = 0;
    const std::string& text = command->example;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      out << "  " << text.substr(start, end - start) << "\n";
      start = end + 1;
    }
  }
  out << "\nEvery command also takes --desktop DIR and --json, before or after its name.\n";
}

std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

void ReportUnknownCommand(std::ostream& err, const CLI::App& group, const std::string& word) {
  std::string path = PathOf(&group);
  std::string prefix = path.empty() ? "rvdesk" : "rvdesk " + path;
  std::string names, closest;
  std::size_t best = 3;  // suggest only what is at most two edits away
  for (const CLI::App* child : Children(group)) {
    names += (names.empty() ? "" : ", ") + child->get_name();
    std::size_t distance = EditDistance(word, child->get_name());
    if (distance < best) {
      best = distance;
      closest = child->get_name();
    }
  }
  err << prefix << ": unknown command '" << word << "'"
      << (closest.empty() ? "" : " (did you mean '" + closest + "'?)") << "; the commands of "
      << prefix << " are: " << names << "\n";
}

// One parse error as a person reads it: what is wrong, and the usage.
void ReportParseError(std::ostream& err, const CLI::App& app, const CLI::ParseError& error) {
  std::string path = PathOf(&app);
  std::string prefix = path.empty() ? "rvdesk" : "rvdesk " + path;
  std::string message = error.what();
  std::size_t extras = message.find("not expected: ");
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && extras != std::string::npos)
    message = "unexpected argument(s): " + message.substr(extras + 14);
  err << prefix << ": " << message << "\n";
  if (!path.empty() && Children(app).empty()) {
    std::string head = "usage: rvdesk " + path + " ";
    err << Wrap(head, UsageLine(app), head.size()) << "(rvdesk " << path
        << " --help shows more, with an example)\n";
  } else {
    err << "(see rvdesk --help)\n";
  }
}

bool IsHelp(const std::string& word) { return word == "--help" || word == "-h"; }

int Main(std::vector<std::string> args) {
  CLI::App root{"", "rvdesk"};
  std::string desktop_dir;
  bool json = false;
  CLI::Option* desktop_option =
      root.add_option("--desktop", desktop_dir, "the desktop folder")->type_name("DIR");
  root.add_flag("--json", json, "print state as JSON");
  // --desktop and --json may also follow the command's name.
  root.fallthrough();

  std::map<std::string, CLI::App*> groups;
  std::map<const CLI::App*, std::pair<const Command*, CommandFunction>> leaves;
  for (const Command& command : Commands()) {
    std::vector<std::string> words = SplitWords(command.name);
    CLI::App* parent = &root;
    std::string path;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      path += (path.empty() ? "" : " ") + words[i];
      CLI::App*& group = groups[path];
      if (group == nullptr) {
        auto summary = GroupSummaries().find(path);
        group = parent->add_subcommand(words[i],
                                       summary == GroupSummaries().end() ? "" : summary->second);
      }
      parent = group;
    }
    CLI::App* leaf = parent->add_subcommand(words.back(), command.summary);
    leaves[leaf] = {&command, command.setup(*leaf)};
  }

  // "rvdesk help [COMMAND ...]" is "rvdesk [COMMAND ...] --help".
  bool help = false;
  if (!args.empty() && args[0] == "help") {
    args.erase(args.begin());
    help = true;
  }
  // The command's words come first (the desktop options may be among them);
  // checked here, so that a misspelt one names itself.
  CLI::App* node = &root;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") break;
    if (IsHelp(word)) {
      help = true;
      continue;
    }
    if (word == "--desktop" || word.rfind("--desktop=", 0) == 0) {
      bool inline_value = word != "--desktop";
      std::string value = inline_value ? word.substr(10) : "";
      bool missing = inline_value ? value.empty()
                                  : i + 1 == args.size() || args[i + 1].empty() ||
                                        args[i + 1].rfind("--", 0) == 0;
      if (missing) {
        std::cerr << "rvdesk: --desktop needs a folder: rvdesk --desktop DIR COMMAND ...\n";
        return 2;
      }
      if (!inline_value) ++i;
      continue;
    }
    if (word.rfind("-", 0) == 0) continue;
    if (Children(*node).empty()) break;  // the command's own arguments follow
    CLI::App* next = nullptr;
    for (CLI::App* child : Children(*node)) {
      if (child->get_name() == word) next = child;
    }
    if (next == nullptr) {
      ReportUnknownCommand(std::cerr, *node, word);
      return 2;
    }
    node = next;
  }
  auto leaf = leaves.find(node);
  const Command* command = leaf == leaves.end() ? nullptr : leaf->second.first;
  if (help) {
    if (node == &root) {
      PrintTopHelp(std::cout, root);
    } else {
      PrintCommandHelp(std::cout, *node, command);
    }
    return 0;
  }
  if (node == &root) {
    PrintTopHelp(args.empty() ? std::cout : std::cerr, root);
    return 2;
  }
  if (command == nullptr) {
    std::cerr << "rvdesk " << PathOf(node) << ": which command?\n";
    PrintCommandHelp(std::cerr, *node, nullptr);
    return 2;
  }

  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    root.parse(reversed);
  } catch (const CLI::ParseError& error) {
    ReportParseError(std::cerr, *node, error);
    return 2;
  }
  bool have_desktop = desktop_option->count() > 0;
  if (have_desktop) ::setenv("RAVELIN_DESKTOP", desktop_dir.c_str(), 1);
  rv::desktop::DesktopPaths desktop = have_desktop ? rv::desktop::DesktopPaths(desktop_dir)
                                                   : rv::desktop::DesktopPaths::FromEnvironment();
  Invocation invocation{desktop, json, std::cout, std::cerr};
  try {
    return leaf->second.second(invocation);
  } catch (const rv::AutomationError& error) {
    std::cerr << "rvdesk " << command->name << ": " << error.what() << "\n";
    return 1;
  }
}

}  // namespace
}  // namespace rv::rvdesk

int main(int argc, char** argv) {
  return rv::rvdesk::Main(std::vector<std::string>(argv + 1, argv + argc));
}
