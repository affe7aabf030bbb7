#pragma once

// The renderer for tests, CI and machines without a display: it follows the
// script (ui_script.h) and otherwise takes each dialog's default way out.

#include "platform/ui_headless/renderer.h"
#include "platform/ui_headless/ui_script.h"

namespace rv::desktop {

class HeadlessRenderer : public UiRenderer {
 public:
  explicit HeadlessRenderer(UiScript script = UiScript(), ScreenSize screen = ScreenSize{})
      : script_(std::move(script)), screen_(screen) {}

  // The script's answer, else the default button.
  int MessageBox(const std::string& text, int style, const std::string& title) override;
  // The script's answer, else cancel.
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& default_text) override;
  // Applies the form's script entry; a form still open after it (or without
  // one) is closed by its default button, else by its window frame.
  void ShowModal(Form& form) override;
  ScreenSize Screen() override { return screen_; }
  // Cancel is pressed when the script's progress entry says so: once its
  // "after" steps are done.
  std::unique_ptr<ProgressWindow> OpenProgress(const std::string& title, const std::string& text,
                                               const std::string& cancel_caption,
                                               int total) override;
  std::string Preview(Form& form, const std::string& png_file) override;

  const UiScript& Script() const { return script_; }

 private:
  void Apply(Form& form, const nlohmann::json& action, const std::string& where);

  UiScript script_;
  ScreenSize screen_;
};

}  // namespace rv::desktop
