#pragma once

// The desktop's Ui: chooses a renderer on first use, loads the forms it is
// asked to show, and journals every message box, input box, form and
// progress window. A headless run also writes each of them to stderr as one
// readable line, so that a person running a program from a shell sees what
// it showed and what was answered.
//
// RAVELIN_UI=qt|headless chooses the renderer; without it the Qt dialogs are
// used when a display is there ($DISPLAY or $WAYLAND_DISPLAY), the plugin
// loads and the display answers, the headless renderer otherwise (with a
// note on stderr when Qt was tried). The Qt plugin is a shared library
// opened only when the first dialog is shown (or the screen asked for), so a
// run that shows nothing never loads Qt.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/desktop/journal.h"
#include "platform/ui_headless/form_values.h"
#include "platform/ui_headless/headless_report.h"
#include "platform/ui_headless/renderer.h"
#include "shared/platform.h"

namespace rv::desktop {

// The dialogs cannot be shown at all: RAVELIN_UI=qt without the plugin or
// without a display that answers. Ends the program with its message.
class UiUnavailableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DesktopUi : public Ui {
 public:
  // The renderer is chosen from the environment on first use.
  explicit DesktopUi(Journal journal);
  // A given renderer (tests).
  DesktopUi(Journal journal, std::unique_ptr<UiRenderer> renderer);
  // The journal of DesktopPaths::FromEnvironment().
  static std::unique_ptr<DesktopUi> FromEnvironment();

  int MessageBox(const std::string& text, int style, const std::string& title) override;
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& default_text) override;
  void ShowModal(Form& form) override;
  ScreenSize Screen() override;
  // The renderer's progress window, journaled when it opens and when it
  // closes (not per step).
  std::unique_ptr<ProgressWindow> OpenProgress(const std::string& title, const std::string& text,
                                               const std::string& cancel_caption,
                                               int total) override;

  // Loads the form (without showing it), lets `after_load` act on it as a
  // person would (a tree node clicked), and draws it into a PNG file.
  // Returns an error text, empty on success.
  std::string Preview(Form& form, const std::string& png_file,
                      const std::function<void(Form&)>& after_load = {});

  // "qt" or "headless"; chooses the renderer when that has not happened yet.
  const std::string& RendererName();
  UiRenderer& Renderer();

 private:
  void JournalForm(Form& form, bool shown);
  // Writes one line to stderr when the dialogs run headless.
  void Report(const std::string& line);

  desktop::Journal journal_;
  std::unique_ptr<UiRenderer> renderer_;
  std::string renderer_name_;
  bool headless_ = false;
  // Forms being shown and how often each was journaled meanwhile: a form
  // that shows itself from its load handler is journaled once.
  std::map<const Form*, int> journaled_;
};

// Where the Qt plugin is looked for: RAVELIN_UI_QT_PLUGIN, the program's own
// folder, then the build's plugin folder.
std::filesystem::path QtPluginPath();
// Opens the plugin (once per process) and creates a renderer; null with the
// reason in `error` when it cannot.
std::unique_ptr<UiRenderer> LoadQtRenderer(std::string* error);

}  // namespace rv::desktop
