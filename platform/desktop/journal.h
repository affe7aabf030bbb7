#pragma once

// The journal: one JSON object per line for everything a person would have
// seen on the desktop or that left it (message boxes, dialogs, shell opens,
// help topics, window activations, processes started). Never a password.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/platform.h"

namespace rv::desktop {

class Journal {
 public:
  explicit Journal(std::filesystem::path file, std::string program = ProgramName());

  // Appends one entry; "event" names what happened. The program's name is
  // added as "program". A journal that cannot be written is skipped: what
  // the program does must not depend on it.
  void Append(const std::string& event, nlohmann::json fields = nlohmann::json::object()) const;
  std::vector<nlohmann::json> Read() const;
  void Clear() const;

  const std::filesystem::path& File() const { return file_; }

  // The running program's own name (its executable's file name).
  static std::string ProgramName();

 private:
  std::filesystem::path file_;
  std::string program_;
};

// The programs' events on the desktop: each one a journal entry whose
// fields are texts.
class JournalEventRecorder final : public EventRecorder {
 public:
  explicit JournalEventRecorder(const Journal& journal) : journal_(journal) {}
  void Record(const std::string& event, const EventFields& fields) override;

 private:
  const Journal& journal_;
};

}  // namespace rv::desktop
