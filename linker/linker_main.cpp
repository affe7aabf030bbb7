#include "linker/linker_main.h"

#include <memory>
#include <string>
#include <vector>

#include "linker/import.h"
#include "linker/linker_context.h"
#include "linker/start_up.h"
#include "shared/automation_error.h"
#include "shared/files.h"
#include "shared/helpers.h"
#include "shared/mindmanager_component.h"
#include "shared/notes_component.h"
#include "shared/value.h"

namespace rv {
namespace {

constexpr const char* kBackLinkCommand = "MMAPP";
// The product name the system's add-in handlers begin with, upper-cased.
constexpr const char* kHandlerPrefix = "RAVELIN";

// The Notes-side icons store these as user variables, as any Notes code
// does by default.
std::string ReadVariable(LinkerContext& context, const std::string& name) {
  return context.notes.ole_session->GetEnvironmentString(name, false);
}

// In the silent window a failing step is skipped and the next one runs;
// outside it the failure ends the program with the start-up error message.
template <typename Step>
bool RunStep(bool silent, Step&& step) {
  if (!silent) {
    step();
    return true;
  }
  return IgnoreErrors(std::forward<Step>(step));
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& text, int max_args) {
  if (max_args < 0) max_args = 0;
  std::vector<std::string> args(1);  // index 0 is never filled
  int n = 0;
  bool in_argument = false;
  bool in_quotes = false;
  for (char c : text) {
    if (c != ' ' && c != '\t') {
      if (!in_argument) {
        if (n == max_args) break;  // the rest of the text is dropped
        ++n;
        args.emplace_back();
        in_argument = true;
      }
      if (c == '"') {
        in_quotes = !in_quotes;
        continue;
      }
      args[static_cast<std::size_t>(n)].push_back(c);
    } else if (in_quotes) {
      args[static_cast<std::size_t>(n)].push_back(c);
    } else {
      in_argument = false;
    }
  }
  return args;
}

std::vector<std::string> SplitCommandLine(LinkerContext& context, int max_args) {
  const Environment* environment = context.platform.environment;
  return SplitCommandLine(environment ? environment->CommandLine() : std::string(), max_args);
}

void ShowStartupError(LinkerContext& context, const std::string& description) {
  // A failure before the captions are set still gets the program's title.
  std::string title = context.msgTitle.empty() ? std::string(kApplicationTitle) : "";
  ShowMessage(context, ErrorCodePrefix(kStartupErrorNumber) + description, mb::kExclamation, title);
  context.error_reported = true;
}

void BringMindManagerToFront(LinkerContext& context) {
  if (!context.MindManagerApp || context.platform.windows == nullptr) return;
  WindowHandle window = context.MindManagerApp->MainWindowHandle();
  if (window != 0) context.platform.windows->SetForeground(window);
}

void FollowBackLink(LinkerContext& context) {
  NotesSession& session = *context.notes.ole_session;
  // The three variables are consumed whatever happens next, so the next
  // start without a new click imports.
  session.SetEnvironmentVar("RVCommand", "");
  std::string map_path = ReadVariable(context, "RVMap");
  session.SetEnvironmentVar("RVMap", "");
  std::string topic_id = ReadVariable(context, "RVTopic");
  session.SetEnvironmentVar("RVTopic", "");

  MindManagerApplication& app = *context.MindManagerApp;
  const bool silent = !map_path.empty();

  bool map_exists = false;
  if (silent) {
    IgnoreErrors([&] { map_exists = FileExists(map_path); });
  }

  std::shared_ptr<MindManagerDocument> map;
  if (map_exists) {
    RunStep(silent, [&] { map = app.Documents(false)->Open(map_path, "", true); });
  } else {
    int open_maps = 0;
    RunStep(silent, [&] { open_maps = app.Documents(false)->Count(); });
    if (open_maps == 0) return;
    RunStep(silent, [&] { map = app.ActiveDocument(); });
  }

  std::shared_ptr<MindManagerTopic> topic;
  if (!topic_id.empty()) {
    RunStep(silent, [&] {
      if (!map) throw AutomationError(error_number::kObjectRequired, "Object required");
      topic = map->TopicByGuid(topic_id);
      if (topic) topic->Select();
    });
  }
  if (!topic) {
    bool read = RunStep(silent, [&] {
      if (!map) throw AutomationError(error_number::kObjectRequired, "Object required");
      topic = map->Selection()->PrimaryTopic();
    });
    // Nothing selected in a map that could be read: nothing to show.
    if (read && !topic) return;
  }

  RunStep(silent, [&] {
    if (!map || !topic) throw AutomationError(error_number::kObjectRequired, "Object required");
    if (map->ReadOnly()) return;
    std::shared_ptr<MindManagerAddInHandler> handler = app.AddInHandler(topic);
    if (handler && UpperCase(handler->Name()).rfind(kHandlerPrefix, 0) == 0) {
      BringMindManagerToFront(context);
      handler->Run(topic);
    }
  });
  RunStep(silent, [&] { BringMindManagerToFront(context); });
}

void LinkerMain(LinkerContext& context) {
  context.BuildKind = "EXE";
  std::vector<std::string> args = SplitCommandLine(context);
  if (args.size() > 1) return;  // no argument form is accepted
  try {
    context.MindManagerApp = context.platform.mindmanager->CreateApplication();
    context.notes.ole_session = CreateNotesSession(*context.platform.notes);
    if (ReadVariable(context, "RVCommand") == kBackLinkCommand) {
      FollowBackLink(context);
      return;
    }
    if (!PrepareStart(context)) return;
    if (ImportNotesDocuments(context)) BringMindManagerToFront(context);
  } catch (const AutomationError& error) {
    ShowStartupError(context, error.Description());
  }
}

}  // namespace rv
