#include "platform/desktop/journal.h"

#include <fcntl.h>   // open
#include <unistd.h>  // write, close

#include <fstream>

#include "platform/desktop/state_file.h"

namespace rv::desktop {

Journal::Journal(std::filesystem::path file, std::string program)
    : file_(std::move(file)), program_(std::move(program)) {}

std::string Journal::ProgramName() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("unknown") : self.filename().string();
}

void Journal::Append(const std::string& event, nlohmann::json fields) const {
  nlohmann::json entry = nlohmann::json::object();
  entry["event"] = event;
  entry["program"] = program_;
  for (auto& [key, value] : fields.items()) entry[key] = value;
  std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  FileLock lock(file_);
  int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

std::vector<nlohmann::json> Journal::Read() const {
  std::vector<nlohmann::json> entries;
  std::ifstream in(file_);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    entries.push_back(nlohmann::json::parse(line, nullptr, false));
  }
  return entries;
}

void Journal::Clear() const {
  FileLock lock(file_);
  WriteStateFileAtomically(file_, "");
}

void JournalEventRecorder::Record(const std::string& event, const EventFields& fields) {
  nlohmann::json entry = nlohmann::json::object();
  for (const auto& [name, value] : fields) entry[name] = value;
  journal_.Append(event, std::move(entry));
}

}  // namespace rv::desktop
