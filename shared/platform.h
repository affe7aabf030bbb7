#pragma once

// The seams to the platform. The portable core only ever talks to these
// interfaces; the desktop stand-in implements them on Linux and for tests,
// native Windows backends will implement them with the Win32 calls.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/value.h"

namespace rv {

class Form;  // shared/forms.h

// ---------------------------------------------------------------- registry

enum class Hive { kLocalMachine, kCurrentUser };

enum class RegistryType : std::uint32_t {
  kNone = 0,
  kSz = 1,
  kExpandSz = 2,
  kBinary = 3,
  kDword = 4,
  kDwordBigEndian = 5,
  kLink = 6,
  kMultiSz = 7,
  kQword = 11,
};

struct RegistryValue {
  RegistryType type = RegistryType::kNone;
  // kSz and kExpandSz: UTF-8 text without the terminating zero; it may hold
  // embedded zero characters.
  std::string text;
  // kDword.
  std::uint32_t dword = 0;
  // Every other type: the raw data bytes, kept as they are.
  std::vector<std::uint8_t> bytes;

  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// Registry error codes as the platform returns them.
namespace registry_error {
inline constexpr long kSuccess = 0;
inline constexpr long kFileNotFound = 2;
inline constexpr long kAccessDenied = 5;
inline constexpr long kInvalidParameter = 87;
}  // namespace registry_error

// Raw typed storage of the two hives. Key paths are relative to the hive and
// use "\" as separator; key and value names compare case-insensitively.
class Registry {
 public:
  virtual ~Registry() = default;
  // True when the key exists.
  virtual bool KeyExists(Hive hive, const std::string& key) = 0;
  // Creates the key and its missing parents; `created` tells whether it was
  // new. Returns a registry error code.
  virtual long CreateKey(Hive hive, const std::string& key, bool* created) = 0;
  // Writes a value into an existing key. Returns a registry error code.
  virtual long SetValue(Hive hive, const std::string& key, const std::string& name,
                        const RegistryValue& value) = 0;
  // Reads a value. Returns kFileNotFound for a missing key or value.
  virtual long QueryValue(Hive hive, const std::string& key, const std::string& name,
                          RegistryValue* value) = 0;
  // Deletes a key with everything below it.
  virtual long DeleteKey(Hive hive, const std::string& key) = 0;
  // Deletes one value of a key.
  virtual long DeleteValue(Hive hive, const std::string& key, const std::string& name) = 0;
  // Makes the hive's changes durable.
  virtual long Flush(Hive hive) = 0;
  // Groups the changes to `hive` that follow, up to EndWriteBatch, into one
  // change where the storage allows it (the desktop's hive file: one locked
  // write, so a crash leaves all old or all new values). Every call inside
  // still answers as it would alone. A registry that writes value by value,
  // as the native one does, keeps these empty. Throws AutomationError when
  // the hive cannot be read; no batch is open then.
  virtual void BeginWriteBatch(Hive hive) { static_cast<void>(hive); }
  // Ends the batch: with `write` the changes are written in one go (throws
  // AutomationError when they cannot be, and then none is); without it they
  // are dropped.
  virtual void EndWriteBatch(Hive hive, bool write) {
    static_cast<void>(hive);
    static_cast<void>(write);
  }
};

// ---------------------------------------------------------------- dialogs

// Message box button sets, icons and default buttons (platform style flags).
namespace mb {
inline constexpr int kOkOnly = 0;
inline constexpr int kOkCancel = 1;
inline constexpr int kAbortRetryIgnore = 2;
inline constexpr int kYesNoCancel = 3;
inline constexpr int kYesNo = 4;
inline constexpr int kRetryCancel = 5;
inline constexpr int kCritical = 16;
inline constexpr int kQuestion = 32;
inline constexpr int kExclamation = 48;
inline constexpr int kInformation = 64;
inline constexpr int kDefaultButton2 = 256;
inline constexpr int kDefaultButton3 = 512;
}  // namespace mb

// The button a message box returns.
namespace answer {
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kAbort = 3;
inline constexpr int kRetry = 4;
inline constexpr int kIgnore = 5;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
}  // namespace answer

struct ScreenSize {
  int width = 1024;
  int height = 768;
};

// A modeless window that shows how far a long job has come, with a Cancel
// button. It is open from Ui::OpenProgress until it is destroyed. The job
// calls it from its own thread between its steps; a renderer keeps its
// window answering there (processes its pending events) and never calls
// back into the job.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  // Shows that `done` of the steps are complete and what runs now.
  virtual void Update(int done, const std::string& text) = 0;
  // True once the user has pressed Cancel (stays true).
  virtual bool CancelRequested() = 0;
};

class Ui {
 public:
  virtual ~Ui() = default;
  // Shows a message box with the style flags of mb::; returns an answer::.
  virtual int MessageBox(const std::string& text, int style, const std::string& title) = 0;
  // Asks for a text; the empty text when the user cancels.
  virtual std::string InputBox(const std::string& prompt, const std::string& title,
                               const std::string& default_text) = 0;
  // Shows a form modally: runs its load handler and returns when it is unloaded.
  virtual void ShowModal(Form& form) = 0;
  // The size of the screen the forms are centred on.
  virtual ScreenSize Screen() = 0;
  // Opens a progress window over `total` steps, showing `text` (the first
  // step), with a Cancel button captioned `cancel_caption`. A Ui that has no
  // progress window returns null; the job then runs without one.
  virtual std::unique_ptr<ProgressWindow> OpenProgress(const std::string& /*title*/,
                                                       const std::string& /*text*/,
                                                       const std::string& /*cancel_caption*/,
                                                       int /*total*/) {
    return nullptr;
  }
};

// ---------------------------------------------------------------- shell

enum class ShowState { kHidden = 0, kNormal = 1, kMinimized = 2, kMaximized = 3 };

struct ShellRequest {
  std::string verb;        // "open"
  std::string file;        // a program, a document or an address
  std::string parameters;  // passed as they are; never through a command interpreter
  std::string directory;
  ShowState show = ShowState::kNormal;
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Opens a file, program or address; the result is above 32 on success.
  virtual long Open(const ShellRequest& request) = 0;
};

// ---------------------------------------------------------------- windows

using WindowHandle = std::int64_t;

struct WindowInfo {
  WindowHandle handle = 0;
  std::string class_name;
  std::string title;
};

class Windows {
 public:
  virtual ~Windows() = default;
  // All top-level windows, in the platform's order.
  virtual std::vector<WindowInfo> EnumerateTopLevel() = 0;
  // Shows a window maximised; false when there is no such window.
  virtual bool ShowMaximized(WindowHandle window) = 0;
  // Makes a window the foreground window; false when there is no such window.
  virtual bool SetForeground(WindowHandle window) = 0;
};

// ---------------------------------------------------------------- help

class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  // Shows one topic (a page such as "Err_2.htm") of a help file.
  virtual void ShowTopic(const std::string& help_file, const std::string& topic) = 0;
  // Closes every help window the program opened.
  virtual void CloseAll() = 0;
};

