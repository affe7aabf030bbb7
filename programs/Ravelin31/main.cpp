// Ravelin31, the linker: back-link or import, on the stand-in desktop.

#include "linker/linker_context.h"
#include "linker/linker_main.h"
#include "platform/desktop_app/desktop_app.h"

int main(int argc, char** argv) {
  return rv::desktop::RunOnDesktop(argc, argv, [](rv::Platform& platform) {
    rv::LinkerContext context;
    context.platform = platform;
    rv::LinkerMain(context);
    // 1 after an error the run reported (docs/desktop.md, "How the programs end").
    return context.error_reported ? 1 : 0;
  });
}
