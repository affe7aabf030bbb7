#pragma once

// The map layer's own shared objects (the picture drawing, the ZIP
// container), loaded on first use: the outside libraries behind them come
// into a program only when it needs them.

#include <filesystem>

namespace rv::mm {

// Loads `file` (once per file and process; it stays loaded) and returns
// what its `entry_point` function returns. Throws AutomationError naming
// the module (`what`: "picture", "ZIP") and the file when it cannot be
// loaded or has no such entry point.
const void* LoadModuleEntry(const std::filesystem::path& file, const char* entry_point,
                            const char* what);

// Throws the same error for a module that was loaded but is not of this build.
[[noreturn]] void ModuleOfAnotherBuild(const std::filesystem::path& file, const char* what);

}  // namespace rv::mm
