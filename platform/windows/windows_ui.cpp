#include "platform/windows/windows_ui.h"

#include "platform/windows/win32.h"

#include <iostream>

#include "platform/ui_headless/form_values.h"
#include "platform/ui_headless/headless_renderer.h"
#include "platform/ui_headless/headless_report.h"
#include "platform/ui_headless/ui_script.h"
#include "platform/windows/wide.h"
#include "platform/windows/win32_renderer.h"
#include "platform/windows/win_system.h"
#include "shared/files.h"

namespace rv::win {

using nlohmann::json;

std::string ProgramFileName() {
  wchar_t buffer[MAX_PATH];
  DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring file(buffer, length < MAX_PATH ? length : 0);
  std::size_t cut = file.find_last_of(L"\\/");
  return Utf8(cut == std::wstring::npos ? file : file.substr(cut + 1));
}

WindowsUi::WindowsUi() {
  std::string journal = WinEnvironment().Variable("RAVELIN_JOURNAL");
  if (!journal.empty()) journal_ = PathFromUtf8(journal);
}

WindowsUi::WindowsUi(std::unique_ptr<desktop::UiRenderer> renderer, std::filesystem::path journal)
    : renderer_(std::move(renderer)), renderer_name_("given"), journal_(std::move(journal)) {}

const std::string& WindowsUi::RendererName() {
  Renderer();
  return renderer_name_;
}

desktop::UiRenderer& WindowsUi::Renderer() {
  if (renderer_) return *renderer_;
  if (WinEnvironment().Variable("RAVELIN_UI") == "headless") {
    renderer_ = std::make_unique<desktop::HeadlessRenderer>(desktop::UiScript::FromEnvironment());
    renderer_name_ = "headless";
    headless_ = true;
  } else {
    renderer_ = std::make_unique<Win32Renderer>();
    renderer_name_ = "win32";
  }
  return *renderer_;
}

void WindowsUi::Journal(const std::string& event, json fields) {
  if (journal_.empty()) return;
  json entry = json::object();
  entry["event"] = event;
  entry["program"] = ProgramFileName();
  for (auto& [key, value] : fields.items()) entry[key] = value;
  std::string line = entry.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  // Appends in one write, so that two programs at once never mix their lines.
  HANDLE file = ::CreateFileW(journal_.c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;  // what the program does must not depend on it
  DWORD written = 0;
  ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  ::CloseHandle(file);
}

int WindowsUi::MessageBox(const std::string& text, int style, const std::string& title) {
  int answer = Renderer().MessageBox(text, style, title);
  Journal("msgbox", json{{"text", text},
                         {"style", style},
                         {"title", title},
                         {"answer", answer},
                         {"button", desktop::AnswerName(answer)}});
  Report("message box " + desktop::QuotedLine(title) + ": " + desktop::OneLine(text) + " -> " +
         desktop::AnswerName(answer));
  return answer;
}

std::string WindowsUi::InputBox(const std::string& prompt, const std::string& title,
                                const std::string& default_text) {
  std::optional<std::string> answer = Renderer().InputBox(prompt, title, default_text);
  Journal("inputbox", json{{"prompt", prompt},
                           {"title", title},
                           {"default", default_text},
                           {"cancelled", !answer.has_value()},
                           {"answer", answer.value_or("")}});
  Report("input box " + desktop::QuotedLine(title) + ": " + desktop::OneLine(prompt) + " -> " +
         (answer ? desktop::QuotedLine(*answer) : std::string("cancelled")));
  return answer.value_or("");
}

void WindowsUi::ShowModal(Form& form) {
  desktop::ShowAndJournal(Renderer(), form, journaled_,
                          [this](Form& shown_form, bool shown) { JournalForm(shown_form, shown); });
}

void WindowsUi::JournalForm(Form& form, bool shown) {
  Journal("form", json{{"form", form.Name()},
                       {"caption", form.Caption()},
                       {"shown", shown},
                       {"closed_by", form.ClosedBy().by},
                       {"controls", desktop::FormValues(form)}});
  Report("form " + form.Name() + " " + desktop::QuotedLine(form.Caption()) + ": " +
         desktop::ClosedByText(shown ? form.ClosedBy().by : "load"));
}

void WindowsUi::Report(const std::string& line) {
  if (headless_) std::cerr << ProgramFileName() << ": " << line << "\n";
}

ScreenSize WindowsUi::Screen() { return Renderer().Screen(); }

std::unique_ptr<ProgressWindow> WindowsUi::OpenProgress(const std::string& title,
                                                        const std::string& text,
                                                        const std::string& cancel_caption,
                                                        int total) {
  std::unique_ptr<ProgressWindow> window =
      Renderer().OpenProgress(title, text, cancel_caption, total);
  return std::make_unique<desktop::JournaledProgress>(
      std::move(window), [this](const std::string& event, json fields) { Journal(event, fields); },
      headless_ ? ProgramFileName() : std::string(), title, text, total);
}

}  // namespace rv::win
