// Times the IDispatch client layer against an in-process server every
// Windows (and Wine) registers, "Scripting.Dictionary": creation by ProgID
// and calls by name. With --bridge it times the stand-ins' objects instead,
// each call crossing to `rvdesk bridge` (RAVELIN_BRIDGE names its
// connection). Run it as a whole process; it prints the figures.
//
//   wine dispatch_bench.exe [CALLS]
//   wine dispatch_bench.exe --bridge [CALLS]

#include "platform/windows/win32.h"
// windows.h first
#include <objbase.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/windows/dispatch.h"

namespace {

using Clock = std::chrono::steady_clock;
using Micro = std::chrono::duration<double, std::micro>;

// One property of each stand-in, read again and again through the bridge.
void TimeBridge(int calls) {
  rv::win::DispatchChannel channel("bridge");
  auto start = Clock::now();
  rv::win::ComObject app = rv::win::CreateByProgId("MindManager.Application", &channel, "App");
  rv::win::ComObject session = rv::win::CreateByProgId("Notes.NotesSession", &channel, "Session");
  Micro created = Clock::now() - start;
  start = Clock::now();
  for (int i = 0; i < calls; ++i) rv::win::Call(app, "Version");
  Micro versions = Clock::now() - start;
  start = Clock::now();
  for (int i = 0; i < calls; ++i) {
    rv::win::Call(session, "GetEnvironmentString", {"MailFile", true});
  }
  Micro variables = Clock::now() - start;
  std::cout << "both created by ProgID: " << created.count() << " us\n"
            << "MindManager Version: " << versions.count() / calls << " us per call\n"
            << "Notes GetEnvironmentString: " << variables.count() / calls << " us per call\n"
            << "calls: " << channel.Invokes() << " Invoke, " << channel.NameLookups()
            << " GetIDsOfNames\n";
}

}  // namespace

int main(int argc, char** argv) {
  const bool bridge = argc > 1 && std::string(argv[1]) == "--bridge";
  const int first = bridge ? 2 : 1;
  const int calls = argc > first ? std::atoi(argv[first]) : (bridge ? 2000 : 100000);
  if (calls <= 0) return 2;
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  int status = 0;
  try {
    if (bridge) {
      TimeBridge(calls);
      ::CoUninitialize();
      return 0;
    }
    rv::win::DispatchChannel channel("bench");
    auto start = Clock::now();
    rv::win::ComObject dictionary =
        rv::win::CreateByProgId("Scripting.Dictionary", &channel, "Dictionary");
    Micro created = Clock::now() - start;
    rv::win::Call(dictionary, "Add", {"key", "value"});
    start = Clock::now();
    for (int i = 0; i < calls; ++i) rv::win::Call(dictionary, "Count");
    Micro counted = Clock::now() - start;
    start = Clock::now();
    for (int i = 0; i < calls; ++i) rv::win::Call(dictionary, "Item", {"key"});
    Micro items = Clock::now() - start;
    std::cout << "created by ProgID: " << created.count() << " us\n"
              << "Count: " << counted.count() / calls << " us per call\n"
              << "Item(text): " << items.count() / calls << " us per call\n"
              << "calls: " << channel.Invokes() << " Invoke, " << channel.NameLookups()
              << " GetIDsOfNames\n";
  } catch (const rv::AutomationError& error) {
    std::cerr << error.Number() << " " << error.what() << "\n";
    status = 1;
  }
  ::CoUninitialize();
  return status;
}
