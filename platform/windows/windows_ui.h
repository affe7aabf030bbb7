#pragma once

// The Ui of a Windows program. RAVELIN_UI=headless chooses the headless
// renderer, which follows RAVELIN_UI_SCRIPT as on Linux; any other value (or
// none) the Win32 dialogs (win32_renderer.h).
//
// RAVELIN_JOURNAL names a file that gets one JSON line per message box,
// input box, form and progress window, in the fields of the desktop's
// journal (docs/desktop.md), so that tests under Wine check what the user
// saw. Never a password. Run headless, each of them is also one readable
// line on stderr, as on Linux.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/ui_headless/renderer.h"
#include "shared/platform.h"

namespace rv::win {

class WindowsUi : public Ui {
 public:
  // The renderer is chosen from the environment on first use; the journal
  // is RAVELIN_JOURNAL's file, or none.
  WindowsUi();
  // A given renderer and journal file (tests); an empty path keeps no journal.
  WindowsUi(std::unique_ptr<desktop::UiRenderer> renderer, std::filesystem::path journal);

  int MessageBox(const std::string& text, int style, const std::string& title) override;
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& default_text) override;
  void ShowModal(Form& form) override;
  ScreenSize Screen() override;
  std::unique_ptr<ProgressWindow> OpenProgress(const std::string& title, const std::string& text,
                                               const std::string& cancel_caption,
                                               int total) override;

  // "headless", "win32" (or "given"); chooses the renderer when that has not happened yet.
  const std::string& RendererName();

 private:
  desktop::UiRenderer& Renderer();
  void Journal(const std::string& event, nlohmann::json fields);
  void JournalForm(Form& form, bool shown);
  // Writes one line to stderr when the dialogs run headless.
  void Report(const std::string& line);

  std::unique_ptr<desktop::UiRenderer> renderer_;
  std::string renderer_name_;
  bool headless_ = false;
  std::filesystem::path journal_;
  // Forms being shown and how often each was journaled meanwhile: a form
  // that shows itself from its load handler is journaled once.
  std::map<const Form*, int> journaled_;
};

// The running program's file name ("Ravelin31.exe").
std::string ProgramFileName();

}  // namespace rv::win
