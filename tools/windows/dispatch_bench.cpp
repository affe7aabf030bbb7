// Times the IDispatch client layer against an in-process server every
// Windows (and Wine) registers, "Scripting.Dictionary": creation by ProgID
// and calls by name. Run it as a whole process; it prints the figures.
//
//   wine dispatch_bench.exe [CALLS]

#include "platform/windows/win32.h"
// windows.h first
#include <objbase.h>

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "platform/windows/dispatch.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  using Micro = std::chrono::duration<double, std::micro>;
  const int calls = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  int status = 0;
  try {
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
