#pragma once

// ShellExecuteExW: a program, document or address opened with a verb,
// parameters, a working folder and a show state. The file is handed to the
// shell as it is; no command interpreter is ever started to run it.

#include "shared/platform.h"

namespace rv::win {

class WinShell : public Shell {
 public:
  // Returns the shell's instance value: above 32 on success, else the
  // SE_ERR_ number (2 file not found, 3 path not found, 5 access denied,
  // 31 no association, ...). Waits until the shell has started the target,
  // so that a program ending right after still starts it.
  long Open(const ShellRequest& request) override;
};

}  // namespace rv::win
