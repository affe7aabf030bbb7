#pragma once

// The program context of the interface check: the shared state of every
// program plus how the check runs. The linker's context builds on it, and
// the interface check tool runs with it alone.

#include <string>

#include "shared/context.h"

namespace rv {

struct CheckContext : SharedContext {
  // "EXE": the build kind, read by the welcome dialog.
  std::string BuildKind;

  // How the check window runs ("AUTO", "DIALOG" or empty; set by the welcome
  // dialog) and the digits of the tests the automatic mode runs (set by the
  // start-up from the resources, "1234").
  std::string check_run_mode;
  std::string check_tests;
};

}  // namespace rv
