#include "platform/windows/win32_message_box.h"

#include "platform/windows/win32_dialog.h"
// windows.h first
#include <commctrl.h>

#include <algorithm>

#include "platform/windows/wide.h"
#include "shared/automation_error.h"

namespace rv::win {

namespace {

constexpr WORD kPromptId = 100;
constexpr WORD kTextId = 101;
constexpr WORD kBarId = 102;

constexpr DWORD kBoxStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_FIXEDSYS | DS_CENTER;

// The system's own caption of a message box button ("OK", "Abbrechen"),
// from user32's table where it has one.
std::wstring ButtonCaption(int answer, const wchar_t* fallback) {
  using GetString = LPCWSTR(WINAPI*)(UINT);
  HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  auto get = user32 != nullptr ? reinterpret_cast<GetString>(reinterpret_cast<void*>(
                                     ::GetProcAddress(user32, "MB_GetString")))
                               : nullptr;
  if (get != nullptr) {
    if (LPCWSTR text = get(static_cast<UINT>(answer - 1)); text != nullptr && *text != 0) {
      return text;
    }
  }
  return fallback;
}

// A prompt longer than its place makes the box taller (the text box moves
// down with it), as the input box of the language runtime does.
void FitPrompt(HWND dialog) {
  HWND prompt = ::GetDlgItem(dialog, kPromptId);
  RECT place;
  ::GetWindowRect(prompt, &place);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  int length = ::GetWindowTextLengthW(prompt);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  ::GetWindowTextW(prompt, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  HDC dc = ::GetDC(prompt);
  HGDIOBJ old =
      ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(prompt, WM_GETFONT, 0, 0)));
  RECT needed{0, 0, place.right - place.left, 0};
  ::DrawTextW(dc, text.c_str(), length, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::ReleaseDC(prompt, dc);
  int more = (needed.bottom - needed.top) - (place.bottom - place.top);
  if (more <= 0) return;
  ::SetWindowPos(prompt, nullptr, 0, 0, place.right - place.left, needed.bottom - needed.top,
                 SWP_NOMOVE | SWP_NOZORDER);
  HWND box = ::GetDlgItem(dialog, kTextId);
  RECT box_place;
  ::GetWindowRect(box, &box_place);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box_place), 2);
  ::SetWindowPos(box, nullptr, box_place.left, box_place.top + more, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
  RECT frame;
  ::GetWindowRect(dialog, &frame);
  int height = frame.bottom - frame.top + more;
  int top = std::max(0, (::GetSystemMetrics(SM_CYSCREEN) - height) / 2);
  ::SetWindowPos(dialog, nullptr, frame.left, top, frame.right - frame.left, height, SWP_NOZORDER);
}

struct InputState {
  std::wstring default_text;
  std::optional<std::wstring> answer;
};

INT_PTR CALLBACK InputProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      ::SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      auto* state = reinterpret_cast<InputState*>(lparam);
      FitPrompt(dialog);
      HWND box = ::GetDlgItem(dialog, kTextId);
      ::SetWindowTextW(box, state->default_text.c_str());
      ::SendMessageW(box, EM_SETSEL, 0, -1);
      ::SetFocus(box);
      ShowNormally(dialog);
      return FALSE;
    }
    case WM_COMMAND: {
      auto* state = reinterpret_cast<InputState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
      if (LOWORD(wparam) == IDOK) {
        HWND box = ::GetDlgItem(dialog, kTextId);
        int length = ::GetWindowTextLengthW(box);
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        int copied = ::GetWindowTextW(box, text.data(), length + 1);
        text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
        state->answer = text;
        ::EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        ::EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

class Win32Progress : public ProgressWindow {
 public:
  Win32Progress(const std::string& title, const std::string& text,
                const std::string& cancel_caption, int total) {
    DialogTemplate dialog_template(Wide(title), kBoxStyle & ~WS_SYSMENU, 240, 66);
    dialog_template.Add(L"STATIC", Wide(text), kPromptId, SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 7,
                        7, 226, 10);
    dialog_template.Add(PROGRESS_CLASSW, L"", kBarId, 0, 7, 22, 226, 10);
    dialog_template.Add(L"BUTTON", Wide(cancel_caption), IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 183,
                        45, 50, 14);
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&init);
    dialog_ = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), dialog_template.Get(),
                                           ActiveFormDialog(), &Win32Progress::Proc,
                                           reinterpret_cast<LPARAM>(this));
    if (dialog_ == nullptr) {
      throw AutomationError(static_cast<long>(::GetLastError()),
                            "The progress window cannot be shown");
    }
    ::SendDlgItemMessageW(dialog_, kBarId, PBM_SETRANGE32, 0, total > 0 ? total : 1);
    ShowNormally(dialog_);
    ::UpdateWindow(dialog_);
    Pump();
  }
  ~Win32Progress() override { ::DestroyWindow(dialog_); }
  Win32Progress(const Win32Progress&) = delete;
  Win32Progress& operator=(const Win32Progress&) = delete;

  void Update(int done, const std::string& text) override {
    ::SetDlgItemTextW(dialog_, kPromptId, Wide(text).c_str());
    ::SendDlgItemMessageW(dialog_, kBarId, PBM_SETPOS, static_cast<WPARAM>(done), 0);
    Pump();
  }

  bool CancelRequested() override {
    Pump();
    return cancelled_;
  }

 private:
  static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
      ::SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      return TRUE;
    }
    auto* self = reinterpret_cast<Win32Progress*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    if (self == nullptr) return FALSE;
    if ((message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) || message == WM_CLOSE) {
      self->cancelled_ = true;
      ::EnableWindow(::GetDlgItem(dialog, IDCANCEL), FALSE);  // stops after the current step
      return TRUE;
    }
    return FALSE;
  }

  // Processes what is pending for the thread's windows; a quit request is
  // put back for the program's own loop.
  void Pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      if (!::IsDialogMessageW(dialog_, &message)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
    }
  }

  HWND dialog_ = nullptr;
  bool cancelled_ = false;
};

}  // namespace

