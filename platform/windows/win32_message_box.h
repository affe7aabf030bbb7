#pragma once

// The message box, the input box and the progress window of the Win32
// renderer, each owned by the innermost open form dialog (so it is modal to
// it) or by none.

#include <memory>
#include <optional>
#include <string>

#include "shared/platform.h"

namespace rv::win {

// MessageBoxW with the mb:: flags (they are Windows' own); returns the
// answer:: of the button pressed. Throws AutomationError when no message
// box can be shown.
int ShowMessageBox(const std::string& text, int style, const std::string& title);

// A prompt, a text box with the default text selected, OK and Cancel (the
// system's own captions). nullopt when cancelled or closed.
std::optional<std::string> ShowInputBox(const std::string& prompt, const std::string& title,
                                        const std::string& default_text);

// A modeless window with the text, a progress bar over `total` steps and a
// Cancel button; the messages of the thread are processed on every call,
// so the window answers between the job's steps.
std::unique_ptr<ProgressWindow> OpenProgressWindow(const std::string& title,
                                                   const std::string& text,
                                                   const std::string& cancel_caption, int total);

}  // namespace rv::win
