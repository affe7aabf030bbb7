#include "platform/windows/automation_factories.h"

#include "platform/windows/mindmanager_com.h"
#include "platform/windows/notes_com.h"
#include "shared/automation_error.h"
#include "shared/value.h"  // EqualsIgnoreCase

namespace rv::win {

namespace {

// The Domino objects' session interface.
const IID kDominoSessionInterface = {
    0x29131578, 0x2EED, 0x1069, {0xBF, 0x5D, 0x00, 0xDD, 0x01, 0x11, 0x86, 0xB7}};

[[noreturn]] void CannotCreate() {
  throw AutomationError(error_number::kCannotCreateObject, "ActiveX component can't create object");
}

}  // namespace

std::shared_ptr<NotesAutomationObject> WindowsNotesFactory::Create(const std::string& prog_id,
                                                                   bool bound) {
  for (const char* known : {kProgIdNotesSession, kProgIdNotesUIWorkspace}) {
    if (EqualsIgnoreCase(prog_id, known)) {
      return WrapNotesObject(known, CreateByProgId(known, &ole_, ""));
    }
  }
  if (EqualsIgnoreCase(prog_id, kProgIdDominoSession)) {
    return WrapNotesObject(kProgIdDominoSession,
                           CreateByProgId(kProgIdDominoSession, &domino_, "",
                                          bound ? &kDominoSessionInterface : nullptr));
  }
  CannotCreate();
}

std::shared_ptr<NotesAutomationObject> WindowsNotesFactory::CreateObject(
    const std::string& prog_id) {
  return Create(prog_id, false);
}

std::shared_ptr<NotesAutomationObject> WindowsNotesFactory::CreateBound(
    const std::string& prog_id) {
  return Create(prog_id, true);
}

std::shared_ptr<MindManagerApplication> WindowsMindManagerFactory::CreateApplication() {
  ComObject application = ActiveByProgId(kProgIdMindManager, &channel_, "");
  if (application.IsNothing()) application = CreateByProgId(kProgIdMindManager, &channel_, "");
  return WrapMindManagerApplication(application);
}

}  // namespace rv::win
