#pragma once

// The Win32 renderer of the dialogs: forms as modal Win32 dialogs
// (win32_dialog.h), Windows' message box, an input box and a progress
// window (win32_message_box.h). WindowsUi chooses it unless RAVELIN_UI is
// "headless".

#include "platform/ui_headless/renderer.h"
#include "platform/windows/win32_dialog.h"

namespace rv::win {

class Win32Renderer : public desktop::UiRenderer {
 public:
  int MessageBox(const std::string& text, int style, const std::string& title) override;
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& default_text) override;
  void ShowModal(Form& form) override;
  ScreenSize Screen() override;
  std::unique_ptr<ProgressWindow> OpenProgress(const std::string& title, const std::string& text,
                                               const std::string& cancel_caption,
                                               int total) override;
  // Pictures of the Win32 dialogs are taken from the screen
  // (tools/windows/windows_images.sh); this returns why it draws none.
  std::string Preview(Form& form, const std::string& png_file) override;

  // Called inside the modal loop of every form once it is shown (tests and
  // the screenshot tool).
  void OnShown(ShownHook hook) { shown_ = std::move(hook); }

 private:
  ShownHook shown_;
};

}  // namespace rv::win
