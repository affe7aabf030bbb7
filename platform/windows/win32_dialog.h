#pragma once

// One form shown as a modal Win32 dialog: the dialog comes from an
// in-memory template (the shell dialog font), its controls are made from
// the form's controls in their declared order (the tab order), placed by
// the form's layout rows (dialog_layout.h) and drawn from the model after
// every user action. What a person does goes to the form model (UserClick,
// UserType, ...); the dialog ends when the form is unloaded, whoever
// unloads it.

#include "platform/windows/win32.h"

#include <functional>
#include <string>
#include <vector>

#include "shared/forms.h"

namespace rv::win {

// Called once a dialog is shown and drawn, inside its modal loop (tests and
// the screenshot tool look at the dialog there).
using ShownHook = std::function<void(Form& form, HWND dialog)>;

// Shows a loaded form modally; returns when it is unloaded. An exception
// from a handler closes the dialog and is thrown again from here. Throws
// AutomationError when the dialog cannot be created.
void ShowFormModal(Form& form, const ShownHook& shown = {});

// The innermost form dialog that is open, null when there is none: the
// owner of message boxes, input boxes and progress windows.
HWND ActiveFormDialog();

// The control a window of a form dialog shows; null for any other window.
const Control* ControlOfWindow(HWND window);

// Shows a top-level window in the normal state, whatever show state the
// program was started with: Windows applies the starting show state to the
// first ShowWindow call of a program (a program started hidden would show
// an invisible modal dialog), so a second call follows when the first did
// not show it.
void ShowNormally(HWND window);

// An in-memory dialog template (DLGTEMPLATE with DS_SETFONT and the shell
// dialog font, 8 points) with its items, in dialog units.
class DialogTemplate {
 public:
  DialogTemplate(const std::wstring& title, DWORD style, short width, short height);
  // Adds an item of a window class given by name ("BUTTON", "EDIT", ...).
  void Add(const std::wstring& window_class, const std::wstring& text, WORD id, DWORD style,
           short x, short y, short width, short height, DWORD ex_style = 0);
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Text(const std::wstring& text);
  void Align();

  std::vector<WORD> words_;
};

}  // namespace rv::win
