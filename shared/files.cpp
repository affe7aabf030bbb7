#include "shared/files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>  // std::rename, std::remove
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "shared/automation_error.h"

namespace rv {
namespace fs = std::filesystem;

bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

bool DirectoryExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

std::string ReadFileBytes(const std::string& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    throw AutomationError(error_number::kFileNotFound, "File not found: " + path);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AutomationError(error_number::kFileAccess, "Path/File access error: " + path);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  fs::path target(path);
  std::error_code ec;
  if (!target.parent_path().empty() && !fs::is_directory(target.parent_path(), ec)) {
    throw AutomationError(error_number::kPathNotFound, "Path not found: " + path);
  }
  // A temporary name of this writer's own: two programs extracting the same
  // file at once must not take each other's temporary file away.
  static const unsigned long long process = std::random_device{}();
  static std::atomic<unsigned long long> count{0};
  std::string temp = path + ".tmp-write-" + std::to_string(process) + "-" + std::to_string(count++);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw AutomationError(error_number::kFileAccess, "Path/File access error: " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::remove(temp.c_str());
      throw AutomationError(error_number::kFileAccess, "Path/File access error: " + path);
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    throw AutomationError(error_number::kFileAccess, "Path/File access error: " + path);
  }
}

char PathSeparator() { return static_cast<char>(fs::path::preferred_separator); }

std::string ProgramSuffix() {
#if defined(_WIN32)
  return ".exe";
#else
  return "";
#endif
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  if (last == '/' || last == PathSeparator()) return folder + name;
  return folder + PathSeparator() + name;
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("/\\") != std::string::npos) return false;
  if (name.find(':') != std::string::npos) return false;  // drive letters, streams
  return name.find('\0') == std::string::npos;
}

std::string LastPathPart(const std::string& name) {
  std::size_t cut = name.find_last_of("/\\");
  std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
  if (std::size_t colon = last.find_last_of(':'); colon != std::string::npos) {
    last = last.substr(colon + 1);
  }
  if (last == "." || last == "..") return "";
  return last;
}

}  // namespace rv
