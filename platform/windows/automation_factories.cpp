#include "platform/windows/automation_factories.h"

#include "shared/automation_error.h"

namespace rv::win {

namespace {

[[noreturn]] void CannotCreate() {
  throw AutomationError(error_number::kCannotCreateObject, "ActiveX component can't create object");
}

}  // namespace

std::shared_ptr<NotesAutomationObject> WindowsNotesFactory::CreateObject(const std::string&) {
  CannotCreate();
}

std::shared_ptr<MindManagerApplication> WindowsMindManagerFactory::CreateApplication() {
  CannotCreate();
}

}  // namespace rv::win
