// Glyphset, the icon installer, on the stand-in desktop or on Windows.

#include "icon_installer/icon_installer.h"
#include "programs/run_program.h"

int main(int argc, char** argv) {
  return rv::RunProgram(argc, argv, [](rv::Platform& platform) {
    rv::IconInstallerContext context;
    context.registry = platform.registry;
    context.ui = platform.ui;
    context.notes = platform.notes;
    context.command_line = platform.environment->CommandLine();
    rv::GlyphsetMain(context);
    return 0;  // the installer has no exit code of its own
  });
}
