// rvdesk ui: the dialogs of the system, drawn without showing them.

#include <cstdlib>
#include <iostream>
#include <memory>

#include "linker/check/welcome.h"
#include "platform/desktop/desktop_registry.h"
#include "platform/desktop/journal.h"
#include "platform/desktop/secret_store.h"
#include "platform/desktop/system.h"
#include "platform/ui_headless/desktop_ui.h"
#include "platform/ui_headless/ui_script.h"
#include "settings_tool/form_catalog.h"
#include "shared/automation_error.h"
#include "shared/context.h"
#include "shared/forms.h"
#include "shared/password_dialog.h"
#include "shared/settings.h"
#include "tools/rvdesk/command.h"

namespace rv::rvdesk {
namespace {

// Every form of the system. Each folder with forms adds its own here.
FormCatalog AllForms() {
  FormCatalog catalog;
  AddSharedForms(catalog);
  AddCheckForms(catalog);
  AddSettingsToolForms(catalog);
  return catalog;
}

// The tree of the form that holds a node with this key.
Tree* TreeWithNode(Form& form, const std::string& key) {
  for (Control* control : form.Controls()) {
    if (control->Kind() != ControlKind::kTree) continue;
    auto* tree = static_cast<Tree*>(control);
    if (tree->FindNode(key) != nullptr) return tree;
  }
  return nullptr;
}

struct PreviewOptions {
  std::string form, out;
  std::optional<std::string> node;
  void Declare(CLI::App& app) {
    app.add_option("FORM", form, "the form's name (frmOptions, frmPassword, ...)")->required();
    app.add_option("OUT.png", out, "the picture to write")->required();
    AddText(app, "--node", node, "KEY", "click this node of the form's tree first (O0, P1, V3)");
  }
};

int Preview(Invocation& call, PreviewOptions& options) {
  std::string node = options.node.value_or("");
  bool with_node = options.node.has_value();
  std::vector<std::string> args = {options.form, options.out};
  FormCatalog catalog = AllForms();
  const FormCatalog::Maker* maker = catalog.Find(args[0]);
  if (maker == nullptr) {
    call.err << "rvdesk ui: no form " << args[0] << "; the forms are:";
    for (const std::string& name : catalog.Names()) call.err << " " << name;
    call.err << "\n";
    return 1;
  }
  // Drawn offscreen by the Qt dialogs, whatever display there is.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("RAVELIN_UI", "qt", 1);

  desktop::DesktopRegistry registry(call.desktop);
  desktop::FileSecretStore secrets(desktop::FileSecretStore::DefaultKeyFile());
  desktop::DesktopLocale locale = desktop::DesktopLocale::FromEnvironment();
  desktop::DesktopClock clock;
  desktop::DesktopUi ui(desktop::Journal(call.desktop.Journal()));
  SharedContext context;
  context.platform.registry = &registry;
  context.platform.ui = &ui;
  context.platform.secrets = &secrets;
  context.platform.locale = &locale;
  context.platform.clock = &clock;
  context.settings = LoadSettings(registry, locale);

  try {
    std::unique_ptr<Form> form = (*maker)(context);
    std::string error = ui.Preview(*form, args[1], [&](Form& loaded) {
      if (!with_node) return;
      // The panel of a node, as when the user clicks it; nothing is drawn
      // for a node the form does not have.
      Tree* tree = TreeWithNode(loaded, node);
      if (tree == nullptr) {
        throw desktop::UiScriptError(args[0] + " has no tree node " + node);
      }
      tree->UserSelectNode(node);
    });
    if (!error.empty()) {
      call.err << "rvdesk ui: " << error << "\n";
      return 1;
    }
  } catch (const AutomationError& error) {
    call.err << "rvdesk ui: " << args[0] << ": " << error.Number() << ": " << error.Description()
             << "\n";
    return 1;
  } catch (const ::rv::desktop::UiScriptError& error) {
    call.err << "rvdesk ui: " << error.what() << "\n";
    return 1;
  } catch (const ::rv::desktop::UiUnavailableError& error) {
    call.err << "rvdesk ui: " << error.what() << "\n";  // built without the Qt dialogs
    return 1;
  }
  call.out << args[1] << "\n";
  return 0;
}

RVDESK_COMMAND("ui preview",
               "draw a dialog into a PNG (offscreen, Qt) after its load handler ran against the "
               "desktop",
               "rvdesk ui preview frmOptions options.png --node P1", Parsed(Preview));

}  // namespace
}  // namespace rv::rvdesk
