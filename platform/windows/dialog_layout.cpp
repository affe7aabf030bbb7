#include "platform/windows/dialog_layout.h"

#include <algorithm>
#include <vector>

namespace rv::win {

namespace {

using Cells = std::vector<const Control*>;

struct Row {
  Cells cells;
  RowStyle style = RowStyle::kFields;
};

// A label wider than this breaks into lines.
constexpr int kLabelMaxWidth = 300;
constexpr int kTextBoxWidth = 60;
constexpr int kMultiLineWidth = 100;
constexpr int kMultiLineHeight = 44;
constexpr int kTreeSize = 80;
constexpr int kListMinWidth = 60;
// The box of a check box or option button and the gap to its caption.
constexpr int kCheckBoxPart = 14;
// A frame's caption line and its border.
constexpr int kFrameTop = 11;
constexpr int kFrameSide = 6;
constexpr int kFrameBottom = 7;

bool Expands(const Control* control) {
  switch (control->Kind()) {
    case ControlKind::kPanel:
    case ControlKind::kFrame:
    case ControlKind::kTextBox:
    case ControlKind::kList:
      return true;
    default:
      return false;
  }
}

// Takes the height a container has to spare.
bool Grows(const Control* control) {
  switch (control->Kind()) {
    case ControlKind::kPanel:
    case ControlKind::kTree:
      return true;
    case ControlKind::kTextBox:
      return static_cast<const TextBox*>(control)->MultiLine();
    default:
      return false;
  }
}

// Fills the full height of its row (otherwise centred in it).
bool FillsRow(const Control* control) {
  return Grows(control) || control->Kind() == ControlKind::kFrame;
}

const std::vector<LayoutRow>& RowsOf(const Control* control) {
  if (control->Kind() == ControlKind::kPanel) return static_cast<const Panel*>(control)->Rows();
  return static_cast<const Frame*>(control)->Rows();
}

class Layouter {
 public:
  Layouter(const TextMetrics& metrics, DialogLayout& out) : metrics_(metrics), out_(out) {}

  // The rows with the cells in sight; rows left empty are dropped.
  static std::vector<Row> Visible(const std::vector<LayoutRow>& rows,
                                  const std::vector<Control*>& extra = {}) {
    std::vector<Row> visible;
    auto add = [&](const std::vector<Control*>& cells, RowStyle style) {
      Row row{{}, style};
      for (const Control* cell : cells) {
        if (cell->InSight()) row.cells.push_back(cell);
      }
      if (!row.cells.empty()) visible.push_back(std::move(row));
    };
    for (const LayoutRow& row : rows) add(row.cells, row.style);
    for (Control* control : extra) add({control}, RowStyle::kFields);
    return visible;
  }

  int MinWidth(const Control* control) {
    int declared = control->Width() > 0 ? metrics_.twips_to_x(control->Width()) : 0;
    int natural = 0;
    const std::string& caption = control->Caption();
    switch (control->Kind()) {
      case ControlKind::kLabel:
      case ControlKind::kLinkLabel:
        natural = std::min(metrics_.width(caption), kLabelMaxWidth);
        break;
      case ControlKind::kButton:
        natural = std::max(dlu::kButtonWidth, metrics_.width(caption) + 10);
        if (declared > 0) natural = declared;  // a declared width is the button's own
        break;
      case ControlKind::kCheckBox:
      case ControlKind::kOptionButton:
        natural = metrics_.width(caption) + kCheckBoxPart;
        break;
      case ControlKind::kList: {
        natural = kListMinWidth;
        for (const List::Item& item : static_cast<const List*>(control)->Items()) {
          natural = std::max(natural, metrics_.width(item.text) + 24);
        }
        break;
      }
      case ControlKind::kTextBox:
        natural =
            static_cast<const TextBox*>(control)->MultiLine() ? kMultiLineWidth : kTextBoxWidth;
        break;
      case ControlKind::kTree:
        natural = kTreeSize;
        break;
      case ControlKind::kPanel:
        natural = RowsMinWidth(Visible(RowsOf(control)));
        break;
      case ControlKind::kFrame:
        natural = std::max(RowsMinWidth(Visible(RowsOf(control))) + 2 * kFrameSide,
                           metrics_.width(caption) + 16);
        break;
    }
    return std::max(natural, declared);
  }

  int Height(const Control* control, int width) {
    int declared = control->Height() > 0 ? metrics_.twips_to_y(control->Height()) : 0;
    int natural = 0;
    switch (control->Kind()) {
      case ControlKind::kLabel:
      case ControlKind::kLinkLabel:
        natural = control->Caption().empty() ? dlu::kLineHeight
                                             : metrics_.height(control->Caption(), width);
        break;
      case ControlKind::kButton:
        natural = dlu::kButtonHeight;
        break;
      case ControlKind::kCheckBox:
      case ControlKind::kOptionButton:
        natural = std::max(dlu::kCheckHeight,
                           metrics_.height(control->Caption(), width - kCheckBoxPart) + 2);
        break;
      case ControlKind::kList:
        natural = dlu::kListHeight;
        declared = 0;  // the closed list has the font's height
        break;
      case ControlKind::kTextBox:
        natural =
            static_cast<const TextBox*>(control)->MultiLine() ? kMultiLineHeight : dlu::kEditHeight;
        break;
      case ControlKind::kTree:
        natural = kTreeSize;
        break;
      case ControlKind::kPanel:
        natural = RowsHeight(Visible(RowsOf(control)), width);
        break;
      case ControlKind::kFrame:
        natural =
            RowsHeight(Visible(RowsOf(control)), width - 2 * kFrameSide) + kFrameTop + kFrameBottom;
        break;
    }
    return std::max(natural, declared);
  }

