#include "platform/notes/notes_ini.h"

#include <sstream>

#include "platform/desktop/state_file.h"
#include "platform/notes/dxl.h"
#include "shared/automation_error.h"

namespace rv::notes {
namespace {

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The name of a "Name=Value" line; empty for sections, comments and blanks.
std::string NameOfLine(const std::string& line) {
  if (line.empty() || line[0] == '[' || line[0] == ';') return "";
  std::size_t equals = line.find('=');
  return equals == std::string::npos ? "" : line.substr(0, equals);
}

void CheckName(const std::string& name) {
  if (name.empty() || name.find_first_of("=\r\n[") != std::string::npos || name == "$") {
    throw AutomationError(error_number::kInvalidCall,
                          "Invalid environment variable name \"" + name + "\"");
  }
}

}  // namespace

std::optional<std::string> NotesIni::Get(const std::string& name) const {
  auto text = desktop::ReadStateFile(file_);
  if (!text) return std::nullopt;
  for (const std::string& line : Lines(*text)) {
    if (SameName(NameOfLine(line), name)) return line.substr(line.find('=') + 1);
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> NotesIni::All() const {
  std::vector<std::pair<std::string, std::string>> all;
  auto text = desktop::ReadStateFile(file_);
  if (!text) return all;
  for (const std::string& line : Lines(*text)) {
    std::string name = NameOfLine(line);
    if (!name.empty()) all.emplace_back(name, line.substr(name.size() + 1));
  }
  return all;
}

void NotesIni::Set(const std::string& name, const std::string& value) const {
  CheckName(name);
  if (value.find_first_of("\r\n") != std::string::npos) {
    throw AutomationError(error_number::kInvalidCall,
                          "An environment variable cannot hold a line break");
  }
  EnsureFolder(file_.parent_path());
  // Gathered with the program's other changes of notes.ini when it gathers
  // them (the desktop's programs do), so the change owns its texts.
  desktop::GatherStateFileUpdate(file_, [name, value](const std::optional<std::string>& old) {
    std::vector<std::string> lines = old ? Lines(*old) : std::vector<std::string>{};
    bool done = false;
    for (std::string& line : lines) {
      if (SameName(NameOfLine(line), name)) {
        line = NameOfLine(line) + "=" + value;
        done = true;
        break;
      }
    }
    if (!done) {
      if (lines.empty()) lines.push_back("[Notes]");
      lines.push_back(name + "=" + value);
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return std::optional<std::string>(text);
  });
}

}  // namespace rv::notes
