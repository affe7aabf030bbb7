#pragma once

// Where each control of a form goes in a Win32 dialog, in dialog units: the
// form's declared rows laid out as the Qt renderer lays them out (fields rows
// form a grid, flow rows run from the left, button rows are pushed to the
// right), with the sizes the form declares in twips converted to dialog
// units and the natural sizes of the Windows guidelines (buttons 50 x 14,
// margins 7, related controls 4 apart). Pure arithmetic: the text
// measurement comes from the caller, so the layout is tested without a
// window.

#include <functional>
#include <map>
#include <string>

#include "shared/forms.h"

namespace rv::win {

struct DluRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const DluRect&, const DluRect&) = default;
};

// Text measured in dialog units with the dialog's font.
struct TextMetrics {
  // The width of the widest line of a text.
  std::function<int(const std::string& text)> width;
  // The height of a text broken into lines at `width`.
  std::function<int(const std::string& text, int width)> height;
  // Twips to dialog units across and down (the font's base units).
  std::function<int(int twips)> twips_to_x;
  std::function<int(int twips)> twips_to_y;
};

struct DialogLayout {
  // The client area.
  int width = 0;
  int height = 0;
  // Every control in sight that has a window (panels have none), by control.
  std::map<const Control*, DluRect> rects;
};

namespace dlu {
inline constexpr int kMargin = 7;
inline constexpr int kGap = 4;
inline constexpr int kButtonWidth = 50;
inline constexpr int kButtonHeight = 14;
inline constexpr int kEditHeight = 14;
inline constexpr int kListHeight = 14;
inline constexpr int kCheckHeight = 10;
inline constexpr int kLineHeight = 8;
// The closed list shows one line; the window also holds the dropped part.
inline constexpr int kListDropHeight = 100;
}  // namespace dlu

// Lays the form out in its current state (controls out of sight take no
// room). The client area is at least the form's declared size and at least
// what the controls need; `at_least` (width, height) keeps a dialog from
// shrinking when its content changes.
DialogLayout LayOut(const Form& form, const TextMetrics& metrics, int at_least_width = 0,
                    int at_least_height = 0);

}  // namespace rv::win
