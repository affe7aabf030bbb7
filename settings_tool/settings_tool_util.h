#pragma once

// Small pieces the settings tool's dialogs share.

#include <string>

#include "shared/platform.h"

namespace rv {

// Every line end of a multi-line text (CR LF, CR or LF) becomes CR LF.
std::string NormaliseLineBreaks(const std::string& text);

// A program's file name as the platform spells it ("gast.exe" on Windows,
// "gast" elsewhere).
std::string ProgramFileName(const std::string& stem);

// Opens a file, program or address with the verb "open", no parameters and
// no working directory. A missing shell or a failing open is silent: the
// support actions have nothing to report to the user.
void ShellOpen(Shell* shell, const std::string& file, ShowState show);

}  // namespace rv
