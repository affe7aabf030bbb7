#include "settings_tool/settings_tool_util.h"

#include "shared/automation_error.h"
#include "shared/files.h"
#include "shared/value.h"

namespace rv {

std::string NormaliseLineBreaks(const std::string& text) {
  std::string result = ReplaceAll(text, "\r\n", "\r");
  result = ReplaceAll(result, "\n", "\r");
  return ReplaceAll(result, "\r", "\r\n");
}

std::string ProgramFileName(const std::string& stem) {
  return PathSeparator() == '\\' ? stem + ".exe" : stem;
}

void ShellOpen(Shell* shell, const std::string& file, ShowState show) {
  if (shell == nullptr) return;
  ShellRequest request;
  request.verb = "open";
  request.file = file;
  request.show = show;
  IgnoreErrors([&] { shell->Open(request); });
}

}  // namespace rv
