#include "platform/mindmanager/modules.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "shared/automation_error.h"

namespace rv::mm {
namespace {

[[noreturn]] void CannotLoad(const std::filesystem::path& file, const char* what,
                             const std::string& why) {
  throw AutomationError(error_number::kFileAccess, std::string("The ") + what + " module " +
                                                       file.string() + " cannot be loaded: " + why);
}

}  // namespace

const void* LoadModuleEntry(const std::filesystem::path& file, const char* entry_point,
                            const char* what) {
  // Loaded modules stay loaded: what they hand out points into them.
  static std::mutex mutex;
  static std::map<std::filesystem::path, const void*> loaded;
  std::lock_guard<std::mutex> lock(mutex);
  if (auto found = loaded.find(file); found != loaded.end()) return found->second;
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = ::dlerror();
    CannotLoad(file, what, error ? error : "unknown error");
  }
  using Entry = const void* (*)();
  auto entry = reinterpret_cast<Entry>(::dlsym(handle, entry_point));
  const void* result = entry ? entry() : nullptr;
  if (!result) {
    ::dlclose(handle);
    CannotLoad(file, what, "it is no such module of this build");
  }
  loaded.emplace(file, result);
  return result;
}

void ModuleOfAnotherBuild(const std::filesystem::path& file, const char* what) {
  CannotLoad(file, what, "it is no such module of this build");
}

}  // namespace rv::mm
