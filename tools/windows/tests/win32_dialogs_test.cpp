// The Win32 dialogs under a real window system (Wine on Xvfb in the lane):
// every form of the catalog shows its model in its controls, user actions
// reach the model, the dialogs end when their forms unload, and message
// boxes, input boxes and progress windows answer.

#include <gtest/gtest.h>

#include "platform/windows/win32.h"
// windows.h first
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/wide.h"
#include "platform/windows/win32_dialog.h"
#include "platform/windows/win32_message_box.h"
#include "shared/automation_error.h"
#include "tools/windows/catalog_forms.h"

namespace rv::win {
namespace {

std::wstring Text(HWND window) {
  int length = ::GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  int copied = ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

BOOL CALLBACK AddControlWindow(HWND window, LPARAM found) {
  if (const Control* control = ControlOfWindow(window)) {
    (*reinterpret_cast<std::map<const Control*, HWND>*>(found))[control] = window;
  }
  return TRUE;
}

std::map<const Control*, HWND> ControlWindows(HWND dialog) {
  std::map<const Control*, HWND> windows;
  ::EnumChildWindows(dialog, &AddControlWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

std::vector<std::wstring> TreeTexts(HWND tree, HTREEITEM* selected) {
  std::vector<std::wstring> texts;
  *selected = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
    for (; item != nullptr;
         item = reinterpret_cast<HTREEITEM>(
             ::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      wchar_t buffer[512] = {};
      TVITEMW data{};
      data.mask = TVIF_TEXT;
      data.hItem = item;
      data.pszText = buffer;
      data.cchTextMax = 512;
      ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
      texts.push_back(buffer);
      walk(reinterpret_cast<HTREEITEM>(
          ::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))));
    }
  };
  walk(reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
  return texts;
}

// The items of a tree view, parents before their children.
std::vector<HTREEITEM> TreeItems(HWND tree) {
  std::vector<HTREEITEM> items;
  std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
    for (; item != nullptr;
         item = reinterpret_cast<HTREEITEM>(
             ::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      items.push_back(item);
      walk(reinterpret_cast<HTREEITEM>(
          ::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))));
    }
  };
  walk(reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
  return items;
}

std::wstring SelectedTreeText(HWND tree) {
  HTREEITEM item =
      reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (item == nullptr) return L"";
  wchar_t buffer[512] = {};
  TVITEMW data{};
  data.mask = TVIF_TEXT;
  data.hItem = item;
  data.pszText = buffer;
  data.cchTextMax = 512;
  ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
  return buffer;
}

// Every control's window against the form model: text (GetWindowTextW),
// ticks, list entries, tree nodes, shown and enabled state; the controls in
// sight lie inside the dialog and none covers another.
void ExpectDialogShowsModel(const Form& form, HWND dialog) {
  SCOPED_TRACE(form.Name());
  EXPECT_TRUE(::IsWindowVisible(dialog));
  EXPECT_EQ(Text(dialog), Wide(form.Caption()));
  std::map<const Control*, HWND> windows = ControlWindows(dialog);
  RECT client;
  ::GetClientRect(dialog, &client);
  std::vector<std::pair<const Control*, RECT>> in_sight;
  for (const Control* control : form.Controls()) {
    SCOPED_TRACE(control->Id());
    auto it = windows.find(control);
    if (control->Kind() == ControlKind::kPanel) {
      EXPECT_TRUE(it == windows.end()) << "a panel is a plain area without a window";
      continue;
    }
    ASSERT_TRUE(it != windows.end()) << "no window";
    HWND window = it->second;
    EXPECT_EQ(::IsWindowVisible(window) != FALSE, control->InSight());
    EXPECT_EQ(::IsWindowEnabled(window) != FALSE, control->Enabled());
    LONG style = static_cast<LONG>(::GetWindowLongPtrW(window, GWL_STYLE));
    switch (control->Kind()) {
      case ControlKind::kTextBox: {
        const auto* box = static_cast<const TextBox*>(control);
        EXPECT_EQ((style & ES_PASSWORD) != 0, box->IsPassword());
        EXPECT_EQ((style & ES_MULTILINE) != 0, box->MultiLine());
        EXPECT_EQ((style & ES_READONLY) != 0, box->Locked());
        // A password's text is compared, never printed.
        EXPECT_TRUE(Text(window) == Wide(box->Text())) << "the box shows another text";
        break;
      }
      case ControlKind::kList: {
        const auto* list = static_cast<const List*>(control);
        EXPECT_EQ(Text(window), Wide(list->Text()));
        EXPECT_EQ(::SendMessageW(window, CB_GETCURSEL, 0, 0), list->ListIndex());
        ASSERT_EQ(::SendMessageW(window, CB_GETCOUNT, 0, 0), list->ListCount());
        for (int i = 0; i < list->ListCount(); ++i) {
          wchar_t item[512] = {};
          ::SendMessageW(window, CB_GETLBTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(item));
          EXPECT_EQ(std::wstring(item), Wide(list->ItemText(i))) << "entry " << i;
        }
        break;
      }
      case ControlKind::kTree: {
        const auto* tree = static_cast<const Tree*>(control);
        HTREEITEM selected = nullptr;
        std::vector<std::wstring> texts = TreeTexts(window, &selected);
        std::vector<std::wstring> expected;
        for (const Tree::Node& node : tree->Nodes()) expected.push_back(Wide(node.text));
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(SelectedTreeText(window),
                  tree->SelectedItem() ? Wide(tree->SelectedItem()->text) : L"");
        break;
      }
      case ControlKind::kCheckBox:
        EXPECT_EQ(Text(window), Wide(control->Caption()));
        EXPECT_EQ(::SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED,
                  static_cast<const CheckBox*>(control)->Value());
        break;
      case ControlKind::kOptionButton:
        EXPECT_EQ(Text(window), Wide(control->Caption()));
        EXPECT_EQ(::SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED,
                  static_cast<const OptionButton*>(control)->Value());
        break;
      default:
        EXPECT_EQ(Text(window), Wide(control->Caption()));
        break;
    }
    if (!control->InSight()) continue;
    RECT rect;
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    if (control->Kind() == ControlKind::kList) {
      COMBOBOXINFO info{};
      info.cbSize = sizeof(COMBOBOXINFO);
      if (::GetComboBoxInfo(window, &info)) rect.bottom = rect.top + info.rcItem.bottom + 3;
    }
    EXPECT_GE(rect.left, 0);
    EXPECT_GE(rect.top, 0);
    EXPECT_LE(rect.right, client.right);
    EXPECT_LE(rect.bottom, client.bottom);
    if (control->Kind() != ControlKind::kFrame) in_sight.emplace_back(control, rect);
  }
  for (std::size_t i = 0; i < in_sight.size(); ++i) {
    for (std::size_t j = i + 1; j < in_sight.size(); ++j) {
      RECT overlap;
      EXPECT_FALSE(::IntersectRect(&overlap, &in_sight[i].second, &in_sight[j].second))
          << in_sight[i].first->Id() << " covers " << in_sight[j].first->Id();
    }
  }
}

HWND WindowOf(HWND dialog, const Control& control) {
  std::map<const Control*, HWND> windows = ControlWindows(dialog);
  auto it = windows.find(&control);
  return it == windows.end() ? nullptr : it->second;
}

// Processes what is pending, as the dialog's own loop would.
void Pump() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    HWND dialog = ActiveFormDialog();
    if (dialog == nullptr || !::IsDialogMessageW(dialog, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
}

TEST(Win32Dialogs, EveryCatalogFormShowsItsModelAndEndsWithItsFrame) {
  FormCatalog catalog = AllForms();
  ASSERT_FALSE(catalog.Names().empty());
  for (const std::string& name : catalog.Names()) {
    SCOPED_TRACE(name);
    CatalogPlatform platform;
    std::unique_ptr<Form> form = (*catalog.Find(name))(platform.context);
    int shown = 0;
    platform.ui.renderer.OnShown([&](Form& shown_form, HWND dialog) {
      ++shown;
      ExpectDialogShowsModel(shown_form, dialog);
      // Every tree node as the user clicks it: its panel comes into sight.
      for (const Control* control : shown_form.Controls()) {
        if (control->Kind() != ControlKind::kTree) continue;
        auto* tree = static_cast<const Tree*>(control);
        HWND tree_window = WindowOf(dialog, *tree);
        std::vector<Tree::Node> nodes = tree->Nodes();
        for (HTREEITEM item : TreeItems(tree_window)) {
          TVITEMW data{};
          data.mask = TVIF_PARAM;
          data.hItem = item;
          ::SendMessageW(tree_window, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
          auto node = static_cast<std::size_t>(data.lParam);
          ASSERT_LT(node, nodes.size());
          SCOPED_TRACE(nodes[node].key);
          ::SendMessageW(tree_window, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
          ASSERT_NE(tree->SelectedItem(), nullptr);
          EXPECT_EQ(tree->SelectedItem()->key, nodes[node].key);
          ExpectDialogShowsModel(shown_form, dialog);
        }
      }
      ::PostMessageW(dialog, WM_CLOSE, 0, 0);
    });
    platform.ui.ShowModal(*form);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(form->Loaded());
    EXPECT_EQ(form->ClosedBy().by, "frame");
    EXPECT_EQ(ActiveFormDialog(), nullptr);
  }
}

// A form with one control of every kind, for what the catalog forms do not
// show on their own.
class KindsForm : public Form {
 public:
  KindsForm() : Form("frmKinds") {
    SetCaption("Prüfung – Größe €");
    Row({&lblName, &txtName});
    Row({&lblOther, &txtOther});
    Row({&chkSave}, RowStyle::kFlow);
    Row({&optA, &optB}, RowStyle::kFlow);
    Row({&cmbChoice}, RowStyle::kFlow);
    Row({&txtNotes});
    Row({&cmdFail, &cmdOK, &cmdCancel}, RowStyle::kButtons);
    lblName.SetCaption("Name:");
    lblOther.SetCaption("Straße:");
    chkSave.SetCaption("Speichern");
    optA.SetCaption("A");
    optB.SetCaption("B");
    optA.SetGroup("ab");
    optB.SetGroup("ab");
    cmbChoice.AddItem("erste");
    cmbChoice.AddItem("zweite");
    cmdFail.SetCaption("Fehler");
    cmdOK.SetCaption("OK");
    cmdCancel.SetCaption("Abbrechen");
    SetDefaultButton(&cmdOK);
    SetCancelButton(&cmdCancel);
    cmdOK.OnClick([this] { Unload(); });
    cmdCancel.OnClick([this] { Unload(); });
    cmdFail.OnClick([] { throw AutomationError(91, "Objektvariable nicht festgelegt"); });
    txtName.OnChange([this] { ++changes; });
    txtName.OnValidate([this](bool& cancel) {
      ++validations;
      cancel = txtName.Text() == "falsch";
    });
    cmbChoice.OnClick([this] { lblOther.SetCaption("gewählt: " + cmbChoice.Text()); });
  }

  Label lblName{*this, "lblName"};
  TextBox txtName{*this, "txtName"};
  Label lblOther{*this, "lblOther"};
  TextBox txtOther{*this, "txtOther"};
  CheckBox chkSave{*this, "chkSave"};
  OptionButton optA{*this, "optA"};
  OptionButton optB{*this, "optB"};
  List cmbChoice{*this, "cmbChoice"};
  TextBox txtNotes{*this, "txtNotes", TextBox::Style::kMultiLine};
  Button cmdFail{*this, "cmdFail"};
  Button cmdOK{*this, "cmdOK"};
  Button cmdCancel{*this, "cmdCancel"};
  int changes = 0;
  int validations = 0;
};

// Shows the form; `drive` acts on the shown dialog.
void Show(Form& form, const std::function<void(HWND)>& drive) {
  Win32Renderer renderer;
  renderer.OnShown([&](Form&, HWND dialog) { drive(dialog); });
  form.Load();
  renderer.ShowModal(form);
}

TEST(Win32Dialogs, UserActionsReachTheModelAndItsStateIsDrawnBack) {
  KindsForm form;
  Show(form, [&](HWND dialog) {
    ExpectDialogShowsModel(form, dialog);
    ::SetFocus(WindowOf(dialog, form.txtName));
    ::SetWindowTextW(WindowOf(dialog, form.txtName), L"Jürgen");
    EXPECT_EQ(form.txtName.Text(), "Jürgen");
    EXPECT_EQ(form.changes, 1);
    ::SendMessageW(WindowOf(dialog, form.chkSave), BM_CLICK, 0, 0);
    EXPECT_TRUE(form.chkSave.Value());
    EXPECT_EQ(form.validations, 1) << "leaving the box for the check box validates it";
    ::SendMessageW(WindowOf(dialog, form.optB), BM_CLICK, 0, 0);
    EXPECT_TRUE(form.optB.Value());
    EXPECT_FALSE(form.optA.Value());
    HWND list = WindowOf(dialog, form.cmbChoice);
    ::SendMessageW(list, CB_SETCURSEL, 1, 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(list), CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(form.cmbChoice.ListIndex(), 1);
    // The handler's change is drawn back.
    EXPECT_EQ(Text(WindowOf(dialog, form.lblOther)), L"gewählt: zweite");
    form.txtNotes.SetText("eins\r\nzwei");
    form.chkSave.SetValue(false);
    ::SendMessageW(WindowOf(dialog, form.optA), BM_CLICK, 0, 0);
    ExpectDialogShowsModel(form, dialog);
    // Enter presses the default button.
    HWND focus = ::GetFocus();
    ::PostMessageW(focus != nullptr ? focus : dialog, WM_KEYDOWN, VK_RETURN, 0);
  });
  EXPECT_FALSE(form.Loaded());
  EXPECT_EQ(form.ClosedBy().by, "cmdOK");
}

TEST(Win32Dialogs, EscapePressesTheCancelButton) {
  KindsForm form;
  Show(form, [&](HWND dialog) {
    HWND focus = ::GetFocus();
    ::PostMessageW(focus != nullptr ? focus : dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_EQ(form.ClosedBy().by, "cmdCancel");
}

TEST(Win32Dialogs, ACancelledValidateKeepsTheFocusInTheBox) {
  KindsForm form;
  Show(form, [&](HWND dialog) {
    HWND name = WindowOf(dialog, form.txtName);
    ::SetFocus(name);
    ::SetWindowTextW(name, L"falsch");
    ::SetFocus(WindowOf(dialog, form.txtOther));
    Pump();
    EXPECT_EQ(form.validations, 1);
    EXPECT_EQ(::GetFocus(), name);
    EXPECT_EQ(form.Focused(), &form.txtName);
    // The click on OK first leaves the box, which again refuses.
    ::SendMessageW(WindowOf(dialog, form.cmdOK), BM_CLICK, 0, 0);
    Pump();
    EXPECT_TRUE(form.Loaded());
    ::SetWindowTextW(name, L"richtig");
    ::SendMessageW(WindowOf(dialog, form.cmdOK), BM_CLICK, 0, 0);
  });
  EXPECT_FALSE(form.Loaded());
  EXPECT_EQ(form.ClosedBy().by, "cmdOK");
}

TEST(Win32Dialogs, AnErrorInAHandlerEndsTheDialogAndReachesTheCaller) {
  KindsForm form;
  HWND shown_dialog = nullptr;
  try {
    Show(form, [&](HWND dialog) {
      shown_dialog = dialog;
      ::PostMessageW(WindowOf(dialog, form.cmdFail), BM_CLICK, 0, 0);
    });
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), 91);
  }
  EXPECT_FALSE(::IsWindow(shown_dialog));
  EXPECT_EQ(ActiveFormDialog(), nullptr);
}

TEST(Win32Dialogs, AFormUnloadedByANestedDialogEndsBoth) {
  KindsForm outer;
  KindsForm inner;
  Win32Renderer renderer;
  outer.cmdFail.OnClick([&] {
    inner.Load();
    renderer.ShowModal(inner);
  });
  inner.cmdOK.OnClick([&] {
    inner.Unload();
    outer.Unload();
  });
  int shown = 0;
  renderer.OnShown([&](Form& form, HWND dialog) {
    ++shown;
    KindsForm& kinds = static_cast<KindsForm&>(form);
    ::PostMessageW(WindowOf(dialog, &form == &outer ? kinds.cmdFail : kinds.cmdOK), BM_CLICK, 0, 0);
  });
  outer.Load();
  renderer.ShowModal(outer);
  EXPECT_EQ(shown, 2);
  EXPECT_FALSE(outer.Loaded());
  EXPECT_FALSE(inner.Loaded());
  // Unloaded inside its own button's handler, which showed the inner one.
  EXPECT_EQ(outer.ClosedBy().by, "cmdFail");
}

struct OwnDialog {
  const wchar_t* title;
  HWND window = nullptr;
};

BOOL CALLBACK FindOwnDialog(HWND window, LPARAM found) {
  auto* wanted = reinterpret_cast<OwnDialog*>(found);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  wchar_t name[32] = {};
  ::GetClassNameW(window, name, 32);
  if (process != ::GetCurrentProcessId() || std::wstring(name) != L"#32770" ||
      Text(window) != wanted->title) {
    return TRUE;
  }
  wanted->window = window;
  return FALSE;
}

// A dialog of this process (tests in other processes show windows too).
HWND FindDialog(const wchar_t* title) {
  OwnDialog found{title};
  ::EnumWindows(&FindOwnDialog, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

// Finds a top-level dialog of this process with the title, from another
// thread, and acts on it there; gives up after ten seconds.
class DialogDriver {
 public:
  DialogDriver(std::wstring title, std::function<void(HWND)> act)
      : thread_([this, title, act] {
          for (int i = 0; i < 1000 && !found_; ++i) {
            HWND dialog = FindDialog(title.c_str());
            if (dialog != nullptr && ::IsWindowVisible(dialog)) {
              found_ = true;
              act(dialog);
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        }) {}
  ~DialogDriver() { thread_.join(); }
  bool Found() const { return found_; }

 private:
  std::atomic<bool> found_{false};
  std::thread thread_;
};

BOOL CALLBACK AddStaticText(HWND window, LPARAM out) {
  wchar_t name[32] = {};
  ::GetClassNameW(window, name, 32);
  if (std::wstring(name) == L"Static") *reinterpret_cast<std::wstring*>(out) += Text(window);
  return TRUE;
}

// The texts of a dialog's static controls, in their order.
std::wstring StaticTexts(HWND dialog) {
  std::wstring texts;
  ::EnumChildWindows(dialog, &AddStaticText, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

TEST(Win32MessageBox, ShowsTheTextAndReturnsTheButtonPressed) {
  struct Case {
    int style;
    int press;
  } cases[] = {{mb::kOkOnly | mb::kInformation, IDOK},
               {mb::kOkCancel | mb::kExclamation, IDCANCEL},
               {mb::kYesNo | mb::kQuestion, IDNO},
               {mb::kYesNoCancel | mb::kDefaultButton2, IDYES},
               {mb::kAbortRetryIgnore | mb::kCritical, IDRETRY},
               {mb::kRetryCancel, IDCANCEL}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.style);
    std::wstring seen;
    int answer = 0;
    {
      DialogDriver driver(L"Ravelin Prüfung", [&](HWND box) {
        seen = StaticTexts(box);
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(row.press, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(box, row.press)));
      });
      answer = ShowMessageBox("1011: \r\nGebühr 5 € für Jürgen", row.style, "Ravelin Prüfung");
    }
    EXPECT_EQ(answer, row.press);
    EXPECT_NE(seen.find(L"Gebühr 5 € für Jürgen"), std::wstring::npos);
  }
}

TEST(Win32InputBox, ReturnsTheTypedTextOrNothingWhenCancelled) {
  struct Case {
    int press;
    std::optional<std::string> expected;
  } cases[] = {{IDOK, "Größe ändern"}, {IDCANCEL, std::nullopt}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.press);
    std::wstring prompt;
    std::wstring default_text;
    std::optional<std::string> answer;
    {
      DialogDriver driver(L"Eingabe", [&](HWND box) {
        prompt = StaticTexts(box);
        HWND edit = ::FindWindowExW(box, nullptr, L"Edit", nullptr);
        default_text = Text(edit);
        ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Größe ändern"));
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(row.press, BN_CLICKED), 0);
      });
      answer = ShowInputBox("Neuer Wert für „Größe“:", "Eingabe", "alt");
    }
    EXPECT_EQ(prompt, L"Neuer Wert für „Größe“:");
    EXPECT_EQ(default_text, L"alt");
    EXPECT_EQ(answer, row.expected);
  }
}

TEST(Win32InputBox, ALongPromptMakesTheBoxTallerAndStaysAboveTheTextBox) {
  std::string prompt;
  for (int i = 0; i < 12; ++i) prompt += "Eine lange Erklärung, die umbricht. ";
  bool fits = false;
  {
    DialogDriver driver(L"Lang", [&](HWND box) {
      HWND text = ::GetDlgItem(box, 100);
      HWND edit = ::FindWindowExW(box, nullptr, L"Edit", nullptr);
      RECT text_rect, edit_rect, client;
      ::GetWindowRect(text, &text_rect);
      ::GetWindowRect(edit, &edit_rect);
      ::GetClientRect(box, &client);
      ::MapWindowPoints(box, nullptr, reinterpret_cast<POINT*>(&client), 2);
      // The whole prompt has room: its height broken at the box's width.
      std::wstring shown = Text(text);
      HDC dc = ::GetDC(text);
      HGDIOBJ old =
          ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(text, WM_GETFONT, 0, 0)));
      RECT needed{0, 0, text_rect.right - text_rect.left, 0};
      ::DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &needed,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      ::SelectObject(dc, old);
      ::ReleaseDC(text, dc);
      fits = needed.bottom <= text_rect.bottom - text_rect.top &&
             text_rect.bottom <= edit_rect.top && edit_rect.bottom <= client.bottom;
      ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    ShowInputBox(prompt, "Lang", "");
    EXPECT_TRUE(driver.Found());
  }
  EXPECT_TRUE(fits);
}

TEST(Win32Progress, ShowsItsStepsAndReportsCancel) {
  std::unique_ptr<ProgressWindow> progress =
      OpenProgressWindow("Ravelin", "Importing document 1 of 60", "Abbrechen", 60);
  HWND window = FindDialog(L"Ravelin");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(::IsWindowVisible(window));
  EXPECT_EQ(StaticTexts(window), L"Importing document 1 of 60");
  HWND bar = ::FindWindowExW(window, nullptr, PROGRESS_CLASSW, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 60);
  progress->Update(7, "Importing document 8 of 60");
  EXPECT_EQ(StaticTexts(window), L"Importing document 8 of 60");
  EXPECT_EQ(::SendMessageW(bar, PBM_GETPOS, 0, 0), 7);
  EXPECT_FALSE(progress->CancelRequested());
  HWND cancel = ::GetDlgItem(window, IDCANCEL);
  EXPECT_EQ(Text(cancel), L"Abbrechen");
  // The click is queued as a person's would be; the next call processes it.
  ::PostMessageW(cancel, BM_CLICK, 0, 0);
  EXPECT_TRUE(progress->CancelRequested());
  EXPECT_TRUE(progress->CancelRequested()) << "stays requested";
  progress.reset();
  EXPECT_FALSE(::IsWindow(window));
}

struct ProcessWindow {
  DWORD process = 0;
  HWND window = nullptr;
};

BOOL CALLBACK FindProcessDialog(HWND window, LPARAM found) {
  auto* wanted = reinterpret_cast<ProcessWindow*>(found);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  wchar_t name[32] = {};
  ::GetClassNameW(window, name, 32);
  if (process != wanted->process || std::wstring(name) != L"#32770") return TRUE;
  wanted->window = window;
  return FALSE;
}

// The settings tool's Support button starts the check tool hidden; its
// window is shown all the same.
TEST(Win32Programs, TheCheckToolShowsItsWindowWhenStartedHidden) {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring program(self);
  program = program.substr(0, program.find_last_of(L"\\/")) + L"\\..\\..\\bin\\Ravelin3Check.exe";
  ASSERT_NE(::GetFileAttributesW(program.c_str()), INVALID_FILE_ATTRIBUTES);
  // The Win32 dialogs, not the headless ones the tests run with.
  ::SetEnvironmentVariableW(L"RAVELIN_UI", nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION started{};
  std::wstring command = L"\"" + program + L"\"";
  ASSERT_TRUE(::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &started));
  ::SetEnvironmentVariableW(L"RAVELIN_UI", L"headless");
  ProcessWindow found{started.dwProcessId, nullptr};
  for (int i = 0; i < 2000 && found.window == nullptr; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::EnumWindows(&FindProcessDialog, reinterpret_cast<LPARAM>(&found));
  }
  ASSERT_NE(found.window, nullptr) << "no window";
  // Shown once the dialog's loop runs.
  for (int i = 0; i < 500 && !::IsWindowVisible(found.window); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(::IsWindowVisible(found.window));
  EXPECT_FALSE(::IsIconic(found.window));
  EXPECT_EQ(Text(found.window), L"Ravelin: Interface Check");
  ::PostMessageW(found.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(::WaitForSingleObject(started.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 99;
  ::GetExitCodeProcess(started.hProcess, &code);
  EXPECT_EQ(code, 0u);
  if (code == STILL_ACTIVE) ::TerminateProcess(started.hProcess, 1);
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
}

}  // namespace
}  // namespace rv::win
