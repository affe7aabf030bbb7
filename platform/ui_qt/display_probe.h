#pragma once

// Whether Qt's platform can start here. Qt ends the process (abort) when no
// platform plugin can be initialised, so the plugin asks before it creates
// the QApplication.

#include <string>

namespace rv::desktop {

// Empty when the platform Qt will choose can start (a display that answers,
// or a platform that needs none, such as "offscreen"); otherwise why not,
// for a person to read ("the X display \":77\" does not answer").
std::string DisplayProblem();

}  // namespace rv::desktop
