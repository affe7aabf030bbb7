// Ravelin3Check, the interface check tool of the Support folder, on the
// stand-in desktop or on Windows.

#include "linker/check/check_context.h"
#include "linker/check/check_tool.h"
#include "programs/run_program.h"

int main(int argc, char** argv) {
  return rv::RunProgram(argc, argv, [](rv::Platform& platform) {
    rv::CheckContext context;
    context.platform = platform;
    return rv::CheckToolMain(context);
  });
}
