// Shows one form of the catalog with the Win32 dialogs so that a picture of
// it can be taken from the screen (tools/windows/windows_images.sh):
//   form_shot --list                 every form, with the keys of its tree nodes
//   form_shot FORM NODE|- RECT_FILE  shows FORM (after clicking tree node
//                                    NODE), writes the window's screen
//                                    rectangle "left top width height" to
//                                    RECT_FILE and closes the form once that
//                                    file is removed (or after a minute)

#include "platform/windows/win32.h"
// windows.h first
#include <commctrl.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "platform/windows/wide.h"
#include "platform/windows/win32_dialog.h"
#include "shared/automation_error.h"
#include "shared/files.h"
#include "tools/windows/catalog_forms.h"

namespace {

std::wstring rect_file;
HWND shown_dialog = nullptr;
int ticks = 0;

void CALLBACK CloseWhenTaken(HWND, UINT, UINT_PTR, DWORD) {
  ++ticks;
  if (::GetFileAttributesW(rect_file.c_str()) == INVALID_FILE_ATTRIBUTES || ticks > 1200) {
    ::PostMessageW(shown_dialog, WM_CLOSE, 0, 0);
  }
}

BOOL CALLBACK FindTree(HWND window, LPARAM found) {
  const rv::Control* control = rv::win::ControlOfWindow(window);
  if (control == nullptr || control->Kind() != rv::ControlKind::kTree) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// Clicks the node as a person would: through the tree view.
bool SelectNode(HWND dialog, const std::string& key) {
  HWND tree = nullptr;
  ::EnumChildWindows(dialog, &FindTree, reinterpret_cast<LPARAM>(&tree));
  if (tree == nullptr) return false;
  const auto* model = static_cast<const rv::Tree*>(rv::win::ControlOfWindow(tree));
  auto item = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  for (; item != nullptr; item = reinterpret_cast<HTREEITEM>(::SendMessageW(
                              tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    TVITEMW data{};
    data.mask = TVIF_PARAM;
    data.hItem = item;
    ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    auto node = static_cast<std::size_t>(data.lParam);
    if (node < model->Nodes().size() && model->Nodes()[node].key == key) {
      ::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
      return true;
    }
  }
  return false;
}

int List() {
  rv::FormCatalog catalog = rv::win::AllForms();
  for (const std::string& name : catalog.Names()) {
    rv::win::CatalogPlatform platform;
    std::unique_ptr<rv::Form> form = (*catalog.Find(name))(platform.context);
    form->Load();
    std::cout << name;
    for (const rv::Control* control : form->Controls()) {
      if (control->Kind() != rv::ControlKind::kTree) continue;
      for (const rv::Tree::Node& node : static_cast<const rv::Tree*>(control)->Nodes()) {
        std::cout << " " << node.key;
      }
    }
    std::cout << "\n";
    form->Unload();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--list") return List();
  if (argc != 4) {
    std::cerr << "usage: form_shot --list | form_shot FORM NODE|- RECT_FILE\n";
    return 2;
  }
  std::string name = argv[1];
  std::string node = argv[2];
  rect_file = rv::win::Wide(argv[3]);
  rv::FormCatalog catalog = rv::win::AllForms();
  const rv::FormCatalog::Maker* maker = catalog.Find(name);
  if (maker == nullptr) {
    std::cerr << "form_shot: no form " << name << "\n";
    return 1;
  }
  try {
    rv::win::CatalogPlatform platform;
    std::unique_ptr<rv::Form> form = (*maker)(platform.context);
    bool selected = true;
    platform.ui.renderer.OnShown([&](rv::Form&, HWND dialog) {
      shown_dialog = dialog;
      if (node != "-") selected = SelectNode(dialog, node);
      ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      RECT rect;
      ::GetWindowRect(dialog, &rect);
      std::wstring part = rect_file + L".part";
      {
        std::ofstream out(rv::PathFromUtf8(rv::win::Utf8(part)));
        out << rect.left << " " << rect.top << " " << rect.right - rect.left << " "
            << rect.bottom - rect.top << "\n";
      }
      ::MoveFileExW(part.c_str(), rect_file.c_str(), MOVEFILE_REPLACE_EXISTING);
      ::SetTimer(nullptr, 0, 50, &CloseWhenTaken);
    });
    platform.ui.ShowModal(*form);
    if (!selected) {
      std::cerr << "form_shot: " << name << " has no tree node " << node << "\n";
      return 1;
    }
  } catch (const rv::AutomationError& error) {
    std::cerr << "form_shot: " << name << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
