#include "programs/run_program.h"

#include "platform/desktop_app/desktop_app.h"

namespace rv {

int RunProgram(int argc, const char* const* argv, const std::function<int(Platform&)>& program) {
  return desktop::RunOnDesktop(argc, argv, program);
}

}  // namespace rv
