#pragma once

// The objects of Notes and MindManager by ProgID. The COM bindings
// (IDispatch) are not part of the programs yet: every ProgID fails with
// error 429, as Windows answers when the application is not installed, so
// the programs show their messages for a missing Notes or MindManager.

#include "shared/mindmanager_component.h"
#include "shared/notes_component.h"

namespace rv::win {

class WindowsNotesFactory : public NotesFactory {
 public:
  // Throws AutomationError 429 for every ProgID.
  std::shared_ptr<NotesAutomationObject> CreateObject(const std::string& prog_id) override;
};

class WindowsMindManagerFactory : public MindManagerFactory {
 public:
  // Throws AutomationError 429.
  std::shared_ptr<MindManagerApplication> CreateApplication() override;
};

}  // namespace rv::win
