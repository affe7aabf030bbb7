#include "platform/ui_headless/headless_renderer.h"

#include <algorithm>

namespace rv::desktop {

namespace {

using nlohmann::json;

// The control an action names, in a state a person could use it in.
Control& Usable(Form& form, const std::string& id, ControlKind kind, const std::string& where) {
  Control* control = form.Find(id);
  if (control == nullptr) throw UiScriptError(where + ": " + form.Name() + " has no control " + id);
  if (control->Kind() != kind) {
    throw UiScriptError(where + ": " + id + " is a " + ControlKindName(control->Kind()) +
                        ", not a " + ControlKindName(kind));
  }
  if (!control->InSight()) throw UiScriptError(where + ": " + id + " is out of sight");
  if (!control->Enabled()) throw UiScriptError(where + ": " + id + " is disabled");
  return *control;
}

// Nothing to draw; Cancel is "pressed" once the script's step count is reached.
class HeadlessProgress : public ProgressWindow {
 public:
  explicit HeadlessProgress(std::optional<int> cancel_after) : cancel_after_(cancel_after) {}
  void Update(int done, const std::string&) override { done_ = done; }
  bool CancelRequested() override {
    if (cancel_after_ && done_ >= *cancel_after_) cancelled_ = true;
    return cancelled_;
  }

 private:
  std::optional<int> cancel_after_;
  int done_ = 0;
  bool cancelled_ = false;
};

}  // namespace

std::unique_ptr<ProgressWindow> HeadlessRenderer::OpenProgress(const std::string&,
                                                               const std::string& text,
                                                               const std::string&, int) {
  std::optional<int> cancel_after;
  if (const ScriptEntry* entry = script_.TakeProgress(text)) cancel_after = entry->after;
  return std::make_unique<HeadlessProgress>(cancel_after);
}

int HeadlessRenderer::MessageBox(const std::string& text, int style, const std::string&) {
  const ScriptEntry* entry = script_.TakeMessageBox(text);
  if (entry == nullptr) return DefaultAnswer(style);
  std::vector<int> buttons = MessageBoxButtons(style);
  if (std::find(buttons.begin(), buttons.end(), entry->answer) == buttons.end()) {
    throw UiScriptError(script_.Source() + ": entry " + std::to_string(entry->number) +
                        " answers " + AnswerName(entry->answer) +
                        ", which the message box does not offer: " + text);
  }
  return entry->answer;
}

std::optional<std::string> HeadlessRenderer::InputBox(const std::string& prompt, const std::string&,
                                                      const std::string&) {
  const ScriptEntry* entry = script_.TakeInputBox(prompt);
  if (entry == nullptr || entry->cancel) return std::nullopt;
  return entry->text;
}

void HeadlessRenderer::ShowModal(Form& form) {
  if (!form.Loaded()) return;
  if (ScriptEntry* entry = script_.TakeForm(form.Name(), form.Caption())) {
    std::string where = script_.Source() + ": entry " + std::to_string(entry->number);
    for (const json& action : entry->actions) {
      if (!form.Loaded()) {
        throw UiScriptError(where + ": " + form.Name() + " closed before the action " +
                            action.dump());
      }
      Apply(form, action, where);
    }
  }
  if (form.Loaded()) {
    Button* button = form.DefaultButton();
    if (button != nullptr && button->Enabled() && button->InSight()) form.UserPressEnter();
  }
  if (form.Loaded()) form.UserClose();
}

void HeadlessRenderer::Apply(Form& form, const json& action, const std::string& where) {
  if (action.contains("enter")) return form.UserPressEnter();
  if (action.contains("escape")) return form.UserPressEscape();
  if (action.contains("close")) return form.UserClose();
  if (action.contains("set")) {
    auto& box = static_cast<TextBox&>(
        Usable(form, action["set"].get<std::string>(), ControlKind::kTextBox, where));
    if (box.Locked()) throw UiScriptError(where + ": " + box.Id() + " is locked");
    box.UserType(action["text"].get<std::string>());
    return;
  }
  if (action.contains("leave")) {
    auto& box = static_cast<TextBox&>(
        Usable(form, action["leave"].get<std::string>(), ControlKind::kTextBox, where));
    if (form.Focused() != &box) box.UserFocus();
    box.UserLeave();
    return;
  }
  if (action.contains("check")) {
    auto& box = static_cast<CheckBox&>(
        Usable(form, action["check"].get<std::string>(), ControlKind::kCheckBox, where));
    box.UserSetValue(action.value("value", true));
    return;
  }
  if (action.contains("choose")) {
    Usable(form, action["choose"].get<std::string>(), ControlKind::kOptionButton, where)
        .UserClick();
    return;
  }
  if (action.contains("select")) {
    auto& list = static_cast<List&>(
        Usable(form, action["select"].get<std::string>(), ControlKind::kList, where));
    int index = -1;
    if (action.contains("index")) {
      index = action["index"].get<int>();
    } else {
      std::string item = action["item"].get<std::string>();
      for (int i = 0; i < list.ListCount(); ++i) {
        if (list.ItemText(i) == item) index = i;
      }
    }
    if (index < 0 || index >= list.ListCount()) {
      throw UiScriptError(where + ": " + list.Id() + " has no entry " + action.dump());
    }
    list.UserSelect(index);
    return;
  }
  if (action.contains("node")) {
    auto& tree = static_cast<Tree&>(
        Usable(form, action["node"].get<std::string>(), ControlKind::kTree, where));
    std::string key = action["key"].get<std::string>();
    if (tree.FindNode(key) == nullptr) {
      throw UiScriptError(where + ": " + tree.Id() + " has no node " + key);
    }
    tree.UserSelectNode(key);
    return;
  }
  // "click": anything a person can click.
  std::string id = action["click"].get<std::string>();
  Control* control = form.Find(id);
  if (control == nullptr) throw UiScriptError(where + ": " + form.Name() + " has no control " + id);
  Usable(form, id, control->Kind(), where).UserClick();
}

std::string HeadlessRenderer::Preview(Form&, const std::string&) {
  return "the headless renderer draws nothing; previews need the Qt dialogs";
}

}  // namespace rv::desktop
