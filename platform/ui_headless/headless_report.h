#pragma once

// What a Ui built on the headless renderer shares on every platform: the
// readable one-line form of a dialog for stderr, and the progress window
// that is journaled when it opens and when it closes.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "shared/forms.h"
#include "shared/platform.h"

namespace rv::desktop {

class UiRenderer;  // renderer.h

// A text as one line: line breaks (CR LF, CR or LF) become one blank, none
// at the start or after a blank.
std::string OneLine(const std::string& text);
// The text as one line in double quotes.
std::string QuotedLine(const std::string& text);
// How a form was closed ("cmdOK", "frame", "load", "code"), as a person would say it.
std::string ClosedByText(const std::string& by);

// Loads the form when it is not loaded, shows it modally on the renderer and
// hands it to `journal_form` (with whether it was shown) once it is closed.
// A form that shows itself from its load handler, or is unloaded while
// loading, is journaled once: `journaled` counts, for each form being shown,
// how often it was journaled meanwhile.
void ShowAndJournal(UiRenderer& renderer, Form& form, std::map<const Form*, int>& journaled,
                    const std::function<void(Form&, bool shown)>& journal_form);

// Writes one journal entry: the event's name and its fields.
using JournalSink = std::function<void(const std::string& event, nlohmann::json fields)>;

// The renderer's progress window, journaled once when it opens and once
// when it closes: the steps between only reach the window itself. With a
// `program` name each of the two also goes to stderr as one line.
class JournaledProgress : public ProgressWindow {
 public:
  JournaledProgress(std::unique_ptr<ProgressWindow> window, JournalSink journal,
                    std::string program, std::string title, std::string text, int total);
  ~JournaledProgress() override;
  JournaledProgress(const JournaledProgress&) = delete;
  JournaledProgress& operator=(const JournaledProgress&) = delete;

  void Update(int done, const std::string& text) override;
  bool CancelRequested() override;

 private:
  std::unique_ptr<ProgressWindow> window_;
  JournalSink journal_;
  std::string program_;
  std::string title_;
  std::string text_;
  int total_;
  int done_ = 0;
  bool cancelled_ = false;
};

}  // namespace rv::desktop