int ShowMessageBox(const std::string& text, int style, const std::string& title) {
  HWND owner = ActiveFormDialog();
  UINT flags = static_cast<UINT>(style) | MB_SETFOREGROUND | (owner == nullptr ? MB_TASKMODAL : 0);
  int answer = ::MessageBoxW(owner, Wide(text).c_str(), Wide(title).c_str(), flags);
  if (answer == 0) {
    throw AutomationError(static_cast<long>(::GetLastError()),
                          "The message box cannot be shown: " + text);
  }
  return answer;
}

std::optional<std::string> ShowInputBox(const std::string& prompt, const std::string& title,
                                        const std::string& default_text) {
  DialogTemplate dialog_template(Wide(title), kBoxStyle, 261, 78);
  dialog_template.Add(L"STATIC", Wide(prompt), kPromptId, SS_LEFT | SS_NOPREFIX, 7, 7, 190, 42);
  dialog_template.Add(L"BUTTON", ButtonCaption(answer::kOk, L"OK"), IDOK,
                      BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 204, 7, 50, 14);
  dialog_template.Add(L"BUTTON", ButtonCaption(answer::kCancel, L"Cancel"), IDCANCEL,
                      BS_PUSHBUTTON | WS_TABSTOP, 204, 25, 50, 14);
  dialog_template.Add(L"EDIT", L"", kTextId, ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 7, 57, 247, 14,
                      WS_EX_CLIENTEDGE);
  InputState state{Wide(default_text), std::nullopt};
  INT_PTR result =
      ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), dialog_template.Get(),
                                ActiveFormDialog(), &InputProc, reinterpret_cast<LPARAM>(&state));
  if (result == -1) {
    throw AutomationError(static_cast<long>(::GetLastError()),
                          "The input box cannot be shown: " + prompt);
  }
  if (!state.answer) return std::nullopt;
  return Utf8(*state.answer);
}

std::unique_ptr<ProgressWindow> OpenProgressWindow(const std::string& title,
                                                   const std::string& text,
                                                   const std::string& cancel_caption, int total) {
  return std::make_unique<Win32Progress>(title, text, cancel_caption, total);
}

}  // namespace rv::win
