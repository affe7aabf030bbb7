#pragma once

// What the stand-in's files share: the error of a bad call, whole-file reads, the topic objects.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/mindmanager/standin.h"
#include "shared/automation_error.h"
#include "shared/mindmanager_component.h"

namespace rv::mm {

[[noreturn]] inline void Invalid(const std::string& what) {
  throw AutomationError(error_number::kInvalidCall, what);
}

// A file's bytes (an icon, an attachment, a map to open); a missing or oversized file is an
// AutomationError.
std::string ReadWholeFile(const std::filesystem::path& file);

// A topic's object, and the attributes of a topic or, with `oid` "", of the map.
std::shared_ptr<MindManagerTopic> MakeTopic(std::shared_ptr<DocumentState> state, std::string oid);
std::shared_ptr<MindManagerAttributes> MakeAttributes(std::shared_ptr<DocumentState> state,
                                                      std::string oid, std::string uri);

}  // namespace rv::mm
