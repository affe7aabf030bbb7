#pragma once

// Top-level windows of the user's session: EnumWindows with each window's
// class name and title, ShowWindow and SetForegroundWindow.

#include "shared/platform.h"

namespace rv::win {

class WinWindows : public Windows {
 public:
  // Every top-level window EnumWindows reports, in its order (the Z order).
  std::vector<WindowInfo> EnumerateTopLevel() override;
  // ShowWindow(SW_SHOWMAXIMIZED); false when the handle is no window.
  bool ShowMaximized(WindowHandle window) override;
  // SetForegroundWindow, after restoring a minimised window. Windows lets a
  // process take the foreground only under its rules (the foreground
  // process started it, or the user's last input was to it, ...); when it
  // refuses, the window's taskbar button flashes instead and this still
  // returns true: the window is there.
  bool SetForeground(WindowHandle window) override;
};

}  // namespace rv::win
