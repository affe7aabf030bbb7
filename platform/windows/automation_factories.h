#pragma once

// The objects of Notes and MindManager by ProgID, over the COM bindings
// (IDispatch, platform/windows/notes_com.h and mindmanager_com.h). A ProgID
// that is not registered or whose server does not start fails with error
// 429, as Windows answers when the application is not installed. Each
// factory counts the calls its objects make.

#include <memory>

#include "platform/windows/dispatch.h"
#include "shared/mindmanager_component.h"
#include "shared/notes_component.h"
#include "shared/platform.h"

namespace rv::win {

class WindowsNotesFactory : public NotesFactory {
 public:
  // "Notes.NotesSession", "Notes.NotesUIWorkspace", "Lotus.NotesSession"
  // (case-insensitive); throws AutomationError 429 for any other.
  std::shared_ptr<NotesAutomationObject> CreateObject(const std::string& prog_id) override;
  // The Domino session created for its own interface; the others as CreateObject.
  std::shared_ptr<NotesAutomationObject> CreateBound(const std::string& prog_id) override;

  // Calls of the client's OLE objects and of the Domino objects.
  const DispatchChannel& Ole() const { return ole_; }
  const DispatchChannel& Domino() const { return domino_; }

 private:
  std::shared_ptr<NotesAutomationObject> Create(const std::string& prog_id, bool bound);

  DispatchChannel ole_{"Notes"};
  DispatchChannel domino_{"Domino"};
};

class WindowsMindManagerFactory : public MindManagerFactory {
 public:
  // Attaches to the running MindManager, else starts it; throws
  // AutomationError 429 when it is not registered.
  std::shared_ptr<MindManagerApplication> CreateApplication() override;

  const DispatchChannel& Channel() const { return channel_; }

 private:
  DispatchChannel channel_{"MindManager"};
};

// The calls both factories' objects made, for RAVELIN_DEBUG.
class WindowsCallCount : public AutomationCallCount {
 public:
  WindowsCallCount(const WindowsNotesFactory& notes, const WindowsMindManagerFactory& mindmanager)
      : notes_(notes), mindmanager_(mindmanager) {}
  long NotesCalls() const override { return notes_.Ole().Calls() + notes_.Domino().Calls(); }
  long MindManagerCalls() const override { return mindmanager_.Channel().Calls(); }

 private:
  const WindowsNotesFactory& notes_;
  const WindowsMindManagerFactory& mindmanager_;
};

}  // namespace rv::win
