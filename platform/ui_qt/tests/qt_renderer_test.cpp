#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/ui_qt/form_dialog.h"
#include "platform/ui_qt/qt_renderer.h"
#include "shared/forms.h"

namespace rv::desktop {
namespace {

class frmLogin : public Form {
 public:
  frmLogin() : Form("frmLogin") {
    SetSize(6000, 3600);
    Row({&tvPages, &picPage(0), &picPage(1)}, RowStyle::kFlow);
    Row({&cmdOK, &cmdCancel}, RowStyle::kButtons);
    picPage(0).Row({&lblUser, &txtUser}).Row({&txtSecret}).Row({&chkRemember});
    picPage(1).Row({&optMode(0)}).Row({&optMode(1)}).Row({&cmbServer});
    SetDefaultButton(&cmdOK);
    SetCancelButton(&cmdCancel);
    tvPages.OnNodeClick([this](const Tree::Node& node) {
      for (Panel* panel : picPage.Elements())
        panel->SetVisible(panel->Index() == node.key[1] - '0');
    });
    txtUser.OnValidate([this](bool&) {
      ++validations;
      if (txtUser.Text().empty()) txtUser.SetText("nobody");
    });
    cmdOK.OnClick([this] {
      if (throw_on_ok) throw std::runtime_error("handler failed");
      ok_clicked = true;
      Unload();
    });
    cmdCancel.OnClick([this] { Unload(); });
  }

  void Form_Load() override {
    SetCaption("Login to Notes");
    lblUser.SetCaption("User");
    cmdOK.SetCaption("OK");
    cmdCancel.SetCaption("Cancel");
    chkRemember.SetCaption("Save password");
    optMode(0).SetCaption("Local");
    optMode(1).SetCaption("Server");
    optMode(0).SetValue(true);
    tvPages.AddNode("", "P0", "Account");
    tvPages.AddNode("", "P1", "Server");
    tvPages.SelectNode("P0");
    picPage(1).SetVisible(false);
    cmbServer.AddItem("Local", 0);
    cmbServer.AddItem("Hub/Acme", 1);
    txtUser.SetText("Jo");
  }

  Tree tvPages{*this, "tvPages"};
  ControlArray<Panel> picPage{*this, "picPage", {0, 1}};
  Label lblUser{*this, "lblUser"};
  TextBox txtUser{*this, "txtUser"};
  TextBox txtSecret{*this, "txtSecret", TextBox::Style::kPassword};
  CheckBox chkRemember{*this, "chkRemember"};
  ControlArray<OptionButton> optMode{*this, "optMode", {0, 1}};
  List cmbServer{*this, "cmbServer"};
  Button cmdOK{*this, "cmdOK"};
  Button cmdCancel{*this, "cmdCancel"};

