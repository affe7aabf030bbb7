#include "linker/check/check_tool.h"

#include "linker/check/check_context.h"
#include "linker/check/notes_check.h"
#include "shared/captions.h"
#include "shared/settings.h"
#include "shared/strings.h"

namespace rv {

int CheckToolMain(CheckContext& context) {
  context.BuildKind = "EXE";
  // The tool needs no MindManager: the settings and captions come from the
  // registry and the resource file alone.
  context.settings = LoadSettings(context.registry(), context.locale());
  InitCaptions(context);
  context.check_tests = GetString(context, "RVCheck", "Pro", 0, "1234");

  // The dialog mode: the window is shown whatever show state the tool was
  // started with (the settings tool's Support button starts it hidden).
  context.check_run_mode = "DIALOG";
  frmNotesCheck check(context);
  check.Load();
  context.ui().ShowModal(check);
  context.check_run_mode.clear();
  return 0;
}

}  // namespace rv
