#pragma once

// The program context: the program-wide state of one run (settings, string
// table, captions, the platform seams). Each program builds one and hands it
// to the Parts; a test builds a fresh one per case.

#include <array>
#include <optional>
#include <string>

#include "shared/notes_sessions.h"
#include "shared/platform.h"
#include "shared/settings.h"
#include "shared/strings.h"

namespace rv {

class NotesFactory;        // shared/notes_component.h
class MindManagerFactory;  // shared/mindmanager_component.h

// The platform objects a program runs against. Every pointer is owned by the
// program's main (or the test) and outlives the context.
struct Platform {
  Registry* registry = nullptr;
  Ui* ui = nullptr;
  Shell* shell = nullptr;
  Windows* windows = nullptr;
  HelpViewer* help = nullptr;
  SecretStore* secrets = nullptr;
  Clock* clock = nullptr;
  const Locale* locale = nullptr;
  const Environment* environment = nullptr;
  NotesFactory* notes = nullptr;
  MindManagerFactory* mindmanager = nullptr;
  // Null: events are not recorded.
  EventRecorder* events = nullptr;
  // Optional: counts of the automation calls (printed with RAVELIN_DEBUG).
  const AutomationCallCount* call_count = nullptr;
};

inline constexpr std::size_t kCommandCaptionCount = 22;

struct SharedContext {
  Platform platform;
  Settings settings;
  StringTable strings;

  // Set by InitCaptions.
  std::string msgTitle;
  std::string LinkNamespace;
  std::string CategoryManagerNamespace;
  std::array<std::string, kCommandCaptionCount> CommandCaptions;

  // Both Notes channels (OLE and COM) of this run.
  NotesSessions notes;

  // The Notes main window, looked up once per run by ActivateApplication.
  std::optional<WindowHandle> notes_window;

  // Set when the run showed an error that ended its job or part of it (a
  // numbered error, a missing view or mail database, Notes not reachable,
  // an unsupported MindManager): the program then exits with 1.
  bool error_reported = false;

  Registry& registry() const { return *platform.registry; }
  Ui& ui() const { return *platform.ui; }
  const Locale& locale() const { return *platform.locale; }
};

}  // namespace rv
