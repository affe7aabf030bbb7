// Keeps a Wine prefix's services (services.exe, RpcSs) running while the
// tests run: Wine ends them when its last program ends, and tests that then
// start while they restart can hang or crash. Waits until it is ended.

#include "platform/windows/win32.h"

int main() {
  ::Sleep(INFINITE);
  return 0;
}
