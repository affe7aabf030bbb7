// Ravelin31, the linker: back-link or import, on the stand-in desktop or on Windows.

#include "linker/linker_context.h"
#include "linker/linker_main.h"
#include "programs/run_program.h"

int main(int argc, char** argv) {
  return rv::RunProgram(argc, argv, [](rv::Platform& platform) {
    rv::LinkerContext context;
    context.platform = platform;
    rv::LinkerMain(context);
    // 1 after an error the run reported (docs/desktop.md, "How the programs end").
    return context.error_reported ? 1 : 0;
  });
}