  bool ok_clicked = false;
  bool throw_on_ok = false;
  int validations = 0;
};

template <typename T = QWidget>
T* Child(QWidget* dialog, const char* name) {
  T* widget = dialog->findChild<T*>(name);
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

class QtDialogs : public ::testing::Test {
 protected:
  // Shows the form modally and runs `drive` inside its event loop.
  void Show(Form& form, std::function<void(QWidget*)> drive) {
    form.Load();
    QTimer::singleShot(0, [drive] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      drive(dialog);
      // A test that left the dialog open closes it, so that nothing hangs.
      if (QApplication::activeModalWidget() == dialog) dialog->close();
    });
    renderer_->ShowModal(form);
  }

  std::unique_ptr<UiRenderer> renderer_ = MakeQtRenderer();
};

TEST_F(QtDialogs, TypingReachesTheModelAndAClickRunsTheHandler) {
  renderer_->Screen();  // starts Qt
  frmLogin form;
  Show(form, [&](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Login to Notes");
    auto* user = Child<QLineEdit>(dialog, "txtUser");
    EXPECT_EQ(user->text(), "Jo");
    user->clear();
    QTest::keyClicks(user, "Jo Sample");
    QTest::keyClicks(Child<QLineEdit>(dialog, "txtSecret"), "abc");
    EXPECT_EQ(Child<QLineEdit>(dialog, "txtSecret")->echoMode(), QLineEdit::Password);
    auto* remember = Child<QCheckBox>(dialog, "chkRemember");
    QTest::mouseClick(remember, Qt::LeftButton, {}, QPoint(6, remember->height() / 2));
    EXPECT_TRUE(form.chkRemember.Value());
    QTest::mouseClick(Child<QPushButton>(dialog, "cmdOK"), Qt::LeftButton);
  });
  EXPECT_TRUE(form.ok_clicked);
  EXPECT_FALSE(form.Loaded());
  EXPECT_EQ(form.ClosedBy().by, "cmdOK");
  EXPECT_EQ(form.txtUser.Text(), "Jo Sample");
  EXPECT_EQ(form.txtSecret.Text(), "abc");
}

TEST_F(QtDialogs, ATreeClickSwitchesPanelsAndOptionsFollowTheModel) {
  frmLogin form;
  Show(form, [&](QWidget* dialog) {
    auto* tree = Child<QTreeWidget>(dialog, "tvPages");
    EXPECT_TRUE(Child(dialog, "picPage(0)")->isVisible());
    EXPECT_FALSE(Child(dialog, "picPage(1)")->isVisible());
    QTreeWidgetItem* server = tree->topLevelItem(1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(server).center());
    EXPECT_EQ(form.tvPages.SelectedItem()->key, "P1");
    EXPECT_FALSE(Child(dialog, "picPage(0)")->isVisible());
    EXPECT_TRUE(Child(dialog, "picPage(1)")->isVisible());
    QApplication::processEvents();  // lays out the panel just shown
    auto* server_option = Child<QRadioButton>(dialog, "optMode(1)");
    // On the indicator: a click beyond the caption text misses the button.
    QTest::mouseClick(server_option, Qt::LeftButton, {}, QPoint(6, server_option->height() / 2));
    EXPECT_TRUE(form.optMode(1).Value());
    EXPECT_FALSE(Child<QRadioButton>(dialog, "optMode(0)")->isChecked());
    auto* list = Child<QComboBox>(dialog, "cmbServer");
    EXPECT_EQ(list->count(), 2);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(form.cmbServer.ListIndex(), 0);
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(form.ClosedBy().by, "cmdCancel");
}

TEST_F(QtDialogs, LeavingABoxRunsItsValidateHandler) {
  frmLogin form;
  Show(form, [&](QWidget* dialog) {
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* user = Child<QLineEdit>(dialog, "txtUser");
    user->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(user, Qt::Key_Backspace);
    QTest::keyClick(user, Qt::Key_Backspace);
    EXPECT_EQ(form.txtUser.Text(), "");
    Child<QLineEdit>(dialog, "txtSecret")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(form.validations, 1);
    EXPECT_EQ(user->text(), "nobody");
    dialog->close();
  });
  EXPECT_EQ(form.ClosedBy().by, "frame");
}

TEST_F(QtDialogs, AnExceptionFromAHandlerLeavesTheLoopAndReachesTheCaller) {
  frmLogin form;
  form.throw_on_ok = true;
  form.Load();
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    QTest::keyClick(dialog, Qt::Key_Return);  // the default button
  });
  EXPECT_THROW(renderer_->ShowModal(form), std::runtime_error);
}

TEST_F(QtDialogs, MessageBoxesFollowTheStyleFlags) {
  struct Case {
    int style;
    QMessageBox::Icon icon;
    std::vector<const char*> buttons;
    const char* default_button;
    const char* press;  // the button clicked; null: Escape
    int answer;
  };
  const Case cases[] = {
      {mb::kOkOnly, QMessageBox::NoIcon, {"ok"}, "ok", nullptr, answer::kOk},
      {mb::kOkCancel | mb::kCritical,
       QMessageBox::Critical,
       {"ok", "cancel"},
       "ok",
       nullptr,
       answer::kCancel},
      {mb::kAbortRetryIgnore | mb::kDefaultButton3,
       QMessageBox::NoIcon,
       {"abort", "retry", "ignore"},
       "ignore",
       "retry",
       answer::kRetry},
      {mb::kYesNoCancel | mb::kQuestion | mb::kDefaultButton2,
       QMessageBox::Question,
       {"yes", "no", "cancel"},
       "no",
       "yes",
       answer::kYes},
      {mb::kYesNo | mb::kExclamation,
       QMessageBox::Warning,
       {"yes", "no"},
       "yes",
       "no",
       answer::kNo},
      {mb::kRetryCancel | mb::kInformation,
       QMessageBox::Information,
       {"retry", "cancel"},
       "retry",
       "cancel",
       answer::kCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    QTimer::singleShot(0, [&c] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->icon(), c.icon);
      EXPECT_EQ(box->text(), "Saved.");
      EXPECT_EQ(box->buttons().size(), static_cast<qsizetype>(c.buttons.size()));
      for (const char* name : c.buttons) EXPECT_NE(box->findChild<QPushButton*>(name), nullptr);
      ASSERT_NE(box->defaultButton(), nullptr);
      EXPECT_EQ(box->defaultButton()->objectName(), c.default_button);
      if (c.press == nullptr) {
        QTest::keyClick(box, Qt::Key_Escape);
      } else {
        QTest::mouseClick(box->findChild<QPushButton*>(c.press), Qt::LeftButton);
      }
    });
    EXPECT_EQ(renderer_->MessageBox("Saved.", c.style, "Ravelin"), c.answer);
  }
}

TEST_F(QtDialogs, TheProgressWindowFollowsTheStepsAndItsCancelButtonIsSeenAtTheNextCheck) {
  EXPECT_EQ(renderer_->Start(), "");  // offscreen: no display to ask
  std::unique_ptr<ProgressWindow> progress =
      renderer_->OpenProgress("Ravelin", "Importing document 1 of 60", "Abbrechen", 60);
  QProgressDialog* dialog = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<QProgressDialog*>(widget)) dialog = found;
  }
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle(), "Ravelin");
  EXPECT_EQ(dialog->labelText(), "Importing document 1 of 60");
  EXPECT_EQ(dialog->maximum(), 60);
  progress->Update(12, "Importing document 13 of 60");
  EXPECT_EQ(dialog->value(), 12);
  EXPECT_EQ(dialog->labelText(), "Importing document 13 of 60");
  EXPECT_FALSE(progress->CancelRequested());

  QPushButton* cancel = dialog->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), "Abbrechen");
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(progress->CancelRequested());
  progress.reset();
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    EXPECT_EQ(qobject_cast<QProgressDialog*>(widget), nullptr) << "the window outlived its job";
  }
}