  void Place(const Control* control, DluRect rect) {
    if (control->Kind() != ControlKind::kPanel) out_.rects[control] = rect;
    if (control->Kind() == ControlKind::kPanel) {
      PlaceRows(Visible(RowsOf(control)), rect);
    } else if (control->Kind() == ControlKind::kFrame) {
      PlaceRows(Visible(RowsOf(control)),
                DluRect{rect.x + kFrameSide, rect.y + kFrameTop, rect.width - 2 * kFrameSide,
                        rect.height - kFrameTop - kFrameBottom});
    }
  }

  int RowsMinWidth(const std::vector<Row>& rows) {
    int width = 0;
    ForEachGroup(rows, [&](std::size_t first, std::size_t end) {
      if (rows[first].style == RowStyle::kFields) {
        Grid grid = GridColumns(rows, first, end);
        width = std::max(width, grid.MinWidth());
      } else {
        width = std::max(width, LineMinWidth(rows[first].cells));
      }
    });
    return width;
  }

  int RowsHeight(const std::vector<Row>& rows, int width) {
    std::vector<int> heights = RowHeights(rows, width);
    int total = 0;
    for (int height : heights) total += height;
    if (!heights.empty()) total += dlu::kGap * static_cast<int>(heights.size() - 1);
    return total;
  }

  void PlaceRows(const std::vector<Row>& rows, DluRect area) {
    std::vector<int> heights = RowHeights(rows, area.width);
    int total = 0;
    for (int height : heights) total += height;
    if (!heights.empty()) total += dlu::kGap * static_cast<int>(heights.size() - 1);
    int spare = std::max(0, area.height - total);

    // Spare height goes to the rows that can use it; without one it stays
    // below the content, so that button rows keep to the bottom.
    std::vector<std::size_t> growing;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (std::any_of(rows[i].cells.begin(), rows[i].cells.end(), Grows)) growing.push_back(i);
    }
    std::size_t gap_after = rows.size();  // spare height goes before this row
    if (growing.empty()) {
      gap_after = rows.size();
      while (gap_after > 0 && rows[gap_after - 1].style == RowStyle::kButtons) --gap_after;
      if (gap_after == 0) gap_after = rows.size();
    } else {
      int share = spare / static_cast<int>(growing.size());
      int rest = spare - share * static_cast<int>(growing.size());
      for (std::size_t i : growing) heights[i] += share;
      heights[growing.back()] += rest;
      spare = 0;
    }

    // The grids: their columns are shared by their rows.
    std::vector<Grid> grids(rows.size());
    ForEachGroup(rows, [&](std::size_t first, std::size_t end) {
      if (rows[first].style != RowStyle::kFields) return;
      Grid grid = GridColumns(rows, first, end);
      grid.Fit(area.width);
      for (std::size_t i = first; i < end; ++i) grids[i] = grid;
    });

