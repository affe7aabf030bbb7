#include "platform/ui_qt/qt_renderer.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <map>

#include "platform/ui_qt/display_probe.h"
#include "platform/ui_qt/form_dialog.h"

namespace rv::desktop {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QMessageBox::StandardButton StandardButtonFor(int answer) {
  switch (answer) {
    case answer::kOk:
      return QMessageBox::Ok;
    case answer::kCancel:
      return QMessageBox::Cancel;
    case answer::kAbort:
      return QMessageBox::Abort;
    case answer::kRetry:
      return QMessageBox::Retry;
    case answer::kIgnore:
      return QMessageBox::Ignore;
    case answer::kYes:
      return QMessageBox::Yes;
    case answer::kNo:
      return QMessageBox::No;
    default:
      return QMessageBox::NoButton;
  }
}

QMessageBox::Icon IconFor(int style) {
  switch (style & 0xF0) {
    case mb::kCritical:
      return QMessageBox::Critical;
    case mb::kQuestion:
      return QMessageBox::Question;
    case mb::kExclamation:
      return QMessageBox::Warning;
    case mb::kInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// A modeless QProgressDialog; the job's calls between its steps keep it
// answering (pending events, the Cancel button among them, are processed).
class QtProgress : public ProgressWindow {
 public:
  QtProgress(const std::string& title, const std::string& text, const std::string& cancel_caption,
             int total)
      : dialog_(Q(text), Q(cancel_caption), 0, total, QApplication::activeModalWidget()) {
    dialog_.setObjectName("progress");
    dialog_.setWindowTitle(Q(title));
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    dialog_.setMinimumDuration(0);
    dialog_.setValue(0);
    dialog_.show();
    QApplication::processEvents();
  }

  void Update(int done, const std::string& text) override {
    dialog_.setLabelText(Q(text));
    dialog_.setValue(done);
    QApplication::processEvents();
  }

  bool CancelRequested() override {
    QApplication::processEvents();
    return dialog_.wasCanceled();
  }

 private:
  QProgressDialog dialog_;
};

class QtRenderer : public UiRenderer {
 public:
  std::string Start() override {
    if (QApplication::instance() != nullptr) return "";
    // Qt ends the process when its platform cannot start; find that out first.
    std::string problem = DisplayProblem();
    if (!problem.empty()) return "the Qt dialogs cannot be shown: " + problem;
    StartQt();
    return "";
  }

  std::unique_ptr<ProgressWindow> OpenProgress(const std::string& title, const std::string& text,
                                               const std::string& cancel_caption,
                                               int total) override {
    StartQt();
    return std::make_unique<QtProgress>(title, text, cancel_caption, total);
  }

  int MessageBox(const std::string& text, int style, const std::string& title) override {
    StartQt();
    QMessageBox box(QApplication::activeModalWidget());
    box.setWindowTitle(Q(title));
    box.setText(Q(text));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(IconFor(style));
    std::vector<int> answers = MessageBoxButtons(style);
    std::map<QAbstractButton*, int> by_button;
    for (int answer : answers) {
      QPushButton* button = box.addButton(StandardButtonFor(answer));
      button->setObjectName(Q(AnswerName(answer)));
      by_button[button] = answer;
      if (answer == DefaultAnswer(style)) box.setDefaultButton(button);
      if (answer == answer::kCancel || answers.size() == 1) box.setEscapeButton(button);
    }
    box.exec();
    auto it = by_button.find(box.clickedButton());
    if (it != by_button.end()) return it->second;
    // Closed without a button: cancel where there is one, else the first.
    for (int answer : answers) {
      if (answer == answer::kCancel) return answer;
    }
    return answers.front();
  }

  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& default_text) override {
    StartQt();
    QInputDialog dialog(QApplication::activeModalWidget());
    dialog.setWindowTitle(Q(title));
    dialog.setLabelText(Q(prompt));
    dialog.setTextValue(Q(default_text));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
  }

  void ShowModal(Form& form) override {
    StartQt();
    FormDialog dialog(form, QApplication::activeModalWidget());
    dialog.ShowModal();
  }

  ScreenSize Screen() override {
    StartQt();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return ScreenSize{};
    return ScreenSize{screen->size().width(), screen->size().height()};
  }

  std::string Preview(Form& form, const std::string& png_file) override {
    StartQt();
    FormDialog dialog(form);
    dialog.Sync();
    dialog.adjustSize();
    QSize hint = dialog.size();
    dialog.resize(std::max(form.Width() / kTwipsPerPixel, hint.width()),
                  std::max(form.Height() / kTwipsPerPixel, hint.height()));
    dialog.show();
    QApplication::processEvents();
    QPixmap picture = dialog.grab();
    dialog.hide();
    if (!picture.save(Q(png_file), "PNG")) return "the picture cannot be written to " + png_file;
    return "";
  }

 private:
  void StartQt() {
    if (QApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "ravelin";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }

  std::unique_ptr<QApplication> app_;
};

}  // namespace

std::unique_ptr<UiRenderer> MakeQtRenderer() { return std::make_unique<QtRenderer>(); }

}  // namespace rv::desktop

extern "C" __attribute__((visibility("default"))) rv::desktop::UiRenderer*
RavelinCreateQtRenderer() {
  return rv::desktop::MakeQtRenderer().release();
}
