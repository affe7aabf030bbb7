#pragma once

// A program run on Windows: every platform seam built from its Win32
// backend (platform/windows), COM initialised for the program's one thread.

#include <functional>

#include "shared/context.h"

namespace rv::win {

// Builds the platform, runs the program against it and returns the
// program's exit code. An error no Part traps (an AutomationError, a
// headless script that cannot be followed) is reported on stderr with the
// program's name and gives exit code 1. `argv` is not used: the command
// line is read as Windows gives it (GetCommandLineW).
int RunOnWindows(int argc, const char* const* argv, const std::function<int(Platform&)>& program);

}  // namespace rv::win
