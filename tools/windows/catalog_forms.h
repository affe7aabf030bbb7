#pragma once

// Every form of the system and a context to build them against, for the
// Win32 dialog tests and the screenshot tool: an in-memory registry with
// the settings' defaults, a pinned locale and clock, and a Ui whose forms
// the Win32 renderer shows while its message boxes are only recorded (a
// form's handler never waits for a person).

#include <string>
#include <vector>

#include "linker/check/welcome.h"
#include "platform/windows/win32_renderer.h"
#include "settings_tool/form_catalog.h"
#include "shared/context.h"
#include "shared/forms.h"
#include "shared/password_dialog.h"
#include "shared/settings.h"
#include "shared/testing/fake_platform.h"
#include "shared/testing/memory_registry.h"

namespace rv::win {

inline FormCatalog AllForms() {
  FormCatalog catalog;
  AddSharedForms(catalog);
  AddCheckForms(catalog);
  AddSettingsToolForms(catalog);
  return catalog;
}

class CatalogUi : public Ui {
 public:
  int MessageBox(const std::string& text, int style, const std::string& title) override {
    messages.push_back({text, style, title});
    return answer::kOk;
  }
  std::string InputBox(const std::string&, const std::string&,
                       const std::string& default_text) override {
    return default_text;
  }
  void ShowModal(Form& form) override {
    form.Load();
    renderer.ShowModal(form);
  }
  ScreenSize Screen() override { return renderer.Screen(); }

  Win32Renderer renderer;
  std::vector<testing::MessageBoxCall> messages;
};

// What a catalog form is built against.
struct CatalogPlatform {
  CatalogPlatform() {
    context.platform.registry = &registry;
    context.platform.ui = &ui;
    context.platform.locale = &locale;
    context.platform.clock = &clock;
    context.platform.windows = &windows;
    context.settings = LoadSettings(registry, locale);
  }

  testing::MemoryRegistry registry;
  CatalogUi ui;
  testing::FixedLocale locale = testing::FixedLocale::Dmy();
  testing::FixedClock clock;
  testing::FakeWindows windows;
  SharedContext context;
};

}  // namespace rv::win