    int y = area.y;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i == gap_after) y += spare;
      const Row& row = rows[i];
      int height = heights[i];
      auto put = [&](const Control* cell, int x, int width) {
        int cell_height = FillsRow(cell) ? height : std::min(height, Height(cell, width));
        Place(cell, DluRect{x, y + (height - cell_height) / 2, width, cell_height});
      };
      if (row.style == RowStyle::kFields) {
        const Grid& grid = grids[i];
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
          bool last = c + 1 == row.cells.size();
          int width = last ? grid.SpanFrom(c) : grid.widths[c];
          put(row.cells[c], area.x + grid.Start(c), width);
        }
      } else {
        std::vector<int> widths = LineWidths(row, area.width);
        int used = 0;
        for (int width : widths) used += width;
        used += dlu::kGap * static_cast<int>(widths.size() - 1);
        int x = row.style == RowStyle::kButtons ? area.x + area.width - used : area.x;
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
          put(row.cells[c], x, widths[c]);
          x += widths[c] + dlu::kGap;
        }
      }
      y += height + dlu::kGap;
    }
  }

 private:
  // The columns of a run of fields rows. The last cell of a row spans the
  // columns to the right edge.
  struct Grid {
    std::vector<int> widths;
    std::vector<bool> expanding;

    int MinWidth() const {
      int width = 0;
      for (int w : widths) width += w;
      return width + dlu::kGap * static_cast<int>(widths.size() - 1);
    }
    void Fit(int available) {
      int spare = available - MinWidth();
      if (spare <= 0 || widths.empty()) return;
      std::vector<std::size_t> takers;
      for (std::size_t i = 0; i < widths.size(); ++i) {
        if (expanding[i]) takers.push_back(i);
      }
      if (takers.empty()) takers.push_back(widths.size() - 1);
      int share = spare / static_cast<int>(takers.size());
      for (std::size_t i : takers) widths[i] += share;
      widths[takers.back()] += spare - share * static_cast<int>(takers.size());
    }
    int Start(std::size_t column) const {
      int x = 0;
      for (std::size_t i = 0; i < column; ++i) x += widths[i] + dlu::kGap;
      return x;
    }
    int SpanFrom(std::size_t column) const {
      int width = 0;
      for (std::size_t i = column; i < widths.size(); ++i) width += widths[i];
      return width + dlu::kGap * static_cast<int>(widths.size() - 1 - column);
    }
  };

  template <typename F>
  static void ForEachGroup(const std::vector<Row>& rows, F&& group) {
    std::size_t i = 0;
    while (i < rows.size()) {
      std::size_t end = i + 1;
      if (rows[i].style == RowStyle::kFields) {
        while (end < rows.size() && rows[end].style == RowStyle::kFields) ++end;
      }
      group(i, end);
      i = end;
    }
  }

  Grid GridColumns(const std::vector<Row>& rows, std::size_t first, std::size_t end) {
    std::size_t columns = 0;
    for (std::size_t i = first; i < end; ++i) columns = std::max(columns, rows[i].cells.size());
    Grid grid{std::vector<int>(columns, 0), std::vector<bool>(columns, false)};
    for (std::size_t i = first; i < end; ++i) {
      const Cells& cells = rows[i].cells;
      for (std::size_t c = 0; c + 1 < cells.size(); ++c) {
        grid.widths[c] = std::max(grid.widths[c], MinWidth(cells[c]));
        if (Expands(cells[c])) grid.expanding[c] = true;
      }
    }
    // The last cells must fit into their span: the last column makes up
    // what they lack.
    for (std::size_t i = first; i < end; ++i) {
      const Cells& cells = rows[i].cells;
      std::size_t c = cells.size() - 1;
      int lack = MinWidth(cells[c]) - grid.SpanFrom(c);
      if (lack > 0) grid.widths[columns - 1] += lack;
    }
    return grid;
  }

  int LineMinWidth(const Cells& cells) {
    int width = 0;
    for (const Control* cell : cells) width += MinWidth(cell);
    return width + dlu::kGap * static_cast<int>(cells.size() - 1);
  }

  // A flow row shares its spare width among the cells that expand; a
  // buttons row keeps its natural widths.
  std::vector<int> LineWidths(const Row& row, int available) {
    std::vector<int> widths;
    for (const Control* cell : row.cells) widths.push_back(MinWidth(cell));
    if (row.style != RowStyle::kFlow) return widths;
    int spare = available - LineMinWidth(row.cells);
    std::vector<std::size_t> takers;
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
      if (Expands(row.cells[i])) takers.push_back(i);
    }
    if (spare <= 0 || takers.empty()) return widths;
    int share = spare / static_cast<int>(takers.size());
    for (std::size_t i : takers) widths[i] += share;
    widths[takers.back()] += spare - share * static_cast<int>(takers.size());
    return widths;
  }

  std::vector<int> RowHeights(const std::vector<Row>& rows, int width) {
    std::vector<int> heights(rows.size(), 0);
    ForEachGroup(rows, [&](std::size_t first, std::size_t end) {
      if (rows[first].style == RowStyle::kFields) {
        Grid grid = GridColumns(rows, first, end);
        grid.Fit(width);
        for (std::size_t i = first; i < end; ++i) {
          const Cells& cells = rows[i].cells;
          for (std::size_t c = 0; c < cells.size(); ++c) {
            int cell_width = c + 1 == cells.size() ? grid.SpanFrom(c) : grid.widths[c];
            heights[i] = std::max(heights[i], Height(cells[c], cell_width));
          }
        }
      } else {
        std::vector<int> widths = LineWidths(rows[first], width);
        for (std::size_t c = 0; c < rows[first].cells.size(); ++c) {
          heights[first] = std::max(heights[first], Height(rows[first].cells[c], widths[c]));
        }
      }
    });
    return heights;
  }

  const TextMetrics& metrics_;
  DialogLayout& out_;
};

}  // namespace

DialogLayout LayOut(const Form& form, const TextMetrics& metrics, int at_least_width,
                    int at_least_height) {
  DialogLayout layout;
  Layouter layouter(metrics, layout);
  std::vector<Row> rows = Layouter::Visible(form.Rows(), form.Unplaced());
  int width = std::max({metrics.twips_to_x(form.Width()),
                        layouter.RowsMinWidth(rows) + 2 * dlu::kMargin, at_least_width});
  int inner = width - 2 * dlu::kMargin;
  int height = std::max({metrics.twips_to_y(form.Height()),
                         layouter.RowsHeight(rows, inner) + 2 * dlu::kMargin, at_least_height});
  layout.width = width;
  layout.height = height;
  layouter.PlaceRows(rows, DluRect{dlu::kMargin, dlu::kMargin, inner, height - 2 * dlu::kMargin});
  return layout;
}

}  // namespace rv::win
