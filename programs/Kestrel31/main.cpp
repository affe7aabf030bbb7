// Kestrel31, the settings tool, on the stand-in desktop or on Windows.

#include "programs/run_program.h"
#include "settings_tool/kestrel_context.h"
#include "settings_tool/kestrel_main.h"

int main(int argc, char** argv) {
  return rv::RunProgram(argc, argv, [](rv::Platform& platform) {
    rv::KestrelContext context;
    context.platform = platform;
    return rv::KestrelMain(context);
  });
}
