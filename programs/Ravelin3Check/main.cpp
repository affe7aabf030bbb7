// Ravelin3Check, the interface check tool of the Support folder, on the
// stand-in desktop.

#include "linker/check/check_context.h"
#include "linker/check/check_tool.h"
#include "platform/desktop_app/desktop_app.h"

int main(int argc, char** argv) {
  return rv::desktop::RunOnDesktop(argc, argv, [](rv::Platform& platform) {
    rv::CheckContext context;
    context.platform = platform;
    return rv::CheckToolMain(context);
  });
}
