#pragma once

// What a dialog renderer does for the desktop's Ui (desktop_ui.h): the
// headless renderer and the Qt plugin both implement it. The Ui around it
// loads forms, chooses the renderer and writes the journal.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/forms.h"
#include "shared/platform.h"

namespace rv::desktop {

class UiRenderer {
 public:
  virtual ~UiRenderer() = default;
  // Shows a message box with mb:: style flags; returns an answer::.
  virtual int MessageBox(const std::string& text, int style, const std::string& title) = 0;
  // Asks for a text; nullopt when the user cancels.
  virtual std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                              const std::string& default_text) = 0;
  // Shows a loaded form modally until it is unloaded.
  virtual void ShowModal(Form& form) = 0;
  virtual ScreenSize Screen() = 0;
  // Opens a progress window (see Ui::OpenProgress); never null.
  virtual std::unique_ptr<ProgressWindow> OpenProgress(const std::string& title,
                                                       const std::string& text,
                                                       const std::string& cancel_caption,
                                                       int total) = 0;
  // Readies the renderer before its first dialog. An error text when it
  // cannot show dialogs here (no display that answers), empty when it can.
  virtual std::string Start() { return ""; }
  // Draws a loaded form, as it would be shown, into a PNG file. Returns an
  // error text, empty on success.
  virtual std::string Preview(Form& form, const std::string& png_file) = 0;
};

// The Qt plugin's one entry point, looked up with dlsym.
inline constexpr const char* kQtRendererEntry = "RavelinCreateQtRenderer";
using CreateRendererFunction = UiRenderer* (*)();

// The message box buttons of a button set (mb::kOkOnly ... mb::kRetryCancel),
// as answer:: numbers, in the order they are shown; an unknown set counts as
// OK only. DefaultAnswer: the answer of the default button (256: second,
// 512: third; a default beyond the set's buttons is its first). AnswerName:
// "ok", "cancel", "abort", "retry", "ignore", "yes", "no", "" for others;
// AnswerFromName the other way round, 0 for none. Inline: the Qt plugin
// shares them without linking this folder.
inline std::vector<int> MessageBoxButtons(int style) {
  switch (style & 0xF) {
    case mb::kOkCancel:
      return {answer::kOk, answer::kCancel};
    case mb::kAbortRetryIgnore:
      return {answer::kAbort, answer::kRetry, answer::kIgnore};
    case mb::kYesNoCancel:
      return {answer::kYes, answer::kNo, answer::kCancel};
    case mb::kYesNo:
      return {answer::kYes, answer::kNo};
    case mb::kRetryCancel:
      return {answer::kRetry, answer::kCancel};
    default:
      return {answer::kOk};
  }
}

inline int DefaultAnswer(int style) {
  std::vector<int> buttons = MessageBoxButtons(style);
  std::size_t index = 0;
  if ((style & 0xF00) == mb::kDefaultButton2) index = 1;
  if ((style & 0xF00) == mb::kDefaultButton3) index = 2;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

inline std::string AnswerName(int answer) {
  switch (answer) {
    case answer::kOk:
      return "ok";
    case answer::kCancel:
      return "cancel";
    case answer::kAbort:
      return "abort";
    case answer::kRetry:
      return "retry";
    case answer::kIgnore:
      return "ignore";
    case answer::kYes:
      return "yes";
    case answer::kNo:
      return "no";
    default:
      return "";
  }
}

inline int AnswerFromName(const std::string& name) {
  for (int answer = answer::kOk; answer <= answer::kNo; ++answer) {
    if (AnswerName(answer) == name) return answer;
  }
  return 0;
}

}  // namespace rv::desktop
