#include "platform/ui_headless/desktop_ui.h"

#include <dlfcn.h>  // dlopen, dlsym

#include <cstdlib>
#include <iostream>

#include "platform/desktop/desktop.h"
#include "platform/ui_headless/headless_renderer.h"
#include "shared/automation_error.h"

#ifndef RV_UI_PLUGIN_DIR
#define RV_UI_PLUGIN_DIR ""
#endif

namespace rv::desktop {

namespace {

using nlohmann::json;

constexpr const char* kPluginFile = "librv_ui_qt.so";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::filesystem::path QtPluginPath() {
  std::string given = Env("RAVELIN_UI_QT_PLUGIN");
  if (!given.empty()) return given;
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    std::filesystem::path beside = self.parent_path() / kPluginFile;
    if (std::filesystem::exists(beside, ec)) return beside;
  }
  return std::filesystem::path(RV_UI_PLUGIN_DIR) / kPluginFile;
}

std::unique_ptr<UiRenderer> LoadQtRenderer(std::string* error) {
  // Opened once and never closed: Qt does not survive being unloaded.
  static void* handle = nullptr;
  static std::string open_error;
  if (handle == nullptr && open_error.empty()) {
    std::filesystem::path plugin = QtPluginPath();
    handle = ::dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* reason = ::dlerror();
      open_error = "the Qt dialogs (" + plugin.string() +
                   ") cannot be loaded: " + (reason != nullptr ? reason : "unknown reason");
    }
  }
  if (handle == nullptr) {
    *error = open_error;
    return nullptr;
  }
  auto create = reinterpret_cast<CreateRendererFunction>(::dlsym(handle, kQtRendererEntry));
  if (create == nullptr) {
    *error = "the Qt dialogs plugin has no entry " + std::string(kQtRendererEntry);
    return nullptr;
  }
  return std::unique_ptr<UiRenderer>(create());
}

DesktopUi::DesktopUi(desktop::Journal journal) : journal_(std::move(journal)) {}

DesktopUi::DesktopUi(desktop::Journal journal, std::unique_ptr<UiRenderer> renderer)
    : journal_(std::move(journal)),
      renderer_(std::move(renderer)),
      renderer_name_("given"),
      headless_(dynamic_cast<HeadlessRenderer*>(renderer_.get()) != nullptr) {}

std::unique_ptr<DesktopUi> DesktopUi::FromEnvironment() {
  return std::make_unique<DesktopUi>(desktop::Journal(DesktopPaths::FromEnvironment().Journal()));
}

const std::string& DesktopUi::RendererName() {
  Renderer();
  return renderer_name_;
}

UiRenderer& DesktopUi::Renderer() {
  if (renderer_) return *renderer_;
  std::string mode = Env("RAVELIN_UI");
  if (mode != "" && mode != "qt" && mode != "headless") {
    throw UiScriptError("RAVELIN_UI is \"qt\" or \"headless\", not \"" + mode + "\"");
  }
  bool display = !Env("DISPLAY").empty() || !Env("WAYLAND_DISPLAY").empty();
  if (mode == "qt" || (mode.empty() && display)) {
    std::string error;
    std::unique_ptr<UiRenderer> qt = LoadQtRenderer(&error);
    // Started here, before the first dialog, so that a display that does
    // not answer is found out while there is still another way to go.
    if (qt) error = qt->Start();
    if (qt && error.empty()) {
      renderer_ = std::move(qt);
      renderer_name_ = "qt";
      return *renderer_;
    }
    // Asked for by name: not having it is an error. Chosen by default: the
    // dialogs still work, headless, and the user is told why.
    if (mode == "qt") throw UiUnavailableError("RAVELIN_UI=qt, but " + error);
    std::cerr << Journal::ProgramName() << ": " << error << "; dialogs run headless\n";
  }
  renderer_ = std::make_unique<HeadlessRenderer>(UiScript::FromEnvironment());
  renderer_name_ = "headless";
  headless_ = true;
  return *renderer_;
}

int DesktopUi::MessageBox(const std::string& text, int style, const std::string& title) {
  int answer = Renderer().MessageBox(text, style, title);
  journal_.Append("msgbox", json{{"text", text},
                                 {"style", style},
                                 {"title", title},
                                 {"answer", answer},
                                 {"button", AnswerName(answer)}});
  Report("message box " + QuotedLine(title) + ": " + OneLine(text) + " -> " + AnswerName(answer));
  return answer;
}

std::string DesktopUi::InputBox(const std::string& prompt, const std::string& title,
                                const std::string& default_text) {
  std::optional<std::string> answer = Renderer().InputBox(prompt, title, default_text);
  journal_.Append("inputbox", json{{"prompt", prompt},
                                   {"title", title},
                                   {"default", default_text},
                                   {"cancelled", !answer.has_value()},
                                   {"answer", answer.value_or("")}});
  Report("input box " + QuotedLine(title) + ": " + OneLine(prompt) + " -> " +
         (answer ? QuotedLine(*answer) : std::string("cancelled")));
  return answer.value_or("");
}

void DesktopUi::ShowModal(Form& form) {
  ShowAndJournal(Renderer(), form, journaled_,
                 [this](Form& shown_form, bool shown) { JournalForm(shown_form, shown); });
}

void DesktopUi::JournalForm(Form& form, bool shown) {
  journal_.Append("form", json{{"form", form.Name()},
                               {"caption", form.Caption()},
                               {"shown", shown},
                               {"closed_by", form.ClosedBy().by},
                               {"controls", FormValues(form)}});
  Report("form " + form.Name() + " " + QuotedLine(form.Caption()) + ": " +
         ClosedByText(shown ? form.ClosedBy().by : "load"));
}

void DesktopUi::Report(const std::string& line) {
  if (headless_) std::cerr << Journal::ProgramName() << ": " << line << "\n";
}

ScreenSize DesktopUi::Screen() { return Renderer().Screen(); }

std::unique_ptr<ProgressWindow> DesktopUi::OpenProgress(const std::string& title,
                                                        const std::string& text,
                                                        const std::string& cancel_caption,
                                                        int total) {
  std::unique_ptr<ProgressWindow> window =
      Renderer().OpenProgress(title, text, cancel_caption, total);
  desktop::Journal journal = journal_;
  return std::make_unique<JournaledProgress>(
      std::move(window),
      [journal](const std::string& event, json fields) {
        journal.Append(event, std::move(fields));
      },
      headless_ ? Journal::ProgramName() : std::string(), title, text, total);
}

std::string DesktopUi::Preview(Form& form, const std::string& png_file,
                               const std::function<void(Form&)>& after_load) {
  UiRenderer& renderer = Renderer();
  form.Load();
  if (!form.Loaded()) return "the form " + form.Name() + " unloads itself while loading";
  if (after_load) after_load(form);
  if (!form.Loaded()) return "the form " + form.Name() + " closed before it was drawn";
  std::string error = renderer.Preview(form, png_file);
  form.Unload();
  return error;
}

}  // namespace rv::desktop