// ---------------------------------------------------------------- secrets

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Protects a secret for the current user; the result is printable text.
  virtual std::string Protect(const std::string& secret) = 0;
  // The secret behind a protected text; nullopt when it cannot be recovered.
  virtual std::optional<std::string> Unprotect(const std::string& protected_text) = 0;
};

// ---------------------------------------------------------------- events

// The fields of a recorded event, as name and text, in their order.
using EventFields = std::vector<std::pair<std::string, std::string>>;

// Keeps a record of what a program did to the user's data that shows on no
// screen of its own (a topic refreshed in place). The desktop writes it to
// its journal; a platform that keeps no record leaves Platform::events null.
class EventRecorder {
 public:
  virtual ~EventRecorder() = default;
  // Records one event by its name ("import.refresh") with its fields.
  virtual void Record(const std::string& event, const EventFields& fields) = 0;
};

// ---------------------------------------------------------------- clock, locale, environment

class Clock {
 public:
  virtual ~Clock() = default;
  // The local date and time.
  virtual DateTime Now() = 0;
};

enum class DateOrder { kMonthDayYear, kDayMonthYear, kYearMonthDay };

// The user's regional formats.
class Locale {
 public:
  virtual ~Locale() = default;
  virtual DateOrder Order() const = 0;
  // The separator of the short date ("/", ".", "-").
  virtual std::string DateSeparator() const = 0;
  // Whether the short date writes day and month with two digits.
  virtual bool LeadingZeros() const = 0;
  virtual std::string TimeSeparator() const = 0;
  virtual std::string DecimalSeparator() const = 0;
};

// The calls that have crossed to Notes and to MindManager so far. A COM
// backend counts them; the desktop stand-in has none to count.
class AutomationCallCount {
 public:
  virtual ~AutomationCallCount() = default;
  virtual long NotesCalls() const = 0;
  virtual long MindManagerCalls() const = 0;
};

class Environment {
 public:
  virtual ~Environment() = default;
  // An environment variable; the empty text when it is not set.
  virtual std::string Variable(const std::string& name) const = 0;
  // The folder for temporary files (TEMP), with no trailing separator.
  virtual std::string TempDir() const = 0;
  // The folder that holds the running program, with no trailing separator.
  virtual std::string ProgramDir() const = 0;
  // The text after the program name on its command line.
  virtual std::string CommandLine() const = 0;
};

}  // namespace rv
