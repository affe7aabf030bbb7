#include "platform/windows/dialog_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace rv::win {
namespace {

// A font of 4 dialog units per character and 8 per line; a twip is 1/15
// pixel and a dialog unit 1.5 by 2 pixels.
TextMetrics FixedMetrics() {
  TextMetrics metrics;
  metrics.width = [](const std::string& text) {
    std::size_t widest = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      widest = std::max(widest, end - start);
      start = end + 1;
    }
    return static_cast<int>(widest) * 4;
  };
  metrics.height = [](const std::string& text, int width) {
    int per_line = std::max(1, width / 4);
    return std::max(1, (static_cast<int>(text.size()) + per_line - 1) / per_line) * 8;
  };
  metrics.twips_to_x = [](int twips) { return twips / 15 * 2 / 3; };
  metrics.twips_to_y = [](int twips) { return twips / 15 / 2; };
  return metrics;
}

class SampleForm : public Form {
 public:
  SampleForm() : Form("frmSample") {
    SetSize(4500, 1500);  // 200 x 50 dialog units
    Row({&lblName, &txtName});
    Row({&lblLongerName, &txtOther, &cmdPick});
    Row({&picLeft, &picRight}, RowStyle::kFlow);
    Row({&cmdOK, &cmdCancel}, RowStyle::kButtons);
    picLeft.Row({&chkLeft}, RowStyle::kFlow);
    picRight.Row({&chkRight}, RowStyle::kFlow);
    lblName.SetCaption("Name");          // 16 wide
    lblLongerName.SetCaption("Longer");  // 24 wide
    chkLeft.SetCaption("Left");
    chkRight.SetCaption("Right");
    cmdPick.SetCaption("...");
    cmdOK.SetCaption("OK");
    cmdCancel.SetCaption("Cancel");
  }

  Label lblName{*this, "lblName"};
  TextBox txtName{*this, "txtName"};
  Label lblLongerName{*this, "lblLongerName"};
  TextBox txtOther{*this, "txtOther"};
  Button cmdPick{*this, "cmdPick"};
  Panel picLeft{*this, "picLeft"};
  Panel picRight{*this, "picRight"};
  CheckBox chkLeft{*this, "chkLeft"};
  CheckBox chkRight{*this, "chkRight"};
  Button cmdOK{*this, "cmdOK"};
  Button cmdCancel{*this, "cmdCancel"};
  TextBox txtNotes{*this, "txtNotes", TextBox::Style::kMultiLine};  // placed in no row
};

TEST(DialogLayout, FieldRowsShareTheirColumnsAndTheLastCellSpansToTheEdge) {
  SampleForm form;
  DialogLayout layout = LayOut(form, FixedMetrics());
  const DluRect& name = layout.rects.at(&form.txtName);
  const DluRect& other = layout.rects.at(&form.txtOther);
  const DluRect& pick = layout.rects.at(&form.cmdPick);
  // The boxes start in one column, after the widest label.
  EXPECT_EQ(name.x, other.x);
  EXPECT_EQ(name.x, dlu::kMargin + 24 + dlu::kGap);
  // The first box runs to the right edge; the second stops before the button.
  EXPECT_EQ(name.x + name.width, layout.width - dlu::kMargin);
  EXPECT_EQ(pick.x + pick.width, layout.width - dlu::kMargin);
  EXPECT_EQ(other.x + other.width + dlu::kGap, pick.x);
  EXPECT_EQ(pick.width, dlu::kButtonWidth);
}

TEST(DialogLayout, ButtonRowsKeepToTheRightAndTheBottom) {
  SampleForm form;
  form.SetSize(4500, 6000);  // 200 x 200: room to spare, and nothing that grows but panels
  form.picLeft.SetVisible(false);
  form.picRight.SetVisible(false);
  DialogLayout layout = LayOut(form, FixedMetrics());
  const DluRect& ok = layout.rects.at(&form.cmdOK);
  const DluRect& cancel = layout.rects.at(&form.cmdCancel);
  EXPECT_EQ(cancel.x + cancel.width, layout.width - dlu::kMargin);
  EXPECT_EQ(ok.x + ok.width + dlu::kGap, cancel.x);
  const DluRect& notes = layout.rects.at(&form.txtNotes);
  // The unplaced box comes after the rows and takes the spare height.
  EXPECT_GT(notes.y, ok.y);
  EXPECT_EQ(notes.y + notes.height, layout.height - dlu::kMargin);
}

TEST(DialogLayout, ControlsOutOfSightTakeNoRoom) {
  SampleForm form;
  form.picLeft.SetLeft(-20000);
  DialogLayout layout = LayOut(form, FixedMetrics());
  EXPECT_EQ(layout.rects.count(&form.chkLeft), 0u);
  EXPECT_EQ(layout.rects.count(&form.picLeft), 0u) << "a panel has no window";
  // The other panel takes the whole row.
  EXPECT_EQ(layout.rects.at(&form.chkRight).x, dlu::kMargin);
  form.picLeft.SetLeft(0);
  layout = LayOut(form, FixedMetrics());
  EXPECT_GT(layout.rects.at(&form.chkRight).x, layout.rects.at(&form.chkLeft).x);
}

TEST(DialogLayout, TheDeclaredSizeIsTheLeastAndTheContentMayWidenIt) {
  SampleForm form;
  DialogLayout layout = LayOut(form, FixedMetrics());
  EXPECT_EQ(layout.width, 200);
  EXPECT_GT(layout.height, 50) << "the rows need more than the declared height";
  form.txtName.SetWidth(9000);  // 400 dialog units
  layout = LayOut(form, FixedMetrics());
  EXPECT_EQ(layout.width, 400 + 24 + dlu::kGap + 2 * dlu::kMargin);
  // A dialog that is open does not shrink.
  EXPECT_EQ(LayOut(SampleForm(), FixedMetrics(), 500, 300).width, 500);
}

TEST(DialogLayout, NoTwoControlsInSightOverlap) {
  SampleForm form;
  DialogLayout layout = LayOut(form, FixedMetrics());
  std::vector<DluRect> rects;
  for (const auto& [control, rect] : layout.rects) rects.push_back(rect);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    for (std::size_t j = i + 1; j < rects.size(); ++j) {
      const DluRect& a = rects[i];
      const DluRect& b = rects[j];
      bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                   b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
  }
}

}  // namespace
}  // namespace rv::win
