#include "platform/desktop/desktop_shell.h"

#include <spawn.h>     // posix_spawn
#include <sys/stat.h>  // stat
#include <unistd.h>    // access

#include <cctype>  // isalnum
#include <filesystem>

#include "platform/desktop/state_file.h"
#include "shared/files.h"
#include "shared/value.h"

extern char** environ;

namespace rv::desktop {
namespace {

// ShellExecute's results: above 32 is success.
constexpr long kShellOk = 42;
constexpr long kShellFileNotFound = 2;
constexpr long kShellNoAssociation = 31;

std::string SchemeOf(const std::string& address) {
  std::size_t colon = address.find(':');
  if (colon == std::string::npos || colon < 2) return "";  // "C:" is a drive
  for (std::size_t i = 0; i < colon; ++i) {
    char c = address[i];
    bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    if (!ok) return "";
  }
  return LowerCase(address.substr(0, colon));
}

}  // namespace

void DesktopShell::RegisterScheme(const std::string& scheme, SchemeHandler handler) {
  schemes_[LowerCase(scheme)] = std::move(handler);
}

std::vector<std::string> DesktopShell::SplitParameters(const std::string& parameters) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool in_quotes = false;
  for (char c : parameters) {
    if (c == '"') {
      in_quotes = !in_quotes;
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !in_quotes) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

long DesktopShell::Open(const ShellRequest& request) {
  nlohmann::json entry = {{"verb", request.verb},
                          {"file", request.file},
                          {"parameters", request.parameters},
                          {"directory", request.directory},
                          {"show", static_cast<int>(request.show)}};
  std::string scheme = SchemeOf(request.file);
  if (!scheme.empty()) {
    entry["address"] = request.file;
    auto handler = schemes_.find(scheme);
    if (handler != schemes_.end()) {
      bool opened = handler->second(request.file);
      entry["result"] = opened ? "opened" : "failed";
      journal_.Append("shell_open", entry);
      return opened ? kShellOk : kShellFileNotFound;
    }
    if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "file") {
      entry["result"] = "handed to the desktop";
      journal_.Append("shell_open", entry);
      return kShellOk;
    }
    entry["result"] = "no application for the address";
    journal_.Append("shell_open", entry);
    return kShellNoAssociation;
  }

  struct stat info {};
  if (::stat(request.file.c_str(), &info) != 0) {
    entry["result"] = "file not found";
    journal_.Append("shell_open", entry);
    return kShellFileNotFound;
  }
  bool program = S_ISREG(info.st_mode) && ::access(request.file.c_str(), X_OK) == 0;
  if (!program) {
    entry["result"] = "document opened";
    journal_.Append("shell_open", entry);
    return kShellOk;
  }

  std::vector<std::string> words = SplitParameters(request.parameters);
  std::vector<char*> argv;
  std::string program_path = request.file;
  argv.push_back(program_path.data());
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!request.directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, request.directory.c_str());
  }
  // The program started sees what this one changed so far.
  FlushGatheredWrites();
  pid_t pid = 0;
  int failed = ::posix_spawn(&pid, program_path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  entry["arguments"] = words;
  if (failed != 0) {
    entry["result"] = "could not start";
    journal_.Append("shell_open", entry);
    return kShellFileNotFound;
  }
  // Started, not waited for: the caller goes on at once.
  entry["result"] = "process started";
  entry["pid"] = pid;
  journal_.Append("process_started", entry);
  return kShellOk;
}

void DesktopHelpViewer::ShowTopic(const std::string& help_file, const std::string& topic) {
  std::filesystem::path file(help_file);
  std::filesystem::path page = file.parent_path() / "Help" / LastPathPart(topic);
  std::error_code ec;
  bool exists = std::filesystem::is_regular_file(page, ec);
  journal_.Append(
      "help_topic",
      {{"help_file", help_file}, {"topic", topic}, {"page", page.string()}, {"found", exists}});
  open_pages_.push_back(page.string());
}

void DesktopHelpViewer::CloseAll() {
  if (open_pages_.empty()) return;
  journal_.Append("help_closed", {{"pages", open_pages_}});
  open_pages_.clear();
}

}  // namespace rv::desktop
