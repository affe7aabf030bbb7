#pragma once

// Small test doubles of the platform seams, for the tests of every folder:
// message boxes recorded and answered from a queue, a window list, a fixed
// clock, a pinned locale and an environment from a map.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "shared/platform.h"

namespace rv::testing {

struct MessageBoxCall {
  std::string text;
  int style = 0;
  std::string title;

  friend bool operator==(const MessageBoxCall&, const MessageBoxCall&) = default;
  // Readable in a failed expectation.
  friend std::ostream& operator<<(std::ostream& out, const MessageBoxCall& call) {
    return out << "{\"" << call.text << "\", " << call.style << ", \"" << call.title << "\"}";
  }
};

struct InputBoxCall {
  std::string prompt;
  std::string title;
  std::string default_text;
};

// A progress window that records its updates; Cancel is pressed once
// `cancel_after` steps are done (never when it is negative).
class FakeProgress : public ProgressWindow {
 public:
  struct Log {
    std::string title;
    std::string cancel_caption;
    int total = 0;
    std::vector<std::pair<int, std::string>>
        updates;  // (done, text); the first is the opening text
    int cancel_checks = 0;
    bool closed = false;
  };
  FakeProgress(Log& log, int cancel_after) : log_(log), cancel_after_(cancel_after) {}
  ~FakeProgress() override { log_.closed = true; }
  FakeProgress(const FakeProgress&) = delete;
  FakeProgress& operator=(const FakeProgress&) = delete;
  void Update(int done, const std::string& text) override {
    done_ = done;
    log_.updates.emplace_back(done, text);
  }
  bool CancelRequested() override {
    ++log_.cancel_checks;
    return cancel_after_ >= 0 && done_ >= cancel_after_;
  }

 private:
  Log& log_;
  int cancel_after_;
  int done_ = 0;
};

// Records every message box and input box; answers from queues (a message
// box answers OK, an input box its default text, when the queue is empty).
class FakeUi : public Ui {
 public:
  int MessageBox(const std::string& text, int style, const std::string& title) override {
    messages.push_back({text, style, title});
    if (answers.empty()) return answer::kOk;
    int next = answers.front();
    answers.pop_front();
    return next;
  }
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& default_text) override {
    inputs.push_back({prompt, title, default_text});
    if (input_answers.empty()) return default_text;
    std::string next = std::move(input_answers.front());
    input_answers.pop_front();
    return next;
  }
  // Runs `on_show_modal` (the test drives the form there); without one the
  // form is only counted.
  void ShowModal(Form& form) override {
    ++modal_count;
    if (on_show_modal) on_show_modal(form);
  }
  ScreenSize Screen() override { return screen; }
  std::unique_ptr<ProgressWindow> OpenProgress(const std::string& title, const std::string& text,
                                               const std::string& cancel_caption,
                                               int total) override {
    progress.push_back(FakeProgress::Log{title, cancel_caption, total, {{0, text}}, 0, false});
    return std::make_unique<FakeProgress>(progress.back(), cancel_progress_after);
  }

  std::vector<MessageBoxCall> messages;
  std::deque<int> answers;
  std::vector<InputBoxCall> inputs;
  std::deque<std::string> input_answers;
  std::function<void(Form&)> on_show_modal;
  int modal_count = 0;
  ScreenSize screen;
  // Every progress window opened (a deque: the open ones keep their place).
  std::deque<FakeProgress::Log> progress;
  int cancel_progress_after = -1;
};

// A list of top-level windows; records which windows were brought forward.
class FakeWindows : public Windows {
 public:
  std::vector<WindowInfo> EnumerateTopLevel() override {
    ++enumerations;
    return windows;
  }
  bool ShowMaximized(WindowHandle window) override {
    maximized.push_back(window);
    return Known(window);
  }
  bool SetForeground(WindowHandle window) override {
    foreground.push_back(window);
    return Known(window);
  }

  std::vector<WindowInfo> windows;
  int enumerations = 0;
  std::vector<WindowHandle> maximized;
  std::vector<WindowHandle> foreground;

 private:
  bool Known(WindowHandle window) const {
    for (const auto& info : windows) {
      if (info.handle == window) return true;
    }
    return false;
  }
};

class FixedClock : public Clock {
 public:
  explicit FixedClock(DateTime now = MakeDateTime({2026, 12, 24, 9, 30, 0})) : now_(now) {}
  DateTime Now() override { return now_; }
  void Set(DateTime now) { now_ = now; }

 private:
  DateTime now_;
};

// A pinned regional format: Mdy() is "12/24/2026" with ".", Dmy() is
// "24.12.2026" with ",".
class FixedLocale : public Locale {
 public:
  FixedLocale(DateOrder order, std::string date_separator, bool leading_zeros,
              std::string time_separator, std::string decimal_separator)
      : order_(order),
        date_separator_(std::move(date_separator)),
        leading_zeros_(leading_zeros),
        time_separator_(std::move(time_separator)),
        decimal_separator_(std::move(decimal_separator)) {}

  static FixedLocale Mdy() { return {DateOrder::kMonthDayYear, "/", true, ":", "."}; }
  static FixedLocale Dmy() { return {DateOrder::kDayMonthYear, ".", true, ":", ","}; }

  DateOrder Order() const override { return order_; }
  std::string DateSeparator() const override { return date_separator_; }
  bool LeadingZeros() const override { return leading_zeros_; }
  std::string TimeSeparator() const override { return time_separator_; }
  std::string DecimalSeparator() const override { return decimal_separator_; }

 private:
  DateOrder order_;
  std::string date_separator_;
  bool leading_zeros_;
  std::string time_separator_;
  std::string decimal_separator_;
};

class FakeEnvironment : public Environment {
 public:
  std::string Variable(const std::string& name) const override {
    auto it = variables.find(name);
    return it == variables.end() ? std::string() : it->second;
  }
  std::string TempDir() const override { return temp_dir; }
  std::string ProgramDir() const override { return program_dir; }
  std::string CommandLine() const override { return command_line; }

  std::map<std::string, std::string> variables;
  std::string temp_dir = "/tmp";
  std::string program_dir = "/opt/ravelin";
  std::string command_line;
};

}  // namespace rv::testing
