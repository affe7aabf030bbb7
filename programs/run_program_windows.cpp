#include "programs/run_program.h"

#include "platform/windows/windows_app.h"

namespace rv {

int RunProgram(int argc, const char* const* argv, const std::function<int(Platform&)>& program) {
  return win::RunOnWindows(argc, argv, program);
}

}  // namespace rv
