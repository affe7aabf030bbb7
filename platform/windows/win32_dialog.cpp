#include "platform/windows/win32_dialog.h"

// windows.h first
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>

#include "platform/windows/dialog_layout.h"
#include "platform/windows/wide.h"
#include "shared/automation_error.h"

namespace rv::win {

namespace {

constexpr const wchar_t* kControlProperty = L"RavelinControl";
constexpr WORD kFirstControlId = 1000;
// Posted to the dialog: it is shown and drawn; a text box takes the focus back.
constexpr UINT kShownMessage = WM_APP + 1;
constexpr UINT kRefocusMessage = WM_APP + 2;

constexpr DWORD kDialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS | WS_CLIPCHILDREN;

void InitCommonControlsOnce() {
  static const bool done = [] {
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX),
                              ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    return ::InitCommonControlsEx(&init) != FALSE;
  }();
  static_cast<void>(done);
}

std::wstring WindowText(HWND window) {
  int length = ::GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  int copied = ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return text;
}

// True when the text changed.
bool SetText(HWND window, const std::string& text) {
  std::wstring wide = Wide(text);
  if (WindowText(window) == wide) return false;
  ::SetWindowTextW(window, wide.c_str());
  return true;
}

class FormWindow;
std::vector<FormWindow*>& OpenDialogs() {
  static std::vector<FormWindow*> open;
  return open;
}

class FormWindow {
 public:
  FormWindow(Form& form, const ShownHook& shown) : form_(form), shown_(shown) {}
  ~FormWindow() {
    if (link_font_ != nullptr) ::DeleteObject(link_font_);
  }
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  void Run() {
    InitCommonControlsOnce();
    DialogTemplate dialog_template(Wide(form_.Caption()), kDialogStyle, 100, 60);
    HWND owner = ActiveFormDialog();
    OpenDialogs().push_back(this);
    INT_PTR result =
        ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), dialog_template.Get(), owner,
                                  &FormWindow::Proc, reinterpret_cast<LPARAM>(this));
    DWORD error = ::GetLastError();
    OpenDialogs().erase(std::find(OpenDialogs().begin(), OpenDialogs().end(), this));
    if (owner != nullptr) ::SetActiveWindow(owner);
    if (error_) std::rethrow_exception(error_);
    if (result == -1) {
      throw AutomationError(static_cast<long>(error),
                            "The dialog " + form_.Name() + " cannot be shown");
    }
  }

  HWND Dialog() const { return dialog_; }

  // Ends the dialog once its form is unloaded.
  void EndIfUnloaded() {
    if (dialog_ != nullptr && !ended_ && !form_.Loaded()) {
      ended_ = true;
      ::EndDialog(dialog_, 0);
    }
  }

 private:
  static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
      ::SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      auto* self = reinterpret_cast<FormWindow*>(lparam);
      self->dialog_ = dialog;
      return self->Initialise();
    }
    auto* self = reinterpret_cast<FormWindow*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    if (self == nullptr) return FALSE;
    return self->Handle(message, wparam, lparam);
  }

  INT_PTR Initialise() {
    try {
      font_ = reinterpret_cast<HFONT>(::SendMessageW(dialog_, WM_GETFONT, 0, 0));
      RECT units{0, 0, 4, 8};
      ::MapDialogRect(dialog_, &units);
      base_x_ = std::max(1, static_cast<int>(units.right));
      base_y_ = std::max(1, static_cast<int>(units.bottom));
      CreateControls();
      // Enter presses the default button (the dialog manager sends its click).
      if (Button* button = form_.DefaultButton()) {
        const std::vector<Control*>& controls = form_.Controls();
        auto it = std::find(controls.begin(), controls.end(), button);
        if (it != controls.end()) {
          ::SendMessageW(dialog_, DM_SETDEFID, kFirstControlId + (it - controls.begin()), 0);
        }
      }
      syncing_ = true;
      SyncControls();
      Arrange();
      syncing_ = false;
      Position();
    } catch (...) {
      syncing_ = false;
      error_ = std::current_exception();
      ended_ = true;
      ::EndDialog(dialog_, 0);
      return TRUE;
    }
    ::PostMessageW(dialog_, kShownMessage, 0, 0);
    if (HWND first = ::GetNextDlgTabItem(dialog_, nullptr, FALSE)) ::SetFocus(first);
    return FALSE;  // the focus is set
  }

  INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case kShownMessage:
        ShowNormally(dialog_);
        ::UpdateWindow(dialog_);
        if (shown_) Dispatch([this] { shown_(form_, dialog_); });
        return TRUE;
      case kRefocusMessage:
        if (HWND box = ::GetDlgItem(dialog_, static_cast<int>(wparam))) ::SetFocus(box);
        return TRUE;
      case WM_CLOSE:
        Dispatch([this] { form_.UserClose(); });
        return TRUE;
      case WM_COMMAND:
        Command(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
        return TRUE;
      case WM_NOTIFY:
        return Notify(reinterpret_cast<NMHDR*>(lparam));
      case WM_DRAWITEM: {
        // Link labels draw themselves: the themed static ignores the text
        // colour its parent chooses.
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        const Control* control = ControlOfWindow(item->hwndItem);
        if (control == nullptr || control->Kind() != ControlKind::kLinkLabel) return FALSE;
        DrawLink(*item);
        return TRUE;
      }
      case WM_SETCURSOR: {
        const Control* control = ControlOfWindow(reinterpret_cast<HWND>(wparam));
        if (control == nullptr || control->Kind() != ControlKind::kLinkLabel) return FALSE;
        ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // IDC_HAND
        ::SetWindowLongPtrW(dialog_, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      default:
        return FALSE;
    }
  }

  void DrawLink(const DRAWITEMSTRUCT& item) {
    RECT rect = item.rcItem;
    ::FillRect(item.hDC, &rect, ::GetSysColorBrush(COLOR_BTNFACE));
    bool enabled = ::IsWindowEnabled(item.hwndItem) != FALSE;
    // The blue of Windows' own links.
    ::SetTextColor(item.hDC, enabled ? RGB(0, 102, 204) : ::GetSysColor(COLOR_GRAYTEXT));
    ::SetBkMode(item.hDC, TRANSPARENT);
    HGDIOBJ old = ::SelectObject(item.hDC, LinkFont());
    std::wstring text = WindowText(item.hwndItem);
    ::DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect,
                DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    ::SelectObject(item.hDC, old);
  }

  Control* ControlById(WORD id) const {
    std::size_t index = static_cast<std::size_t>(id - kFirstControlId);
    if (id < kFirstControlId || index >= form_.Controls().size()) return nullptr;
    return form_.Controls()[index];
  }

  void Command(WORD id, WORD code, HWND window) {
    if (syncing_) return;
    if (id == IDCANCEL && window == nullptr) return Dispatch([this] { form_.UserPressEscape(); });
    if (id == IDOK && window == nullptr) return Dispatch([this] { form_.UserPressEnter(); });
    Control* control = ControlById(id);
    if (control == nullptr) return;
    switch (control->Kind()) {
      case ControlKind::kButton:
      case ControlKind::kCheckBox:
      case ControlKind::kOptionButton:
        if (code == BN_CLICKED) Dispatch([control] { control->UserClick(); });
        break;
      case ControlKind::kLabel:
      case ControlKind::kLinkLabel:
        if (code == STN_CLICKED) Dispatch([control] { control->UserClick(); });
        break;
      case ControlKind::kList:
        if (code == CBN_SELCHANGE) {
          int index = static_cast<int>(::SendMessageW(window, CB_GETCURSEL, 0, 0));
          auto* list = static_cast<List*>(control);
          if (index >= 0) Dispatch([list, index] { list->UserSelect(index); });
        }
        break;
      case ControlKind::kTextBox: {
        auto* box = static_cast<TextBox*>(control);
        if (code == EN_CHANGE) {
          std::string text = Utf8(WindowText(window));
          Dispatch([box, text] { box->UserType(text); });
        } else if (code == EN_SETFOCUS) {
          // Entering a box leaves the focused one first; when that one's
          // validate refuses, the focus goes back to it.
          bool entered = true;
          Dispatch([box, &entered] { entered = box->UserFocus(); });
          if (!entered && form_.Loaded()) RefocusModelBox();
        } else if (code == EN_KILLFOCUS) {
          // Another window taking the focus (a message box, another
          // program) is not leaving the box; another text box leaves it
          // when it takes the focus (above).
          HWND to = ::GetFocus();
          if (to == nullptr || !::IsChild(dialog_, to) || form_.Focused() != box) break;
          const Control* next = ControlOfWindow(to);
          if (next != nullptr && next->Kind() == ControlKind::kTextBox) break;
          bool left = true;
          Dispatch([box, &left] { left = box->UserLeave(); });
          if (!left && form_.Loaded()) ::PostMessageW(dialog_, kRefocusMessage, id, 0);
        }
        break;
      }
      default:
        break;
    }
  }

  void RefocusModelBox() {
    const std::vector<Control*>& controls = form_.Controls();
    auto it = std::find(controls.begin(), controls.end(), form_.Focused());
    if (it == controls.end()) return;
    ::PostMessageW(dialog_, kRefocusMessage, kFirstControlId + (it - controls.begin()), 0);
  }

  INT_PTR Notify(const NMHDR* header) {
    if (syncing_ || header->code != TVN_SELCHANGEDW) return FALSE;
    Control* control = ControlById(static_cast<WORD>(header->idFrom));
    if (control == nullptr || control->Kind() != ControlKind::kTree) return FALSE;
    const auto* change = reinterpret_cast<const NMTREEVIEWW*>(header);
    auto* tree = static_cast<Tree*>(control);
    std::size_t node = static_cast<std::size_t>(change->itemNew.lParam);
    if (change->itemNew.hItem == nullptr || node >= tree->Nodes().size()) return FALSE;
    std::string key = tree->Nodes()[node].key;
    Dispatch([tree, key] { tree->UserSelectNode(key); });
    return FALSE;
  }

  // Runs one user action on the model, then ends every dialog whose form
  // is now unloaded and draws the model's state back. An exception is kept
  // for Run: it must not cross the window procedure.
  void Dispatch(const std::function<void()>& action) {
    if (syncing_ || error_ || !form_.Loaded()) return;
    try {
      action();
      for (FormWindow* open : OpenDialogs()) open->EndIfUnloaded();
      if (form_.Loaded()) Sync();
    } catch (...) {
      error_ = std::current_exception();
      ended_ = true;
      ::EndDialog(dialog_, 0);
    }
  }

  void CreateControls() {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const std::vector<Control*>& controls = form_.Controls();
    windows_.assign(controls.size(), nullptr);
    const OptionButton* previous_option = nullptr;
    for (std::size_t i = 0; i < controls.size(); ++i) {
      Control* control = controls[i];
      const wchar_t* window_class = L"STATIC";
      DWORD style = WS_CHILD;
      DWORD ex_style = 0;
      bool group = true;
      switch (control->Kind()) {
        case ControlKind::kLabel:
          style |= SS_LEFT | SS_NOPREFIX | SS_NOTIFY;
          break;
        case ControlKind::kLinkLabel:
          style |= SS_OWNERDRAW | SS_NOTIFY;
          break;
        case ControlKind::kButton:
          window_class = L"BUTTON";
          style |=
              WS_TABSTOP | (control == form_.DefaultButton() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
          break;
        case ControlKind::kCheckBox:
          window_class = L"BUTTON";
          style |= WS_TABSTOP | BS_CHECKBOX | BS_MULTILINE;
          break;
        case ControlKind::kOptionButton: {
          window_class = L"BUTTON";
          style |= WS_TABSTOP | BS_RADIOBUTTON | BS_MULTILINE;
          auto* option = static_cast<OptionButton*>(control);
          // The arrow keys move within a run of options of one group.
          group = previous_option == nullptr || previous_option->Group() != option->Group();
          break;
        }
        case ControlKind::kList:
          window_class = WC_COMBOBOXW;
          style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
          break;
        case ControlKind::kTextBox: {
          window_class = L"EDIT";
          ex_style = WS_EX_CLIENTEDGE;
          auto* box = static_cast<TextBox*>(control);
          style |= WS_TABSTOP | ES_AUTOHSCROLL;
          if (box->MultiLine()) style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL;
          if (box->IsPassword()) style |= ES_PASSWORD;
          break;
        }
        case ControlKind::kTree:
          window_class = WC_TREEVIEWW;
          ex_style = WS_EX_CLIENTEDGE;
          style |= WS_TABSTOP | TVS_SHOWSELALWAYS | TVS_HASBUTTONS | TVS_HASLINES;
          if (static_cast<Tree*>(control)->LineStyle() != 0) style |= TVS_LINESATROOT;
          break;
        case ControlKind::kFrame:
          window_class = L"BUTTON";
          style |= BS_GROUPBOX;
          break;
        case ControlKind::kPanel:
          previous_option = nullptr;
          continue;  // a plain area: its controls are the dialog's own
      }
      if (group) style |= WS_GROUP;
      previous_option = control->Kind() == ControlKind::kOptionButton
                            ? static_cast<OptionButton*>(control)
                            : nullptr;
      HWND window = ::CreateWindowExW(
          ex_style, window_class, L"", style, 0, 0, 10, 10, dialog_,
          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kFirstControlId + i)), instance, nullptr);
      if (window == nullptr) {
        throw AutomationError(
            static_cast<long>(::GetLastError()),
            "The control " + control->Id() + " of " + form_.Name() + " cannot be created");
      }
      ::SetPropW(window, kControlProperty, control);
      ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
      if (control->Kind() == ControlKind::kLinkLabel) {
        ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(LinkFont()), FALSE);
      }
      if (control->Kind() == ControlKind::kTextBox &&
          static_cast<TextBox*>(control)->IsPassword()) {
        ::SendMessageW(window, EM_SETPASSWORDCHAR, L'*', 0);
      }
      // A frame is drawn below the controls it holds.
      if (control->Kind() == ControlKind::kFrame) {
        ::SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      }
      windows_[i] = window;
    }
  }

  HFONT LinkFont() {
    if (link_font_ == nullptr) {
      LOGFONTW font{};
      ::GetObjectW(font_, sizeof(font), &font);
      font.lfUnderline = TRUE;
      link_font_ = ::CreateFontIndirectW(&font);
    }
    return link_font_ != nullptr ? link_font_ : font_;
  }

  void Sync() {
    syncing_ = true;
    try {
      SyncControls();
      Arrange();
    } catch (...) {
      syncing_ = false;
      throw;
    }
    syncing_ = false;
  }

  void SyncControls() {
    SetText(dialog_, form_.Caption());
    const std::vector<Control*>& controls = form_.Controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
      HWND window = windows_[i];
      if (window == nullptr) continue;
      Control* control = controls[i];
      bool shown = control->InSight();
      if ((::IsWindowVisible(window) != FALSE) != shown) {
        ::ShowWindow(window, shown ? SW_SHOWNA : SW_HIDE);
      }
      if ((::IsWindowEnabled(window) != FALSE) != control->Enabled()) {
        ::EnableWindow(window, control->Enabled() ? TRUE : FALSE);
      }
      switch (control->Kind()) {
        case ControlKind::kLinkLabel:
          if (SetText(window, control->Caption())) ::InvalidateRect(window, nullptr, TRUE);
          break;
        case ControlKind::kLabel:
        case ControlKind::kButton:
        case ControlKind::kFrame:
          SetText(window, control->Caption());
          break;
        case ControlKind::kCheckBox:
        case ControlKind::kOptionButton: {
          SetText(window, control->Caption());
          bool ticked = control->Kind() == ControlKind::kCheckBox
                            ? static_cast<CheckBox*>(control)->Value()
                            : static_cast<OptionButton*>(control)->Value();
          ::SendMessageW(window, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
          break;
        }
        case ControlKind::kList:
          SyncList(window, *static_cast<List*>(control));
          break;
        case ControlKind::kTextBox: {
          auto* box = static_cast<TextBox*>(control);
          SetText(window, box->Text());
          ::SendMessageW(window, EM_SETREADONLY, box->Locked() ? TRUE : FALSE, 0);
          break;
        }
        case ControlKind::kTree:
          SyncTree(window, *static_cast<Tree*>(control));
          break;
        case ControlKind::kPanel:
          break;
      }
    }
  }

  static void SyncList(HWND window, const List& list) {
    int count = static_cast<int>(::SendMessageW(window, CB_GETCOUNT, 0, 0));
    bool same = count == list.ListCount();
    for (int i = 0; same && i < count; ++i) {
      int length = static_cast<int>(::SendMessageW(window, CB_GETLBTEXTLEN, i, 0));
      std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
      ::SendMessageW(window, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
      text.resize(static_cast<std::size_t>(std::max(length, 0)));
      same = text == Wide(list.ItemText(i));
    }
    if (!same) {
      ::SendMessageW(window, CB_RESETCONTENT, 0, 0);
      for (const List::Item& item : list.Items()) {
        std::wstring text = Wide(item.text);
        ::SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      }
    }
    if (static_cast<int>(::SendMessageW(window, CB_GETCURSEL, 0, 0)) != list.ListIndex()) {
      ::SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(list.ListIndex()), 0);
    }
  }

  void SyncTree(HWND window, const Tree& tree) {
    std::vector<Tree::Node>& shown = tree_nodes_[&tree];
    std::vector<HTREEITEM>& items = tree_items_[&tree];
    bool same = shown.size() == tree.Nodes().size();
    for (std::size_t i = 0; same && i < shown.size(); ++i) {
      const Tree::Node& node = tree.Nodes()[i];
      same =
          shown[i].key == node.key && shown[i].text == node.text && shown[i].parent == node.parent;
    }
    if (!same) {
      ::SendMessageW(window, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
      shown = tree.Nodes();
      items.clear();
      std::map<std::string, HTREEITEM> by_key;
      for (std::size_t i = 0; i < shown.size(); ++i) {
        std::wstring text = Wide(shown[i].text);
        TVINSERTSTRUCTW insert{};
        auto parent = by_key.find(shown[i].parent);
        insert.hParent = parent != by_key.end() ? parent->second : TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = text.data();
        insert.item.lParam = static_cast<LPARAM>(i);
        auto item = reinterpret_cast<HTREEITEM>(
            ::SendMessageW(window, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        items.push_back(item);
        if (!shown[i].key.empty()) by_key[shown[i].key] = item;
      }
      for (HTREEITEM item : items) {
        ::SendMessageW(window, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
      }
    }
    HTREEITEM wanted = nullptr;
    if (const Tree::Node* selected = tree.SelectedItem()) {
      for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i].key == selected->key) wanted = items[i];
      }
    }
    auto current =
        reinterpret_cast<HTREEITEM>(::SendMessageW(window, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (current != wanted) {
      ::SendMessageW(window, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(wanted));
    }
  }

  // Text measured with the dialog's font, in dialog units.
  TextMetrics Metrics(HDC dc) const {
    TextMetrics metrics;
    int base_x = base_x_;
    int base_y = base_y_;
    auto to_x = [base_x](int pixels) { return (pixels * 4 + base_x - 1) / base_x; };
    auto to_y = [base_y](int pixels) { return (pixels * 8 + base_y - 1) / base_y; };
    metrics.width = [dc, to_x](const std::string& text) {
      std::wstring wide = Wide(text);
      RECT rect{0, 0, 0, 0};
      ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect,
                  DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
      return to_x(rect.right - rect.left);
    };
    metrics.height = [dc, to_y, base_x](const std::string& text, int width) {
      std::wstring wide = Wide(text);
      if (wide.empty()) wide = L" ";
      RECT rect{0, 0, std::max(1, width * base_x / 4), 0};
      ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect,
                  DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK | DT_EXPANDTABS);
      return to_y(rect.bottom - rect.top);
    };
    metrics.twips_to_x = [base_x](int twips) {
      return static_cast<int>(
          std::lround(twips / static_cast<double>(kTwipsPerPixel) * 4 / base_x));
    };
    metrics.twips_to_y = [base_y](int twips) {
      return static_cast<int>(
          std::lround(twips / static_cast<double>(kTwipsPerPixel) * 8 / base_y));
    };
    return metrics;
  }

  RECT Pixels(const DluRect& rect) const {
    RECT pixels{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    ::MapDialogRect(dialog_, &pixels);
    return pixels;
  }

  // Places every control by the layout rows; the dialog grows when its
  // content needs more room and never shrinks while it is open.
  void Arrange() {
    HDC dc = ::GetDC(dialog_);
    HGDIOBJ old = ::SelectObject(dc, font_);
    DialogLayout layout = LayOut(form_, Metrics(dc), width_, height_);
    ::SelectObject(dc, old);
    ::ReleaseDC(dialog_, dc);

    if (layout.width != width_ || layout.height != height_) {
      width_ = layout.width;
      height_ = layout.height;
      RECT client = Pixels(DluRect{0, 0, width_, height_});
      DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(dialog_, GWL_STYLE));
      DWORD ex_style = static_cast<DWORD>(::GetWindowLongPtrW(dialog_, GWL_EXSTYLE));
      ::AdjustWindowRectEx(&client, style, FALSE, ex_style);
      ::SetWindowPos(dialog_, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const std::vector<Control*>& controls = form_.Controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
      if (windows_[i] == nullptr) continue;
      auto it = layout.rects.find(controls[i]);
      if (it == layout.rects.end()) continue;
      DluRect rect = it->second;
      if (controls[i]->Kind() == ControlKind::kList) rect.height += dlu::kListDropHeight;
      RECT pixels = Pixels(rect);
      RECT now;
      ::GetWindowRect(windows_[i], &now);
      ::MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&now), 2);
      if (!::EqualRect(&now, &pixels)) {
        ::MoveWindow(windows_[i], pixels.left, pixels.top, pixels.right - pixels.left,
                     pixels.bottom - pixels.top, TRUE);
      }
    }
  }

  // Centred on the screen as the dialogs are (by their real size, which
  // may be larger than the declared one), unless the form placed itself
  // elsewhere.
  void Position() {
    RECT window;
    ::GetWindowRect(dialog_, &window);
    int width = window.right - window.left;
    int height = window.bottom - window.top;
    int screen_width = ::GetSystemMetrics(SM_CXSCREEN);
    int screen_height = ::GetSystemMetrics(SM_CYSCREEN);
    int centred_left = (screen_width * kTwipsPerPixel - form_.Width()) / 2;
    int centred_top = (screen_height * kTwipsPerPixel - form_.Height()) / 2;
    bool centred = (form_.Left() == centred_left && form_.Top() == centred_top) ||
                   (form_.Left() == 0 && form_.Top() == 0);
    int left = centred ? (screen_width - width) / 2 : form_.Left() / kTwipsPerPixel;
    int top = centred ? (screen_height - height) / 2 : form_.Top() / kTwipsPerPixel;
    ::SetWindowPos(dialog_, nullptr, std::max(0, left), std::max(0, top), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  Form& form_;
  const ShownHook& shown_;
  HWND dialog_ = nullptr;
  HFONT font_ = nullptr;
  HFONT link_font_ = nullptr;
  int base_x_ = 6;
  int base_y_ = 13;
  int width_ = 0;
  int height_ = 0;
  std::vector<HWND> windows_;
  std::map<const Tree*, std::vector<Tree::Node>> tree_nodes_;
  std::map<const Tree*, std::vector<HTREEITEM>> tree_items_;
  bool syncing_ = false;
  bool ended_ = false;
  std::exception_ptr error_;
};

}  // namespace

void ShowFormModal(Form& form, const ShownHook& shown) {
  if (!form.Loaded()) return;
  FormWindow window(form, shown);
  window.Run();
}

HWND ActiveFormDialog() {
  for (auto it = OpenDialogs().rbegin(); it != OpenDialogs().rend(); ++it) {
    if ((*it)->Dialog() != nullptr) return (*it)->Dialog();
  }
  return nullptr;
}

const Control* ControlOfWindow(HWND window) {
  return static_cast<const Control*>(::GetPropW(window, kControlProperty));
}

void ShowNormally(HWND window) {
  if (::IsWindowVisible(window)) return;
  ::ShowWindow(window, SW_SHOWNORMAL);
  if (!::IsWindowVisible(window)) ::ShowWindow(window, SW_SHOWNORMAL);
  ::SetForegroundWindow(window);
}

// ---------------------------------------------------------------- template

DialogTemplate::DialogTemplate(const std::wstring& title, DWORD style, short width, short height) {
  auto dword = [this](DWORD value) {
    words_.push_back(LOWORD(value));
    words_.push_back(HIWORD(value));
  };
  dword(style | DS_SETFONT);
  dword(0);             // extended style
  words_.push_back(0);  // item count, counted up by Add
  for (short value : {short{0}, short{0}, width, height})
    words_.push_back(static_cast<WORD>(value));
  words_.push_back(0);  // no menu
  words_.push_back(0);  // the standard dialog class
  Text(title);
  words_.push_back(8);  // points
  Text(L"MS Shell Dlg");
}

void DialogTemplate::Text(const std::wstring& text) {
  for (wchar_t c : text) words_.push_back(static_cast<WORD>(c));
  words_.push_back(0);
}

void DialogTemplate::Align() {
  if (words_.size() % 2 != 0) words_.push_back(0);
}

void DialogTemplate::Add(const std::wstring& window_class, const std::wstring& text, WORD id,
                         DWORD style, short x, short y, short width, short height, DWORD ex_style) {
  Align();
  auto dword = [this](DWORD value) {
    words_.push_back(LOWORD(value));
    words_.push_back(HIWORD(value));
  };
  dword(style | WS_CHILD | WS_VISIBLE);
  dword(ex_style);
  for (short value : {x, y, width, height}) words_.push_back(static_cast<WORD>(value));
  words_.push_back(id);
  Text(window_class);
  Text(text);
  words_.push_back(0);  // no creation data
  ++words_[4];          // the template's item count
}

}  // namespace rv::win
