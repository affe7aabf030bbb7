#include "shared/files.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "shared/automation_error.h"

namespace rv {
namespace fs = std::filesystem;

fs::path PathFromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8FromPath(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(PathFromUtf8(path), ec);
}

bool DirectoryExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(PathFromUtf8(path), ec);
}

std::string ReadFileBytes(const std::string& path) {
  std::error_code ec;
  if (!fs::exists(PathFromUtf8(path), ec)) {
    throw AutomationError(error_number::kFileNotFound, "File not found: " + path);
  }
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  if (!in) throw AutomationError(error_number::kFileAccess, "Path/File access error: " + path);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  fs::path target = PathFromUtf8(path);
  std::error_code ec;
  if (!target.parent_path().empty() && !fs::is_directory(target.parent_path(), ec)) {
    throw AutomationError(error_number::kPathNotFound, "Path not found: " + path);
  }
  // A temporary name of this writer's own: two programs extracting the same
  // file at once must not take each other's temporary file away.
  static const unsigned long long process = std::random_device{}();
  static std::atomic<unsigned long long> count{0};
  fs::path temp =
      PathFromUtf8(path + ".tmp-write-" + std::to_string(process) + "-" + std::to_string(count++));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw AutomationError(error_number::kFileAccess, "Path/File access error: " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temp, ec);
      throw AutomationError(error_number::kFileAccess, "Path/File access error: " + path);
    }
  }
  // std::filesystem::rename replaces an existing file on every platform
  // (MoveFileExW with MOVEFILE_REPLACE_EXISTING on Windows); the C library's
  // std::rename refuses an existing target there.
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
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

std::string ProgramFileName(const std::string& stem) { return stem + ProgramSuffix(); }

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  if (last == '/' || last == PathSeparator()) return folder + name;
  return folder + PathSeparator() + name;
}

std::optional<std::string> InstallationPath(const std::string& main_dir,
                                            std::initializer_list<std::string> parts) {
  if (main_dir.empty() || !PathFromUtf8(main_dir).is_absolute()) return std::nullopt;
  std::string path = main_dir;
  // A root folder keeps its one separator.
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  for (const std::string& part : parts) path = JoinPath(path, part);
  return path;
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
