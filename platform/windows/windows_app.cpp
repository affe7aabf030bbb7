#include "platform/windows/windows_app.h"

#include "platform/windows/win32.h"
// windows.h first
#include <objbase.h>

#include <iostream>

#include "platform/ui_headless/ui_script.h"
#include "platform/windows/automation_factories.h"
#include "platform/windows/dpapi_secret_store.h"
#include "platform/windows/html_help.h"
#include "platform/windows/win_registry.h"
#include "platform/windows/win_shell.h"
#include "platform/windows/win_system.h"
#include "platform/windows/win_windows.h"
#include "platform/windows/windows_ui.h"
#include "shared/automation_error.h"

namespace rv::win {

namespace {

// COM for the program's thread (the shell and HTML Help need it), as a
// single-threaded apartment.
class ComApartment {
 public:
  ComApartment()
      : initialised_(SUCCEEDED(
            ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComApartment() {
    if (initialised_) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialised_;
};

struct WindowsPlatform {
  WinRegistry registry;
  WindowsUi ui;
  WinShell shell;
  WinWindows windows;
  HtmlHelpViewer help;
  DpapiSecretStore secrets;
  WinClock clock;
  WinLocale locale;
  WinEnvironment environment;
  WindowsNotesFactory notes;
  WindowsMindManagerFactory mindmanager;
  WindowsCallCount call_count{notes, mindmanager};

  Platform Seams() {
    Platform platform;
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
    platform.call_count = &call_count;
    return platform;
  }
};

}  // namespace

int RunOnWindows(int, const char* const*, const std::function<int(Platform&)>& program) {
  ComApartment com;
  try {
    WindowsPlatform parts;
    Platform platform = parts.Seams();
    return program(platform);
  } catch (const AutomationError& error) {
    std::cerr << ProgramFileName() << ": " << error.what() << "\n";
    return 1;
  } catch (const desktop::UiScriptError& error) {
    std::cerr << ProgramFileName() << ": " << error.what() << "\n";
    return 1;
  }
}

}  // namespace rv::win
