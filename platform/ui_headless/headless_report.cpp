#include "platform/ui_headless/headless_report.h"

#include <iostream>

#include "platform/ui_headless/renderer.h"

#include "shared/automation_error.h"

namespace rv::desktop {

using nlohmann::json;

std::string OneLine(const std::string& text) {
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      // "1011: " CR LF "..." reads as "1011: ...": no second blank.
      if (!line.empty() && line.back() != ' ') line.push_back(' ');
    } else {
      line.push_back(c);
    }
  }
  return line;
}

std::string QuotedLine(const std::string& text) { return "\"" + OneLine(text) + "\""; }

std::string ClosedByText(const std::string& by) {
  if (by == "frame") return "closed with the window frame";
  if (by == "load") return "closed while loading (not shown)";
  if (by == "code") return "closed by the program";
  return "closed by " + by;
}

JournaledProgress::JournaledProgress(std::unique_ptr<ProgressWindow> window, JournalSink journal,
                                     std::string program, std::string title, std::string text,
                                     int total)
    : window_(std::move(window)),
      journal_(std::move(journal)),
      program_(std::move(program)),
      title_(std::move(title)),
      text_(std::move(text)),
      total_(total) {
  journal_("progress",
           json{{"state", "open"}, {"title", title_}, {"text", text_}, {"total", total_}});
  if (!program_.empty()) {
    std::cerr << program_ << ": progress window " << QuotedLine(title_) << ": " << OneLine(text_)
              << " (Cancel stops after the current step)\n";
  }
}

JournaledProgress::~JournaledProgress() {
  // Also closed while an error unwinds the job: the journal must not throw here.
  IgnoreErrors([&] {
    journal_("progress", json{{"state", "closed"},
                              {"title", title_},
                              {"text", text_},
                              {"done", done_},
                              {"total", total_},
                              {"cancelled", cancelled_}});
  });
  if (!program_.empty()) {
    std::cerr << program_ << ": progress window " << QuotedLine(title_) << " closed: " << done_
              << " of " << total_ << " done" << (cancelled_ ? ", cancelled" : "") << "\n";
  }
}

void JournaledProgress::Update(int done, const std::string& text) {
  done_ = done;
  text_ = text;
  window_->Update(done, text);
}

bool JournaledProgress::CancelRequested() {
  if (window_->CancelRequested()) cancelled_ = true;
  return cancelled_;
}

void ShowAndJournal(UiRenderer& renderer, Form& form, std::map<const Form*, int>& journaled,
                    const std::function<void(Form&, bool shown)>& journal_form) {
  bool outer = journaled.count(&form) == 0;
  if (outer) journaled[&form] = 0;
  struct Forget {
    std::map<const Form*, int>& journaled;
    const Form* form;
    bool outer;
    ~Forget() {
      if (outer) journaled.erase(form);
    }
  } forget{journaled, &form, outer};
  auto journal = [&](bool shown) {
    ++journaled[&form];
    journal_form(form, shown);
  };

  if (!form.Loaded()) {
    form.Load();
    if (!form.Loaded()) {
      // Unloaded while loading: shown from its load handler, or never shown.
      if (journaled[&form] == 0) journal(false);
      return;
    }
  }
  renderer.ShowModal(form);
  journal(true);
}

}  // namespace rv::desktop
