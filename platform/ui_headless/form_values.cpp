#include "platform/ui_headless/form_values.h"

namespace rv::desktop {

using nlohmann::json;

json FormValues(const Form& form) {
  json values = json::object();
  for (const Control* control : form.Controls()) {
    switch (control->Kind()) {
      case ControlKind::kTextBox: {
        const auto* box = static_cast<const TextBox*>(control);
        if (!box->IsPassword()) values[box->Id()] = box->Text();
        break;
      }
      case ControlKind::kCheckBox:
        values[control->Id()] = static_cast<const CheckBox*>(control)->Value();
        break;
      case ControlKind::kOptionButton:
        values[control->Id()] = static_cast<const OptionButton*>(control)->Value();
        break;
      case ControlKind::kList: {
        const auto* list = static_cast<const List*>(control);
        values[list->Id()] = json{{"index", list->ListIndex()}, {"text", list->Text()}};
        break;
      }
      case ControlKind::kTree: {
        const Tree::Node* node = static_cast<const Tree*>(control)->SelectedItem();
        values[control->Id()] = node == nullptr ? json() : json(node->key);
        break;
      }
      default:
        break;
    }
  }
  return values;
}

}  // namespace rv::desktop
