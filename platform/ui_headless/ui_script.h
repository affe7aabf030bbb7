#pragma once

// The script the headless renderer follows (RAVELIN_UI_SCRIPT): what to do in
// each form and what to answer to message and input boxes. The format is
// described in docs/desktop.md, "Headless dialogs".

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace rv::desktop {

// A script that cannot be read or followed. Not an AutomationError: no Part
// traps it, so a broken test script ends the program with its message.
class UiScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScriptEntry {
  enum class Kind { kForm, kMessageBox, kInputBox, kProgress };
  Kind kind = Kind::kForm;
  std::string form;        // kForm: the form's name
  std::string match;       // optional: part of the caption, message text or prompt
  nlohmann::json actions;  // kForm: the array of actions
  int answer = 0;          // kMessageBox: an answer::
  bool cancel = false;     // kInputBox: the user cancels
  std::string text;        // kInputBox: the text entered
  int after = 0;           // kProgress: Cancel is pressed once this many steps are done
  int number = 0;          // the entry's place in the script, from 1
  bool used = false;
};

class UiScript {
 public:
  UiScript() = default;
  // Parses a JSON array of entries or JSON lines (one entry per line).
  static UiScript Parse(const std::string& text, const std::string& source);
  static UiScript Load(const std::filesystem::path& file);
  // The script RAVELIN_UI_SCRIPT names; empty when it is not set.
  static UiScript FromEnvironment();

  // The first unused entry for a form (whose caption holds its match), or
  // for a message or input box (whose text holds it); marked used. Null
  // when there is none.
  ScriptEntry* TakeForm(const std::string& form, const std::string& caption);
  ScriptEntry* TakeMessageBox(const std::string& text);
  ScriptEntry* TakeInputBox(const std::string& prompt);
  // A progress window (whose first text holds the match).
  ScriptEntry* TakeProgress(const std::string& text);
  std::vector<const ScriptEntry*> Unused() const;
  const std::string& Source() const { return source_; }

 private:
  ScriptEntry* Take(ScriptEntry::Kind kind, const std::string& form, const std::string& text);

  std::string source_;
  std::vector<ScriptEntry> entries_;
};

}  // namespace rv::desktop
