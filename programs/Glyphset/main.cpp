// Glyphset, the icon installer, on the stand-in desktop or on Windows.

#include <iostream>
#include <string>

#include "icon_installer/icon_installer.h"
#include "programs/run_program.h"

int main(int argc, char** argv) {
  return rv::RunProgram(argc, argv, [](rv::Platform& platform) {
    rv::IconInstallerContext context;
    context.registry = platform.registry;
    context.ui = platform.ui;
    context.notes = platform.notes;
    context.command_line = platform.environment->CommandLine();
    std::string status = rv::GlyphsetMain(context);
    if (status.empty()) return 0;
    // A run that showed no message box still tells a script why it failed.
    if (context.silent || status == rv::kNoDominoStatus) {
      std::cerr << "Glyphset: " << status << ": " << context.status_text << "\n";
    }
    return 1;  // docs/desktop.md, "How the programs end"
  });
}
