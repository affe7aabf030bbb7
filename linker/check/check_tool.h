#pragma once

// Ravelin3Check, the interface check tool of the Support folder: the
// interface check window on its own, outside an import, so that a user (or
// the support on the phone) runs the tests with the buttons, reads the
// protocol and opens the help pages. It imports nothing and never starts the
// icon installer.

namespace rv {

struct CheckContext;

// Loads the settings and the captions as the linker does, then shows the
// check window in its dialog mode until the user quits it. The results go to
// "Check1" to "Check4" as the check writes them. Returns the exit code: 0.
int CheckToolMain(CheckContext& context);

}  // namespace rv
