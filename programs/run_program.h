#pragma once

// The platform a program runs on, chosen by the build: the stand-in desktop
// on Linux (platform/desktop_app), the Win32 backends on Windows
// (platform/windows). The mains are the same on both.

#include <functional>

#include "shared/context.h"

namespace rv {

// Builds the platform, runs the program against it and returns the
// program's exit code; a platform that cannot be used is reported and gives
// exit code 1.
int RunProgram(int argc, const char* const* argv, const std::function<int(Platform&)>& program);

}  // namespace rv
