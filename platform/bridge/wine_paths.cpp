#include "platform/bridge/wine_paths.h"

#include <system_error>

namespace rv::bridge {

WinePathMapper::WinePathMapper(const std::filesystem::path& prefix) {
  std::error_code error;
  const std::filesystem::path devices = prefix / "dosdevices";
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    std::filesystem::path link = devices / (std::string(1, letter) + ":");
    std::filesystem::path target = std::filesystem::canonical(link, error);
    if (error || !std::filesystem::is_directory(target, error)) continue;
    std::string folder = target.string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    drives_[letter] = folder;
  }
}

std::string WinePathMapper::ToServer(const std::string& client_path) const {
  if (client_path.size() < 2 || client_path[1] != ':') return client_path;
  char letter = client_path[0];
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  auto drive = drives_.find(letter);
  if (drive == drives_.end()) return client_path;
  std::string rest = client_path.substr(2);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  if (!rest.empty() && rest.front() != '/') rest.insert(rest.begin(), '/');
  if (drive->second == "/") return rest.empty() ? "/" : rest;
  if (rest.empty() || rest == "/") return drive->second;  // the drive's own folder
  return drive->second + rest;
}

std::string WinePathMapper::ToClient(const std::string& server_path) const {
  if (server_path.empty() || server_path.front() != '/') return server_path;
  char best = 0;
  std::size_t best_length = 0;
  for (const auto& [letter, folder] : drives_) {
    bool holds = folder == "/" ||
                 (server_path.compare(0, folder.size(), folder) == 0 &&
                  (server_path.size() == folder.size() || server_path[folder.size()] == '/'));
    std::size_t length = folder == "/" ? 0 : folder.size();
    if (holds && (best == 0 || length > best_length)) {
      best = letter;
      best_length = length;
    }
  }
  if (best == 0) return server_path;
  std::string rest = server_path.substr(best_length);
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  if (rest.empty()) rest = "\\";
  return std::string(1, static_cast<char>(best - 'a' + 'A')) + ":" + rest;
}

}  // namespace rv::bridge
