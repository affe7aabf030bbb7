#include "platform/desktop_app/desktop_app.h"

#include <iostream>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_registry.h"
#include "platform/desktop/desktop_shell.h"
#include "platform/desktop/desktop_windows.h"
#include "platform/desktop/journal.h"
#include "platform/desktop/secret_store.h"
#include "platform/desktop/state_file.h"
#include "platform/desktop/system.h"
#include "platform/mindmanager/mm_windows.h"
#include "platform/mindmanager/standin.h"
#include "platform/notes/notes_standin.h"
#include "platform/notes/notes_url.h"
#include "platform/notes/notes_windows.h"
#include "platform/ui_headless/desktop_ui.h"
#include "platform/ui_headless/ui_script.h"
#include "shared/automation_error.h"

namespace rv::desktop {
namespace {

// MindManager's main window among the desktop's windows.
class MindManagerWindowProvider : public WindowProvider {
 public:
  explicit MindManagerWindowProvider(DesktopPaths paths) : windows_(std::move(paths)) {}
  std::vector<WindowInfo> Windows() override { return windows_.EnumerateTopLevel(); }
  bool ShowMaximized(WindowHandle window) override { return windows_.ShowMaximized(window); }
  bool SetForeground(WindowHandle window) override { return windows_.SetForeground(window); }

 private:
  mm::MindManagerWindows windows_;
};

// Remembers the application objects it made, so that the run's end can
// commit those the program still holds.
class CommittingMindManagerFactory : public MindManagerFactory {
 public:
  explicit CommittingMindManagerFactory(DesktopPaths paths) : factory_(std::move(paths)) {}

  std::shared_ptr<MindManagerApplication> CreateApplication() override {
    std::shared_ptr<MindManagerApplication> app = factory_.CreateApplication();
    made_.push_back(app);
    return app;
  }

  void Commit() {
    for (const std::weak_ptr<MindManagerApplication>& made : made_) {
      if (auto app = std::dynamic_pointer_cast<mm::StandinApplication>(made.lock())) {
        app->Commit();
      }
    }
  }

 private:
  mm::StandinMindManagerFactory factory_;
  std::vector<std::weak_ptr<MindManagerApplication>> made_;
};

}  // namespace

struct DesktopApp::Parts {
  // First, so that it ends last: what the run gathered is written after
  // everything else is gone.
  WriteGathering gathering;
  DesktopPaths paths;
  Journal journal;
  DesktopRegistry registry;
  DesktopUi ui;
  DesktopShell shell;
  DesktopWindows windows;
  DesktopHelpViewer help;
  FileSecretStore secrets;
  DesktopClock clock;
  DesktopLocale locale;
  DesktopEnvironment environment;
  notes::NotesStandIn notes;
  CommittingMindManagerFactory mindmanager;
  JournalEventRecorder events;
  Platform platform;

  Parts(int argc, const char* const* argv)
      // A folder that is no desktop is refused before anything is written there.
      : paths(DesktopPaths::FromEnvironment().RequireInitialised()),
        journal(paths.Journal()),
        registry(paths),
        ui(journal),
        shell(journal),
        help(journal),
        secrets(FileSecretStore::DefaultKeyFile()),
        locale(DesktopLocale::FromEnvironment()),
        environment(argc, argv),
        notes(paths, locale, clock),
        mindmanager(paths),
        events(journal) {
    windows.AddProvider(std::make_shared<notes::NotesWindowProvider>(paths));
    // notes:// addresses go to the Notes client, as the scheme is registered on Windows.
    shell.RegisterScheme("notes", [desktop = paths](const std::string& address) {
      return notes::OpenNotesUrl(desktop, address);
    });
    windows.AddProvider(std::make_shared<MindManagerWindowProvider>(paths));
    platform.registry = &registry;
    platform.ui = &ui;
    platform.shell = &shell;
    platform.windows = &windows;
    platform.help = &help;
    platform.secrets = &secrets;
    platform.clock = &clock;
    platform.locale = &locale;
    platform.environment = &environment;
    platform.notes = &notes;
    platform.mindmanager = &mindmanager;
    platform.events = &events;
  }
};

DesktopApp::DesktopApp(int argc, const char* const* argv)
    : parts_(std::make_unique<Parts>(argc, argv)) {}

DesktopApp::~DesktopApp() {
  try {
    Commit();
  } catch (const AutomationError& error) {
    std::cerr << Journal::ProgramName()
              << ": the desktop's state could not be written: " << error.what() << "\n";
  }
}

const Platform& DesktopApp::platform() const { return parts_->platform; }

void DesktopApp::Commit() {
  parts_->mindmanager.Commit();
  FlushGatheredWrites();
}

int RunOnDesktop(int argc, const char* const* argv, const std::function<int(Platform&)>& program) {
  try {
    DesktopApp app(argc, argv);
    Platform platform = app.platform();
    int result = program(platform);
    app.Commit();
    return result;
  } catch (const AutomationError& error) {
    std::cerr << Journal::ProgramName() << ": " << error.what() << "\n";
    return 1;
  } catch (const UiUnavailableError& error) {
    std::cerr << Journal::ProgramName() << ": " << error.what() << "\n";
    return 1;
  } catch (const UiScriptError& error) {
    // A headless script that cannot be followed ends the run like any other
    // error, with its message, instead of aborting the process.
    std::cerr << Journal::ProgramName() << ": " << error.what() << "\n";
    return 1;
  }
}

}  // namespace rv::desktop
