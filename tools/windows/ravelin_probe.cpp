// RavelinProbe: for a trial on a Windows PC with Notes and MindManager.
// Creates (or attaches to) each application object the programs use,
// times a call by name, and resolves every member name the COM bindings
// call against the application's type library; lists those that do not
// resolve. Exit code 0 when every name resolves, 1 otherwise.
//
//   RavelinProbe            all four ProgIDs
//   RavelinProbe PROGID...  only these

#include "platform/windows/win32.h"
// windows.h first
#include <objbase.h>
#include <oleauto.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "platform/windows/com_probe.h"
#include "platform/windows/dispatch.h"
#include "platform/windows/mindmanager_com.h"
#include "platform/windows/notes_com.h"

namespace {

using rv::win::ComObject;
using rv::win::DispatchChannel;
using rv::win::MemberName;

struct Target {
  const char* prog_id;
  const char* root_type;     // the type the binding calls the created object
  const char* timed_member;  // a cheap property for the timing
  const std::vector<MemberName>* names;
  bool attach_first;
};

// One cheap property read, timed over many calls (name lookup once).
double MillisecondsPerCall(const ComObject& object, const char* member) {
  constexpr int kCalls = 200;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCalls; ++i) rv::win::Call(object, member);
  std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / kCalls;
}

int Probe(const Target& target) {
  std::cout << target.prog_id << "\n";
  DispatchChannel channel(target.prog_id);
  ComObject object;
  auto created_at = std::chrono::steady_clock::now();
  try {
    if (target.attach_first)
      object = rv::win::ActiveByProgId(target.prog_id, &channel, target.root_type);
    if (object.IsNothing())
      object = rv::win::CreateByProgId(target.prog_id, &channel, target.root_type);
  } catch (const rv::AutomationError& error) {
    std::cout << "  cannot create: " << error.Number() << " " << error.what() << "\n";
    return 1;
  }
  std::chrono::duration<double, std::milli> creation =
      std::chrono::steady_clock::now() - created_at;
  std::cout << "  created in " << creation.count() << " ms\n";
  try {
    std::cout << "  " << target.timed_member << ": "
              << MillisecondsPerCall(object, target.timed_member) << " ms per call\n";
  } catch (const rv::AutomationError& error) {
    std::cout << "  " << target.timed_member << " failed: " << error.Number() << " " << error.what()
              << "\n";
  }
  ITypeLib* library = rv::win::TypeLibraryOf(*object.Get());
  if (library == nullptr) {
    std::cout << "  no type library: names not checked\n";
    return 1;
  }
  int unresolved = 0;
  for (const rv::win::ProbeResult& result : rv::win::ProbeNames(*library, *target.names)) {
    if (result.problem.empty()) continue;
    ++unresolved;
    std::cout << "  unresolved: " << result.type << "." << result.member << " (" << result.problem
              << ")\n";
  }
  library->Release();
  std::cout << "  " << target.names->size() - static_cast<std::size_t>(unresolved) << " of "
            << target.names->size() << " names resolve\n";
  return unresolved == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  const std::vector<Target> targets = {
      {rv::kProgIdNotesSession, "NotesSession", "UserName", &rv::win::NotesMemberNames(), false},
      {rv::kProgIdNotesUIWorkspace, "NotesUIWorkspace", "CURRENTVIEW", &rv::win::NotesMemberNames(),
       false},
      {rv::kProgIdDominoSession, "NotesSession", "NotesBuildVersion", &rv::win::NotesMemberNames(),
       false},
      {rv::win::kProgIdMindManager, "Application", "Version", &rv::win::MindManagerMemberNames(),
       true},
  };
  int failed = 0;
  for (const Target& target : targets) {
    bool wanted = argc < 2;
    for (int i = 1; i < argc; ++i) wanted = wanted || rv::EqualsIgnoreCase(argv[i], target.prog_id);
    if (wanted) failed |= Probe(target);
  }
  ::CoUninitialize();
  return failed;
}
