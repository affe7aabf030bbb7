#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace rv {

// The one error type of every automation, platform and file call. Procedures
// that trap errors catch exactly this type; programming errors pass through.
class AutomationError : public std::runtime_error {
 public:
  AutomationError(long number, const std::string& description)
      : std::runtime_error(description), number_(number) {}

  long Number() const { return number_; }
  std::string Description() const { return what(); }

 private:
  long number_;
};

// Error numbers the system raises itself (the platform's own numbers are
// passed on as they come).
namespace error_number {
inline constexpr long kFileNotFound = 53;
inline constexpr long kPathNotFound = 76;
inline constexpr long kFileAccess = 75;
inline constexpr long kTypeMismatch = 13;
inline constexpr long kInvalidCall = 5;
inline constexpr long kObjectRequired = 424;
inline constexpr long kCannotCreateObject = 429;
inline constexpr long kAutomation = 440;
inline constexpr long kNotesError = 4000;  // base of errors raised by the Notes stand-in
}  // namespace error_number

// The object itself, kept alive by the returned pointer; throws
// AutomationError 424 "Object required" when it is absent (Nothing), as the
// platform does when a call goes to an object that is not there.
template <typename T>
std::shared_ptr<T> Required(std::shared_ptr<T> object) {
  if (!object) throw AutomationError(error_number::kObjectRequired, "Object required");
  return object;
}

// Runs one step whose automation failure is to be ignored ("the error is
// ignored and the next step runs"). Returns true when the step succeeded.
template <typename Step>
bool IgnoreErrors(Step&& step) {
  try {
    step();
    return true;
  } catch (const AutomationError&) {
    return false;
  }
}

}  // namespace rv
