#pragma once

// What a journal keeps of a closed form: the final values of its controls.

#include <nlohmann/json.hpp>

#include "shared/forms.h"

namespace rv::desktop {

// Texts, ticks, chosen options, list entries, the selected tree node; a
// password box's text is left out.
nlohmann::json FormValues(const Form& form);

}  // namespace rv::desktop
