#pragma once

// A program run on the stand-in desktop ($RAVELIN_DESKTOP): every platform
// seam built over the desktop's files, with the stand-in Notes client and
// MindManager behind the automation factories. At the end of the run the
// stand-ins' state is committed (MindManager's changed maps are written to
// their working copies).

#include <functional>
#include <memory>

#include "shared/context.h"

namespace rv::desktop {

class DesktopApp {
 public:
  // `argv[1..]` make the program's command line.
  DesktopApp(int argc, const char* const* argv);
  // Commits what is still uncommitted.
  ~DesktopApp();
  DesktopApp(const DesktopApp&) = delete;
  DesktopApp& operator=(const DesktopApp&) = delete;

  // Every seam set; valid as long as this object lives.
  const Platform& platform() const;
  // Writes the state the stand-ins keep in memory: every MindManager
  // application object created in this run that is still alive.
  void Commit();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Builds the desktop, runs the program against it, commits and returns the
// program's exit code. A desktop that cannot be used (a folder that is no
// initialised desktop, a damaged state file) is reported on stderr and gives
// exit code 1, as do a headless script that cannot be followed and
// RAVELIN_UI=qt without dialogs that can be shown.
int RunOnDesktop(int argc, const char* const* argv, const std::function<int(Platform&)>& program);

}  // namespace rv::desktop
