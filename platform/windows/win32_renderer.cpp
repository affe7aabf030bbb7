#include "platform/windows/win32_renderer.h"

#include "platform/windows/win32_message_box.h"

namespace rv::win {

int Win32Renderer::MessageBox(const std::string& text, int style, const std::string& title) {
  return ShowMessageBox(text, style, title);
}

std::optional<std::string> Win32Renderer::InputBox(const std::string& prompt,
                                                   const std::string& title,
                                                   const std::string& default_text) {
  return ShowInputBox(prompt, title, default_text);
}

void Win32Renderer::ShowModal(Form& form) { ShowFormModal(form, shown_); }

ScreenSize Win32Renderer::Screen() {
  return ScreenSize{::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

std::unique_ptr<ProgressWindow> Win32Renderer::OpenProgress(const std::string& title,
                                                            const std::string& text,
                                                            const std::string& cancel_caption,
                                                            int total) {
  return OpenProgressWindow(title, text, cancel_caption, total);
}

std::string Win32Renderer::Preview(Form&, const std::string&) {
  return "the Win32 dialogs are pictured from the screen: make windows-images";
}

}  // namespace rv::win