TEST_F(QtDialogs, InputBoxReturnsTheTextOrNothingWhenCancelled) {
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    auto* edit = dialog->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "Memo");
    edit->clear();
    QTest::keyClicks(edit, "Task");
    QTest::keyClick(edit, Qt::Key_Return);
  });
  EXPECT_EQ(renderer_->InputBox("Form?", "Ravelin", "Memo"), "Task");
  QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
  EXPECT_EQ(renderer_->InputBox("Form?", "Ravelin", "Memo"), std::nullopt);
}

// A tall dialog whose panels hold a heading and rows that cannot grow, and a
// panel with a multi-line box, as the options dialogs have them.
class frmPanels : public Form {
 public:
  frmPanels() : Form("frmPanels") {
    SetSize(9000, 7200);
    Row({&tvPages, &picPage(0), &picPage(1)}, RowStyle::kFlow);
    Row({&cmdOK}, RowStyle::kButtons);
    picPage(0)
        .Row({&lblHeading(0)}, RowStyle::kFlow)
        .Row({&chkFirst}, RowStyle::kFlow)
        .Row({&chkSecond}, RowStyle::kFlow);
    picPage(1)
        .Row({&lblHeading(1)}, RowStyle::kFlow)
        .Row({&lblFormula, &txtFormula})
        .Row({&txtMax});
    for (int i : {0, 1}) picPage(i).SetHeight(6000);
    SetDefaultButton(&cmdOK);
    cmdOK.OnClick([this] { Unload(); });
    tvPages.OnNodeClick([this](const Tree::Node& node) {
      for (Panel* panel : picPage.Elements())
        panel->SetVisible(panel->Index() == node.key[1] - '0');
    });
  }
  void Form_Load() override {
    for (int i : {0, 1}) lblHeading(i).SetCaption(" Page " + std::to_string(i));
    chkFirst.SetCaption("First");
    chkSecond.SetCaption("Second");
    lblFormula.SetCaption("Formula");
    cmdOK.SetCaption("OK");
    tvPages.AddNode("", "P0", "Switches");
    tvPages.AddNode("", "P1", "Formula");
    tvPages.SelectNode("P0");
    picPage(1).SetVisible(false);
  }

  Tree tvPages{*this, "tvPages"};
  ControlArray<Panel> picPage{*this, "picPage", {0, 1}};
  ControlArray<Label> lblHeading{*this, "lblHeading", {0, 1}};
  CheckBox chkFirst{*this, "chkFirst"};
  CheckBox chkSecond{*this, "chkSecond"};
  Label lblFormula{*this, "lblFormula"};
  TextBox txtFormula{*this, "txtFormula", TextBox::Style::kMultiLine};
  TextBox txtMax{*this, "txtMax"};
  Button cmdOK{*this, "cmdOK"};
};

TEST_F(QtDialogs, SpareHeightGoesToBoxesThatCanUseItNotBetweenAHeadingAndItsRows) {
  frmPanels form;
  Show(form, [&](QWidget* dialog) {
    QApplication::processEvents();
    // From the top of one row to the top of the next: one line apart.
    auto gap = [dialog](const char* upper, const char* lower) {
      return Child(dialog, lower)->mapTo(dialog, QPoint(0, 0)).y() -
             Child(dialog, upper)->mapTo(dialog, QPoint(0, 0)).y();
    };
    const int line = 40;
    EXPECT_LT(gap("lblHeading(0)", "chkFirst"), line);
    EXPECT_LT(gap("chkFirst", "chkSecond"), line);
    // The panel fills the height and the button keeps to the bottom.
    QWidget* ok = Child(dialog, "cmdOK");
    EXPECT_GT(ok->mapTo(dialog, QPoint(0, 0)).y(), dialog->height() * 3 / 4);

    form.tvPages.UserSelectNode("P1");
    static_cast<FormDialog*>(dialog)->Sync();
    QApplication::processEvents();
    EXPECT_LT(gap("lblHeading(1)", "txtFormula"), line);
    EXPECT_GT(Child(dialog, "txtFormula")->height(), dialog->height() / 2);
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  EXPECT_EQ(form.ClosedBy().by, "cmdOK");
}

}  // namespace
}  // namespace rv::desktop
